#pragma once
// zorbaton_factorial: the digits of n! to an output, with the progress reported on the
// caller's own thread.
#include "core/output.h"
#include "formats/codec.h"
#include "zorbaton.h"

namespace Module1 {

Status factorialCall(long long n, unsigned threads, Output& out, zorbaton_progress_fn progress, void* user);

}  // namespace Module1
