/*
 * Operates the parts of the audio panel for gain automation, ducking, loudness and clip timing,
 * and checks what reaches the project. The harness opens an audio project, selects the music clip
 * and unfolds the groups, so a test starts with the controls in reach. Input comes as typed
 * values, mouse events or direct calls, and pending events are processed after a selection so that
 * the panel catches up. A new selection can rebuild parts of the panel, so tests fetch them again
 * through the harness instead of keeping an old reference.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "Views/Audio/AudioAutomationPanel.hpp"
#include "Views/Audio/AudioClipTimingSectionView.hpp"
#include "Views/Audio/AudioEffectsPanel.hpp"
#include "Views/Audio/AudioLoudnessPanel.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Store/AudioLoudnessController.hpp"

namespace kavri::test {
namespace {

// An audio project: music on A1 (selected), narration on A2 at 3 s and at 0 s, and a photo.
struct SectionsHarness : PanelHarness {
    Uuid music, late, early, photo;
    // Set in the callback passed to open, so it is null before that call.
    AudioEffectsPanel* audio = nullptr;

    SectionsHarness() {
        StudioProject p;
        p.workspace = Workspace::audio;
        p.frameRate = 30;
        MediaAsset song;
        song.name = "song.wav";
        song.path = "/media/song.wav";
        song.kind = MediaKind::audio;
        song.duration = 30;
        MediaAsset picture = song;
        // The copy needs its own ID, because clips refer to their asset by ID and would otherwise
        // not tell the song from the picture.
        picture.id = Uuid::random();
        picture.kind = MediaKind::image;
        p.assets = {song, picture};
        // Adds to p by reference, so it has to run before p is handed to open. The returned ID is
        // also that of the clip in the list, as push_back copies it.
        const auto clip = [&](const MediaAsset& a, TimelineMediaRole role, std::int64_t track, double start, const char* name) {
            TimelineClip c;
            c.assetID = a.id;
            c.mediaRole = role;
            c.track = track;
            c.start = start;
            c.duration = 8;
            c.name = name;
            p.clips.push_back(c);
            return c.id;
        };
        // The order of these calls fixes the clip indexes: music is 0 and the photo is 3, which
        // later tests use with mutableAt. The late narration goes in before the early one, so that
        // sorting by start can be told from project order.
        music = clip(song, TimelineMediaRole::audio, 0, 2, "음악");
        late = clip(song, TimelineMediaRole::audio, 1, 12, "대사 2");
        early = clip(song, TimelineMediaRole::audio, 1, 0, "대사 1");
        photo = clip(picture, TimelineMediaRole::video, 0, 0, "사진");
        open(p, "오디오", [this](std::shared_ptr<StudioStore> st) {
            audio = new AudioEffectsPanel(st);
            return audio;
        });
        // Has to follow open, which provides the store that select writes to.
        select(music);
        audio->openDisclosures();
        // The first tool button of the ducking group unfolds it. Without this its contents would
        // stay hidden and the visibility checks below would fail.
        if (AudioAutomationPanel* a = audio->automationPanel()) a->duckingGroup()->findChild<QToolButton*>()->setChecked(true);
        QApplication::processEvents();
    }
    void select(const Uuid& id) {
        store->selectedClip = id;
        QApplication::processEvents();
    }
    AudioAutomationPanel& automation() const { return *audio->automationPanel(); }
    // Reads the project, not the panel, and looks at the music clip whatever is selected. A clip
    // without automation gives a default value, so an empty list does not tell whether automation
    // is absent or just has no points.
    ClipAudioAutomation stored() const {
        for (const TimelineClip& c : store->project->clips)
            if (c.id == music) return c.audioAutomation.value_or(ClipAudioAutomation{});
        return {};
    }
    // The reference points into the current project, so read it before the next edit. An unknown
    // ID throws, since there is no clip to return.
    const TimelineClip& clip(const Uuid& id) const {
        for (const TimelineClip& c : store->project->clips)
            if (c.id == id) return c;
        throw std::out_of_range("no clip");
    }
    void mouse(QWidget* w, QEvent::Type type, QPointF at) {
        // Follows Qt's convention: a move names no button of its own but lists the left one as
        // held, and a release names the button while none is held any more. With other values a
        // widget that looks at the held buttons would not see a drag.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
};

TEST(AudioAutomationPanel, AddsAPointAtThePlayheadAndEditsItByNumbers) {
    SectionsHarness h;
    AudioAutomationPanel& a = h.automation();
    EXPECT_TRUE(a.enableSwitch()->isChecked()) << "a clip without automation shows it on";
    EXPECT_FALSE(a.pointRow()->isVisibleTo(h.panel.get()));

    h.store->playheadTime = 5;  // 3 s into the clip
    a.addPointAtPlayhead();
    ASSERT_EQ(h.stored().manual.size(), 1u);
    EXPECT_DOUBLE_EQ(h.stored().manual[0].time, 3);
    // The new point is selected at once, which is what brings up the row with its number fields.
    EXPECT_EQ(a.selectedPoint, h.stored().manual[0].id);
    ASSERT_TRUE(a.pointRow()->isVisibleTo(h.panel.get()));

    struct Case {
        QString typed;
        double gain;
    };
    // Decibels become a gain by 10^(dB/20): 6 gives 10^0.3, about 2. At -70 the result is true
    // silence, not the 0.0003 of the formula, and 20 would give 10 but is held at 4.
    for (const Case& c : {Case{"6", std::pow(10.0, 0.3)}, Case{"-70", 0.0}, Case{"20", 4.0}}) {
        h.type(QStringLiteral("키프레임 음량"), c.typed);
        EXPECT_NEAR(h.stored().manual[0].gain, c.gain, 1e-9) << c.typed.toStdString();
    }
    EXPECT_EQ(a.gainField()->text(), QStringLiteral("12")) << "a gain of 4 shows as about +12 dB";
    // The field counts from the clip start, so the stored time equals the typed one.
    h.type(QStringLiteral("키프레임 시간"), QStringLiteral("1.25"));
    EXPECT_DOUBLE_EQ(h.stored().manual[0].time, 1.25);

    a.deleteSelectedPoint();
    EXPECT_TRUE(h.stored().manual.empty());
    // The selection must go with the point, or the row would refer to one that no longer exists.
    EXPECT_FALSE(a.selectedPoint);
}

TEST(AudioAutomationPanel, AHandleDragIsOneUndoStepAndAnUndoEndsIt) {
    SectionsHarness h;
    AudioAutomationPanel& a = h.automation();
    // The clip starts at 2, so the playhead at 6 puts the point at 4 s, with its handle at gain 1.
    h.store->playheadTime = 6;
    a.addPointAtPlayhead();
    // Counted after adding the point, which is a step of its own.
    const std::size_t steps = h.undoCount();
    AudioGainGraphView* graph = a.graph();
    const QPointF handle = graph->position(4, 1);
    h.mouse(graph, QEvent::MouseButtonPress, handle);
    // A position outside the graph is held at its edge. The top edge is 10^0.6, about 3.98, a
    // little less than the limit of 4 for typed values.
    h.mouse(graph, QEvent::MouseMove, QPointF(handle.x(), -40));
    EXPECT_NEAR(h.stored().manual[0].gain, std::pow(10.0, 12.0 / 20), 1e-9) << "above the top edge is +12 dB";
    h.mouse(graph, QEvent::MouseMove, QPointF(handle.x(), graph->height() + 40));
    EXPECT_EQ(h.stored().manual[0].gain, 0) << "below the bottom edge is silence";
    h.mouse(graph, QEvent::MouseButtonRelease, QPointF(handle.x(), graph->height() + 40));
    // Two moves between press and release still add one step.
    EXPECT_EQ(h.undoCount(), steps + 1);

    // The handle lies at gain 0 after the first drag, so the second one has to grab it there.
    h.mouse(graph, QEvent::MouseButtonPress, graph->position(4, 0));
    h.store->applyUndoRedo(false);
    const ClipAudioAutomation afterUndo = h.stored();
    h.mouse(graph, QEvent::MouseMove, graph->position(1, 1));
    EXPECT_EQ(h.stored(), afterUndo) << "the rest of a drag interrupted by an undo changes nothing";
    h.mouse(graph, QEvent::MouseButtonRelease, graph->position(1, 1));
    // The undo has put the handle back at gain 1, so the third drag starts from there. The release
    // before it is needed to end the interrupted drag.
    h.mouse(graph, QEvent::MouseButtonPress, graph->position(4, 1));
    h.mouse(graph, QEvent::MouseMove, graph->position(2, 1));
    h.mouse(graph, QEvent::MouseButtonRelease, graph->position(2, 1));
    // The time is read from a mouse position, hence the wide tolerance.
    EXPECT_NEAR(h.stored().manual[0].time, 2, 0.05) << "the next drag works";
}

TEST(AudioAutomationPanel, OffersTheOtherSoundClipsAsDialogueAndClampsSettings) {
    SectionsHarness h;
    AudioAutomationPanel& a = h.automation();
    // The offered clips are sorted by track and then by start, so the early narration comes first
    // although the project lists it after the late one.
    const auto& toggles = a.sourceToggles();
    ASSERT_EQ(toggles.size(), 2u) << "the photo and the music itself are not offered";
    EXPECT_EQ(toggles[0].first, h.early) << "same track: by start";
    EXPECT_EQ(toggles[0].second->text(), QStringLiteral("A2 · 대사 1"));
    EXPECT_FALSE(a.emptyLabel()->isVisibleTo(h.panel.get()));
    EXPECT_FALSE(a.analyzeButton()->isEnabled()) << "nothing to analyse against yet";
    toggles[1].second->setChecked(true);
    EXPECT_TRUE(a.analyzeButton()->isEnabled());
    EXPECT_EQ(a.analyzeButton()->text(), QStringLiteral("생성"));


    // Below the lowest threshold, so it is raised to -60.
    h.type(QStringLiteral("감지 기준"), QStringLiteral("-80"));
    EXPECT_EQ(a.settings.thresholdDB, -60);
    struct Case {
        double DialogueDuckingSettings::*field;
        double typed, stored;
    };
    // Member pointers let one loop cover several settings. Values out of range move to the nearest
    // limit, 0 to 0.02 and 9 to 5, while -12.5 is in range and stays. NaN ends as 0.18: clamping
    // would not catch it, because comparisons with NaN are false.
    for (const Case& c : {Case{&DialogueDuckingSettings::attack, 0, 0.02}, Case{&DialogueDuckingSettings::release, 9, 5},
                          Case{&DialogueDuckingSettings::reductionDB, -12.5, -12.5},
                          Case{&DialogueDuckingSettings::hold, std::nan(""), 0.18}}) {
        a.setSetting(c.field, c.typed);
        EXPECT_EQ(a.settings.*c.field, c.stored) << c.typed;
    }

    h.select(h.photo);
    h.select(h.late);
    // Fetched again after the selection. The late narration is now the target, so the music and
    // the early one are offered.
    AudioAutomationPanel& other = h.automation();
    ASSERT_EQ(other.sourceToggles().size(), 2u);
    EXPECT_EQ(other.sourceToggles()[0].first, h.music) << "A1 comes before A2";
    EXPECT_TRUE(other.sources.empty()) << "another clip starts from its own (absent) curve";
}

TEST(AudioAutomationPanel, ShowsAStaleCurveAndDeletesIt) {
    SectionsHarness h;
    // A curve that claims to come from the early narration with another recipe.
    StudioProject p = *h.store->project;
    ClipAudioAutomation automation;
    AudioDuckingCurve curve;
    curve.points = {{Uuid::random(), 0, 1}, {Uuid::random(), 4, 0.25}, {Uuid::random(), 8, 1}};
    // The second ID belongs to no clip, so the panel must leave it out.
    curve.sourceClipIDs = {h.early, Uuid::random()};
    curve.recipeFingerprint = std::string(64, '0');
    automation.ducking = curve;
    p.clips.mutableAt(0).audioAutomation = automation;
    h.store->project = p;
    // The music was selected already, so going to the photo and back makes the panel take up the
    // curve just put into the project.
    h.select(h.photo);
    h.select(h.music);
    AudioAutomationPanel& a = h.automation();
    EXPECT_EQ(a.sources, std::set<Uuid>{h.early}) << "only sources still in the project are ticked";
    EXPECT_EQ(a.analyzeButton()->text(), QStringLiteral("다시 분석"));
    EXPECT_TRUE(a.staleLabel()->isVisibleTo(h.panel.get()));
    ASSERT_TRUE(a.trashButton()->isVisibleTo(h.panel.get()));
    a.trashButton()->click();
    EXPECT_FALSE(h.stored().ducking);
    // With the curve gone there is nothing to repeat or to call stale, so the button offers to
    // create one again.
    EXPECT_EQ(a.analyzeButton()->text(), QStringLiteral("생성"));
    EXPECT_FALSE(a.staleLabel()->isVisibleTo(h.panel.get()));
}

TEST(AudioLoudnessPanel, ShowsTheMatchAndClearsItWhenTheTargetChanges) {
    SectionsHarness h;
    AudioLoudnessPanel* panel = h.audio->loudnessPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->targetField()->text(), QStringLiteral("-23"));
    EXPECT_TRUE(panel->matchButton()->isEnabled());
    AudioLoudnessMatch match;
    // The numbers fit together: -30 plus 2 dB gives -28. The target of -23 would need 7 dB, but
    // the sample peak limit stops the gain earlier.
    match.measuredLUFS = -30;
    match.predictedLUFS = -28;
    match.gainDB = 2;
    match.limit = AudioLoudnessMatch::Limit::samplePeak;
    // Setting the result directly avoids an analysis; the labels follow the controller.
    panel->controller().result = match;
    EXPECT_EQ(panel->resultLabel()->text(), QStringLiteral("-30.0 → 예상 -28.0 LUFS"));
    EXPECT_EQ(panel->limitLabel()->text(), QStringLiteral("샘플 피크 한도 도달"));
    EXPECT_TRUE(panel->resultLabel()->isVisibleTo(h.panel.get()));

    h.type(QStringLiteral("목표 음량"), QStringLiteral("-16"));
    EXPECT_EQ(panel->target().lufs, -16);
    EXPECT_FALSE(*panel->controller().result) << "a new target clears the shown match";
    // A peak limit above 0 dBFS is not a usable target, so the click shows a message and starts no
    // analysis. The field still keeps the value, as the last check shows.
    h.type(QStringLiteral("샘플 피크 한도"), QStringLiteral("0.5"));
    panel->matchButton()->click();
    EXPECT_EQ(panel->errorLabel()->text(), QString::fromUtf8(kLoudnessTargetMessage));
    EXPECT_FALSE(*panel->controller().isAnalyzing);

    h.select(h.photo);
    h.select(h.music);
    EXPECT_EQ(h.audio->loudnessPanel()->target().samplePeakCeilingDBFS, 0.5) << "the target outlives a rebuild";
}

TEST(AudioClipTimingSection, EditsOnlyTheAudioClipItWasShownFor) {
    SectionsHarness h;
    AudioClipTimingSection* timing = h.audio->timingSection();
    ASSERT_TRUE(timing->isVisibleTo(h.panel.get()));
    EXPECT_EQ(timing->field(0)->text(), QStringLiteral("2"));
    h.type(QStringLiteral("오디오 클립 시작"), QStringLiteral("-1"));
    EXPECT_EQ(h.clip(h.music).start, 0) << "a negative start becomes 0";
    // A length of 0 is raised to the smallest step, 1/60000 s, so the clip does not end up without
    // a duration.
    h.type(QStringLiteral("오디오 클립 길이"), QStringLiteral("0"));
    EXPECT_NEAR(h.clip(h.music).duration, 1.0 / 60000, 1e-9) << "an unlinked sound clip may be that short";

    // Emitted by hand, because activated stands for a choice by the user and setting the index in
    // code does not emit it.
    timing->trackPicker()->activated(3);
    QApplication::processEvents();
    EXPECT_EQ(h.clip(h.music).track, 3);

    // A value typed for the music but committed after another clip was selected is dropped.
    StudioNumberField* start = timing->field(0);
    start->setFocus();
    start->selectAll();
    // No Return follows, so the 7 is still pending when the selection changes; clearing the focus
    // then tries to commit it. The music stays at 0, where the -1 above had put it.
    QTest::keyClicks(start, QStringLiteral("7"));
    h.select(h.late);
    start->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(h.clip(h.late).start, 12);
    EXPECT_EQ(h.clip(h.music).start, 0);

    h.select(h.photo);
    EXPECT_FALSE(h.audio->timingSection()->isVisibleTo(h.panel.get())) << "nothing for a picture clip";
}

TEST(AudioClipTimingSection, RaisesATypedLengthToOneFrameForLinkedSound) {
    SectionsHarness h;
    struct Case {
        const char* why;
        bool linked;
        std::int64_t frameRate;
        double expected;
    };
    // Linked sound lasts at least one frame, 1/30 s at 30 fps. A rate of 0 counts as 1 and gives 1
    // s, which avoids dividing by zero.
    for (const Case& c : {Case{"unlinked", false, 30, 1.0 / 60000}, Case{"linked at 30 fps", true, 30, 1.0 / 30},
                          Case{"linked at 0 fps", true, 0, 1.0}}) {
        StudioProject p = *h.store->project;
        p.frameRate = c.frameRate;
        const std::optional<Uuid> link = c.linked ? std::optional(Uuid::random()) : std::nullopt;
        // Music and photo get the same link ID, which pairs the sound with a picture clip. In the
        // unlinked case both are cleared, so no link is left from an earlier round.
        p.clips.mutableAt(0).linkID = link;
        p.clips.mutableAt(3).linkID = link;
        h.store->project = p;
        EXPECT_DOUBLE_EQ(AudioClipTimingSection::minimumDuration(*h.store, h.clip(h.music)), c.expected) << c.why;
    }
}

}  // namespace
}  // namespace kavri::test
