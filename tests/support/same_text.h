#pragma once
// Two texts compared as EXPECT_EQ would, but where they differ only the place is shown:
// a factorial's digits printed whole would put megabytes into the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

inline ::testing::AssertionResult sameText(const std::string& got, const std::string& want)
{
    if (got == want) return ::testing::AssertionSuccess();
    const std::size_t at = static_cast<std::size_t>(std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), want.size())), want.begin()).first - got.begin());
    const std::size_t from = at < 20 ? 0 : at - 20;
    return ::testing::AssertionFailure() << "the texts differ at " << at << " (of " << got.size() << " and " << want.size()
                                         << " bytes): \"" << got.substr(from, 40) << "\" where \"" << want.substr(from, 40)
                                         << "\" was expected";
}
