/*
 * Checks the colour settings sheet against a real store. Choices go through static setters that
 * write the project, its modified stamp and its undo history, and the pickers read their value
 * back from the project, so an undo shows in them too. The display rows come from a status that
 * the tests hand in through receive, except where one lets the sheet read the offscreen screen
 * itself. The remaining tests cover the collapsed details and the row that follows the workspace.
 */
#include "Views/Model/ColorManagementView.hpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QToolButton>

#include "App/WidgetHarness.hpp"
#include "Views/Media/SourceSignalInfoView.hpp"

namespace kavri::test {
namespace {

// Undo history is kept per workspace, so the count is for the current one. A workspace without an
// entry counts as 0; find is used because operator[] would need to add one and the store is const.
std::size_t undoSteps(const StudioStore& s) {
    auto it = s.workspaceHistory.undo.find(s.project->workspace);
    return it == s.workspaceHistory.undo.end() ? 0 : it->second.size();
}

// Only the potential and reference headroom vary between cases. The first number of the headroom
// row stays 1.00 whatever is passed here.
DisplayColorStatus status(double potential, double reference = 0) {
    DisplayColorStatus d;
    d.displayName = "DELL U2720Q (DP-1)";
    d.profileName = "U2720Q";
    d.hasICCProfile = true;
    d.potentialHeadroom = potential;
    d.referenceHeadroom = reference;
    return d;
}

TEST(ColorManagementView, AChoiceOnAProjectWithoutSettingsStoresBothAsOneUndoableStep) {
    ViewHarness h;
    h.store->switchWorkspace(Workspace::video);
    StudioStore& s = *h.store;
    ASSERT_FALSE(s.project->colorSettings);
    ColorManagementView view(h.store);
    // With no settings stored the pickers show the defaults, and showing them must not write them
    // to the project.
    EXPECT_EQ(view.videoPicker()->currentText(), QStringLiteral("SDR · Rec.709"));
    EXPECT_EQ(view.photoPicker()->currentText(), QStringLiteral("SDR · Display P3"));
    Date before = s.project->modified;
    std::size_t steps = undoSteps(s);

    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the test emits it itself.
    view.videoPicker()->setCurrentIndex(2);
    view.videoPicker()->activated(2);  // as a choice in the list sends it
    ASSERT_TRUE(s.project->colorSettings);
    // Only the video mode was chosen; the photo profile is stored beside it with the default that
    // its picker was showing.
    EXPECT_EQ(*s.project->colorSettings, (ProjectColorSettings{VideoColorMode::pq, ImagePreviewProfile::displayP3}));
    EXPECT_NE(s.project->modified, before);
    EXPECT_EQ(undoSteps(s), steps + 1);
    EXPECT_TRUE(*s.isDirty);

    s.applyUndoRedo(false);
    // Undo goes back to no settings at all, not to settings that hold the defaults.
    EXPECT_FALSE(s.project->colorSettings);
    EXPECT_EQ(view.videoPicker()->currentText(), QStringLiteral("SDR · Rec.709")) << "the picker reads the project";

    // Rec.709 is what the picker already shows, yet with nothing stored this counts as a change
    // and is written.
    ColorManagementView::setVideoColorMode(s, VideoColorMode::rec709);
    EXPECT_EQ(*s.project->colorSettings, ProjectColorSettings{}) << "a stored default differs from none";
    steps = undoSteps(s);
    Date stamped = s.project->modified;
    ColorManagementView::setVideoColorMode(s, VideoColorMode::rec709);
    ColorManagementView::setImagePreviewProfile(s, ImagePreviewProfile::displayP3);
    EXPECT_EQ(undoSteps(s), steps) << "the value already held changes nothing";
    EXPECT_EQ(s.project->modified, stamped);
}

TEST(ColorManagementView, ADuringAGestureChoiceAddsNoStepOfItsOwnAndEarlierChangesStaySeparate) {
    ViewHarness h;
    h.store->switchWorkspace(Workspace::image);
    StudioStore& s = *h.store;
    std::size_t steps = undoSteps(s);
    // Inside a gesture the value changes at once, but the undo count must not move for the choice
    // itself.
    s.beginEditing();
    ColorManagementView::setImagePreviewProfile(s, ImagePreviewProfile::sRGB);
    EXPECT_EQ(s.project->colorSettings->imagePreviewProfile, ImagePreviewProfile::sRGB);
    EXPECT_EQ(undoSteps(s), steps);
    s.endEditing();

    s.commitHistory();  // the baseline the next changes are measured from
    StudioProject renamed = *s.project;
    renamed.name = "다른 이름";
    // Assigning the project directly bypasses the history, so the rename is still unrecorded when
    // the next choice arrives.
    s.project = renamed;  // an earlier change not yet recorded
    steps = undoSteps(s);
    ColorManagementView::setImagePreviewProfile(s, ImagePreviewProfile::rec709);
    // One step for the rename and one for the profile, so undoing the profile leaves the new name
    // in place.
    EXPECT_EQ(undoSteps(s), steps + 2);
}

TEST(ColorManagementView, ShowsTheDisplayRowsAndTheirEdgeValues) {
    ViewHarness h;
    h.store->switchWorkspace(Workspace::video);
    ColorManagementView view(h.store);
    // No status has arrived yet, as this test runs no event loop before asking, so a single
    // placeholder row stands for the whole list.
    EXPECT_EQ(view.displayRows(), (std::vector<std::pair<QString, QString>>{{QString(), "디스플레이 확인 중"}}));

    struct Case { double potential; double reference; const char* hdr; const char* edr; const char* referenceText; };
    // A potential of 1.0 reads as SDR and 16.0 as EDR-capable. NaN also falls to SDR, with words
    // in place of the number. For the reference, 0 and -1 mean that the system gives none, while
    // infinity is reported as unknown.
    for (const Case& c : {Case{1.0, 0, "SDR 디스플레이", "1.00 / 1.00", "시스템에서 제공하지 않음"},
                          Case{16.0, 4.0, "EDR 지원 가능", "1.00 / 16.00", "4.00"},
                          Case{1.0, INFINITY, "SDR 디스플레이", "1.00 / 1.00", "확인 불가"},
                          Case{NAN, -1, "SDR 디스플레이", "1.00 / 확인 불가", "시스템에서 제공하지 않음"}}) {
        SCOPED_TRACE(c.edr);
        view.receive(status(c.potential, c.reference));
        auto rows = view.displayRows();
        // Must be an ASSERT: with fewer rows the indexing below would read past the end.
        ASSERT_GE(rows.size(), 7u);
        EXPECT_EQ(rows[0], std::make_pair(QStringLiteral("디스플레이"), QStringLiteral("DELL U2720Q (DP-1)")));
        EXPECT_EQ(rows[2].second, QStringLiteral("적용 중"));
        EXPECT_EQ(rows[4].second, QString::fromUtf8(c.hdr));
        EXPECT_EQ(rows[5].second, QString::fromUtf8(c.edr));
        EXPECT_EQ(rows[6].second, QString::fromUtf8(c.referenceText));
        EXPECT_EQ(rows.size(), 7u) << "a Rec.709 project never shows the HDR brightness row";
    }

    // The brightness row needs both an HDR project and a display without headroom. With potential
    // 1.0 it is added last; with 16.0 the list is back to 7 rows.
    ColorManagementView::setVideoColorMode(*h.store, VideoColorMode::hlg);
    view.receive(status(1.0));
    EXPECT_EQ(view.displayRows().back(), std::make_pair(QStringLiteral("HDR 밝기"), QStringLiteral("표시 미지원")));
    view.receive(status(16.0));
    EXPECT_EQ(view.displayRows().size(), 7u) << "not on an EDR-capable display";
}

TEST(ColorManagementView, TheDetailsStartCollapsedAndTheWindowPresentsTheSheetFromTheFlag) {
    ViewHarness h;
    ColorManagementView view(h.store);
    // A child of a hidden window is never visible, so the sheet must be shown before the collapsed
    // state can be tested.
    view.show();
    EXPECT_FALSE(view.details()->isVisible());
    view.detailsToggle()->click();
    EXPECT_TRUE(view.details()->isVisible());
    // Opening the details leaves the sheet at its fixed size.
    EXPECT_EQ(view.size(), ColorManagementView::kSize);
    // Runs the queued reading of the screen; display() is empty until then.
    QApplication::processEvents();
    ASSERT_TRUE(view.display()) << "the offscreen screen was read on the next turn";
    EXPECT_FALSE(view.display()->hasICCProfile);
    EXPECT_EQ(view.display()->profileName, DisplayColorStatus::kAssumedProfileName) << "sRGB is assumed, and said so";
}

TEST(ColorManagementView, OffersTheSourceSignalRowOnlyWhereTheProjectHasATimeline) {
    ViewHarness h;
    ColorManagementView view(h.store);
    for (auto [workspace, shown] : {std::pair{Workspace::image, false}, std::pair{Workspace::video, true},
                                    std::pair{Workspace::raw, false}, std::pair{Workspace::motion, true},
                                    std::pair{Workspace::audio, true}}) {
        SCOPED_TRACE(toString(workspace));
        h.store->switchWorkspace(workspace);
        // Tests isHidden because the view itself is never shown, which would make isVisible false
        // in every workspace. The row must follow each switch on the same view.
        EXPECT_EQ(!view.sourceSignalRow()->isHidden(), shown);
    }
    ASSERT_TRUE(view.sourceSignalButton());
    EXPECT_FALSE(view.sourceSignalButton()->isEnabled()) << "no video is selected";
}

}  // namespace
}  // namespace kavri::test
