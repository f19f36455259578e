#pragma once

#include <xmmintrin.h>

#include <cstddef>

namespace kavri::vision::detail {

// Flush-to-zero and denormals-are-zero while it lives (when `set`), as the network kernels ask.
class DenormalsOff {
public:
    explicit DenormalsOff(bool set = true) : saved_(_mm_getcsr()), set_(set) {
        if (set_) _mm_setcsr(saved_ | 0x8040u);
    }
    ~DenormalsOff() {
        if (set_) _mm_setcsr(saved_);
    }
    DenormalsOff(const DenormalsOff&) = delete;
    DenormalsOff& operator=(const DenormalsOff&) = delete;

private:
    unsigned saved_;
    bool set_;
};

// How many parallel loops the kernels have run on the scheduler so far: a kernel run that leaves
// it unchanged ran on the thread pool library's own threads.
std::size_t parallelLoopsRun();

}  // namespace kavri::vision::detail
