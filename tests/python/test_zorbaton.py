"""The Python module over libzorbaton: the window's bytes and texts, every kind of
bytes-like input, streams in pieces, and the errors."""
import random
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

    def test_every_bytes_like_input(self):
        data = bytes([0, 1, 2] * 1000)
        packed = zorbaton.pack(2, data)
        for v in [bytearray(data), memoryview(data), memoryview(bytearray(data))]:
            self.assertEqual(zorbaton.pack(2, v), packed, type(v))
        self.assertEqual(zorbaton.pack(2, memoryview(b"")), b"\x01")
        strided = memoryview(bytes([0, 9, 1, 9, 2, 9] * 1000))[::2]  # not contiguous
        self.assertEqual(zorbaton.pack(2, strided), packed)
        if numpy is not None:
            array = numpy.frombuffer(data, dtype=numpy.uint8).copy()
            self.assertEqual(zorbaton.pack(2, array), packed)
            self.assertEqual(zorbaton.restore(2, numpy.frombuffer(packed, dtype=numpy.uint8)), data)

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
        with self.assertRaises(zorbaton.Error) as caught:
            zorbaton.Restorer(4).counts()
        self.assertEqual(caught.exception.status, "MISUSE")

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


if __name__ == "__main__":
    unittest.main()
