/*
 * Checks which advanced colour controls the inspector shows for a colour page, and that editing
 * them changes the selected layer or clip. Tests set the page and selection on the harness's
 * store, pump events so the inspector catches up, then look the panel up again by its type. Edits
 * go through simulated pointer and keyboard input, and the results are read back from the store's
 * project and undo stack.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include "Views/Color/AdvancedColorPanel.hpp"
#include "InspectorHarness.hpp"

namespace kavri::test {
namespace {

// Returns the first matching panel that would show once the inspector itself is shown, or null.
// Hidden panels left in the widget tree are skipped.
AdvancedColorPanel* colorPanelIn(PanelHarness& h) {
    for (QWidget* w : h.panel->findChildren<QWidget*>())
        if (auto* panel = dynamic_cast<AdvancedColorPanel*>(w); panel && w->isVisibleTo(h.panel.get())) return panel;
    return nullptr;
}

TEST(InspectorColorPanelPages, EachColourPanelPageShowsItsOneSection) {
    struct Case { InspectorColorPage page; AdvancedColorSection section; };
    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    h.open(p, "색상");
    h.store->selectedLayer = p.layers[0].id;
    for (const Case& c : {Case{InspectorColorPage::mixer, AdvancedColorSection::mixer},
                          Case{InspectorColorPage::curves, AdvancedColorSection::curves},
                          Case{InspectorColorPage::grading, AdvancedColorSection::grading},
                          Case{InspectorColorPage::perceptual, AdvancedColorSection::perceptual},
                          Case{InspectorColorPage::point, AdvancedColorSection::point}}) {
        SCOPED_TRACE(std::string(toString(c.page)));
        h.store->inspectorColorPage = c.page;
        QApplication::processEvents();
        AdvancedColorPanel* panel = colorPanelIn(h);
        // Stops the test here, since the next checks dereference the panel.
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->sections(), std::vector<AdvancedColorSection>{c.section});
        // Grading is reported open on its own page and closed on the other four.
        EXPECT_EQ(panel->isOpen(AdvancedColorSection::grading), c.page == InspectorColorPage::grading);
    }
    // The light page has none of these sections, so no visible panel may remain.
    h.store->inspectorColorPage = InspectorColorPage::light;
    QApplication::processEvents();
    EXPECT_EQ(colorPanelIn(h), nullptr);
}

TEST(InspectorColorPanelPages, ADragIsOneUndoStepAndThePageKeepsItsViewStateUntilThePageChanges) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    h.open(p, "색상");
    h.store->selectedLayer = p.layers[1].id;
    h.store->inspectorColorPage = InspectorColorPage::mixer;
    QApplication::processEvents();
    AdvancedColorPanel* panel = colorPanelIn(h);
    ASSERT_NE(panel, nullptr);
    panel->selectBand(HSLBand::blue);
    QApplication::processEvents();
    h.drag(QStringLiteral("파랑 명도"), {-20, -50});
    QApplication::processEvents();
    const AdvancedColorSettings s = h.store->project->layers[1].adjustments.advancedColor.value_or(AdvancedColorSettings{});
    // Entry 5 of the mixer is the blue band. The slider shows percent, so the final -50 is stored
    // as -0.5.
    EXPECT_NEAR(s.mixer[5].luminance, -0.5, 0.01);
    EXPECT_EQ(h.undoCount(), 1u);
    // Comparing pointers proves the panel was not rebuilt, which would have lost the chosen band.
    ASSERT_EQ(colorPanelIn(h), panel) << "the drag's own edits keep the panel";
    EXPECT_EQ(panel->band(), HSLBand::blue);

    h.store->inspectorColorPage = InspectorColorPage::grading;
    QApplication::processEvents();
    h.store->inspectorColorPage = InspectorColorPage::mixer;
    QApplication::processEvents();
    EXPECT_EQ(colorPanelIn(h)->band(), HSLBand::red) << "another page and back starts over";
}

TEST(InspectorColorPanelPages, InTheVideoWorkspaceThePagesEditTheSelectedClip) {
    PanelHarness h;
    StudioProject p = videoProject();
    h.open(p, "색상");
    h.store->selectedClip = p.clips[0].id;
    h.store->inspectorColorPage = InspectorColorPage::perceptual;
    QApplication::processEvents();
    h.type(QStringLiteral("지각 채도"), QStringLiteral("120"));
    ASSERT_TRUE(h.store->project->clips[0].adjustments.advancedColor.has_value());
    // The field takes percent and the project keeps a factor: 120 becomes 1.2.
    EXPECT_EQ(h.store->project->clips[0].adjustments.advancedColor->perceptual->saturation, 1.2);
    EXPECT_EQ(h.undoCount(), 1u);
}

}  // namespace
}  // namespace kavri::test
