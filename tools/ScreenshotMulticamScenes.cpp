// The multicam window over three generated camera angles: as it opens, and prepared with a cut.

#include <QStandardPaths>

#include <filesystem>

#include "Media/MediaAssetProbe.hpp"
#include "Platform/AV/MovieWriter.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/MulticamWindowServices.hpp"
#include "Store/StudioStore.hpp"

namespace {

using namespace kavri;

// Three seconds of a tinted sweep with a moving bar and a tone; every camera has its own tint.
std::string writeCamera(const std::filesystem::path& folder, const char* name, int tint) {
    // Writes one camera file and returns its path. The tint is 0, 1 or 2 and raises red, green or
    // blue in that order.
    const std::string path = (folder / name).string();
    av::MovieWriterSettings settings;
    settings.width = 480;
    settings.height = 270;
    settings.audio = av::AudioWriterSettings{48000, 2, 128000};
    av::MovieSource source;
    source.frameCount = 90;
    source.frameAt = [tint](std::int64_t index) {
        av::PixelBuffer frame(480, 270, av::PixelFormat::bgra8);
        // The bar moves six pixels a frame and wraps at the frame's width: frame 79 puts it at 474
        // and frame 80 at 0 again.
        const int bar = static_cast<int>(index * 6) % 480;
        for (int y = 0; y < 270; ++y) {
            std::uint8_t* row = frame.row(0, y);
            for (int x = 0; x < 480; ++x) {
                // Covers 23 pixels on either side of the centre, 47 in all; at the edges the bar
                // is cut off, not continued on the other side.
                const bool onBar = std::abs(x - bar) < 24;
                // The ramps are chosen to stay within a byte: blue reaches at most 170 + 67 = 237,
                // green 150 + 59 = 209 and red 180 + 53 = 233, so the casts do not wrap.
                row[4 * x + 0] = static_cast<std::uint8_t>(onBar ? 235 : (tint == 2 ? 170 : 60) + y / 4);
                row[4 * x + 1] = static_cast<std::uint8_t>(onBar ? 235 : (tint == 1 ? 150 : 50) + x / 8);
                row[4 * x + 2] = static_cast<std::uint8_t>(onBar ? 235 : (tint == 0 ? 180 : 60) + y / 5);
                row[4 * x + 3] = 255;
            }
        }
        return frame;
    };
    source.samplesAt = [](std::int64_t first, std::int64_t count) {
        std::vector<float> samples(static_cast<std::size_t>(count * 2));
        // The phase follows the absolute index, so separate blocks join smoothly; both channels of
        // a frame get the same value.
        for (std::int64_t i = 0; i < count; ++i)
            samples[static_cast<std::size_t>(2 * i)] = samples[static_cast<std::size_t>(2 * i + 1)] =
                0.1f * static_cast<float>(std::sin(2 * M_PI * 330 * double(first + i) / 48000));
        return samples;
    };
    av::writeMovie(path, settings, source);
    return path;
}

// Null when the timeline service is absent or of another class, or when no controller exists. The
// pointer is borrowed from the services, so each step asks again instead of keeping it while the
// window opens and closes.
MulticamController* controllerOf(StudioStore& store) {
    auto* services = dynamic_cast<MulticamWindowServices*>(store.services().timeline.get());
    return services && *services->multicam ? services->multicam->get() : nullptr;
}

}  // namespace

namespace kavri::screenshots {

void addMulticamScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        const std::filesystem::path folder =
            QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString() + "/kavri-screenshot-multicam";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        StudioProject project;
        project.name = "3캠 인터뷰";
        project.workspace = Workspace::video;
        project.frameRate = 30;
        const char* names[] = {"와이드 A캠.mp4", "클로즈업 B캠.mp4", "측면 C캠.mp4"};
        for (int i = 0; i < 3; ++i) {
            // The loop index doubles as the tint, so the three assets are reddish, greenish and
            // bluish in this order. The file is written before it is probed.
            MediaAsset asset = makeMediaAsset(writeCamera(folder, names[i], i));
            asset.name = names[i];
            project.assets.push_back(asset);
        }
        store.project = project;
        store.reconcileSelection();
        store.error = std::nullopt;
        store.openMulticamWindow();
    });
    steps.push_back([] {});
    steps.push_back(shot("multicam-window.png"));
    steps.push_back([&store] {
        MulticamController* multicam = controllerOf(store);
        if (!multicam) return;
        // The first step put exactly three assets into the project, so index 2 exists.
        multicam->setAngle(store.project->assets[2].id, true);
        multicam->prepare(false);
    });
    // Preparing needs time beyond its own step; the cut below depends on the session it leaves.
    for (int wait = 0; wait < 6; ++wait) steps.push_back([] {});
    steps.push_back([&store] {
        if (MulticamController* multicam = controllerOf(store)) multicam->seek(1.2);
    });
    steps.push_back([&store] {
        MulticamController* multicam = controllerOf(store);
        // Cuts to the second angle at the 1.2 s that the step before sought. While there is no
        // session the cut is left out and the picture shows the window as it stands.
        if (multicam && *multicam->session) multicam->cut((*multicam->session)->angles[1].id());
    });
    steps.push_back(shot("multicam-prepared.png"));
    steps.push_back([&store] {
        if (MulticamController* multicam = controllerOf(store)) multicam->close();
    });
}

}  // namespace kavri::screenshots
