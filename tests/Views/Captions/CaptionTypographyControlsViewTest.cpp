/*
 * Exercises the caption typography controls over a style that the test itself holds. The view
 * reads the style through one callback and hands back a changed copy through another, so typing or
 * dragging ends up in Controls::style, where the tests look. A style set directly by a test
 * reaches the fields through refresh(). Positions and opacities are shown in percent but stored as
 * fractions, and much of what is checked here guards that conversion.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "Views/Captions/CaptionTypographyControlsView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"

namespace kavri::test {
namespace {

// The controls over a style held by the test, as an editor of a draft embeds them.
struct Controls : PanelHarness {
    CaptionStyle style;
    // Drag reports in the order they came: true when a slider drag begins, false when it ends.
    std::vector<bool> editing;
    CaptionTypographyControlsView* view = nullptr;

    explicit Controls(bool forTextLayer = false) {
        style.text = Text("자막");
        open(videoProject(), "자막", [this, forTextLayer](std::shared_ptr<StudioStore> s) {
            view = new CaptionTypographyControlsView(
                s, [this] { return style; }, [this](const CaptionStyle& changed, bool) { style = changed; }, forTextLayer,
                [this](bool dragging) { editing.push_back(dragging); });
            return view;
        });
    }
    void openSection(const QString& title) {
        for (QWidget* w : panel->findChildren<QWidget*>(QStringLiteral("sectionHeader")))
            if (w->accessibleName() == title) static_cast<QAbstractButton*>(w)->setChecked(true);
        QApplication::processEvents();
    }
    QString fieldText(const QString& label) const { return find<StudioNumberField>(label)->text(); }
    QStringList families() const {
        QStringList names;
        auto* picker = find<QComboBox>(QStringLiteral("글꼴"));
        for (int i = 0; i < picker->count(); ++i) names << picker->itemText(i);
        return names;
    }
    bool noticeShown() const {
        auto* notice = panel->findChild<QLabel*>(QStringLiteral("unavailableFont"));
        // isVisibleTo() asks whether the notice would show along with the panel, so the answer
        // does not depend on the panel being on screen.
        return notice && notice->isVisibleTo(panel.get());
    }
};

TEST(CaptionTypographyControls, TypedPercentagesMeanFractionsOfTheFrame) {
    Controls h;
    h.type(QStringLiteral("가로 위치"), QStringLiteral("50"));
    EXPECT_EQ(h.style.positionX, 0.5) << "50 is the middle, not 50 frame widths";
    h.type(QStringLiteral("높이"), QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(h.style.bottom, 0.1);
    h.openSection(QStringLiteral("배경"));
    h.type(QStringLiteral("불투명도"), QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(h.style.typography->backgroundOpacity, 0.4);
    // 500 is far above the caption slider's upper end of 180, yet the field neither clamps nor
    // refuses it.
    h.type(QStringLiteral("크기"), QStringLiteral("500"));
    EXPECT_EQ(h.style.size, 500) << "typed numbers are stored as typed";
    EXPECT_TRUE(h.editing.empty()) << "number fields open no drag";
}

TEST(CaptionTypographyControls, ShowsTheDefaultsAndThePositionOfTheAlignment) {
    Controls h;
    // No horizontal position is stored, so the field shows the one that right alignment implies,
    // 0.94 of the frame as 94. Line spacing is a plain factor and is not turned into percent.
    h.style.alignment = Text("right");
    h.view->refresh();
    EXPECT_EQ(h.fieldText(QStringLiteral("가로 위치")), QStringLiteral("94"));
    EXPECT_EQ(h.fieldText(QStringLiteral("행간")), QStringLiteral("1.35"));
    EXPECT_EQ(h.fieldText(QStringLiteral("높이")), QStringLiteral("9"));
    h.openSection(QStringLiteral("배경"));
    EXPECT_EQ(h.fieldText(QStringLiteral("불투명도")), QStringLiteral("62"));

    h.type(QStringLiteral("자간"), QStringLiteral("5"));
    // The first typed value stores a whole typography: the tracking is 5 and the rest keeps its
    // defaults.
    CaptionTypography expected;
    expected.tracking = 5;
    EXPECT_EQ(h.style.typography, expected);
}

TEST(CaptionTypographyControls, SliderRangesFollowTheTextLayerLimits) {
    for (bool forTextLayer : {false, true}) {
        SCOPED_TRACE(forTextLayer ? "text layer" : "caption");
        Controls h(forTextLayer);
        EXPECT_EQ(h.find<ContinuousSlider>(QStringLiteral("크기"))->upper(), forTextLayer ? 720 : 180);
        EXPECT_EQ(h.find<ContinuousSlider>(QStringLiteral("높이"))->upper(), forTextLayer ? 100 : 80);
        EXPECT_EQ(h.find<ContinuousSlider>(QStringLiteral("가로 위치"))->upper(), 100);
    }
}

TEST(CaptionTypographyControls, SearchesFontsAndNamesAnUnavailableOne) {
    Controls h;
    EXPECT_EQ(h.families().front(), QStringLiteral("시스템"));
    EXPECT_FALSE(h.noticeShown());

    auto* search = h.find<QLineEdit>(QStringLiteral("글꼴 검색"));
    ASSERT_NE(search, nullptr);
    search->setText(QStringLiteral("zzqq"));
    EXPECT_EQ(h.families(), QStringList{QStringLiteral("시스템")}) << "nothing installed holds the letters";

    CaptionTypography missing;
    missing.fontFamily = Text("Kavri Missing Display");
    h.style.typography = missing;
    // The search still says "zzqq", which the stored family does not match either. It must be
    // listed all the same, or the picker could not show the style's own font.
    h.view->refresh();
    EXPECT_EQ(h.families(), (QStringList{QStringLiteral("시스템"), QStringLiteral("Kavri Missing Display")}))
        << "the stored family stays listed right after the system font";
    EXPECT_EQ(h.find<QComboBox>(QStringLiteral("글꼴"))->currentText(), QStringLiteral("Kavri Missing Display"));
    EXPECT_TRUE(h.noticeShown());
    EXPECT_EQ(h.style.typography->fontFamily, "Kavri Missing Display") << "the stored family is not changed";
}

TEST(CaptionTypographyControls, SliderDragsAreReportedOnceEachWay) {
    Controls h;
    h.drag(QStringLiteral("가로 위치"), {20, 40, 60});
    // Three slider positions make one drag, so there is one start and one end, not a pair for each
    // step.
    EXPECT_EQ(h.editing, (std::vector<bool>{true, false}));
    ASSERT_TRUE(h.style.positionX);
    EXPECT_NEAR(*h.style.positionX, 0.6, 0.02) << "the slider runs in percent too";
}

TEST(CaptionTypographyControls, APickedColourCarriesItsOpacity) {
    CaptionStyle style;
    style.text = Text("자막");
    // The member pointers say which colour and which opacity to write, so one function can serve
    // several such pairs. The picked alpha goes to the opacity field. QColor keeps 16-bit
    // channels, so 0.5 does not come back exactly and the checks allow 1e-3.
    const CaptionStyle picked = CaptionTypographyControlsView::withPickedColour(
        style, &CaptionTypography::fill, &CaptionTypography::fillOpacity, QColor::fromRgbF(1, 0.5, 0, 0.5));
    ASSERT_TRUE(picked.typography);
    EXPECT_NEAR(picked.typography->fill.green, 0.5, 1e-3);
    EXPECT_NEAR(picked.typography->fillOpacity, 0.5, 1e-3);
    EXPECT_EQ(picked.typography->stroke, CaptionTypography{}.stroke) << "the rest stays the defaults";
    // A default QColor is invalid, which is also what Qt's colour dialog returns when cancelled.
    // The style must then come back unchanged, without a typography being added.
    EXPECT_EQ(CaptionTypographyControlsView::withPickedColour(style, &CaptionTypography::fill, &CaptionTypography::fillOpacity,
                                                              QColor()),
              style);

    Controls h;
    h.style = picked;
    h.view->refresh();
    bool shown = false;
    for (QLabel* label : h.panel->findChildren<QLabel*>(QStringLiteral("opacity"))) shown = shown || label->text() == QStringLiteral("50%");
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace kavri::test
