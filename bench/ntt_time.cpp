// usage: ntt_time LIMBS THREADS
// The product of two random numbers of LIMBS limbs each: GNU MP's mpn_mul on one thread,
// the split product over GNU MP on THREADS, and the product by transforms on THREADS,
// each the best of three, and whether they agree.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "longnum/mpz.h"
#include "longnum/ntt.h"
#include "longnum/parallel_mul.h"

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
    std::mt19937_64 rng(7);
    std::vector<mp_limb_t> a(n), b(n), r1(2 * n), r2(2 * n);
    for (auto& l : a) l = rng();
    for (auto& l : b) l = rng();
    const double gmp = best([&] { mpn_mul(r1.data(), a.data(), static_cast<mp_size_t>(n), b.data(), static_cast<mp_size_t>(n)); });
    Mpz x, y;
    mpz_import(x.get(), n, -1, sizeof(mp_limb_t), 0, 0, a.data());
    mpz_import(y.get(), n, -1, sizeof(mp_limb_t), 0, 0, b.data());
    const double split = best([&] { (void)parallelMul(x, y, threads); });
    const double ntt = best([&] { nttMul(r2.data(), a.data(), n, b.data(), n, threads); });
    std::printf("%9zu limbs %3u threads: mpn_mul %.3f s, split %.3f s, transforms %.3f s (%.2fx split)%s\n", n, threads,
                gmp, split, ntt, ntt / split, r1 == r2 ? "" : "  DIFFERENT");
    return r1 == r2 ? 0 : 1;
}
