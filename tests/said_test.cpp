// The command line's texts in the user's language: every text of the table has its
// Russian in the catalogue that the build made, and the list's columns stay English for
// the programs that read them.
#include "cli/said.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Module1;

TEST(Said, EveryTextHasItsRussianButTheListsColumns)
{
    const std::filesystem::path locales = ZORBATON_LOCALES;
    if (!std::filesystem::exists(locales / "ru/LC_MESSAGES/zorbaton.mo"))
        GTEST_SKIP() << "no catalogue was built (msgfmt, from the package gettext, is missing)";
    // C.UTF-8, which every Debian has, lets LANGUAGE choose the language.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    ::setenv("LANGUAGE", "ru", 1);
    speakTheUsersLanguage(locales.string());
    for (int k = 0; k <= static_cast<int>(Said::listTotals); ++k) {
        const auto s = static_cast<Said>(k);
        SCOPED_TRACE(textOf(s));
        const bool column = s == Said::listCompressed || s == Said::listUncompressed || s == Said::listRest ||
                            s == Said::listTotals;
        if (column)
            EXPECT_STREQ(said(s), textOf(s));
        else
            EXPECT_STRNE(said(s), textOf(s)) << "no Russian in app/cli/po/ru.po";
    }
    ::unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C");
    EXPECT_STREQ(said(Said::tryHelp), "Try 'zorbaton --help'.") << "English outside the user's language";
}
