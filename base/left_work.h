#pragma once
// Threads whose work was told to stop and left to end on its own (a cancelled factorial),
// still waited for before the code they run goes away. A library's copy of this list is
// joined as the library is unloaded (dlclose) or the program ends, before its static
// objects are destroyed: a thread left running would go on in code that is no longer there.
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Module1 {

class LeftWork {
public:
    // The list of this program, or of this library: one for each image that includes it.
    static LeftWork& here() { return *list(); }

    // The code goes: waits for every thread kept, and frees the list. Called once, by the
    // library's destructor function, which runs on dlclose before the static objects'
    // destructors and at the program's end after them; a static list would be gone by then.
    static void endAll()
    {
        LeftWork*& l = list();
        if (l == nullptr) return;
        l->joinAll();
        delete std::exchange(l, nullptr);
    }

    // Takes a thread whose work will end on its own; ended is set when it has.
    void keep(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended)
    {
        const std::lock_guard<std::mutex> lock(m_);
        std::erase_if(left_, [](Left& l) {
            if (!l.ended->load(std::memory_order_acquire) || l.owner != ::getpid()) return false;
            l.thread.join();  // it is only leaving: the wait is short
            return true;
        });
        left_.push_back({std::move(thread), std::move(ended), ::getpid()});
    }

    // Waits for every thread kept; those a fork's parent left are not this process's.
    void joinAll()
    {
        std::vector<Left> left;
        {
            const std::lock_guard<std::mutex> lock(m_);
            left.swap(left_);
        }
        for (Left& l : left)
            if (l.owner == ::getpid())
                l.thread.join();
            else
                (void)new std::thread(std::move(l.thread));  // never joined, never freed
    }

private:
    static LeftWork*& list()
    {
        static LeftWork* made = new LeftWork;
        return made;
    }

    struct Left {
        std::thread thread;
        std::shared_ptr<const std::atomic<bool>> ended;
        pid_t owner;
    };
    std::mutex m_;
    std::vector<Left> left_;
};

}  // namespace Module1
