#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QStandardPaths>

#include "App/StudioView.hpp"
#include "Captions/CaptionPicture.hpp"
#include "Platform/Interface/ContinuousSlider.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Captions/CaptionEditorView.hpp"
#include "Views/Captions/CaptionStyleMenuView.hpp"

#include <fstream>

namespace {

using namespace kavri;

CaptionEditorView* openEditor(StudioStore& store) {
    StudioView* window = StudioView::of(store);
    return window ? window->captionEditor() : nullptr;
}

// A press on the slider's thumb, a move to `fraction` of its track and a release, as a hand would.
void dragSlider(ContinuousSlider* slider, double fraction) {
    auto send = [slider](QEvent::Type type, double x) {
        const QPointF at(x, slider->height() / 2.0);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, slider->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    const double r = ContinuousSlider::kThumbRadius;
    const double to = r + (slider->width() - 2 * r) * fraction;
    send(QEvent::MouseButtonPress, slider->thumbCentre());
    send(QEvent::MouseMove, (slider->thumbCentre() + to) / 2);
    send(QEvent::MouseMove, to);
    send(QEvent::MouseButtonRelease, to);
}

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

    // The toolbar's caption button on the movie's sound: the sound's effects take the panel; then a
    // click on an empty spot of the timeline gives the caption page back.
    steps.push_back([&store] {
        StudioProject project = *store.project;
        MediaAsset recording = project.assets[0];
        recording.id = Uuid::random();
        recording.name = Text("kavri-caption-sound.mp4");
        recording.path = writeGeneratedMovie("kavri-caption-sound.mp4", 320, 180, 3, true);
        recording.hasAudio = true;
        project.assets.push_back(recording);
        TimelineClip sound = project.clips[0];
        sound.id = Uuid::random();
        sound.assetID = recording.id;
        sound.name = Text("현장음");
        sound.mediaRole = TimelineMediaRole::audio;
        project.clips.push_back(sound);
        store.applyDocumentEdit(std::move(project));
        store.selectClip(sound.id);
        store.editorTransport().seek(2.5, true);
        store.focusCaptionUnderPlayhead();
    });
    steps.push_back([] {});
    steps.push_back(shot("editor-caption-tool-on-sound-clip.png"));
    steps.push_back([&store] { store.selectTimelineGap(TimelineTrackKey{TimelineMediaRole::video, 1}, 5); });
    steps.push_back([] {});
    steps.push_back(shot("editor-caption-after-sound-clip.png"));

    // The caption editor over a long list: 40 more captions after the first, one of them selected.
    steps.push_back([&store] {
        StudioProject project = *store.project;
        const TimelineClip first = project.clips[1];
        const char* lines[] = {"안녕하세요, 오늘은 새로운 편집 기능을 소개합니다",
                               "짧은 자막",
                               "자막이 아주 길어서 목록에서 두 줄을 넘기면 끝이 말줄임표로 잘려 보여야 합니다",
                               "두 줄로 쓴 자막의 첫 줄\n그리고 둘째 줄",
                               "Subtitles imported from an SRT file"};
        Uuid chosen;
        for (int i = 0; i < 40; ++i) {
            TimelineClip caption = first;
            caption.id = Uuid::random();
            caption.start = 2.0 + i * 2.5;
            caption.duration = 2.25;
            CaptionStyle style = *first.caption;
            const std::string text = lines[i % 5];
            style.text = Text(text);
            caption.caption = style;
            caption.name = Text(captionLabel(text));
            if (i == 2) chosen = caption.id;
            project.clips.push_back(caption);
        }
        store.applyDocumentEdit(std::move(project));
        store.selectedClip = chosen;
        store.showingCaptionEditor = true;
    });
    steps.push_back([] {});
    steps.push_back(shot("caption-editor-long-list.png"));
    // A subtitle file in another encoding is refused with its reason under the list.
    steps.push_back([&store] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        const std::string path = QDir(folder).filePath(QStringLiteral("kavri-cp949.srt")).toStdString();
        std::ofstream(path, std::ios::binary) << "1\r\n00:00:01,000 --> 00:00:02,000\r\n\xBE\xC8\xB3\xE7\r\n";
        if (StudioView* window = StudioView::of(store))
            if (CaptionEditorView* editor = window->captionEditor()) editor->importSubtitleFile(path);
    });
    steps.push_back([] {});
    steps.push_back(shot("caption-editor-import-refused.png"));

    // A size drag on the draft of a saved project leaves the window title unmarked.
    steps.push_back([&store] {
        store.isDirty = false;
        if (CaptionEditorView* editor = openEditor(store))
            for (ContinuousSlider* slider : editor->findChildren<ContinuousSlider*>())
                if (slider->accessibleName() == QStringLiteral("크기")) dragSlider(slider, 0.6);
    });
    steps.push_back([] {});
    steps.push_back(shot("caption-editor-after-drag.png"));

    // "여러 자막에 적용…": the picker with every caption ticked, then gone at "적용" while the
    // restyle runs in the editor's footer, then the restyled list.
    steps.push_back([&store] {
        if (CaptionEditorView* editor = openEditor(store)) {
            editor->openStyleTargets();
            if (auto* targets = dynamic_cast<CaptionStyleTargetsView*>(editor->styleTargets())) targets->selectAll();
        }
    });
    steps.push_back([] {});
    steps.push_back(shot("caption-editor-style-targets.png"));
    const Step applying = shot("caption-editor-style-applying.png");
    steps.push_back([&store, applying] {
        if (CaptionEditorView* editor = openEditor(store))
            if (auto* targets = dynamic_cast<CaptionStyleTargetsView*>(editor->styleTargets())) targets->apply();
        QApplication::processEvents();
        applying();
    });
    for (int i = 0; i < 6; ++i) steps.push_back([] {});
    steps.push_back(shot("caption-editor-style-applied.png"));
    steps.push_back([&store] { store.showingCaptionEditor = false; });
}

}  // namespace kavri::screenshots
