// zorbaton.open()'s outputs by the command line's own code (cli/output_to.h).
#include "output_rules.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <new>

#include "cli/output_to.h"

struct zorbaton_output {
    std::unique_ptr<Module1::Sink> sink;
};

namespace {

int errorOf(const Module1::Sink& sink) { return sink.error() != 0 ? sink.error() : EIO; }

}  // namespace

extern "C" zorbaton_output* zorbaton_output_open(const char* path, int exclusive, int* error)
{
    try {
        // The file replaced is the model of the new one's mode and owners, not of its
        // times: there is no input, the data is the caller's.
        struct stat old {};
        const bool model = ::stat(path, &old) == 0 && S_ISREG(old.st_mode);
        const Module1::OutputRules rules{model ? &old : nullptr, exclusive == 0, false};
        Module1::OutputTo to = Module1::outputTo(path, nullptr, rules, exclusive == 0);
        if (to.refusal != Module1::Refusal::none) {
            *error = EEXIST;
            return nullptr;
        }
        if (to.sink->failed()) {
            *error = errorOf(*to.sink);
            return nullptr;
        }
        return new zorbaton_output{std::move(to.sink)};
    } catch (const std::bad_alloc&) {
        *error = ENOMEM;
        return nullptr;
    }
}

extern "C" int zorbaton_output_write(zorbaton_output* out, const void* data, size_t size)
{
    out->sink->write(static_cast<const std::uint8_t*>(data), size);
    return out->sink->failed() ? errorOf(*out->sink) : 0;
}

extern "C" int zorbaton_output_fileno(const zorbaton_output* out) { return out->sink->descriptor(); }

extern "C" int zorbaton_output_commit(zorbaton_output* out)
{
    const std::unique_ptr<zorbaton_output> owned(out);
    return out->sink->commit() ? 0 : errorOf(*out->sink);
}

extern "C" void zorbaton_output_drop(zorbaton_output* out) { delete out; }
