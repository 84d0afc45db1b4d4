// usage: ntt_time LIMBS THREADS
// The product of two random numbers of LIMBS limbs each: GNU MP's mpn_mul on one thread,
// and the product by transforms on THREADS, each the best of three, and whether they
// agree. Prints LIMBS THREADS MPN_MUL_S TRANSFORMS_S.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "longnum/ntt.h"

using namespace Module1;

template <class F>
double best(F f)
{
    double b = 1e9;
    for (int k = 0; k < 3; ++k) {
        const auto start = std::chrono::steady_clock::now();
        f();
        b = std::min(b, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return b;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ntt_time LIMBS THREADS\n");
        return 2;
    }
    const std::size_t n = std::strtoull(argv[1], nullptr, 10);
    const unsigned threads = static_cast<unsigned>(std::atoi(argv[2]));
    if (n < 1 || 2 * n > nttMostLimbs) {
        std::fprintf(stderr, "ntt_time: LIMBS from 1 to %zu\n", nttMostLimbs / 2);
        return 2;
    }
    std::mt19937_64 rng(7);
    std::vector<mp_limb_t> a(n), b(n), r1(2 * n), r2(2 * n);
    for (auto& l : a) l = rng();
    for (auto& l : b) l = rng();
    const double gmp = best([&] { mpn_mul(r1.data(), a.data(), static_cast<mp_size_t>(n), b.data(), static_cast<mp_size_t>(n)); });
    const double ntt = best([&] { nttMul(r2.data(), a.data(), n, b.data(), n, threads); });
    if (r1 != r2) {
        std::fprintf(stderr, "ntt_time: the products differ at %zu limbs on %u threads\n", n, threads);
        return 1;
    }
    std::printf("%zu %u %.6f %.6f\n", n, threads, gmp, ntt);
    return 0;
}
