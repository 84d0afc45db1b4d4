# The calls of zorbaton.h, without their zorbaton_ prefix: what the WebAssembly module
# exports, and the names that man finds zorbaton(3) by.
set(ZORBATON_CALLS version version_number message status_name pack_bound restore_bound restored_size pack restore pack_progress
                   restore_progress pack_new restore_new stream_threads feed flush finish pull stream_progress counts free
                   factorial)
