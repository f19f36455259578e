// Renders the application's windows to PNG files for review: the home screen, the new-project
// sheet, the editor in each workspace, and the symbol icons. Run it on a display of 1440 × 930
// (scripts/screenshot.sh starts one under Xvfb) with HOME and the XDG folders pointing at a
// scratch folder, so that nothing of the user's is read or written.

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "App/LaunchEntranceOverlay.hpp"
#include "App/StudioView.hpp"
#include "App/StudioWindowView.hpp"
#include "ScreenshotScenes.hpp"
#include "Platform/Dispatch/QtMainQueue.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/WorkspaceLabel.hpp"

namespace {

using Step = kavri::screenshots::Step;

// Runs the steps one after another, each once the event loop has drawn what the last one did.
void runSteps(std::vector<Step> steps, std::size_t index = 0) {
    // Ends the QApplication::exec in main, whose result is ignored there. The list must not be
    // empty on the first call, since exit has no effect before the event loop is running.
    if (index == steps.size()) return QCoreApplication::exit(0);
    // The first step waits 600 ms and each later one 300 ms, so three steps start at about 600,
    // 900 and 1200 ms. The next timer is set only after a step has returned, so the stack does not
    // grow with the list.
    QTimer::singleShot(index == 0 ? 600 : 300, [steps = std::move(steps), index]() mutable {
        steps[index]();
        // The lambda is mutable so that the list can be moved on to the next call instead of
        // copied; the step just run has already returned by then.
        runSteps(std::move(steps), index + 1);
    });
}

// Grabs the whole primary screen rather than one widget, so dialogs and floating panels are in the
// picture too. The result tells the caller whether the file was written.
bool saveScreen(const QString& file) {
    QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    bool saved = screen.save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

// Three moments of the launch entrance: surfacing, at rest, leaving.
void saveEntranceFrames(const QDir& out) {
    struct Frame {
        double emergence, departure;
        const char* name;
    };
    for (const Frame& f : {Frame{0.35, 0, "entrance-surfacing.png"}, Frame{1, 0, "entrance.png"},
                           Frame{1, 0.5, "entrance-leaving.png"}}) {
        // These frames are painted straight into an image, so they need no window and no running
        // animation: the two progress values pick the moment.
        QImage frame(1440, 930, QImage::Format_ARGB32_Premultiplied);
        frame.fill(kavri::StudioPalette::background());
        QPainter p(&frame);
        kavri::LaunchEntranceOverlay::paintFrame(p, QSizeF(frame.size()), f.emergence, f.departure, false, 1.0);
        p.end();
        QString file = out.filePath(QString::fromLatin1(f.name));
        std::printf("%s %s\n", frame.save(file) ? "wrote" : "could not write", qPrintable(file));
    }
}

void saveSymbolSheet(const QString& file) {
    auto table = kavri::symbolIconTable();
    // Each row takes 36 pixels and the sheet has 8 above and below, so ten symbols give a height
    // of 376.
    QImage sheet(520, 36 * static_cast<int>(table.size()) + 16, QImage::Format_ARGB32);
    sheet.fill(kavri::StudioPalette::background());
    QPainter p(&sheet);
    p.setFont(kavri::studioFont(13));
    int y = 8;
    for (const kavri::SymbolIconName& entry : table) {
        // A 24 pixel icon set 6 down is centred in its 36 pixel row.
        kavri::symbolIcon(entry.symbol).paint(&p, QRect(12, y + 6, 24, 24));
        p.setPen(kavri::StudioPalette::primaryText());
        p.drawText(QRect(48, y, 460, 36), Qt::AlignVCenter,
                   kavri::toQString(entry.symbol) + QStringLiteral("  →  ") +
                       kavri::toQString(entry.themeIcon));
        y += 36;
    }
    p.end();
    std::printf("%s %s\n", sheet.save(file) ? "wrote" : "could not write", qPrintable(file));
}

}  // namespace

int main(int argc, char** argv) {
    // The scenes write their sample media under the temporary folder; a folder of this run's own
    // keeps two runs at once from deleting each other's files mid-scene.
    std::string scratch = (std::filesystem::temp_directory_path() / "kavri-screenshots-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so from here on scratch holds the name of the
    // folder that was really created.
    if (!mkdtemp(scratch.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    // Set after the scratch path was built from the old temporary folder and before any scene
    // runs, so later lookups of the temporary folder land inside this run's own.
    setenv("TMPDIR", scratch.c_str(), 1);
    // Declared before the application object, so it is destroyed after it, and the folder goes on
    // the early usage return as well. The error code overload reports a failed removal without
    // throwing from the destructor.
    struct RemoveScratch {
        std::string path;
        ~RemoveScratch() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeScratch{scratch};
    // Qt takes the options it knows out of argc and argv, so the count is checked only after this.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("."));
    QApplication::setApplicationName(QStringLiteral("KAVRI Studio"));
    QApplication::setApplicationVersion(QStringLiteral(KAVRI_VERSION));
    // Scenes may close windows without ending the run; the loop stops when runSteps reaches the
    // end of the list.
    QApplication::setQuitOnLastWindowClosed(false);
    kavri::installStudioLook(app);
    // Installed once the application exists and before any window or store is created.
    kavri::dispatch::MainQueue::install(std::make_shared<kavri::dispatch::QtMainQueue>());
    kavri::LaunchEntranceOverlay::markPlayed();

    // Lives outside the block below because the picture steps count into it by reference and the
    // exit code reads it after the windows are gone.
    int failures = 0;
    {
        kavri::StudioWindowSystem::Options options;
        options.playEntrance = false;
        kavri::StudioWindowSystem windows(std::move(options));
        // Replaces the quit action with nothing, so a quit request made through it cannot cut the
        // run short.
        windows.quitApplication = [] {};
        windows.start();
        kavri::StudioWindowView* main = windows.mainWindow();
        // The pictures show the whole screen, so the window sits at its top left corner.
        main->move(0, 0);
        // The steps hold this store by reference, so the main window has to last until exec
        // returns.
        kavri::StudioStore& store = main->store();
        // KAVRI_SHOTS="a,b" keeps only the pictures whose names hold one of the words (the scenes still run).
        const QStringList wanted = QString::fromLocal8Bit(qgetenv("KAVRI_SHOTS")).split(u',', Qt::SkipEmptyParts);
        // Called while the list is built, it decides there whether the picture is kept; the step
        // it returns does the grabbing later. That step copies the file name and the decision,
        // since the locals here are gone when it runs. With "home,alert" only names such as
        // home.png and alert.png are kept, and an empty list keeps every name.
        auto shot = [&out, &failures, wanted](const std::string& name) {
            const QString file = QString::fromStdString(name);
            const bool kept = wanted.isEmpty() || std::any_of(wanted.begin(), wanted.end(),
                                                               [&](const QString& w) { return file.contains(w); });
            return [&out, &failures, file, kept] {
                // A failed save adds one, a good one adds zero.
                if (kept) failures += !saveScreen(out.filePath(file));
            };
        };
        std::vector<Step> steps;
        // A change and its picture are separate steps, which gives the event loop time to draw the
        // change before the grab.
        steps.push_back(shot("home.png"));
        steps.push_back([&store] { store.showingNewProject = true; });
        steps.push_back(shot("new-project.png"));
        steps.push_back([&store] { store.showingNewProject = false; });
        for (const kavri::WorkspaceLabel& label : kavri::kWorkspaceLabels) {
            // Captured by value below, because the step runs long after this loop has ended.
            kavri::Workspace workspace = label.workspace;
            steps.push_back([&store, workspace] { store.switchWorkspace(workspace); });
            steps.push_back(shot("editor-" + std::string(kavri::toString(workspace)) + ".png"));
        }
        steps.push_back([&store] { store.error = std::string("예시 오류: 파일을 열 수 없습니다."); });
        steps.push_back(shot("alert.png"));
        steps.push_back([&store] { store.error = std::nullopt; });
        steps.push_back([&out] { saveSymbolSheet(out.filePath(QStringLiteral("symbols.png"))); });
        steps.push_back([&out] { saveEntranceFrames(out); });
        // The scenes append to one list and share one store, so their order here is the order they
        // run in, and what one leaves in the store is there for the next.
        kavri::screenshots::addExportScenes(steps, store, shot);
        kavri::screenshots::addInspectorScenes(steps, store, shot);
        kavri::screenshots::addEffectsPanelScenes(steps, store, shot);
        kavri::screenshots::addEffectLibraryScenes(steps, store, shot);
        kavri::screenshots::addVFXControlsScenes(steps, store, shot);
        kavri::screenshots::addImageEngineScenes(steps, store, shot);
        kavri::screenshots::addPhotoCropScenes(steps, store, shot);
        kavri::screenshots::addRetouchScenes(steps, store, shot);
        kavri::screenshots::addPhotoSelectionScenes(steps, store, shot);
        kavri::screenshots::addMaskCanvasScenes(steps, store, shot);
        kavri::screenshots::addNavigationScenes(steps, store, shot);
        kavri::screenshots::addShellScenes(steps, store, shot, out.absolutePath().toStdString());
        kavri::screenshots::addMediaScenes(steps, store, shot);
        kavri::screenshots::addCullingScenes(steps, store, shot);
        kavri::screenshots::addProgramMonitorScenes(steps, store, shot);
        kavri::screenshots::addColorPreviewScenes(steps, store, shot);
        kavri::screenshots::addTitleAndKeyframeScenes(steps, store, shot);
        kavri::screenshots::addCaptionScenes(steps, store, shot);
        kavri::screenshots::addCreativePanelScenes(steps, store, shot);
        kavri::screenshots::addPhotoClipboardScenes(steps, store, shot);
        kavri::screenshots::addPhotoPresetsScenes(steps, store, shot);
        kavri::screenshots::addLayerPanelScenes(steps, store, shot);
        kavri::screenshots::addLayerStyleScenes(steps, store, shot);
        kavri::screenshots::addMaskPanelScenes(steps, store, shot);
        kavri::screenshots::addPeopleMatteScenes(steps, store, shot);
        kavri::screenshots::addTimelineSheetScenes(steps, store, shot);
        kavri::screenshots::addTimelineScenes(steps, store, shot);
        kavri::screenshots::addModuleScenes(steps, store, shot);
        kavri::screenshots::addAIEditingScenes(steps, store, shot);
        kavri::screenshots::addMogrtScenes(steps, store, shot);
        kavri::screenshots::addLocalAIScenes(steps, store, shot);
        kavri::screenshots::addColorGraphScenes(steps, store, shot);
        kavri::screenshots::addCarouselScenes(steps, store, shot);
        kavri::screenshots::addAudioEffectsScenes(steps, store, shot);
        kavri::screenshots::addAudioSectionsScenes(steps, store, shot);
        kavri::screenshots::addMotionScenes(steps, store, shot);
        kavri::screenshots::addEffectWorkspaceScenes(steps, store, shot);
        kavri::screenshots::addTrackingScenes(steps, store, shot);
        kavri::screenshots::addMulticamScenes(steps, store, shot);
        kavri::screenshots::addScopeScenes(steps, store, shot);
        kavri::screenshots::addCaptionStyleScenes(steps, store, shot);
        // Two windows in one workspace: the document tabs.
        steps.push_back([&windows, &store] {
            store.switchWorkspace(kavri::Workspace::video);
            windows.app().documents().openNewWindow(kavri::Workspace::video);
            // The window just opened is taken to be the last in the list, so this is read directly
            // after opening it.
            kavri::StudioWindowView* second = windows.windows().back();
            second->move(0, 0);
            second->resize(kavri::StudioWindowView::kDefaultSize);
            // The project is copied, renamed and handed back whole as an edit, which gives the
            // second window a document name of its own.
            kavri::StudioProject renamed = *second->store().project;
            renamed.name = "예고편 2차 편집";
            second->store().applyDocumentEdit(std::move(renamed));
        });
        steps.push_back(shot("editor-two-windows.png"));
        // This only sets the first timer and returns; the steps themselves run inside exec.
        runSteps(std::move(steps));
        QApplication::exec();
    }
    // The queue is removed only after the block has destroyed the window system, so it is still
    // installed while the windows shut down.
    kavri::dispatch::MainQueue::install(nullptr);
    // Exit code 0 means that no kept screen grab failed to save, 1 that one did or that the
    // scratch folder could not be made, and 2 that the output folder was not given.
    return failures == 0 ? 0 : 1;
}
