// Names as messages show them: as they are, unless a control character would act on the
// terminal; then the whole name in the shell's $'...' quoting, which pastes back.
#include "cli/shown_name.h"

#include <gtest/gtest.h>

TEST(ShownName, QuotesWhatWouldActOnATerminal)
{
    const struct {
        std::string name, shown;
    } cases[] = {
        {"plain.gz2", "plain.gz2"},
        {"a\\b 'c'", "a\\b 'c'"},  // nothing to act on: left as it is
        {"имя", "имя"},
        {"x\ny", "$'x\\ny'"},
        {"tab\there", "$'tab\\there'"},
        {"del\x7F", "$'del\\x7F'"},
        {"esc\x1B[2J", "$'esc\\x1B[2J'"},
        {"c1\xC2\x9B" "2J", "$'c1\\xC2\\x9B2J'"},  // CSI, two bytes in UTF-8
        {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},          // U+00A0 is no control
        {"back\\slash\x01 'q'", "$'back\\\\slash\\x01 \\'q\\''"},
    };
    for (const auto& c : cases) EXPECT_EQ(shownName(c.name), c.shown) << c.shown;
}

TEST(ShownName, WidthCountsCharactersNotBytes)
{
    EXPECT_EQ(shownWidth("gzip2"), 5u);
    EXPECT_EQ(shownWidth("\"Комбинаторика\""), 15u);
    EXPECT_EQ(shownWidth(""), 0u);
}
