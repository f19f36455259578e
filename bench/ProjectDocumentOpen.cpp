// Opening a large project document: the generated 2,000-clip project (about 21.5 MB of JSON)
// read through the document reader, which reads the file, parses and decodes it into the model,
// validates it and resolves its media paths. The baseline is reading the same file and parsing it
// with nlohmann-json alone, into a tree nothing walks yet. Beside them, the same read with the tree
// built by nlohmann-json's parser, and with simdjson's parse turned into that tree (json::decodeText),
// as documents were read before the project was decoded in place. All run on one thread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "GeneratedProject.hpp"
#include "Model/ProjectDocument.hpp"
#include "Model/ProjectValidation.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"

namespace kavri {
namespace {

constexpr int kClipCount = 2000;

// The document, written once into a folder of this run's own (removed at exit).
const std::filesystem::path& documentPath() {
    static const std::filesystem::path path = [] {
        auto folder = std::filesystem::temp_directory_path() / ("kavri-open-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        auto file = folder / "project.kavri";
        ProjectDocument::write(testing::generatedTimelineProject(kClipCount), file.string());
        return file;
    }();
    return path;
}

void ProjectDocumentRead(benchmark::State& state) {
    const std::string path = documentPath().string();
    for (auto _ : state) {
        StudioProject project = ProjectDocument::read(path);
        benchmark::DoNotOptimize(project.clips.size());
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(documentPath())) / 1e6;
}
BENCHMARK(ProjectDocumentRead)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void ReadAndParse(benchmark::State& state) {
    const std::string path = documentPath().string();
    for (auto _ : state) {
        const Bytes bytes = readRegularFile(path, std::int64_t(1) << 30, "too large");
        const std::string_view text = bytes.view();  // characters, nlohmann-json's fastest input
        Json tree = Json::parse(text.begin(), text.end());
        benchmark::DoNotOptimize(tree.size());
    }
}
BENCHMARK(ReadAndParse)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The reader's steps with `decoded` turning the text into the project (media paths left as stored).
template <class Decode>
void readDecodeAndValidate(benchmark::State& state, Decode decoded) {
    const std::string path = documentPath().string();
    for (auto _ : state) {
        const Bytes bytes = readRegularFile(path, std::int64_t(1) << 30, "too large");
        StudioProject project = decoded(bytes.view());
        validate(project);
        benchmark::DoNotOptimize(project.clips.size());
    }
}

// The tree built by nlohmann-json's parser.
void ReadNlohmannTreeAndDecode(benchmark::State& state) {
    readDecodeAndValidate(state, [](std::string_view text) {
        return json::decode<StudioProject>(Json::parse(text.begin(), text.end()));
    });
}
BENCHMARK(ReadNlohmannTreeAndDecode)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// nlohmann-json's tree made from simdjson's parse.
void ReadSimdjsonTreeAndDecode(benchmark::State& state) {
    readDecodeAndValidate(state, [](std::string_view text) {
        return json::decodeText<StudioProject>(text, ProjectDocument::kMaxDepth);
    });
}
BENCHMARK(ReadSimdjsonTreeAndDecode)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    return kavri::bench::runAndReport(argc, argv, [](const std::map<std::string, double>& times) {
        if (auto ratio = kavri::bench::ratioOf(times, "ProjectDocumentRead", "ReadAndParse"))
            std::printf("project open / read + nlohmann parse of the same file (median): %.2fx\n", *ratio);
        if (auto ratio = kavri::bench::ratioOf(times, "ReadNlohmannTreeAndDecode", "ReadAndParse"))
            std::printf("open with nlohmann-json's tree / read + nlohmann parse (median): %.2fx\n", *ratio);
        if (auto ratio = kavri::bench::ratioOf(times, "ReadSimdjsonTreeAndDecode", "ReadAndParse"))
            std::printf("open with the tree made from simdjson's parse / read + nlohmann parse (median): %.2fx\n", *ratio);
        std::error_code ignored;
        std::filesystem::remove_all(kavri::documentPath().parent_path(), ignored);
    });
}
