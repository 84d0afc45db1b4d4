// usage: make_ternary BYTES SEED FILE [ONES_PERCENT]
// Writes BYTES random bytes 0, 1 and 2: uniform, or with ONES_PERCENT of them 1 and the
// rest 0 and 2 alike.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ternary_data.h"

int main(int argc, char* argv[])
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: make_ternary BYTES SEED FILE [ONES_PERCENT]\n");
        return 2;
    }
    std::mt19937_64 rng(std::strtoull(argv[2], nullptr, 10));
    const Module1::Bytes b = randomTernary(std::strtoull(argv[1], nullptr, 10), rng, argc == 5 ? std::atoi(argv[4]) : -1);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return out ? 0 : 1;
}
