#include "shared/steps.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "shared/platform.h"
#include "shared/work_threads.h"
#include "base/cores.h"
#include "zorbaton.h"

namespace Module1 {
namespace {

struct StreamFree {
    void operator()(zorbaton_stream* s) const { zorbaton_free(s); }
};
using Stream = std::unique_ptr<zorbaton_stream, StreamFree>;

// The sink keeps its own failure, which the frame reports at the end: the step goes on
// to its plot and its own report first.
int toSink(void* user, const void* data, std::size_t size)
{
    static_cast<Sink*>(user)->write(static_cast<const std::uint8_t*>(data), size);
    return 0;
}

// The counts as the stream keeps them, of bytes or of words: the library knows which.
Counts countsOf(const zorbaton_stream* s)
{
    for (const std::size_t values : {std::size_t{256}, std::size_t{65536}}) {
        Counts counts(values);
        if (zorbaton_counts(s, counts.data(), counts.size()) == ZORBATON_OK) return counts;
    }
    return {};
}

// The library's output gathered while it packs a chunk, and written out while it packs
// the next, in the order it came: where writing costs the system a copy (a file, a pipe),
// as much time as packing on every core.
class WriteBehind {
public:
    explicit WriteBehind(Sink& out) : out_(out) {}
    static int take(void* user, const void* data, std::size_t size)
    {
        auto& gathered = static_cast<WriteBehind*>(user)->gathered_;
        gathered.insert(gathered.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        return 0;
    }
    // What was gathered becomes the next to write; what was to write must be written.
    void turn()
    {
        std::swap(gathered_, writing_);
        gathered_.clear();
    }
    void write()
    {
        if (!writing_.empty()) out_.write(writing_.data(), writing_.size());
        writing_.clear();
    }

private:
    Sink& out_;
    std::vector<std::uint8_t> gathered_, writing_;
};

// Whether the next chunk is read while the library packs the last: where reading is as
// much of the work as packing, in a file of more than two chunks, on more than one core.
// The reader counts among the threads; on two cores it is a third, which slows the two
// others little: it mostly waits on memory while they compute. Of a stream no more is
// read than the answer needs, as the programs after this one may read the rest.
constexpr unsigned leastThreadsToReadAhead = 2;
// A writer beside the reader and the library, from three cores on.
constexpr unsigned leastThreadsToWriteBehind = 3;
bool readsAhead(bool pack, const Source& in, unsigned threads)
{
    return pack && threads >= leastThreadsToReadAhead && in.file() != nullptr &&
           static_cast<std::uint64_t>(in.file()->st_size) > 2 * chunkSize;
}

bool runFormat(bool pack, zorbaton_format format, Plots plots, Source& in, Sink& out, const Plot& plot)
{
    const unsigned threads = workThreadCount();
    const bool ahead = readsAhead(pack, in, threads);
    // The output is written beside the packing where the cores leave a thread for it.
    const bool behind = ahead && threads >= leastThreadsToWriteBehind && out.slowWrites();
    WriteBehind gathered(out);
    const zorbaton_write_fn write = behind ? WriteBehind::take : toSink;
    void* const user = behind ? static_cast<void*>(&gathered) : &out;
    const unsigned helpers = (ahead ? 1u : 0u) + (behind ? 1u : 0u);
    const Stream s(pack ? zorbaton_pack_new(format, write, user) : zorbaton_restore_new(format, write, user));
    if (!s || zorbaton_stream_threads(s.get(), threads > helpers + 1 ? threads - helpers : threads) != ZORBATON_OK) {
        report(ZORBATON_NO_MEMORY);
        return false;
    }
    // The window reads the whole input, also past a refusal: the plot shows every value.
    // With no one to draw it, reading stops as soon as the answer is known: at a refusal,
    // or at a write that failed (written behind: a chunk later).
    ReadBuffer chunk = readBuffer(chunkSize);
    ReadBuffer next = ahead ? readBuffer(chunkSize) : nullptr;
    // Part 0 feeds, on this thread; part 1 reads the next chunk, part 2 writes what the
    // last one gave.
    Cores helped;
    helped.set(1 + helpers);
    zorbaton_status status = ZORBATON_OK;
    for (std::size_t n = in.read(chunk.get(), chunkSize); n > 0;) {
        std::size_t read = 0;
        helped.run(1 + helpers, [&](unsigned part) {
            if (part == 0)
                status = zorbaton_feed(s.get(), chunk.get(), n);
            else if (part == 1)
                read = in.read(next.get(), chunkSize);
            else
                gathered.write();
        });
        gathered.turn();
        if (!plot && (status != ZORBATON_OK || out.failed())) break;
        if (ahead) {
            std::swap(chunk, next);
            n = read;
        } else {
            n = in.read(chunk.get(), chunkSize);
        }
    }
    gathered.write();  // the last chunk's output
    if (in.failed()) return false;
    if (!plot && out.failed()) return true;  // the frame says why
    // Finished also after a refusal: the end settles the counts too (a last byte alone).
    const zorbaton_status finished = zorbaton_finish(s.get());
    gathered.turn();
    gathered.write();
    if (status == ZORBATON_OK) status = finished;
    if (plot && (plots == Plots::before || (plots == Plots::after && status == ZORBATON_OK))) plot(countsOf(s.get()));
    if (status == ZORBATON_OK) return true;
    report(status);
    if (status == ZORBATON_NOT_TERNARY) endProgram();
    return status == ZORBATON_DAMAGED && format == ZORBATON_GZ2;  // what a damaged .gz2 restores stands
}

}  // namespace

bool gzip2Step(Source& in, Sink& out, const Plot& plot) { return runFormat(true, ZORBATON_GZ2, plotsOf(gzip2Step), in, out, plot); }
bool ungzip2Step(Source& in, Sink& out, const Plot& plot) { return runFormat(false, ZORBATON_GZ2, plotsOf(ungzip2Step), in, out, plot); }
bool gzip3Step(Source& in, Sink& out, const Plot& plot) { return runFormat(true, ZORBATON_GZ3, plotsOf(gzip3Step), in, out, plot); }
bool ungzip3Step(Source& in, Sink& out, const Plot& plot) { return runFormat(false, ZORBATON_GZ3, plotsOf(ungzip3Step), in, out, plot); }
bool gzip4Step(Source& in, Sink& out, const Plot& plot) { return runFormat(true, ZORBATON_GZ4, plotsOf(gzip4Step), in, out, plot); }
bool ungzip4Step(Source& in, Sink& out, const Plot& plot) { return runFormat(false, ZORBATON_GZ4, plotsOf(ungzip4Step), in, out, plot); }

Plots plotsOf(Step step)
{
    if (step == ungzip3Step) return Plots::after;
    return step == gzip2Step || step == gzip3Step || step == gzip4Step ? Plots::before : Plots::never;
}

}  // namespace Module1
