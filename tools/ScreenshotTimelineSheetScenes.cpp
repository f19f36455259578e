/*
 * Opens the speed sheet and then the sequence settings sheet over a two-clip interview project,
 * and takes a shot of each before and after a change. One file-wide pointer carries the open
 * dialog from step to step, so there is one sheet at a time and it must be closed before the next
 * is opened.
 */
#include <QApplication>
#include <QDialog>

#include <memory>

#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Timeline/SequenceSettingsView.hpp"
#include "Views/Timeline/SpeedDurationEditor.hpp"

namespace kavri::screenshots {
namespace {

// An interview cut into two clips with a piece of music under them.
StudioProject interviewProject() {
    StudioProject p;
    p.name = "인터뷰 편집";
    p.workspace = Workspace::video;
    MediaAsset movie;
    movie.name = "인터뷰.mov";
    // The 40 seconds have to cover both clips below, which use 0 to 12 and 30 to 38 of the movie.
    movie.path = writeGeneratedMovie("kavri-sheet-인터뷰.mov", 640, 360, 40, true);
    movie.kind = MediaKind::video;
    movie.width = 640;
    movie.height = 360;
    movie.duration = 40;
    movie.hasAudio = true;
    p.assets = {movie};
    TimelineClip first;
    first.assetID = movie.id;
    first.name = "인터뷰 - 첫 질문";
    first.duration = 12;
    first.mediaRole = TimelineMediaRole::video;
    TimelineClip second = first;
    // The copy brought the first clip's id along; without a new one, a lookup by id could not tell
    // the two apart.
    second.id = Uuid::random();
    second.name = "인터뷰 - 두 번째 질문";
    // Starts exactly where the first clip ends. This leaves no room for a slower first clip, which
    // the refused shot relies on.
    second.start = 12;
    second.sourceIn = 30;
    second.duration = 8;
    p.clips = {first, second};
    return p;
}

// The sheets are opened without a window so that the screen grab shows them on their own.
std::shared_ptr<StudioStore> borrowed(StudioStore& store) {
    // The empty deleter leaves ownership with the caller, so a sheet must not outlive the store.
    return std::shared_ptr<StudioStore>(&store, [](StudioStore*) {});
}

// Owned here: closeSheet deletes the dialog, and the steps reach it through this pointer because
// they capture nothing.
QDialog* current = nullptr;

void closeSheet() {
    // Does nothing when no sheet is open, so it can be called twice. The reset to null is what
    // makes the second call harmless.
    if (current) current->close();
    delete current;
    current = nullptr;
}

}  // namespace

void addTimelineSheetScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        store.project = interviewProject();
        store.showingHome = false;
        store.selectedClip = store.project->clips[0].id;
        auto* sheet = new SpeedDurationEditor(borrowed(store), store.project->clips[0].id);
        // At 150 percent the 12 seconds shrink to 8, which fits before the second clip.
        sheet->setPercent(150);
        sheet->show();
        current = sheet;
    });
    steps.push_back(shot("timeline-speed-sheet.png"));
    steps.push_back([] {
        if (auto* sheet = dynamic_cast<SpeedDurationEditor*>(current)) {
            // At 50 percent the first clip would last 24 seconds, while the second begins at 12.
            sheet->setPercent(50);  // twice as long: runs into the second clip
            sheet->apply();
        }
    });
    steps.push_back(shot("timeline-speed-sheet-refused.png"));
    steps.push_back([&store] {
        // The speed sheet is still open after the refusal. It has to go before the pointer is
        // overwritten, or it would stay on screen and leak.
        closeSheet();
        auto* sheet = new SequenceSettingsView(borrowed(store));
        sheet->show();
        current = sheet;
    });
    steps.push_back(shot("timeline-sequence-sheet.png"));
    steps.push_back([] {
        // Works on the sheet opened two steps earlier; if another dialog or none is current, the
        // cast gives null and nothing is changed.
        if (auto* sheet = dynamic_cast<SequenceSettingsView*>(current)) sheet->choosePreset(7);
    });
    steps.push_back(shot("timeline-sequence-sheet-portrait.png"));
    steps.push_back([] { closeSheet(); });
}

}  // namespace kavri::screenshots
