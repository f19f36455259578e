// The parallel loops XNNPACK's kernels ask of their thread pool, run on oneTBB's scheduler.
//
// XNNPACK shares each operator's tiles out through these functions. Defined here, in the module
// that runs the networks, they take the place of the thread pool library's (the module is looked
// in for symbols before the libraries it loads), so that network passes share the cores with the
// rest of the work on one scheduler: parts are taken by whichever thread is free, and a pass on a
// busy machine is not held up waiting for every thread of a pool of its own to be scheduled.

#include <pthreadpool.h>

#include <atomic>
#include <cstddef>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "Platform/Vision/ParallelLoopsForKernels.hpp"

namespace kavri::vision::detail {

namespace {

std::atomic<std::size_t> loopsRun{0};

std::size_t tiles(std::size_t range, std::size_t tile) { return tile == 0 ? 0 : (range + tile - 1) / tile; }

// Runs body(index) for every index below count, shared out among the scheduler's threads.
template <typename Body>
void forEachIndex(std::size_t count, std::uint32_t flags, Body&& body) {
    loopsRun.fetch_add(1, std::memory_order_relaxed);
    if (count == 0) return;
    if (count == 1) {
        DenormalsOff off((flags & PTHREADPOOL_FLAG_DISABLE_DENORMALS) != 0);
        body(std::size_t(0));
        return;
    }
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count), [&](const tbb::blocked_range<std::size_t>& r) {
        DenormalsOff off((flags & PTHREADPOOL_FLAG_DISABLE_DENORMALS) != 0);
        for (std::size_t i = r.begin(); i != r.end(); ++i) body(i);
    });
}

}  // namespace

std::size_t parallelLoopsRun() { return loopsRun.load(std::memory_order_relaxed); }

}  // namespace kavri::vision::detail

using kavri::vision::detail::forEachIndex;
using kavri::vision::detail::tiles;

// Exported whatever the build's default visibility, so that the kernels' calls reach them.
#define KAVRI_KERNEL_LOOP extern "C" __attribute__((visibility("default")))


KAVRI_KERNEL_LOOP size_t pthreadpool_get_threads_count(pthreadpool_t) { return std::size_t(tbb::this_task_arena::max_concurrency()); }

KAVRI_KERNEL_LOOP void pthreadpool_parallelize_1d(pthreadpool_t, pthreadpool_task_1d_t function, void* context, size_t range, uint32_t flags) {
    forEachIndex(range, flags, [&](std::size_t i) { function(context, i); });
}

KAVRI_KERNEL_LOOP void pthreadpool_parallelize_1d_tile_1d(pthreadpool_t, pthreadpool_task_1d_tile_1d_t function, void* context, size_t range,
                                        size_t tile, uint32_t flags) {
    forEachIndex(tiles(range, tile), flags, [&](std::size_t t) {
        const std::size_t start = t * tile;
        function(context, start, std::min(tile, range - start));
    });
}

KAVRI_KERNEL_LOOP void pthreadpool_parallelize_2d(pthreadpool_t, pthreadpool_task_2d_t function, void* context, size_t range_i, size_t range_j,
                                uint32_t flags) {
    forEachIndex(range_i * range_j, flags, [&](std::size_t n) { function(context, n / range_j, n % range_j); });
}

KAVRI_KERNEL_LOOP void pthreadpool_parallelize_2d_tile_1d(pthreadpool_t, pthreadpool_task_2d_tile_1d_t function, void* context, size_t range_i,
                                        size_t range_j, size_t tile_j, uint32_t flags) {
    const std::size_t tj = tiles(range_j, tile_j);
    forEachIndex(range_i * tj, flags, [&](std::size_t n) {
        const std::size_t j = n % tj * tile_j;
        function(context, n / tj, j, std::min(tile_j, range_j - j));
    });
}

KAVRI_KERNEL_LOOP void pthreadpool_parallelize_2d_tile_2d(pthreadpool_t, pthreadpool_task_2d_tile_2d_t function, void* context, size_t range_i,
                                        size_t range_j, size_t tile_i, size_t tile_j, uint32_t flags) {
    const std::size_t ti = tiles(range_i, tile_i), tj = tiles(range_j, tile_j);
    forEachIndex(ti * tj, flags, [&](std::size_t n) {
        const std::size_t i = n / tj * tile_i, j = n % tj * tile_j;
        function(context, i, j, std::min(tile_i, range_i - i), std::min(tile_j, range_j - j));
    });
}

KAVRI_KERNEL_LOOP void pthreadpool_parallelize_3d(pthreadpool_t, pthreadpool_task_3d_t function, void* context, size_t range_i, size_t range_j,
                                size_t range_k, uint32_t flags) {
    forEachIndex(range_i * range_j * range_k, flags, [&](std::size_t n) {
        const std::size_t k = n % range_k, ij = n / range_k;
        function(context, ij / range_j, ij % range_j, k);
    });
}

KAVRI_KERNEL_LOOP void pthreadpool_parallelize_3d_tile_2d(pthreadpool_t, pthreadpool_task_3d_tile_2d_t function, void* context, size_t range_i,
                                        size_t range_j, size_t range_k, size_t tile_j, size_t tile_k, uint32_t flags) {
    const std::size_t tj = tiles(range_j, tile_j), tk = tiles(range_k, tile_k);
    forEachIndex(range_i * tj * tk, flags, [&](std::size_t n) {
        const std::size_t k = n % tk * tile_k, rest = n / tk;
        const std::size_t j = rest % tj * tile_j, i = rest / tj;
        function(context, i, j, k, std::min(tile_j, range_j - j), std::min(tile_k, range_k - k));
    });
}

KAVRI_KERNEL_LOOP void pthreadpool_parallelize_4d(pthreadpool_t, pthreadpool_task_4d_t function, void* context, size_t range_i, size_t range_j,
                                size_t range_k, size_t range_l, uint32_t flags) {
    forEachIndex(range_i * range_j * range_k * range_l, flags, [&](std::size_t n) {
        const std::size_t l = n % range_l, k = n / range_l % range_k, j = n / range_l / range_k % range_j;
        function(context, n / range_l / range_k / range_j, j, k, l);
    });
}

KAVRI_KERNEL_LOOP void pthreadpool_parallelize_4d_tile_2d(pthreadpool_t, pthreadpool_task_4d_tile_2d_t function, void* context, size_t range_i,
                                        size_t range_j, size_t range_k, size_t range_l, size_t tile_k, size_t tile_l,
                                        uint32_t flags) {
    const std::size_t tk = tiles(range_k, tile_k), tl = tiles(range_l, tile_l);
    forEachIndex(range_i * range_j * tk * tl, flags, [&](std::size_t n) {
        const std::size_t l = n % tl * tile_l, k = n / tl % tk * tile_k, ij = n / tl / tk;
        function(context, ij / range_j, ij % range_j, k, l, std::min(tile_k, range_k - k), std::min(tile_l, range_l - l));
    });
}

KAVRI_KERNEL_LOOP void pthreadpool_parallelize_5d(pthreadpool_t, pthreadpool_task_5d_t function, void* context, size_t range_i, size_t range_j,
                                size_t range_k, size_t range_l, size_t range_m, uint32_t flags) {
    forEachIndex(range_i * range_j * range_k * range_l * range_m, flags, [&](std::size_t n) {
        const std::size_t m = n % range_m, l = n / range_m % range_l, k = n / range_m / range_l % range_k;
        const std::size_t ij = n / range_m / range_l / range_k;
        function(context, ij / range_j, ij % range_j, k, l, m);
    });
}

KAVRI_KERNEL_LOOP void pthreadpool_parallelize_5d_tile_2d(pthreadpool_t, pthreadpool_task_5d_tile_2d_t function, void* context, size_t range_i,
                                        size_t range_j, size_t range_k, size_t range_l, size_t range_m, size_t tile_l,
                                        size_t tile_m, uint32_t flags) {
    const std::size_t tl = tiles(range_l, tile_l), tm = tiles(range_m, tile_m);
    forEachIndex(range_i * range_j * range_k * tl * tm, flags, [&](std::size_t n) {
        const std::size_t m = n % tm * tile_m, l = n / tm % tl * tile_l, ijk = n / tm / tl;
        const std::size_t k = ijk % range_k, j = ijk / range_k % range_j, i = ijk / range_k / range_j;
        function(context, i, j, k, l, m, std::min(tile_l, range_l - l), std::min(tile_m, range_m - m));
    });
}

KAVRI_KERNEL_LOOP void pthreadpool_parallelize_6d_tile_2d(pthreadpool_t, pthreadpool_task_6d_tile_2d_t function, void* context, size_t range_i,
                                        size_t range_j, size_t range_k, size_t range_l, size_t range_m, size_t range_n,
                                        size_t tile_m, size_t tile_n, uint32_t flags) {
    const std::size_t tm = tiles(range_m, tile_m), tn = tiles(range_n, tile_n);
    forEachIndex(range_i * range_j * range_k * range_l * tm * tn, flags, [&](std::size_t c) {
        const std::size_t n = c % tn * tile_n, m = c / tn % tm * tile_m, ijkl = c / tn / tm;
        const std::size_t l = ijkl % range_l, k = ijkl / range_l % range_k, j = ijkl / range_l / range_k % range_j;
        const std::size_t i = ijkl / range_l / range_k / range_j;
        function(context, i, j, k, l, m, n, std::min(tile_m, range_m - m), std::min(tile_n, range_n - n));
    });
}
