// usage: factorial_time N ours|gmp [FILE]
// Prints the seconds that the digits of N! take, the cores used, the peak memory above
// the start in bytes, and the digits' count: with zorbaton's factorial, or with GNU MP's
// mpz_fac_ui and mpz_get_str on one thread (the reference, against the same libgmp).
// The digits go to FILE when one is named, after the time is taken.
#include <gmp.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "peak_memory.h"
#include "shared/gmp_memory.h"
#include "longnum/factorial.h"
#include "zorbaton.h"

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: factorial_time N ours|gmp [FILE]\n");
        return 2;
    }
    const long n = std::atol(argv[1]);
    const bool gmp = std::strcmp(argv[2], "gmp") == 0;
    const char* file = argc > 3 ? argv[3] : nullptr;
    const long before = peakBytes();
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    unsigned cores = 1;
    if (gmp) {
        mpz_t f;
        mpz_init(f);
        mpz_fac_ui(f, static_cast<unsigned long>(n));
        char* digits = mpz_get_str(nullptr, 10, f);
        text = digits;
        void (*release)(void*, std::size_t);
        mp_get_memory_functions(nullptr, nullptr, &release);
        release(digits, text.size() + 1);
        mpz_clear(f);
    } else {
        // As the program runs it: through the library, with the program's GNU MP memory.
        Module1::useGmpMemory();
        const auto append = [](void* user, const void* data, std::size_t size) {
            static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
            return 0;
        };
        if (zorbaton_factorial(n, 0, append, &text, nullptr, nullptr) != ZORBATON_OK) return 1;
        cores = Module1::machineParts();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = peakBytes() - before;
    if (file != nullptr) std::ofstream(file, std::ios::binary) << text;
    std::printf("%.3f %u %ld %zu\n", seconds, cores, peak, text.size());
    return 0;
}
