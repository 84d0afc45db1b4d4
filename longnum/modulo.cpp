#include "longnum/modulo.h"

#include "longnum/mpz.h"

namespace Module1 {
namespace {

// Adds the n bytes at p, standing at the weight power, to sum; power moves past them.
// Everything is kept below m.
void addBytes(const std::uint8_t* p, std::size_t n, const Mpz& m, Mpz& sum, Mpz& power)
{
    if (n == 0) return;
    Mpz value, shift;
    mpz_import(value.get(), n, -1, 1, 0, 0, p);
    mpz_mod(value.get(), value.get(), m.get());
    mpz_addmul(sum.get(), value.get(), power.get());
    mpz_mod(sum.get(), sum.get(), m.get());
    mpz_setbit(shift.get(), 8 * n);
    mpz_mod(shift.get(), shift.get(), m.get());
    mpz_mul(power.get(), power.get(), shift.get());
    mpz_mod(power.get(), power.get(), m.get());
}

}  // namespace

SL remainderOf(const Bytes& head, Source& rest, const std::vector<std::uint32_t>& radices)
{
    Mpz m;
    mpz_set_ui(m.get(), 1);
    for (std::uint32_t r : radices) mpz_mul_ui(m.get(), m.get(), r);
    Mpz sum, power;
    mpz_set_ui(power.get(), 1);
    addBytes(head.data(), head.size(), m, sum, power);
    std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
    for (std::size_t n; (n = rest.read(chunk.data(), chunk.size())) > 0;) addBytes(chunk.data(), n, m, sum, power);
    SL digits((mpz_sizeinbase(sum.get(), 2) + 7) / 8);
    std::size_t count = 0;
    mpz_export(digits.data(), &count, -1, 1, 0, 0, sum.get());
    digits.resize(count);  // zero is the empty array
    return digits;
}

}  // namespace Module1
