// "피사체 선택" on a 2560-pixel photograph through the store, as the mask panel starts it:
// createSubjectMask renders the layer alone at 1536 pixels on the image engine of the automatic
// selections, analyses it on the shared cores and applies the raster as one edit on the main
// queue. Timed from the call to its completion, single calls, their median held against the aims:
// 80 ms for a photograph with people in it (the packaged astronaut, a dinner table, a shop), 200 ms
// for photographs with nobody in them, where GrabCut picks the subject (the packaged fruit, house
// and a rabbit on a lawn); each reported as met or missed, and the program fails when one is
// missed. Baselines in the same run on the same cores: the people detector's and the segmentation
// network's passes alone for the person, and OpenCV's GrabCut alone on the picture reduced to 320
// pixels (the size the fallback used to cut at) for the others. Each photograph's label gives the
// digest of its matte and the count of pixels it selects, to tell a change of the answer from one
// of the time. The heaps keep freed memory as the application's do.
// (Measured on 15 cores shared with other builds, load 27-56, so far from quiet, in runs
// alternated with the build before the cut was made beside the people search and the picture
// rendered in sRGB: the fruit 400-1161 ms before, 501-670 ms after, the house 807-1317 ms before,
// 460-740 ms after, against 570-940 ms for GrabCut alone at 320 pixels; the astronaut 171-322 ms
// before, 165-277 ms after, against 31-83 ms for the passes. The cut itself is the same to the
// bit; the sRGB picture moves the mattes a little: IoU 0.9996 astronaut and fruit, 0.989 house.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "support/MedianTiming.hpp"
#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnPeopleDetection.hpp"
#include "LocalAI/OwnPersonSegmentation.hpp"
#include "Platform/Dispatch/ManualMainQueue.hpp"
#include "Platform/Foundation/HeapReuse.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreSubjectMask.hpp"

namespace kavri {
namespace {

constexpr int kSide = 2560;
constexpr double kPersonAim = 80, kNobodyAim = 200;  // milliseconds

struct Photograph {
    const char* name;
    const char* source;  // a packaged photograph, enlarged to 2560 pixels on its longer side
    double aim;
};
const Photograph kPhotographs[] = {
    {"astronaut", "/usr/lib/python3/dist-packages/skimage/data/astronaut.png", kPersonAim},
    {"fruits", "/usr/share/doc/opencv-doc/examples/data/fruits.jpg", kNobodyAim},
    {"home", "/usr/share/doc/opencv-doc/examples/data/home.jpg", kNobodyAim},
    // From the second people table: six people seated at a dinner table, seven standing close
    // in a shop, and a rabbit on a lawn.
    {"dinner", "/usr/share/doc/libdlib19.1/examples/faces/2008_002079.jpg", kPersonAim},
    {"shop", "/usr/share/doc/libdlib19.1/examples/faces/2008_004176.jpg", kPersonAim},
    {"rabbit", "/usr/share/kphotoalbum/demo/spiff.jpg", kNobodyAim},
};

std::filesystem::path folder() { return std::filesystem::temp_directory_path() / "kavri-bench-subject-mask"; }

// The photograph's straight sRGB bytes at its own size.
OwnRGBA8 readPhotograph(const char* source) {
    const imaging::DecodedImage photo = imaging::readImage(source);
    const imaging::ImageContext context;
    return ownReadRGBA8(context.render(photo.image, photo.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB));
}

// The photograph enlarged to 2560 pixels and written as a JPEG, as a camera's picture would be.
struct Enlarged {
    std::filesystem::path path;
    int width = 0, height = 0;
};
std::optional<Enlarged> enlarged(const Photograph& p) {
    static std::map<std::string, Enlarged> made;
    if (const auto found = made.find(p.name); found != made.end()) return found->second;
    if (!std::filesystem::exists(p.source)) return std::nullopt;
    const OwnRGBA8 small = readPhotograph(p.source);
    const double s = double(kSide) / std::max(small.width, small.height);
    const int w = int(std::lround(small.width * s)), h = int(std::lround(small.height * s));
    imaging::Bitmap b;
    b.width = w, b.height = h, b.format = imaging::PixelFormat::rgba8, b.colorSpace = imaging::ColorSpace::sRGB;
    b.data = OwnImageResampling::resampleBytes(small.bytes, small.width, small.height, 4, w, h, OwnImageResampling::Filter::triangle);
    std::filesystem::create_directories(folder());
    Enlarged e{folder() / (std::string(p.name) + ".jpg"), w, h};
    const imaging::ImageContext context;
    imaging::writeImage(context.image(b), context, e.path.string(), {});
    return made[p.name] = e;
}

std::map<std::string, double>& medians() {
    static std::map<std::string, double> kept;
    return kept;
}

template <class Call>
void timeEachCall(benchmark::State& state, const std::string& name, Call&& call) {
    medians()[name] = kavri::bench::medianOfEachCall(state, std::forward<Call>(call));
}

// A photo project of the one picture, its layer selected, on a main queue run by hand.
class PhotoStore {
public:
    explicit PhotoStore(const Enlarged& picture) : queue_(std::make_shared<dispatch::ManualMainQueue>()) {
        previous_ = dispatch::MainQueue::install(queue_);
        StudioStore::Options options;
        options.defaults = &defaults_;
        options.recoveryDirectory = folder() / "recovery";
        store_ = std::make_unique<StudioStore>(std::move(options));
        MediaAsset asset;
        asset.name = picture.path.filename().string();
        asset.path = picture.path.string();
        asset.kind = MediaKind::image;
        asset.width = picture.width, asset.height = picture.height;
        ImageLayer layer;
        layer.assetID = asset.id;
        layer.name = "사진";
        project_.name = "사진";
        project_.workspace = Workspace::image;
        project_.assets = {asset};
        project_.layers = {layer};
        reset();
    }
    ~PhotoStore() {
        store_.reset();
        dispatch::MainQueue::install(previous_);
    }

    // Back to the project without masks, the layer selected.
    void reset() {
        store_->project = project_;
        store_->reconcileSelection();
        store_->showingHome = false;
        store_->selectedLayer = project_.layers[0].id;
        queue_->runUntilIdle();
    }

    // "피사체 선택" into a new mask, until it reports back; the failure shown, if any.
    std::optional<std::string> selectSubject() {
        bool finished = false;
        std::optional<std::string> failure;
        createSubjectMask(*store_, SubjectMaskSelection::subject, MaskOperation::add, true, {}, [&](std::optional<std::string> f) {
            failure = std::move(f);
            finished = true;
        });
        while (!finished) {
            queue_->runUntilIdle();
            if (!finished && !queue_->waitForWork()) return "the selection never reported back";
        }
        return failure;
    }

    std::size_t masks() const {
        const ImageLayer& l = store_->project->layers[0];
        return l.masks ? l.masks->toVector().size() : 0;
    }

    // The applied subject's matte, decoded from its raster.
    std::optional<imaging::GreyscalePngPixels> matte() const {
        const ImageLayer& l = store_->project->layers[0];
        if (!l.masks) return std::nullopt;
        const std::vector<LayerMask> masks = l.masks->toVector();
        if (masks.empty() || masks.front().components.empty() || !masks.front().components.front().raster) return std::nullopt;
        const MaskRaster& raster = *masks.front().components.front().raster;
        return imaging::decodeGreyscalePng(raster.pngData().data.data(), raster.pngData().data.size(), kSide);
    }

private:
    std::shared_ptr<dispatch::ManualMainQueue> queue_;
    std::shared_ptr<dispatch::MainQueue> previous_;
    MemoryUserDefaults defaults_;
    std::unique_ptr<StudioStore> store_;
    StudioProject project_;
};

std::shared_ptr<OwnAIEngine> installedEngine() {
    static std::shared_ptr<OwnAIEngine> engine = []() -> std::shared_ptr<OwnAIEngine> {
        auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
        if (!manifest) return nullptr;
        return std::make_shared<OwnAIEngine>(manifest->parent_path());
    }();
    return engine;
}

void BM_SubjectMaskThroughTheStore(benchmark::State& state, const Photograph& photograph) {
    if (!installedEngine() || !installedEngine()->hasPersonModels())
        return state.SkipWithError("the person models are not installed (scripts/install-models.sh)");
    const std::optional<Enlarged> picture = enlarged(photograph);
    if (!picture) return state.SkipWithError("the packaged photograph is not installed");
    PhotoStore store(*picture);
    // The models are loaded, the picture's source read and the heaps grown before the first timed call.
    if (const std::optional<std::string> failure = store.selectSubject()) return state.SkipWithError(failure->c_str());
    std::optional<std::string> failure;
    timeEachCall(state, photograph.name, [&] {
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
        failure = store.selectSubject();
    });
    if (failure) return state.SkipWithError(failure->c_str());
    if (store.masks() != 1) return state.SkipWithError("the subject was not applied as one mask");
    // What the matte holds, to tell a change of its answer from one of its time.
    const std::optional<imaging::GreyscalePngPixels> matte = store.matte();
    if (!matte) return state.SkipWithError("the subject's matte cannot be read");
    std::uint64_t selected = 0, digest = 14695981039346656037ull;  // FNV-1a of the bytes
    for (const std::uint8_t v : matte->pixels) selected += v >= 128 ? 1 : 0, digest = (digest ^ v) * 1099511628211ull;
    state.counters["selected"] = double(selected);
    char label[32];
    std::snprintf(label, sizeof label, "matte %016llx", static_cast<unsigned long long>(digest));
    state.SetLabel(label);
}

// Baseline for the person: the two network passes alone on inputs of their sizes.
void BM_NetworkPassesAlone(benchmark::State& state) {
    if (!installedEngine() || !installedEngine()->hasPersonModels())
        return state.SkipWithError("the person models are not installed (scripts/install-models.sh)");
    const vision::Tensor segmentation{{1, 3, kOwnSegmentationSide, kOwnSegmentationSide},
                                      std::vector<float>(std::size_t(3) * kOwnSegmentationSide * kOwnSegmentationSide, 0.5f)};
    const vision::Tensor detection{{1, 3, kOwnPeopleDetectorSide, kOwnPeopleDetectorSide},
                              std::vector<float>(std::size_t(3) * kOwnPeopleDetectorSide * kOwnPeopleDetectorSide, 0.0f)};
    auto segmenter = installedEngine()->model(OwnAIEngine::kSegmentationModel);
    auto detector = installedEngine()->model(OwnAIEngine::kPeopleDetectionModel);
    const std::vector<std::string> outputs = segmenter->outputNames();
    detector->run({{"input", detection}}, {"scores8", "scores16", "scores32", "boxes8", "boxes16", "boxes32"});
    segmenter->run({{kOwnSegmentationInput, segmentation}}, outputs);
    timeEachCall(state, "passes", [&] {
        benchmark::DoNotOptimize(detector->run({{"input", detection}}, {"scores8", "scores16", "scores32", "boxes8", "boxes16", "boxes32"}));
        benchmark::DoNotOptimize(segmenter->run({{kOwnSegmentationInput, segmentation}}, outputs));
    });
}

// Baseline for the others: OpenCV's GrabCut alone (four rounds from the middle rectangle) on
// the photograph reduced to 320 pixels on its longer side.
void BM_GrabCutAt320(benchmark::State& state, const Photograph& photograph) {
    if (!std::filesystem::exists(photograph.source)) return state.SkipWithError("the packaged photograph is not installed");
    const OwnRGBA8 photo = readPhotograph(photograph.source);
    const double s = 320.0 / std::max(photo.width, photo.height);
    const int w = int(std::lround(photo.width * s)), h = int(std::lround(photo.height * s));
    const std::vector<std::uint8_t> small = ownDropAlpha(
        OwnImageResampling::resampleBytes(photo.bytes, photo.width, photo.height, 4, w, h, OwnImageResampling::Filter::triangle), w, h);
    const cv::Mat picture(h, w, CV_8UC3, const_cast<std::uint8_t*>(small.data()));
    timeEachCall(state, std::string("grabcut ") + photograph.name, [&] {
        cv::Mat labels(h, w, CV_8UC1, cv::Scalar(cv::GC_BGD)), background, foreground;
        cv::grabCut(picture, labels, cv::Rect(w / 10, h / 10, w - 2 * (w / 10), h - 2 * (h / 10)), background, foreground, 4,
                    cv::GC_INIT_WITH_RECT);
        benchmark::DoNotOptimize(labels.data);
    });
}

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    using namespace kavri;
    reuseFreedHeapMemory();
    for (const Photograph& p : kPhotographs) {
        benchmark::RegisterBenchmark((std::string("BM_SubjectMaskThroughTheStore/") + p.name).c_str(), BM_SubjectMaskThroughTheStore, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(p.aim == kPersonAim ? 30 : 9);
        if (p.aim == kNobodyAim)
            benchmark::RegisterBenchmark((std::string("BM_GrabCutAt320/") + p.name).c_str(), BM_GrabCutAt320, p)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
    }
    benchmark::RegisterBenchmark("BM_NetworkPassesAlone", BM_NetworkPassesAlone)->Unit(benchmark::kMillisecond)->Iterations(30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool allMet = true;
    for (const Photograph& p : kPhotographs) {
        if (!medians().contains(p.name)) continue;
        const double ms = medians()[p.name];
        const bool met = ms <= p.aim;
        allMet = allMet && met;
        const std::string baseline = p.aim == kPersonAim ? "passes" : std::string("grabcut ") + p.name;
        const char* what = p.aim == kPersonAim ? "the network passes" : "GrabCut at 320 px";
        std::printf("%-10s 2560 px through the store: median %.1f ms against the aim of %.0f ms: %s; ", p.name, ms, p.aim, met ? "met" : "missed");
        // A filter may leave the baseline out.
        if (medians().contains(baseline))
            std::printf("%s alone %.1f ms (%.2fx)\n", what, medians()[baseline], ms / medians()[baseline]);
        else
            std::printf("%s alone not run\n", what);
    }
    return allMet ? 0 : 1;
}
