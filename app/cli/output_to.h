#pragma once
// Where an output named path goes, by the command line's rules for its outputs
// (command_output.h): what it writes for -o NAME and for FILE's own output, with -f or
// without. python3's zorbaton.open() writes by the same rules, through this.
#include <sys/stat.h>

#include <memory>
#include <string>

#include "shared/output_file.h"
#include "shared/stream.h"

namespace Module1 {

// Why a name is not taken: it is the input, or it stands and may not be replaced.
enum class Refusal { none, isTheInput, exists };

struct OutputTo {
    std::unique_ptr<Sink> sink;  // none where refused; failed where it cannot be written
    Refusal refusal = Refusal::none;
};

// input: the file the output is made from, which it never replaces, by any name; none
// for data of the caller's own. rules: the model of the new file's mode, owners and times,
// and whether a name that stands may be taken (-f). asItStands: descriptors, devices,
// pipes and links are written as a shell's > writes them (-o); else only a file is made.
// holder: where a regular file's output waits to be synced and named with others.
OutputTo outputTo(const std::string& path, const struct stat* input, const OutputRules& rules, bool asItStands,
                  const FileSink::Holder& holder = {});

// Whether st is the input's file.
bool isInput(const struct stat& st, const struct stat* input);

}  // namespace Module1
