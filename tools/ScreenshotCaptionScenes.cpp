#include <QDir>
#include <QStandardPaths>

#include "Captions/CaptionPicture.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"

namespace {

using namespace kavri;

// The generated movie on track 0 with a boxed caption on track 1 over its first two seconds.
StudioProject captionProject(const std::string& moviePath) {
    StudioProject p;
    p.name = "자막 편집";
    p.workspace = Workspace::video;
    p.canvasWidth = 1920;
    p.canvasHeight = 1080;
    p.frameRate = 30;
    MediaAsset movie;
    movie.kind = MediaKind::video;
    movie.name = Text("kavri-monitor-sample.mp4");
    movie.path = moviePath;
    movie.width = 1280;
    movie.height = 720;
    movie.duration = 3;

    CaptionStyle style;
    style.text = Text("오늘의 자막은 상자 위에 그려집니다");
    style.size = 64;
    style.background = true;
    CaptionTypography look;
    look.weight = CaptionTypographyWeight::bold;
    look.fill = {1, 0.93, 0.55};
    look.backgroundRadius = 12;
    look.backgroundPadding = 14;
    style.typography = look;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const std::string picturePath = QDir(folder).filePath(QStringLiteral("kavri-caption-sample.png")).toStdString();
    writeCaptionPNG(style, 1920, 1080, picturePath, false);
    MediaAsset picture;
    picture.kind = MediaKind::image;
    picture.name = Text("자막 · 오늘의 자막은 상자 위에 그려집니다");
    picture.path = picturePath;
    picture.width = 1920;
    picture.height = 1080;
    picture.purpose = MediaAssetPurpose::captionRender;
    p.assets = {movie, picture};

    TimelineClip clip;
    clip.assetID = movie.id;
    clip.name = Text("생성 클립");
    clip.duration = 3;
    TimelineClip caption;
    caption.assetID = picture.id;
    caption.name = Text("오늘의 자막은 상자 위에 그려집니다");
    caption.track = 1;
    caption.duration = 2;
    caption.caption = style;
    caption.mediaRole = TimelineMediaRole::video;
    p.clips = {clip, caption};
    p.modified = Date::now();
    return p;
}

}  // namespace

namespace kavri::screenshots {

void addCaptionScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        StudioProject project = captionProject(writeSampleMovie());
        const Uuid captionID = project.clips[1].id;
        store.error = std::nullopt;
        store.switchWorkspace(Workspace::video);
        store.showingHome = false;
        store.applyDocumentEdit(std::move(project));
        store.editorTransport().seek(1.0, true);
        store.focusCaptionClip(captionID);
    });
    steps.push_back([&store] { store.editorTransport().seek(1.0, true); });
    steps.push_back([] {});  // the player presents the paused frame
    steps.push_back(shot("editor-caption-inspector.png"));
    steps.push_back([&store] {
        store.selectedClip = std::nullopt;
        store.editorTransport().seek(2.5, true);
    });
    steps.push_back([] {});
    steps.push_back(shot("editor-caption-composer.png"));
}

}  // namespace kavri::screenshots
