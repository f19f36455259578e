/*
 * Drives the photo backdrop button through one cycle of opening, editing and closing, and checks
 * after each step that the popover, the shared PhotoBackdropState and the stored defaults agree.
 * Widgets inside the popover are found by object name or by their visible title, so a change to
 * either breaks the lookups. The steps build on each other: the mode chosen earlier decides which
 * row and caption the next checks expect.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include "Photo/CountingUserDefaults.hpp"
#include "Views/Photo/PhotoBackdropMenuView.hpp"

namespace kavri::test {
namespace {

// A title that matches no button gives null, and callers use the result directly, so the text
// passed in must equal the button's text exactly.
QToolButton* segment(QFrame* popover, const QString& title) {
    for (QToolButton* b : popover->findChild<QWidget*>(QStringLiteral("backdropMode"))->findChildren<QToolButton*>())
        if (b->text() == title) return b;
    return nullptr;
}

TEST(PhotoBackdropMenu, ThePopoverChoosesTheModeColourAndPanelMatching) {
    CountingUserDefaults defaults;
    auto backdrop = std::make_shared<PhotoBackdropState>(defaults);
    PhotoBackdropMenu menu(backdrop);
    EXPECT_EQ(menu.accessibleName(), QStringLiteral("사진 배경 설정"));
    EXPECT_EQ(menu.toolTip(), QStringLiteral("사진 배경 · 18% 회색 · 색상 · 흐린 사진"));
    EXPECT_EQ(menu.size(), QSize(22, 24));
    EXPECT_FALSE(menu.showing());

    menu.click();
    ASSERT_TRUE(menu.showing());
    QFrame* popover = menu.popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->width(), 300);
    QStringList titles;
    for (QToolButton* b : popover->findChild<QWidget*>(QStringLiteral("backdropMode"))->findChildren<QToolButton*>())
        titles << b->text();
    EXPECT_EQ(titles, (QStringList{"18% 회색", "지정 색상", "사진 배경"}));
    auto* caption = popover->findChild<QLabel*>(QStringLiteral("backdropCaption"));
    auto* colorRow = popover->findChild<QWidget*>(QStringLiteral("backdropColorRow"));
    EXPECT_TRUE(segment(popover, QStringLiteral("18% 회색"))->isChecked());
    EXPECT_FALSE(colorRow->isVisibleTo(popover)) << "the colour picker shows only in colour mode";
    EXPECT_EQ(caption->text(), QStringLiteral("선형 휘도 18% · sRGB #767676"));

    segment(popover, QStringLiteral("지정 색상"))->click();
    EXPECT_EQ(backdrop->settings->mode, PhotoBackdropMode::color);
    EXPECT_TRUE(colorRow->isVisibleTo(popover));
    EXPECT_EQ(caption->text(), QStringLiteral("배경은 편집·내보내기 색상에 영향을 주지 않습니다."));

    // The mode change above may already have written, so only the difference from this count is
    // checked.
    const int writes = defaults.writes;
    // QColor keeps 16-bit components, so 0.5 comes back as about 32768 / 65535 = 0.500008, which
    // the tolerance of 1e-4 covers.
    menu.pickColor(QColor::fromRgbF(1, 0.5f, 0));
    EXPECT_EQ(defaults.writes, writes + 3) << "one write per component";
    EXPECT_NEAR(backdrop->settings->red, 1, 1e-4);
    EXPECT_NEAR(backdrop->settings->green, 0.5, 1e-4);
    EXPECT_NEAR(backdrop->settings->blue, 0, 1e-4);
    menu.pickColor(QColor());
    EXPECT_EQ(defaults.writes, writes + 3) << "no colour, no change";

    popover->findChild<QCheckBox*>(QStringLiteral("harmonizePanels"))->click();
    EXPECT_FALSE(backdrop->settings->harmonizePanels);
    segment(popover, QStringLiteral("사진 배경"))->click();
    EXPECT_EQ(caption->text(), QStringLiteral("현재 사진을 확대하고 흐리게 표시합니다."));
    // The stored value must equal the live settings after the whole series of edits.
    EXPECT_EQ(defaults.get<PhotoBackdropSettings>(PhotoBackdropSettings::kDefaultsKey), *backdrop->settings);

    menu.click();
    QApplication::processEvents();
    EXPECT_FALSE(menu.showing());
    EXPECT_EQ(menu.popover(), nullptr);
}

}  // namespace
}  // namespace kavri::test
