// usage: make_ternary BYTES SEED FILE [ONES_PERCENT]
// Writes BYTES random bytes 0, 1 and 2: uniform, or with ONES_PERCENT of them 1 and the
// rest 0 and 2 alike.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: make_ternary BYTES SEED FILE [ONES_PERCENT]\n");
        return 2;
    }
    const std::size_t n = std::strtoull(argv[1], nullptr, 10);
    std::mt19937_64 rng(std::strtoull(argv[2], nullptr, 10));
    const int ones = argc == 5 ? std::atoi(argv[4]) : -1;
    std::vector<std::uint8_t> b(n);
    for (auto& x : b) {
        if (ones < 0)
            x = static_cast<std::uint8_t>(rng() % 3);
        else
            x = static_cast<std::uint8_t>(static_cast<int>(rng() % 100) < ones ? 1 : (rng() % 2) * 2);
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return out ? 0 : 1;
}
