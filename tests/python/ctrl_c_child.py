"""Ctrl-C during the module's long calls, as a program of its own: each call made again and
again with SIGINT sent at a random moment of it. Prints, for each call, the seconds from
each SIGINT to its KeyboardInterrupt and how many tries ended whole instead; fails on a
wrong result or a thread left behind. usage: ctrl_c_child.py SEED TRIES"""
import json, os, random, signal, sys, threading, time
import zorbaton

table = bytes(k % 3 for k in range(256))
data = os.urandom(256 << 20).translate(table)
packed = zorbaton.pack(2, data)
long = bytes([0, 1, 2, 1]) * (192 << 20)  # long enough to pack on one core for a while
n = 2000000
digits = zorbaton.factorial(n)

def task_count():
    return len(os.listdir("/proc/self/task"))

def feed():
    with zorbaton.Restorer(2, threads=1) as r:
        return r.feed(packed) + r.finish()

calls = {
    "pack": (lambda: zorbaton.pack(2, long, threads=1), zorbaton.pack(2, long, threads=1)),
    "restore": (lambda: zorbaton.restore(2, packed, threads=1), data),
    "feed": (feed, data),
    "factorial": (lambda: zorbaton.factorial(n), digits),
}
armed = False
sent = [0.0]

def handler(signum, frame):
    if armed:
        raise KeyboardInterrupt

signal.signal(signal.SIGINT, handler)
rng = random.Random(int(sys.argv[1]))
baseline = task_count()
report = {}
for name, (call, expected) in calls.items():
    # Timed once warm: a first call, its memory fresh, takes several times as long, and
    # signals timed by it would mostly come after the call.
    call()
    start = time.perf_counter(); call(); took = time.perf_counter() - start
    latencies, whole = [], 0
    for _ in range(int(sys.argv[2])):
        delay = rng.uniform(0, took)
        def interrupt():
            time.sleep(delay)
            sent[0] = time.perf_counter()
            os.kill(os.getpid(), signal.SIGINT)
        timer = threading.Thread(target=interrupt)
        armed = True
        try:
            timer.start()
            result = call()
            armed = False
            assert expected is None or result == expected, name + ": a wrong result"
            whole += 1
        except KeyboardInterrupt:
            latencies.append(time.perf_counter() - sent[0])
        finally:
            armed = False
        timer.join()
        for _ in range(1000):  # a cancelled factorial's work ends at its next step
            if task_count() == baseline:
                break
            time.sleep(0.01)
        assert task_count() == baseline, name + ": threads left: %d" % (task_count() - baseline)
    report[name] = {"interrupted": latencies, "whole": whole}
print(json.dumps(report))
