// The helper of bench/compare.
//   compare_tool make KIND COUNT BYTES SEED DIR   writes COUNT files of data of one shape
//   compare_tool ours KIND DIR                    packs and restores every file of DIR with
//                                                  the program's own steps, checks each round
//                                                  trip, prints: mean_bytes seconds bound_bytes
// KIND: ternary (uniform bytes 0, 1, 2), skewed (80 % 1s), words20, words240, words5000
// (blocks of 256 words, the smallest 0..11, the others up to that spread above it), perm.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ternary_data.h"
#include "shared/frame.h"
#include "shared/steps.h"
#include "shared/platform.h"
#include "formats/block.h"
#include "support/memory_steps.h"

using namespace Module1;
namespace fs = std::filesystem;

namespace {

// Installed by ours() before a step runs: a message from a step prints its prompt and ends the
// process with status 1, so a run with a report never prints a timing line.
class Fail final : public Platform {
public:
    void message(const std::string& prompt, const std::string&) override
    {
        std::fprintf(stderr, "unexpected report: %s\n", prompt.c_str());
        std::exit(1);
    }
    [[noreturn]] void endProgram() override { std::exit(1); }
};

// Ties a data shape to the steps that suit it; restore must undo pack, since ours() compares the
// result with the input.
struct Kind {
    std::string name;
    Step pack, restore;
};

// The pointer leads into a static table and stays valid until the program ends; an unknown name
// gives null, which main answers with the usage text.
const Kind* kindOf(const std::string& name)
{
    static const Kind kinds[] = {
        {"ternary", gzip2Step, ungzip2Step},   {"skewed", gzip2Step, ungzip2Step},
        {"words20", gzip3Step, ungzip3Step},   {"words240", gzip3Step, ungzip3Step},
        {"words5000", gzip3Step, ungzip3Step}, {"perm", gzip4Step, ungzip4Step},
    };
    for (const Kind& k : kinds)
        if (k.name == name) return &k;
    return nullptr;
}

// Only the ternary shapes heed bytes: a perm file is always 256 bytes and a words file always one
// block of 256 words, whatever BYTES says.
Bytes generate(const std::string& kind, std::size_t bytes, std::mt19937_64& rng)
{
    if (kind == "ternary" || kind == "skewed") return randomTernary(bytes, rng, kind == "ternary" ? -1 : 80);
    Bytes b;
    if (kind == "perm") {
        b.resize(256);
        std::iota(b.begin(), b.end(), 0);
        // Fisher-Yates shuffle: position i swaps with one of 0..i, itself included, so b stays a
        // permutation of 0..255.
        for (std::size_t i = 255; i > 0; --i) std::swap(b[i], b[rng() % (i + 1)]);
    } else {
        // Skips the five letters of "words", so "words240" gives a spread of 240.
        const std::uint64_t spread = std::stoull(kind.substr(5));
        const std::uint64_t m = rng() % 12;
        Vals w(256);
        for (auto& x : w) x = static_cast<std::int32_t>(m + rng() % spread);
        // The draws lie in m..m + spread - 1 and may all miss m; planting it makes the block's
        // smallest word exactly m.
        w[rng() % 256] = static_cast<std::int32_t>(m);
        wordsToBytes(w, b);
    }
    return b;
}

Bytes load(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bits that no coder of these files can beat: log2 256! for a permutation; the
// empirical entropy of the symbols (bytes, or words over all blocks) otherwise.
double boundBits(const std::string& kind, const std::vector<Bytes>& files)
{
    // lgamma(257) is ln 256!, and dividing by ln 2 turns it into about 1684 bits, or 210.5 bytes a
    // file.
    if (kind == "perm") return std::lgamma(257.0) / std::log(2.0) * static_cast<double>(files.size());
    std::map<std::uint32_t, std::uint64_t> count;
    std::uint64_t total = 0;
    const bool words = kind.rfind("words", 0) == 0;
    // Counts are pooled over all files. Words are read low byte first, two bytes at a time, so
    // those files need an even length.
    for (const Bytes& f : files)
        for (std::size_t i = 0; i < f.size(); i += words ? 2 : 1) {
            ++count[words ? f[i] + 256u * f[i + 1] : f[i]];
            ++total;
        }
    double bits = 0;
    // A symbol seen c times costs c * -log2(c / total) bits: counts of 1 and 3 give 2 + 1.245 =
    // 3.245.
    for (const auto& [symbol, c] : count) bits -= static_cast<double>(c) * std::log2(static_cast<double>(c) / static_cast<double>(total));
    return bits;
}

// Files are loaded before the clock starts and the bound is computed after it stops, so the
// seconds cover packing, restoring and comparing. DIR must hold at least one file, as the means
// divide by their number.
int ours(const Kind& kind, const fs::path& dir)
{
    Fail fail;
    setPlatform(fail);
    const Plot noPlot = [](const Counts&) {};
    std::vector<Bytes> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(load(e.path()));
    std::size_t packedBytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Bytes& f : files) {
        const Bytes packed = *runOnBytes(kind.pack, f, noPlot);
        packedBytes += packed.size();
        if (*runOnBytes(kind.restore, packed, noPlot) != f) {
            std::fprintf(stderr, "%s: a round trip failed\n", kind.name.c_str());
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double n = static_cast<double>(files.size());
    std::printf("%.1f %.4f %.1f\n", static_cast<double>(packedBytes) / n, seconds, boundBits(kind.name, files) / 8 / n);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string verb = argc > 1 ? argv[1] : "";
    const Kind* kind = argc > 2 ? kindOf(argv[2]) : nullptr;
    if (verb == "make" && argc == 7 && kind != nullptr) {
        const long count = std::atol(argv[3]);
        const std::size_t bytes = std::strtoull(argv[4], nullptr, 10);
        // One generator runs on through all files; seeding it inside the loop would make them
        // alike.
        std::mt19937_64 rng(std::strtoull(argv[5], nullptr, 10));
        fs::create_directories(argv[6]);
        for (long i = 0; i < count; ++i) {
            const Bytes b = generate(kind->name, bytes, rng);
            // Names run from 0 to COUNT - 1. Other files already in DIR stay there, and ours would
            // measure them too.
            std::ofstream out(fs::path(argv[6]) / std::to_string(i), std::ios::binary);
            out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        }
        return 0;
    }
    if (verb == "ours" && argc == 4 && kind != nullptr) return ours(*kind, argv[3]);
    std::fprintf(stderr, "usage: compare_tool make KIND COUNT BYTES SEED DIR | ours KIND DIR\n");
    return 2;
}
