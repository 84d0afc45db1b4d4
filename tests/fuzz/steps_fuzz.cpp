// Arbitrary bytes into one step of the window's file operations, as the file a user
// hands to its button. Nothing may crash, hang or read out of bounds; the program may
// end only where it is meant to ("0-2", "переполнение"); and whatever a step packs with
// the promise of an "ok" must restore to what was packed.
//
// Built once per step: FUZZ_FORMAT picks the format (2, 3 or 4), FUZZ_RESTORE the
// direction (0 packs the input, 1 restores it).
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/steps.h"
#include "app/platform.h"
#include "formats/block.h"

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
    const std::size_t chunk = 1 + (input.empty() ? 0 : input[0] % 13);
    const std::optional<Bytes> packed = runOnBytes(format.pack, input, plot, chunk);
    if (!packed) return;
    const std::size_t before = watch.prompts.size();
    const std::optional<Bytes> restored = runOnBytes(format.restore, *packed, plot, chunk);
    if (!restored || *restored != restoredForm(input) || watch.prompts.size() != before) std::abort();
}

}  // namespace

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
