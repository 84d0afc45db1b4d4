/*
 * Decides whether the arguments belong to the window or to a subcommand, and turns a subcommand's
 * words into CommandOptions or the text of a usage error. readOptions goes through the words once,
 * looking up plain flags in one table, and checks combinations only after the last word, so the
 * order of options does not matter. The window's side has its own table of Qt options, which tells
 * whether the next word is an option's value or a file.
 */
#include "cli/command_options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "cli/said.h"
#include "shared/far_digits.h"

using Module1::Said;
using Module1::textOf;

namespace {

// The flags that are on or off, by their short letter and long name.
struct Flag {
    char letter;
    const char* name;
    // Null for a flag that is accepted but changes nothing.
    bool CommandOptions::*field;
};
constexpr Flag flags[] = {
    {'c', "stdout", &CommandOptions::toStdout}, {'f', "force", &CommandOptions::force},
    {'k', "keep", nullptr},  // the input is always kept
    {'q', "quiet", &CommandOptions::quiet},     {'v', "verbose", &CommandOptions::verbose},
    {'t', "test", &CommandOptions::test},       {'l', "list", &CommandOptions::list},
    {'h', "help", &CommandOptions::help},       {'V', "version", &CommandOptions::version},
};

// With a null name the letter decides; otherwise only the name does, and the letter is ignored.
const Flag* flagOf(char letter, const char* name)
{
    for (const Flag& f : flags)
        if (name == nullptr ? f.letter == letter : std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

void set(CommandOptions& o, const Flag& f)
{
    if (f.field != nullptr) o.*f.field = true;
}

// What does not go together, or with this subcommand; empty when all is well.
std::string conflicts(const CommandOptions& o)
{
    const Operation& op = *o.op;
    // A request for help or the version is answered even when the other options clash.
    if (o.help || o.version) return {};
    if (!op.onFile()) {
        if (o.toStdout || o.test || o.list) return said(Said::factorialOptions);
        return o.files.size() == 1 ? "" : said(Said::factorialOneNumber);
    }
    if ((o.test || o.list) && !op.restores()) return said(Said::restoringOnly) + std::string(op.command);
    if (o.test && o.list) return said(Said::testOrList);
    if (o.toStdout && (o.test || o.list)) return said(Said::testOrListNoStdout);
    if (o.output && (o.toStdout || o.test || o.list)) return said(Said::outputAlone);
    if (o.output && o.files.size() > 1) return said(Said::outputOneFile);
    for (const std::string& f : o.files)
        if (f.empty()) return said(Said::emptyName);
    return {};
}

// -T's count: a whole number from 0 (every core) on; more than there are cores is all
// of them.
std::optional<unsigned> threadCount(const std::string& s)
{
    // Twelve digits at most keep stoull from overflowing, and the cap of 1048576 makes the result
    // fit an unsigned: "5000000" gives 1048576. A sign or a space is refused here, as stoull would
    // accept it.
    if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return static_cast<unsigned>(std::min(std::stoull(s), 1ULL << 20));
}

const char* threadsNeed() { return said(Said::threadsNeed); }

}  // namespace

std::optional<long long> wholeNumber(const std::string& s)
{
    // A sign counts only when something follows it, so a lone "-" goes to farDigits whole.
    const std::size_t sign = s.size() > 1 && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    const std::optional<std::int64_t> value = Module1::farDigits(std::string_view(s).substr(sign));
    if (!value) return std::nullopt;
    return s[0] == '-' ? -*value : *value;
}

std::variant<CommandOptions, std::string> readOptions(const Operation& op, int argc, char* argv[])
{
    CommandOptions o;
    // Only the address is kept: the operation must outlive the options returned.
    o.op = &op;
    bool options = true;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // "-" is standard input, and "-5" a number for the factorial.
        if (!options || a.size() < 2 || a[0] != '-' || (!op.onFile() && wholeNumber(a))) {
            o.files.push_back(a);
        } else if (a == "--") {
            // Only the first "--" is dropped; a later one is taken as a file name.
            options = false;
        } else if (a.rfind("--", 0) == 0) {
            // For "--output=x" the "=" is at 8, so six characters are taken: "output". Without
            // "=", npos - 2 is still larger than any word, and the rest is taken whole.
            const std::string name = a.substr(2, a.find('=') - 2);
            if (name == "output") {
                // "--output" is 8 characters long, so a joined value starts at 9. "--output="
                // gives an empty name, which is refused after the loop.
                if (a.size() > 8 && a[8] == '=') {
                    o.output = a.substr(9);
                } else if (a.size() == 8 && i + 1 < argc) {
                    // The next word is taken whatever it looks like, even with a leading dash; the
                    // increment keeps the loop from reading it again.
                    o.output = argv[++i];
                } else {
                    return std::string(said(Said::longOutputNeedsFile));
                }
            } else if (name == "threads") {
                // The same scheme with 9 characters: the value starts at 10, and "--threads="
                // fails in threadCount as an empty count.
                const bool joined = a.size() > 9 && a[9] == '=';
                if (!joined && (a.size() != 9 || i + 1 == argc)) return std::string(threadsNeed());
                const std::optional<unsigned> t = threadCount(joined ? a.substr(10) : argv[++i]);
                if (!t) return std::string(threadsNeed());
                o.threads = *t;
            } else if (const Flag* f = flagOf('\0', name.c_str()); f != nullptr && a.find('=') == std::string::npos) {
                set(o, *f);
            } else {
                // Also reached by a known flag with a value, such as "--quiet=1".
                return said(Said::unknownOption) + a;
            }
        } else {
            // Letters are read one by one until one takes a value: "-cvo out" sets two flags and
            // then the output "out", while "-ov" names the file "v".
            for (std::size_t j = 1; j < a.size(); ++j) {
                if (a[j] == 'o') {  // its file is the rest of the word, or the next word
                    if (j + 1 < a.size()) {
                        o.output = a.substr(j + 1);
                    } else if (i + 1 < argc) {
                        o.output = argv[++i];
                    } else {
                        return std::string(said(Said::outputNeedsFile));
                    }
                    break;
                }
                if (a[j] == 'T') {  // its count likewise
                    // Everything after the letter is the count, so "-T4" is four threads but
                    // "-T4v" is an error.
                    const bool joined = j + 1 < a.size();
                    if (!joined && i + 1 == argc) return std::string(threadsNeed());
                    const std::optional<unsigned> t = threadCount(joined ? a.substr(j + 1) : argv[++i]);
                    if (!t) return std::string(threadsNeed());
                    o.threads = *t;
                    break;
                }
                const Flag* f = flagOf(a[j], nullptr);
                if (f == nullptr) return said(Said::unknownOption) + std::string("-") + a[j];
                set(o, *f);
            }
        }
    }
    // Catches the empty names that the forms above let through. A repeated option has already
    // replaced the earlier value, so only the last one is checked.
    if (o.output && o.output->empty()) return std::string(said(Said::outputNeedsFile));
    if (std::string why = conflicts(o); !why.empty()) return why;
    return o;
}

namespace {

// Qt's own options, and whether each takes the next word.
struct QtOption {
    const char* name;
    bool value;
};
constexpr QtOption qt[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qmljsdebugger", true}, {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true},
    {"session", true}, {"display", true}, {"geometry", true}, {"style", true}, {"stylesheet", true},
    {"reverse", false}, {"widgetcount", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
};

}  // namespace

bool windowOptionNeedsValue(const std::string& word)
{
    if (word.size() < 2 || word[0] != '-' || word.find('=') != std::string::npos) return false;
    // One dash or two are both accepted, so "-platform" and "--platform" compare alike.
    const std::string name = word.substr(word.rfind("--", 0) == 0 ? 2 : 1);
    return std::any_of(std::begin(qt), std::end(qt), [&](const QtOption& q) { return q.value && name == q.name; });
}

// A false result means that there is at least one argument, as the loop has to run to give it;
// runCommandLine relies on this when it reads argv[1].
bool forTheWindow(int argc, char* argv[])
{
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.size() > 1 && a[0] == '-') {
            a.erase(0, a.rfind("--", 0) == 0 ? 2 : 1);
            const std::size_t eq = a.find('=');
            const std::string name = a.substr(0, eq);
            const auto known = std::find_if(std::begin(qt), std::end(qt), [&](const auto& q) { return name == q.name; });
            if (known == std::end(qt)) return false;
            // Steps over the option's value: in "-platform offscreen a.gz" the word "offscreen" is
            // not counted as a file. "-style=fusion" carries its own value, so nothing is skipped.
            if (known->value && eq == std::string::npos && ++i == argc) return false;
            continue;
        }
        // A subcommand's name is the subcommand, whatever files the folder holds.
        if (operationNamed(a.c_str()) != nullptr) return false;
        struct stat st {};
        // A file: URI is accepted without looking for the file; a plain name must exist. A second
        // name of either kind hands the line to the subcommands.
        if (++files > 1 || (a.rfind("file:", 0) != 0 && ::stat(a.c_str(), &st) != 0)) return false;
    }
    return true;
}
