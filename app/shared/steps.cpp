#include "shared/steps.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "shared/platform.h"
#include "shared/work_threads.h"
#include "cores.h"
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

enum class Plots { before, after, never };  // packing plots its input, "ungzip3" its output

// Whether the next chunk is read while the library packs the last: where reading is as
// much of the work as packing, in a file of more than two chunks, on more than one core.
// The reader counts among the threads; on two cores it is a third, which slows the two
// others little: it mostly waits on memory while they compute. Of a stream no more is
// read than the answer needs, as the programs after this one may read the rest.
constexpr unsigned leastThreadsToReadAhead = 2;
bool readsAhead(bool pack, const Source& in, unsigned threads)
{
    return pack && threads >= leastThreadsToReadAhead && in.file() != nullptr &&
           static_cast<std::uint64_t>(in.file()->st_size) > 2 * chunkSize;
}

bool runFormat(bool pack, zorbaton_format format, Plots plots, Source& in, Sink& out, const Plot& plot)
{
    const unsigned threads = workThreadCount();
    const bool ahead = readsAhead(pack, in, threads);
    const Stream s(pack ? zorbaton_pack_new(format, toSink, &out) : zorbaton_restore_new(format, toSink, &out));
    if (!s || zorbaton_stream_threads(s.get(), ahead && threads > 2 ? threads - 1 : threads) != ZORBATON_OK) {
        report(ZORBATON_NO_MEMORY);
        return false;
    }
    // The window reads the whole input, also past a refusal: the plot shows every value.
    // With no one to draw it, reading stops as soon as the answer is known: at a refusal,
    // or at a write that failed.
    ReadBuffer chunk = readBuffer(chunkSize);
    ReadBuffer next = ahead ? readBuffer(chunkSize) : nullptr;
    Cores reader;  // part 0 feeds, on this thread; part 1 reads the next chunk
    reader.set(ahead ? 2 : 1);
    zorbaton_status status = ZORBATON_OK;
    for (std::size_t n = in.read(chunk.get(), chunkSize); n > 0;) {
        std::size_t read = 0;
        reader.run(ahead ? 2 : 1, [&](unsigned part) {
            if (part == 0)
                status = zorbaton_feed(s.get(), chunk.get(), n);
            else
                read = in.read(next.get(), chunkSize);
        });
        if (!plot && (status != ZORBATON_OK || out.failed())) break;
        if (ahead) {
            std::swap(chunk, next);
            n = read;
        } else {
            n = in.read(chunk.get(), chunkSize);
        }
    }
    if (in.failed()) return false;
    if (!plot && out.failed()) return true;  // the frame says why
    // Finished also after a refusal: the end settles the counts too (a last byte alone).
    const zorbaton_status finished = zorbaton_finish(s.get());
    if (status == ZORBATON_OK) status = finished;
    if (plot && (plots == Plots::before || (plots == Plots::after && status == ZORBATON_OK))) plot(countsOf(s.get()));
    if (status == ZORBATON_OK) return true;
    report(status);
    if (status == ZORBATON_NOT_TERNARY) endProgram();
    return status == ZORBATON_DAMAGED && format == ZORBATON_GZ2;  // what a damaged .gz2 restores stands
}

}  // namespace

bool gzip2Step(Source& in, Sink& out, const Plot& plot) { return runFormat(true, ZORBATON_GZ2, Plots::before, in, out, plot); }
bool ungzip2Step(Source& in, Sink& out, const Plot& plot) { return runFormat(false, ZORBATON_GZ2, Plots::never, in, out, plot); }
bool gzip3Step(Source& in, Sink& out, const Plot& plot) { return runFormat(true, ZORBATON_GZ3, Plots::before, in, out, plot); }
bool ungzip3Step(Source& in, Sink& out, const Plot& plot) { return runFormat(false, ZORBATON_GZ3, Plots::after, in, out, plot); }
bool gzip4Step(Source& in, Sink& out, const Plot& plot) { return runFormat(true, ZORBATON_GZ4, Plots::before, in, out, plot); }
bool ungzip4Step(Source& in, Sink& out, const Plot& plot) { return runFormat(false, ZORBATON_GZ4, Plots::never, in, out, plot); }

}  // namespace Module1
