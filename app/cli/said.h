#pragma once
// The command line's own texts, each by name, with its text byte for byte in one table,
// as app/shared/messages.h holds the window's. The library's statuses and the window's
// messages bring their own texts; these are the command line's alone: its usage, its
// help, what it says of a wrong command line and of the window it starts. A text that
// goes before a name or a reason ends in ": ". They are English; said() gives them in the
// user's language where po/ holds it.
#include <string>

namespace Module1 {

enum class Said {
    tryHelp,              // after a usage error
    helpUsage,            // the help: its usage lines, then a line for each subcommand
    helpFactorialDigits,  // the factorial's line, after its subcommand and button
    helpOrFile,           // a restoring line's input, after the packed file's suffix
    helpFile,             // a file in the help's lines
    helpRest,             // the help: the options, the messages, the exit statuses
    joinedOutputs,        // -c with more than one packed output
    binaryToTerminal,
    packedFromTerminal,
    isTheInput,           // an output that would replace its own input
    standardOutput,       // the name that standard output is shown by
    alreadyExists,
    notAWholeNumber,      // before the argument
    needsAValue,          // after a window option's name
    unknownOption,        // before the option
    noSuchSubcommand,     // before the word
    factorialOptions,
    factorialOneNumber,
    restoringOnly,        // before the subcommand that -t or -l came with
    testOrList,
    testOrListNoStdout,
    outputAlone,
    outputOneFile,
    emptyName,
    threadsNeed,
    longOutputNeedsFile,
    outputNeedsFile,
    windowMissing,
    windowFails,          // before the system's reason
    listCompressed,       // the list's columns
    listUncompressed,
    listRest,
    listTotals,  // the last: said_test reads every text up to it
};

constexpr const char* textOf(Said s)
{
    switch (s) {
    case Said::tryHelp: return "Try 'zorbaton --help'.";
    case Said::helpUsage:
        return "usage: zorbaton SUBCOMMAND [OPTIONS] [FILE]...\n"
               "       zorbaton factorial [-o FILE] N\n"
               "       zorbaton [FILE]    the window, with FILE in the box of its format\n\n"
               "Each subcommand does what its button in the window does:\n";
    case Said::helpFactorialDigits: return "N -> the digits of N!";
    case Said::helpOrFile: return " (or FILE)";
    case Said::helpFile: return "FILE";
    case Said::helpRest:
        return "\nWith no FILE, or with -, standard input goes to standard output. The input is\n"
               "always kept, and an existing output is replaced only with -f.\n\n"
               "Options:\n"
               "  -c, --stdout       write to standard output\n"
               "  -o, --output=FILE  write to FILE (one FILE, or the factorial's digits)\n"
               "  -f, --force        replace existing outputs; binary data to or from a terminal\n"
               "  -k, --keep         keep the input (it always is)\n"
               "  -t, --test         restoring: check each FILE for the damage that can be\n"
               "                     found (most cannot: keep a checksum), write nothing\n"
               "  -l, --list         restoring: the packed and restored size of each FILE\n"
               "  -q, --quiet        say nothing but usage errors\n"
               "  -v, --verbose      say \"ok\" for every file done\n"
               "  -T, --threads=N    work on N threads; 0, the default, is every core\n"
               "  -h, --help         this text\n"
               "  -V, --version      the version\n\n"
               "Messages are those of the window, as \"zorbaton: FILE: message\", with the\n"
               "system's reason after a failed read or write. A file that fails is left\n"
               "unwritten and the next ones still go. Exit status: 0 when every file ended in\n"
               "\"ok\" and nothing else, 1 otherwise, 2 for a wrong command line.\n";
    case Said::joinedOutputs: return "packed files cannot be joined: one file at a time to standard output";
    case Said::binaryToTerminal: return "binary data is not written to a terminal; -f writes it";
    case Said::packedFromTerminal: return "packed data is not read from a terminal; -f reads it";
    case Said::isTheInput: return "is the input; it is never replaced by its own output";
    case Said::standardOutput: return "(standard output)";
    case Said::alreadyExists: return "already exists; -f replaces it";
    case Said::notAWholeNumber: return "not a whole number: ";
    case Said::needsAValue: return " needs a value";
    case Said::unknownOption: return "unknown option: ";
    case Said::noSuchSubcommand: return "no such subcommand: ";
    case Said::factorialOptions: return "factorial takes -o, -f, -q and -v only";
    case Said::factorialOneNumber: return "factorial takes one number";
    case Said::restoringOnly: return "-t and -l go with a restoring subcommand, not ";
    case Said::testOrList: return "-t and -l do not go together";
    case Said::testOrListNoStdout: return "-t and -l write no output: no -c with them";
    case Said::outputAlone: return "-o names the only output: no -c, -t or -l with it";
    case Said::outputOneFile: return "-o takes one file";
    case Said::emptyName: return "an empty name is no file";
    case Said::threadsNeed: return "-T needs a number of threads (0 for every core)";
    case Said::longOutputNeedsFile: return "--output needs a file";
    case Said::outputNeedsFile: return "-o needs a file";
    case Said::windowMissing:
        return "the window is not installed (it comes with the package zorbaton); the subcommands need none: "
               "zorbaton --help";
    case Said::windowFails: return "the window cannot be started: ";
    case Said::listRest: return "ratio uncompressed_name";
    case Said::listCompressed: return "compressed";
    case Said::listUncompressed: return "uncompressed";
    case Said::listTotals: return "(totals)";
    }
    return "";
}

// The text in the user's language, by the catalogue of the command line's texts; textOf's
// where there is none. The list's columns stay as they are, for the programs that read them.
const char* said(Said s);

// Takes the user's language for the command line's texts and the system's reasons, from
// the catalogues in the folder 'locales', as gettext finds them (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG). Only the characters and the messages follow the locale: numbers are
// written as they always are.
void speakTheUsersLanguage(const std::string& locales);

}  // namespace Module1
