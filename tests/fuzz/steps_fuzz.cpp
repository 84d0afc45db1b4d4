// Arbitrary bytes into one step of the window's file operations, as the file a user
// hands to its button. Nothing may crash, hang or read out of bounds; the program may
// end only where it is meant to ("0-2", "переполнение"); and whatever a step packs with
// the promise of an "ok" must restore to what was packed.
//
// Built once per step: FUZZ_FORMAT picks the format (2, 3 or 4), FUZZ_RESTORE the
// direction (0 packs the input, 1 restores it).
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "shared/frame.h"
#include "shared/steps.h"
#include "shared/platform.h"
#include "formats/block.h"
#include "support/memory_steps.h"

using namespace Module1;

namespace {

struct Ended {};

class Watch final : public Platform {
public:
    void message(const std::string& prompt, const std::string&) override { prompts.push_back(prompt); }
    [[noreturn]] void endProgram() override { throw Ended{}; }
    std::vector<std::string> prompts;
};

struct Format {
    Step pack;
    Step restore;
    bool padsToEven;  // restoring gives the input with an odd length made even
};

#if FUZZ_FORMAT == 2
constexpr Format format{gzip2Step, ungzip2Step, false};
#elif FUZZ_FORMAT == 3
constexpr Format format{gzip3Step, ungzip3Step, true};
#elif FUZZ_FORMAT == 4
constexpr Format format{gzip4Step, ungzip4Step, false};
#else
#error "FUZZ_FORMAT must be 2, 3 or 4"
#endif

const Plot plot = [](const Counts& c) {
    if (c.size() != 256 && c.size() != 65536) std::abort();  // counts of bytes or of words
};

// What packing must write, from the format's definition, one code or one digit at a time;
// none where the definition is left to the unit tests.
std::optional<Bytes> literalPacking(const Bytes& input)
{
#if FUZZ_FORMAT == 2
    // 1 -> 1, 0 -> 01, 2 -> 00, then the terminator 1; bit k is bit k mod 8 of byte k div 8.
    Bytes out;
    std::size_t bit = 0;
    const auto put = [&](int b) {
        if (bit % 8 == 0) out.push_back(0);
        out.back() = static_cast<std::uint8_t>(out.back() | b << (bit % 8));
        ++bit;
    };
    for (std::uint8_t b : input) {
        if (b == 1) {
            put(1);
        } else {
            put(0);
            put(b == 0 ? 1 : 0);
        }
    }
    put(1);
    return out;
#elif FUZZ_FORMAT == 4
    // N := N (256 - i) + j(i), j(i) the greater values before i; least significant byte first.
    std::vector<std::size_t> pos(256);
    for (std::size_t k = 0; k < 256; ++k) pos[input[k]] = k;
    std::vector<std::uint32_t> n{0};  // base 2^16 digits, least significant first
    for (std::uint32_t i = 0; i < 255; ++i) {
        std::uint32_t carry = 0;
        for (std::size_t k = 0; k < pos[i]; ++k) carry += input[k] > i;
        for (std::uint32_t& d : n) {
            const std::uint32_t v = d * (256 - i) + carry;
            d = v & 0xFFFF;
            carry = v >> 16;
        }
        if (carry != 0) n.push_back(carry);
    }
    Bytes out;
    for (std::uint32_t d : n) out.insert(out.end(), {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8)});
    while (out.size() > 1 && out.back() == 0) out.pop_back();
    return out;
#else
    (void)input;
    return std::nullopt;
#endif
}

// What restoring must give for a file that packing wrote from these bytes.
Bytes restoredForm(Bytes input)
{
    if (format.padsToEven && input.size() % 2 != 0) input.push_back(0);
    return input;
}

// Packs input; when packing says "ok", restoring its file must give the input back
// without a word of complaint.
void packAndCheck(Watch& watch, const Bytes& input)
{
    // Chunks of a size of the input's choosing: their edges fall anywhere.
    const std::size_t chunk = 1 + (input.empty() ? 0u : input[0] % 13u);
    const std::optional<Bytes> packed = runOnBytes(format.pack, input, plot, chunk);
    if (!packed) return;
    const std::optional<Bytes> literal = literalPacking(input);
    if (literal && *packed != *literal) std::abort();
    const std::size_t before = watch.prompts.size();
    const std::optional<Bytes> restored = runOnBytes(format.restore, *packed, plot, chunk);
    if (!restored || *restored != restoredForm(input) || watch.prompts.size() != before) std::abort();
}

}  // namespace

// The fuzzer's entry, which libFuzzer declares on its side.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Watch watch;
    Platform& previous = setPlatform(watch);
    const Bytes input(data, data + size);
    try {
#if FUZZ_RESTORE
        const std::optional<Bytes> restored = runOnBytes(format.restore, input, plot);
        if (restored) packAndCheck(watch, *restored);
#else
        packAndCheck(watch, input);
#endif
    } catch (const Ended&) {
        const std::string& last = watch.prompts.empty() ? std::string() : watch.prompts.back();
        if (last != "0-2" && last != "переполнение") std::abort();
    }
    setPlatform(previous);
    return 0;
}
