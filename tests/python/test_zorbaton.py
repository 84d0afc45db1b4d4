"""The Python module over libzorbaton: the window's bytes and texts, every kind of
bytes-like input, streams in pieces, and the errors."""
import array
import concurrent.futures
import mmap
import os
import pickle
import random
import subprocess
import sys
import tempfile
import threading
import unittest

import zorbaton

try:
    import numpy
except ImportError:
    numpy = None


def block(rng):
    words = [rng.randrange(65536) if rng.random() < 0.2 else rng.randrange(11, 400) for _ in range(256)]
    words[rng.randrange(256)] = rng.randrange(12)
    return b"".join(w.to_bytes(2, "little") for w in words)


def permutation(rng):
    values = list(range(256))
    rng.shuffle(values)
    return bytes(values)


class Formats(unittest.TestCase):
    def test_the_formats_own_examples(self):
        cases = [(bytes([0, 1, 2, 1]), b"\x66"), (bytes([2, 2, 2, 2, 0]), b"\x00\x06"), (b"", b"\x01")]
        for data, packed in cases:
            self.assertEqual(zorbaton.pack(2, data), packed)
            self.assertEqual(zorbaton.restore(2, packed), data)

    def test_round_trips_of_every_format_in_any_pieces(self):
        rng = random.Random(7)
        inputs = {2: bytes(rng.randrange(3) for _ in range(100000)), 3: block(rng), 4: permutation(rng)}
        for fmt, data in inputs.items():
            packed = zorbaton.pack(fmt, data)
            self.assertEqual(zorbaton.restore(fmt, packed), data, fmt)
            packer = zorbaton.Packer(fmt)
            out, at = [], 0
            while at < len(data):
                n = rng.choice([0, 1, 3, 1000])
                out.append(packer.feed(data[at:at + n]))
                at += n
            out.append(packer.finish())
            self.assertEqual(b"".join(out), packed, fmt)

    def test_any_number_of_threads_writes_the_same_bytes(self):
        rng = random.Random(13)
        data = bytes(rng.randrange(3) for _ in range(3 << 20))
        packed = zorbaton.pack(2, data, threads=1)
        for threads in (2, 5, 0):
            self.assertEqual(zorbaton.pack(2, data, threads=threads), packed, threads)
            self.assertEqual(zorbaton.restore(2, packed, threads=threads), data, threads)
            packer = zorbaton.Packer(2, threads=threads)
            self.assertEqual(packer.feed(data[:12345]) + packer.feed(data[12345:]) + packer.finish(), packed)
        with self.assertRaises(ValueError):
            zorbaton.Packer(2, threads=-1)

    def test_every_kind_of_input(self):
        data = bytes([0, 1, 2] * 1000)
        packed = zorbaton.pack(2, data)
        with tempfile.TemporaryFile() as f:
            f.write(data)
            f.flush()
            mapped = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        inputs = [bytearray(data), memoryview(data), memoryview(bytearray(data)), mapped, array.array("B", data),
                  memoryview(bytes([0, 9, 1, 9, 2, 9] * 1000))[::2]]  # the last one not contiguous
        if numpy is not None:
            frozen = numpy.frombuffer(data, dtype=numpy.uint8)  # read-only
            inputs += [frozen, frozen.copy(), numpy.frombuffer(bytes([0, 9, 1, 9, 2, 9] * 1000), numpy.uint8)[::2]]
            # Two dimensions, read in C order as their bytes are laid out: rows of a wider
            # array, and a Fortran array whose memory holds the columns first.
            rows = numpy.frombuffer(bytes([0, 9, 1, 9, 2, 9] * 1000), numpy.uint8).reshape(1000, 6)[:, ::2]
            inputs += [frozen.reshape(1000, 3), rows, numpy.asfortranarray(frozen.reshape(1000, 3))]
        for v in inputs:
            self.assertEqual(zorbaton.pack(2, v), packed, type(v))
            self.assertEqual(zorbaton.restore(2, zorbaton.pack(2, v)), data, type(v))
            with zorbaton.Packer(2) as packer:
                self.assertEqual(packer.feed(v) + packer.finish(), packed, type(v))
        self.assertEqual(zorbaton.pack(2, memoryview(b"")), b"\x01")
        mapped.close()
        wide = [array.array("H", [0, 1, 2, 1]), memoryview(bytes(8)).cast("I")]
        if numpy is not None:
            wide.append(numpy.array([0, 1, 2, 1, 0, 1, 2, 1], dtype=numpy.uint16))
        for v in wide:
            with self.assertRaisesRegex(TypeError, "items are %d bytes" % memoryview(v).itemsize):
                zorbaton.pack(2, v)
            with self.assertRaises(TypeError):
                zorbaton.Packer(2).feed(v)
        self.assertEqual(zorbaton.pack(2, memoryview(array.array("H", [1, 2])).cast("B")), zorbaton.pack(2, b"\x01\x00\x02\x00"))
        with self.assertRaises(TypeError):
            zorbaton.pack(2, "012")

    def test_refusals_name_their_status_and_the_windows_text(self):
        rng = random.Random(3)
        cases = [
            (zorbaton.pack, 2, bytes([0, 1, 3]), "NOT_TERNARY", "0-2"),
            (zorbaton.pack, 3, bytes(100), "NOT_A_BLOCK", "нужен блок из 256 слов"),
            (zorbaton.pack, 3, bytes([12, 0] * 256), "BLOCK_MINIMUM", "минимум блока больше 11"),
            (zorbaton.pack, 4, permutation(rng)[:255], "NOT_A_PERMUTATION", "нужна перестановка 0..255"),
            (zorbaton.restore, 3, b"", "DAMAGED", "архив поврежден"),
        ]
        for call, fmt, data, status, text in cases:
            with self.assertRaises(zorbaton.Error) as caught:
                call(fmt, data)
            self.assertEqual(caught.exception.status, status)
            self.assertEqual(str(caught.exception), text)
            self.assertNotIsInstance(caught.exception, zorbaton.Damaged)
        with self.assertRaises(ValueError):
            zorbaton.pack(5, b"")

    def test_a_damaged_gz2_keeps_what_it_restored(self):
        with self.assertRaises(zorbaton.Damaged) as caught:
            zorbaton.restore(2, zorbaton.pack(2, bytes([1, 0, 2] * 5000))[:-1] + b"\x00")
        self.assertIsInstance(caught.exception, zorbaton.Error)
        self.assertEqual(caught.exception.status, "DAMAGED")
        self.assertEqual(caught.exception.data[:30], bytes([1, 0, 2] * 10))
        with self.assertRaises(zorbaton.Damaged) as caught:
            zorbaton.restore(2, bytes([0x0A]))
        self.assertEqual(caught.exception.data, b"\x00")

    def test_into_a_buffer_of_the_callers_gives_the_one_shot_bytes(self):
        rng = random.Random(17)
        inputs = {2: bytes(rng.randrange(3) for _ in range(100000)), 3: block(rng), 4: permutation(rng)}
        for fmt, data in inputs.items():
            packed = zorbaton.pack(fmt, data)
            self.assertEqual(zorbaton.restored_size(fmt, packed), len(data))
            for call, source, whole, room in [(zorbaton.pack_into, data, packed, zorbaton.pack_bound(fmt, len(data))),
                                              (zorbaton.restore_into, packed, data, len(data))]:
                kept = bytearray(b"\xee" * (room + 7))  # its bytes past the output stay
                written = call(fmt, source, memoryview(kept)[:room], threads=1)
                self.assertEqual((bytes(kept[:written]), kept[room:]), (whole, bytearray(b"\xee" * 7)), fmt)
                with self.assertRaises(zorbaton.Error) as caught:
                    call(fmt, source, bytearray(len(whole) - 1))
                self.assertEqual(caught.exception.status, "DST_TOO_SMALL")
                with self.assertRaises(TypeError):
                    call(fmt, source, bytes(room))  # not writable
                with self.assertRaises((TypeError, BufferError)):  # every second byte: no room of one piece
                    call(fmt, source, memoryview(bytearray(2 * room))[::2])
                # A refused input lets the buffer go: it may grow again at once.
                grows = bytearray(len(whole) - 1)
                with self.assertRaises(zorbaton.Error):
                    call(fmt, source, grows)
                grows.extend(b"\0" * 8)
        damaged = zorbaton.pack(2, bytes([1, 0, 2] * 5000))[:-1] + b"\x00"
        buffer = bytearray(zorbaton.restore_bound(2, len(damaged)))
        with self.assertRaises(zorbaton.Damaged) as into:
            zorbaton.restore_into(2, damaged, buffer)
        with self.assertRaises(zorbaton.Damaged) as one_shot:
            zorbaton.restore(2, damaged)
        self.assertEqual(into.exception.data, one_shot.exception.data)
        self.assertEqual(zorbaton.restored_size(2, damaged), len(one_shot.exception.data))
        self.assertEqual(bytes(buffer[:len(into.exception.data)]), one_shot.exception.data)

    def test_counts_are_what_the_plot_draws(self):
        packer = zorbaton.Packer(2)
        packer.feed(bytes([2, 0, 1, 1] * 10))
        counts = packer.counts()
        self.assertEqual(len(counts), 256)
        self.assertEqual(counts[:3], [10, 20, 10])
        with self.assertRaises(zorbaton.Error):
            packer.feed(b"\x05")
        self.assertEqual(packer.counts()[5], 1)
        words = zorbaton.Packer(3)
        words.feed(bytes([5, 0] * 256))
        words.finish()
        self.assertEqual(words.counts()[5], 256)
        with self.assertRaises(ValueError):  # as zlib's objects refuse what they cannot do
            zorbaton.Restorer(4).counts()

    def test_threads_each_with_their_own_stream(self):
        data = bytes(random.Random(1).randrange(3) for _ in range(200000))
        packed = zorbaton.pack(2, data)
        results = []

        def work():
            results.append(all(zorbaton.restore(2, zorbaton.pack(2, data)) == data for _ in range(5)))

        threads = [threading.Thread(target=work) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(results, [True] * 4)
        self.assertEqual(zorbaton.pack(2, data), packed)


class Factorial(unittest.TestCase):
    def test_digits(self):
        self.assertEqual(zorbaton.factorial(20), "2432902008176640000")
        self.assertEqual(zorbaton.factorial(0), "1")
        self.assertEqual(zorbaton.factorial(-5), "1")
        self.assertEqual(len(zorbaton.factorial(30000, threads=2)), 121288)
        with self.assertRaises(zorbaton.Error) as caught:
            zorbaton.factorial(8388609)
        self.assertEqual((caught.exception.status, str(caught.exception)), ("OUT_OF_RANGE", "n вне диапазона"))

    def test_version(self):
        self.assertRegex(zorbaton.version(), r"^\d+\.\d+\.\d+$")
        self.assertEqual(zorbaton.__version__, zorbaton.version())


class WholeNumbers(unittest.TestCase):
    def test_numbers_past_their_type_are_refused_not_wrapped(self):
        cases = [
            (lambda: zorbaton.factorial(2 ** 64 + 5), OverflowError),
            (lambda: zorbaton.factorial(2 ** 64 - 1), OverflowError),
            (lambda: zorbaton.factorial(-2 ** 63 - 1), OverflowError),
            (lambda: zorbaton.factorial(2 ** 63 - 1), zorbaton.Error),
            (lambda: zorbaton.factorial(5.0), TypeError),
            (lambda: zorbaton.factorial(5, threads=-1), ValueError),
            (lambda: zorbaton.pack(2, b"", threads=2 ** 32 + 1), OverflowError),
            (lambda: zorbaton.restore(2, b"\x01", threads=-2 ** 70), ValueError),
            (lambda: zorbaton.Packer(2, threads=2 ** 32), OverflowError),
            (lambda: zorbaton.Restorer(2, threads=1.5), TypeError),
            (lambda: zorbaton.Packer(7), ValueError),
            (lambda: zorbaton.pack_bound(2, -1), (ValueError, OverflowError)),
            (lambda: zorbaton.restore_bound(2, -1), (ValueError, OverflowError)),
        ]
        for call, error in cases:
            with self.assertRaises(error):
                call()
        self.assertEqual(zorbaton.factorial(5, threads=2 ** 32 - 1), "120")  # any count: capped to the cores
        self.assertEqual(zorbaton.pack(2, b"\x02", threads=True), b"\x04")
        for status in (2 ** 32, 2 ** 40, -2 ** 40, 2 ** 80):  # never the status of its low bits, "ok"
            self.assertEqual(zorbaton._zorbaton.message(status), zorbaton._zorbaton.message(-1), status)


class Streams(unittest.TestCase):
    def test_flush_close_with_and_eof(self):
        data = bytes(random.Random(5).randrange(3) for _ in range(50000))
        packed = zorbaton.pack(2, data)
        with zorbaton.Packer(2) as packer:
            self.assertFalse(packer.eof)
            out = packer.feed(data[:30001])
            flushed = packer.flush()
            self.assertTrue(flushed, "a flush gives what the input settles")
            self.assertFalse(packer.eof, "a flush is no end")
            out += flushed + packer.feed(data[30001:]) + packer.finish()
            self.assertTrue(packer.eof)
        self.assertEqual(out, packed)
        self.assertTrue(packer.closed)
        for call in (lambda: packer.feed(b""), packer.finish, packer.flush, packer.counts):
            with self.assertRaisesRegex(ValueError, "closed"):
                call()
        packer.close()  # twice is fine
        restorer = zorbaton.Restorer(2)
        self.assertEqual(restorer.feed(packed) + restorer.finish(), data)
        for call in (restorer.finish, lambda: restorer.feed(b"\x01")):
            with self.assertRaisesRegex(ValueError, "finished"):
                call()

    def test_flush_and_finish_let_the_gil_go(self):
        # With a switch interval that never comes, the GIL changes hands only where it is
        # let go: the main thread, waiting for it as another thread's call starts, runs
        # before that call returns only if the call lets it go. A call whose window is
        # missed (a busy machine) is tried again; one that holds the GIL never lets it go.
        rng = random.Random(23)
        ternary = bytes(rng.randrange(3) for _ in range(3900 << 10))  # under a packing batch
        packed = zorbaton.pack(2, ternary)[:860 << 10]  # under a restoring batch
        cases = [(zorbaton.Packer, ternary, "flush"), (zorbaton.Packer, ternary, "finish"),
                 (zorbaton.Restorer, packed, "flush"), (zorbaton.Restorer, packed, "finish")]
        interval = sys.getswitchinterval()
        self.addCleanup(sys.setswitchinterval, interval)
        for kind, data, end in cases:
            with self.subTest(kind=kind.__name__, call=end):
                seen = False
                for _ in range(20):
                    stream = kind(2, 1)
                    stream.feed(data)  # held: the work waits for the end
                    returned = []

                    def call():
                        getattr(stream, end)()
                        returned.append(True)

                    sys.setswitchinterval(1000)
                    caller = threading.Thread(target=call)
                    caller.start()  # back once the caller lets the GIL go, or has ended
                    seen = not returned
                    caller.join()
                    sys.setswitchinterval(interval)
                    stream.close()
                    if seen:
                        break
                self.assertTrue(seen, "the GIL was held all through the call")

    def test_a_refusal_stays_to_the_end(self):
        # Once a feed is refused, finish gives the same refusal, and then the stream is done.
        cases = [(zorbaton.Packer, 2, b"\x00\x05", "NOT_TERNARY"), (zorbaton.Packer, 3, bytes(600), "NOT_A_BLOCK"),
                 (zorbaton.Packer, 4, bytes(range(256)) + b"\x00", "NOT_A_PERMUTATION"),
                 (zorbaton.Packer, 4, bytes(2), "NOT_A_PERMUTATION")]
        for make, fmt, bad, status in cases:
            with self.subTest(fmt=fmt, bad=bad[:4]):
                stream = make(fmt)
                try:
                    stream.feed(bad)
                except zorbaton.Error as e:
                    self.assertEqual(e.status, status)
                with self.assertRaises(zorbaton.Error) as finished:
                    stream.finish()
                self.assertEqual(finished.exception.status, status)
                with self.assertRaises(ValueError):
                    stream.finish()

    def test_a_damaged_stream_keeps_what_feed_gave(self):
        data = bytes([1, 0, 2]) * 10000000  # its packed bytes more than one batch
        damaged = zorbaton.pack(2, data)[:-1] + b"\x00"
        with self.assertRaises(zorbaton.Damaged) as whole:
            zorbaton.restore(2, damaged)
        restorer = zorbaton.Restorer(2)
        fed = restorer.feed(damaged)
        with self.assertRaises(zorbaton.Damaged) as caught:
            restorer.finish()
        self.assertEqual(fed + caught.exception.data, whole.exception.data)
        self.assertGreater(len(fed), len(caught.exception.data))

    def test_one_object_shared_by_threads(self):
        chunk = bytes([0, 1, 2, 2]) * 50000
        packer = zorbaton.Packer(2, threads=2)
        errors = []

        def feed():
            try:
                for _ in range(40):
                    packer.feed(chunk)
                    packer.counts()
            except Exception as e:  # noqa: BLE001: any of them fails the test
                errors.append(e)

        def close_midway():
            threading.Event().wait(0.01)
            packer.close()

        workers = [threading.Thread(target=feed) for _ in range(3)]
        for t in workers:
            t.start()
        for t in workers:
            t.join()
        self.assertEqual(errors, [])
        counts = packer.counts()
        self.assertEqual(counts[:3], [3 * 40 * 50000, 3 * 40 * 50000, 3 * 40 * 100000])
        self.assertEqual(packer.finish()[-1:] != b"", True)
        # Closed from another thread while it is in use: clear errors, never a crash.
        packer = zorbaton.Packer(2)
        errors = []
        workers = [threading.Thread(target=feed), threading.Thread(target=close_midway)]
        for t in workers:
            t.start()
        for t in workers:
            t.join()
        self.assertTrue(all(isinstance(e, ValueError) for e in errors), errors)

    def test_threads_end_with_finish_and_close(self):
        data = ternary(16 << 20)
        before = task_count()
        packers = [zorbaton.Packer(2, threads=4) for _ in range(5)]
        for p in packers:
            p.feed(data)
        self.assertGreater(task_count(), before)
        for p in packers[:3]:
            p.finish()
        for p in packers[3:]:
            p.close()
        self.assertEqual(task_count(), before)


def ternary(n):
    """n random bytes of 0, 1 and 2, quickly."""
    return os.urandom(n).translate(bytes(k % 3 for k in range(256)))


def task_count():
    return len(os.listdir("/proc/self/task"))


def pack_refused():
    return zorbaton.pack(2, b"\x03")


class MaxLength(unittest.TestCase):
    """feed(data, max_length) and finish(max_length) as zlib's decompressobj and
    lzma.LZMADecompressor give output: never more than asked, the input not taken in
    unconsumed_tail, needs_input, eof; and the same bytes as one shot."""

    @staticmethod
    def bounded(stream, data, max_length):
        """The whole of data through stream in calls of max_length: the pieces."""
        pieces = []
        while True:
            pieces.append(stream.feed(data, max_length))
            data = stream.unconsumed_tail
            if stream.needs_input:
                break
        while not stream.eof:
            pieces.append(stream.finish(max_length))
        return pieces

    def test_bounded_output_gives_the_one_shot_bytes(self):
        rng = random.Random(5)
        ternary = bytes(rng.randrange(3) for _ in range(3 << 20))
        for fmt, data in [(2, ternary), (2, b""), (3, block(rng)), (4, permutation(rng))]:
            packed = zorbaton.pack(fmt, data)
            for max_length in (1, 7, 4096, 1 << 20, -1):
                if max_length in (1, 7) and len(data) > 4096:
                    continue  # millions of calls tell nothing more
                for stream, given, want in ((zorbaton.Packer(fmt, 3), data, packed),
                                            (zorbaton.Restorer(fmt, 3), packed, data)):
                    with self.subTest(fmt=fmt, max_length=max_length, stream=type(stream).__name__), stream:
                        pieces = self.bounded(stream, given, max_length)
                        self.assertEqual(b"".join(pieces), want)
                        if max_length >= 0:
                            self.assertLessEqual(max(map(len, pieces)), max_length)
                        self.assertEqual((stream.eof, stream.needs_input, stream.unconsumed_tail), (True, False, b""))

    def test_the_edges_of_max_length(self):
        # Two slices' worth: the first is taken with no room, and held; the second waits.
        packed = zorbaton.pack(2, bytes(8 << 20))
        with zorbaton.Restorer(2, 1) as r:
            self.assertEqual(r.feed(packed, 0), b"")  # nothing asked, nothing given
            self.assertFalse(r.needs_input)
            self.assertTrue(0 < len(r.unconsumed_tail) < len(packed))
            got = r.feed(r.unconsumed_tail, 10)
            self.assertEqual(got, bytes(10))
            self.assertFalse(r.needs_input)
            rest = r.feed(r.unconsumed_tail) + r.finish()
            self.assertEqual(len(got) + len(rest), 8 << 20)
            self.assertTrue(r.eof)
        # A damaged .gz2 in calls of one byte: all that stands, and Damaged at the end.
        with zorbaton.Restorer(2) as r:
            given = []
            with self.assertRaises(zorbaton.Damaged) as caught:
                given.append(r.feed(b"\x0a", 1))
                while True:
                    given.append(r.finish(1))
            self.assertEqual(b"".join(given) + caught.exception.data, b"\x00")


class StreamProgress(unittest.TestCase):
    def test_progress_is_told_and_may_stop_the_call(self):
        data = bytes(16 << 20)
        shares = []
        with zorbaton.Packer(2, 1, progress=shares.append) as p:
            packed = p.feed(data) + p.finish()
        self.assertEqual(packed, zorbaton.pack(2, data))
        self.assertGreaterEqual(len(shares), 4)
        self.assertEqual(shares, sorted(shares))
        self.assertTrue(0 < shares[0] and shares[-1] == 1)
        # False stops it, CANCELLED; an exception comes out as it is; the stream is done then.
        calls = []
        with zorbaton.Restorer(2, 1, progress=lambda share: calls.append(share) or len(calls) < 2) as r:
            with self.assertRaises(zorbaton.Error) as caught:
                r.feed(packed)
            self.assertEqual((caught.exception.status, len(calls)), ("CANCELLED", 2))

        def fails(share):
            raise KeyError(share)

        with zorbaton.Restorer(2, 1, progress=fails) as r:
            with self.assertRaises(KeyError):
                r.feed(packed)
            with self.assertRaises(ValueError):
                r.feed(b"")
        with self.assertRaises(TypeError):
            zorbaton.Packer(2, progress=3)


class Errors(unittest.TestCase):
    def test_an_error_names_its_status_in_english_beside_the_windows_text(self):
        e = zorbaton.Error(1)
        self.assertEqual((str(e), e.name, e.status, repr(e)),
                         ("0-2", "ZORBATON_NOT_TERNARY", "NOT_TERNARY", "Error(ZORBATON_NOT_TERNARY, '0-2')"))
        self.assertEqual(repr(zorbaton.Damaged(b"")), "Damaged(ZORBATON_DAMAGED, 'архив поврежден')")

    def test_a_subclass_of_a_stream_raises_as_the_stream_does(self):
        class Mine(zorbaton.Packer):
            pass

        class Theirs(zorbaton.Restorer):
            def __init__(self):
                super().__init__(3)

        with self.assertRaises(zorbaton.Error) as refused:
            Mine(2).feed(b"\x03")
        self.assertEqual(refused.exception.status, "NOT_TERNARY")
        with self.assertRaises(zorbaton.Error) as damaged:
            Theirs().finish()
        self.assertEqual(damaged.exception.status, "DAMAGED")

    def test_errors_pickle(self):
        cases = [zorbaton.Error(1), zorbaton.Error(9), zorbaton.Damaged(b"\x00\x01")]
        for e in cases:
            back = pickle.loads(pickle.dumps(e))
            self.assertIs(type(back), type(e))
            self.assertEqual((back.status, back.code, str(back), getattr(back, "data", None)),
                             (e.status, e.code, str(e), getattr(e, "data", None)))

    def test_an_error_comes_back_from_a_process_pool(self):
        with concurrent.futures.ProcessPoolExecutor(max_workers=1) as pool:
            with self.assertRaises(zorbaton.Error) as caught:
                pool.submit(pack_refused).result(timeout=60)
            self.assertEqual(caught.exception.status, "NOT_TERNARY")
            self.assertEqual(pool.submit(zorbaton.pack, 2, b"\x01").result(timeout=60), b"\x03")


    def test_each_load_of_the_extension_raises_its_own_types(self):
        # A second module object from the same file, as a second interpreter would have:
        # its exceptions and streams are its own, and raising one touches no other's.
        import importlib.util
        found = importlib.util.find_spec("zorbaton._zorbaton")
        again = importlib.util.module_from_spec(found)
        found.loader.exec_module(again)
        self.assertIsNot(again.Error, zorbaton.Error)
        self.assertTrue(issubclass(again.Damaged, again.Error))
        for module in (again, zorbaton):
            with self.assertRaises(module.Error) as caught:
                module.pack(2, b"\x03")
            self.assertIs(type(caught.exception), module.Error)
            with module.Packer(3) as stream, self.assertRaises(module.Error) as caught:
                stream.feed(b"\x00")
                stream.finish()
            self.assertIs(type(caught.exception), module.Error)
            with module.Restorer(2) as stream, self.assertRaises(module.Damaged) as caught:
                stream.feed(b"\x0a")
                stream.finish()
            self.assertEqual(caught.exception.data, b"\x00")
        self.assertEqual((again.NOT_TERNARY, again.FACTORIAL_MAX), (zorbaton._zorbaton.NOT_TERNARY, zorbaton.FACTORIAL_MAX))


class Fork(unittest.TestCase):
    def test_a_child_frees_its_parents_stream_and_makes_its_own(self):
        data = ternary(8 << 20)
        packer = zorbaton.Packer(2, threads=4)
        packer.feed(data)  # its threads have started
        pid = os.fork()
        if pid == 0:
            try:
                try:  # its threads are the parent's: it would wait for them for ever
                    packer.feed(data)
                    os._exit(3)
                except RuntimeError:
                    pass
                del packer
                ok = zorbaton.restore(2, zorbaton.pack(2, data, threads=4), threads=4) == data
                with zorbaton.Packer(2, threads=3) as p:
                    ok = ok and p.feed(data) + p.finish() == zorbaton.pack(2, data, threads=1)
                os._exit(0 if ok else 1)
            finally:
                os._exit(2)
        for _ in range(600):
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                break
            threading.Event().wait(0.1)
        else:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            self.fail("the child hangs")
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        self.assertEqual(packer.finish()[:1] != b"", True)


class Memory(unittest.TestCase):
    def test_restore_peaks_at_its_output_not_twice(self):
        program = """
import resource, zorbaton
with zorbaton.Packer(2) as p:
    packed = b"".join([p.feed(b"\\x01" * (1 << 20)) for _ in range(256)] + [p.finish()])
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
out = zorbaton.restore(2, packed)
assert len(out) == 256 << 20
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)
"""
        grown = int(subprocess.run([sys.executable, "-c", program], check=True, capture_output=True,
                                   text=True).stdout) * 1024
        self.assertLess(grown, (256 + 48) << 20)

    def test_restore_reserves_only_its_output(self):
        # 2s restore from 2 bits each, a quarter of the most 8 bytes a byte can give: under a
        # limit of the address space that their output and a little more fit in.
        program = """
import resource, zorbaton
packed = zorbaton.pack(2, b"\\x02" * (64 << 20))
with open("/proc/self/status") as f:
    size = next(int(line.split()[1]) for line in f if line.startswith("VmSize:")) * 1024
resource.setrlimit(resource.RLIMIT_AS, (size + (96 << 20), resource.RLIM_INFINITY))
assert len(zorbaton.restore(2, packed, threads=1)) == 64 << 20
"""
        subprocess.run([sys.executable, "-c", program], check=True)


class Types(unittest.TestCase):
    @unittest.skipUnless(subprocess.run([sys.executable, "-m", "mypy", "--version"], capture_output=True).returncode == 0,
                         "no mypy")
    def test_the_stubs_hold_a_typed_program_and_catch_a_wrong_one(self):
        here = os.path.dirname(os.path.abspath(__file__))
        run = lambda *args: subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", *args],
                                           capture_output=True, text=True)
        good = run(os.path.join(here, "typed_use.py"))
        self.assertEqual(good.returncode, 0, good.stdout + good.stderr)
        bad = run("-c", "import zorbaton\nx: bytes = zorbaton.factorial(5)\nzorbaton.pack(5, 'text')\n")
        self.assertEqual(bad.returncode, 1, bad.stdout)
        self.assertEqual(bad.stdout.count("error:"), 3, bad.stdout)


if __name__ == "__main__":
    unittest.main()
