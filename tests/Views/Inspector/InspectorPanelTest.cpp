/*
 * Tests the inspector panel in both directions: input on its widgets must change the project, undo
 * stack and status held by the store, and changes to the store must change which widgets the panel
 * shows. Each test works on a harness of its own: it opens a sample project on a tool, selects a
 * clip or layer, pumps events and then looks up widgets by object name, accessible name, text or
 * C++ type. A switch of page, tool or selection can replace widgets, so tests usually look them up
 * again afterwards. Undo counts are checked beside the values, because one user action should
 * leave one step and an action without effect none.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <fstream>

#include "Views/Captions/CaptionAppearanceInspectorView.hpp"
#include "Views/Color/VideoColorGraphPanel.hpp"
#include "InspectorHarness.hpp"
#include "Views/ImageEngine/LiquifyPanel.hpp"
#include "Views/Photo/PhotoCropPanel.hpp"
#include "ImageEngine/LutCube.hpp"
#include "InspectorRows/AdjustmentsPresetFile.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Views/Inspector/InspectorPanel.hpp"
#include "Photo/PhotoBackdropState.hpp"
#include "Platform/Interface/ContinuousSlider.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Store/StoreImageServices.hpp"
#include "Store/StudioStore.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

TEST(InspectorPanel, ClipRowsShowTheClipAndWriteClampedValuesThroughTheStore) {
    PanelHarness h;
    StudioProject p = videoProject();
    h.open(p, "구성");
    h.store->selectedClip = p.clips[0].id;
    QApplication::processEvents();
    EXPECT_EQ(h.panel->findChild<QLabel*>(QStringLiteral("clipName"))->text(), QStringLiteral("인터뷰"));
    // The source start field belongs to clips whose media has a time of its own, so the photo clip
    // checked further down must lack it.
    ASSERT_NE(h.find<StudioNumberField>(QStringLiteral("원본 In (초)")), nullptr) << "a movie clip";
    EXPECT_EQ(h.find<StudioNumberField>(QStringLiteral("길이 (초)"))->text(), QStringLiteral("5"));

    // The start is capped at 86400, so 100000 is stored as 86400 and still makes one undo step.
    h.type(QStringLiteral("시작 (초)"), QStringLiteral("100000"));
    EXPECT_EQ(h.store->project->clips[0].start, 86400);
    EXPECT_EQ(h.undoCount(), 1u);
    // A fade cannot be longer than its clip: 12 is cut to the clip's 5 seconds.
    h.type(QStringLiteral("페이드 인 (초)"), QStringLiteral("12"));
    EXPECT_EQ(h.store->project->clips[0].fadeIn, 5);
    // The two fades share the clip's length. Fade in holds all 5 seconds, so 5 - 5 = 0 is left and
    // the typed 2 becomes 0.
    h.type(QStringLiteral("페이드 아웃 (초)"), QStringLiteral("2"));
    EXPECT_EQ(h.store->project->clips[0].fadeOut, 0) << "fade in already fills the clip";
    h.type(QStringLiteral("X (픽셀)"), QStringLiteral("abc"));
    EXPECT_EQ(h.store->project->clips[0].x, 0) << "not a number: ignored";
    // The steps are the start and the fade in. The fade out was clamped to the 0 it already had
    // and the text was rejected, so neither added one.
    EXPECT_EQ(h.undoCount(), 2u);

    h.store->selectedClip = p.clips[1].id;
    QApplication::processEvents();
    EXPECT_EQ(h.find<StudioNumberField>(QStringLiteral("원본 In (초)")), nullptr) << "a photo clip";
    EXPECT_EQ(h.panel->findChild<QLabel*>(QStringLiteral("clipName"))->text(), QStringLiteral("사진"));
}

// Text is typed but not confirmed, the selection moves on, and then the field loses focus. The
// pending 2 must be dropped: it belongs neither to the new clip nor, any more, to the old one.
TEST(InspectorPanel, TextTypedForOneClipNeverLandsOnTheNextSelectedClip) {
    PanelHarness h;
    StudioProject p = videoProject();
    h.open(p, "구성");
    h.store->selectedClip = p.clips[0].id;
    QApplication::processEvents();
    StudioNumberField* start = h.find<StudioNumberField>(QStringLiteral("페이드 인 (초)"));
    ASSERT_NE(start, nullptr);
    start->setFocus();
    start->selectAll();
    // No Return follows, so the text stays pending in the field.
    QTest::keyClicks(start, QStringLiteral("2"));
    h.store->selectedClip = p.clips[1].id;  // a shortcut moves the selection while the field is open
    QApplication::processEvents();
    // Losing focus is the point where a number field could still commit its text, now with the
    // other clip selected.
    start->clearFocus();
    EXPECT_EQ(h.store->project->clips[1].fadeIn, 0);
    EXPECT_EQ(h.store->project->clips[0].fadeIn, 0);
    EXPECT_EQ(h.undoCount(), 0u);
}

TEST(InspectorPanel, ATransformDragIsOneUndoStepWithThePreviewFollowing) {
    PanelHarness h;
    StudioProject p = videoProject();
    h.open(p, "구성");
    h.store->selectedClip = p.clips[0].id;
    QApplication::processEvents();
    // The row shows two decimals and a trailing space, which is part of the compared text.
    EXPECT_EQ(h.valueText(QStringLiteral("크기")), QStringLiteral("1.00 "));
    int revision = h.store->previewRevision();
    // Three positions in one press and release: the preview must move for all three, the undo
    // stack once.
    h.drag(QStringLiteral("크기"), {1.5, 2.0, 2.5});
    EXPECT_NEAR(h.store->project->clips[0].scale, 2.5, 0.01);
    // More than revision + 2 means at least three refreshes, one for each dragged value.
    EXPECT_GT(h.store->previewRevision(), revision + 2) << "every step refreshes the preview";
    EXPECT_EQ(h.undoCount(), 1u);
    EXPECT_EQ(h.valueText(QStringLiteral("크기")), QStringLiteral("2.50 "));
    // The argument false asks for undo. It must go back to the scale before the drag, 1, and not
    // to a value passed on the way, such as 2.0.
    h.store->applyUndoRedo(false);
    QApplication::processEvents();
    EXPECT_EQ(h.store->project->clips[0].scale, 1);
    EXPECT_EQ(h.valueText(QStringLiteral("크기")), QStringLiteral("1.00 "));
}

// Keys and assistive technology change a slider without a press and release, so each such change
// has to open and close its own edit.
TEST(InspectorPanel, AKeyStepOrAnAccessibilityAdjustmentOfASliderRowIsOneUndoStep) {
    PanelHarness h;
    StudioProject p = videoProject();
    h.open(p, "구성");
    h.store->selectedClip = p.clips[0].id;
    QApplication::processEvents();
    auto accessible = [](ContinuousSlider* s) { return QAccessible::queryAccessibleInterface(s); };
    struct Case { std::function<void(ContinuousSlider*)> adjust; double volume; const char* why; };
    // The cases share one clip and depend on their order, each starting from the volume the last
    // one left: 1, 1.02, 2, 0.5, 0.48. Inserting or moving a case changes the expected values
    // after it.
    for (const Case& c : {
             Case{[](ContinuousSlider* s) {
                      s->setFocus();
                      QTest::keyClick(s, Qt::Key_Right);
                  },
                  1.02, "the right arrow: a hundredth of 0 … 2"},
             Case{[](ContinuousSlider* s) { QTest::keyClick(s, Qt::Key_End); }, 2, "End"},
             Case{[&](ContinuousSlider* s) { accessible(s)->valueInterface()->setCurrentValue(0.5); }, 0.5,
                  "a value set by assistive technology"},
             Case{[&](ContinuousSlider* s) {
                      // The decrease action moves by the same hundredth of the range as an arrow
                      // key: 0.5 - 0.02 = 0.48.
                      accessible(s)->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
                  },
                  0.48, "the decrease action"}}) {
        SCOPED_TRACE(c.why);
        // The count is taken anew for each case, so the check below is about this one adjustment.
        const std::size_t undo = h.undoCount();
        auto* slider = h.find<ContinuousSlider>(QStringLiteral("볼륨"));
        ASSERT_NE(slider, nullptr);
        c.adjust(slider);
        QApplication::processEvents();
        EXPECT_NEAR(h.store->project->clips[0].volume, c.volume, 1e-9);
        EXPECT_EQ(h.undoCount(), undo + 1);
        // An edit left open would let the next adjustment join the same undo step.
        EXPECT_FALSE(h.store->editing) << "the gesture is closed";
    }
    EXPECT_EQ(h.valueText(QStringLiteral("볼륨")), QStringLiteral("0.48 "));
    // Undoes the decrease alone, which brings back the 0.5 of the case before it.
    h.store->applyUndoRedo(false);
    EXPECT_NEAR(h.store->project->clips[0].volume, 0.5, 1e-9) << "one undo takes back one step";
}

// With keyframes present, the position fields show and edit the movement at the playhead, while
// the volume stays a plain value of the clip.
TEST(InspectorPanel, OnAKeyframedClipPositionGoesIntoAKeyframeAtThePlayhead) {
    PanelHarness h;
    StudioProject p = videoProject();
    MotionKeyframe first, last;
    // The first keyframe keeps its defaults, so x runs from 0 at the start to 400 at 4 seconds.
    last.time = 4;
    last.x = 400;
    p.clips.mutableAt(0).keyframes = {first, last};
    h.open(p, "구성");
    h.store->selectedClip = p.clips[0].id;
    h.store->playheadTime = 2;
    QApplication::processEvents();
    // The playhead is halfway between the keyframes: 400 * 2 / 4 = 200.
    EXPECT_EQ(h.find<StudioNumberField>(QStringLiteral("X (픽셀)"))->text(), QStringLiteral("200"));
    h.type(QStringLiteral("X (픽셀)"), QStringLiteral("50"));
    const TimelineClip& clip = h.store->project->clips[0];
    // No keyframe sat at 2 seconds, so typing 50 adds a third one there.
    ASSERT_EQ(clip.keyframes.size(), 3u);
    EXPECT_EQ(clip.x, 0) << "the base value stays";
    // The list in the panel gains a row too, one for each keyframe.
    EXPECT_EQ(h.panel->findChildren<QWidget*>(QStringLiteral("keyframe")).size(), 3);
    h.drag(QStringLiteral("볼륨"), {1.5});
    EXPECT_NEAR(h.store->project->clips[0].volume, 1.5, 0.01);
    EXPECT_EQ(h.store->project->clips[0].keyframes.size(), 3u) << "volume is never keyframed";
}

TEST(InspectorPanel, TheTrackPickerNamesAudioTracksAndMovesTheClip) {
    PanelHarness h;
    StudioProject p = videoProject();
    h.open(p, "구성");
    h.store->selectedClip = p.clips[0].id;
    QApplication::processEvents();
    auto* track = h.panel->findChild<QComboBox*>(QStringLiteral("trackPicker"));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->count(), 16);
    EXPECT_EQ(track->itemText(0), QStringLiteral("V1"));
    EXPECT_EQ(track->itemText(15), QStringLiteral("V16"));
    // QComboBox sends activated() for a user's choice but not for setCurrentIndex(), so the test
    // emits it by hand. The index is set first, as it would be after a real click.
    track->setCurrentIndex(2);
    Q_EMIT track->activated(2);
    QApplication::processEvents();
    // The row index is the track number: the third entry, index 2, is track 2.
    EXPECT_EQ(h.store->project->clips[0].track, 2);
    EXPECT_EQ(h.undoCount(), 1u);
}

TEST(InspectorPanel, LayerRowsEditBlendModeAndOpacityOfTheSelectedLayer) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    p.layers.mutableAt(0).opacity = 0.5;
    h.open(p, "구성");
    h.store->selectedLayer = p.layers[0].id;
    QApplication::processEvents();
    EXPECT_EQ(h.panel->findChild<QLabel*>(QStringLiteral("layerName"))->text(), QStringLiteral("배경"));
    EXPECT_EQ(h.valueText(QStringLiteral("불투명도")), QStringLiteral("0.50 "));
    auto* blend = h.panel->findChild<QComboBox*>(QStringLiteral("blendPicker"));
    ASSERT_EQ(blend->count(), 5);
    // Choosing the mode the layer already has must not leave an empty undo step.
    Q_EMIT blend->activated(0);
    EXPECT_EQ(h.undoCount(), 0u) << "the mode it has";
    // Soft light is the last of the five entries.
    Q_EMIT blend->activated(4);
    QApplication::processEvents();
    EXPECT_EQ(h.store->project->layers[0].blendMode, BlendMode::softLight);
    h.drag(QStringLiteral("불투명도"), {0.75, 0.25});
    EXPECT_NEAR(h.store->project->layers[0].opacity, 0.25, 0.002);
    // One step for the blend mode and one for the whole opacity drag.
    EXPECT_EQ(h.undoCount(), 2u);
    h.store->applyUndoRedo(false);
    // Undo returns to 0.5, the opacity before the drag, and not to the 0.75 passed on the way.
    EXPECT_EQ(h.store->project->layers[0].opacity, 0.5);
}

// Takes one slider from each of four colour pages. The read function fetches the field that slider
// should change, so a slider wired to another field fails its case.
TEST(InspectorPanel, ColourPageSlidersDragTheActiveAdjustmentsAsOneStep) {
    struct Case { InspectorColorPage page; const char* slider; double to; double (*read)(const Adjustments&); };
    for (const Case& c : {
             Case{InspectorColorPage::light, "노출", 1.5, [](const Adjustments& a) { return a.exposure; }},
             Case{InspectorColorPage::balance, "생동감", 0.5,
                  [](const Adjustments& a) { return a.localDetail ? a.localDetail->vibrance : -9.0; }},
             Case{InspectorColorPage::detail, "명료도", -0.5,
                  [](const Adjustments& a) { return a.localDetail ? a.localDetail->clarity : -9.0; }},
             Case{InspectorColorPage::look, "비네트", 1.0, [](const Adjustments& a) { return a.vignette; }},
         }) {
        SCOPED_TRACE(c.slider);
        // A new harness for each case keeps the undo count at one and the adjustments at their
        // defaults.
        PanelHarness h;
        StudioProject p = photoProject(Workspace::image);
        h.open(p, "색상");
        h.store->inspectorColorPage = c.page;
        h.store->selectedLayer = p.layers[1].id;
        QApplication::processEvents();
        // Two positions, halfway and then the target, so that the drag has a step which could
        // wrongly become an undo step of its own.
        h.drag(QString::fromUtf8(c.slider), {c.to / 2, c.to});
        EXPECT_NEAR(c.read(h.store->project->layers[1].adjustments), c.to, 0.01);
        EXPECT_EQ(h.undoCount(), 1u);
    }
}

// With no layer selected, the page builds no sliders and shows a message in their place.
TEST(InspectorPanel, SlidersShowDefaultsAndChangeNothingWithoutASelection) {
    PanelHarness h;
    h.open(photoProject(Workspace::image), "색상");
    h.store->inspectorColorPage = InspectorColorPage::balance;
    QApplication::processEvents();
    EXPECT_NE(h.panel->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(h.find<ContinuousSlider>(QStringLiteral("색온도")), nullptr) << "the placeholder stands instead";
    // The message is recognised by its text, so all labels in the panel are searched.
    bool placeholder = false;
    for (QLabel* label : h.panel->findChildren<QLabel*>()) placeholder |= label->text() == QStringLiteral("선택한 클립·레이어 없음");
    EXPECT_TRUE(placeholder);
}

// The raw workspace offers ten pages and the image workspace nine, without the batch page. A page
// the new workspace does not offer has to be replaced on the switch.
TEST(InspectorPanel, ThePagePickerOffersTheWorkspacesPagesAndFollowsWorkspaceSwitches) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::raw);
    h.open(p, "색상");
    h.store->selectedLayer = p.layers[0].id;
    h.store->inspectorColorPage = InspectorColorPage::batch;
    QApplication::processEvents();
    auto* picker = h.panel->findChild<QComboBox*>(QStringLiteral("colorPagePicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->count(), 10);
    EXPECT_EQ(picker->currentText(), QStringLiteral("일괄 작업"));
    bool batchShown = false;
    for (QPushButton* b : h.panel->findChildren<QPushButton*>()) batchShown |= b->text() == QStringLiteral("사진별 일괄 내보내기…");
    EXPECT_TRUE(batchShown);

    // A switch is made by assigning a changed copy of the project, as the workspace is a field of
    // the project.
    StudioProject image = *h.store->project;
    image.workspace = Workspace::image;
    h.store->project = image;
    QApplication::processEvents();
    // The batch page was showing, and the image workspace does not offer it, so the choice falls
    // back to the light page.
    EXPECT_EQ(*h.store->inspectorColorPage, InspectorColorPage::light);
    // Sets the tool, the overview and the selection again, so the picker check does not depend on
    // what the switch did to them.
    h.store->inspectorTab = std::string("색상");
    h.store->inspectorOverview = false;
    h.store->selectedLayer = p.layers[0].id;
    QApplication::processEvents();
    picker = h.panel->findChild<QComboBox*>(QStringLiteral("colorPagePicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->count(), 9);

    h.store->inspectorColorPage = InspectorColorPage::curves;
    image.workspace = Workspace::video;
    h.store->project = image;
    // Checks that the resulting page is one of those offered, without fixing which one. No events
    // are pumped first, so the page must be valid as soon as the project is assigned.
    auto offered = offeredColorPages(Workspace::video);
    EXPECT_NE(std::find(offered.begin(), offered.end(), *h.store->inspectorColorPage), offered.end());
}

// The automatic tone button belongs to the light page of photo workspaces: it is absent on the
// balance page and on a video clip.
TEST(InspectorPanel, PagesShowTheirHeadersAndTheBatchPageOnlyInRaw) {
    struct Case { Workspace workspace; InspectorColorPage page; bool autoTone; bool content; int pickerIndex; };
    for (const Case& c : {Case{Workspace::image, InspectorColorPage::light, true, true, 0},
                          Case{Workspace::raw, InspectorColorPage::light, true, true, 0},
                          Case{Workspace::image, InspectorColorPage::balance, false, true, 1},
                          Case{Workspace::video, InspectorColorPage::light, false, true, 0},
                          Case{Workspace::image, InspectorColorPage::batch, false, false, -1}}) {
        SCOPED_TRACE(std::string(toString(c.workspace)) + " " + std::string(toString(c.page)));
        PanelHarness h;
        // The project must suit the workspace: timeline workspaces edit a clip, the others a
        // layer.
        StudioProject p = usesTimeline(c.workspace) ? videoProject() : photoProject(c.workspace);
        h.open(p, "색상");
        if (usesTimeline(c.workspace)) h.store->selectedClip = p.clips[0].id;
        else h.store->selectedLayer = p.layers[0].id;
        h.store->inspectorColorPage = c.page;
        QApplication::processEvents();
        bool autoTone = false;
        for (QPushButton* b : h.panel->findChildren<QPushButton*>()) autoTone |= b->text() == QStringLiteral("자동");
        EXPECT_EQ(autoTone, c.autoTone);
        // Compares presence with expectation, so the check also fails when content appears that
        // should not.
        EXPECT_EQ(h.panel->findChild<QWidget*>(QStringLiteral("colorPage")) != nullptr, c.content);
        EXPECT_EQ(h.panel->findChild<QComboBox*>(QStringLiteral("colorPagePicker"))->currentIndex(), c.pickerIndex);
    }
}

// Writes a small cube file and returns its path, so a test can hand the result straight to the
// open panel. The stream closes, and so flushes, when the function returns.
std::filesystem::path writeCube(const std::filesystem::path& path, bool valid) {
    std::ofstream out(path);
    out << "TITLE \"t\"\nLUT_3D_SIZE 2\n";
    // A cube of size 2 needs 2 * 2 * 2 = 8 rows. Five rows contradict the size given in the
    // header.
    int rows = valid ? 8 : 5;
    // The three bits of i are the colour, red changing fastest: row 6 gives "0 1 1". This is the
    // identity cube, which leaves colours as they are.
    for (int i = 0; i < rows; ++i) out << (i & 1) << ' ' << ((i >> 1) & 1) << ' ' << ((i >> 2) & 1) << '\n';
    return path;
}

TEST(InspectorPanel, TheLutPageLoadsAValidCubeAndRefusesAnInvalidOneWithItsMessage) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    h.open(p, "색상");
    h.store->inspectorColorPage = InspectorColorPage::look;
    h.store->selectedLayer = p.layers[0].id;
    QApplication::processEvents();
    // Finds the button again on each use, as a loaded LUT changes the page. Set openChoice first,
    // because the click asks for the file at once.
    auto clickLoad = [&] {
        for (QPushButton* b : h.panel->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("3D LUT 불러오기 (.cube)…")) b->click();
        QApplication::processEvents();
    };
    h.interface->openChoice = {writeCube(h.folder / "Teal.cube", true)};
    clickLoad();
    EXPECT_EQ(h.store->project->layers[0].adjustments.lutPath, (h.folder / "Teal.cube").string());
    auto* name = h.panel->findChild<QLabel*>(QStringLiteral("lutName"));
    ASSERT_NE(name, nullptr);
    // The page shows the file name alone, while the adjustments keep the full path.
    EXPECT_EQ(name->text(), QStringLiteral("Teal.cube"));

    h.interface->openChoice = {writeCube(h.folder / "Broken.cube", false)};
    clickLoad();
    // Asserted, since the next line reads the error's value.
    ASSERT_TRUE(h.store->error->has_value());
    EXPECT_EQ(h.store->error->value(), kLutMismatchMessage) << "the parser's own message";
    // A refused file leaves the earlier LUT in place and adds no undo step, so the count stays at
    // the one successful load.
    EXPECT_EQ(h.store->project->layers[0].adjustments.lutPath, (h.folder / "Teal.cube").string());
    EXPECT_EQ(h.undoCount(), 1u);

    for (QPushButton* b : h.panel->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("LUT 제거")) b->click();
    QApplication::processEvents();
    EXPECT_FALSE(h.store->project->layers[0].adjustments.lutPath.has_value());
    // The name label goes away together with the LUT.
    EXPECT_EQ(h.panel->findChild<QLabel*>(QStringLiteral("lutName")), nullptr);

    auto* film = h.panel->findChild<QComboBox*>(QStringLiteral("filmPicker"));
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->currentText(), QStringLiteral("없음"));
    // Only the signal is sent, so the handler must take the look from the index it is given: entry
    // 5 is "teal-orange".
    Q_EMIT film->activated(5);
    EXPECT_EQ(h.store->project->layers[0].adjustments.look, "teal-orange");
}

// Copies the selected layer's adjustments, here an exposure and a LUT path, to the other photo.
// Comparing the whole structures catches a field that was not copied.
TEST(InspectorPanel, BatchSettingsApplyToEveryPhotoInOneStep) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::raw);
    p.layers.mutableAt(0).adjustments.exposure = 1.5;
    p.layers.mutableAt(0).adjustments.lutPath = Text("/luts/a.cube");
    h.open(p, "색상");
    h.store->inspectorColorPage = InspectorColorPage::batch;
    h.store->selectedLayer = p.layers[0].id;
    QApplication::processEvents();
    for (QPushButton* b : h.panel->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("현재 조정을 모든 사진 레이어에 적용")) b->click();
    EXPECT_EQ(h.store->project->layers[1].adjustments, h.store->project->layers[0].adjustments);
    EXPECT_EQ(h.undoCount(), 1u);
    // One undo must restore the other layer to its defaults.
    h.store->applyUndoRedo(false);
    EXPECT_EQ(h.store->project->layers[1].adjustments, Adjustments{});
}

// Opens two files through the dialog: one just over the size limit, which must change nothing, and
// one valid preset, which must reach the selected photo and no other.
TEST(InspectorPanel, PresetFilesOpenOntoTheSelectedPhotoThroughTheBoundedReader) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::raw);
    h.open(p, "색상");
    h.store->inspectorColorPage = InspectorColorPage::batch;
    h.store->selectedLayer = p.layers[1].id;
    QApplication::processEvents();
    auto clickOpen = [&] {
        for (QPushButton* b : h.panel->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("프리셋 열기…")) b->click();
        QApplication::processEvents();
    };
    Adjustments preset;
    preset.saturation = 1.4;
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the panel reads it.
    std::ofstream(h.folder / "good.json") << json::encode(preset).dump();
    // One byte over the limit is the smallest size to be refused. The content is blanks, so
    // getting the size message shows that the length was judged before the text.
    std::ofstream(h.folder / "large.json") << std::string(static_cast<std::size_t>(kAdjustmentsPresetLimit) + 1, ' ');
    h.interface->openChoice = {h.folder / "large.json"};
    clickOpen();
    EXPECT_EQ(h.store->error->value_or(""), kAdjustmentsPresetTooLarge);
    // The refused file leaves no undo step, so the count of 1 at the end belongs to the good
    // preset.
    EXPECT_EQ(h.undoCount(), 0u);
    h.store->error = std::nullopt;
    h.interface->openChoice = {h.folder / "good.json"};
    clickOpen();
    EXPECT_EQ(h.store->project->layers[1].adjustments.saturation, 1.4);
    EXPECT_EQ(h.store->project->layers[0].adjustments, Adjustments{}) << "only the selected photo";
    EXPECT_EQ(h.undoCount(), 1u);
}

// Walks through several tools and workspaces in one session. The order matters, because each part
// starts from the tool and project the part before left.
TEST(InspectorPanel, ToolsRouteToTheirSectionsAndWorkspaceSwitchesKeepAValidTool) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    h.open(p, "유동화");
    h.store->selectedLayer = p.layers[0].id;
    QApplication::processEvents();
    // The liquify panel declares no meta-object of its own, so look for it by its C++ type.
    auto liquifyShown = [&] {
        // Any liquify panel in the tree counts, hidden or not, so a removed one must really be
        // destroyed before this returns false.
        for (QWidget* w : h.panel->findChildren<QWidget*>())
            if (dynamic_cast<LiquifyPanel*>(w)) return true;
        return false;
    };
    EXPECT_TRUE(liquifyShown()) << "the liquify tool hosts the liquify controls";
    // Both canvas settings are moved away from their resting values, so the reset on the tool
    // change can be seen.
    h.store->liquifyEnabled = true;
    h.store->canvasNavigationTool = CanvasNavigationTool::hand;
    h.store->inspectorTab = std::string("프리셋");
    // Checked before events are pumped: the reset belongs to the change of tool and does not wait
    // for the panel to redraw.
    EXPECT_FALSE(*h.store->liquifyEnabled) << "a tool change switches the canvas tools off";
    EXPECT_EQ(*h.store->canvasNavigationTool, CanvasNavigationTool::edit);
    QApplication::processEvents();
    // processEvents() does not run deletions posted with deleteLater() from outside an event loop,
    // so the old panel would still be found without this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(liquifyShown());
    h.store->inspectorTab = std::string("자르기");
    QApplication::processEvents();
    bool cropShown = false;
    for (QWidget* w : h.panel->findChildren<QWidget*>()) cropShown |= dynamic_cast<PhotoCropPanel*>(w) != nullptr;
    EXPECT_TRUE(cropShown) << "the crop tool hosts the crop panel";
    StudioProject video = videoProject();
    h.store->inspectorTab = std::string("유동화");
    h.store->project = video;
    // Video projects have no liquify tool, so loading one moves the choice to the colour tool.
    EXPECT_EQ(*h.store->inspectorTab, "색상");

    h.store->project = videoProject();
    h.store->inspectorTab = std::string("효과");
    h.store->selectedClip = h.store->project->clips[0].id;
    QApplication::processEvents();
    // The delete button belongs to the composition page and serves here as its mark.
    EXPECT_NE(h.panel->findChild<QPushButton*>(QStringLiteral("deleteClip")), nullptr) << "effects show the composition";
    // The overview replaces the tool's page with the directory of tools and a general title.
    h.store->inspectorOverview = true;
    QApplication::processEvents();
    auto* title = h.panel->findChild<QLabel*>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("편집"));
    EXPECT_NE(h.panel->findChild<QWidget*>(QStringLiteral("toolDirectory")), nullptr);
}

TEST(InspectorPanel, TheBackButtonTheDirectoryAndTheToolMenuMoveBetweenTools) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    h.open(p, "구성");
    h.store->selectedLayer = p.layers[0].id;
    QApplication::processEvents();
    // Turns on a canvas tool and a navigation mode so that going back has something to reset.
    h.store->retouchEnabled = true;
    h.store->canvasNavigationTool = CanvasNavigationTool::zoom;
    h.find<QToolButton>(QStringLiteral("보정 도구 목록으로 돌아가기"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(*h.store->inspectorOverview);
    EXPECT_FALSE(*h.store->retouchEnabled) << "going back to the tool list puts the canvas tools away";
    EXPECT_EQ(*h.store->canvasNavigationTool, CanvasNavigationTool::edit);
    auto* directory = h.panel->findChild<QWidget*>(QStringLiteral("toolDirectory"));
    ASSERT_NE(directory, nullptr);
    QStringList rows;
    // The rows carry the tool's name as object name. The comparison covers their order as well as
    // their number.
    for (QAbstractButton* row : directory->findChildren<QAbstractButton*>()) rows << row->objectName();
    EXPECT_EQ(rows, (QStringList{"마스크", "자르기", "유동화", "효과", "구성"})) << "the editing group of the image workspace";
    // A row both chooses its tool and closes the overview.
    directory->findChild<QAbstractButton*>(QStringLiteral("유동화"))->click();
    QApplication::processEvents();
    EXPECT_EQ(*h.store->inspectorTab, "유동화");
    EXPECT_FALSE(*h.store->inspectorOverview);

    auto* menuButton = h.find<QToolButton>(QStringLiteral("모든 보정 도구"));
    ASSERT_NE(menuButton, nullptr);
    QStringList entries;
    // Separators are actions too, so they are left out before counting.
    for (QAction* action : menuButton->menu()->actions())
        if (!action->isSeparator()) entries << action->text();
    EXPECT_EQ(entries.size(), 10);
    for (QAction* action : menuButton->menu()->actions())
        if (action->text() == QStringLiteral("프리셋")) action->trigger();
    EXPECT_EQ(*h.store->inspectorTab, "프리셋");
}

TEST(InspectorPanel, TheMaskToolOfATimelineWorkspaceOpensTheClipsMasks) {
    PanelHarness h;
    StudioProject p = videoProject();
    LayerMask mask;
    // The mask goes into the project before it is opened; the local copy keeps the id needed for
    // the check.
    p.clips.mutableAt(0).masks = CowList<LayerMask>{mask};
    h.open(p, "구성");
    h.store->selectedClip = p.clips[0].id;
    h.store->inspectorTab = std::string("마스크");
    // Choosing the mask tool selects the clip's mask and turns mask editing on at once, so no
    // events are pumped first.
    EXPECT_EQ(*h.store->selectedMask, mask.id);
    EXPECT_TRUE(*h.store->maskEditingEnabled);
}

// Uses a clip with a colour graph. The colour pages edit a correction node, so with the source
// node selected the panel must leave out the page picker and say that no correction node is
// chosen.
TEST(InspectorPanel, TheClipColourHeaderNamesTheNodeAndPagesShowOnlyForCorrectionNodes) {
    PanelHarness h;
    StudioProject p = videoProject();
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(Adjustments{}, false);
    // Switching the graph off makes the bypass notice appear, which both cases expect.
    graph.isEnabled = false;
    p.clips.mutableAt(0).colorGraph = graph;
    h.open(p, "색상");
    h.store->selectedClip = p.clips[0].id;
    struct Case { VideoColorNodeKind kind; QString header; bool pages; };
    // The starting graph has its correction node at index 1, and the header joins the clip's name
    // and that node's name.
    for (const Case& c : {Case{VideoColorNodeKind::correction, QStringLiteral("인터뷰 › ") + toQString(graph.nodes[1].name), true},
                          Case{VideoColorNodeKind::source, QStringLiteral("보정 노드 선택 없음"), false}}) {
        SCOPED_TRACE(std::string(toString(c.kind)));
        // Looks the node up by kind, since ids are made when the graph is built.
        for (const VideoColorNode& node : graph.nodes)
            if (node.kind == c.kind) h.store->selectedColorNode = node.id;
        QApplication::processEvents();
        EXPECT_EQ(h.panel->findChild<QLabel*>(QStringLiteral("clipColorHeader"))->text(), c.header);
        EXPECT_EQ(h.panel->findChild<QComboBox*>(QStringLiteral("colorPagePicker")) != nullptr, c.pages);
        bool bypass = false;
        for (QLabel* label : h.panel->findChildren<QLabel*>()) bypass |= label->text() == QStringLiteral("노드 전체 우회");
        EXPECT_TRUE(bypass);
        auto* details = h.panel->findChild<VideoColorNodeDetails*>(QStringLiteral("colorNodeDetails"));
        ASSERT_NE(details, nullptr) << "the selected node's details sit under the header";
        EXPECT_EQ(details->nameField()->text(), toQString(h.store->selectedVideoColorNode()->name));
        // A mask can be attached to a correction node; the source node has no button for it.
        EXPECT_EQ(details->maskButton() != nullptr, c.kind == VideoColorNodeKind::correction);
    }
}

// A clip without a graph gets one from the first press of the node button, which also opens the
// floating node panel.
TEST(InspectorPanel, TheNodeButtonGivesAPlainClipItsColourGraph) {
    PanelHarness h;
    StudioProject p = videoProject();
    h.open(p, "색상");
    h.store->selectedClip = p.clips[0].id;
    QApplication::processEvents();
    EXPECT_EQ(h.panel->findChild<QLabel*>(QStringLiteral("clipColorHeader"))->text(), QStringLiteral("클립 색보정"));
    for (QPushButton* b : h.panel->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("노드")) b->click();
    QApplication::processEvents();
    EXPECT_TRUE(h.store->project->clips[0].colorGraph.has_value());
    EXPECT_TRUE(h.store->isColorNodesPanelFloating());
    // The button is searched for again, as the header may have been rebuilt once the clip had a
    // graph.
    for (QPushButton* b : h.panel->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("노드")) b->click();
    EXPECT_FALSE(h.store->isColorNodesPanelFloating()) << "a second press hides the floating panel";
}

TEST(InspectorPanel, SoundClipsAndTheAudioWorkspaceShowOnlyTheAudioEffects) {
    PanelHarness h;
    StudioProject p = videoProject();
    MediaAsset sound = assetOf(MediaKind::audio, "s.wav");
    p.assets = {p.assets[0], p.assets[1], sound};
    // The second clip keeps its place but now points to a sound file, so the asset's kind is what
    // marks it as a sound clip.
    p.clips.mutableAt(1).assetID = sound.id;
    h.open(p, "색상");
    // The navigation bar is part of the ordinary inspector, so its absence shows that the audio
    // effects have taken over.
    auto navigationShown = [&] { return h.panel->findChild<QWidget*>(QStringLiteral("navigation")) != nullptr; };
    h.store->selectedClip = p.clips[0].id;
    QApplication::processEvents();
    EXPECT_TRUE(navigationShown());
    h.store->selectedClip = p.clips[1].id;
    QApplication::processEvents();
    EXPECT_FALSE(navigationShown()) << "a sound clip in the video workspace";
    StudioProject audio = p;
    audio.workspace = Workspace::audio;
    h.store->project = audio;
    // Selects the movie clip on purpose: it kept the bar in the video workspace, so here the
    // workspace must decide.
    h.store->selectedClip = p.clips[0].id;
    QApplication::processEvents();
    EXPECT_FALSE(navigationShown()) << "the audio workspace, whatever the selection";
}

// The caption tool keeps no clip in its shape, yet a sound clip's effects take the whole panel:
// the toolbar's caption button pressed on a sound clip, then a click on an empty spot of the
// timeline, must bring the caption page back, and a title chosen then is edited there.
TEST(InspectorPanel, TheCaptionToolLeavesTheAudioEffectsWithTheSoundClip) {
    PanelHarness h;
    StudioProject p = videoProject();
    MediaAsset sound = assetOf(MediaKind::audio, "s.wav");
    p.assets.push_back(sound);
    TimelineClip music;
    music.assetID = sound.id;
    music.name = Text("배경음");
    music.duration = 9;
    // Unlike the sound clip of the test above, this one also has the audio role, as the title has
    // the video role.
    music.mediaRole = TimelineMediaRole::audio;
    TimelineClip title;
    title.assetID = p.assets[1].id;
    title.name = Text("제목");
    title.track = 1;
    title.duration = 2;
    // A caption style makes this photo clip a caption. The style must exist before its text can be
    // set.
    title.caption = CaptionStyle{};
    title.caption->text = Text("제목");
    title.isTitle = true;
    title.mediaRole = TimelineMediaRole::video;
    p.clips.push_back(music);
    p.clips.push_back(title);
    h.open(p, "색상");
    // The name is looked up in the tree without a visibility check, so the effects view must be
    // removed when it is not in use.
    auto audioEffects = [&] { return h.panel->findChild<QWidget*>(QStringLiteral("audioEffectsScroll")) != nullptr; };
    auto captionPage = [&]() -> CaptionAppearanceInspectorView* {
        for (QWidget* w : h.panel->findChildren<QWidget*>(QStringLiteral("CaptionAppearanceInspector")))
            if (auto* view = dynamic_cast<CaptionAppearanceInspectorView*>(w); view && view->isVisibleTo(h.panel.get()))
                return view;
        return nullptr;
    };
    // Returns an empty string when the title is missing or hidden, so a comparison fails without a
    // null pointer being read.
    auto toolTitle = [&] {
        auto* label = h.panel->findChild<QLabel*>(QStringLiteral("title"));
        return label && label->isVisibleTo(h.panel.get()) ? label->text() : QString();
    };

    h.store->selectClip(music.id);
    QApplication::processEvents();
    ASSERT_TRUE(audioEffects());
    h.store->focusCaptionUnderPlayhead();  // the toolbar's caption button; no caption to pick
    QApplication::processEvents();
    // The tool has already changed although the sound clip's effects still cover the panel. The
    // caption page may appear once that clip is deselected.
    ASSERT_EQ(*h.store->inspectorTab, "자막");
    EXPECT_TRUE(audioEffects()) << "the sound clip is still selected";

    // Thirty seconds is past the end of every clip here, the latest of which ends at 9.
    h.store->selectTimelineGap(TimelineTrackKey{TimelineMediaRole::video, 0}, 30);  // an empty spot
    QApplication::processEvents();
    ASSERT_FALSE(h.store->selectedClip->has_value());
    EXPECT_FALSE(audioEffects());
    ASSERT_NE(captionPage(), nullptr);
    EXPECT_EQ(toolTitle(), QStringLiteral("자막"));
    // With no clip selected the page composes a new caption. Selecting the title further down
    // turns it to editing that clip's text.
    EXPECT_EQ(captionPage()->mode(), CaptionAppearanceInspectorView::Mode::composing);

    // Pressing the button while the caption page is open must not close or replace it with
    // nothing.
    h.store->focusCaptionUnderPlayhead();
    QApplication::processEvents();
    ASSERT_NE(captionPage(), nullptr) << "the button again";
    h.store->selectClip(title.id);
    QApplication::processEvents();
    ASSERT_NE(captionPage(), nullptr);
    EXPECT_EQ(captionPage()->mode(), CaptionAppearanceInspectorView::Mode::editing);
    auto* text = h.find<QPlainTextEdit>(QStringLiteral("텍스트 내용"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("제목"));

    h.store->selectClip(music.id);  // and back into the sound clip's effects from the caption page
    QApplication::processEvents();
    EXPECT_TRUE(audioEffects());
    EXPECT_EQ(captionPage(), nullptr);
}

TEST(InspectorPanel, ThePhotoHeaderNamesTheProfileAndTogglesTheHistogram) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    h.open(p, "색상");
    // Found by its accessible name, the long form; the text on the button is shorter.
    auto* profile = h.find<QToolButton>(QStringLiteral("SDR · Display P3"));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->text(), QStringLiteral("SDR · P3"));
    EXPECT_EQ(profile->toolTip(), QStringLiteral("SDR · Display P3 · 색 설정 · 모니터 ICC"));
    // A click on the profile opens the colour settings.
    profile->click();
    EXPECT_TRUE(*h.store->showingColorSettings);
    auto* histogram = h.find<QToolButton>(QStringLiteral("히스토그램 표시 또는 숨기기"));
    ASSERT_NE(histogram, nullptr);
    histogram->click();
    EXPECT_TRUE(h.store->isCreativePanelVisible(CreativePanelKind::histogram));
    EXPECT_EQ(h.store->creativePanelLayout->state(CreativePanelKind::histogram).placement, TimelinePlacement::floating);
    // Looked up again, since showing the histogram may have rebuilt the header.
    histogram = h.find<QToolButton>(QStringLiteral("히스토그램 표시 또는 숨기기"));
    histogram->click();
    EXPECT_FALSE(h.store->isCreativePanelVisible(CreativePanelKind::histogram));
    // Hiding must clear the older visibility setting as well as the panel's own state, or the two
    // would disagree.
    EXPECT_FALSE(*h.store->photoHistogramVisible);
    EXPECT_EQ(h.store->creativePanelLayout->state(CreativePanelKind::histogram).placement, TimelinePlacement::floating)
        << "hidden where it was";
}

// The panel takes its grey from the photo backdrop, so both the panel and the scrolled content
// inside it are checked; a tone set on one alone would show as a seam.
TEST(InspectorPanel, TakesTheBackdropsPanelToneInThePhotoWorkspaces) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    h.open(p, "색상");
    h.store->selectedLayer = p.layers[0].id;
    QApplication::processEvents();
    auto tone = [&h] { return h.panel->palette().color(QPalette::Window); };
    auto content = [&h] {
        auto* inner = h.panel->findChild<QWidget*>(QStringLiteral("toolScrollContent"));
        // An invalid colour stands for missing content and equals none of the expected tones.
        return inner ? inner->palette().color(QPalette::Window) : QColor();
    };
    // Expected tones go through the same float conversion as the full colours below, so rounding
    // cannot separate equal values.
    auto grey = [](float level) { return QColor::fromRgbF(level, level, level); };
    EXPECT_EQ(tone(), grey(0.115f)) << "the tone of the default 18 % grey backdrop";
    EXPECT_EQ(content(), grey(0.115f));
    PhotoBackdropSettings red;
    red.mode = PhotoBackdropMode::color;
    red.red = 1, red.green = 0, red.blue = 0;
    h.store->photoBackdrop->settings = red;
    // The panel takes a faint tint and not the full colour: the red channel at 1 becomes 0.145 and
    // the channels at 0 become 0.09. No events are pumped, so the palette must follow the setting
    // at once.
    EXPECT_EQ(tone(), QColor::fromRgbF(0.145f, 0.09f, 0.09f));
    EXPECT_EQ(content(), QColor::fromRgbF(0.145f, 0.09f, 0.09f));
    h.store->project = videoProject();
    QApplication::processEvents();
    EXPECT_EQ(tone(), grey(0.105f)) << "outside the photo workspaces the standard panel grey";
}

TEST(InspectorPanel, ThePhotoHeaderOffersTheBackdropOnlyInThePhotoWorkspaces) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    h.open(p, "색상");
    h.store->selectedLayer = p.layers[0].id;
    QApplication::processEvents();
    auto* backdrop = h.find<QToolButton>(QStringLiteral("사진 배경 설정"));
    ASSERT_NE(backdrop, nullptr);
    // The tooltip names the current backdrop, here the default grey, followed by the other
    // choices.
    EXPECT_EQ(backdrop->toolTip(), QStringLiteral("사진 배경 · 18% 회색 · 색상 · 흐린 사진"));
    EXPECT_TRUE(backdrop->isEnabled());

    // Loading a video project must remove the button and not just disable it.
    h.store->project = videoProject();
    QApplication::processEvents();
    EXPECT_EQ(h.find<QToolButton>(QStringLiteral("사진 배경 설정")), nullptr) << "only the photo workspaces have them";
}

TEST(InspectorPanel, ThePhotoHeaderMenuCopiesAndPastesTheSelectedLayersAdjustments) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    // Gives the first layer a value unlike the default, so a paste onto the second can be
    // recognised.
    p.layers.mutableAt(0).adjustments.exposure = 0.8;
    h.open(p, "색상");
    h.store->selectedLayer = p.layers[0].id;
    QApplication::processEvents();
    auto* clipboard = h.panel->findChild<QToolButton*>(QStringLiteral("adjustmentClipboard"));
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->width(), 18);
    QMenu* menu = clipboard->menu();
    ASSERT_NE(menu, nullptr);
    // The menu is not popped up in the test, so the signal that comes before showing it is sent by
    // hand to bring its entries up to date.
    Q_EMIT menu->aboutToShow();
    QStringList entries;
    for (QAction* action : menu->actions()) entries << action->text();
    EXPECT_EQ(entries, (QStringList{"보정 복사", "보정 붙여넣기", "보정 초기화"}));
    // Paste is the second entry and needs something copied first.
    EXPECT_FALSE(menu->actions()[1]->isEnabled()) << "nothing copied yet";
    menu->actions()[0]->trigger();
    EXPECT_EQ(*h.store->status, "보정 복사됨");

    h.store->selectedLayer = p.layers[1].id;
    QApplication::processEvents();
    // The button is fetched again after the selection change, together with its menu, and the
    // signal is repeated because the paste entry has to be enabled now.
    menu = h.panel->findChild<QToolButton*>(QStringLiteral("adjustmentClipboard"))->menu();
    Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(menu->actions()[1]->isEnabled());
    // Paste opens a submenu, and its first entry pastes all adjustments.
    menu->actions()[1]->menu()->actions()[0]->trigger();  // "전체 보정"
    EXPECT_EQ(h.store->project->layers[1].adjustments.exposure, 0.8) << "pasted onto the selected layer";

    h.store->project = videoProject();
    QApplication::processEvents();
    EXPECT_EQ(h.panel->findChild<QToolButton*>(QStringLiteral("adjustmentClipboard")), nullptr);
}

// Runs the automatic tone from click to result. The analysis finishes through the main queue, so
// the test sees the busy state first and then drains the queue until it ends.
TEST(InspectorPanel, TheAutoButtonMeasuresTheSelectedPhotoAndAppliesItsToneAsOneStep) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    // A dark photo: its tone is brightened.
    const auto path = h.folder / "dark.png";
    {
        imaging::WorkingPixels pixels(imaging::PixelRect{0, 0, 64, 48});
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // Three upright bands, 24, 24 and 16 pixels wide, all dark, so the measurement has
                // a spread of tones and a clear reason to raise the exposure.
                const float v = x < 24 ? 0.03f : x < 48 ? 0.06f : 0.12f;
                pixels.row(y)[x] = {v, v, v, 1};
            }
        imaging::ImageWriteOptions options;
        options.format = imaging::ImageFileFormat::png;
        imaging::writeImage(imaging::Image::fromPixels(std::move(pixels)), imaging::ImageContext(), path.string(), options);
    }
    // The asset is changed before the project is opened, so the store starts with the real path
    // and size.
    MediaAsset& asset = p.assets.mutableAt(0);
    asset.path = Text(path.string());
    asset.width = 64;
    asset.height = 48;
    h.open(p, "색상");
    h.store->inspectorColorPage = InspectorColorPage::light;
    // Finds the button anew on each call, so the checks do not hold on to one the header may have
    // replaced.
    const auto autoButton = [&] { return h.find<QPushButton>(QStringLiteral("사진 자동 보정")); };
    h.store->selectedLayer = p.layers[0].id;
    QApplication::processEvents();
    ASSERT_NE(autoButton(), nullptr);
    ASSERT_TRUE(autoButton()->isEnabled());
    h.store->isBusy = true;
    EXPECT_FALSE(autoButton()->isEnabled()) << "not while the store is busy";
    h.store->isBusy = false;

    autoButton()->click();
    // The click returns while the work is still pending: the store is busy, the status says so and
    // the button is blocked against a second run.
    EXPECT_TRUE(*h.store->isBusy);
    EXPECT_EQ(*h.store->status, "사진 밝기 분포를 분석하는 중…");
    EXPECT_FALSE(autoButton()->isEnabled());
    // At most 100 rounds, so work that does not finish fails the checks below without hanging the
    // test. Waiting in vain for new work ends the test at once.
    for (int round = 0; round < 100 && *h.store->isBusy; ++round) {
        ASSERT_TRUE(h.queue->waitForWork());
        h.queue->runUntilIdle();
    }
    EXPECT_EQ(*h.store->error, std::nullopt);
    EXPECT_EQ(*h.store->status, "자동 보정 적용 · 실행 취소로 되돌릴 수 있습니다");
    // A lower bound is enough: the exact exposure depends on the measurement, while the direction
    // and a visible amount do not.
    EXPECT_GT(h.store->project->layers[0].adjustments.exposure, 0.2);
    EXPECT_EQ(h.undoCount(), 1u);
}

// Deletes the second clip, so a button that ignored the selection and took the first one would
// fail the id check.
TEST(InspectorPanel, TheDeleteButtonRemovesTheShownClip) {
    PanelHarness h;
    StudioProject p = videoProject();
    h.open(p, "구성");
    h.store->selectedClip = p.clips[1].id;
    QApplication::processEvents();
    h.panel->findChild<QPushButton*>(QStringLiteral("deleteClip"))->click();
    // Asserted before indexing, since an empty list would have no clip 0.
    ASSERT_EQ(h.store->project->clips.size(), 1u);
    EXPECT_EQ(h.store->project->clips[0].id, p.clips[0].id);
}

}  // namespace
}  // namespace kavri::test
