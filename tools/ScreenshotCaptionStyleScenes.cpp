/*
 * Appends the steps that bring caption screens up and capture each one. The first step loads the
 * project built by readabilityProject, and later steps read their clips back from the store, so it
 * has to run before them. The sheet scenes share one order: open the sheet, leave an empty step,
 * take the shot, then call closeSheets so that nothing covers the next scene. The closures hold a
 * reference to the store and run after addCaptionStyleScenes has returned, so the store must
 * outlive the step list.
 */
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "Captions/CaptionAppearancePresetLibrary.hpp"
#include "Captions/CaptionPicture.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Captions/CaptionReadabilityView.hpp"
#include "Views/Captions/CaptionStyleMenuView.hpp"
#include "Views/Captions/CaptionStylePreviewView.hpp"
#include "Views/Captions/CaptionTrackEditorView.hpp"

namespace {

using namespace kavri;

// One caption of the sample, with its times in seconds. Cues on the same track don't overlap:
// track 1 holds 0–2.4, 2.6–4.6, 5–7 and 7.2–7.7, and track 2 holds 1–4 and 4.5–7.
struct Cue {
    const char* text;
    std::int64_t track;
    double start;
    double duration;
    double size;
    // Goes into the style unchanged; std::nullopt means that the cue asks for no horizontal
    // position of its own.
    std::optional<double> positionX;
};

// The sample movie with captions on two video tracks, some of them hard to read: small type, two
// lines, half a second, and one pushed against the right edge.
StudioProject readabilityProject() {
    StudioProject p = screenshots::sampleMovieProject("자막 가독성", "kavri-monitor-sample.mp4", "생성 클립",
                                                      screenshots::writeSampleMovie());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const Cue cues[] = {{"안녕하세요, 오늘의 자막입니다", 1, 0, 2.4, 52, std::nullopt},
                        {"작은 글씨로 쓴 자막", 1, 2.6, 2, 16, std::nullopt},
                        {"첫 줄입니다\n둘째 줄입니다", 1, 5, 2, 52, std::nullopt},
                        {"눈 깜짝할 새", 1, 7.2, 0.5, 52, std::nullopt},
                        {"오른쪽 끝에 붙은 자막", 2, 1, 3, 48, 0.98},
                        {"두 번째 트랙의 자막", 2, 4.5, 2.5, 52, std::nullopt}};
    int index = 0;
    for (const Cue& cue : cues) {
        CaptionStyle style;
        style.text = Text(cue.text);
        style.size = cue.size;
        style.positionX = cue.positionX;
        // The index goes up before it is used, so the files are numbered 1 to 6 and no cue
        // overwrites another's picture. A later run writes to the same names again.
        const std::string path =
            QDir(folder).filePath(QStringLiteral("kavri-readability-%1.png").arg(++index)).toStdString();
        // The picture is drawn at 1920 × 1080, the size recorded on its asset below; the two have
        // to change together.
        writeCaptionPNG(style, 1920, 1080, path, false);
        MediaAsset picture;
        picture.kind = MediaKind::image;
        picture.name = Text(std::string("자막 · ") + cue.text);
        picture.path = path;
        picture.width = 1920;
        picture.height = 1080;
        picture.purpose = MediaAssetPurpose::captionRender;
        p.assets.push_back(picture);
        TimelineClip clip;
        // The asset was copied into the project with its id, so the id read here finds the stored
        // copy.
        clip.assetID = picture.id;
        clip.name = Text(cue.text);
        clip.track = cue.track;
        clip.start = cue.start;
        clip.duration = cue.duration;
        // The clip keeps the style beside the rendered picture, because later steps pick clips by
        // caption->size and the style menu scene copies a whole style.
        clip.caption = style;
        clip.mediaRole = TimelineMediaRole::video;
        p.clips.push_back(clip);
    }
    return p;
}

// Finds the parent for the sheets by Qt class name, which also matches subclasses of QMainWindow.
// The fallback is null when no window of the application is active.
QWidget* editorWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QMainWindow")) return w;
    return QApplication::activeWindow();
}

// Popups close first, one at a time, because closing a submenu leaves the menu below it as the
// active popup. Dialogs are then rejected, which ends them as cancelled rather than accepted.
void closeSheets() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
}

}  // namespace

namespace kavri::screenshots {

void addCaptionStyleScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    auto shared = std::make_shared<std::shared_ptr<StudioStore>>();
    steps.push_back([&store] {
        StudioProject project = readabilityProject();
        store.error = std::nullopt;
        store.switchWorkspace(Workspace::video);
        store.showingHome = false;
        store.applyDocumentEdit(std::move(project));
        // At 1.0 s the first cue (0–2.4) is under the playhead and the right-edge cue on track 2
        // is just starting.
        store.editorTransport().seek(1.0, true);
    });
    steps.push_back([] {});
    steps.push_back([&store] {
        // The sheets hold the store as the window does; the window outlives the run.
        std::shared_ptr<StudioStore> held(&store, [](StudioStore*) {});
        CaptionReadabilityView* sheet = CaptionReadabilityView::present(held, editorWindow(), std::nullopt);
        // Ticks two of the sample's cues: the one of size 16, and the two-line one, whose clip
        // name was set from the cue's text and so contains the line break. The others have sizes
        // from 48 to 52 and a single line.
        for (const TimelineClip& clip : store.captionClips())
            if (clip.caption->size < 24 || clip.name.str().find('\n') != std::string::npos)
                sheet->setTicked(clip.id, true);
    });
    steps.push_back([] {});
    steps.push_back(shot("caption-readability.png"));
    steps.push_back([] { closeSheets(); });

    steps.push_back([&store] {
        std::shared_ptr<StudioStore> held(&store, [](StudioStore*) {});
        CaptionTrackEditorView::present(held, editorWindow(), CaptionTrackAction::move, 1);
    });
    steps.push_back([] {});
    steps.push_back(shot("caption-track-move.png"));
    steps.push_back([] { closeSheets(); });
    steps.push_back([&store] {
        std::shared_ptr<StudioStore> held(&store, [](StudioStore*) {});
        CaptionTrackEditorView::present(held, editorWindow(), CaptionTrackAction::remove, 1);
    });
    steps.push_back([] {});
    steps.push_back(shot("caption-track-delete.png"));
    steps.push_back([] { closeSheets(); });

    // The style menu in a caption editor's header, with two saved styles.
    steps.push_back([&store, shared] {
        CaptionAppearancePresetLibrary library(store.userDefaults());
        CaptionAppearance yellow;
        yellow.size = 60;
        yellow.background = true;
        CaptionTypography look;
        look.fill = {1, 0.9, 0.3};
        yellow.typography = look;
        // Both presets share the fill colour. The first is saved at size 60 with a background; the
        // changes at the end of the loop body then make the second one size 44 without it. A save
        // that throws UserFacingError is skipped, so the scene still goes on to build its dialog.
        for (const char* name : {"노란 상자 자막", "인터뷰 하단"}) {
            try {
                library.save(name, yellow);
            } catch (const UserFacingError&) {
            }
            yellow.size = 44;
            yellow.background = false;
        }
        *shared = std::shared_ptr<StudioStore>(&store, [](StudioStore*) {});
        auto* host = new QDialog(editorWindow());
        // Rejecting the dialog in closeSheets also frees it, so no later step needs a pointer to
        // it.
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setWindowModality(Qt::WindowModal);
        host->setWindowTitle(QStringLiteral("자막 편집"));
        fillBackground(*host, StudioPalette::background());
        host->resize(640, 420);
        auto* column = new QVBoxLayout(host);
        column->setContentsMargins(18, 18, 18, 18);
        auto* header = new QHBoxLayout;
        header->addWidget(studioLabel(QStringLiteral("자막 편집"), 15, QFont::DemiBold, StudioPalette::primaryText(), host));
        header->addStretch(1);
        // A copy of the first caption's style, which needs the project to hold at least one
        // caption clip. The menu's callbacks outlive this step, so they share ownership of the
        // copy; what they write goes there and not into the project.
        auto style = std::make_shared<CaptionStyle>(*store.captionClips().front().caption);
        auto* menu = new CaptionStyleMenuView(*shared, {[style] { return *style; }, [style](const CaptionStyle& s) { *style = s; },
                                                        [&store] { return !store.captionClips().empty(); }, [] {}, {}},
                                              host);
        header->addWidget(menu);
        column->addLayout(header);
        auto* preview = new CaptionStylePreviewView(*style, 1920, 1080, false, host);
        // 560 × 315 keeps the 16:9 shape of the 1920 × 1080 frame and fits the 604 pixels that the
        // margins leave of the dialog's 640.
        preview->setFixedSize(560, 315);
        column->addWidget(preview, 0, Qt::AlignHCenter);
        column->addStretch(1);
        // open() returns at once, whereas exec() would hold this step until the dialog closed and
        // the shot could not be taken.
        host->open();
    });
    steps.push_back([] {});
    steps.push_back([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = w->findChild<CaptionStyleMenuView*>(QStringLiteral("스타일")); menu && w->isVisible()) {
                QMenu* entries = menu->menuOfEntries();
                // Opens the menu at the button's lower left corner. popup() returns without
                // waiting for a choice, so the following steps can run while the menu is up.
                entries->popup(menu->mapToGlobal(QPoint(0, menu->height())));
                // The entry must have this exact text and carry a submenu to become the active
                // one; if the text changes, the menu is captured without it.
                for (QAction* a : entries->actions())
                    if (a->menu() && a->text() == QStringLiteral("스타일 내보내기")) entries->setActiveAction(a);
            }
    });
    steps.push_back([] {});
    steps.push_back(shot("caption-style-menu.png"));
    steps.push_back([] { closeSheets(); });

    // The inspector's design controls of a small caption, every section open, scrolled to the end.
    steps.push_back([&store] {
        // Only the cue of size 16 is below 24, so a single clip gets the focus. With several
        // matches the last one would keep it.
        for (const TimelineClip& clip : store.captionClips())
            if (clip.caption->size < 24) store.focusCaptionClip(clip.id);
    });
    steps.push_back([] {});
    steps.push_back([] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // setChecked(true) leaves a section that is already open as it is, where a toggle
            // would close it.
            for (QAbstractButton* header : w->findChildren<QAbstractButton*>(QStringLiteral("sectionHeader")))
                if (header->isVisible()) header->setChecked(true);
        }
    });
    steps.push_back([] {});
    steps.push_back([] {
        // Climbs from the controls to the nearest enclosing scroll area and stops there, so an
        // outer scroll area keeps its position. The sections were opened in an earlier step, which
        // lets the layout grow before the scroll range is read.
        for (QWidget* w : QApplication::topLevelWidgets())
            for (auto* controls : w->findChildren<QWidget*>(QStringLiteral("CaptionTypographyControls")))
                for (QWidget* p = controls->parentWidget(); p; p = p->parentWidget())
                    if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
                        // Half of the range, by integer division: a maximum of 901 gives 450.
                        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
                        break;
                    }
    });
    steps.push_back([] {});
    steps.push_back(shot("caption-typography-controls.png"));
    steps.push_back([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            for (auto* controls : w->findChildren<QWidget*>(QStringLiteral("CaptionTypographyControls")))
                for (QWidget* p = controls->parentWidget(); p; p = p->parentWidget())
                    if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
                        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                        break;
                    }
    });
    steps.push_back([] {});
    steps.push_back(shot("caption-typography-position.png"));
}

}  // namespace kavri::screenshots
