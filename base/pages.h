#pragma once
// A block of memory on pages of its own: mapped when it is made and given back to the
// system when it goes, whatever malloc would keep of it in its arenas; on huge pages
// where the system gives them on advice, for blocks that are walked a long stride at a
// time, where 4 KiB pages would cost a TLB miss per value.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace Module1 {

template <class T>
class Pages {
public:
    explicit Pages(std::size_t count)
    {
        if (count == 0) return;
        if (count > SIZE_MAX / sizeof(T) - huge) throw std::bad_alloc();
        bytes_ = (count * sizeof(T) + huge - 1) / huge * huge;
        // Mapped a huge page longer, and cut to start at a huge page's edge.
        void* map = mmap(nullptr, bytes_ + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) throw std::bad_alloc();
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(map), start = (at + huge - 1) / huge * huge;
        if (start != at) munmap(map, start - at);
        if (huge - (start - at) != 0) munmap(reinterpret_cast<void*>(start + bytes_), huge - (start - at));
        data_ = reinterpret_cast<T*>(start);
#ifdef MADV_HUGEPAGE
        madvise(data_, bytes_, MADV_HUGEPAGE);  // advice: where it is not taken, small pages serve
#endif
    }
    ~Pages()
    {
        if (data_ != nullptr) munmap(data_, bytes_);
    }
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;
    Pages(Pages&& other) noexcept : data_(other.data_), bytes_(other.bytes_) { other.data_ = nullptr; }
    Pages& operator=(Pages&& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(bytes_, other.bytes_);
        return *this;
    }

    T* get() const { return data_; }

private:
    static constexpr std::size_t huge = std::size_t{2} << 20;
    T* data_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace Module1
