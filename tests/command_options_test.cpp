// The words of -T, as the command line reads them: every spelling gives its count, a count
// past what an unsigned holds is every core rather than what it wraps to, and anything
// else is a usage error.
#include "cli/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "cli/said.h"

namespace {

std::variant<CommandOptions, std::string> read(std::vector<std::string> words)
{
    words.insert(words.begin(), {"zorbaton", "gzip2"});
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    return readOptions(*operationNamed("gzip2"), static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(CommandOptions, EverySpellingOfTheThreads)
{
    const struct {
        std::vector<std::string> words;
        unsigned threads;
    } counts[] = {
        {{"-T", "4", "f"}, 4},
        {{"-T4", "f"}, 4},
        {{"-cT3", "f"}, 3},
        {{"--threads", "4", "f"}, 4},
        {{"--threads=5", "f"}, 5},
        {{"f", "-T", "0"}, 0},
        {{"-T", "4294967297", "f"}, 1u << 20},  // past 2^32: every core, never 1
        {{"-T", "999999999999", "f"}, 1u << 20},
    };
    for (const auto& c : counts) {
        const auto read_ = read(c.words);
        ASSERT_TRUE(std::holds_alternative<CommandOptions>(read_)) << c.words[0] << " " << c.words[1];
        EXPECT_EQ(std::get<CommandOptions>(read_).threads, c.threads) << c.words[0] << " " << c.words[1];
    }
    const std::vector<std::vector<std::string>> refused = {
        {"-T", "-1", "f"}, {"-T", "x", "f"}, {"-T"}, {"-T", ""}, {"--threads=", "f"}, {"--threads"}, {"-T", "1e3", "f"},
    };
    for (const auto& words : refused) {
        const auto read_ = read(words);
        ASSERT_TRUE(std::holds_alternative<std::string>(read_)) << words[0];
        EXPECT_EQ(std::get<std::string>(read_), Module1::textOf(Module1::Said::threadsNeed)) << words[0];
    }
}
