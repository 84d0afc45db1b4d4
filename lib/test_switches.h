#pragma once
// The library's switch that tests turn, and nothing else uses: every codec call throws a
// logic error while broken, as a fault of the library's own would.

#ifdef ZORBATON_TEST_SWITCHES  // built with the tests alone
namespace Module1 {

void breakInside(bool broken);

}  // namespace Module1
#endif
