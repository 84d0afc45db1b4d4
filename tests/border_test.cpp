// The C API's border with a fault of the library's own: what comes up to it as anything
// but memory that could not be had is ZORBATON_INTERNAL, never "не хватает памяти", and a
// stream that met one says so to every later call.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/test_switches.h"
#include "support/switches.h"
#include "zorbaton.h"

using namespace Module1;

namespace {

int keep(void* user, const void* data, std::size_t size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(user);
    out->insert(out->end(), static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
    return 0;
}

}  // namespace

TEST(Border, AFaultInsideIsNoLackOfMemory)
{
    const unsigned char input[] = {0, 1, 2, 1};
    std::vector<unsigned char> out(64);
    std::size_t written = 1;
    {
        const Switched<bool> broken(breakInside, true, false);
        EXPECT_EQ(zorbaton_pack(ZORBATON_GZ2, input, sizeof input, out.data(), out.size(), &written, 1), ZORBATON_INTERNAL);
        EXPECT_EQ(written, 0u);
        std::vector<unsigned char> streamed;
        zorbaton_stream* s = zorbaton_pack_new(ZORBATON_GZ2, keep, &streamed);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(zorbaton_feed(s, input, sizeof input), ZORBATON_INTERNAL);
        breakInside(false);
        EXPECT_EQ(zorbaton_finish(s), ZORBATON_INTERNAL) << "the stream went on after a fault";
        zorbaton_free(s);
    }
    EXPECT_STREQ(zorbaton_message(ZORBATON_INTERNAL), "внутренняя ошибка библиотеки");
    EXPECT_EQ(zorbaton_pack(ZORBATON_GZ2, input, sizeof input, out.data(), out.size(), &written, 1), ZORBATON_OK);
    EXPECT_EQ(written, 1u);
}
