"""One table of cases for the files that the front ends write, run against zorbaton and,
where a case is a plain -f -o, zorbaton.open(): links, devices, pipes and descriptors,
the input as its own output, modes and groups, signals, a full disk and closed standard
descriptors. The command line must give the case's status, messages and files, and
zorbaton.open() the files; it raises where the command line fails."""
import gc
import os
import shlex
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

import zorbaton

PROGRAM = os.environ.get("ZORBATON_PROGRAM")

# zorbaton.open() as "gzip2 -f -o OUT IN" would use it: 1 and the exception's name when it raises.
OPENER = r"""
import sys, zorbaton
out, source = sys.argv[1], sys.argv[2]
try:
    data = open(source, "rb").read()
    with zorbaton.open(out, "wb", fmt=2) as f:
        f.write(data)
except Exception as e:
    print(type(e).__name__, file=sys.stderr)
    sys.exit(1)
"""

LINK = "link"  # a file's expected bytes: it is still a symbolic link
FIFO = "fifo"
DEVICE = "device"
EXISTS = "already exists; -f replaces it"
ITSELF = "is the input; it is never replaced by its own output"
WRITE = "ошибка записи файла: "
BADF = "Bad file descriptor"


def fixtures(folder):
    files = {"t": b"\x00\x01\x02\x01", "bad": b"\x00\x03", "old.gz2": b"\xff\xff", "log": b"\xff", "p.gz2": b"\x66",
             "damaged.gz2": b"\x0a"}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    os.symlink("old.gz2", os.path.join(folder, "tolink.gz2"))
    os.symlink("target.gz2", os.path.join(folder, "dangling.gz2"))
    os.symlink("t", os.path.join(folder, "tlink"))
    os.link(os.path.join(folder, "t"), os.path.join(folder, "thard"))
    os.link(os.path.join(folder, "damaged.gz2"), os.path.join(folder, "dhard"))
    os.mkfifo(os.path.join(folder, "fifo"))
    os.mkdir(os.path.join(folder, "folder"))
    if os.geteuid() == 0:
        # A device of its own: a front end that replaced devices would replace this one,
        # not the machine's /dev/null.
        os.mknod(os.path.join(folder, "null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    else:
        os.symlink("/dev/null", os.path.join(folder, "null"))


# (what it runs, status, standard error, standard output, files after it: bytes, LINK,
# FIFO or None for none). {} in the command is the front end; a case whose command is a
# plain "gzip2 -f -o OUT IN" runs through zorbaton.open() too.
CASES = [
    # Descriptors: appended to where they append, kept where they stand, never emptied early.
    ("{} gzip2 -o /dev/stdout t >> log", 0, "", b"", {"log": b"\xff\x66"}),
    ("{} gzip2 -o /dev/fd/3 t 3>> log", 0, "", b"", {"log": b"\xff\x66"}),
    ("{} factorial -o /proc/self/fd/1 5 >> log", 0, "", b"", {"log": b"\xff120"}),
    ("{} gzip2 -o /dev/stdout bad >> log", 1, "zorbaton: bad: 0-2\n", b"", {"log": b"\xff"}),
    ("{} gzip2 -o /dev/stdout t 1<> log", 1, "zorbaton: /dev/stdout: " + EXISTS + "\n", b"", {"log": b"\xff"}),
    ("{} gzip2 -f -o /dev/stdout t 1<> old.gz2", 0, "", b"", {"old.gz2": b"\x66"}),
    ("{} gzip2 -o /dev/stdout t | cat > piped", 0, "", b"", {"piped": b"\x66"}),
    ("{} gzip2 -o /dev/stdout t", 0, "", b"\x66", {}),
    # Links: written through as the kernel allows, their files kept until the output is whole.
    ("{} gzip2 -f -o tolink.gz2 t", 0, "", b"", {"old.gz2": b"\x66", "tolink.gz2": LINK}),
    ("{} gzip2 -f -o tolink.gz2 bad", 1, "zorbaton: bad: 0-2\n", b"", {"old.gz2": b"\xff\xff", "tolink.gz2": LINK}),
    ("{} gzip2 -o tolink.gz2 t", 1, "zorbaton: tolink.gz2: " + EXISTS + "\n", b"", {"old.gz2": b"\xff\xff"}),
    ("{} factorial -o old.gz2 5", 1, "zorbaton: old.gz2: " + EXISTS + "\n", b"", {"old.gz2": b"\xff\xff"}),
    ("{} gzip2 -f -o dangling.gz2 t", 1, "zorbaton: dangling.gz2: " + WRITE + "No such file or directory\n", b"",
     {"target.gz2": None}),
    # Devices and pipes are written as they stand, never replaced.
    ("{} gzip2 -f -o null t", 0, "", b"", {"t.gz2": None, "null": DEVICE}),
    ("{} gzip2 -f -o fifo t & cat fifo > got; wait $!", 0, "", b"", {"got": b"\x66", "fifo": FIFO}),
    ("{} gzip2 -o folder t", 1, "zorbaton: folder: " + WRITE + "Is a directory\n", b"", {}),
    # The input is never its own output.
    ("{} gzip2 -f -o t t", 1, "zorbaton: t: " + ITSELF + "\n", b"", {"t": b"\x00\x01\x02\x01"}),
    ("{} gzip2 -f -o tlink t", 1, "zorbaton: tlink: " + ITSELF + "\n", b"", {"t": b"\x00\x01\x02\x01"}),
    ("{} gzip2 -f -o thard t", 1, "zorbaton: thard: " + ITSELF + "\n", b"", {"t": b"\x00\x01\x02\x01"}),
    ("{} ungzip2 -f -o dhard damaged.gz2", 1, "zorbaton: dhard: " + ITSELF + "\n", b"", {"damaged.gz2": b"\x0a"}),
    ("{} ungzip2 -c p.gz2 >> p.gz2", 1, "zorbaton: (standard output): " + ITSELF + "\n", b"", {"p.gz2": b"\x66"}),
    ("{} gzip2 < t >> t", 1, "zorbaton: (standard output): " + ITSELF + "\n", b"", {"t": b"\x00\x01\x02\x01"}),
    # Modes: the input's, never more than a replaced file had, never the special bits.
    ("chmod 4755 t; {} gzip2 t", 0, "", b"", {"t.gz2": 0o755}),
    ("chmod 600 t; {} gzip2 -f -o old.gz2 t", 0, "", b"", {"old.gz2": 0o600}),
    ("chmod 604 old.gz2; {} gzip2 -f -o old.gz2 t", 0, "", b"", {"old.gz2": 0o604}),
    # Closed standard descriptors: what goes to them fails; nothing goes into what took their number.
    ("{} gzip2 -c t >&-", 1, "zorbaton: (standard output): " + WRITE + BADF + "\n", b"", {}),
    ("{} gzip2 <&-", 1, "zorbaton: -: ошибка чтения файла: " + BADF + "\n", b"", {}),
    ("{} gzip2 -o /dev/stdout t >&-", 1, "zorbaton: /dev/stdout: " + WRITE + BADF + "\n", b"", {}),
    ("{} factorial 5 >&-", 1, "zorbaton: (standard output): " + WRITE + BADF + "\n", b"", {}),
    ("{} --version >&-", 1, "zorbaton: (standard output): " + WRITE + BADF + "\n", b"", {}),
    ("{} gzip2 -v t >&-", 0, "zorbaton: t: ok\n", b"", {"t.gz2": b"\x66"}),
    ("{} ungzip2 damaged.gz2 <&- 2>&-", 1, "", b"", {"damaged.out": b"\x00"}),
]


def front_ends():
    """The command line, which zorbaton.open() is held to (python3 -m zorbaton is the same
    program)."""
    return [("zorbaton", [PROGRAM])] if PROGRAM else []


def environment():
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(p for p in [os.path.dirname(os.path.dirname(zorbaton.__file__)),
                                                     env.get("PYTHONPATH", "")] if p)
    return env


def run_in(folder, command, timeout=60):
    """command in folder under sh, standard output and error caught in files of their own
    (a redirection in command wins over them)."""
    line = "{ %s; } <.in >.out 2>.err" % command
    open(os.path.join(folder, ".in"), "wb").close()
    status = subprocess.run(["sh", "-c", line], cwd=folder, env=environment(), timeout=timeout).returncode
    outputs = []
    for name in (".out", ".err", ".in"):
        with open(os.path.join(folder, name), "rb") as f:
            outputs.append(f.read())
        os.unlink(os.path.join(folder, name))
    return status, outputs[1].decode(), outputs[0]


def hidden_left(folder):
    return [n for n in os.listdir(folder) if n.startswith(".")]


class FileRules(unittest.TestCase):
    def check_files(self, folder, files):
        for name, want in files.items():
            path = os.path.join(folder, name)
            if want is None:
                self.assertFalse(os.path.lexists(path), name)
            elif want is LINK:
                self.assertTrue(os.path.islink(path), name)
            elif want is FIFO:
                self.assertTrue(stat.S_ISFIFO(os.lstat(path).st_mode), name)
            elif want is DEVICE:
                self.assertTrue(stat.S_ISCHR(os.stat(path).st_mode), name)
            elif isinstance(want, int):
                self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), want, name)
            else:
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), want, name)

    def test_the_command_line_keeps_them(self):
        for end, program in front_ends():
            for command, status, err, out, files in CASES:
                with self.subTest(end=end, case=command), tempfile.TemporaryDirectory() as folder:
                    fixtures(folder)
                    got = run_in(folder, command.replace("{}", " ".join(map(shlex.quote, program))))
                    self.assertEqual(got, (status, err, out))
                    self.check_files(folder, files)
                    self.assertEqual(hidden_left(folder), [])

    def test_zorbaton_open_keeps_them_too(self):
        opener = " ".join(map(shlex.quote, [sys.executable, "-c", OPENER]))
        for command, status, err, out, files in CASES:
            words = command.split()
            if words[:4] != ["{}", "gzip2", "-f", "-o"] or len(words) != 6 and words[6:7] != ["&"]:
                continue
            if words[4] in ("t", "tlink", "thard"):
                continue  # zorbaton.open() has no input to protect: the data is the caller's
            line = " ".join([opener, words[4], words[5]] + words[6:])
            with self.subTest(case=command), tempfile.TemporaryDirectory() as folder:
                fixtures(folder)
                got_status, got_err, got_out = run_in(folder, line)
                self.assertEqual((got_status == 0, got_out), (status == 0, out), got_err)
                self.check_files(folder, files)
                self.assertEqual(hidden_left(folder), [])

    def test_a_replaced_file_keeps_its_owner_and_never_its_special_bits(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "x.gz2")
            with open(path, "wb") as f:
                f.write(b"old")
            os.chmod(path, 0o4750)
            os.utime(path, (1000000000, 1000000000))
            if os.geteuid() == 0:
                os.chown(path, 65534, 65534)
            with zorbaton.open(path, "wb") as f:
                f.write(b"\x01")
            st = os.stat(path)
            self.assertEqual(stat.S_IMODE(st.st_mode), 0o750)
            self.assertGreater(st.st_mtime, 1000000000, "the new contents took the old file's times")
            if os.geteuid() == 0:
                self.assertEqual((st.st_uid, st.st_gid), (65534, 65534))

    def test_a_writer_collected_unclosed_never_names_its_file(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "x.gz2")

            def cut_off():
                f = zorbaton.open(path, "wb")
                f.write(b"\x01" * 1000)
                raise KeyError("before close")

            with self.assertRaises(KeyError):
                cut_off()
            gc.collect()
            self.assertEqual(os.listdir(folder), [])


class Signals(unittest.TestCase):
    def test_a_signal_leaves_no_hidden_file_and_ends_the_program_by_it(self):
        # SIGKILL too: nothing has a name before the output is whole.
        for end, program in front_ends():
            for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGKILL):
                with self.subTest(end=end, signal=signum), tempfile.TemporaryDirectory() as folder:
                    fifo = os.path.join(folder, "in")
                    os.mkfifo(fifo)
                    run = subprocess.Popen(program + ["gzip2", "-o", "out", "in"], cwd=folder, env=environment(),
                                           stderr=subprocess.PIPE)
                    with open(fifo, "wb") as w:
                        # Written once the program has read all but a pipe's worth: it is in the
                        # middle of its output then.
                        w.write(bytes(1 << 20))
                        w.flush()
                        run.send_signal(signum)
                        run.wait(timeout=60)
                    self.assertEqual(run.returncode, -signum, run.stderr.read())
                    run.stderr.close()
                    self.assertEqual(sorted(os.listdir(folder)), ["in"])


@unittest.skipUnless(os.geteuid() == 0, "a small file system of its own is mounted by root")
class FullDisk(unittest.TestCase):
    BIG = os.urandom(440 << 10).translate(bytes(k % 3 for k in range(256)))  # packs to about 90 KiB

    def on_a_full_disk(self, setup, command, files):
        """In a folder of its own: a tmpfs of 512 KiB mounted on disk/, the input big moved
        onto it, setup run there, then command; its status, standard error, what is left
        on the disk (ls -A) and what the files named hold afterwards."""
        if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
            self.skipTest("no mount namespace can be had here (unshare -m)")
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "disk"))
            with open(os.path.join(folder, "big"), "wb") as f:
                f.write(self.BIG)
            script = ("mount -t tmpfs -o size=512k none disk && mv big disk/ && cd disk && %s && "
                      "{ %s; echo $? > ../status; } 2> ../err; ls -A > ../left; %s" %
                      (setup, " ".join(map(shlex.quote, command)), "; ".join("cat %s > ../%s" % (n, n) for n in files)))
            subprocess.run(["unshare", "-m", "sh", "-c", script], cwd=folder, env=environment(), timeout=60)
            read = {}
            for name in ("status", "err", "left", *files):
                with open(os.path.join(folder, name), "rb") as f:
                    read[name] = f.read()
            return read

    def test_a_full_disk_drops_the_output_and_the_next_file_still_goes(self):
        for end, program in front_ends():
            with self.subTest(end=end):
                read = self.on_a_full_disk("printf '\\001' > small", program + ["gzip2", "big", "small"], ["small.gz2"])
                self.assertEqual(read["status"], b"1\n")
                self.assertEqual(read["err"].decode(), "zorbaton: big.gz2: " + WRITE + "No space left on device\n")
                self.assertEqual(read["left"].split(), [b"big", b"small", b"small.gz2"])
                self.assertEqual(read["small.gz2"], b"\x03")

    def test_a_link_target_on_a_full_disk_keeps_its_old_contents(self):
        runs = [(end, program + ["gzip2", "-f", "-o", "link", "big"]) for end, program in front_ends()]
        runs.append(("zorbaton.open", [sys.executable, "-c", OPENER, "link", "big"]))
        for end, command in runs:
            with self.subTest(end=end):
                read = self.on_a_full_disk("printf '\\377\\377' > old && ln -s old link", command, ["old"])
                self.assertEqual(read["status"], b"1\n", read["err"])
                if end != "zorbaton.open":
                    self.assertEqual(read["err"].decode(), "zorbaton: link: " + WRITE + "No space left on device\n")
                self.assertEqual(read["left"].split(), [b"big", b"link", b"old"])
                self.assertEqual(read["old"], b"\xff\xff")


@unittest.skipUnless(os.geteuid() == 0, "only root follows another user's link past the protection")
class PlantedLinks(unittest.TestCase):
    SYSCTL = "/proc/sys/fs/protected_symlinks"

    def test_a_link_planted_in_a_sticky_folder_leads_no_write_astray(self):
        try:
            with open(self.SYSCTL) as f:
                before = f.read()
            with open(self.SYSCTL, "w") as f:
                f.write("1\n")
        except OSError as e:
            self.skipTest("fs.protected_symlinks cannot be set here: %s" % e)
        def restore():
            with open(self.SYSCTL, "w") as f:
                f.write(before)

        self.addCleanup(restore)
        with tempfile.TemporaryDirectory() as folder:
            os.chmod(folder, 0o755)
            fixtures(folder)
            sticky = os.path.join(folder, "sticky")
            os.mkdir(sticky)
            os.chmod(sticky, 0o1777)
            with open(os.path.join(folder, "victim"), "wb") as f:
                f.write(b"\xaa")
            pid = os.fork()
            if pid == 0:
                try:
                    os.setgid(65534)
                    os.setuid(65534)
                    os.symlink(os.path.join(folder, "victim"), os.path.join(sticky, "out.gz2"))
                    os.symlink(os.path.join(folder, "made"), os.path.join(sticky, "new.gz2"))
                    os._exit(0)
                finally:
                    os._exit(1)
            self.assertEqual(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]), 0, "the links could not be planted")
            opener = [sys.executable, "-c", OPENER]
            runs = [program + ["gzip2", "-f", "-o", out, "t"] for _, program in front_ends()
                    for out in ("sticky/out.gz2", "sticky/new.gz2")]
            runs += [opener + [out, "t"] for out in ("sticky/out.gz2", "sticky/new.gz2")]
            for args in runs:
                with self.subTest(args=args):
                    run = subprocess.run(args, cwd=folder, env=environment(), capture_output=True, timeout=60)
                    self.assertEqual(run.returncode, 1, run.stderr)
            with open(os.path.join(folder, "victim"), "rb") as f:
                self.assertEqual(f.read(), b"\xaa")
            self.assertFalse(os.path.lexists(os.path.join(folder, "made")))


@unittest.skipUnless(os.geteuid() == 0, "files of another owner are made by root")
class ProtectedFifosAndFiles(unittest.TestCase):
    SYSCTLS = ("/proc/sys/fs/protected_fifos", "/proc/sys/fs/protected_regular")

    def set_level(self, level):
        for sysctl in self.SYSCTLS:
            with open(sysctl, "w") as f:
                f.write("%d\n" % level)

    def test_a_fifo_or_file_planted_in_a_sticky_folder_gets_no_output(self):
        try:
            before = []
            for sysctl in self.SYSCTLS:
                with open(sysctl) as f:
                    before.append(f.read())
            self.set_level(1)
        except OSError as e:
            self.skipTest("fs.protected_fifos and fs.protected_regular cannot be set here: %s" % e)

        def restore():
            for sysctl, value in zip(self.SYSCTLS, before):
                with open(sysctl, "w") as f:
                    f.write(value)

        self.addCleanup(restore)
        # (the sysctls' level, -o's name, written): FIFOs and a file of another user's in a
        # sticky folder that anyone may write (1777) or only its group (1775).
        cases = [(1, "sticky/fifo", False), (1, "tothem", False), (0, "sticky/fifo", True), (0, "tothem", True),
                 (1, "group/fifo", True), (2, "group/fifo", False)]
        runs = [(end, program + ["gzip2", "-f", "-o"]) for end, program in front_ends()]
        runs.append(("zorbaton.open", [sys.executable, "-c", OPENER]))
        for end, command in runs:
            for level, out, written in cases:
                with self.subTest(end=end, level=level, out=out), tempfile.TemporaryDirectory() as folder:
                    os.chmod(folder, 0o755)
                    fixtures(folder)
                    for name, mode in (("sticky", 0o1777), ("group", 0o1775)):
                        os.mkdir(os.path.join(folder, name))
                        os.chmod(os.path.join(folder, name), mode)
                        os.mkfifo(os.path.join(folder, name, "fifo"))
                        os.chown(os.path.join(folder, name, "fifo"), 65534, 65534)
                    theirs = os.path.join(folder, "sticky", "theirs")
                    with open(theirs, "wb") as f:
                        f.write(b"\xaa")
                    os.chown(theirs, 65534, 65534)
                    os.symlink(theirs, os.path.join(folder, "tothem"))
                    self.set_level(level)
                    # A reader already there: a writer that is let in is not kept waiting for one.
                    reader = os.open(os.path.join(folder, out), os.O_RDONLY | os.O_NONBLOCK) if "fifo" in out else None
                    try:
                        run = subprocess.run(command + [out, "t"], cwd=folder, env=environment(), capture_output=True,
                                             timeout=60)
                        got = os.read(reader, 100) if reader is not None else None
                    finally:
                        if reader is not None:
                            os.close(reader)
                    if got is None:
                        with open(theirs, "rb") as f:
                            got = f.read()
                    self.assertEqual((run.returncode, got), (0, b"\x66") if written else (1, b"" if reader is not None else b"\xaa"),
                                     run.stderr)
                    if not written:
                        self.assertIn(b"Permission denied" if end != "zorbaton.open" else b"PermissionError", run.stderr)
                    self.assertEqual(hidden_left(folder), [])


if __name__ == "__main__":
    unittest.main()
