// The panel, monitor, timeline and presentation state a store reads from the user defaults
// when it is created, and the creative-panel and presentation operations that reading uses.

#include <algorithm>

#include "Store/StudioStore.hpp"
#include "Workspace/InspectorGroup.hpp"

namespace kavri {

namespace {

using K = CreativePanelKind;
using C = EditorNavigationCategory;

constexpr double kMinimumTimelineBottomHeight = 320;

// The answer depends on the workspace as well as the tab, because the group is looked up for the
// pair.
bool isEditingTab(Workspace workspace, const std::string& tab) {
    return inspectorGroupOfTab(tab, workspace) == InspectorGroup::editing;
}

}  // namespace

// Runs right after the folders, recent projects and recovery listing are set up; the order
// matters because the presentation applied last may replace what the older keys gave.
void StudioStore::loadPanelPreferences() {
    setInspectorVisible(defaults_->get<bool>(CreativePanelLayout::kLegacyInspectorKey).value_or(true));
    libraryVisible.setQuietly(defaults_->get<bool>("libraryVisible").value_or(true));

    MonitorWorkspacePreferences monitor = MonitorWorkspacePreferences::load(*defaults_);
    monitorPlacement.setQuietly(monitor.detached ? MonitorPlacement::floating : MonitorPlacement::docked);
    monitorFloatingFrame = monitor.frame;

    TimelineWorkspacePreferences timeline = TimelineWorkspacePreferences::load(*defaults_);
    timelinePlacement.setQuietly(timeline.placement);
    // Stored heights below the minimum are raised: 250 becomes 320, while 400 stays 400.
    timelineBottomHeight.setQuietly(std::max(timeline.bottomHeight, kMinimumTimelineBottomHeight));
    timelineSideWidth.setQuietly(timeline.sideWidth);
    timelineFloatingFrame = timeline.floatingFrame;

    // Replaces the layout that setInspectorVisible produced above, and the next line does the same
    // for the category, so both must come after that call.
    creativePanelLayout.setQuietly(CreativePanelLayout::load(*defaults_));
    navigationCategory.setQuietly(C::media);
    workspacePresentations_ = WorkspacePresentation::loadStored(*defaults_);

    Workspace starting = project->workspace;
    // A workspace without a stored presentation gets one made from the values just loaded. Without
    // this, applyWorkspacePresentation would fall back to the default presentation and discard
    // them.
    if (!workspacePresentations_.contains(starting)) recordWorkspacePresentation(starting);
    applyWorkspacePresentation(starting);
}

// The inspector is the adjustments panel: showing it goes through showCreativePanel, with its
// availability check and focus change, while hiding only edits the layout.
void StudioStore::setInspectorVisible(bool visible) {
    if (visible) {
        showCreativePanel(K::adjustments);
        return;
    }
    // The layout is edited as a copy and assigned back whole, so creativePanelLayout changes once,
    // with the finished value.
    CreativePanelLayout layout = *creativePanelLayout;
    layout.hide(K::adjustments);
    creativePanelLayout = std::move(layout);
}

void StudioStore::showCreativePanel(CreativePanelKind kind) {
    if (!isAvailable(kind, project->workspace)) return;
    CreativePanelLayout layout = *creativePanelLayout;
    // The histogram is always shown floating here and returns early, so it takes neither the focus
    // nor the navigation category from the panel in use.
    if (kind == K::histogram) {
        layout.show(kind, TimelinePlacement::floating);
        creativePanelLayout = std::move(layout);
        photoHistogramVisible = true;
        return;
    }
    // The placement is the one stored before show. A docked panel must take the focus, since
    // isCreativePanelEnabled may admit only the focused one; a floating panel is visible without
    // it.
    if (layout.state(kind).placement != TimelinePlacement::floating) focusCreativePanel(kind);
    layout.show(kind);
    creativePanelLayout = std::move(layout);
}

void StudioStore::placeCreativePanel(CreativePanelKind kind, TimelinePlacement placement) {
    if (!isAvailable(kind, project->workspace)) return;
    // Decided by the requested placement, not the stored one: moving a floating panel to a docked
    // place focuses it, and moving a docked one to floating leaves the focus alone.
    if (placement != TimelinePlacement::floating) focusCreativePanel(kind);
    CreativePanelLayout layout = *creativePanelLayout;
    layout.show(kind, placement);
    creativePanelLayout = std::move(layout);
    if (kind == K::histogram) photoHistogramVisible = true;
}

void StudioStore::hideCreativePanel(CreativePanelKind kind) {
    CreativePanelLayout layout = *creativePanelLayout;
    layout.hide(kind);
    creativePanelLayout = std::move(layout);
}

// Keeps focusedCreativePanel and navigationCategory in step. The category depends on the current
// workspace, and for adjustments also on inspectorTab, so a caller that changes either has to do
// so before calling this.
void StudioStore::focusCreativePanel(CreativePanelKind kind) {
    focusedCreativePanel = kind;
    Workspace workspace = project->workspace;
    switch (kind) {
        case K::adjustments:
            // Outside the video-editing workspaces an editing tab counts as a tool; with any other
            // tab, or when editing video, the category is adjustments.
            navigationCategory =
                !editsVideo(workspace) && isEditingTab(workspace, *inspectorTab) ? C::tools : C::adjustments;
            break;
        case K::layers: navigationCategory = C::layers; break;
        case K::masks: navigationCategory = workspace == Workspace::motion ? C::masks : C::effects; break;
        case K::effects: navigationCategory = editsVideo(workspace) ? C::controls : C::effects; break;
        case K::effectLibrary: navigationCategory = C::effects; break;
        case K::aiEditing:
        case K::colorNodes:
        case K::histogram: navigationCategory = C::tools; break;
    }
}

bool StudioStore::isCreativePanelEnabled(CreativePanelKind kind) const {
    Workspace workspace = project->workspace;
    // Comes before the availability test, so these three count as enabled when editing video
    // whatever isAvailable says. isCreativePanelVisible tests availability itself first, so this
    // alone does not put a panel on screen.
    if (editsVideo(workspace) && (kind == K::effects || kind == K::effectLibrary || kind == K::colorNodes)) return true;
    if (!isAvailable(kind, workspace)) return false;
    if (!*focusedPanels) return true;
    // In focused mode the media category leaves every panel that reaches this point disabled. With
    // the layers category and the layers panel focused, layers is enabled and masks is not.
    if (*navigationCategory == C::media) return false;
    return kind == *focusedCreativePanel;
}

bool StudioStore::isCreativePanelVisible(CreativePanelKind kind) const {
    if (*showingHome) return false;
    CreativePanelState state = creativePanelLayout->state(kind);
    Workspace workspace = project->workspace;
    if (!state.visible || !isAvailable(kind, workspace)) return false;
    // Floating panels skip the focus and active-panel tests below, so several can be visible at
    // once.
    if (state.placement == TimelinePlacement::floating) return true;
    if (!isCreativePanelEnabled(kind)) return false;
    // Adjustments on the right stay visible even when another panel is the active one there. In
    // the other cases a docked place shows just its active kind.
    if (kind == K::adjustments && state.placement == TimelinePlacement::right) return true;
    return creativePanelLayout->activeKind(state.placement, workspace) == kind;
}

// Copies the live values into the in-memory entry for the workspace and replaces the one before
// it. Nothing is written to the user defaults here; saveWorkspacePresentations does that. A value
// added here also has to be put back in applyWorkspacePresentation.
void StudioStore::recordWorkspacePresentation(Workspace workspace) {
    WorkspacePresentation p;
    p.panels = *creativePanelLayout;
    p.category = *navigationCategory;
    p.focusedPanel = *focusedCreativePanel;
    p.inspectorTab = *inspectorTab;
    p.inspectorOverview = *inspectorOverview;
    p.effectsPage = *effectsPage;
    p.motionPage = *motionEditorPage;
    p.libraryVisible = *libraryVisible;
    p.focusedPanels = *focusedPanels;
    p.timeline = TimelineWorkspacePreferences{*timelinePlacement, *timelineBottomHeight, *timelineSideWidth,
                                              timelineFloatingFrame}.normalized();
    p.effectLibraryPage = *effectLibraryPage;
    p.panelVersion = WorkspacePresentation::kCurrentPanelVersion;
    // Kept as text; applyWorkspacePresentation parses it and falls back to the light page when it
    // is absent or not recognised.
    p.colorPage = std::string(toString(*inspectorColorPage));
    workspacePresentations_[workspace] = std::move(p);
}

void StudioStore::applyWorkspacePresentation(Workspace workspace) {
    auto stored = workspacePresentations_.find(workspace);
    // Stored and default presentations both go through normalized, so the assignments below work
    // on one checked form. A missing entry is not added to the map.
    WorkspacePresentation p = WorkspacePresentation::normalized(
        workspace, stored != workspacePresentations_.end() ? stored->second
                                                           : WorkspacePresentation::defaultPresentation(workspace));
    inspectorTab = p.inspectorTab;
    inspectorColorPage = p.colorPage ? fromString<InspectorColorPage>(*p.colorPage).value_or(InspectorColorPage::light)
                                     : InspectorColorPage::light;
    creativePanelLayout = p.panels;
    navigationCategory = p.category;
    focusedCreativePanel = p.focusedPanel;
    inspectorOverview = p.inspectorOverview;
    effectsPage = p.effectsPage;
    motionEditorPage = p.motionPage;
    effectLibraryPage = p.effectLibraryPage.value_or("효과");
    libraryVisible = p.libraryVisible;
    setFocusedPanels(p.focusedPanels);
    timelinePlacement = p.timeline.placement;
    // The minimum is enforced again because this height comes from the presentation, not from the
    // value clamped in loadPanelPreferences.
    timelineBottomHeight = std::max(p.timeline.bottomHeight, kMinimumTimelineBottomHeight);
    timelineSideWidth = p.timeline.sideWidth;
    timelineFloatingFrame = p.timeline.floatingFrame;
}

// Only the current workspace's entry comes from memory; the others stay as last written.
bool StudioStore::saveWorkspacePresentations(UserDefaults& defaults) {
    Workspace current = project->workspace;
    // Must come before the entry is copied below; otherwise the map would still hold what was last
    // loaded or recorded for this workspace.
    recordWorkspacePresentation(current);
    std::map<Workspace, WorkspacePresentation> stored = WorkspacePresentation::loadStored(defaults);
    stored[current] = workspacePresentations_[current];
    return WorkspacePresentation::store(defaults, stored);
}

}  // namespace kavri
