"""usage: python_time.py LIBRARY FILE THREADS
Packs FILE's bytes into .gz2 and restores them on THREADS threads (0: every core), by the
Python module and by the C library itself (LIBRARY, through ctypes), in turn in one
process on the same memory, so that where the memory lies weighs on both alike:
  pack and restore into fresh memory (C: malloc, in huge pages where the system gives
  them, as the module's own; the restore of the bound's size, as a C caller without the
  count would), pack_into and restore_into a buffer kept from call to call.
Prints, for each of the four, C's seconds and Python's, the medians of seven; then the
seconds of two Python threads each packing its own copy on one core beside one thread
alone, the best of fifteen, alternating. bench/api-speed sets these beside each other."""
import ctypes
import statistics
import sys
import threading
import time

import zorbaton

GZ2 = 2
MADV_HUGEPAGE = 14


def c_library(path):
    lib = ctypes.CDLL(path)
    libc = ctypes.CDLL(None)
    libc.malloc.restype = ctypes.c_void_p
    libc.malloc.argtypes = [ctypes.c_size_t]
    libc.free.argtypes = [ctypes.c_void_p]
    libc.madvise.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int]
    for call in (lib.zorbaton_pack, lib.zorbaton_restore):
        call.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t,
                         ctypes.POINTER(ctypes.c_size_t), ctypes.c_uint]
    for call in (lib.zorbaton_pack_bound, lib.zorbaton_restore_bound):
        call.argtypes = [ctypes.c_int, ctypes.c_size_t]
        call.restype = ctypes.c_size_t
    return lib, libc


def address(buffer):
    return ctypes.addressof((ctypes.c_char * len(buffer)).from_buffer(buffer))


def main():
    lib, libc = c_library(sys.argv[1])
    with open(sys.argv[2], "rb") as f:
        data = bytearray(f.read())  # writable, for ctypes to see where it lies
    threads = int(sys.argv[3])
    packed = bytearray(zorbaton.pack(GZ2, data, threads))
    kept = bytearray(max(len(data), zorbaton.pack_bound(GZ2, len(data))))
    written = ctypes.c_size_t()

    def c_call(pack, source, into):
        call = lib.zorbaton_pack if pack else lib.zorbaton_restore
        room = (lib.zorbaton_pack_bound if pack else lib.zorbaton_restore_bound)(GZ2, len(source))
        start = time.perf_counter()
        if into is None:
            out = libc.malloc(room)
            page = (out + 4095) & ~4095
            libc.madvise(page, (out + room - page) & ~4095, MADV_HUGEPAGE)
            status = call(GZ2, address(source), len(source), out, room, ctypes.byref(written), threads)
            libc.free(out)
        else:
            status = call(GZ2, address(source), len(source), address(into), len(into), ctypes.byref(written), threads)
        assert status == 0
        return time.perf_counter() - start

    def py_call(call, *args):
        start = time.perf_counter()
        out = call(*args)
        del out
        return time.perf_counter() - start

    cases = [
        (lambda: c_call(True, data, None), lambda: py_call(zorbaton.pack, GZ2, data, threads)),
        (lambda: c_call(False, packed, None), lambda: py_call(zorbaton.restore, GZ2, packed, threads)),
        (lambda: c_call(True, data, kept), lambda: py_call(zorbaton.pack_into, GZ2, data, kept, threads)),
        (lambda: c_call(False, packed, kept), lambda: py_call(zorbaton.restore_into, GZ2, packed, kept, threads)),
    ]
    figures = []
    for c, py in cases:
        c(), py()  # their pages, once
        times = [(c(), py()) for _ in range(7)]
        figures += [statistics.median(t[0] for t in times), statistics.median(t[1] for t in times)]
    assert zorbaton.restore(GZ2, packed, threads) == data
    other = bytes(data)  # its own copy, as another file would be
    # Alternating, the best of many: which cores the threads land on varies from run to run.
    ones, twos = [], []
    for _ in range(15):
        ones.append(side_by_side([data]))
        twos.append(side_by_side([data, other]))
    print(" ".join("%.4f" % t for t in figures + [min(ones), min(twos)]))


def side_by_side(datas):
    """Each of datas packed on a thread of its own, at once: the seconds from the moment
    all are ready to start until the last ends, as each thread's own clock tells them."""
    ready = threading.Barrier(len(datas))
    spans = []

    def work(data):
        ready.wait()
        start = time.perf_counter()
        zorbaton.pack(GZ2, data, 1)
        spans.append((start, time.perf_counter()))

    threads = [threading.Thread(target=work, args=(d,)) for d in datas]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return max(end for _, end in spans) - min(start for start, _ in spans)


if __name__ == "__main__":
    main()
