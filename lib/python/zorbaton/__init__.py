"""The .gz2, .gz3 and .gz4 formats and the factorial of zorbaton, over libzorbaton.

    >>> import zorbaton
    >>> packed = zorbaton.pack(2, bytes([0, 1, 2, 1]))
    >>> packed
    b'f'
    >>> zorbaton.restore(2, packed)
    b'\\x00\\x01\\x02\\x01'

.gz2 packs bytes that are all 0, 1 or 2; .gz3 a block of 256 little-endian 16-bit words
whose smallest is below 12 (511 or 512 bytes); .gz4 the 256 byte values, each once. The
bytes are exactly those that the zorbaton program writes.

Data is any bytes-like object: bytes, bytearray, memoryview, a NumPy uint8 array. A
refusal raises Error, whose str() is the text the zorbaton window shows and whose status
is the status's name ("NOT_TERNARY", ...). Restoring a damaged .gz2 raises Damaged, whose
data holds what could be restored.

Packer and Restorer work on a stream in pieces, as zlib.compressobj() does: feed() gives
the output made so far, finish() the rest. Each object stands alone; threads may each use
their own at the same time.
"""

import ctypes
import os

from . import _location

__all__ = ["pack", "restore", "Packer", "Restorer", "factorial", "Error", "Damaged", "version", "GZ2", "GZ3", "GZ4"]

GZ2, GZ3, GZ4 = 2, 3, 4

_OK, _DAMAGED, _NO_MEMORY, _MISUSE = 0, 2, 8, 9


def _load():
    """The library: $ZORBATON_LIBRARY, else the one installed beside this module, else
    the system's."""
    here = os.path.dirname(os.path.abspath(__file__))
    candidates = [os.environ.get("ZORBATON_LIBRARY"),
                  os.path.join(here, "..", "..", "..", "..", _location.LIBDIR, _location.SONAME),
                  _location.SONAME]
    error = None
    for path in candidates:
        if not path or (os.sep in path and not os.path.exists(path)):
            continue
        try:
            return ctypes.CDLL(path)
        except OSError as e:
            error = e
    raise ImportError("zorbaton: cannot load %s: %s" % (_location.SONAME, error))


_lib = _load()
_WRITE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)
_PROGRESS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_double)

_lib.zorbaton_version.restype = ctypes.c_char_p
_lib.zorbaton_version.argtypes = []
_lib.zorbaton_message.restype = ctypes.c_char_p
_lib.zorbaton_message.argtypes = [ctypes.c_int]
_lib.zorbaton_status_name.restype = ctypes.c_char_p
_lib.zorbaton_status_name.argtypes = [ctypes.c_int]
for _new in (_lib.zorbaton_pack_new, _lib.zorbaton_restore_new):
    _new.restype = ctypes.c_void_p
    _new.argtypes = [ctypes.c_int, _WRITE, ctypes.c_void_p]
_lib.zorbaton_feed.restype = ctypes.c_int
_lib.zorbaton_stream_threads.argtypes = [ctypes.c_void_p, ctypes.c_uint]
_lib.zorbaton_stream_threads.restype = ctypes.c_int
_lib.zorbaton_feed.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
_lib.zorbaton_finish.restype = ctypes.c_int
_lib.zorbaton_finish.argtypes = [ctypes.c_void_p]
_lib.zorbaton_counts.restype = ctypes.c_int
_lib.zorbaton_counts.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint64), ctypes.c_size_t]
_lib.zorbaton_free.restype = None
_lib.zorbaton_free.argtypes = [ctypes.c_void_p]
_lib.zorbaton_factorial.restype = ctypes.c_int
_lib.zorbaton_factorial.argtypes = [ctypes.c_longlong, ctypes.c_uint, _WRITE, ctypes.c_void_p, _PROGRESS,
                                    ctypes.c_void_p]


class Error(Exception):
    """A status other than ok: str() is the window's text, status the status's name."""

    def __init__(self, code):
        self.code = code
        self.status = _lib.zorbaton_status_name(code).decode("ascii")[len("ZORBATON_"):]
        super().__init__(_lib.zorbaton_message(code).decode("utf-8"))


class Damaged(Error):
    """A damaged .gz2: data holds what was restored, as the window writes it."""

    def __init__(self, data):
        super().__init__(_DAMAGED)
        self.data = data


def version():
    """The library's version, as zorbaton --version prints it."""
    return _lib.zorbaton_version().decode("ascii")


def _pointer(data):
    """A pointer to data's bytes and their count, with whatever keeps them alive: no copy
    for bytes and for writable contiguous buffers."""
    if isinstance(data, bytes):
        return data, len(data), data
    view = memoryview(data)
    if view.nbytes == 0:
        return None, 0, None
    if not view.c_contiguous or view.readonly:
        copy = view.tobytes()
        return copy, len(copy), copy
    array = (ctypes.c_char * view.nbytes).from_buffer(view.cast("B"))
    return array, view.nbytes, array


def _format(fmt):
    if fmt not in (GZ2, GZ3, GZ4):
        raise ValueError("zorbaton: the format is 2, 3 or 4, not %r" % (fmt,))
    return fmt


class _Stream:
    _pack = True

    def __init__(self, fmt, threads=0):
        self._fmt = _format(fmt)
        if not isinstance(threads, int) or threads < 0:
            raise ValueError("zorbaton: threads is a whole number, 0 for every core, not %r" % (threads,))
        self._out = bytearray()
        out = self._out

        def write(_user, data, size):
            out.extend((ctypes.c_char * size).from_address(data))  # one copy, straight in
            return 0

        self._write = _WRITE(write)  # kept alive as long as the stream
        new = _lib.zorbaton_pack_new if self._pack else _lib.zorbaton_restore_new
        self._s = new(self._fmt, self._write, None)
        if not self._s:
            raise MemoryError("zorbaton: no memory for a stream")
        status = _lib.zorbaton_stream_threads(self._s, threads)
        if status != _OK:
            raise Error(status)

    def _take(self):
        out = bytes(self._out)
        self._out.clear()
        return out

    def feed(self, data):
        """Takes the next piece of the input; returns the output made so far."""
        pointer, size, _keep = _pointer(data)
        status = _lib.zorbaton_feed(self._s, pointer, size)
        if status != _OK:
            self._out.clear()
            raise Error(status)
        return self._take()

    def finish(self):
        """The input is complete: returns the rest of the output."""
        status = _lib.zorbaton_finish(self._s)
        out = self._take()
        if status == _DAMAGED and not self._pack and self._fmt == GZ2:
            raise Damaged(out)
        if status != _OK:
            raise Error(status)
        return out

    def counts(self):
        """How often each value has come so far, by value: 256 bytes, or 65536 words for
        .gz3."""
        n = 65536 if self._fmt == GZ3 else 256
        counts = (ctypes.c_uint64 * n)()
        status = _lib.zorbaton_counts(self._s, counts, n)
        if status != _OK:
            raise Error(status)
        return list(counts)

    def __del__(self):
        s, self._s = getattr(self, "_s", None), None
        if s:
            _lib.zorbaton_free(s)


class Packer(_Stream):
    """Packs a stream into fmt (2, 3 or 4) in pieces: feed(data) -> bytes, finish() -> bytes.
    threads: how many it works on, 0 (every core) by default; the bytes are the same."""
    _pack = True


class Restorer(_Stream):
    """Restores a stream of fmt (2, 3 or 4) in pieces: feed(data) -> bytes, finish() -> bytes.
    threads: how many it works on, 0 (every core) by default; the bytes are the same."""
    _pack = False


def _whole(stream, data):
    """All of data through the stream, the output taken once: no copy of it on the way."""
    pointer, size, _keep = _pointer(data)
    status = _lib.zorbaton_feed(stream._s, pointer, size)
    if status != _OK:
        raise Error(status)
    return stream.finish()


def pack(fmt, data, threads=0):
    """data packed into fmt (2, 3 or 4); Error when data has not the format's shape."""
    return _whole(Packer(fmt, threads), data)


def restore(fmt, data, threads=0):
    """data, packed in fmt, restored; Damaged for a damaged .gz2, Error for others."""
    return _whole(Restorer(fmt, threads), data)


def factorial(n, threads=0):
    """The decimal digits of n! (n at most 8388608); "1" for every n below 1. threads 0
    takes every core."""
    chunks = []

    def write(_user, data, size):
        chunks.append(ctypes.string_at(data, size))
        return 0

    status = _lib.zorbaton_factorial(n, threads, _WRITE(write), None, _PROGRESS(), None)
    if status != _OK:
        raise Error(status)
    return b"".join(chunks).decode("ascii")
