/*
 * Makes sample photos and movies in the temporary folder for the scenes, and queues two pictures
 * of the adjustments panel, floating and in mid-drag. The two writers return the path of their
 * file; a photo is drawn anew on each call, while a movie is reused when its file exists. The
 * panel scenes change the store's layout and drag state, so they save the layout first and put
 * both back after the pictures.
 */
#include <cmath>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include "Platform/AV/MovieWriter.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {

// The caller's function paints over black through a painter that is valid only during the call.
// The painter ends before the save, and the format is JPEG whatever the name's suffix.
std::string writeGeneratedPhoto(const char* fileName, int width, int height, const std::function<void(QPainter&)>& paint) {
    const QString file =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QString::fromUtf8(fileName));
    QImage photo(width, height, QImage::Format_RGB32);
    photo.fill(Qt::black);
    QPainter p(&photo);
    paint(p);
    p.end();
    photo.save(file, "JPG", 90);
    return file.toStdString();
}

std::string writeGeneratedMovie(const char* fileName, int width, int height, double seconds, bool withSound) {
    const QString file =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QString::fromUtf8(fileName));
    // Only the name is compared, not size, length or sound. Each set of arguments therefore needs
    // a file name of its own, and a changed picture shows up only once the old file is gone.
    if (QFileInfo::exists(file)) return file.toStdString();
    av::MovieWriterSettings settings;
    settings.width = width;
    settings.height = height;
    if (withSound) settings.audio = av::AudioWriterSettings{48000, 2, 96000};
    av::MovieSource source;
    // Thirty frames a second, rounded to the nearest: 4.02 s gives 120.6 and so 121 frames, not
    // 120.
    source.frameCount = static_cast<std::int64_t>(std::llround(seconds * 30));
    source.frameAt = [width, height](std::int64_t i) {
        av::PixelBuffer frame(width, height, av::PixelFormat::bgra8);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = frame.row(0, y);
            for (int x = 0; x < width; ++x) {
                row[4 * x] = static_cast<std::uint8_t>(90 + 120 * y / height);
                // The green ramp runs from 60 to at most 159 and slides four pixels a frame,
                // wrapping at the width; the blue and red ramps stand still.
                row[4 * x + 1] = static_cast<std::uint8_t>(60 + 100 * ((x + 4 * i) % width) / width);
                row[4 * x + 2] = static_cast<std::uint8_t>(200 - 120 * x / width);
                row[4 * x + 3] = 255;
            }
        }
        return frame;
    };
    // Set with or without sound; settings.audio decides whether the movie has a track for it.
    source.samplesAt = [](std::int64_t first, std::int64_t count) {
        std::vector<float> samples(static_cast<std::size_t>(count * 2));
        for (std::int64_t i = 0; i < count; ++i)
            samples[static_cast<std::size_t>(2 * i)] = samples[static_cast<std::size_t>(2 * i + 1)] =
                0.1f * static_cast<float>(std::sin(2 * M_PI * 330 * double(first + i) / 48000));
        return samples;
    };
    av::writeMovie(file.toStdString(), settings, source);
    return file.toStdString();
}

void addCreativePanelScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    // Shared because the steps outlive this function: the first fills it when it runs, and a later
    // one restores from it.
    auto before = std::make_shared<CreativePanelLayout>();
    steps.push_back([&store, before] {
        *before = *store.creativePanelLayout;
        CreativePanelLayout layout = *store.creativePanelLayout;
        // The frame is stored before the panel is made floating, so that its window can open at
        // this place and size.
        layout.panels[CreativePanelKind::adjustments].floatingFrame = CreativePanelFrame{980, 150, 400, 600};
        store.creativePanelLayout = layout;
        store.placeCreativePanel(CreativePanelKind::adjustments, TimelinePlacement::floating);
    });
    steps.push_back([] {});  // the window opens on the next turn of the main queue
    steps.push_back(shot("editor-floating-panel.png"));
    steps.push_back([&store, before] { store.creativePanelLayout = *before; });
    // Mid-drag of the adjustments panel's header: the docks' drop targets over the editor.
    steps.push_back([&store] { store.creativePanelDragging = CreativePanelKind::adjustments; });
    steps.push_back(shot("editor-panel-drop-targets.png"));
    steps.push_back([&store] { store.creativePanelDragging = std::nullopt; });
}

}  // namespace kavri::screenshots
