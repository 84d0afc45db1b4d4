// The command line's outputs as files: links, owners, modes and times, the roads where
// the system refuses a call, and what reaches the disk in which order.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <random>

#include "support/command_line.h"

// Links another user planted in a sticky, world-writable folder: the kernel refuses to
// follow them for root (fs.protected_symlinks), and -o goes through the kernel, as the
// shell's > does, so nothing reaches the file they name, and no missing one is made.
TEST(CommandLine, LinksPlantedInASharedFolder)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root follows another user's link past the protection";
    const char* sysctl = "/proc/sys/fs/protected_symlinks";
    const std::string before = slurp(sysctl);
    if (before.empty() || !std::ofstream(sysctl).write("1\n", 2)) GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
    struct Restore {
        std::string value;
        ~Restore() { std::ofstream("/proc/sys/fs/protected_symlinks") << value; }
    } restore{before};
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    putFile(dir / "t", hex("00 01 02 01"));
    putFile(dir / "victim", hex("AA"));
    const std::filesystem::path sticky = dir / "sticky";
    std::filesystem::create_directory(sticky);
    ::chmod(sticky.c_str(), 01777);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(1);
        const bool planted = ::symlink((dir / "victim").c_str(), (sticky / "out.gz2").c_str()) == 0 &&
                             ::symlink((dir / "made").c_str(), (sticky / "new.gz2").c_str()) == 0;
        std::_Exit(planted ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the links could not be planted";
    for (const char* args : {"gzip2 -f -o sticky/out.gz2 t", "gzip2 -o sticky/new.gz2 t", "gzip2 -f -o sticky/new.gz2 t"}) {
        SCOPED_TRACE(args);
        const Outcome run = zorbaton(dir, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("ошибка записи файла"), std::string::npos) << run.err;
    }
    EXPECT_EQ(getFile(dir / "victim"), hex("AA"));
    EXPECT_FALSE(exists(dir / "made"));
}

// An output keeps its input's group, and made by root its owner too, as gzip, xz and zstd
// do: a setgid folder would give it the folder's group, root would own what it packed of
// another's. Where the group cannot be kept, the group loses its bits.
TEST(CommandLine, OwnersOfOutputs)
{
    if (::geteuid() != 0) GTEST_SKIP() << "files of other owners and groups are made by root";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::filesystem::path shared = dir / "shared";  // a setgid folder of the group 4242
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, 4242), 0);
    ::chmod(shared.c_str(), 02777);
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* as;  // the user who runs it: empty for root
        uid_t madeOwner;
        gid_t madeGroup;
        mode_t madeMode;
    } cases[] = {
        {"secret", 0, 5151, 0640, "", 0, 5151, 0640},
        {"theirs", 65534, 65534, 0600, "", 65534, 65534, 0600},
        {"mine", 65534, 5151, 0640, "setpriv --reuid=65534 --regid=65534 --clear-groups ", 65534, 4242, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path input = shared / c.name;
        putFile(input, hex("00 01 02 01"));
        ASSERT_EQ(::chown(input.c_str(), c.owner, c.group), 0);
        ::chmod(input.c_str(), c.mode);
        for (const char* args : {"gzip2 ", "ungzip2 "}) {
            const std::string command = std::string("cd '") + shared.string() + "' && LD_LIBRARY_PATH='" + openToAll().folder +
                                        "' " + c.as + "'" + openToAll().program + "' " + args + c.name + " 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0) << args;
        }
        for (const char* suffix : {".gz2", ".out"}) {
            struct stat st {};
            ASSERT_EQ(::stat((input.string() + suffix).c_str(), &st), 0) << suffix;
            EXPECT_EQ(st.st_uid, c.madeOwner) << suffix;
            EXPECT_EQ(st.st_gid, c.madeGroup) << suffix;
            EXPECT_EQ(st.st_mode & 07777, c.madeMode) << suffix;
        }
    }
}

// The output's permission bits are the input's, never more than a replaced file had, and
// 0666 under the umask from a stream; its times are the input's.
TEST(CommandLine, ModesAndTimesOfOutputs)
{
    const struct {
        const char* name;
        mode_t input;     // 0: a stream
        mode_t replaced;  // 0: no output before
        mode_t output;
    } cases[] = {
        {"private", 0600, 0, 0600}, {"group", 0640, 0, 0640}, {"usual", 0644, 0, 0644}, {"executable", 0755, 0, 0755},
        {"setuid is dropped", 04755, 0, 0755}, {"a private old output", 0644, 0600, 0600}, {"a stream", 0, 0, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        putFile(dir / "t", hex("00 01 02 01"));
        ::chmod((dir / "t").c_str(), c.input == 0 ? 0644 : c.input);
        const struct timespec times[2] = {{1000000000, 0}, {1234567890, 500000000}};
        ::utimensat(AT_FDCWD, (dir / "t").c_str(), times, 0);
        if (c.replaced != 0) {
            putFile(dir / "t.gz2", {9});
            ::chmod((dir / "t.gz2").c_str(), c.replaced);
        }
        const mode_t umask = ::umask(027);
        const Outcome run = c.input == 0 ? zorbaton(dir, "gzip2 -o t.gz2", text(hex("00 01 02 01"))) : zorbaton(dir, "gzip2 -f t");
        ::umask(umask);
        ASSERT_EQ(run.status, 0) << run.err;
        struct stat st {};
        ASSERT_EQ(::stat((dir / "t.gz2").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.output);
        if (c.input != 0) {
            EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
            EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
        }
    }
}

// ulimit -f: a file too large is a failed write, and nothing is left of it.
TEST(CommandLine, FileSizeLimit)
{
    ASSERT_TRUE(filesLimited) << "the programs this test starts could fill the disk";
    TempDir dir;
    std::mt19937 rng(4);
    Bytes big(1 << 16);
    for (auto& b : big) b = static_cast<std::uint8_t>(rng() % 3);
    putFile(dir / "big", big);
    const std::string command =
        "cd '" + dir.path().string() + "' && ulimit -f 2 && '" + ZORBATON_BINARY + "' gzip2 big 2>err";  // 1 KiB
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    EXPECT_EQ(text(getFile(dir / "err")), "zorbaton: big.gz2: ошибка записи файла: File too large\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big", "err"}));
}

// Where /proc is not mounted, as in a bare container, an output still gets its name: from
// its descriptor where the process may link one, else copied out of the unnamed file.
TEST(CommandLine, OutputsWithoutProc)
{
    if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace can be had here (unshare -m)";
    // Without /proc the sanitizers' runtime reads no options and its leak checker fails.
    if (ZORBATON_SANITIZED) GTEST_SKIP() << "a sanitized program cannot run without /proc";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    putFile(dir / "t", hex("00 01 02 01"));
    ::chmod((dir / "t").c_str(), 0644);
    const struct {
        const char* who;
        std::string as;  // how zorbaton is started
    } cases[] = {
        {"this user", ""},
        {"an ordinary user, who may not link a descriptor", "setpriv --reuid=65534 --regid=65534 --clear-groups "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        std::remove((dir / "t.gz2").c_str());
        const std::string command = "cd '" + dir.path().string() + "' && LD_LIBRARY_PATH='" + openToAll().folder +
                                    "' unshare -m sh -c 'mount -t tmpfs none /proc && " + c.as + "\"" + openToAll().program +
                                    "\" gzip2 t'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(getFile(dir / "t.gz2"), hex("66"));
        struct stat st {};
        ::stat((dir / "t.gz2").c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
        EXPECT_EQ(names.size(), 2u) << "a hidden file is left";
    }
}

// Runs zorbaton ARGS in dir with linkat refused (EPERM) by a seccomp filter, as a kernel
// does that lets no ordinary user link a descriptor and has no /proc to link through.
static int withoutLinkat(const TempDir& dir, const std::vector<std::string>& args)
{
    const pid_t child = ::fork();
    if (child == 0) {
        struct sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog program {4, filter};
        if (::chdir(dir.path().c_str()) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            std::_Exit(126);
        std::vector<char*> argv{const_cast<char*>(ZORBATON_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(ZORBATON_BINARY, argv.data());
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandLine, OutputsWhereNoLinkCanBeHad)
{
    TempDir dir;
    putFile(dir / "t", hex("00 01 02 01"));
    ::chmod((dir / "t").c_str(), 0640);
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ::utimensat(AT_FDCWD, (dir / "t").c_str(), times, 0);
    ASSERT_EQ(withoutLinkat(dir, {"gzip2", "t"}), 0);
    EXPECT_EQ(getFile(dir / "t.gz2"), hex("66"));
    struct stat st {};
    ::stat((dir / "t.gz2").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names.size(), 2u) << "a hidden file is left";
}

// An output's contents are on the disk before it takes its name: a crash after the
// rename never leaves an empty or half-written file under the name.
TEST(CommandLine, ContentsReachTheDiskBeforeTheName)
{
    TempDir dir;
    putFile(dir / "t", hex("00 01 02 01"));
    for (const char* args : {"gzip2 t", "gzip2 -f t", "factorial -o f 30"}) {
        SCOPED_TRACE(args);
        std::remove((dir / "log").c_str());
        // The sanitizers' runtime does not mind coming after the preloaded calls.
        const std::string command = "cd '" + dir.path().string() + "' && ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='" +
                                    ZORBATON_SYNC_SHIM + "' ZORBATON_SYNC_LOG=log '" + ZORBATON_BINARY + "' " + args;
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string log = text(getFile(dir / "log"));
        ASSERT_NE(log.find("rename"), std::string::npos) << log;
        EXPECT_LT(log.find("fsync"), log.find("rename")) << log;
        EXPECT_NE(log.find("fsync folder", log.find("rename")), std::string::npos) << "the new name is not on the disk: " << log;
    }
}

// Many files: every output's contents are on the disk before any takes its name, and their
// folder's names are synced once, after the last; a crash before the sync leaves no output
// under its name, and what stood there before as it was.
TEST(CommandLine, ManyOutputsAreSyncedThenNamedTogether)
{
    TempDir dir;
    for (const char* name : {"a", "b", "c"}) putFile(dir / name, hex("00 01 02 01"));
    putFile(dir / "b.gz2", hex("ff"));
    const std::string run = "cd '" + dir.path().string() + "' && ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='" +
                            ZORBATON_SYNC_SHIM + "' ";
    ASSERT_NE(std::system((run + "ZORBATON_SYNC_KILL=1 '" + ZORBATON_BINARY + "' gzip2 -f a b c").c_str()), 0);
    EXPECT_FALSE(exists(dir / "a.gz2"));
    EXPECT_EQ(getFile(dir / "b.gz2"), hex("ff"));
    EXPECT_FALSE(exists(dir / "c.gz2"));
    ASSERT_EQ(std::system((run + "ZORBATON_SYNC_LOG=log '" + ZORBATON_BINARY + "' gzip2 -f a b c").c_str()), 0);
    const std::string log = text(getFile(dir / "log"));
    std::vector<std::string> calls;
    for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) calls.push_back(log.substr(at, end - at));
    const auto first = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    const auto last = [&](const std::string& call) { return calls.rend() - std::find(calls.rbegin(), calls.rend(), call) - 1; };
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "rename"), 3) << log;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fsync"), 3) << log;
    EXPECT_LT(last("fsync"), first("rename")) << log;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fsync folder"), 1) << log;
    EXPECT_GT(first("fsync folder"), last("rename")) << log;
    for (const char* name : {"a.gz2", "b.gz2", "c.gz2"}) EXPECT_EQ(getFile(dir / name), hex("66")) << name;
    // What is said of them comes in their order: an "ok" that waits for its name comes
    // before the next file's message.
    ASSERT_NE(std::system((run + "'" + ZORBATON_BINARY + "' gzip2 -v -f a none c 2>err").c_str()), 0);
    EXPECT_EQ(text(getFile(dir / "err")), "zorbaton: a: ok\nzorbaton: none: нет файла\nzorbaton: c: ok\n");
}
