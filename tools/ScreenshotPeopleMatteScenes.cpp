// One picture selected twice: as a still shot in the video monitor cut out by its "인물 자동" matte,
// and as a photo whose "피사체 선택" is shown under the mask overlay. The two pictures sort
// together, so that a reviewer sees at once whether the movie selects what the photo does.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>

#include <cstring>
#include <filesystem>

#include "Platform/AV/MovieWriter.hpp"
#include "Platform/AV/PixelBuffer.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreSubjectMask.hpp"

namespace kavri::screenshots {

namespace {

constexpr int kWidth = 1440;
constexpr int kHeight = 1080;

// Debian's opencv-doc photograph of two players enlarged to a 1440 × 1080 frame; null when the
// package is not installed.
QImage playersPicture() {
    const QImage photo(QStringLiteral("/usr/share/doc/opencv-doc/examples/data/basketball2.png"));
    if (photo.isNull()) return {};
    return photo.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
}

QString temporaryFile(const char* name) {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QString::fromUtf8(name));
}

std::string writePhoto(const QImage& picture) {
    const QString file = temporaryFile("kavri-people-matte.png");
    picture.save(file, "PNG");
    return file.toStdString();
}

// Two seconds of the picture held still, as a camera on a tripod films it.
std::string writeStillShot(const QImage& picture) {
    const QString file = temporaryFile("kavri-people-matte.mp4");
    QFile::remove(file);
    av::MovieWriterSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    av::MovieWriter writer(file.toStdString(), settings);
    av::PixelBuffer frame(kWidth, kHeight, av::PixelFormat::bgra8);
    for (int y = 0; y < kHeight; ++y) std::memcpy(frame.row(0, y), picture.constScanLine(y), std::size_t(kWidth) * 4);
    for (int i = 0; i < 60; ++i) writer.appendVideoFrame(frame);
    writer.finish();
    return file.toStdString();
}

StudioProject stillShotProject(const std::string& movie) {
    StudioProject project = sampleMovieProject("인물 자동 비교", "선수들.mp4", "선수들", movie);
    MediaAsset& asset = project.assets.mutableAt(0);
    asset.width = kWidth;
    asset.height = kHeight;
    asset.duration = 2;
    TimelineClip& clip = project.clips.mutableAt(0);
    clip.duration = 2;
    MaskComponent people;
    people.automaticVideo = VideoAutomaticMask{VideoAutomaticMaskSelection::people, 1};
    LayerMask mask;
    mask.name = Text("인물 자동 1");
    mask.effect = MaskEffect::visibility;
    mask.components = {people};
    clip.masks = CowList<LayerMask>{mask};
    return project;
}

StudioProject photoProject(const std::string& photo) {
    StudioProject p;
    p.name = "인물 자동 비교";
    p.workspace = Workspace::image;
    p.canvasWidth = kWidth;
    p.canvasHeight = kHeight;
    MediaAsset asset;
    asset.kind = MediaKind::image;
    asset.name = Text("선수들.png");
    asset.path = Text(photo);
    asset.width = kWidth;
    asset.height = kHeight;
    p.assets = {asset};
    ImageLayer layer;
    layer.assetID = asset.id;
    layer.name = Text("선수들.png");
    p.layers = {layer};
    p.modified = Date::now();
    return p;
}

}  // namespace

void addPeopleMatteScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    const QImage picture = playersPicture();
    if (picture.isNull()) return;
    const std::string movie = writeStillShot(picture);
    const std::string photo = writePhoto(picture);

    steps.push_back([&store, movie] {
        StudioProject project = stillShotProject(movie);
        const Uuid clipID = project.clips[0].id;
        const Uuid maskID = (*project.clips[0].masks)[0].id;
        store.error = std::nullopt;
        store.showingHome = false;
        store.switchWorkspace(Workspace::video);
        store.applyDocumentEdit(std::move(project));
        store.selectedClip = clipID;
        store.normalizeVideoMaskSelection();
        store.selectVideoMask(maskID, std::nullopt);
        store.editorTransport().seek(1.0, true);
    });
    steps.push_back([&store] { store.editorTransport().seek(1.0, true); });
    // The frame's matte takes one inference off the main thread.
    for (int i = 0; i < 8; ++i) steps.push_back([] {});
    steps.push_back(shot("people-matte-1-video-monitor.png"));

    steps.push_back([&store, photo] {
        store.error = std::nullopt;
        store.switchWorkspace(Workspace::image);
        store.project = photoProject(photo);
        store.reconcileSelection();
        store.selectedLayer = store.project->layers[0].id;
        store.inspectorTab = std::string("마스크");
        store.inspectorOverview = false;
        store.setInspectorVisible(true);
        createSubjectMask(store, SubjectMaskSelection::subject, MaskOperation::add, true, {}, [&store](std::optional<std::string> failure) {
            if (failure) store.error = *failure;
        });
    });
    // The selection and then the preview come from background work.
    for (int i = 0; i < 8; ++i) steps.push_back([] {});
    steps.push_back(shot("people-matte-2-photo-subject.png"));
}

}  // namespace kavri::screenshots
