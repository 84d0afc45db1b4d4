"""Ctrl-C during the module's long calls: each try ends in KeyboardInterrupt within a
tenth of a second of SIGINT, or in the whole right result; never in short data or a
write error, and no thread of the call is left. Run alone: it measures time."""
import json
import subprocess
import sys
import unittest

BOUND = 0.1  # seconds from SIGINT to the exception

CHILD = r"""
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
"""


class CtrlC(unittest.TestCase):
    def test_every_long_call_stops_at_once_or_ends_whole(self):
        run = subprocess.run([sys.executable, "-c", CHILD, "7", "12"], capture_output=True, text=True, timeout=280)
        self.assertEqual(run.returncode, 0, run.stderr)
        report = json.loads(run.stdout)
        slowest = {name: max(result["interrupted"], default=None) for name, result in report.items()}
        self.assertTrue(all(t is not None and t < BOUND for t in slowest.values()), slowest)


# A handler that uses the stream whose feed it interrupts. The signal is sent once the main
# thread is on the line of the feed; a handler that ran before the call closes the stream
# and the feed says so, and the try is made again.
HANDLER = r"""
import inspect, os, signal, sys, threading
import zorbaton

packed = zorbaton.pack(2, bytes(48 << 20))
main = threading.get_ident()
outcome = []

for attempt in range(50):
    stream = zorbaton.Restorer(2, threads=1)
    line = [0]

    def handler(signum, frame):
        try:
            stream.close()
            outcome.append("closed")
        except RuntimeError:
            outcome.append("refused")
            raise KeyboardInterrupt

    def poke():
        while sys._current_frames()[main].f_lineno != line[0]:
            pass
        os.kill(os.getpid(), signal.SIGUSR1)

    signal.signal(signal.SIGUSR1, handler)
    helper = threading.Thread(target=poke)
    helper.start()
    try:
        line[0] = inspect.currentframe().f_lineno + 1
        stream.feed(packed)
    except (KeyboardInterrupt, ValueError):
        pass
    helper.join()
    if outcome[-1:] == ["refused"]:
        stream.close()  # once the call has returned, as any other
        print("refused")
        break
"""


class Handlers(unittest.TestCase):
    def test_a_handler_that_closes_the_stream_it_interrupts_is_refused_at_once(self):
        run = subprocess.run([sys.executable, "-c", HANDLER], capture_output=True, text=True, timeout=60)
        self.assertEqual((run.returncode, run.stdout.strip()), (0, "refused"), run.stderr)


# A buffer that another thread keeps writing while it is restored in place, with the GIL
# let go: an error for what it held, or what it held restored, never a crash.
CHANGING = r"""
import threading, zorbaton
size, spacing = 8 << 20, 4096
buf = bytearray(size)
buf[-1] = 0x80
stop = False

def change():
    v = 0
    while not stop:
        v ^= 0x10
        buf[spacing - 1::spacing] = bytes([v]) * (size // spacing)

t = threading.Thread(target=change)
t.start()
for _ in range(40):
    for threads in (1, 0):
        try:
            zorbaton.restore(2, buf, threads=threads)
        except zorbaton.Damaged:
            pass
        with zorbaton.Restorer(2, threads=threads) as r:
            r.feed(buf)
            try:
                r.finish()
            except zorbaton.Damaged:
                pass
stop = True
t.join()
print("held")
"""


class ChangingInput(unittest.TestCase):
    def test_a_buffer_changed_while_it_is_restored(self):
        run = subprocess.run([sys.executable, "-c", CHANGING], capture_output=True, text=True, timeout=120)
        self.assertEqual((run.returncode, run.stdout.strip()), (0, "held"), run.stderr)


if __name__ == "__main__":
    unittest.main()
