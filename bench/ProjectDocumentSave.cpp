// Saving a large project document: the generated 2,000-clip project (keyframes, masks, effects
// and colour settings on every clip, about 21.5 MB of JSON) written through the document writer,
// which validates it, prints it straight from the model and writes it atomically. The baseline is
// the least any save of that document costs with nlohmann-json: printing the already encoded
// document and writing it the same atomic way (write, fsync, rename). The baseline prints on one
// thread, so the ratio sets the writer held to one thread beside it; the writer's figure on all
// cores (it prints runs of clips on the worker threads) is shown on its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <tbb/global_control.h>

#include "GeneratedProject.hpp"
#include "Model/ProjectDocument.hpp"
#include "Platform/Foundation/AtomicFile.hpp"

namespace kavri {
namespace {

constexpr int kClipCount = 2000;

const StudioProject& benchProject() {
    static const StudioProject project = testing::generatedTimelineProject(kClipCount);
    return project;
}

// A folder of this run's own, removed at exit.
const std::filesystem::path& benchFolder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("kavri-save-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

double documentMegabytes = 0;

void ProjectDocumentWrite(benchmark::State& state) {
    const StudioProject& project = benchProject();
    const std::string path = (benchFolder() / "project.kavri").string();
    for (auto _ : state) ProjectDocument::write(project, path);
    documentMegabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["MB"] = documentMegabytes;
}
BENCHMARK(ProjectDocumentWrite)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void ProjectDocumentWriteOneThread(benchmark::State& state) {
    const tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
    const StudioProject& project = benchProject();
    const std::string path = (benchFolder() / "project-one-thread.kavri").string();
    for (auto _ : state) ProjectDocument::write(project, path);
    documentMegabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(ProjectDocumentWriteOneThread)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void DumpWriteFsync(benchmark::State& state) {
    const Json document = json::encode(benchProject());
    const std::filesystem::path path = benchFolder() / "dump.kavri";
    for (auto _ : state) writeFileAtomically(path, std::string_view(json::writeDocument(document)));
}
BENCHMARK(DumpWriteFsync)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    return kavri::bench::runAndReport(argc, argv, [](const std::map<std::string, double>& times) {
        if (auto ratio = kavri::bench::ratioOf(times, "ProjectDocumentWriteOneThread", "DumpWriteFsync"))
            std::printf("project save (%.1f MB document), one thread / dump + write + fsync, one thread (median): %.2fx\n",
                        kavri::documentMegabytes, *ratio);
        if (auto ratio = kavri::bench::ratioOf(times, "ProjectDocumentWrite", "ProjectDocumentWriteOneThread"))
            std::printf("project save on all cores / on one thread (median): %.2fx\n", *ratio);
        std::error_code ignored;
        std::filesystem::remove_all(kavri::benchFolder(), ignored);
    });
}
