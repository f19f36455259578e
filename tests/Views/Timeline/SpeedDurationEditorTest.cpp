/*
 * Checks the speed sheet, where percent and duration are two ways to enter one playback rate for a
 * clip that uses 10 seconds of its source. A typed duration becomes 10 / duration as the rate, and
 * apply() passes it to the store, whose refusal appears as the sheet's error. The clip must still
 * be as it was when the sheet was opened.
 */
#include <gtest/gtest.h>

#include <QDoubleSpinBox>

#include "StoreSheetFixture.hpp"
#include "Views/Timeline/SpeedDurationEditor.hpp"

namespace kavri {
namespace {

TEST(SpeedDurationEditor, PercentAndDurationAreTwoViewsOfOneSpeed) {
    SheetFixture f;
    SpeedDurationEditor sheet(f.store, f.clipID);
    EXPECT_DOUBLE_EQ(sheet.percent(), 100);
    EXPECT_DOUBLE_EQ(sheet.shownDuration(), 10);
    EXPECT_TRUE(sheet.keepsPitch());
    struct Case {
        double typed;
        double percent;
        bool canApply;
    };
    // The order matters: 5 s gives 10 / 5 = 200 %, and 0 and −1 are ignored, so they keep that
    // 200. A duration of 0.2 s gives 5000 %, which is shown but cannot be applied.
    for (const Case& c : {Case{5, 200, true}, Case{0, 200, true}, Case{-1, 200, true}, Case{0.2, 5000, false},
                          Case{100, 10, true}, Case{3, 1000.0 / 3, true}}) {
        SCOPED_TRACE(c.typed);
        sheet.setDuration(c.typed);
        EXPECT_DOUBLE_EQ(sheet.percent(), c.percent);
        EXPECT_EQ(sheet.canApply(), c.canApply);
    }
    // A percent with more decimals than the field shows is applied as it is.
    sheet.apply();
    EXPECT_DOUBLE_EQ(*f.store->project->clips[0].playbackRate, 10.0 / 3);
    EXPECT_FALSE(sheet.error());

    // The fields show up to two and three decimals, without trailing zeros.
    sheet.setPercent(150);
    QStringList shown;
    for (QDoubleSpinBox* field : sheet.findChildren<QDoubleSpinBox*>()) shown << field->text();
    // At 150 % the clip lasts 10 / 1.5 = 6.667 s.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("150"), QStringLiteral("6.667")}));

    // The fixture divides 10 by the rate, so at 0.5 the clip lasts 20 s and still uses 10 s of
    // source.
    SheetFixture slow(0.5, false);
    SpeedDurationEditor opened(slow.store, slow.clipID);
    EXPECT_DOUBLE_EQ(opened.percent(), 50);
    EXPECT_DOUBLE_EQ(opened.shownDuration(), 20);
    EXPECT_FALSE(opened.keepsPitch());
}

TEST(SpeedDurationEditor, ApplyRefusesAChangedClipAndShowsTheStoresRefusals) {
    SheetFixture f;
    SpeedDurationEditor sheet(f.store, f.clipID);
    StudioProject changed = *f.store->project;
    // Volume has no bearing on speed, yet even this change makes the opened clip stale.
    changed.clips.mutableAt(0).volume = 0.5;
    f.store->project = changed;
    sheet.setPercent(200);
    sheet.apply();
    EXPECT_EQ(sheet.error(), std::optional<std::string>(kSpeedSheetStaleMessage));
    EXPECT_EQ(*f.store->project, changed);

    SpeedDurationEditor again(f.store, f.clipID);
    again.setPercent(25);  // 40 s: runs into the clip at 30 s
    again.apply();
    ASSERT_TRUE(again.error());
    EXPECT_FALSE(again.error()->empty());
    EXPECT_EQ(*f.store->project, changed);

    // The sheet stays usable after a refusal; touching the next clip is allowed, overlapping it is
    // not.
    again.setPercent(100.0 * 10 / 30);  // exactly up to the next clip
    again.apply();
    EXPECT_NEAR(f.store->project->clips[0].duration, 30, 1e-9);
}

}  // namespace
}  // namespace kavri
