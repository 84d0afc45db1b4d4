"""usage: python_time.py FILE THREADS
Packs FILE's bytes into .gz2 with zorbaton.pack, restores them with zorbaton.restore, on
THREADS threads (0: every core), then the same with pack_into and restore_into into a
buffer kept from call to call, and prints the seconds of each, the best of ten; then
the seconds of two Python threads each packing its own copy on one core beside one
thread alone, the best of fifteen, alternating. bench/api-speed sets these beside the C calls."""
import sys
import threading
import time

import zorbaton


def best(call, *args):
    times = []
    out = None
    for _ in range(10):
        out = None  # one output at a time, as the C side frees its own before the next
        start = time.perf_counter()
        out = call(*args)
        times.append(time.perf_counter() - start)
    return min(times), out


def side_by_side(datas):
    """Each of datas packed on a thread of its own, at once: the seconds from the moment
    all are ready to start until the last ends, as each thread's own clock tells them."""
    ready = threading.Barrier(len(datas))
    spans = []

    def work(data):
        ready.wait()
        start = time.perf_counter()
        zorbaton.pack(2, data, 1)
        spans.append((start, time.perf_counter()))

    threads = [threading.Thread(target=work, args=(d,)) for d in datas]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return max(end for _, end in spans) - min(start for start, _ in spans)


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    threads = int(sys.argv[2])
    pack_time, packed = best(zorbaton.pack, 2, data, threads)
    restore_time, back = best(zorbaton.restore, 2, packed, threads)
    assert back == data
    kept = bytearray(max(len(data), zorbaton.pack_bound(2, len(data))))
    pack_into_time, _ = best(zorbaton.pack_into, 2, data, kept, threads)
    restore_into_time, _ = best(zorbaton.restore_into, 2, packed, kept, threads)
    other = bytes(bytearray(data))  # its own copy, as another file would be
    # Alternating, the best of many: which cores the threads land on varies from run to run.
    ones, twos = [], []
    for _ in range(15):
        ones.append(side_by_side([data]))
        twos.append(side_by_side([data, other]))
    one, two = min(ones), min(twos)
    print("%.4f %.4f %.4f %.4f %.4f %.4f" % (pack_time, restore_time, pack_into_time, restore_into_time, one, two))


if __name__ == "__main__":
    main()
