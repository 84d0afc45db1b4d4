"""python3 -m zorbaton: the command line's subcommands, for a system where only the module
is installed. The same bytes, messages and exit statuses as zorbaton's: 0 when every file
ended in "ok", 1 otherwise, 2 for a wrong command line."""

import os
import sys

import zorbaton
from zorbaton._file import drop_hidden, give_name, hidden_beside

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
CHUNK = 4 << 20  # bytes read at a time: a batch for every core
STDIN, STDOUT = "(standard input)", "(standard output)"
OUT_OF_RANGE = 6  # the library's ZORBATON_OUT_OF_RANGE, for an n past every C type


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
        if word.startswith("-") and word != "-" and not (o.subcommand == "factorial" and word[1:].isdigit()):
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
    try:
        o.threads = int(o.threads)
        if o.threads < 0:
            raise ValueError
    except ValueError:
        raise Usage("-T takes a whole number of threads: " + str(o.threads)) from None
    return o


def say(o, name, text):
    if not o.quiet:
        print("zorbaton: %s: %s" % (name, text), file=sys.stderr)


def why(e):
    return e.strerror or str(e)


def refusal(o, packing):
    """What the whole run may not do, before a file is touched."""
    if o.test and packing:
        return "-t goes with a restoring subcommand, not " + o.subcommand
    if o.output is not None and (o.stdout or o.test):
        return "-o names the only output: no -c or -t with it"
    if o.output is not None and len(o.files) > 1:
        return "-o takes one file"
    to_stdout = sum(1 for name in o.files or ["-"] if not o.test and o.output is None and (o.stdout or name == "-"))
    if to_stdout > 1:
        return "packed files cannot be joined: one file at a time to standard output"
    return None


def terminal_refusal(o, packing):
    if o.force:
        return None
    names = o.files or ["-"]
    if not o.test and o.output is None and any(o.stdout or n == "-" for n in names) and sys.stdout.isatty():
        return "binary data is not written to a terminal; -f writes it"
    if not packing and "-" in names and sys.stdin.isatty():
        return "packed data is not read from a terminal; -f reads it"
    return None


def names_of(o, name, packing, fmt):
    """The input's path and the output's, or None for standard input and output."""
    suffix = ".gz%d" % fmt
    if name == "-":
        source = None
    elif packing or name.endswith(suffix):
        source = name
    else:
        source = name + suffix
    if o.test:
        return source, None
    if o.output is not None:
        return source, o.output
    if o.stdout or source is None:
        return source, None
    if packing:
        return source, source + suffix
    return source, source[:-len(suffix)] + ".out"


def one_file(o, name, packing, fmt):
    """Packs or restores one file; True when it ended in "ok"."""
    source, target = names_of(o, name, packing, fmt)
    shown_in = source if source is not None else STDIN
    if target is not None and not o.force and os.path.lexists(target):
        say(o, target, "already exists; -f replaces it")
        return False
    try:
        src = open(source, "rb") if source is not None else sys.stdin.buffer
    except (FileNotFoundError, IsADirectoryError, NotADirectoryError) as e:
        say(o, shown_in, "нет файла" + (": " + why(e) if isinstance(e, IsADirectoryError) else ""))
        return False
    except OSError as e:
        say(o, shown_in, "ошибка чтения файла: " + why(e))
        return False
    hidden = None
    shown_out = target if target is not None else STDOUT
    try:
        if o.test:
            dst = None
        elif target is None:
            dst = sys.stdout.buffer
        else:
            dst, hidden = hidden_beside(target, exclusive=False)
        stream = (zorbaton.Packer if packing else zorbaton.Restorer)(fmt, o.threads)
        damaged = None
        with stream:
            while True:
                try:
                    data = src.read(CHUNK)
                except OSError as e:
                    say(o, shown_in, "ошибка чтения файла: " + why(e))
                    return False
                try:
                    out = stream.feed(data) if data else stream.finish()
                except zorbaton.Damaged as e:
                    out, damaged = e.data, e
                except zorbaton.Error as e:
                    say(o, shown_in, str(e))
                    return False
                if dst is not None:
                    try:
                        dst.write(out)
                    except OSError as e:
                        say(o, shown_out, "ошибка записи файла: " + why(e))
                        return False
                if not data:
                    break
        try:
            if hidden is not None:
                give_name(dst, hidden)
                dst.close()
                hidden = None
            elif dst is not None:
                dst.flush()
        except OSError as e:
            say(o, shown_out, "ошибка записи файла: " + why(e))
            return False
        if damaged is not None:
            say(o, shown_in, str(damaged))  # what it restored stands, as the window writes it
            return False
        if o.verbose:
            say(o, shown_in, "ok")
        return True
    finally:
        if source is not None:
            src.close()
        if hidden is not None:
            dst.close()
            drop_hidden(hidden)


def factorial(o):
    if len(o.files) != 1:
        raise Usage("factorial takes one number")
    if o.stdout or o.test:
        raise Usage("factorial writes to standard output or to -o FILE")
    word = o.files[0]
    try:
        n = int(word, 10)
    except ValueError:
        raise Usage("not a whole number: " + word) from None
    try:
        digits = zorbaton.factorial(n, o.threads)
    except zorbaton.Error as e:
        say(o, word, str(e))
        return False
    except OverflowError:
        say(o, word, str(zorbaton.Error(OUT_OF_RANGE)))
        return False
    if o.output is None:
        sys.stdout.write(digits + "\n")
        sys.stdout.flush()
        return True
    if not o.force and os.path.lexists(o.output):
        say(o, o.output, "already exists; -f replaces it")
        return False
    target = None
    try:
        dst, target = hidden_beside(o.output, exclusive=False)
        with dst:
            dst.write(digits.encode("ascii"))
            give_name(dst, target)
        return True
    except OSError as e:
        say(o, o.output, "ошибка записи файла: " + why(e))
        if target is not None:
            drop_hidden(target)
        return False


def main(argv=None):
    try:
        o = parse(sys.argv[1:] if argv is None else argv)
        if o == "help":
            sys.stdout.write(USAGE)
            return 0
        if o == "version":
            print("zorbaton " + zorbaton.__version__)
            return 0
        if o.subcommand == "factorial":
            return 0 if factorial(o) else 1
        packing, fmt = SUBCOMMANDS[o.subcommand]
        problem = refusal(o, packing) or terminal_refusal(o, packing)
        if problem:
            raise Usage(problem)
    except Usage as e:
        print("zorbaton: %s\nTry 'python3 -m zorbaton --help'." % e, file=sys.stderr)
        return 2
    ok = True
    for name in o.files or ["-"]:
        ok = one_file(o, name, packing, fmt) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)
