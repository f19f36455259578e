/*
 * Loads three shots cut from one movie, selects the middle one and captures the effect workspace
 * page by page. The helpers look up the visible workspace afresh each time, so no step holds a
 * widget pointer. The last step returns to the start and end page and turns the loop off again.
 */
#include <QApplication>
#include <QWidget>

#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Effects/EffectTimeRangeControlsView.hpp"
#include "Views/Effects/EffectWorkspaceView.hpp"

namespace {

using namespace kavri;

// Three shots cut from the sample movie on V1, the second one with a vignette over part of it.
StudioProject threeShotProject(const std::string& moviePath) {
    StudioProject p = screenshots::sampleMovieProject("Effect 편집", "street.mp4", "오프닝", moviePath);
    p.workspace = Workspace::motion;
    // The template for all three shots. The first keeps its id; the other two need new ones, since
    // copies would otherwise share an id and selecting the second shot would be ambiguous.
    const TimelineClip first = p.clips[0];
    TimelineClip a = first;
    a.duration = 1.5;
    TimelineClip b = first;
    b.id = Uuid::random();
    b.name = "인터뷰 A컷";
    // Each start is the end of the shot before: 1.5 after the first, then 1.5 + 2 = 3.5 for the
    // third, which ends at 6. A changed duration means changing the starts that follow.
    b.start = 1.5;
    b.sourceIn = 1.0;
    b.duration = 2;
    EditorEffect vignette;
    vignette.kind = EffectKind::vignette;
    vignette.amount = 0.6;
    vignette.radius = 50;
    vignette.timeRange = EffectTimeRange{1.25, 2.5};
    b.effects = CowList<EditorEffect>{vignette};
    TimelineClip c = first;
    c.id = Uuid::random();
    c.name = "거리 B컷 · 마지막 장면";
    c.start = 3.5;
    c.sourceIn = 0.5;
    c.duration = 2.5;
    p.clips = {a, b, c};
    return p;
}

EffectWorkspaceView* effectWorkspace() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = dynamic_cast<EffectWorkspaceView*>(widget); view && view->isVisible()) return view;
    return nullptr;
}

// Reaches hidden groups as well, unlike effectWorkspace, which accepts only a visible view.
void expandTimeRanges(bool expanded) {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* group = dynamic_cast<EffectTimeRangeControlsView*>(widget)) group->setExpanded(expanded);
}

void showPage(const QString& page) {
    if (EffectWorkspaceView* view = effectWorkspace()) view->setPage(page);
}

}  // namespace

namespace kavri::screenshots {

void addEffectWorkspaceScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    const std::string movie = writeSampleMovie();
    steps.push_back([&store, movie] {
        store.error = std::nullopt;
        store.showingHome = false;
        store.switchWorkspace(Workspace::motion);
        store.project = threeShotProject(movie);
        store.reconcileSelection();
        // 2.2 lies 0.7 s into the second shot (1.5–3.5), the one selected next.
        store.playheadTime = 2.2;
        store.selectEffectShot(store.project->clips[1].id);
        store.setEffectLoopEnabled(true);
        store.refreshPreview();
    });
    // The preview arrives from background work.
    for (int turn = 0; turn < 3; ++turn) steps.push_back([] {});
    steps.push_back(shot("effect-workspace-start-end.png"));
    steps.push_back([] { expandTimeRanges(true); });
    steps.push_back(shot("effect-workspace-time-range.png"));
    // Folds the groups again before the page changes, so the following shots don't show them open.
    steps.push_back([] { expandTimeRanges(false); });
    steps.push_back([] { showPage(EffectWorkspaceView::kKeyframePage); });
    steps.push_back(shot("effect-workspace-keyframes.png"));
    steps.push_back([] { showPage(EffectWorkspaceView::kTimelinePage); });
    steps.push_back(shot("effect-workspace-timeline.png"));
    steps.push_back([&store] {
        showPage(EffectWorkspaceView::kStartEndPage);
        store.setEffectLoopEnabled(false);
    });
}

}  // namespace kavri::screenshots
