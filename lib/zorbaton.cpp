// The C API over the formats and the factorial: statuses out, nothing shown, and no
// exception across the border: every entry point maps what it catches to a status.
#include "zorbaton.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/cores.h"
#include "base/worker.h"
#include "formats/codec.h"
#include "formats/ternary.h"
#include "lib/bounds.h"
#include "lib/callback_output.h"
#include "lib/factorial_call.h"
#include "lib/held_output.h"
#include "lib/test_switches.h"

using namespace Module1;

namespace {

// The inside's statuses as the C API's, and which are refusals (the input has not the
// shape its format serves), a row each.
struct StatusRow {
    Status inside;
    zorbaton_status c;
    bool refusal;
};
constexpr StatusRow statusRows[] = {
    {Status::ok, ZORBATON_OK, false},
    {Status::notTernary, ZORBATON_NOT_TERNARY, true},
    {Status::damaged, ZORBATON_DAMAGED, true},
    {Status::notABlock, ZORBATON_NOT_A_BLOCK, true},
    {Status::blockMinimum, ZORBATON_BLOCK_MINIMUM, true},
    {Status::notAPermutation, ZORBATON_NOT_A_PERMUTATION, true},
    {Status::outOfRange, ZORBATON_OUT_OF_RANGE, false},
    {Status::writeFailed, ZORBATON_WRITE_FAILED, false},
    {Status::noMemory, ZORBATON_NO_MEMORY, false},
    {Status::misuse, ZORBATON_MISUSE, false},
    {Status::cancelled, ZORBATON_CANCELLED, false},
};

zorbaton_status toC(Status s)
{
    for (const StatusRow& row : statusRows)
        if (row.inside == s) return row.c;
    return ZORBATON_INTERNAL;  // a status of the inside's that the table lacks
}

bool isRefusal(zorbaton_status s)
{
    for (const StatusRow& row : statusRows)
        if (row.c == s) return row.refusal;
    return false;
}

// Whether a stream takes more input after a call that gave s: after ok, and after a
// refusal, which it gives again while it goes on counting what it is fed.
bool takesMore(zorbaton_status s) { return s == ZORBATON_OK || isRefusal(s); }

#ifdef ZORBATON_TEST_SWITCHES
// A switch of the tests (tests/support/switches.h): every codec call throws, as a fault of
// the library's own would, so that the border's answer to one can be seen.
std::atomic<bool> faultInside{false};

void throwIfBroken()
{
    if (faultInside.load(std::memory_order_relaxed)) throw std::logic_error("a fault set by the tests");
}
#else
void throwIfBroken() {}
#endif

// What an exception that came up to the border says: memory that could not be had, or a
// fault of the library's own. The inside throws nothing else; a thread that cannot be had
// is no exception, its work runs on the caller's.
zorbaton_status caught() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return ZORBATON_NO_MEMORY;
    } catch (...) {
        return ZORBATON_INTERNAL;
    }
}

bool knownFormat(zorbaton_format f) { return f == ZORBATON_GZ2 || f == ZORBATON_GZ3 || f == ZORBATON_GZ4; }

// Below this, one core copies a round's output faster than several start on it.
constexpr std::size_t sharedCopy = std::size_t{1} << 20;

// The caller's buffer as an Output: a write past its end stops the work.
class BufferOutput final : public Output {
public:
    BufferOutput(void* dst, std::size_t capacity) : dst_(static_cast<std::uint8_t*>(dst)), capacity_(capacity) {}
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        if (size > capacity_ - used_) {
            full_ = true;
            return false;
        }
        std::memcpy(dst_ + used_, data, size);
        used_ += size;
        return true;
    }
    // Each span into its own place, side by side when there is enough to share.
    bool writeAll(const std::vector<Span>& spans, Cores& cores) override
    {
        std::vector<std::size_t> at(spans.size() + 1, used_);
        for (std::size_t k = 0; k < spans.size(); ++k) at[k + 1] = at[k] + spans[k].size;
        if (at.back() - used_ > capacity_ - used_) {
            full_ = true;
            return false;
        }
        const auto copy = [&](std::size_t k) {
            if (spans[k].size > 0) std::memcpy(dst_ + at[k], spans[k].data, spans[k].size);
        };
        if (at.back() - used_ < sharedCopy) {
            for (std::size_t k = 0; k < spans.size(); ++k) copy(k);
        } else {
            // Part p's spans on the thread that ran part p, from its own cache: twice as
            // fast as copying them on whichever thread comes.
            std::vector<std::size_t> first(spans.back().part + 2, spans.size());
            for (std::size_t k = spans.size(); k-- > 0;) first[spans[k].part] = k;
            for (std::size_t p = first.size() - 1; p-- > 0;) first[p] = std::min(first[p], first[p + 1]);
            cores.run(first.size() - 1, [&](unsigned p) {
                for (std::size_t k = first[p]; k < first[p + 1]; ++k) copy(k);
            });
        }
        used_ = at.back();
        return true;
    }
    std::size_t used() const { return used_; }
    bool full() const { return full_; }

private:
    std::uint8_t* dst_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    bool full_ = false;
};

}  // namespace

struct zorbaton_stream {
    zorbaton_stream(bool pack, zorbaton_write_fn write, void* user) : out(write, user), packs(pack), pulled(write == nullptr) {}
    CallbackOutput out;  // a pushed stream's
    HeldOutput held;     // a pulled stream's
    const bool packs;
    const bool pulled;
    std::unique_ptr<Codec> codec;
    bool finished = false;
    bool fed = false;  // its threads are settled by then
    bool done = false;  // pulled: finished, and all it made given
    zorbaton_status ended = ZORBATON_OK;  // pulled: what finishing gave, told once all is given
    zorbaton_status refusedBefore = ZORBATON_OK;  // pulled: the refusal known before finishing
    zorbaton_status refusal = ZORBATON_OK;  // the input's, which every call gives again
    zorbaton_status failure = ZORBATON_OK;  // a write or memory failure, or a cancel, ends the stream
    zorbaton_progress_fn progress = nullptr;
    void* progressUser = nullptr;
    mutable std::atomic<bool> inCall{false};  // a call of its own runs
};

namespace {

// A stream's call for as long as it runs. Another call on the same stream meanwhile, from
// inside its write callback or from another thread, finds it taken and is refused before
// it changes anything: the call that runs goes on as if the other had not been made.
class OwnCall {
public:
    explicit OwnCall(const zorbaton_stream* s) : s_(s), taken_(!s->inCall.exchange(true)) {}
    ~OwnCall()
    {
        if (taken_) s_->inCall = false;
    }
    OwnCall(const OwnCall&) = delete;
    OwnCall& operator=(const OwnCall&) = delete;
    bool taken() const { return taken_; }

private:
    const zorbaton_stream* s_;
    bool taken_;
};

zorbaton_stream* newStream(bool pack, zorbaton_format format, zorbaton_write_fn write, void* user) noexcept
{
    if (!knownFormat(format)) return nullptr;
    try {
        auto s = std::make_unique<zorbaton_stream>(pack, write, user);
        const auto f = static_cast<Format>(format);
        Output& out = s->pulled ? static_cast<Output&>(s->held) : s->out;
        s->codec = pack ? newPacker(f, out) : newRestorer(f, out);
        return s->codec ? s.release() : nullptr;
    } catch (...) {
        return nullptr;  // memory that could not be had, or a fault: no stream either way
    }
}

// Runs one call of the codec; what ends the stream for good is kept.
template <typename Call>
zorbaton_status step(zorbaton_stream* s, Call call) noexcept
{
    if (s->failure != ZORBATON_OK) return s->failure;
    zorbaton_status status;
    try {
        throwIfBroken();
        status = toC(call());
    } catch (...) {
        status = caught();
    }
    if (status == ZORBATON_WRITE_FAILED || status == ZORBATON_NO_MEMORY || status == ZORBATON_INTERNAL)
        s->failure = status;
    if (isRefusal(status)) s->refusal = status;
    return status;
}

// A one-shot call with a progress callback feeds its input in slices of about this many
// bytes and asks between them whether to go on: whole batches of the codec, which it
// shares among its threads, so that slicing costs nothing. A slice packs in a few
// milliseconds, and restores in at most about thirty on one core (1s, 8 values a byte,
// into fresh memory).
constexpr std::size_t packSlice = std::size_t{4} << 20;
constexpr std::size_t restoreSlice = std::size_t{1} << 20;

// What a call takes at a time where it tells progress, or a pulled stream holds the
// output of: whole batches of the codec, of about a slice.
std::size_t sliceOf(const Codec& codec, bool pack)
{
    const std::size_t batch = std::max<std::size_t>(codec.batch(), 1), wanted = pack ? packSlice : restoreSlice;
    return std::max(wanted / batch, std::size_t{1}) * batch;
}

std::size_t streamSlice(const zorbaton_stream* s) { return sliceOf(*s->codec, s->packs); }

// Asks the stream's progress whether to go on, with the share of the call's input taken;
// a stop ends the stream.
bool goesOn(zorbaton_stream* s, std::size_t taken, std::size_t of)
{
    if (s->progress == nullptr || s->progress(s->progressUser, static_cast<double>(taken) / static_cast<double>(std::max<std::size_t>(of, 1))) == 0)
        return true;
    s->failure = ZORBATON_CANCELLED;
    return false;
}

// One whole input through a codec into the caller's buffer; with a progress, in slices.
zorbaton_status oneShot(bool pack, zorbaton_format format, const void* src, std::size_t size, void* dst,
                        std::size_t capacity, std::size_t* written, unsigned threads,
                        zorbaton_progress_fn progress = nullptr, void* user = nullptr) noexcept
{
    if (written != nullptr) *written = 0;
    if (written == nullptr || !knownFormat(format) || (src == nullptr && size > 0) || (dst == nullptr && capacity > 0))
        return ZORBATON_MISUSE;
    try {
        BufferOutput out(dst, capacity);
        const auto f = static_cast<Format>(format);
        const std::unique_ptr<Codec> codec = pack ? newPacker(f, out) : newRestorer(f, out);
        codec->setThreads(threadsFor(threads));
        throwIfBroken();
        static const std::uint8_t none = 0;
        const auto* bytes = size == 0 ? &none : static_cast<const std::uint8_t*>(src);
        const std::size_t slice = progress == nullptr ? std::max<std::size_t>(size, 1) : sliceOf(*codec, pack);
        Status status = Status::ok;
        std::size_t at = 0;
        do {
            const std::size_t n = std::min(slice, size - at);
            status = codec->feed(bytes + at, n);
            at += n;
            if (progress != nullptr && progress(user, static_cast<double>(at) / static_cast<double>(std::max<std::size_t>(size, 1))) != 0)
                return ZORBATON_CANCELLED;
        } while (at < size && status == Status::ok);
        const Status finished = codec->finish();
        if (status == Status::ok) status = finished;
        const zorbaton_status result = toC(status);
        const bool stands = result == ZORBATON_OK || (result == ZORBATON_DAMAGED && format == ZORBATON_GZ2);
        // A refused input is refused whatever the room: more would not have helped.
        if (out.full() && (stands || !isRefusal(result))) return ZORBATON_DST_TOO_SMALL;
        if (stands) *written = out.used();
        return result;
    } catch (...) {
        return caught();
    }
}

}  // namespace

namespace Module1 {
#ifdef ZORBATON_TEST_SWITCHES
void breakInside(bool broken) { faultInside.store(broken, std::memory_order_relaxed); }
#endif
}  // namespace Module1

extern "C" {

const char* zorbaton_version(void) { return ZORBATON_VERSION_STRING; }

unsigned zorbaton_version_number(void) { return ZORBATON_VERSION_NUMBER; }

const char* zorbaton_message(zorbaton_status status)
{
    switch (status) {
    case ZORBATON_OK: return "ok";
    case ZORBATON_NOT_TERNARY: return "0-2";
    case ZORBATON_DAMAGED: return "архив поврежден";
    case ZORBATON_NOT_A_BLOCK: return "нужен блок из 256 слов";
    case ZORBATON_BLOCK_MINIMUM: return "минимум блока больше 11";
    case ZORBATON_NOT_A_PERMUTATION: return "нужна перестановка 0..255";
    case ZORBATON_OUT_OF_RANGE: return "n вне диапазона";
    case ZORBATON_WRITE_FAILED: return "ошибка записи файла";
    case ZORBATON_NO_MEMORY: return "не хватает памяти";
    case ZORBATON_DST_TOO_SMALL: return "мало места для результата";
    case ZORBATON_CANCELLED: return "прервано";
    case ZORBATON_INTERNAL: return "внутренняя ошибка библиотеки";
    case ZORBATON_MISUSE: break;
    }
    return "неверный вызов библиотеки";
}

const char* zorbaton_status_name(zorbaton_status status)
{
    switch (status) {
    case ZORBATON_OK: return "ZORBATON_OK";
    case ZORBATON_NOT_TERNARY: return "ZORBATON_NOT_TERNARY";
    case ZORBATON_DAMAGED: return "ZORBATON_DAMAGED";
    case ZORBATON_NOT_A_BLOCK: return "ZORBATON_NOT_A_BLOCK";
    case ZORBATON_BLOCK_MINIMUM: return "ZORBATON_BLOCK_MINIMUM";
    case ZORBATON_NOT_A_PERMUTATION: return "ZORBATON_NOT_A_PERMUTATION";
    case ZORBATON_OUT_OF_RANGE: return "ZORBATON_OUT_OF_RANGE";
    case ZORBATON_WRITE_FAILED: return "ZORBATON_WRITE_FAILED";
    case ZORBATON_NO_MEMORY: return "ZORBATON_NO_MEMORY";
    case ZORBATON_MISUSE: return "ZORBATON_MISUSE";
    case ZORBATON_DST_TOO_SMALL: return "ZORBATON_DST_TOO_SMALL";
    case ZORBATON_CANCELLED: return "ZORBATON_CANCELLED";
    case ZORBATON_INTERNAL: return "ZORBATON_INTERNAL";
    }
    return "ZORBATON_UNKNOWN";
}

size_t zorbaton_pack_bound(zorbaton_format format, size_t size)
{
    return knownFormat(format) ? packBound(static_cast<Format>(format), size) : 0;
}

size_t zorbaton_restore_bound(zorbaton_format format, size_t size)
{
    return knownFormat(format) ? restoreBound(static_cast<Format>(format), size) : 0;
}

size_t zorbaton_restored_size(zorbaton_format format, const void* src, size_t size, unsigned threads)
{
    if (!knownFormat(format) || (src == nullptr && size > 0)) return 0;
    if (format != ZORBATON_GZ2) return restoreBound(static_cast<Format>(format), size);
    try {
        return static_cast<size_t>(gzip2RestoredSize(static_cast<const std::uint8_t*>(src), size, threadsFor(threads)));
    } catch (...) {
        return restoreBound(Format::gz2, size);  // no memory to count with: still room enough
    }
}

zorbaton_status zorbaton_pack(zorbaton_format format, const void* src, size_t size, void* dst, size_t capacity,
                              size_t* written, unsigned threads)
{
    return oneShot(true, format, src, size, dst, capacity, written, threads);
}

zorbaton_status zorbaton_restore(zorbaton_format format, const void* src, size_t size, void* dst, size_t capacity,
                                 size_t* written, unsigned threads)
{
    return oneShot(false, format, src, size, dst, capacity, written, threads);
}

zorbaton_status zorbaton_pack_progress(zorbaton_format format, const void* src, size_t size, void* dst,
                                       size_t capacity, size_t* written, unsigned threads,
                                       zorbaton_progress_fn progress, void* user)
{
    return oneShot(true, format, src, size, dst, capacity, written, threads, progress, user);
}

zorbaton_status zorbaton_restore_progress(zorbaton_format format, const void* src, size_t size, void* dst,
                                          size_t capacity, size_t* written, unsigned threads,
                                          zorbaton_progress_fn progress, void* user)
{
    return oneShot(false, format, src, size, dst, capacity, written, threads, progress, user);
}

zorbaton_stream* zorbaton_pack_new(zorbaton_format format, zorbaton_write_fn write, void* user)
{
    return newStream(true, format, write, user);
}

zorbaton_stream* zorbaton_restore_new(zorbaton_format format, zorbaton_write_fn write, void* user)
{
    return newStream(false, format, write, user);
}

zorbaton_status zorbaton_stream_threads(zorbaton_stream* s, unsigned threads)
{
    if (s == nullptr) return ZORBATON_MISUSE;
    const OwnCall call(s);
    if (!call.taken() || s->fed || s->finished) return ZORBATON_MISUSE;
    return step(s, [&] {
        s->codec->setThreads(threadsFor(threads));
        return Status::ok;
    });
}

zorbaton_status zorbaton_feed(zorbaton_stream* s, const void* data, size_t size)
{
    if (s == nullptr) return ZORBATON_MISUSE;
    const OwnCall call(s);
    if (!call.taken() || s->pulled || s->finished || (data == nullptr && size > 0)) return ZORBATON_MISUSE;
    s->fed = true;
    // Nothing fed still answers as the stream stands: a refusal stays.
    static const std::uint8_t none = 0;
    const auto* bytes = size == 0 ? &none : static_cast<const std::uint8_t*>(data);
    if (s->progress == nullptr) return step(s, [&] { return s->codec->feed(bytes, size); });
    const std::size_t slice = streamSlice(s);
    zorbaton_status status = ZORBATON_OK;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(slice, size - at);
        status = step(s, [&] { return s->codec->feed(bytes + at, n); });
        at += n;
        if (!goesOn(s, at, size)) return ZORBATON_CANCELLED;
    } while (at < size && takesMore(status));
    return status;
}

zorbaton_status zorbaton_pull(zorbaton_stream* s, zorbaton_in* in, zorbaton_out* out, int finish, size_t* held)
{
    if (held != nullptr) *held = 0;
    if (s == nullptr || in == nullptr || out == nullptr || held == nullptr || in->pos > in->size ||
        out->pos > out->size || (in->src == nullptr && in->size > 0) || (out->dst == nullptr && out->size > 0))
        return ZORBATON_MISUSE;
    const OwnCall call(s);
    if (!call.taken() || !s->pulled || s->done || (s->finished && in->pos < in->size)) return ZORBATON_MISUSE;
    const auto give = [&] { out->pos += s->held.give(static_cast<std::uint8_t*>(out->dst) + out->pos, out->size - out->pos); };
    zorbaton_status status = s->failure != ZORBATON_OK ? s->failure : s->refusal;
    if (s->failure == ZORBATON_OK) {
        give();
        // More is made only once all that is held is given, so that what is held stays
        // within what one slice makes: input is taken with no room too, a slice at most.
        const std::size_t slice = streamSlice(s), from = in->pos, size = in->size - in->pos;
        const auto* src = static_cast<const std::uint8_t*>(in->src);
        while (s->held.held() == 0 && in->pos < in->size && takesMore(status)) {
            const std::size_t n = std::min(slice, in->size - in->pos);
            s->fed = true;
            status = step(s, [&] { return s->codec->feed(src + in->pos, n); });
            in->pos += n;
            give();
            if (!goesOn(s, in->pos - from, size)) return ZORBATON_CANCELLED;
        }
        if (finish != 0 && !s->finished && in->pos == in->size && s->held.held() == 0 &&
            takesMore(status)) {
            s->finished = true;
            s->refusedBefore = s->refusal;
            s->ended = step(s, [&] { return s->codec->finish(); });
            give();
        }
    }
    *held = s->held.held();
    if (s->failure != ZORBATON_OK) return s->failure;
    if (s->finished && *held == 0) {
        s->done = true;
        return s->ended;
    }
    // What finishing found is told once all is given: a damaged .gz2's output stands.
    return s->finished ? s->refusedBefore : s->refusal;
}

zorbaton_status zorbaton_stream_progress(zorbaton_stream* s, zorbaton_progress_fn progress, void* user)
{
    if (s == nullptr) return ZORBATON_MISUSE;
    const OwnCall call(s);
    if (!call.taken() || s->finished) return ZORBATON_MISUSE;
    s->progress = progress;
    s->progressUser = user;
    return ZORBATON_OK;
}

zorbaton_status zorbaton_flush(zorbaton_stream* s)
{
    if (s == nullptr) return ZORBATON_MISUSE;
    const OwnCall call(s);
    if (!call.taken() || s->finished) return ZORBATON_MISUSE;
    if (s->refusal != ZORBATON_OK && s->failure == ZORBATON_OK) return s->refusal;
    return step(s, [&] { return s->codec->flush(); });  // a pulled stream holds it for the next pulls
}

zorbaton_status zorbaton_finish(zorbaton_stream* s)
{
    if (s == nullptr) return ZORBATON_MISUSE;
    const OwnCall call(s);
    if (!call.taken() || s->pulled || s->finished) return ZORBATON_MISUSE;
    s->finished = true;
    return step(s, [&] { return s->codec->finish(); });
}

zorbaton_status zorbaton_counts(const zorbaton_stream* s, uint64_t* counts, size_t n)
{
    if (s == nullptr || counts == nullptr) return ZORBATON_MISUSE;
    const OwnCall call(s);
    if (!call.taken()) return ZORBATON_MISUSE;
    try {
        Counts c;
        if (!s->codec->counts(c) || c.size() != n) return ZORBATON_MISUSE;
        std::copy(c.begin(), c.end(), counts);
        return ZORBATON_OK;
    } catch (...) {
        return caught();
    }
}

void zorbaton_free(zorbaton_stream* s)
{
    // From inside a call of its own the stream stays: that call still uses it.
    if (s == nullptr || s->inCall.load()) return;
    delete s;
}

zorbaton_status zorbaton_factorial(long long n, unsigned threads, zorbaton_write_fn write, void* user,
                                   zorbaton_progress_fn progress, void* progress_user)
{
    if (write == nullptr) return ZORBATON_MISUSE;
    try {
        CallbackOutput out(write, user);
        return toC(factorialCall(n, threads, out, progress, progress_user));
    } catch (...) {
        return caught();
    }
}

}  // extern "C"
