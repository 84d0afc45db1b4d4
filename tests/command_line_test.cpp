// The command line, run as a user runs it: the real program, in a folder of its own, with
// no display to be had.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "tests/files.h"

using Module1::Bytes;

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs "zorbaton ARGS" in dir with the bytes of input on its standard input. The xcb
// platform and no DISPLAY: a window, or anything else that wants a display, would fail.
Outcome zorbaton(const TempDir& dir, const std::string& args, const std::string& input = "")
{
    std::ofstream(dir / ".in", std::ios::binary) << input;
    const std::string command = "cd '" + dir.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" +
                                ZORBATON_BINARY + "' " + args + " <.in >.stdout 2>.stderr";
    const int status = std::system(command.c_str());
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / ".stdout"), slurp(dir / ".stderr")};
    for (const char* f : {".in", ".stdout", ".stderr"}) std::remove((dir / f).c_str());
    return run;
}

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes identity()
{
    Bytes p(256);
    for (int i = 0; i < 256; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return p;
}

Bytes blockOf5()
{
    Bytes b;
    for (int i = 0; i < 256; ++i) b.insert(b.end(), {5, 0});
    return b;
}

Bytes packedBlockOf5()
{
    Bytes b(32, 0xFF);
    b.push_back(5);
    return b;
}

}  // namespace

TEST(CommandLine, EachCaseAsTheWindowWouldHaveIt)
{
    const std::optional<Bytes> absent;
    const struct {
        const char* name;
        std::string args, input;
        int status;
        std::string err, out;
        std::map<std::string, std::optional<Bytes>> files;  // after the run; none: no such file
    } cases[] = {
        {"packs", "gzip2 t", "", 0, "", "", {{"t.gz2", hex("66")}}},
        {"restores by the packed name", "ungzip2 p.gz2", "", 0, "", "", {{"p.out", hex("00 01 02 01")}}},
        {"restores by the base", "ungzip2 p", "", 0, "", "", {{"p.out", hex("00 01 02 01")}}},
        {"replaces an existing output", "gzip2 old", "", 0, "", "", {{"old.gz2", hex("03")}}},
        {"says ok when asked", "gzip2 -v t", "", 0, "zorbaton: t: ok\n", "", {{"t.gz2", hex("66")}}},
        {"a failing file among good ones", "gzip2 t bad one", "", 1, "zorbaton: bad: 0-2\n", "",
         {{"t.gz2", hex("66")}, {"bad.gz2", absent}, {"one.gz2", hex("03")}}},
        {"a missing file", "gzip2 missing t", "", 1, "zorbaton: missing: нет файла\n", "",
         {{"missing.gz2", absent}, {"t.gz2", hex("66")}}},
        {"a damaged stream is still written", "ungzip2 damaged.gz2", "", 1, "zorbaton: damaged.gz2: архив поврежден\n", "",
         {{"damaged.out", hex("00")}}},
        {"standard input and output", "gzip2 -", text(hex("00 01 02 01")), 0, "", text(hex("66")), {}},
        {"restoring standard input", "ungzip2 -", text(hex("02 01")), 0, "", text(hex("00 02 02 02")), {}},
        {"standard output", "gzip2 -c t", "", 0, "", text(hex("66")), {{"t.gz2", absent}}},
        {"a block", "gzip3 block", "", 0, "", "", {{"block.gz3", packedBlockOf5()}}},
        {"a block restored", "ungzip3 -c block5.gz3", "", 0, "", text(blockOf5()), {}},
        {"no block", "gzip3 t", "", 1, "zorbaton: t: нужен блок из 256 слов\n", "", {{"t.gz3", absent}}},
        {"a permutation", "gzip4 perm", "", 0, "", "", {{"perm.gz4", hex("00")}}},
        {"a rank", "ungzip4 perm", "", 0, "", "", {{"perm.out", identity()}}},
        {"the factorial", "factorial 10", "", 0, "", "3628800\n", {}},
        {"a negative factorial", "factorial -5", "", 0, "", "1\n", {}},
        {"the factorial to a file", "factorial -o f.txt 25", "", 0, "", "", {{"f.txt", Bytes{'1', '5', '5', '1', '1', '2', '1', '0', '0', '4', '3', '3', '3', '0', '9', '8', '5', '9', '8', '4', '0', '0', '0', '0', '0', '0'}}}},
        {"n out of range", "factorial 8388609", "", 1, "zorbaton: 8388609: n вне диапазона\n", "", {}},
        {"n far out of range", "factorial -99999999999999", "", 1, "zorbaton: -99999999999999: n вне диапазона\n", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        putFile(dir / "t", hex("00 01 02 01"));
        putFile(dir / "p.gz2", hex("66"));
        putFile(dir / "old", hex("01"));
        putFile(dir / "old.gz2", hex("FF FF"));
        putFile(dir / "bad", hex("00 03"));
        putFile(dir / "one", hex("01"));
        putFile(dir / "damaged.gz2", hex("0A"));
        putFile(dir / "block", blockOf5());
        putFile(dir / "block5.gz3", packedBlockOf5());
        putFile(dir / "perm", identity());
        putFile(dir / "perm.gz4", hex("00"));
        const Outcome run = zorbaton(dir, c.args, c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, c.out);
        for (const auto& [file, bytes] : c.files) {
            if (bytes)
                EXPECT_EQ(getFile(dir / file), *bytes) << file;
            else
                EXPECT_FALSE(exists(dir / file)) << file;
        }
    }
}

TEST(CommandLine, UsageErrors)
{
    TempDir dir;
    for (const char* args : {"nosuch t", "gzip2", "gzip2 -x t", "factorial", "factorial 2.5", "factorial 1 2", "factorial abc",
                             "factorial -o"}) {
        SCOPED_TRACE(args);
        const Outcome run = zorbaton(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("zorbaton --help"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(CommandLine, HelpNamesEveryButtonAndVersionTheRelease)
{
    TempDir dir;
    const Outcome help = zorbaton(dir, "--help");
    EXPECT_EQ(help.status, 0);
    for (const char* line : {"gzip2 ", "\"gzip2\"", "gzip4 ", "\"Комбинаторика\"", "ungzip4 ", "\"Восстановить\"", "factorial ", "\"факториал\""})
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    const Outcome version = zorbaton(dir, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("zorbaton ", 0), 0u) << version.out;
}

// A stream such as <(...) is read as it is named, and its result goes to standard output.
TEST(CommandLine, ProcessSubstitutionIsReadAsAStream)
{
    TempDir dir;
    putFile(dir / "p.gz2", hex("66"));
    const std::string command = "cd '" + dir.path().string() + "' && bash -c \"'" + ZORBATON_BINARY +
                                "' ungzip2 <(cat p.gz2)\" > out";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(getFile(dir / "out"), hex("00 01 02 01"));
}
