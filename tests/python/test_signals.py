"""Ctrl-C during the module's long calls: each try ends in KeyboardInterrupt or in the
whole right result; never in short data or a write error, and no thread of the call is
left. How soon the exception comes is measured by bench/python-ctrl-c, not here: a
machine under load would fail a bound on time without a fault."""
import json
import os
import subprocess
import sys
import unittest

CHILD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ctrl_c_child.py")


class CtrlC(unittest.TestCase):
    def test_every_long_call_stops_or_ends_whole(self):
        run = subprocess.run([sys.executable, CHILD, "7", "12"], capture_output=True, text=True, timeout=280)
        self.assertEqual(run.returncode, 0, run.stderr)
        report = json.loads(run.stdout)
        # Each call was stopped at least once: a test that only saw whole results would
        # not have tried the stop.
        self.assertTrue(all(result["interrupted"] for result in report.values()), report)


# A handler that uses the stream whose feed it interrupts. The signal is sent once the main
# thread is on the line of the feed, and again until the feed has returned, so that one
# comes while it runs however the machine is loaded; a handler that ran before the call
# closes the stream and the feed says so, and the try is made again. The feed that was
# interrupted leaves its stream closed.
HANDLER = r"""
import inspect, os, signal, sys, threading
import zorbaton

packed = zorbaton.pack(2, bytes(48 << 20))
main = threading.get_ident()
outcome = []

for attempt in range(50):
    stream = zorbaton.Restorer(2, threads=1)
    line = [0]
    fed = threading.Event()
    outcome.clear()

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
        while not fed.is_set():
            os.kill(os.getpid(), signal.SIGUSR1)
            fed.wait(0.001)

    signal.signal(signal.SIGUSR1, handler)
    helper = threading.Thread(target=poke)
    helper.start()
    try:
        line[0] = inspect.currentframe().f_lineno + 1
        stream.feed(packed)
    except (KeyboardInterrupt, ValueError):
        pass
    fed.set()
    helper.join()
    signal.signal(signal.SIGUSR1, signal.SIG_IGN)  # one still on its way finds no handler
    if "refused" in outcome:
        # The feed it interrupted took part of its input: the stream cannot go on.
        try:
            stream.feed(b"")
            print("open after an interrupted feed")
        except ValueError:
            pass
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
