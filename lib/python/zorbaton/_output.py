"""Where an output goes, by the rules that zorbaton's command line keeps for its files:
python3 -m zorbaton and zorbaton.open() write through here.

- A name for a descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N), a device, a pipe
  or a socket is written as it stands, as a shell's redirection writes it.
- A link is opened as it stands, so that the kernel follows it with its own protections
  (fs.protected_symlinks), and never makes a file where it leads nowhere.
- A regular file reached so is a file that stands: where the descriptor appends, or
  nothing stands past its offset, it is written as the bytes come; else only where
  replacing is allowed, and only once the output is whole.
- Any other name gets new contents under a hidden name beside it, which takes the name
  at commit, over what stood there (replacing) or only where nothing does; a folder, a
  device or a pipe is never replaced, nor a file the user may not write.
- The input is never its own output, by any name, link or hard link.
- The new file takes the input's permission bits (no more than a replaced file had, and
  never set-user-ID, set-group-ID or sticky), its group and, made by root, its owner;
  where the group cannot be kept, no more for the group than for others.
- A hidden file that is not committed is removed; contents and name go to the disk
  (fsync) before commit returns.
"""

import ctypes
import errno
import fcntl
import functools
import os
import re
import secrets
import stat

# Which of standard input, output and error were closed when the program started; what
# goes to them fails with EBADF, not into the /dev/null that takes their numbers.
closed_at_start = set()

# Hidden files being written, removed by drop_all() when a signal ends the program.
_hidden = set()

_DESCRIPTOR = re.compile(r"(?:/dev/fd/|/proc/self/fd/)([0-9]{1,9})")
_STANDARD = {"/dev/stdin": 0, "/dev/stdout": 1, "/dev/stderr": 2}


class Refused(Exception):
    """The output may not take the name: str() is the command line's words for why."""


EXISTS = "already exists; -f replaces it"
ITSELF = "is the input; it is never replaced by its own output"


def open_standard_descriptors():
    """/dev/null on each of 0, 1 and 2 that is closed, so that no file opened later takes
    its number and gets what is meant for it."""
    for fd in (0, 1, 2):
        try:
            os.fstat(fd)
        except OSError as e:
            if e.errno != errno.EBADF:
                continue
            closed_at_start.add(fd)
            if os.open(os.devnull, os.O_RDWR) != fd:
                os._exit(127)  # not even /dev/null: nothing safe is left to do


def descriptor_named(path):
    """The descriptor that /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N or
    /proc/self/fd/N names; None for any other name."""
    if path in _STANDARD:
        return _STANDARD[path]
    m = _DESCRIPTOR.fullmatch(path)
    return int(m.group(1)) if m else None


def same_file(st, other):
    return other is not None and st.st_dev == other.st_dev and st.st_ino == other.st_ino


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


_START_UMASK = _umask()


def _keep_owners(fd, model, mode):
    """The new file takes model's group, and its owner where that may be given (root);
    the permission bits it may then have."""
    owner = model.st_uid if os.geteuid() == 0 else -1
    st = os.fstat(fd)
    if st.st_gid == model.st_gid and (owner == -1 or st.st_uid == owner):
        return mode
    try:
        os.fchown(fd, owner, model.st_gid)
        return mode
    except OSError:
        # The group it got may do only what anyone could do with the model.
        return (mode & ~0o070) | (mode & ((mode & 0o7) << 3))


def _write_all(fd, data):
    with memoryview(data) as view:
        while view:
            view = view[os.write(fd, view):]


class _Writer:
    """An output on its way: write() the bytes, commit() to make them final, discard()
    to drop what is not committed. fd is where the bytes go."""

    def __init__(self, fd, owned=True):
        self.fd = fd
        self._owned = owned

    def write(self, data):
        _write_all(self.fd, data)

    def fileno(self):
        return self.fd

    def flush(self):
        """Nothing is held back: every write goes to the descriptor as it comes."""

    def commit(self):
        self._close()

    def discard(self):
        try:
            self._close()
        except OSError:
            pass

    def close(self):
        """As a file object closes: what is not committed by then is dropped."""
        self.discard()

    def _close(self):
        fd, self.fd = self.fd, -1
        if fd >= 0 and self._owned:
            os.close(fd)


_FALLOC_FL_KEEP_SIZE = 1


@functools.lru_cache(maxsize=None)
def _fallocate():
    """The C library's fallocate, found once: Python has no call of its own for it."""
    call = ctypes.CDLL(None, use_errno=True).fallocate
    call.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int64, ctypes.c_int64]
    return call


def _reserve(fd, at, size):
    """Sets room aside for size bytes from at, the file's size unchanged, so that a full
    disk is known before a byte of the file changes: True when it is had, False where the
    file system cannot set room aside (the file is then emptied first, as a shell's >
    would); OSError (ENOSPC) where there is not room enough."""
    if size == 0:
        return True
    if _fallocate()(fd, _FALLOC_FL_KEEP_SIZE, at, size) == 0:
        return True
    error = ctypes.get_errno()
    if error in (errno.EOPNOTSUPP, errno.ENOSYS):
        return False
    raise OSError(error, os.strerror(error))


class _Staged(_Writer):
    """Into a file that stands: gathered in an unnamed file first, and put in place of the
    file's bytes from the descriptor's offset on only at commit."""

    def __init__(self, target):
        try:
            stage = os.open(os.environ.get("TMPDIR") or "/tmp", os.O_TMPFILE | os.O_RDWR | os.O_CLOEXEC, 0o600)
        except OSError:
            stage = os.memfd_create("zorbaton", os.MFD_CLOEXEC)
        super().__init__(stage)
        self._target = target

    def commit(self):
        try:
            at = os.lseek(self._target, 0, os.SEEK_CUR)
            size = os.fstat(self.fd).st_size
            if not _reserve(self._target, at, size):
                os.ftruncate(self._target, at)
            offset = 0
            while True:
                data = os.pread(self.fd, 4 << 20, offset)
                if not data:
                    break
                offset += len(data)
                _write_all(self._target, data)
            os.ftruncate(self._target, at + offset)  # what stood past the output goes
            target, self._target = self._target, -1
            os.close(target)  # the last bytes may fail only at close
        finally:
            self.discard()

    def discard(self):
        super().discard()
        if self._target >= 0:
            target, self._target = self._target, -1
            os.close(target)


class _Replacing(_Writer):
    """New contents, which take the name at commit: an unnamed file in the name's folder,
    which nothing is left of however the program ends (SIGKILL too), given a hidden name
    only for the moment of the rename; where the system has no unnamed files, or no /proc
    to name one by, under a hidden name from the start."""

    def __init__(self, path, model, mode, replace, times):
        self._path = path
        self._replace = replace
        self._times = times
        self._folder = os.path.dirname(path) or "."
        self._hidden = None
        fd = -1
        if os.path.isdir("/proc/self/fd"):
            try:
                fd = os.open(self._folder, os.O_TMPFILE | os.O_WRONLY | os.O_CLOEXEC, 0o600)
            except OSError:
                pass  # the hidden name says why, where it fails too
        if fd < 0:
            fd = self._make_hidden(lambda hidden: os.open(hidden, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC,
                                                          0o600))
        super().__init__(fd)
        try:
            if model is not None:
                mode = _keep_owners(fd, model, mode)
            os.fchmod(fd, mode)
        except BaseException:
            self.discard()
            raise

    def _make_hidden(self, make):
        """make(name) under a hidden name of the folder's not yet taken, registered for
        removal before it is made: no moment it stands unregistered."""
        while True:
            self._hidden = os.path.join(self._folder, ".zorbaton-" + secrets.token_hex(3))
            _hidden.add(self._hidden)
            try:
                return make(self._hidden)
            except FileExistsError:
                _hidden.discard(self._hidden)
            except BaseException:
                _hidden.discard(self._hidden)
                self._hidden = None
                raise

    def _link_unnamed(self, hidden):
        """The unnamed file under hidden, through /proc. A directory's descriptor makes
        os.link call linkat with AT_SYMLINK_FOLLOW; without one it calls link(), which
        would link /proc's own entry."""
        folder = os.open(self._folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        try:
            os.link("/proc/self/fd/%d" % self.fd, os.path.basename(hidden), src_dir_fd=folder, dst_dir_fd=folder,
                    follow_symlinks=True)
        finally:
            os.close(folder)

    def commit(self):
        try:
            if self._times is not None:
                os.utime(self.fd, ns=self._times)
            os.fsync(self.fd)
            if self._hidden is None:
                self._make_hidden(self._link_unnamed)
            self._close()
            if self._replace:
                os.rename(self._hidden, self._path)
            else:
                os.link(self._hidden, self._path)  # only where nothing stands, however late it came
                os.unlink(self._hidden)
        except BaseException:
            self.discard()
            raise
        _hidden.discard(self._hidden)
        # The new name on the disk too, not only the contents.
        try:
            folder = os.open(self._folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        except OSError:
            return
        try:
            os.fsync(folder)
        except OSError:
            pass
        finally:
            os.close(folder)

    def discard(self):
        super().discard()
        if self._hidden is not None and self._hidden in _hidden:
            try:
                os.unlink(self._hidden)
            except FileNotFoundError:
                pass
            _hidden.discard(self._hidden)


def drop_all():
    """Removes every hidden file not yet committed: the program is about to end."""
    for hidden in list(_hidden):
        try:
            os.unlink(hidden)
        except OSError:
            pass
    _hidden.clear()


def _protection(sysctl):
    """The level of fs.protected_fifos or fs.protected_regular; 1, the level systemd sets,
    where it cannot be read."""
    try:
        with open("/proc/sys/fs/" + sysctl) as f:
            return int(f.read())
    except (OSError, ValueError):
        return 1


def _sticky_refuses(path, st):
    """Whether the kernel's rule for sticky folders anyone may write refuses writing into
    st, the file path stands for: a FIFO or a regular file that neither the folder's
    owner nor the caller owns. The kernel keeps it only for an open that may create, and
    names that stand are opened without creating them."""
    if stat.S_ISFIFO(st.st_mode):
        protection = _protection("protected_fifos")
    elif stat.S_ISREG(st.st_mode):
        protection = _protection("protected_regular")
    else:
        return False
    if protection == 0 or st.st_uid == os.geteuid():
        return False
    try:
        folder = os.stat(os.path.dirname(os.path.realpath(path)))
    except OSError:
        return False
    if not folder.st_mode & stat.S_ISVTX or st.st_uid == folder.st_uid:
        return False
    return bool(folder.st_mode & stat.S_IWOTH or (folder.st_mode & stat.S_IWGRP and protection >= 2))


def _open_standing(path):
    """A name that stands, opened for writing but never made, under the rule for sticky
    folders: before the open, which may wait for a FIFO's reader, and on what it opened."""
    denied = PermissionError(errno.EACCES, os.strerror(errno.EACCES), path)
    try:
        if _sticky_refuses(path, os.stat(path)):
            raise denied
    except FileNotFoundError:
        pass
    fd = os.open(path, os.O_WRONLY | os.O_NOCTTY | os.O_CLOEXEC)
    if _sticky_refuses(path, os.fstat(fd)):
        os.close(fd)
        raise denied
    return fd


def _open_as_it_stands(path, replace, input_stat):
    """A descriptor, a device, a pipe, a socket or a link, opened as a shell's > opens it,
    never creating anything; None for any other name."""
    fd = descriptor_named(path)
    if fd is not None:
        if fd in closed_at_start:
            raise OSError(errno.EBADF, os.strerror(errno.EBADF), path)
        fd = os.dup(fd)  # not inherited, as every descriptor Python makes
    else:
        try:
            name = os.lstat(path)
        except FileNotFoundError:
            return None
        if stat.S_ISLNK(name.st_mode):
            if os.path.exists(path) and not replace:
                raise Refused(EXISTS)
        else:
            try:
                st = os.stat(path)
            except OSError:
                return None
            if stat.S_ISREG(st.st_mode) or stat.S_ISDIR(st.st_mode):
                return None
        fd = _open_standing(path)
    try:
        st = os.fstat(fd)
        if same_file(st, input_stat):
            raise Refused(ITSELF)
        if not stat.S_ISREG(st.st_mode):
            return _Writer(fd)
        if fcntl.fcntl(fd, fcntl.F_GETFL) & os.O_APPEND or os.lseek(fd, 0, os.SEEK_CUR) >= st.st_size:
            return _Writer(fd)
        if not replace:
            raise Refused(EXISTS)
        return _Staged(fd)
    except BaseException:
        os.close(fd)
        raise


def output_to(path, input_stat=None, replace=False, as_it_stands=True, keep_times=False, model_is_old=False):
    """A writer for the output named path.

    input_stat: the regular file the output is made from, whose mode, group and owner
    (and times, with keep_times) it takes; None for the usual bits under the umask.
    replace: a name that stands may be taken (-f). as_it_stands: descriptors, devices,
    pipes and links are written as a shell writes them (-o, zorbaton.open()); else a link
    is replaced, itself, and a device or a pipe refused. model_is_old: the file replaced
    is the model for mode and owners (zorbaton.open(), which has no input).

    Raises Refused where the rules keep the name, OSError where it cannot be written."""
    if not path:
        raise FileNotFoundError(errno.ENOENT, os.strerror(errno.ENOENT), path)
    try:
        there = os.stat(path)
        if same_file(there, input_stat):
            raise Refused(ITSELF)
    except OSError:
        pass
    if as_it_stands:
        direct = _open_as_it_stands(path, replace, input_stat)
        if direct is not None:
            return direct
    mode = (input_stat.st_mode & 0o777) if input_stat is not None else 0o666 & ~_START_UMASK
    model = input_stat
    try:
        name = os.lstat(path)
    except FileNotFoundError:
        name = None
    if name is not None:
        if stat.S_ISDIR(name.st_mode):
            raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), path)
        if not replace:
            raise Refused(EXISTS)
        if stat.S_ISLNK(name.st_mode):
            try:
                target = os.stat(path)
                if stat.S_ISREG(target.st_mode):
                    mode &= target.st_mode
            except OSError:
                pass
        elif not stat.S_ISREG(name.st_mode):
            raise FileExistsError(errno.EEXIST, os.strerror(errno.EEXIST), path)
        else:
            if not os.access(path, os.W_OK):
                raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), path)
            if model_is_old:
                mode, model = name.st_mode & 0o777, name
            mode &= name.st_mode
    times = (input_stat.st_atime_ns, input_stat.st_mtime_ns) if keep_times and input_stat is not None else None
    return _Replacing(path, model, mode, replace, times)


def standard_output(input_stat=None):
    """Standard output as a writer, never the input itself."""
    if 1 in closed_at_start:
        raise OSError(errno.EBADF, os.strerror(errno.EBADF))
    if same_file(os.fstat(1), input_stat):
        raise Refused(ITSELF)
    return _Writer(1, owned=False)
