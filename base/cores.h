#pragma once
// The threads that one owner's work may run on, such as a stream's: a budget, and a crew
// that is made only when work of more than one piece comes, grows to as many threads as
// the work has pieces (so that a small file starts few threads or none), and goes when
// the owner is done with it.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>

#include "base/worker.h"

namespace Module1 {

class Cores {
public:
    // The budget: at least 1, at most the cores the process may run on. Between runs only.
    void set(unsigned threads)
    {
        crew_.reset();
        parts_ = std::clamp(threads, 1u, machineParts());
    }
    unsigned parts() const { return parts_; }

    // part(0) to part(pieces - 1), side by side as far as the budget goes.
    void run(std::size_t pieces, const std::function<void(unsigned)>& part)
    {
        assert(pieces <= std::numeric_limits<unsigned>::max());  // each is named by an unsigned
        if (pieces <= 1 || parts_ == 1) {
            for (std::size_t k = 0; k < pieces; ++k) part(static_cast<unsigned>(k));
            return;
        }
        if (!crew_) crew_ = std::make_unique<Crew>(1);
        crew_->grow(static_cast<unsigned>(std::min<std::size_t>(pieces, parts_)));
        crew_->run(static_cast<unsigned>(pieces), part);
    }

    // Ends the threads; the next run that needs them starts them again.
    void release() { crew_.reset(); }

private:
    std::unique_ptr<Crew> crew_;
    unsigned parts_ = 1;
};

}  // namespace Module1
