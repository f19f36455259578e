/*
 * Generates two small movies in code, wraps them in one-clip projects and walks the program
 * monitor through them: docked, floating, with a missing file, and with a people matte. The
 * projects are built inside the steps, so a movie is written when its scene runs, not when the
 * list is put together. Project changes go through applyDocumentEdit, followed by a seek to 1 s
 * that a later step repeats. The scenes share one store, and the missing-file scene builds on the
 * project the first one opened.
 */
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cmath>

#include "ScreenshotScenes.hpp"
#include "Platform/AV/MovieWriter.hpp"
#include "Platform/AV/PixelBuffer.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"

namespace {

using namespace kavri;

}  // namespace

namespace kavri::screenshots {

// A short generated movie: a colour sweep with a bright bar moving across, so that a paused frame
// plainly shows picture.
std::string writeSampleMovie() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QString file = QDir(folder).filePath(QStringLiteral("kavri-monitor-sample.mp4"));
    // A file left by an earlier run is removed first, so the writer starts on a free path.
    QFile::remove(file);
    av::MovieWriterSettings settings;
    settings.width = 1280;
    settings.height = 720;
    av::MovieWriter writer(file.toStdString(), settings);
    for (int frame = 0; frame < 90; ++frame) {
        av::PixelBuffer picture(settings.width, settings.height, av::PixelFormat::bgra8);
        // The bar moves 12 pixels a frame: at frame 30 its centre is at x = 360, and at the last
        // frame, 89, at 1068, so with 90 frames it does not wrap.
        const int bar = (frame * 12) % settings.width;
        for (int y = 0; y < settings.height; ++y) {
            std::uint8_t* row = picture.row(0, y);
            for (int x = 0; x < settings.width; ++x) {
                const bool onBar = std::abs(x - bar) < 40;
                // Multiplying before dividing keeps the integer ramp smooth: y / height alone
                // would be 0 on all rows. Blue runs from 80 at the top to 199 at the bottom,
                // inside a byte.
                row[4 * x + 0] = static_cast<std::uint8_t>(onBar ? 240 : 80 + 120 * y / settings.height);
                row[4 * x + 1] = static_cast<std::uint8_t>(onBar ? 240 : 60 + 100 * x / settings.width);
                row[4 * x + 2] = static_cast<std::uint8_t>(onBar ? 240 : 200 - 120 * x / settings.width);
                row[4 * x + 3] = 255;
            }
        }
        writer.appendVideoFrame(picture);
    }
    writer.finish();
    return file.toStdString();
}

// The movie's size and length are written in here, not read from the file, so they must agree with
// what the writer produced: 90 frames at 30 fps are 3 s. A caller with another movie corrects them
// afterwards, as the matte scene does.
StudioProject sampleMovieProject(const char* projectName, const char* assetName, const char* clipName,
                                 const std::string& moviePath) {
    StudioProject p;
    p.name = projectName;
    p.workspace = Workspace::video;
    p.canvasWidth = 1920;
    p.canvasHeight = 1080;
    p.frameRate = 30;
    MediaAsset movie;
    movie.kind = MediaKind::video;
    movie.name = Text(assetName);
    movie.path = moviePath;
    movie.width = 1280;
    movie.height = 720;
    movie.duration = 3;
    p.assets = {movie};
    TimelineClip clip;
    clip.assetID = movie.id;
    clip.name = Text(clipName);
    clip.duration = 3;
    p.clips = {clip};
    p.modified = Date::now();
    return p;
}

}  // namespace kavri::screenshots

namespace {

using kavri::screenshots::writeSampleMovie;

StudioProject monitorProject(const std::string& moviePath) {
    StudioProject p = screenshots::sampleMovieProject("모니터 편집", "kavri-monitor-sample.mp4", "생성 클립", moviePath);
    TimelineClip& clip = p.clips.mutableAt(0);
    clip.scale = 0.7;
    clip.x = 160;
    clip.y = -60;
    return p;
}

// A head-and-shoulders figure in front of a soft wall, moving slowly to the right: what an
// interview clip gives the automatic people matte.
std::string writePersonMovie() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QString file = QDir(folder).filePath(QStringLiteral("kavri-monitor-person.mp4"));
    QFile::remove(file);
    av::MovieWriterSettings settings;
    settings.width = 1280;
    settings.height = 720;
    av::MovieWriter writer(file.toStdString(), settings);
    for (int frame = 0; frame < 60; ++frame) {
        av::PixelBuffer picture(settings.width, settings.height, av::PixelFormat::bgra8);
        // The figure's centre line goes from x = 560 to 678 over the 60 frames; the shapes below
        // are all placed relative to it.
        const double cx = 560 + 2.0 * frame;
        for (int y = 0; y < settings.height; ++y) {
            std::uint8_t* row = picture.row(0, y);
            for (int x = 0; x < settings.width; ++x) {
                // Wall, then shirt, neck, hair and face over it (BGRA).
                int b = 150 + 40 * y / settings.height, g = 135 + 30 * x / settings.width, r = 120;
                // Offsets divided by an ellipse's radii: a pixel is inside when the squares add up
                // to 1 or less. The face is 105 by 135 around y = 250, so it spans y = 115 to 385;
                // the hair's ellipse is larger and sits 22 pixels higher.
                const double fx = (x - cx) / 105.0, fy = (y - 250) / 135.0;
                const double hx = (x - cx) / 118.0, hy = (y - 228) / 150.0;
                const double sx = (x - cx) / 330.0, sy = (y - 720) / 250.0;
                const bool shirt = sx * sx + sy * sy <= 1 && y > 470;
                const bool neck = std::abs(x - cx) < 48 && y > 340 && y < 500;
                const bool hair = hx * hx + hy * hy <= 1 && y < 230;
                const bool face = fx * fx + fy * fy <= 1;
                // Later shapes paint over earlier ones, so the neck covers the shirt where they
                // overlap, between y = 471 and 499. Hair stops above y = 230 and wins over the
                // face there.
                if (shirt) b = 70, g = 50, r = 40;
                if (neck) b = 120, g = 150, r = 200;
                if (hair) b = 30, g = 35, r = 45;
                if (face && !hair) {
                    b = 140, g = 170, r = 225;
                    // The absolute distance from the centre line mirrors one test to both sides,
                    // giving two eyes 38 pixels either side of it with a radius of about 9. The
                    // next test draws the mouth, 59 pixels wide and 11 high.
                    const double ex = std::abs(x - cx) - 38, ey = y - 235;
                    if (ex * ex + ey * ey < 90) b = 40, g = 40, r = 40;
                    if (std::abs(x - cx) < 30 && std::abs(y - 310) < 6) b = 90, g = 90, r = 170;
                }
                row[4 * x + 0] = static_cast<std::uint8_t>(b);
                row[4 * x + 1] = static_cast<std::uint8_t>(g);
                row[4 * x + 2] = static_cast<std::uint8_t>(r);
                row[4 * x + 3] = 255;
            }
        }
        writer.appendVideoFrame(picture);
    }
    writer.finish();
    return file.toStdString();
}

}  // namespace

namespace kavri::screenshots {

// The project function is copied into the step and called there, so slow work such as writing a
// movie waits until the run gets to it.
void addOpenMonitorProjectSteps(std::vector<Step>& steps, StudioStore& store, const std::function<StudioProject()>& project) {
    steps.push_back([&store, project] {
        StudioProject opened = project();
        // Read before the project is moved into the store, since `opened` must not be relied on
        // afterwards.
        const Uuid clipID = opened.clips[0].id;
        store.error = std::nullopt;
        store.switchWorkspace(Workspace::video);
        store.showingHome = false;
        store.applyDocumentEdit(std::move(opened));
        store.selectedClip = clipID;
        store.editorTransport().seek(1.0, true);
    });
    // The seek is given again in a step of its own, after the one that changed the project has
    // returned; the scenes below repeat it in the same way.
    steps.push_back([&store] { store.editorTransport().seek(1.0, true); });
    steps.push_back([] {});  // the player presents the paused frame
}

void addProgramMonitorScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    addOpenMonitorProjectSteps(steps, store, [] { return monitorProject(writeSampleMovie()); });
    steps.push_back(shot("editor-program-monitor-overlay.png"));
    steps.push_back([&store] {
        // The frame is set before the placement, so the window's position and size are known when
        // the monitor starts to float.
        store.monitorFloatingFrame = Rect{420, 160, 900, 560};
        store.monitorPlacement = MonitorPlacement::floating;
    });
    steps.push_back([] {});
    steps.push_back(shot("editor-program-monitor-window.png"));
    steps.push_back([&store] { store.monitorPlacement = MonitorPlacement::docked; });
    steps.push_back([&store] {
        // A second clip over the first whose file went away: the monitor plays the online clip
        // and says which file is missing where the other would show.
        StudioProject project = *store.project;
        MediaAsset gone = project.assets[0];
        // The copy keeps the first asset's kind, size and length but needs its own id; otherwise
        // the new clip's assetID would not tell the missing file from the real one.
        gone.id = Uuid::random();
        gone.path = "/nowhere/바다 촬영 원본.mov";
        gone.name = Text("바다 촬영 원본.mov");
        project.assets.push_back(gone);
        TimelineClip over = project.clips[0];
        // The copied clip also gets a fresh id. It keeps the first one's timing and geometry, so
        // on track 1 it overlaps that clip for its whole length.
        over.id = Uuid::random();
        over.assetID = gone.id;
        over.name = Text("바다");
        over.track = 1;
        project.clips.push_back(over);
        store.applyDocumentEdit(std::move(project));
        store.editorTransport().seek(1.0, true);
    });
    steps.push_back([&store] { store.editorTransport().seek(1.0, true); });
    steps.push_back([&store] { store.error = std::nullopt; });  // the user closed the alert
    steps.push_back(shot("editor-program-monitor-offline.png"));
    steps.push_back([&store] {
        // An interview clip cut out by its automatic people matte, the masks panel beside it.
        StudioProject project = screenshots::sampleMovieProject("자동 윤곽", "인터뷰.mp4", "인터뷰", writePersonMovie());
        // The person movie has 60 frames, 2 s at 30 fps, so the asset and the clip both come down
        // from the helper's 3 s. The seek to 1 s falls in the middle.
        project.assets.mutableAt(0).duration = 2;
        TimelineClip& clip = project.clips.mutableAt(0);
        clip.duration = 2;
        MaskComponent people;
        people.automaticVideo = VideoAutomaticMask{VideoAutomaticMaskSelection::people, 1};
        LayerMask mask;
        mask.name = Text("인물 자동 1");
        mask.effect = MaskEffect::visibility;
        mask.components = {people};
        clip.masks = CowList<LayerMask>{mask};
        // Both ids are taken before the project is moved, because `clip` refers into it.
        const Uuid clipID = clip.id;
        const Uuid maskID = mask.id;
        store.error = std::nullopt;
        store.applyDocumentEdit(std::move(project));
        // The clip is selected before the mask, as the mask id belongs to that clip.
        store.selectedClip = clipID;
        store.normalizeVideoMaskSelection();
        store.selectVideoMask(maskID, std::nullopt);
        store.editorTransport().seek(1.0, true);
    });
    steps.push_back([&store] { store.editorTransport().seek(1.0, true); });
    // The first matte of a frame takes one inference off the main thread.
    for (int i = 0; i < 6; ++i) steps.push_back([] {});
    steps.push_back(shot("editor-program-monitor-automatic-matte.png"));
}

}  // namespace kavri::screenshots
