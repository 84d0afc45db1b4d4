// The command line's cases as the window would have them, its usage, its help and its
// words, and when it starts the window.
#include <map>
#include <optional>
#include <set>

#include "support/command_line.h"

// Runs the built program as a child process and compares its exit status, standard error, standard
// output and the files it leaves with exact expectations. Most runs go through the helper
// zorbaton(), which takes a folder, the arguments and the text for standard input and returns an
// Outcome; runs that need their own redirection or working folder go through std::system. Three
// statuses recur: 0 when the work went well, 1 when a file, an output or the window failed, 2 when
// the command line itself was wrong. Files are made in a TempDir, while the locale tests change
// this process's environment for the child to inherit and unset it again before they end.
TEST(CommandLine, EachCaseAsTheWindowWouldHaveIt)
{
    // Names for descriptors make nothing beside them; a file left by an older build stays out of it.
    const bool madeInDevBefore = exists("/dev/stdin.gz2") || exists("/dev/stdin.out");
    // In a case's map an empty optional demands that the file is not there after the run. A file
    // the map leaves out is not looked at, so a case that must prove a file was not made has to
    // list it with this value.
    const std::optional<Bytes> absent;
    // The rows in the cases below line up with this header: 19 columns, then 20, then 7 for the
    // ratio. The ratio is the share saved, so 1 byte for 4 gives 75.0% and 1 byte for 256 gives
    // 99.6%; the totals row works it out from the sums, 2 for 8.
    const std::string listHeader = "         compressed        uncompressed  ratio uncompressed_name\n";
    // The cases are aggregates, so the order of the fields here is the order of the values in each
    // row. No row depends on another: the folder is filled anew for each, which is why "old.gz2"
    // can be kept in one row and replaced in the next.
    const struct {
        const char* name;
        // args is shell text, not a list of words: rows use quotes, $(printf ...), and
        // redirections such as 3<p.gz2 or >> log. The marks {null} and {full} in it are turned
        // into device paths by withDevices before the run.
        std::string args, input;
        int status;
        // Both are compared whole, so an empty string here demands silence. The Cyrillic messages
        // are compared as UTF-8 bytes.
        std::string err, out;
        std::map<std::string, std::optional<Bytes>> files;  // after the run; none: no such file
    } cases[] = {
        {"packs", "gzip2 t", "", 0, "", "", {{"t.gz2", hex("66")}, {"t", hex("00 01 02 01")}}},
        {"restores by the packed name", "ungzip2 p.gz2", "", 0, "", "", {{"p.out", hex("00 01 02 01")}}},
        {"restores by the base", "ungzip2 p", "", 0, "", "", {{"p.out", hex("00 01 02 01")}}},
        {"keeps an existing output", "gzip2 old", "", 1, "zorbaton: old.gz2: already exists; -f replaces it\n", "",
         {{"old.gz2", hex("FF FF")}}},
        {"-f replaces it", "gzip2 -f old", "", 0, "", "", {{"old.gz2", hex("03")}}},
        {"keeps an existing output among good ones", "gzip2 t old one", "", 1,
         "zorbaton: old.gz2: already exists; -f replaces it\n", "", {{"t.gz2", hex("66")}, {"one.gz2", hex("03")}}},
        {"says ok when asked", "gzip2 -v t", "", 0, "zorbaton: t: ok\n", "", {{"t.gz2", hex("66")}}},
        {"-k is what it always does", "gzip2 -k t", "", 0, "", "", {{"t.gz2", hex("66")}, {"t", hex("00 01 02 01")}}},
        {"bundled options", "gzip2 -cv t", "", 0, "zorbaton: t: ok\n", text(hex("66")), {{"t.gz2", absent}}},
        {"bundled force and quiet", "gzip2 -fq old bad", "", 1, "", "", {{"old.gz2", hex("03")}}},
        {"-q says nothing, the status still counts", "gzip2 --quiet missing t", "", 1, "", "", {{"t.gz2", hex("66")}}},
        {"options after the files", "gzip2 t -c --verbose", "", 0, "zorbaton: t: ok\n", text(hex("66")), {}},
        {"-- ends the options", "gzip2 -- -v", "", 0, "", "", {{"-v.gz2", hex("66")}}},
        {"a failing file among good ones", "gzip2 t bad one", "", 1, "zorbaton: bad: 0-2\n", "",
         {{"t.gz2", hex("66")}, {"bad.gz2", absent}, {"one.gz2", hex("03")}}},
        {"a missing file", "gzip2 missing t", "", 1, "zorbaton: missing: нет файла\n", "",
         {{"missing.gz2", absent}, {"t.gz2", hex("66")}}},
        {"a restore names the file it looked for", "ungzip4 nothere", "", 1, "zorbaton: nothere.gz4: нет файла\n", "", {}},
        {"a file in place of a folder is no file", "gzip2 t/x", "", 1, "zorbaton: t/x: нет файла\n", "", {}},
        {"a name too long says so", "gzip2 " + std::string(300, 'n'), "", 1,
         "zorbaton: " + std::string(300, 'n') + ": ошибка чтения файла: File name too long\n", "", {}},
        {"standard input by its name", "gzip2 /dev/stdin", text(hex("00 01 02 01")), 0, "", text(hex("66")), {}},
        {"restoring standard input by its name", "ungzip2 /dev/stdin", text(hex("66")), 0, "", text(hex("00 01 02 01")), {}},
        {"a descriptor by its number", "ungzip2 /dev/fd/0", text(hex("66")), 0, "", text(hex("00 01 02 01")), {}},
        {"a name with a line end is quoted", "gzip2 \"$(printf 'x\\ny')\"", "", 1, "zorbaton: $'x\\ny': нет файла\n", "", {}},
        {"a damaged stream is still written", "ungzip2 damaged.gz2", "", 1, "zorbaton: damaged.gz2: архив поврежден\n", "",
         {{"damaged.out", hex("00")}}},
        {"a damaged stream never replaces a good output", "ungzip2 broken", "", 1,
         "zorbaton: broken.out: already exists; -f replaces it\n", "", {{"broken.out", hex("01 02")}}},
        {"unless forced", "ungzip2 -f broken", "", 1, "zorbaton: broken.gz2: архив поврежден\n", "", {{"broken.out", hex("00")}}},
        {"a filter with no file", "gzip2", text(hex("00 01 02 01")), 0, "", text(hex("66")), {}},
        {"restoring as a filter", "ungzip2", text(hex("02 01")), 0, "", text(hex("00 02 02 02")), {}},
        {"standard input and output", "gzip2 -", text(hex("00 01 02 01")), 0, "", text(hex("66")), {}},
        {"standard output", "gzip2 -c t", "", 0, "", text(hex("66")), {{"t.gz2", absent}}},
        {"-o names the output", "gzip2 -o x.gz2 t", "", 0, "", "", {{"x.gz2", hex("66")}, {"t.gz2", absent}}},
        {"-o bundled, and long", "ungzip2 -vox p --output=y", "", 0, "zorbaton: p.gz2: ok\n", "",
         {{"x", absent}, {"y", hex("00 01 02 01")}}},
        {"-o never makes a link's missing target", "gzip2 -f -o link.gz2 t", "", 1,
         "zorbaton: link.gz2: ошибка записи файла: No such file or directory\n", "", {{"target.gz2", absent}}},
        {"-o keeps the file a link reaches", "gzip2 -o tolink.gz2 t", "", 1,
         "zorbaton: tolink.gz2: already exists; -f replaces it\n", "", {{"old.gz2", hex("FF FF")}}},
        {"-f -o writes into the file a link reaches", "gzip2 -f -o tolink.gz2 t", "", 0, "", "", {{"old.gz2", hex("66")}}},
        {"the input is never its own output", "gzip2 -f -o t t", "", 1,
         "zorbaton: t: is the input; it is never replaced by its own output\n", "", {{"t", hex("00 01 02 01")}}},
        {"nor through a link", "gzip2 -f -o tlink t", "", 1,
         "zorbaton: tlink: is the input; it is never replaced by its own output\n", "", {{"t", hex("00 01 02 01")}}},
        {"nor through a hard link", "gzip2 -f -o thard t", "", 1,
         "zorbaton: thard: is the input; it is never replaced by its own output\n", "", {{"t", hex("00 01 02 01")}}},
        {"nor a damaged archive", "ungzip2 -f -o damaged.gz2 damaged.gz2", "", 1,
         "zorbaton: damaged.gz2: is the input; it is never replaced by its own output\n", "", {{"damaged.gz2", hex("0A")}}},
        {"and the next files still go", "gzip2 -f same one", "", 1,
         "zorbaton: same.gz2: is the input; it is never replaced by its own output\n", "",
         {{"same", hex("01")}, {"one.gz2", hex("03")}}},
        {"-o keeps an existing file", "gzip2 -o old.gz2 t", "", 1, "zorbaton: old.gz2: already exists; -f replaces it\n", "",
         {{"old.gz2", hex("FF FF")}}},
        {"-o onto a device", "gzip2 -o {null} t", "", 0, "", "", {{"t.gz2", absent}}},
        {"a leading + in the number", "factorial +5", "", 0, "", "120\n", {}},
        {"a name for a descriptor", "gzip2 /proc/self/fd/0", text(hex("00 01 02 01")), 0, "", text(hex("66")), {}},
        {"-t over several streams", "ungzip2 -t /dev/fd/3 /dev/fd/4 3<p.gz2 4<damaged.gz2", "", 1,
         "zorbaton: /dev/fd/4: архив поврежден\n", "", {}},
        {"the factorial's -o that cannot be written", "factorial -o nowhere/f 5", "", 1,
         "zorbaton: nowhere/f: ошибка записи файла: No such file or directory\n", "", {}},
        {"a dangling link where the output goes is kept", "gzip2 two", "", 1,
         "zorbaton: two.gz2: already exists; -f replaces it\n", "", {{"gone", absent}}},
        {"and replaced with -f, its target never made", "gzip2 -f two", "", 0, "", "", {{"two.gz2", hex("03")}, {"gone", absent}}},
        {"-o through a relative link in another folder", "gzip2 -f -o sub/rel t", "", 0, "", "",
         {{"relt", hex("66")}, {"sub/relt", absent}}},
        {"-o onto a folder", "gzip2 -o folder t", "", 1, "zorbaton: folder: ошибка записи файла: Is a directory\n", "", {}},
        {"-f -o onto a folder", "gzip2 -f -o folder t", "", 1, "zorbaton: folder: ошибка записи файла: Is a directory\n", "", {}},
        {"-o onto standard output", "gzip2 -o /dev/stdout t", "", 0, "", text(hex("66")), {}},
        {"-o onto standard output that appends", "gzip2 -o /dev/stdout t >> log", "", 0, "", "", {{"log", hex("FF 66")}}},
        {"by any name for it, and the factorial too", "factorial -o /proc/self/fd/1 5 >> log", "", 0, "", "",
         {{"log", Bytes{0xFF, '1', '2', '0'}}}},
        {"a refused input leaves it as it was", "gzip2 -o /dev/fd/1 bad >> log", "", 1, "zorbaton: bad: 0-2\n", "",
         {{"log", hex("FF")}}},
        {"a descriptor onto a file that stands is kept", "gzip2 -o /dev/stdout t 1<> log", "", 1,
         "zorbaton: /dev/stdout: already exists; -f replaces it\n", "", {{"log", hex("FF")}}},
        {"and written with -f once whole", "gzip2 -f -o /dev/stdout t 1<> old.gz2", "", 0, "", "", {{"old.gz2", hex("66")}}},
        {"-f -o through a link keeps its file when the input is refused", "gzip2 -f -o tolink.gz2 bad", "", 1,
         "zorbaton: bad: 0-2\n", "", {{"old.gz2", hex("FF FF")}}},
        {"-c never into the input itself", "ungzip2 -c p.gz2 >> p.gz2", "", 1,
         "zorbaton: (standard output): is the input; it is never replaced by its own output\n", "", {{"p.gz2", hex("66")}}},
        {"nor from standard input", "gzip2 < one >> one", "", 1,
         "zorbaton: (standard output): is the input; it is never replaced by its own output\n", "", {{"one", hex("01")}}},
        {"the reason of a full disk", "gzip2 -o {full} t", "", 1,
         "zorbaton: {full}: ошибка записи файла: No space left on device\n", "", {}},
        {"a failed write names the output", "gzip2 -o nowhere/x t", "", 1,
         "zorbaton: nowhere/x: ошибка записи файла: No such file or directory\n", "", {}},
        {"-t on a sound file", "ungzip2 -t p", "", 0, "", "", {{"p.out", absent}}},
        {"-t on a damaged file", "ungzip2 --test damaged", "", 1, "zorbaton: damaged.gz2: архив поврежден\n", "",
         {{"damaged.out", absent}}},
        {"-t on a damaged block", "ungzip3 -t empty.gz3", "", 1, "zorbaton: empty.gz3: архив поврежден\n", "", {}},
        {"-l", "ungzip2 -l p", "", 0, "", listHeader + "                  1                   4  75.0% p.out\n", {{"p.out", absent}}},
        {"-l of a rank", "ungzip4 -l perm", "", 0, "", listHeader + "                  1                 256  99.6% perm.out\n", {}},
        {"-l with totals", "ungzip2 -l p p.gz2", "", 0, "",
         listHeader + "                  1                   4  75.0% p.out\n" + "                  1                   4  75.0% p.out\n" +
             "                  2                   8  75.0% (totals)\n",
         {}},
        {"a block", "gzip3 block", "", 0, "", "", {{"block.gz3", packedBlockOf5()}}},
        {"a block restored", "ungzip3 -c block5.gz3", "", 0, "", text(blockOf5()), {}},
        {"no block", "gzip3 t", "", 1, "zorbaton: t: нужен блок из 256 слов\n", "", {{"t.gz3", absent}}},
        {"a permutation", "gzip4 -f perm", "", 0, "", "", {{"perm.gz4", hex("00")}}},
        {"a rank", "ungzip4 perm", "", 0, "", "", {{"perm.out", identity()}}},
        {"the factorial", "factorial 10", "", 0, "", "3628800\n", {}},
        {"a negative factorial", "factorial -5", "", 0, "", "1\n", {}},
        {"the factorial to a file", "factorial -o f.txt 25", "", 0, "", "",
         {{"f.txt", Bytes{'1', '5', '5', '1', '1', '2', '1', '0', '0', '4', '3', '3', '3', '0', '9', '8', '5', '9', '8', '4', '0', '0', '0', '0', '0', '0'}}}},
        {"the factorial says ok when asked", "factorial -v -o f.txt 3", "", 0, "zorbaton: f.txt: ok\n", "", {{"f.txt", Bytes{'6'}}}},
        {"the factorial keeps a file", "factorial -o old 3", "", 1, "zorbaton: old: already exists; -f replaces it\n", "",
         {{"old", hex("01")}}},
        {"n out of range", "factorial 8388609", "", 1, "zorbaton: 8388609: n вне диапазона\n", "", {}},
        {"n far out of range", "factorial -99999999999999", "", 1, "zorbaton: -99999999999999: n вне диапазона\n", "", {}},
    };
    // One folder per case, filled with the same files each time. A file added below is seen by all
    // the cases, so its name must not be one that some case expects to be absent or to be made by
    // the run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The four bytes 00 01 02 01 and the one byte 66 are a pair: "t" is the unpacked side,
        // "p.gz2" below is the packed side, and the cases check both directions against them.
        putFile(dir / "t", hex("00 01 02 01"));
        // A file whose name reads as an option. It is reached by the case that puts "--" before
        // it; without that, -v would be taken as the verbose option and the program would read
        // standard input.
        putFile(dir / "-v", hex("00 01 02 01"));
        putFile(dir / "p.gz2", hex("66"));
        putFile(dir / "old", hex("01"));
        // Packing "old" gives 03, so FF FF tells the two results apart: still FF FF means the
        // output was kept, 03 or 66 means it was written.
        putFile(dir / "old.gz2", hex("FF FF"));
        // The byte 03 is what gets this input refused with the message "0-2". It comes second,
        // after a good byte, so the refusal has to hold when part of the input has already been
        // read.
        putFile(dir / "bad", hex("00 03"));
        putFile(dir / "one", hex("01"));
        putFile(dir / "damaged.gz2", hex("0A"));
        putFile(dir / "broken.gz2", hex("0A"));
        // Restoring the damaged stream would write the single byte 00. Having 01 02 here shows
        // which happened: kept without -f, replaced by 00 with it, although the status is 1 both
        // times.
        putFile(dir / "broken.out", hex("01 02"));
        putFile(dir / "block", blockOf5());
        putFile(dir / "block5.gz3", packedBlockOf5());
        putFile(dir / "perm", identity());
        putFile(dir / "perm.gz4", hex("00"));
        putFile(dir / "empty.gz3", {});
        // A dangling link: nothing creates target.gz2. Plain opening for writing would follow the
        // link and create the target, which the case with link.gz2 rules out even under -f.
        std::filesystem::create_symlink("target.gz2", dir / "link.gz2");
        std::filesystem::create_symlink("old.gz2", dir / "tolink.gz2");
        std::filesystem::create_directory(dir / "folder");
        putFile(dir / "two", hex("01"));
        // This dangling link stands where the default output of "two" goes. Without -f the link
        // counts as an existing output although nothing is at its end; with -f the link itself
        // gives way to a regular result and "gone" still does not appear.
        std::filesystem::create_symlink("gone", dir / "two.gz2");
        std::filesystem::create_directory(dir / "sub");
        // A relative link is resolved from the folder that holds it, so sub/rel leads to relt at
        // the top. The case expects the bytes there and no sub/relt, which would appear if the
        // output were placed beside the link instead.
        std::filesystem::create_symlink("../relt", dir / "sub/rel");
        putFile(dir / "relt", hex("FF"));
        std::filesystem::create_symlink("t", dir / "tlink");
        // A hard link has a path of its own and is no symbolic link, so comparing names, even
        // resolved ones, cannot show that it is the input. It takes the identity of the file
        // itself, its device and inode.
        std::filesystem::create_hard_link(dir / "t", dir / "thard");
        putFile(dir / "same", hex("01"));
        // Here the default output name, same.gz2, is already the input under another name. With -f
        // the program must refuse this file, leave its 01 alone and still go on to pack "one".
        std::filesystem::create_hard_link(dir / "same", dir / "same.gz2");
        // The byte FF marks what stood in the log before. After an append the log must read FF 66;
        // 66 alone would mean that the file had been cut or replaced.
        putFile(dir / "log", hex("FF"));
        // A slip that replaced a device harms only the test's own.
        const Outcome run = zorbaton(dir, withDevices(dir, c.args), c.input);
        // lstat looks at the entry itself, so a link or a regular file put in a device's place
        // does not pass for the device. A device that could not be found is passed over.
        for (const char* device : {"null", "full"}) {
            struct stat st {};
            if (::lstat((dir / device).c_str(), &st) == 0) {
                EXPECT_TRUE(S_ISCHR(st.st_mode)) << device << " is no device now";
            }
        }
        EXPECT_EQ(run.status, c.status);
        // The expected text gets the same replacement as the arguments, since the message for
        // {full} names the output by the path it was given.
        EXPECT_EQ(run.err, withDevices(dir, c.err));
        EXPECT_EQ(run.out, c.out);
        // The files are looked at after the streams, and with EXPECT rather than ASSERT, so one
        // wrong case reports everything that differs and the cases after it still run.
        for (const auto& [file, bytes] : c.files) {
            if (bytes)
                EXPECT_EQ(getFile(dir / file), *bytes) << file;
            else
                EXPECT_FALSE(exists(dir / file)) << file;
        }
    }
    // Compared with the state before the cases and not with "no such file", so a leftover from
    // elsewhere does not fail the test. These are the two names that adding .gz2 or .out to
    // /dev/stdin would give.
    EXPECT_EQ(exists("/dev/stdin.gz2") || exists("/dev/stdin.out"), madeInDevBefore) << "a file was made in /dev";
}

// Anything that is no subcommand, no file and no option of Qt's is a usage error, never
// the window; where the window has no display it says so in one line.
TEST(CommandLine, UsageErrorsAndStrictDispatch)
{
    TempDir dir;
    putFile(dir / "t", hex("00 01 02 01"));
    // The second file exists so that rows such as "gzip2 -c t u" are refused for the number of
    // files and not because one is missing, which would give status 1 instead of 2.
    putFile(dir / "u", hex("00 01 02 01"));
    for (const char* args : {"nosuch t", "help", "ungzip5", "--hlep", "-v gzip2 t", "t u", "gzip2 -x t", "gzip2 --stdot t",
                             "gzip2 -c t u", "gzip2 - -", "gzip2 -o x t u", "gzip2 -o", "gzip2 -c -o x t", "gzip2 -t t",
                             "ungzip2 -t -l t", "gzip2 ''", "ungzip2 ''", "factorial", "factorial 2.5", "factorial 1 2", "factorial abc",
                             "factorial -o", "factorial -c 5", "ungzip2 -l -c t", "ungzip2 -t -c t", "-geometry",
                             "gzip2 -cf t u"}) {
        SCOPED_TRACE(args);
        const Outcome run = zorbaton(dir, args);
        EXPECT_EQ(run.status, 2);
        // The pointer to --help is what is asked of each message, so its wording is free to change
        // here; exact wording is held by the language test below.
        EXPECT_NE(run.err.find("zorbaton --help"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // A wrong command line must be refused as a whole, before any file is touched. For "gzip2
        // -o x t u", a program that met the extra file only after packing the first would leave x
        // behind.
        EXPECT_FALSE(exists(dir / "t.gz2") || exists(dir / "x"));
    }
    // These are good command lines meant for the window: nothing at all, a file, a URL, and
    // options of Qt with and without a file. They end with 1 because the window fails to open, not
    // with 2 as a usage error.
    for (const char* args : {"", "t", "file:///nowhere", "-platform xcb", "-style=fusion t"}) {
        SCOPED_TRACE(args);
        const Outcome run = zorbaton(dir, args);
        EXPECT_EQ(run.status, 1) << "the window, with no display";
        EXPECT_EQ(run.err, "zorbaton: the window cannot open a display (the subcommands need none: zorbaton --help)\n");
    }
    // A file or a folder named like a subcommand leaves the subcommand a subcommand;
    // ./gzip2 names the file.
    putFile(dir / "gzip2", hex("00 01"));
    std::filesystem::create_directory(dir / "ungzip4");
    // Packed bytes on standard output show that the word ran as a filter over the input given
    // here. Had it been taken for the file of that name, the run would have gone to the window, as
    // the one with ./gzip2 does.
    EXPECT_EQ(zorbaton(dir, "gzip2", text(hex("00 01"))).out, text(hex("0E")));
    EXPECT_EQ(zorbaton(dir, "ungzip4", text(hex("00"))).out, text(identity()));
    EXPECT_EQ(zorbaton(dir, "./gzip2").status, 1) << "the window, with no display";
}

TEST(CommandLine, HelpNamesEveryButtonAndVersionTheRelease)
{
    TempDir dir;
    for (const char* args : {"--help", "ungzip3 --help", "factorial -h"}) {
        const Outcome help = zorbaton(dir, args);
        EXPECT_EQ(help.status, 0);
        // The quoted words are captions of buttons. They are looked for in Cyrillic although the
        // rest of the help is in English, so they must not be translated away.
        for (const char* line : {"gzip2 ", "\"gzip2\"", "gzip4 ", "\"Комбинаторика\"", "ungzip4 ", "\"Восстановить\"",
                                 "factorial ", "\"факториал\"", "-f, --force", "-t, --test", "-l, --list"})
            EXPECT_NE(help.out.find(line), std::string::npos) << line;
        // The two spaces in front matter: "gzip2 " alone also occurs inside "ungzip2 ", and the
        // search could then find the wrong line.
        EXPECT_LT(help.out.find("  gzip2 "), help.out.find("  ungzip2 ")) << "in the order of the table";
        std::istringstream lines(help.out);
        std::set<std::size_t> after;  // the column after each button's caption, Cyrillic or not
        for (std::string line; std::getline(lines, line);) {
            std::size_t width = 0;
            // Counts characters, not bytes: a UTF-8 continuation byte has the form 10xxxxxx and is
            // left out. The letter ф is D1 84; D1 counts and 84 does not, so "факториал" is 18
            // bytes but 9 columns.
            for (char ch : line) width += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            EXPECT_LE(width, 80u) << line;
            const std::size_t quote = line.rfind('"');
            // Picks out the table's rows that name a button: indented by two, with a quoted
            // caption and an arrow. Other lines are checked for their width and nothing more.
            if (line.rfind("  ", 0) == 0 && quote != std::string::npos && line.find(" -> ") != std::string::npos) {
                // From the last quote, which closes the caption, to the first character after the
                // padding. Its position is then counted in characters, since padding worked out in
                // bytes would shift the rows with Cyrillic captions to the left.
                const std::size_t text = line.find_first_not_of(' ', quote + 1);
                std::size_t column = 0;
                for (std::size_t i = 0; i < text; ++i) column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
                after.insert(column);
            }
        }
        // One distinct column means that the rows agree. It also fails at 0, when no row was
        // recognised, so a changed table layout cannot slip through unchecked.
        EXPECT_EQ(after.size(), 1u) << "the buttons' column is ragged";
    }
    for (const char* args : {"--version", "--version x", "gzip2 -V", "factorial --version"}) {
        const Outcome version = zorbaton(dir, args);
        EXPECT_EQ(version.status, 0) << args;
        EXPECT_EQ(version.out, std::string("zorbaton ") + ZORBATON_VERSION + "\n") << args;
    }
    EXPECT_EQ(zorbaton(dir, "--help x").out, zorbaton(dir, "--help").out) << "what follows is not looked at";
    // What goes to standard output through stdio is checked as every output is.
    putFile(dir / "p.gz4", Bytes{0});
    // Writes to /dev/full fail with "No space left on device". Text this short may sit in the
    // stdio buffer until it is flushed, so the program has to check the flush at its end, not just
    // each print, to give status 1.
    for (const char* args : {"--help", "--version", "gzip2 --help", "ungzip4 -l p.gz4", "ungzip4 -l p.gz4 p.gz4"}) {
        SCOPED_TRACE(args);
        const std::string command = "cd '" + dir.path().string() + "' && '" + ZORBATON_BINARY + "' " + args + " >/dev/full 2>err";
        const int status = std::system(command.c_str());
        // The status from std::system is a wait status and has to be unpacked first. A child
        // killed by a signal gives -1 here, which cannot be mistaken for the expected 1.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        EXPECT_EQ(text(getFile(dir / "err")), "zorbaton: (standard output): ошибка записи файла: No space left on device\n");
    }
}

// What the README says of the command line, held to what it does: each claim, as the
// README words it (its lines run on as one), with a command that shows it.
TEST(CommandLine, TheReadmesClaimsHold)
{
    std::ifstream file(ZORBATON_README);
    std::string readme;
    // Reading by words turns each run of spaces and line ends into one space. The claims below
    // must therefore be written with single spaces, even where the README pads a comment to line
    // it up.
    for (std::string word; file >> word;) readme += word + " ";
    TempDir dir;
    putFile(dir / "t", hex("00 01 02"));
    putFile(dir / "bad", hex("03"));
    putFile(dir / "d.gz2", hex("0A"));  // no terminator
    // Unlike the first test, these cases share one folder and their order counts: "ungzip2 -f t"
    // restores the t.gz2 that the first case made. A case moved or removed can break a later one.
    const struct {
        const char* claim;
        const char* args;
        int status;
        const char* made;  // a file the command writes, or none
    } cases[] = {
        {"The exit status is 0 when every file ended in \"ok\" with nothing else,", "gzip2 t", 0, "t.gz2"},
        {"1 otherwise (also after \"архив поврежден\", whose \".out\" is still written),", "ungzip2 d.gz2", 1, "d.out"},
        {"1 otherwise", "gzip2 bad t", 1, nullptr},
        {"and 2 for a wrong command line.", "gzip2 -x t", 2, nullptr},
        {"zorbaton ungzip2 a.gz2 # a.out (so does: zorbaton ungzip2 a)", "ungzip2 -f t", 0, "t.out"},
        {"zorbaton ungzip2 -t *.gz2 # -t, --test: restores into nothing; 1 and the message for damage it finds",
         "ungzip2 -t d.gz2", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claim);
        EXPECT_NE(readme.find(c.claim), std::string::npos) << "the README says it no more";
        const Outcome run = zorbaton(dir, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.made != nullptr) {
            EXPECT_TRUE(std::filesystem::exists(dir / c.made));
        }
    }
}

// The command line's own texts come in the user's language where a catalogue holds it,
// English otherwise; the window's messages and the list's columns are the same in both.
TEST(CommandLine, ItsOwnTextsInTheUsersLanguage)
{
    // The catalogue is looked for relative to the built program, in ../share/locale. Without it
    // the Russian texts cannot appear, so the test is skipped rather than failed.
    const std::filesystem::path program = ZORBATON_BINARY;
    if (!std::filesystem::exists(program.parent_path() / "../share/locale/ru/LC_MESSAGES/zorbaton.mo"))
        GTEST_SKIP() << "no catalogue was built (msgfmt, from the package gettext, is missing)";
    TempDir dir;
    putFile(dir / "bad", hex("03"));
    putFile(dir / "p.gz4", Bytes{0});
    // The last two rows hold the same text twice on purpose: a message about a file and the header
    // of the list must not change with the language, so that the same output can be expected under
    // either.
    const struct {
        const char* args;
        std::string english, russian;  // the start of what it says, on standard error or output
    } cases[] = {
        {"-x", "zorbaton: unknown option: -x\nTry 'zorbaton --help'.\n",
         "zorbaton: неизвестный параметр: -x\nПодробнее: «zorbaton --help».\n"},
        {"--help", "usage: zorbaton SUBCOMMAND [OPTIONS] [FILE]...\n",
         "использование: zorbaton ПОДКОМАНДА [ПАРАМЕТРЫ] [ФАЙЛ]...\n"},
        {"gzip2 -o x bad bad", "zorbaton: -o takes one file\n", "zorbaton: -o принимает один файл\n"},
        {"gzip2 bad", "zorbaton: bad: 0-2\n", "zorbaton: bad: 0-2\n"},
        {"ungzip4 -l p.gz4", "         compressed        uncompressed  ratio uncompressed_name\n",
         "         compressed        uncompressed  ratio uncompressed_name\n"},
    };
    ::setenv("LC_ALL", "C.UTF-8", 1);  // which lets LANGUAGE choose
    for (const bool russian : {false, true}) {
        if (russian)
            ::setenv("LANGUAGE", "ru", 1);
        else
            ::unsetenv("LANGUAGE");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.args) + (russian ? " in Russian" : " in English"));
            const Outcome run = zorbaton(dir, c.args);
            // Errors go to standard error, while the help and the list go to standard output, so
            // whichever stream spoke is compared.
            const std::string& said = run.err.empty() ? run.out : run.err;
            // Compares the beginning alone, cut to the length of the expected text, because the
            // help goes on long after its first line. Output shorter than expected still fails, as
            // substr stops at its end.
            EXPECT_EQ(said.substr(0, (russian ? c.russian : c.english).size()), russian ? c.russian : c.english);
        }
    }
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
}

// Under a locale whose charset is not UTF-8 the texts are still UTF-8, the translated ones
// as the window's own messages beside them: one set of bytes, whatever the terminal.
TEST(CommandLine, ItsTextsStayUtf8UnderAnotherCharset)
{
    const std::filesystem::path program = ZORBATON_BINARY;
    if (!std::filesystem::exists(program.parent_path() / "../share/locale/ru/LC_MESSAGES/zorbaton.mo"))
        GTEST_SKIP() << "no catalogue was built (msgfmt, from the package gettext, is missing)";
    TempDir dir;
    const std::string locales = dir / "locales";
    // The locale is built in the test's own folder, to which LOCPATH then points, so the system
    // needs neither to have it installed nor to let the test write to it.
    std::filesystem::create_directory(locales);
    if (std::system(("localedef -i ru_RU -f KOI8-R '" + locales + "/ru_RU.KOI8-R' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no locale of KOI8-R can be made here (localedef, with the package locales)";
    ::setenv("LOCPATH", locales.c_str(), 1);
    ::setenv("LC_ALL", "ru_RU.KOI8-R", 1);
    // Both runs happen while the locale is set. One shows a text from the catalogue, the other a
    // message of the window's, which are the two kinds that must come out in the same encoding.
    const Outcome usage = zorbaton(dir, "-x");
    const Outcome missing = zorbaton(dir, "ungzip2 none");
    ::unsetenv("LC_ALL");
    ::unsetenv("LOCPATH");
    // In KOI8-R a Cyrillic letter is one byte and in UTF-8 two, so a converted text would differ
    // from its first Russian letter on. The comparison stops after the first line, before the
    // pointer to the help.
    const std::string unknown = "zorbaton: неизвестный параметр: -x\n";
    EXPECT_EQ(usage.err.substr(0, unknown.size()), unknown);
    EXPECT_EQ(missing.err, "zorbaton: none.gz2: нет файла\n");
}

// The window is looked for beside the program, but never where another user could have
// put a program under its name: a folder that others may write into, even a sticky one.
TEST(CommandLine, NoWindowStartedFromAFolderOthersWrite)
{
    TempDir dir;
    // The program is copied because it looks for the window beside itself: the permissions under
    // test must be those of a folder this test owns, not of the build folder.
    std::filesystem::copy_file(ZORBATON_BINARY, dir / "zorbaton");
    ::chmod((dir / "zorbaton").c_str(), 0755);
    const std::string script = "#!/bin/sh\ntouch ran\n";
    putFile(dir / "zorbaton-window", Bytes(script.begin(), script.end()));
    ::chmod((dir / "zorbaton-window").c_str(), 0755);
    // In turn: writable by everyone with the sticky bit, writable by the group, and writable by
    // the owner alone. The last must start the window, which shows that the refusals come from the
    // mode and not from a broken setup. The trace prints the modes in decimal, as 1023, 509 and
    // 493.
    for (const mode_t mode : {mode_t{01777}, mode_t{0775}, mode_t{0755}}) {
        SCOPED_TRACE(mode);
        ::chmod(dir.path().c_str(), mode);
        // Clears the trace of the round before, so that "ran" speaks for this mode whatever the
        // order of the modes; removing a file that is not there is no error.
        std::filesystem::remove(dir / "ran");
        const std::string command = "cd '" + dir.path().string() + "' && ./zorbaton 2>err";
        const int status = std::system(command.c_str());
        const bool shared = mode != 0755;
        EXPECT_EQ(exists(dir / "ran"), !shared);
        // The status is asked for just where the window must not start; otherwise the file "ran"
        // is the proof.
        if (shared) {
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        }
    }
    ::chmod(dir.path().c_str(), 0700);
}
