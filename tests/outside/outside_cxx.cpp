// A C++ program that links libzorbaton.a and uses, of its own, what the library's inside
// uses of the C++ library too (shared pointers, threads, function-local statics): each keeps
// its own, and both work.
#include <zorbaton.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

int main()
{
    const auto shared = std::make_shared<int>(7);
    std::size_t digits = 0;
    std::thread t([&] {
        zorbaton_factorial(
            20000, 0, [](void* user, const void*, std::size_t size) { return *static_cast<std::size_t*>(user) += size, 0; },
            &digits, nullptr, nullptr);
    });
    t.join();
    const unsigned char values[] = {0, 1, 2, 1};
    unsigned char packed[4];
    std::size_t written = 0;
    if (zorbaton_pack(ZORBATON_GZ2, values, sizeof values, packed, sizeof packed, &written, 1) != ZORBATON_OK ||
        written != 1 || packed[0] != 0x66 || digits != 77338 || *shared != 7) {
        std::puts("outside C++: wrong");
        return 1;
    }
    std::puts("outside C++: ok");
    return 0;
}
