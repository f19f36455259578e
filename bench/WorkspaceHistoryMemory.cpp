// Memory held by a full undo list: 60 entries of one-clip edits on a 2,000-clip project, each
// entry holding two whole-project snapshots. The baseline is one plain copy of the project (every
// element duplicated). Bytes are counted by this program's allocator: for the history, the bytes
// released when the history goes, while the original and the current project stay.
// Then 60 exposure edits of one heavy photo layer (a 4 MB mask raster, 20,000 liquify strokes,
// 300 retouch strokes) against the bytes that project holds on its own (decoded from its JSON, so
// nothing is shared): each edit must copy none of the heavy members.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "Documents/WorkspaceHistory.hpp"
#include "GeneratedProject.hpp"

namespace {

std::atomic<long long> liveBytes{0};

void* allocate(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) throw std::bad_alloc();
    liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void* allocateAligned(std::size_t n, std::align_val_t alignment) {
    void* p = std::aligned_alloc(static_cast<std::size_t>(alignment),
                                 (n + static_cast<std::size_t>(alignment) - 1) / static_cast<std::size_t>(alignment) *
                                     static_cast<std::size_t>(alignment));
    if (!p) throw std::bad_alloc();
    liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void release(void* p) {
    if (!p) return;
    liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace kavri {
namespace {

constexpr int kClipCount = 2000;
constexpr int kEntries = static_cast<int>(WorkspaceHistory::kMaximumEntries);

const StudioProject& benchProject() {
    static const StudioProject project = testing::generatedTimelineProject(kClipCount);
    return project;
}

using bench::plainCopy;

// The store's pattern for each edit: baseline, change one clip, record.
void recordOneClipEdits(WorkspaceHistory& history, StudioProject& current) {
    for (int i = 0; i < kEntries; ++i) {
        history.pending = WorkspaceHistory::Pending{current, {}};
        current.clips.mutableAt(static_cast<std::size_t>(i * 31 % kClipCount)).opacity = 0.5 + 0.001 * i;
        history.record(current, {});
    }
}

long long historyBytes = 0;
long long steppedBytes = 0;
long long copyBytes = 0;

void PlainProjectCopy(benchmark::State& state) {
    const StudioProject& original = benchProject();
    for (auto _ : state) {
        long long start = liveBytes.load();
        StudioProject copy = plainCopy(original);
        copyBytes = liveBytes.load() - start;
        benchmark::DoNotOptimize(copy);
    }
    state.counters["bytes"] = static_cast<double>(copyBytes);
}
BENCHMARK(PlainProjectCopy)->Unit(benchmark::kMillisecond);

void HistoryOf60OneClipEdits(benchmark::State& state) {
    const StudioProject& original = benchProject();
    for (auto _ : state) {
        StudioProject current = original;
        auto history = std::make_unique<WorkspaceHistory>();
        recordOneClipEdits(*history, current);
        // What the history alone holds is what its release frees: the original and the current
        // project keep everything they share with it.
        long long before = liveBytes.load();
        history.reset();
        historyBytes = before - liveBytes.load();
        benchmark::DoNotOptimize(current);
    }
    state.counters["bytes"] = static_cast<double>(historyBytes);
}
BENCHMARK(HistoryOf60OneClipEdits)->Unit(benchmark::kMillisecond);

// The same history after ten undos: stepped snapshots share what they did not change, so the
// redo entries and the undone project add little.
void HistoryAfterTenUndos(benchmark::State& state) {
    const StudioProject& original = benchProject();
    for (auto _ : state) {
        StudioProject current = original;
        auto history = std::make_unique<WorkspaceHistory>();
        recordOneClipEdits(*history, current);
        for (int i = 0; i < 10; ++i) current = history->step(current, {}, false)->first;
        long long before = liveBytes.load();
        history.reset();
        steppedBytes = before - liveBytes.load();
        benchmark::DoNotOptimize(current);
    }
    state.counters["bytes"] = static_cast<double>(steppedBytes);
}
BENCHMARK(HistoryAfterTenUndos)->Unit(benchmark::kMillisecond)->Iterations(1);

// One undo through the merge, which converts whole projects to value trees and back: its time
// against the plain copy's.
void UndoOneClipEdit(benchmark::State& state) {
    StudioProject current = benchProject();
    WorkspaceHistory history;
    recordOneClipEdits(history, current);
    for (auto _ : state) {
        WorkspaceHistory working = history;
        auto result = working.step(current, {}, false);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(UndoOneClipEdit)->Unit(benchmark::kMillisecond);

const StudioProject& heavyProject() {
    static const StudioProject project = bench::makeHeavyLayerProject();
    return project;
}

long long heavyProjectBytes = 0;
long long heavyHistoryBytes = 0;

void HeavyLayerProjectBytes(benchmark::State& state) {
    const Json document = json::encode(heavyProject());
    for (auto _ : state) {
        long long start = liveBytes.load();
        auto own = std::make_unique<StudioProject>(json::decode<StudioProject>(document));
        heavyProjectBytes = liveBytes.load() - start;
        benchmark::DoNotOptimize(own);
    }
    state.counters["bytes"] = static_cast<double>(heavyProjectBytes);
}
BENCHMARK(HeavyLayerProjectBytes)->Unit(benchmark::kMillisecond)->Iterations(1);

void HistoryOf60HeavyLayerEdits(benchmark::State& state) {
    for (auto _ : state) {
        StudioProject current = heavyProject();
        auto history = std::make_unique<WorkspaceHistory>();
        for (int i = 0; i < kEntries; ++i) {
            history->pending = WorkspaceHistory::Pending{current, {}};
            current.layers.mutableAt(0).adjustments.exposure = 0.01 * (i + 1);
            history->record(current, {});
        }
        long long before = liveBytes.load();
        history.reset();
        heavyHistoryBytes = before - liveBytes.load();
        benchmark::DoNotOptimize(current);
    }
    state.counters["bytes"] = static_cast<double>(heavyHistoryBytes);
}
BENCHMARK(HistoryOf60HeavyLayerEdits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (kavri::copyBytes > 0 && kavri::historyBytes > 0) {
        std::printf("one plain project copy: %.2f MB; 60 undo entries: %.2f MB\n", kavri::copyBytes / 1e6,
                    kavri::historyBytes / 1e6);
        std::printf("60 undo entries hold %.3f project copies' worth (target under 3)\n",
                    static_cast<double>(kavri::historyBytes) / static_cast<double>(kavri::copyBytes));
    }
    if (kavri::copyBytes > 0 && kavri::steppedBytes > 0)
        std::printf("after ten undos the history holds %.3f project copies' worth\n",
                    static_cast<double>(kavri::steppedBytes) / static_cast<double>(kavri::copyBytes));
    if (kavri::heavyProjectBytes > 0 && kavri::heavyHistoryBytes > 0) {
        std::printf("heavy-layer project on its own: %.2f MB; 60 exposure edits: %.3f MB\n",
                    kavri::heavyProjectBytes / 1e6, kavri::heavyHistoryBytes / 1e6);
        std::printf("60 one-field edits of the heavy layer hold %.4f project copies' worth (target under 0.2)\n",
                    static_cast<double>(kavri::heavyHistoryBytes) / static_cast<double>(kavri::heavyProjectBytes));
    }
    benchmark::Shutdown();
    return 0;
}
