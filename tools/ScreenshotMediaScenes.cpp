// The media panel and the source monitor over media made here: a colour-bar movie with sound, a
// tone and a gradient picture.

#include <QImage>
#include <QStandardPaths>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/AV/MovieWriter.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/SourceMonitorController.hpp"
#include "Store/StudioStore.hpp"

namespace {

// The phase comes from the absolute sample index first + i, so blocks asked for one after another
// join without a jump. At 48000 Hz a period of 440 Hz takes about 109.09 samples, so a block
// seldom ends on a whole period, and a sine restarted at zero would click. The result is
// interleaved, with the same value in each channel.
std::vector<float> sine(std::int64_t first, std::int64_t count, int channels, int rate) {
    std::vector<float> samples(static_cast<std::size_t>(count * channels));
    for (std::int64_t i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] =
                0.2f * static_cast<float>(std::sin(2 * M_PI * 440 * double(first + i) / rate));
    return samples;
}

// Colour bars that slide with the frame index, so that every frame differs.
kavri::av::PixelBuffer barsFrame(std::int64_t index, int width, int height) {
    kavri::av::PixelBuffer frame(width, height, kavri::av::PixelFormat::bgra8);
    // The triples are in the byte order of bgra8, blue first: {0, 192, 192} is yellow and {0, 0,
    // 192} is red.
    static const std::uint8_t bars[7][3] = {{192, 192, 192}, {0, 192, 192}, {192, 192, 0}, {0, 192, 0},
                                            {192, 0, 192},   {0, 0, 192},   {192, 0, 0}};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = frame.row(0, y);
        for (int x = 0; x < width; ++x) {
            // Multiplying before dividing keeps the bar number exact in integers, and the last % 7
            // wraps the pattern round. At width 640 and x = 0, index 22 gives 88 * 7 / 640 = 0 and
            // index 23 gives 92 * 7 / 640 = 1, so the bars move left by four pixels a frame. The
            // index must not be negative, or the table would be read before its start.
            const auto& bar = bars[((x + index * 4) * 7 / width) % 7];
            row[4 * x] = bar[0];
            row[4 * x + 1] = bar[1];
            row[4 * x + 2] = bar[2];
            row[4 * x + 3] = 255;
        }
    }
    return frame;
}

// Writes the three files and returns their paths in the order movie, tone, picture. The folder may
// exist already, but files of the same names are meant to be gone: the caller empties it first.
std::vector<std::filesystem::path> makeMedia(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const auto movie = folder / "인터뷰 A컷.mp4";
    kavri::av::MovieWriterSettings settings;
    settings.width = 640;
    settings.height = 360;
    settings.audio = kavri::av::AudioWriterSettings{48000, 2, 128000};
    kavri::av::MovieSource source;
    // The source monitor steps mark 1.0 s and 2.2 s on this movie, so it has to stay longer than
    // that.
    source.frameCount = 90;
    source.frameAt = [](std::int64_t i) { return barsFrame(i, 640, 360); };
    // The channel count and rate repeat those of settings.audio and must change with them, as the
    // 640 by 360 of the frames must follow the settings' size.
    source.samplesAt = [](std::int64_t first, std::int64_t count) { return sine(first, count, 2, 48000); };
    kavri::av::writeMovie(movie.string(), settings, source);

    const auto tone = folder / "현장음 440Hz.wav";
    kavri::av::AudioFileWriter writer(tone.string(), {kavri::av::AudioFileType::wav,
                                                      kavri::av::AudioSampleEncoding::int16, 48000, 1});
    // 96000 mono samples at 48000 Hz make two seconds. With one channel the frame count passed to
    // write() equals the length of the vector.
    const std::vector<float> samples = sine(0, 96000, 1, 48000);
    writer.write(samples.data(), 96000);
    // A WAV header holds the length of its data, known only after the last sample, so the writer
    // is closed before the path goes to the import.
    writer.close();

    const auto picture = folder / "노을 스틸.png";
    // The colours run from (230, 120, 60) at the top left to (106, 199, 226) at the bottom right,
    // so no channel leaves 0 to 255. QImage picks PNG from the file's suffix when it saves.
    QImage gradient(800, 500, QImage::Format_RGB32);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 800; ++x) gradient.setPixel(x, y, qRgb(230 - y / 4, 120 + x / 10, 60 + y / 3));
    gradient.save(QString::fromStdString(picture.string()));
    return {movie, tone, picture};
}

}  // namespace

namespace kavri::screenshots {

// Only queues work: the lambdas run later and hold the store by reference, so it must outlive the
// steps. Their order matters, as each scene builds on the project and panels that the steps before
// it left.
void addMediaScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        // A project of its own, so that no media of earlier scenes (files that do not exist) shows.
        StudioProject fresh;
        fresh.name = "미디어 둘러보기";
        fresh.workspace = Workspace::video;
        store.project = fresh;
        store.reconcileSelection();
        store.error = std::nullopt;
        const std::filesystem::path folder =
            QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString() + "/kavri-screenshot-media";
        // Clears what an earlier run left; a folder that does not exist is no error here.
        // makeMedia then creates it again.
        std::filesystem::remove_all(folder);
        store.importMedia(makeMedia(folder), std::nullopt);
    });
    for (int wait = 0; wait < 4; ++wait) steps.push_back([] {});  // the import reads the files
    steps.push_back([&store] {
        store.selectNavigationCategory(EditorNavigationCategory::media);
        store.error = std::nullopt;
    });
    steps.push_back(shot("media-panel.png"));
    steps.push_back([&store] {
        for (const MediaAsset& asset : store.project->assets)
            if (asset.kind == MediaKind::video) store.openSourceMonitor(asset.id);
    });
    steps.push_back([] {});
    steps.push_back([&store] {
        // The outer * reads the store's property and the next one the controller it points to.
        // Without an open monitor the marking steps do nothing and the pictures are still taken.
        if (!*store.sourceMonitor) return;
        SourceMonitorController& source = **store.sourceMonitor;
        source.seek(1.0);
    });
    // markIn() takes no time of its own but uses the monitor's position, so the seek has a step to
    // itself before it. The out mark works alike: 1.0 s to 2.2 s selects 1.2 s.
    steps.push_back([&store] {
        if (*store.sourceMonitor) (*store.sourceMonitor)->markIn();
    });
    steps.push_back([&store] {
        if (*store.sourceMonitor) (*store.sourceMonitor)->seek(2.2);
    });
    steps.push_back([&store] {
        if (*store.sourceMonitor) (*store.sourceMonitor)->markOut();
    });
    steps.push_back([&store] { store.error = std::nullopt; });
    steps.push_back(shot("source-monitor.png"));
    steps.push_back([&store] { store.closeSourceMonitor(false); });
    steps.push_back([&store] {
        // The same library in the image workspace, where the panel offers photo culling.
        store.switchWorkspace(Workspace::image);
        store.selectNavigationCategory(EditorNavigationCategory::media);
        store.error = std::nullopt;
    });
    steps.push_back(shot("media-panel-photos.png"));
    steps.push_back([&store] { store.switchWorkspace(Workspace::video); });
    steps.push_back([&store] {
        // A download that stopped at 60 %: its index came first and names samples past the end.
        const std::filesystem::path folder =
            QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString() + "/kavri-screenshot-damaged";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const auto whole = folder / "whole.mp4";
        kavri::av::MovieWriterSettings settings;
        settings.width = 320;
        settings.height = 180;
        // Puts the index ahead of the samples. With the index at the end, the cut below would
        // remove it and leave no movie to describe.
        settings.optimizeForNetworkUse = true;
        kavri::av::MovieSource source;
        source.frameCount = 60;
        source.frameAt = [](std::int64_t i) { return barsFrame(i, 320, 180); };
        kavri::av::writeMovie(whole.string(), settings, source);
        const auto cut = folder / "여행 영상 (다운로드 중).mp4";
        {
            std::ifstream in(whole, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            // size * 6 comes first because 6 / 10 alone is 0 in integers; 1001 bytes give 600. The
            // unnamed stream closes at the end of this statement, so the import finds the cut file
            // complete on disk.
            std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() * 6 / 10));
        }
        store.importMedia({cut}, std::nullopt);
    });
    // The error is not cleared before this picture, unlike the others, since what the import
    // reports belongs in it. The step after the picture clears it.
    for (int wait = 0; wait < 4; ++wait) steps.push_back([] {});
    steps.push_back(shot("media-import-damaged.png"));
    steps.push_back([&store] { store.error = std::nullopt; });
    // A file moved away after its import: the row's name takes its two lines beside the offline mark.
    steps.push_back([&store] {
        // Edits a copy and assigns it whole, so the store sees one change with the asset already
        // in place.
        StudioProject project = *store.project;
        MediaAsset moved;
        moved.kind = MediaKind::video;
        moved.name = Text("tomove.mp4");
        moved.path = QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString() + "/kavri-moved-away/tomove.mp4";
        moved.width = 1920;
        moved.height = 1080;
        moved.duration = 12.5;
        project.assets.push_back(moved);
        store.project = std::move(project);
        // The id was made with the asset and its copy in the project keeps it, so this entry
        // points at the new row. The list is set by hand and replaces whatever it held.
        store.offlineMedia = std::vector<Uuid>{moved.id};
        store.selectNavigationCategory(EditorNavigationCategory::media);
    });
    for (int wait = 0; wait < 4; ++wait) steps.push_back([] {});
    steps.push_back(shot("media-panel-offline-name.png"));
}

}  // namespace kavri::screenshots
