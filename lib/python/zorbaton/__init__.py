"""The .gz2, .gz3 and .gz4 formats and the factorial of zorbaton, over libzorbaton.

    >>> import zorbaton
    >>> packed = zorbaton.pack(2, bytes([0, 1, 2, 1]))
    >>> packed
    b'f'
    >>> zorbaton.restore(2, packed)
    b'\\x00\\x01\\x02\\x01'

What each format is good for:

- .gz2 (GZ2) packs bytes that are all 0, 1 or 2, of any length, into about 1.67 bits a
  value, on every core;
- .gz3 (GZ3) one block of 256 little-endian 16-bit words whose smallest is below 12
  (511 or 512 bytes);
- .gz4 (GZ4) the 256 byte values, each once (a permutation), into 211 bytes.

The bytes are exactly those that the zorbaton program writes. The formats hold no length
and no checksum: most damage cannot be found, so keep a checksum beside what matters.

Data is any buffer of single bytes: bytes, bytearray, memoryview, mmap, array('B'), a
NumPy uint8 array, read-only or not; C-contiguous ones are read where they lie, others
are copied once. Wider items (a NumPy uint16) raise TypeError: pass
memoryview(data).cast("B") to mean their bytes.

threads: how many threads the work may take; 0, the default, is every core the process
may run on, and so is any count above that. The bytes are the same at any count. Every
call lets the GIL go for its whole work, and stops with KeyboardInterrupt (or whatever a
signal's handler raises) within a tenth of a second of Ctrl-C.

A refusal raises Error, whose str() is the text the zorbaton window shows, whose name is
the status's English name ("ZORBATON_NOT_TERNARY", which repr() shows too) and whose status
that name without its prefix ("NOT_TERNARY", ...). Restoring a damaged .gz2 raises Damaged,
whose data holds what could be restored. Both pickle, so process pools report them. A call
that a stream cannot take (after close() or after its end) raises ValueError, as zlib's
objects do.

Packer and Restorer work on a stream in pieces, as zlib.compressobj() does; open() gives
file objects, as gzip.open() does; python3 -m zorbaton is the command line.
"""

from . import _zorbaton
from ._zorbaton import FACTORIAL_MAX, Damaged, Error, Packer, Restorer, __version__

__all__ = ["pack", "restore", "pack_into", "restore_into", "pack_bound", "restore_bound", "restored_size", "Packer", "Restorer", "open", "ZorbatonFile", "factorial", "Error", "Damaged",
           "version", "GZ2", "GZ3", "GZ4", "FACTORIAL_MAX", "__version__"]

GZ2, GZ3, GZ4 = 2, 3, 4


def version():
    """The loaded library's version, as zorbaton --version prints it."""
    return _zorbaton.version()


def pack(fmt, data, threads=0):
    """data packed into fmt (2, 3 or 4), in one pass straight into the bytes returned.
    Error when data has not the format's shape."""
    return _zorbaton.pack(fmt, data, threads)


def restore(fmt, data, threads=0):
    """data, packed in fmt, restored in one pass straight into the bytes returned, whose
    peak memory is theirs and the input's. Damaged for a damaged .gz2, Error for others."""
    return _zorbaton.restore(fmt, data, threads)


def pack_into(fmt, data, buffer, threads=0):
    """data packed into fmt straight into buffer, a writable buffer of the caller's that it
    may keep; returns the bytes written. Error (DST_TOO_SMALL) when they do not fit:
    pack_bound's size always does."""
    return _zorbaton.pack_into(fmt, data, buffer, threads)


def pack_bound(fmt, size):
    """The most bytes that packing size bytes into fmt makes."""
    return _zorbaton.pack_bound(fmt, size)


def restore_bound(fmt, size):
    """The most bytes that restoring size packed bytes of fmt makes."""
    return _zorbaton.restore_bound(fmt, size)


def restored_size(fmt, data, threads=0):
    """The bytes that restoring data, packed in fmt, writes, exactly: for restore_into's
    buffer. Counted without restoring, in about a tenth of the time."""
    return _zorbaton.restored_size(fmt, data, threads)


def restore_into(fmt, data, buffer, threads=0):
    """data, packed in fmt, restored straight into buffer; returns the bytes written.
    Error (DST_TOO_SMALL) when they do not fit; Damaged for a damaged .gz2, whose data is
    also at the buffer's start."""
    return _zorbaton.restore_into(fmt, data, buffer, threads)


def factorial(n, threads=0):
    """The decimal digits of n!, n at most FACTORIAL_MAX (8388608); "1" for every n below 1.
    Error (OUT_OF_RANGE) past the range, OverflowError past a C long long. The C library
    keeps much of the memory of a large one after it returns (about 250 MiB for 8388608!
    on every core); GLIBC_TUNABLES=glibc.malloc.trim_threshold=1048576 in python3's
    environment gives it back, at 1.2 to 1.4 times the time (docs/api.md)."""
    return _zorbaton.factorial(n, threads)


from ._file import ZorbatonFile, open  # noqa: E402  (it needs Error)
