// The C API over the formats and the factorial: statuses out, nothing shown, no
// exception across the border.
#include "zorbaton.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/worker.h"
#include "formats/codec.h"
#include "lib/callback_output.h"
#include "lib/factorial_call.h"

using namespace Module1;

namespace {

zorbaton_status toC(Status s)
{
    switch (s) {
    case Status::ok: return ZORBATON_OK;
    case Status::notTernary: return ZORBATON_NOT_TERNARY;
    case Status::damaged: return ZORBATON_DAMAGED;
    case Status::notABlock: return ZORBATON_NOT_A_BLOCK;
    case Status::blockMinimum: return ZORBATON_BLOCK_MINIMUM;
    case Status::notAPermutation: return ZORBATON_NOT_A_PERMUTATION;
    case Status::outOfRange: return ZORBATON_OUT_OF_RANGE;
    case Status::writeFailed: return ZORBATON_WRITE_FAILED;
    case Status::noMemory: return ZORBATON_NO_MEMORY;
    case Status::misuse: return ZORBATON_MISUSE;
    }
    return ZORBATON_MISUSE;
}

}  // namespace

struct zorbaton_stream {
    zorbaton_stream(zorbaton_write_fn write, void* user) : out(write, user) {}
    CallbackOutput out;
    std::unique_ptr<Codec> codec;
    bool finished = false;
    bool fed = false;  // its threads are settled by then
    zorbaton_status failure = ZORBATON_OK;  // a write or memory failure ends the stream
};

namespace {

zorbaton_stream* newStream(bool pack, zorbaton_format format, zorbaton_write_fn write, void* user) noexcept
{
    if (write == nullptr) return nullptr;
    try {
        auto s = std::make_unique<zorbaton_stream>(write, user);
        const auto f = static_cast<Format>(format);
        s->codec = pack ? newPacker(f, s->out) : newRestorer(f, s->out);
        return s->codec ? s.release() : nullptr;  // none for a format that does not exist
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Runs one call of the codec; what ends the stream for good is kept.
template <typename Call>
zorbaton_status step(zorbaton_stream* s, Call call) noexcept
{
    if (s->failure != ZORBATON_OK) return s->failure;
    zorbaton_status status;
    try {
        status = toC(call());
    } catch (const std::bad_alloc&) {
        status = ZORBATON_NO_MEMORY;
    }
    if (status == ZORBATON_WRITE_FAILED || status == ZORBATON_NO_MEMORY) s->failure = status;
    return status;
}

}  // namespace

extern "C" {

const char* zorbaton_version(void) { return ZORBATON_VERSION_TEXT; }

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
    case ZORBATON_MISUSE: break;
    }
    return "неверный вызов библиотеки";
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
    if (s == nullptr || s->fed || s->finished) return ZORBATON_MISUSE;
    return step(s, [&] {
        s->codec->setThreads(threads == 0 ? machineParts() : threads, 0);
        return Status::ok;
    });
}

zorbaton_status zorbaton_feed(zorbaton_stream* s, const void* data, size_t size)
{
    if (s == nullptr || s->finished || (data == nullptr && size > 0)) return ZORBATON_MISUSE;
    s->fed = true;
    // Nothing fed still answers as the stream stands: a refusal stays.
    static const std::uint8_t none = 0;
    const auto* bytes = size == 0 ? &none : static_cast<const std::uint8_t*>(data);
    return step(s, [&] { return s->codec->feed(bytes, size); });
}

zorbaton_status zorbaton_finish(zorbaton_stream* s)
{
    if (s == nullptr || s->finished) return ZORBATON_MISUSE;
    s->finished = true;
    return step(s, [&] { return s->codec->finish(); });
}

zorbaton_status zorbaton_counts(const zorbaton_stream* s, uint64_t* counts, size_t n)
{
    if (s == nullptr || counts == nullptr) return ZORBATON_MISUSE;
    try {
        Counts c;
        if (!s->codec->counts(c) || c.size() != n) return ZORBATON_MISUSE;
        std::copy(c.begin(), c.end(), counts);
        return ZORBATON_OK;
    } catch (const std::bad_alloc&) {
        return ZORBATON_NO_MEMORY;
    }
}

void zorbaton_free(zorbaton_stream* s) { delete s; }

zorbaton_status zorbaton_factorial(long long n, unsigned threads, zorbaton_write_fn write, void* user,
                                   zorbaton_progress_fn progress, void* progress_user)
{
    if (write == nullptr) return ZORBATON_MISUSE;
    try {
        CallbackOutput out(write, user);
        return toC(factorialCall(n, threads, out, progress, progress_user));
    } catch (...) {
        return ZORBATON_NO_MEMORY;  // memory, or a thread, that could not be had
    }
}

}  // extern "C"
