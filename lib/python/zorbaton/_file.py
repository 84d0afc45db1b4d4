"""zorbaton.open(): file objects that restore as they are read and pack as they are
written, as gzip.open() and lzma.open() give."""

import builtins
import errno
import io
import os

from . import Damaged, Packer, Restorer, _zorbaton

SUFFIXES = {".gz2": 2, ".gz3": 3, ".gz4": 4}

# Packed bytes read at a time: restored, they take at most eight times that.
READ_SIZE = 1 << 20
# Restored bytes thrown away at a time by a seek forward.
SKIP_SIZE = 1 << 20


class _Output:
    """Where a path written goes, by the command line's own rules and code (zorbaton(1),
    -o): a regular file under no name, or a hidden one, until commit() names it; a
    descriptor, a device, a pipe or a link as it stands. Either commit() or discard()
    ends it; a failed commit() leaves nothing to discard."""

    def __init__(self, name, exclusive):
        if exclusive and os.path.lexists(name):
            raise FileExistsError(errno.EEXIST, os.strerror(errno.EEXIST), name)
        self._name = name
        self._out = _zorbaton._output_open(name, exclusive)

    def write(self, data):
        _zorbaton._output_write(self._out, self._name, data)

    def flush(self):
        pass  # every write goes to the system as it comes

    def fileno(self):
        fd = _zorbaton._output_fileno(self._out)
        if fd < 0:
            raise io.UnsupportedOperation("fileno")
        return fd

    def commit(self):
        out, self._out = self._out, None
        _zorbaton._output_end(out, self._name, True)

    def discard(self):
        out, self._out = self._out, None
        if out is not None:
            _zorbaton._output_end(out, self._name, False)

    close = discard  # after commit(), nothing is left to close


def _format_of(file, fmt):
    if fmt is not None:
        if fmt not in (2, 3, 4):
            raise ValueError("zorbaton: the format is 2, 3 or 4, not %r" % (fmt,))
        return fmt
    name = file if isinstance(file, (str, bytes, os.PathLike)) else getattr(file, "name", None)
    if isinstance(name, (str, bytes, os.PathLike)):
        suffix = os.path.splitext(os.fsdecode(name))[1]
        if suffix in SUFFIXES:
            return SUFFIXES[suffix]
    raise ValueError("zorbaton: %r does not end in .gz2, .gz3 or .gz4: give fmt=2, 3 or 4" % (name,))


def open(file, mode="rb", fmt=None, threads=0):
    """A file object over file, a path (str, bytes, os.PathLike) or a binary file object.

    mode "rb" restores as it reads; "wb" and "xb" pack as they write, and close() finishes.
    fmt (2, 3 or 4) defaults from the name's suffix, .gz2, .gz3 or .gz4; threads as for
    pack(). Text modes are refused: the formats hold bytes.

    A path written ("wb", "xb") is written under a hidden name beside it and takes its
    name only at a clean close(): an exception inside a with block, or a file object
    collected unclosed, leaves no half-written file that looks complete, and an existing
    one as it was, which keeps its permission bits (never set-user-ID, set-group-ID or
    sticky), its group and, for root, its owner. A link, a device, a pipe or a name for a
    descriptor (/dev/stdout) is written as it stands, as zorbaton -o writes it: a link as
    the kernel follows it, and a file reached so only once the output is whole. A file
    object given is left as written. Reading a damaged .gz2 gives everything that could be restored, then
    raises Damaged.
    """
    if "t" in mode:
        raise ValueError("zorbaton: mode %r: the formats hold bytes, not text; open in binary mode and "
                         "wrap the result in io.TextIOWrapper" % (mode,))
    if mode not in ("r", "rb", "w", "wb", "x", "xb"):
        raise ValueError("zorbaton: mode is 'rb', 'wb' or 'xb', not %r" % (mode,))
    return ZorbatonFile(file, mode, _format_of(file, fmt), threads)


class _Restoring(io.RawIOBase):
    """The restored bytes of a packed file object, as a raw stream under a buffer."""

    def __init__(self, fp, fmt, threads):
        self._fp = fp
        self._restorer = Restorer(fmt, threads)
        self._input = b""  # read from the file, not yet taken by the restorer
        self._at_end = False  # the file has given all it holds
        self._damaged = None
        self._pos = 0

    @property
    def ended_damaged(self):
        return self._damaged is not None and self._restorer.eof

    def readable(self):
        return True

    def seekable(self):
        return self._fp.seekable()

    def tell(self):
        return self._pos

    def damage(self):
        """Damaged, once, when the end of a damaged .gz2 has been read; else None."""
        e, self._damaged = self._damaged, None
        return e

    def readinto(self, b):
        # At most len(b) bytes are asked of the restorer, which holds no more than a slice
        # makes: what is read is held once, in b. The end of a damaged file reads as the
        # end; the file object above raises once everything before it has been read, so
        # that no call loses what it read.
        want = len(b)
        out = b""
        while not out and want > 0:
            if self._restorer.eof:
                return 0
            if self._at_end:
                try:
                    out = self._restorer.finish(want)
                except Damaged as e:
                    out, self._damaged = e.data, e
                if self._restorer.eof or self._damaged is not None:
                    self._restorer.close()
                continue
            if not self._input and self._restorer.needs_input:
                self._input = self._fp.read(READ_SIZE)
                self._at_end = not self._input
                continue
            out = self._restorer.feed(self._input, want)
            self._input = self._restorer.unconsumed_tail
        n = len(out)
        b[:n] = out
        self._pos += n
        return n

    def close(self):
        if not self.closed:
            self._restorer.close()
        super().close()


class ZorbatonFile(io.BufferedIOBase):
    """A .gz2, .gz3 or .gz4 file, restored as it is read or packed as it is written:
    what zorbaton.open() returns. Reading supports read, read1, readinto, readline,
    peek, iteration, tell and seek (forward by reading; backward by reading again from
    the start, where the file can seek). Writing supports write, flush and tell."""

    def __init__(self, file, mode, fmt, threads=0):
        super().__init__()
        self._mode = "rb" if mode.startswith("r") else "wb"
        self._fp = None
        self._target = None  # for a path written: its writer, until close() commits it
        self._written = 0
        if isinstance(file, (str, bytes, os.PathLike)):
            self.name = os.fsdecode(file)
            if self._mode == "rb":
                self._fp = builtins.open(file, "rb")
            else:
                self._fp = self._target = _Output(os.fsdecode(file), exclusive=mode.startswith("x"))
            self._own = True
        elif hasattr(file, "read" if self._mode == "rb" else "write"):
            self.name = getattr(file, "name", "")
            self._fp = file
            self._own = False
        else:
            raise TypeError("zorbaton: file is a path or a binary file object, not %r" % (file,))
        try:
            if self._mode == "rb":
                self._format, self._threads = fmt, threads
                self._start = self._fp.tell() if self._fp.seekable() else 0
                self._reader()
            else:
                self._packer = Packer(fmt, threads)
        except BaseException:
            self._abandon()
            raise

    def _reader(self):
        self._raw = _Restoring(self._fp, self._format, self._threads)
        self._buffer = io.BufferedReader(self._raw, io.DEFAULT_BUFFER_SIZE * 8)

    @property
    def mode(self):
        return self._mode

    @property
    def closed(self):
        return self._fp is None

    def _check(self, mode):
        if self._fp is None:
            raise ValueError("I/O operation on closed file.")
        if mode != self._mode:
            raise io.UnsupportedOperation("not " + ("readable" if mode == "rb" else "writable"))

    def readable(self):
        self._check(self._mode)
        return self._mode == "rb"

    def writable(self):
        self._check(self._mode)
        return self._mode == "wb"

    def seekable(self):
        self._check(self._mode)
        return self._mode == "rb" and self._raw.seekable()

    def fileno(self):
        """The packed file's descriptor."""
        self._check(self._mode)
        return self._fp.fileno()

    def read(self, size=-1):
        """Up to size restored bytes (all that are left for -1); b"" at the end. The read
        that reaches the end of a damaged .gz2 raises Damaged holding what it read."""
        self._check("rb")
        return self._unless_damaged(self._buffer.read(size))

    def read1(self, size=-1):
        """Restored bytes with at most one read of the packed file."""
        self._check("rb")
        return self._unless_damaged(self._buffer.read1(size))

    def readinto(self, b):
        """Restored bytes into b; their count."""
        self._check("rb")
        n = self._buffer.readinto(b)
        self._unless_damaged(memoryview(b)[:n])
        return n

    def readinto1(self, b):
        """Restored bytes into b with at most one read of the packed file; their count."""
        self._check("rb")
        n = self._buffer.readinto1(b)
        self._unless_damaged(memoryview(b)[:n])
        return n

    def readline(self, size=-1):
        """Restored bytes up to and with the next b"\\n"."""
        self._check("rb")
        return self._unless_damaged(self._buffer.readline(size))

    def peek(self, size=0):
        """Restored bytes ahead, without moving; at least one unless at the end."""
        self._check("rb")
        return self._buffer.peek(size)

    def _unless_damaged(self, data):
        """data, or Damaged holding it when it reached the end of a damaged .gz2."""
        if self._raw.ended_damaged and not self._buffer.peek(1):
            e = self._raw.damage()
            raise Damaged(bytes(data)) from e
        return data

    def tell(self):
        """The restored bytes read so far, or the bytes written so far."""
        self._check(self._mode)
        return self._buffer.tell() if self._mode == "rb" else self._written

    def seek(self, offset, whence=io.SEEK_SET):
        """Moves to a place in the restored bytes, from the start or from here: forward by
        reading, back by reading again from the start of a file that can seek."""
        self._check("rb")
        if whence == io.SEEK_CUR:
            offset += self.tell()
        elif whence != io.SEEK_SET:
            raise io.UnsupportedOperation("zorbaton: seek from the start or from here; the end is not known")
        if offset < self.tell():
            if not self._raw.seekable():
                raise io.UnsupportedOperation("zorbaton: seek back in a file that cannot seek")
            self._buffer.close()
            self._fp.seek(self._start)
            self._reader()
        while self.tell() < offset and self._buffer.read(min(SKIP_SIZE, offset - self.tell())):
            pass
        return self.tell()

    def write(self, data):
        """Packs data (any buffer of bytes) on; its size. A byte above 2 in a .gz2 raises
        Error at once; .gz3 and .gz4 know their shape at close()."""
        self._check("wb")
        with memoryview(data) as view:
            size = view.nbytes
        self._fp.write(self._packer.feed(data))
        self._written += size
        return size

    def flush(self):
        """Writes every whole byte that what was written settles, and flushes the file."""
        self._check(self._mode)
        if self._mode == "wb":
            self._fp.write(self._packer.flush())
            self._fp.flush()

    def close(self):
        """Reading: closes. Writing: finishes the packing, writes the rest and, for a path,
        gives the file its name."""
        if self._fp is None:
            return
        if self._mode == "rb":
            self._abandon()
            return
        try:
            self._fp.write(self._packer.finish())
            self._fp.flush()
            if self._target is not None:
                self._target.commit()
                self._target = None
        finally:
            self._abandon()

    def _abandon(self):
        """Closes what it holds; a hidden file not given its name goes."""
        fp, self._fp = self._fp, None
        for part in ("_buffer", "_raw", "_packer"):
            if hasattr(self, part):
                getattr(self, part).close()
        if self._target is not None:
            self._target.discard()  # a hidden file not given its name goes
            self._target = None
        elif fp is not None and self._own:
            fp.close()

    def __del__(self):
        # Collected unclosed, after an exception or not: nothing says that what was written
        # is whole, so a path written is never given its name here; only close() gives it.
        self._abandon()

    def __exit__(self, kind, value, traceback):
        if kind is None:
            self.close()
        else:
            self._abandon()  # an error inside the with: nothing that looks complete
        return False

    def __iter__(self):
        self._check("rb")
        return self

    def __next__(self):
        line = self.readline()
        if not line:
            raise StopIteration
        return line
