// The people mask (ownPersonMask, the path of the photo people entry and of the video "인물 자동"
// matte) on the packaged photographs of the people table, each as it stands and mirrored: per
// picture the people found against the people marked by hand (tests/support/PeoplePictureBoxes.hpp),
// each marked person's box share covered, the share of the mask outside every box and the time of
// one mask. A picture that misses (a person unselected, more than a tenth of the mask outside the
// boxes, or anything selected where nobody is) makes the program exit with status 1. Beside each
// picture the segmentation network's pass alone on it is timed as the baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnPersonSegmentation.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "support/InstalledPeopleEngine.hpp"
#include "support/PeoplePictureTable.hpp"

using namespace kavri;
using namespace kavri::testing;

namespace {

std::shared_ptr<OwnAIEngine> installedEngine() { return bench::installedPeopleEngine(); }

struct Row {
    std::string name;
    PeopleScore score;
    int width = 0, height = 0;
};
std::map<std::string, Row>& rows() {
    static std::map<std::string, Row> all;
    return all;
}
bool missingPicture = false;

void BM_PeopleMask(benchmark::State& state, const MarkedPicture& marked, bool mirrored) {
    if (!installedEngine()) {
        state.SkipWithError("the person models are not installed (scripts/install-models.sh)");
        return;
    }
    std::optional<OwnRGBA8> picture = readMarkedPicture(marked);
    if (!picture) {
        missingPicture = true;
        state.SkipWithError(("not installed: " + markedPicturePath(marked)).c_str());
        return;
    }
    if (mirrored) picture = mirroredPicture(*picture);
    const std::vector<PersonBox> boxes = mirrored ? mirroredBoxes(marked.people, picture->width) : marked.people;
    OwnPersonMask mask;
    for (auto _ : state) {
        mask = ownPersonMask(*installedEngine(), *picture);
        benchmark::DoNotOptimize(mask.values.data());
    }
    const PeopleScore score = scorePeople(boxes, mask.width, mask.height,
                                          [&](int x, int y) { return mask.values[std::size_t(y) * mask.width + x] >= 0.5f; });
    state.counters["found"] = score.found;
    state.counters["marked"] = score.required;
    state.counters["outside%"] = 100 * score.outside;
    const std::string name = std::string(marked.why) + (mirrored ? ", mirrored" : "");
    rows()[name] = {name, score, picture->width, picture->height};
}

void BM_NetworkPassAlone(benchmark::State& state, const MarkedPicture& marked) {
    if (!installedEngine()) {
        state.SkipWithError("the person models are not installed (scripts/install-models.sh)");
        return;
    }
    const std::optional<OwnRGBA8> picture = readMarkedPicture(marked);
    if (!picture) {
        state.SkipWithError(("not installed: " + markedPicturePath(marked)).c_str());
        return;
    }
    for (auto _ : state) {
        const OwnPersonMask answer = ownPersonAnswer(*installedEngine(), *picture);
        benchmark::DoNotOptimize(answer.values.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (const MarkedPicture& marked : markedPeoplePictures()) {
        benchmark::RegisterBenchmark((std::string("BM_NetworkPassAlone/") + marked.why).c_str(), BM_NetworkPassAlone, marked)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const bool mirrored : {false, true})
            benchmark::RegisterBenchmark((std::string("BM_PeopleMask/") + marked.why + (mirrored ? "/mirrored" : "")).c_str(),
                                         BM_PeopleMask, marked, mirrored)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    int misses = 0;
    std::printf("\n%-40s | found/marked | outside | covered boxes\n", "picture");
    for (const MarkedPicture& marked : markedPeoplePictures())
        for (const bool mirrored : {false, true}) {
            const std::string name = std::string(marked.why) + (mirrored ? ", mirrored" : "");
            const auto row = rows().find(name);
            if (row == rows().end()) continue;
            const PeopleScore& s = row->second.score;
            std::string covers;
            for (const double c : s.covers) covers += std::to_string(int(100 * c + 0.5)) + "% ";
            if (!s.anybody) covers = "selected " + std::to_string(100 * s.selected) + "%";
            const char* known = mirrored ? marked.mirroredMiss : marked.miss;
            std::printf("%-40s | %5d / %-4d | %5.1f %% | %s%s%s\n", name.c_str(), s.found, s.required, 100 * s.outside, covers.c_str(),
                        s.passes() ? "" : "  MISS", !s.passes() && known ? " (known)" : "");
            misses += s.passes() ? 0 : 1;
        }
    std::printf("%d of %zu pictures missed\n", misses, rows().size());
    return misses > 0 || missingPicture ? 1 : 0;
}
