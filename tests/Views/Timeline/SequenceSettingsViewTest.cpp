/*
 * Checks the sequence settings sheet, which edits a draft apart from the project: presets and the
 * video under the playhead change the draft, and apply() hands it to the store. A refused draft
 * leaves the project as it was, and a sheet stays tied to the project it was opened on.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "StoreSheetFixture.hpp"
#include "Views/Timeline/SequenceSettingsView.hpp"

namespace kavri {
namespace {

TEST(SequenceSettingsView, ShowsTheMatchingPresetAndKeepsRateAndColourWhenTheSizeChanges) {
    SheetFixture f;
    SequenceSettingsView sheet(f.store);
    EXPECT_EQ(sheet.presetTitle(), QStringLiteral("FHD · 1920 × 1080"));
    EXPECT_EQ(sheet.draft(), SequenceSettingsDraft::of(*f.store->project));

    SequenceSettingsDraft edited = sheet.draft();
    sheet.choosePreset(7);  // 숏폼 FHD
    EXPECT_EQ(sheet.presetTitle(), QStringLiteral("숏폼 FHD · 1080 × 1920"));
    EXPECT_EQ(sheet.draft().frameRate, edited.frameRate);

    // The fixture's video is 1920 × 1080 and lies under the playhead at 0.
    f.store->playheadTime = 0;
    EXPECT_TRUE(sheet.canMatchCurrentVideo());
    sheet.matchCurrentVideo();
    EXPECT_EQ(sheet.draft().width, 1920);
    // Nothing lies under the playhead at 20 s: the fixture's clips cover 0 to 10 s and 30 to 40 s.
    f.store->playheadTime = 20;
    EXPECT_FALSE(sheet.canMatchCurrentVideo());
}

TEST(SequenceSettingsView, ARefusedDraftStaysWithItsMessageAndAnotherProjectDisablesApply) {
    SheetFixture f;
    SequenceSettingsView sheet(f.store);
    sheet.choosePreset(4);  // HD
    sheet.apply();
    EXPECT_FALSE(sheet.error());
    EXPECT_EQ(f.store->project->canvasWidth, 1280);
    EXPECT_EQ(*f.store->status, "1280 × 720 · 30 fps");

    // This second sheet is opened after the first has applied, so its draft starts from 1280 ×
    // 720.
    SequenceSettingsView again(f.store);
    const StudioProject before = *f.store->project;
    for (QLineEdit* field : again.findChildren<QLineEdit*>())
        if (field->placeholderText() == QStringLiteral("가로")) field->setText(QStringLiteral("1921"));
    again.apply();
    EXPECT_EQ(again.error(), std::optional<std::string>(kSequenceBoundsMessage));
    EXPECT_EQ(*f.store->project, before);

    StudioProject other = *f.store->project;
    // Only the id differs from the open project, so identity and not content is what disables
    // applying.
    other.id = Uuid::random();
    f.store->project = other;
    EXPECT_FALSE(again.canApply());
}

}  // namespace
}  // namespace kavri
