/*
 * Checks that the presets tab shows a nothing-selected label until a photo layer or a video clip
 * is selected, and the presets panel after that. Two helpers search the widget tree from the
 * inspector's root for visible widgets, and the event loop runs between a change of selection and
 * the next look.
 */
#include <gtest/gtest.h>

#include "InspectorHarness.hpp"
#include "Views/Photo/PhotoPresetsPanel.hpp"
#include "support/ScopedAppFolders.hpp"

namespace kavri::test {
namespace {

PhotoPresetsPanel* presetsPanel(const QWidget& root) {
    // Hidden panels stay in the tree, so a match counts when it is visible relative to the root.
    for (QWidget* w : root.findChildren<QWidget*>())
        if (auto* panel = dynamic_cast<PhotoPresetsPanel*>(w); panel && w->isVisibleTo(&root)) return panel;
    return nullptr;
}

bool showsNothingSelected(const QWidget& root) {
    for (QLabel* label : root.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("선택한 클립·레이어 없음") && label->isVisibleTo(&root)) return true;
    return false;
}

TEST(InspectorPresetsTool, ThePresetsToolHostsThePresetsPanelWithTheLibraryForASelection) {
    // Declared first so that it is destroyed last, after the harness that uses the folders.
    testing::ScopedAppFolders folders;
    SavedPhotoPreset saved;
    saved.name = Text("저장됨");
    // The library is saved before the panel exists; the panel must load it.
    SavedPhotoPreset::saveLibrary({saved});

    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    h.open(p, "프리셋");
    EXPECT_EQ(presetsPanel(*h.panel), nullptr);
    EXPECT_TRUE(showsNothingSelected(*h.panel)) << "no layer selected";

    h.store->selectedLayer = p.layers[0].id;
    QApplication::processEvents();
    // A plain processEvents leaves deferred deletions pending, so they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PhotoPresetsPanel* panel = presetsPanel(*h.panel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->saved(), std::vector<SavedPhotoPreset>{saved});
    EXPECT_FALSE(showsNothingSelected(*h.panel));

    h.store->project = videoProject();
    h.store->selectedClip = h.store->project->clips[0].id;
    h.store->showInspectorTab("프리셋");
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(presetsPanel(*h.panel), nullptr) << "looks and presets reach the selected clip";
}

}  // namespace
}  // namespace kavri::test
