"""zorbaton.open() as gzip.open() is used, and python3 -m zorbaton beside the command
line: the same bytes, messages and statuses."""
import io
import os
import random
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

import zorbaton

TERNARY = bytes(k % 3 for k in range(256))


def inputs(rng):
    """A file of each format's shape."""
    words = [rng.randrange(11, 400) for _ in range(256)]
    words[rng.randrange(256)] = rng.randrange(12)
    permutation = list(range(256))
    rng.shuffle(permutation)
    return {2: os.urandom(3 << 20).translate(TERNARY),
            3: b"".join(w.to_bytes(2, "little") for w in words), 4: bytes(permutation)}


class Open(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.rng = random.Random(11)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def test_round_trips_in_pieces_through_paths_and_file_objects(self):
        for fmt, data in inputs(self.rng).items():
            name = self.path("f.gz%d" % fmt)
            with zorbaton.open(name, "wb") as f:
                at = 0
                while at < len(data):
                    n = self.rng.choice([1, 7, 4096, 1 << 20])
                    self.assertEqual(f.write(memoryview(data)[at:at + n]), min(n, len(data) - at))
                    at += n
                self.assertEqual(f.tell(), len(data))
            with open(name, "rb") as raw:
                self.assertEqual(raw.read(), zorbaton.pack(fmt, data), fmt)
            with zorbaton.open(name) as f:
                got = bytearray()
                while True:
                    piece = f.read(self.rng.choice([1, 100, 65536]))
                    if not piece:
                        break
                    got += piece
                self.assertEqual(f.tell(), len(data))
            self.assertEqual(bytes(got), data, fmt)
            buffer = io.BytesIO()
            with zorbaton.open(buffer, "wb", fmt=fmt) as f:
                f.write(data)
            self.assertFalse(buffer.closed, "the caller's file object stays open")
            buffer.seek(0)
            with zorbaton.open(buffer, fmt=fmt) as f:
                self.assertEqual(f.read(), data)

    def test_reading_as_files_are_read(self):
        permutation = inputs(self.rng)[4]
        with open(self.path("lines.gz4"), "wb") as f:
            f.write(zorbaton.pack(4, permutation))
        with zorbaton.open(self.path("lines.gz4"), "rb") as f:
            self.assertEqual(list(f), io.BytesIO(permutation).readlines())
        data = inputs(self.rng)[2]
        name = self.path("t.gz2")
        with open(name, "wb") as f:
            f.write(zorbaton.pack(2, data))
        with zorbaton.open(name, "rb") as f:
            self.assertEqual(f.peek(4)[:4], data[:4])
            self.assertEqual(f.seek(2 << 20), 2 << 20)  # forward
            room = bytearray(10)
            self.assertEqual(f.readinto(room), 10)
            self.assertEqual(bytes(room), data[(2 << 20):(2 << 20) + 10])
            self.assertEqual(f.seek(5, io.SEEK_SET), 5)  # back: read again from the start
            self.assertEqual(f.read1(3), data[5:8])
            self.assertEqual(f.seek(-3, io.SEEK_CUR), 5)
            self.assertEqual(f.read(), data[5:])
        with self.assertRaises(ValueError):
            f.read()

    def test_a_damaged_gz2_gives_everything_then_damaged(self):
        data = bytes([1, 0, 2]) * 3000000
        damaged = zorbaton.pack(2, data)[:-1] + b"\x00"
        with self.assertRaises(zorbaton.Damaged) as whole:
            zorbaton.restore(2, damaged)
        for size in (-1, 4096):
            got = bytearray()
            with zorbaton.open(io.BytesIO(damaged), fmt=2) as f:
                with self.assertRaises(zorbaton.Damaged) as caught:
                    while True:
                        piece = f.read(size)
                        got += piece
                        if not piece:
                            break
                got += caught.exception.data
                self.assertEqual(f.read(), b"", "once")
            self.assertEqual(bytes(got), whole.exception.data, size)

    def test_seeking_where_the_file_object_began_and_where_it_is(self):
        data = inputs(self.rng)[2][:100000]
        name = self.path("after.gz2")
        with open(name, "wb") as f:
            f.write(b"head" + zorbaton.pack(2, data))
        with open(name, "rb") as raw:
            raw.seek(4)  # the packed bytes begin where the file object stands
            with zorbaton.open(raw, "rb", fmt=2) as f:
                self.assertEqual(f.read(1000), data[:1000])
                self.assertEqual(f.seek(10), 10)  # back: to where it began, not to the file's start
                self.assertEqual(f.read(5), data[10:15])
        # Where it stands is no seek back: a pipe, which cannot seek, takes it.
        with subprocess.Popen(["cat", name], stdout=subprocess.PIPE) as cat:
            cat.stdout.read(4)
            with zorbaton.open(cat.stdout, "rb", fmt=2) as f:
                self.assertEqual(f.read(7), data[:7])
                self.assertEqual(f.seek(f.tell()), 7)
                self.assertEqual(f.seek(0, io.SEEK_CUR), 7)
                self.assertEqual(f.read(3), data[7:10])
                with self.assertRaises(io.UnsupportedOperation):
                    f.seek(2)

    def test_a_path_written_has_the_descriptor_its_bytes_go_into(self):
        with zorbaton.open(self.path("x.gz2"), "wb") as f:
            f.write(b"\x01" * 100)
            f.flush()
            st = os.fstat(f.fileno())
            self.assertTrue(stat.S_ISREG(st.st_mode))
            self.assertFalse(os.path.exists(self.path("x.gz2")), "named before close")
        self.assertEqual(os.stat(self.path("x.gz2")).st_ino, st.st_ino)
        with zorbaton.open("/dev/null", "wb", fmt=2) as f:
            self.assertTrue(stat.S_ISCHR(os.fstat(f.fileno()).st_mode))

    def test_xb_takes_no_name_that_stands(self):
        os.symlink("nowhere.gz2", self.path("dangling.gz2"))
        with self.assertRaises(FileExistsError):
            zorbaton.open(self.path("dangling.gz2"), "xb")  # a link that leads nowhere stands too
        self.assertFalse(os.path.lexists(self.path("nowhere.gz2")))
        # A name made by another while the file is written is theirs: close leaves it be.
        f = zorbaton.open(self.path("late.gz2"), "xb")
        f.write(b"\x01\x02")
        with open(self.path("late.gz2"), "wb") as other:
            other.write(b"theirs")
        with self.assertRaises(FileExistsError):
            f.close()
        with open(self.path("late.gz2"), "rb") as other:
            self.assertEqual(other.read(), b"theirs")
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["dangling.gz2", "late.gz2"], "no hidden file left")

    def test_a_replaced_file_keeps_its_mode_and_is_whole_on_the_disk_before_its_name(self):
        name = self.path("m.gz2")
        for before, after in [(0o640, 0o640), (0o4755, 0o755)]:  # never the special bits
            with open(name, "wb") as f:
                f.write(b"old")
            os.chmod(name, before)
            with zorbaton.open(name, "wb") as f:
                f.write(b"\x01")
            self.assertEqual(os.stat(name).st_mode & 0o7777, after, oct(before))
        shim = os.environ.get("ZORBATON_SYNC_SHIM")
        if not shim:
            self.skipTest("ZORBATON_SYNC_SHIM names no shim to see the order of syncs and names")
        log = self.path("log")
        env = dict(os.environ, LD_PRELOAD=shim, ZORBATON_SYNC_LOG=log,
                   PYTHONPATH=os.path.dirname(os.path.dirname(zorbaton.__file__)))
        subprocess.run([sys.executable, "-c", "import sys, zorbaton\nwith zorbaton.open(sys.argv[1], 'wb') as f: f.write(b'\\x01')",
                        name], env=env, check=True)
        with open(log) as f:
            calls = f.read().split()
        self.assertIn("rename", calls)
        self.assertLess(calls.index("fsync"), calls.index("rename"), calls)

    def test_refusals_and_what_they_leave(self):
        name = self.path("kept.gz2")
        with open(name, "wb") as f:
            f.write(b"old")
        with self.assertRaises(zorbaton.Error) as caught:
            with zorbaton.open(name, "wb") as f:
                f.write(b"\x00\x01")
                f.write(b"\x01\x03")  # a byte above 2: refused at once
        self.assertEqual(caught.exception.status, "NOT_TERNARY")
        with self.assertRaises(KeyError):
            with zorbaton.open(self.path("new.gz2"), "wb") as f:
                f.write(b"\x01" * 100000)
                raise KeyError("an error inside the with")
        with self.assertRaises(zorbaton.Error):  # .gz3 knows its shape at the end
            with zorbaton.open(self.path("short.gz3"), "wb") as f:
                f.write(bytes(100))
        with open(name, "rb") as f:
            self.assertEqual(f.read(), b"old")
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["kept.gz2"], "no half-written file")
        with self.assertRaises(FileExistsError):
            zorbaton.open(name, "xb")
        with zorbaton.open(self.path("x.gz4"), "xb") as f:
            f.write(bytes(range(256)))
        cases = [((name, "rt"), ValueError), ((name, "wt"), ValueError), ((name, "ab"), ValueError),
                 ((self.path("nosuffix"), "wb"), ValueError), ((self.path("none.gz2"), "rb"), FileNotFoundError),
                 ((42, "rb"), ValueError)]
        for args, error in cases:
            with self.assertRaises(error, msg=args):
                zorbaton.open(*args)
        with self.assertRaises(TypeError):
            zorbaton.open(42, "rb", fmt=2)


PROGRAM = os.environ.get("ZORBATON_PROGRAM")


@unittest.skipUnless(PROGRAM, "ZORBATON_PROGRAM names the command line")
class CommandLine(unittest.TestCase):
    """python3 -m zorbaton is zorbaton: the same program, run in its place, with the
    signals that Python ignores for itself given back."""

    def run_both(self, args, stdin=b""):
        results = []
        for program in ([PROGRAM], [sys.executable, "-m", "zorbaton"]):
            with tempfile.TemporaryDirectory() as folder:
                for name, data in self.files.items():
                    with open(os.path.join(folder, name), "wb") as f:
                        f.write(data)
                run = subprocess.run(program + args, cwd=folder, input=stdin, capture_output=True, timeout=60)
                made = {}
                for name in sorted(os.listdir(folder)):
                    with open(os.path.join(folder, name), "rb") as f:
                        made[name] = f.read()
                results.append((run.returncode, run.stdout, made, run.stderr.decode().splitlines()[:1]))
        return results

    def test_the_same_bytes_messages_and_statuses(self):
        data = inputs(random.Random(3))
        self.files = {"t": data[2], "t.gz2": zorbaton.pack(2, data[2]), "b": data[3], "p": data[4], "bad": b"\x03",
                      "d.gz2": b"\x0a", "exists.gz2": b"", "exists": b"\x01"}
        cases = [["gzip2", "t", "exists"], ["ungzip2", "t.gz2"], ["gzip3", "b"], ["gzip4", "-o", "out", "p"],
                 ["gzip2", "bad"], ["ungzip2", "d"], ["ungzip2", "-t", "t.gz2", "d.gz2"], ["gzip2", "-c", "t"],
                 ["gzip2", "-f", "exists"], ["ungzip2", "none"], ["gzip2", "-c", "t", "t"], ["gzip2", "-x"],
                 ["gzip2", "-t", "t"], ["factorial", "30"], ["factorial", "-o", "f.txt", "300"],
                 ["factorial", "9999999"], ["factorial", "x"], ["frobnicate"]]
        for args in cases:
            ours, theirs = self.run_both(args)
            self.assertEqual(ours, theirs, args)
        ours, theirs = self.run_both(["ungzip2"], stdin=self.files["t.gz2"])
        self.assertEqual(ours, theirs)

    def test_without_the_program_it_says_so(self):
        run = subprocess.run([sys.executable, "-c", "import runpy, zorbaton._program as p; p.PROGRAM = '/nowhere/zorbaton'; "
                              "runpy.run_module('zorbaton', run_name='__main__')", "gzip2"], capture_output=True, timeout=60)
        self.assertEqual((run.returncode, run.stdout), (1, b""))
        self.assertEqual(run.stderr.decode(), "zorbaton: python3 -m zorbaton runs the command line, /nowhere/zorbaton, which "
                                              "is not installed (it comes with the package zorbaton-cli)\n")

    def test_a_closed_pipe_ends_it_as_it_ends_the_program(self):
        # A write into a pipe that nobody reads any more ends the program by SIGPIPE, as
        # it ends gzip, saying nothing; where SIGPIPE stayed ignored, it would say that
        # the write failed.
        for program in ([PROGRAM], [sys.executable, "-m", "zorbaton"]):
            with self.subTest(program=program[-1]):
                run = subprocess.Popen(program + ["factorial", "100000"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                run.stdout.read(1)
                run.stdout.close()
                self.assertEqual(run.wait(timeout=60), -signal.SIGPIPE)
                self.assertEqual(run.stderr.read(), b"")
                run.stderr.close()


if __name__ == "__main__":
    unittest.main()
