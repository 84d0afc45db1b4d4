// Writes the sample files that the window's text boxes name at start, into the folder
// given as the only argument: mal46 (46 bytes of 0, 1 and 2), ex302 (a block of 256
// little-endian words, the smallest 3) and kombi210 (the 256 byte values, shuffled).
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "formats/block.h"

namespace {

void put(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Our own draws from the generator, so that every standard library makes the same files.
std::uint32_t below(std::mt19937& rng, std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); }

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: make_samples FOLDER\n";
        return 2;
    }
    const std::string dir = argv[1];
    std::mt19937 rng(46302210);

    std::vector<std::uint8_t> mal(46);
    for (auto& b : mal) b = static_cast<std::uint8_t>(below(rng, 3));
    put(dir + "/mal46", mal);

    Module1::Vals words;
    for (int k = 0; k < 256; ++k) {
        // Mostly close to the minimum, a few far above it: every piece of the code is used.
        const std::uint32_t spread = k % 16 == 0 ? 3000 : k % 4 == 0 ? 300 : 20;
        const std::uint32_t word = k == 100 ? 3 : 3 + below(rng, spread);
        words.push_back(static_cast<std::int32_t>(word));
    }
    Module1::Bytes ex;
    Module1::wordsToBytes(words, ex);
    put(dir + "/ex302", ex);

    std::vector<std::uint8_t> perm(256);
    for (int i = 0; i < 256; ++i) perm[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    for (std::size_t i = 255; i > 0; --i) std::swap(perm[i], perm[below(rng, static_cast<std::uint32_t>(i + 1))]);
    put(dir + "/kombi210", perm);
    return 0;
}
