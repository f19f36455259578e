/*
 * Checks that a slider tied to the store ends a running drag as soon as the editing context
 * changes, and which store values make up that context. Each case presses the slider, changes one
 * thing in the store and then releases elsewhere. The begin and end callbacks are recorded in
 * order.
 */
#include "Views/InspectorRows/StoreContinuousSliderView.hpp"

#include <gtest/gtest.h>

#include <QTest>

#include "Views/Inspector/InspectorHarness.hpp"

namespace kavri::test {
namespace {

TEST(StoreContinuousSliderView, EndsADragWhenTheStoresEditContextChanges) {
    struct Case { std::function<void(StudioStore&)> change; const char* why; };
    // A random id is enough, since the change of selection itself has to end the drag.
    for (const Case& c : {Case{[](StudioStore& s) { s.selectedClip = Uuid::random(); }, "another clip selected"},
                          Case{[](StudioStore& s) { s.editingCancellationRevision = *s.editingCancellationRevision + 1; },
                               "editing cancelled"},
                          Case{[](StudioStore& s) { s.inspectorTab = std::string("자르기"); }, "another inspector tab"}}) {
        SCOPED_TRACE(c.why);
        PanelHarness h;
        QWidget window;
        auto* slider = new StoreContinuousSliderView(h.store, 0, 100, &window);
        slider->setGeometry(0, 0, 210, ContinuousSlider::kHeight);
        slider->setValue(50);
        std::vector<bool> editing;
        slider->onEditingChanged = [&](bool began) { editing.push_back(began); };
        // The owner writes the reported value back, as the slider's value is checked at the end.
        slider->onValue = [&](double v) { slider->setValue(v); };
        window.show();
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(145, 7));
        ASSERT_EQ(editing, std::vector<bool>{true});
        // No events are processed before the next check, so the end must come straight from the
        // store's change.
        c.change(*h.store);
        EXPECT_EQ(editing, (std::vector<bool>{true, false})) << "ended at once";
        EXPECT_TRUE(slider->isIgnoringDrag());
        // The release lies to the right of the press at 145, yet the value stays at the 70 the
        // press gave.
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(180, 7));
        EXPECT_EQ(slider->value(), 70) << "what the drag wrote stays";
    }
    PanelHarness h;
    h.store->selectedLayer = Uuid::random();
    ContinuousSliderContext context = StoreContinuousSliderView::contextOf(*h.store);
    EXPECT_EQ(context.project, h.store->project->id);
    EXPECT_EQ(context.layer, *h.store->selectedLayer);
    EXPECT_EQ(context.tab, *h.store->inspectorTab);
}

}  // namespace
}  // namespace kavri::test
