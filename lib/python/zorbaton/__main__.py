"""python3 -m zorbaton: the command line's subcommands, for a system where only the module
is installed. The same bytes, messages and exit statuses as zorbaton's: 0 when every file
ended in "ok", 1 otherwise, 2 for a wrong command line."""

import errno
import os
import re
import select
import signal
import stat
import sys

import zorbaton
from zorbaton import _output, _zorbaton

USAGE = """usage: python3 -m zorbaton SUBCOMMAND [OPTIONS] [FILE]...
       python3 -m zorbaton factorial [-o FILE] N

  gzip2, gzip3, gzip4        FILE -> FILE.gz2, FILE.gz3, FILE.gz4
  ungzip2, ungzip3, ungzip4  FILE.gz2 (or FILE) -> FILE.out, and so on
  factorial                  N -> the digits of N!

With no FILE, or with -, standard input goes to standard output. The input is
always kept, and an existing output is replaced only with -f.

Options:
  -c, --stdout       write to standard output
  -o, --output=FILE  write to FILE (one FILE, or the factorial's digits)
  -f, --force        replace existing outputs; binary data to or from a terminal
  -k, --keep         keep the input (it always is)
  -t, --test         restoring: check each FILE for the damage that can be
                     found (most cannot: keep a checksum), write nothing
  -q, --quiet        say nothing but usage errors
  -v, --verbose      say "ok" for every file done
  -T, --threads=N    work on N threads; 0, the default, is every core
  -h, --help         this text
  -V, --version      the version
"""

SUBCOMMANDS = {"gzip2": (True, 2), "gzip3": (True, 3), "gzip4": (True, 4),
               "ungzip2": (False, 2), "ungzip3": (False, 3), "ungzip4": (False, 4)}
FLAGS = {"c": "stdout", "f": "force", "k": "keep", "t": "test", "q": "quiet", "v": "verbose"}
WITH_VALUE = {"o": "output", "T": "threads"}
# The numbers zorbaton takes, as it takes them: ASCII digits, n with a sign too; nothing
# around them (int() would take blanks, underscores and other scripts' digits).
_THREADS = re.compile(r"[0-9]{1,12}", re.ASCII)
_WHOLE = re.compile(r"[+-]?[0-9]+", re.ASCII)
CHUNK = 4 << 20  # bytes read at a time: a batch for every core
STDOUT = "(standard output)"


MISSING = object()  # an option's value that the command line ends before


class Usage(Exception):
    """A wrong command line: its text, then a pointer to --help, and status 2."""


class Options:
    def __init__(self):
        self.subcommand = None
        self.files = []
        self.output = None
        self.threads = 0
        self.stdout = self.force = self.keep = self.test = self.quiet = self.verbose = False


def parse(argv):
    o = Options()
    words = iter(argv)
    for word in words:
        if word == "--":
            o.files.extend(words)
            break
        if word.startswith("--") and word != "--":
            name, _, value = word[2:].partition("=")
            if name in ("help", "version"):
                return name
            if name in FLAGS.values():
                setattr(o, name, True)
            elif name in WITH_VALUE.values():
                setattr(o, name, value if "=" in word else next(words, MISSING))
            else:
                raise Usage("unknown option: " + word)
            continue
        if word.startswith("-") and word != "-" and not (o.subcommand == "factorial" and _WHOLE.fullmatch(word)):
            for k, letter in enumerate(word[1:], 1):
                if letter in ("h", "V"):
                    return "help" if letter == "h" else "version"
                if letter in FLAGS:
                    setattr(o, FLAGS[letter], True)
                elif letter in WITH_VALUE:
                    setattr(o, WITH_VALUE[letter], word[k + 1:] or next(words, MISSING))
                    break
                else:
                    raise Usage("unknown option: -" + letter)
            continue
        if o.subcommand is None:
            o.subcommand = word
        else:
            o.files.append(word)
    if o.subcommand is None:
        raise Usage("a subcommand, or --help")
    if o.subcommand != "factorial" and o.subcommand not in SUBCOMMANDS:
        raise Usage("unknown subcommand: " + o.subcommand)
    for name in ("output", "threads"):
        if getattr(o, name) is MISSING:
            raise Usage("-%s needs a value" % ("o" if name == "output" else "T"))
    # As zorbaton reads them: digits alone, at most 12 of them, and more than there are
    # cores is all of them.
    if not _THREADS.fullmatch(str(o.threads)):
        raise Usage("-T needs a number of threads (0 for every core)")
    o.threads = min(int(o.threads), 1 << 20)
    return o


def say(o, name, text):
    if not o.quiet and 2 not in _output.closed_at_start and sys.stderr is not None:
        print("zorbaton: %s: %s" % (name, text), file=sys.stderr)


def why(e):
    return e.strerror or str(e)


def to_stdout(o, text):
    """Text to standard output, checked as every output is; True when it went."""
    try:
        writer = _output.standard_output()
        writer.write(text.encode())
        return True
    except OSError as e:
        say(o, STDOUT, "ошибка записи файла: " + why(e))
        return False


def refusal(o, packing, fmt):
    """What the whole run may not do, before a file is touched."""
    if o.test and packing:
        return "-t goes with a restoring subcommand, not " + o.subcommand
    if o.output is not None and (o.stdout or o.test):
        return "-o names the only output: no -c or -t with it"
    if o.output is not None and len(o.files) > 1:
        return "-o takes one file"
    to_stdout = sum(1 for name in o.files or ["-"] if names_of(o, name, packing, fmt)[2] is STDOUT)
    if to_stdout > 1:
        return "packed files cannot be joined: one file at a time to standard output"
    return None


def is_terminal(path):
    """Whether the name is a terminal, by any name: -, /dev/stdin, /dev/tty."""
    fd = 0 if path == "-" else _output.descriptor_named(path)
    if fd is not None:
        return os.isatty(fd)
    if not stat.S_ISCHR(_mode_of(path)):
        return False
    try:
        fd = os.open(path, os.O_WRONLY | os.O_NOCTTY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError:
        return False
    try:
        return os.isatty(fd)
    finally:
        os.close(fd)


def terminal_refusal(o, packing, fmt):
    """Every output of a file operation is binary: a terminal would take its bytes as
    commands."""
    if o.force:
        return None
    names = o.files or ["-"]
    to_stdout = any(names_of(o, name, packing, fmt)[2] is STDOUT for name in names)
    if (to_stdout and os.isatty(1)) or (o.output is not None and is_terminal(o.output)):
        return "binary data is not written to a terminal; -f writes it"
    if not packing and any(is_terminal(name) for name in names):
        return "packed data is not read from a terminal; -f reads it"
    return None


def _mode_of(path):
    try:
        return os.stat(path).st_mode
    except OSError:
        return 0


def names_of(o, name, packing, fmt):
    """The input's name and where the output goes: a path, STDOUT, or None (nothing)."""
    suffix = ".gz%d" % fmt
    base = name[:-len(suffix)] if not packing and name.endswith(suffix) else name
    packed = base if packing else base + suffix
    # "-", a name for a descriptor, and a stream such as <(...) are read as they are named,
    # and what comes of them goes to standard output: there is no folder beside them.
    standard = name == "-" or _output.descriptor_named(name) is not None or (
        not stat.S_ISREG(_mode_of(packed)) and stat.S_IFMT(_mode_of(name)) in (stat.S_IFIFO, stat.S_IFCHR, stat.S_IFSOCK))
    source = name if standard else packed
    if o.test:
        return source, base, None
    if o.output is not None:
        return source, base, o.output
    if o.stdout or standard:
        return source, base, STDOUT
    return source, base, base + (suffix if packing else ".out")


def open_source(o, source):
    """The input's descriptor and whether it is ours to close; None when it cannot be read,
    after saying why."""
    fd = 0 if source == "-" else _output.descriptor_named(source)
    if fd is not None:
        if fd in _output.closed_at_start:
            say(o, source, "ошибка чтения файла: " + os.strerror(errno.EBADF))
            return None
        if source == "-":
            return fd, False
        try:
            return os.dup(fd), True
        except OSError as e:
            say(o, source, "ошибка чтения файла: " + why(e))
            return None
    try:
        st = os.stat(source)
        if stat.S_ISDIR(st.st_mode):
            say(o, source, "нет файла: " + os.strerror(errno.EISDIR))
            return None
        return os.open(source, os.O_RDONLY | os.O_CLOEXEC), True
    except (FileNotFoundError, NotADirectoryError):
        say(o, source, "нет файла")
    except OSError as e:
        say(o, source, "ошибка чтения файла: " + why(e))
    return None


class WriteFailed(Exception):
    """An output that could not be made or written: said once the step has ended."""

    def __init__(self, name, error):
        super().__init__(name)
        self.name, self.error = name, error


def one_file(o, name, packing, fmt):
    """Packs or restores one file; True when it ended in "ok"."""
    source, base, target = names_of(o, name, packing, fmt)
    opened = open_source(o, source)
    if opened is None:
        return False
    fd, owned = opened
    writer = None
    try:
        st = os.fstat(fd)
        input_stat = st if stat.S_ISREG(st.st_mode) else None
        failure = None
        try:
            if target is None:
                writer = None
            elif target is STDOUT:
                writer = _output.standard_output(input_stat)
            elif not base:
                raise FileNotFoundError(errno.ENOENT, os.strerror(errno.ENOENT))  # an extension alone names no file
            else:
                writer = _output.output_to(target, input_stat, replace=o.force, as_it_stands=o.output is not None,
                                           keep_times=True)
        except _output.Refused as e:
            say(o, target if target is not STDOUT else STDOUT, str(e))
            return False
        except OSError as e:
            failure = WriteFailed(target, e)  # the step still says what it has to say first
        stream = (zorbaton.Packer if packing else zorbaton.Restorer)(fmt, o.threads)
        damaged = None
        with stream:
            while True:
                try:
                    data = read_chunk(fd)
                except OSError as e:
                    say(o, source, "ошибка чтения файла: " + why(e))
                    return False
                try:
                    out = stream.feed(data) if data else stream.finish()
                except zorbaton.Damaged as e:
                    out, damaged = e.data, e
                except zorbaton.Error as e:
                    say(o, source, str(e))
                    return False
                if writer is not None and failure is None:
                    try:
                        writer.write(out)
                    except OSError as e:
                        failure = WriteFailed(target, e)
                if not data:
                    break
        try:
            if failure is not None:
                raise failure
            if writer is not None:
                writer.commit()
                writer = None
        except (OSError, WriteFailed) as e:
            failed = e if isinstance(e, WriteFailed) else WriteFailed(target, e)
            say(o, failed.name, "ошибка записи файла: " + why(failed.error))
            return False
        if damaged is not None:
            say(o, source, str(damaged))  # what it restored stands, as the window writes it
            return False
        if o.verbose:
            say(o, source, "ok")
        return True
    finally:
        if writer is not None:
            writer.discard()
        if owned:
            os.close(fd)


def factorial(o):
    if len(o.files) != 1:
        raise Usage("factorial takes one number")
    if o.stdout or o.test:
        raise Usage("factorial writes to standard output or to -o FILE")
    word = o.files[0]
    if not _WHOLE.fullmatch(word):
        raise Usage("not a whole number: " + word)
    n = int(word, 10)
    try:
        digits = zorbaton.factorial(n, o.threads)
    except zorbaton.Error as e:
        say(o, word, str(e))
        return False
    except OverflowError:
        say(o, word, str(zorbaton.Error(_zorbaton.OUT_OF_RANGE)))  # an n past every C type
        return False
    if o.output is None:
        ok = to_stdout(o, digits + "\n")
    else:
        try:
            writer = _output.output_to(o.output, replace=o.force)
        except _output.Refused as e:
            say(o, o.output, str(e))
            return False
        except OSError as e:
            say(o, o.output, "ошибка записи файла: " + why(e))
            return False
        try:
            writer.write(digits.encode("ascii"))
            writer.commit()
            ok = True
        except OSError as e:
            writer.discard()
            say(o, o.output, "ошибка записи файла: " + why(e))
            ok = False
    if ok and o.verbose:
        say(o, o.output if o.output is not None else word, "ok")
    return ok


class Signalled(BaseException):
    """A signal that ends the program: what is half written goes first."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


def _end_by(signum, frame):
    raise Signalled(signum)


# The read end of the pipe that a signal's arrival writes to (signal.set_wakeup_fd), or None.
_woken = None


def watch_signals():
    """A pipe that each signal with a handler writes a byte to as it comes."""
    global _woken
    r, w = os.pipe()
    os.set_blocking(w, False)
    signal.set_wakeup_fd(w, warn_on_full_buffer=False)
    _woken = r


def read_chunk(fd):
    """The next chunk of fd, or b"" at its end. A signal that comes just before a read
    begins is not an interruption of it: its handler would wait for the read, and the read
    for input that may never come. The wait is for either, then: the input, or the pipe
    that the signal wrote to, after which the handler runs and ends the program."""
    if _woken is not None:
        select.select([fd, _woken], [], [])
    return os.read(fd, CHUNK)


def install_signal_cleanup():
    for signum in (signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(signum) != signal.SIG_IGN:  # nohup's stays ignored
            signal.signal(signum, _end_by)


def main(argv=None):
    quiet = Options()
    try:
        o = parse(sys.argv[1:] if argv is None else argv)
        if o == "help":
            return 0 if to_stdout(quiet, USAGE) else 1
        if o == "version":
            return 0 if to_stdout(quiet, "zorbaton " + zorbaton.__version__ + "\n") else 1
        if o.subcommand == "factorial":
            return 0 if factorial(o) else 1
        packing, fmt = SUBCOMMANDS[o.subcommand]
        problem = refusal(o, packing, fmt) or terminal_refusal(o, packing, fmt)
        if problem:
            raise Usage(problem)
    except Usage as e:
        if 2 not in _output.closed_at_start and sys.stderr is not None:
            print("zorbaton: %s\nTry 'python3 -m zorbaton --help'." % e, file=sys.stderr)
        return 2
    ok = True
    for name in o.files or ["-"]:
        ok = one_file(o, name, packing, fmt) and ok
    return 0 if ok else 1


def run():
    """The program: its status, or its end by the signal that came."""
    _output.open_standard_descriptors()  # before any file is opened, which could take their place
    install_signal_cleanup()
    watch_signals()
    try:
        return main()
    except (KeyboardInterrupt, Signalled) as e:
        _output.drop_all()
        signum = e.signum if isinstance(e, Signalled) else signal.SIGINT
        signal.signal(signum, signal.SIG_DFL)
        os.kill(os.getpid(), signum)
        return 128 + signum


if __name__ == "__main__":
    sys.exit(run())
