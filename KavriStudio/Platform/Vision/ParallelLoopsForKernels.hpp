#pragma once

#include <cstddef>

namespace kavri::vision::detail {

// How many parallel loops the kernels have run on the scheduler so far: a kernel run that leaves
// it unchanged ran on the thread pool library's own threads.
std::size_t parallelLoopsRun();

}  // namespace kavri::vision::detail
