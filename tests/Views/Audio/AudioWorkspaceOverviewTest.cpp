/*
 * Opens the audio overview on a one-clip project, drives it through its buttons and mouse clicks,
 * and checks what comes back through the shared store. Selecting or editing a clip in the store
 * makes the overview ask the waveform service for peaks, while clicks and buttons write
 * playheadTime and shuttleRate. Loading finishes later than the edit that started it, so a test
 * calls settle() before reading new peaks. The decodes counter tells a fresh decode from an answer
 * the service already had.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cmath>

#include "Views/Audio/AudioWorkspaceOverview.hpp"
#include "Views/Inspector/InspectorHarness.hpp"

namespace kavri::test {
namespace {

// An audio project with one sound clip (start 10, 8 s from 2 s into a 30 s song) and a photo; the
// waveforms come from a service whose song peaks at 0.6 and whose files exist only in name.
struct OverviewHarness : PanelHarness {
    int decodes = 0;
    // The first function stands in for the decoder and counts its calls; the second answers from
    // the path alone. Neither touches the disk.
    AudioWaveformService waveforms{[this](const std::filesystem::path&, const dispatch::CancellationToken&) {
                                       ++decodes;
                                       // 30 s at 400 bins a second makes 12000 bins. They are all
                                       // equal, so any trimmed stretch gives the same peaks and a
                                       // test can compare the whole vector.
                                       return AudioWaveform::fromBins(std::vector<float>(30 * 400, 0.6f), 400, 30);
                                   },
                                   [](const std::filesystem::path& file) { return file.string(); }};
    AudioWorkspaceOverview* overview = nullptr;
    Uuid song, clip;

    explicit OverviewHarness(bool withClip = true) {
        StudioProject p;
        p.workspace = Workspace::audio;
        MediaAsset sound = assetOf(MediaKind::audio, "song.wav");
        sound.duration = 30;
        song = sound.id;
        p.assets = {sound, assetOf(MediaKind::image, "photo.jpg")};
        if (withClip) {
            TimelineClip c;
            c.assetID = sound.id;
            c.mediaRole = TimelineMediaRole::audio;
            c.name = "내레이션";
            c.start = 10;
            c.sourceIn = 2;
            c.duration = 8;
            clip = c.id;
            p.clips.push_back(c);
        }
        // The factory keeps a raw pointer to the widget it returns, so the tests can reach the
        // overview behind the panel.
        open(p, "오디오", [this](std::shared_ptr<StudioStore> s) {
            overview = new AudioWorkspaceOverview(s, nullptr, &waveforms);
            return overview;
        });
        panel->resize(680, 320);
        // Selected only now because open() is what supplies the store; settle() then waits for the
        // peaks of this clip.
        if (withClip) store->selectedClip = clip;
        settle();
    }
    // Alternates between running queued work and waiting for more until loading ends. The ASSERT
    // returns from settle() alone, so a test carries on after a failure here. It could not stand
    // in the constructor, since ASSERT macros need a function returning void.
    void settle() {
        queue->runUntilIdle();
        while (overview->isLoading()) {
            ASSERT_TRUE(queue->waitForWork()) << "the waveform service never answered";
            queue->runUntilIdle();
        }
        QApplication::processEvents();
    }
    // Changes a copy and assigns it back whole, so the overview sees a single project change, as
    // it would after a real edit.
    void edit(const std::function<void(TimelineClip&)>& change) {
        StudioProject p = *store->project;
        for (std::size_t i = 0; i < p.clips.size(); ++i)
            if (p.clips[i].id == clip) change(p.clips.mutableAt(i));
        store->project = p;
    }
    // Rounds to a whole pixel, which is why the seek is compared with a tolerance: on an area 640
    // wide, half a pixel of an 8 s clip is 0.00625 s.
    void clickArea(double fraction) {
        QWidget* area = overview->waveformArea();
        QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(static_cast<int>(std::lround(fraction * area->width())), 40));
    }
};

TEST(AudioWorkspaceOverview, ShowsTheTargetClipsSourcePeaksAndSeeksInsideTheClip) {
    OverviewHarness h;
    EXPECT_EQ(h.overview->titleLabel()->text(), QStringLiteral("내레이션"));
    // The clip's 8 s cover 3200 bins of the song, five for each of the 640 peaks.
    EXPECT_EQ(h.overview->waveform(), std::vector<float>(640, 0.6f)) << "640 raw peaks of the source the clip plays";
    EXPECT_FALSE(h.overview->failureLabel()->isVisible());
    EXPECT_EQ(h.overview->waveformArea()->toolTip(), QStringLiteral("원본 파형 · 클릭하여 재생 위치 이동"));

    h.clickArea(0.75);
    EXPECT_NEAR(*h.store->playheadTime, 16, 0.05) << "three quarters into a clip of 8 s from 10 s";
    // Formatted from the stored playhead, not from 16, because the click may land a fraction of a
    // pixel off.
    EXPECT_EQ(h.overview->timeLabel()->text(), QString::asprintf("%.2f s", *h.store->playheadTime));
    struct Case {
        double x, width, time;
        const char* why;
    };
    TimelineClip c;
    c.start = 10;
    c.duration = 8;
    // 900 / 600 is held at 1, giving 10 + 8 = 18, and -50 is held at 0, giving 10. In the last
    // case the width counts as 1, so 0.5 / 1 gives 10 + 4 = 14, where dividing by 0.5 would give
    // 18.
    for (const Case& k : {Case{900, 600, 18, "past the right edge"}, Case{-50, 600, 10, "past the left edge"},
                          Case{0.5, 0.5, 14, "an area under a point wide takes x itself"}}) {
        SCOPED_TRACE(k.why);
        EXPECT_DOUBLE_EQ(*AudioWorkspaceOverview::seekTime(&c, k.x, k.width), k.time);
    }
    // 1280 over 640 peaks is 2. 320 would give 0.5, but a bar is no thinner than 1.
    EXPECT_DOUBLE_EQ(AudioWorkspaceOverview::barWidth(1280), 2);
    EXPECT_DOUBLE_EQ(AudioWorkspaceOverview::barWidth(320), 1);

    h.overview->rewindButton()->click();
    EXPECT_DOUBLE_EQ(*h.store->playheadTime, 10) << "back to the clip's start";
}

TEST(AudioWorkspaceOverview, WithoutAClipItShowsTheCentreLineOnlyAndAsksForNothing) {
    OverviewHarness h(false);
    EXPECT_EQ(h.overview->titleLabel()->text(), QStringLiteral("오디오"));
    EXPECT_TRUE(h.overview->waveform().empty());
    EXPECT_FALSE(h.overview->isLoading());
    EXPECT_EQ(h.decodes, 0);
    // A playhead away from 0 makes an unwanted seek visible, and gives the rewind below something
    // to undo.
    h.store->playheadTime = 3.0;
    h.clickArea(0.5);
    EXPECT_DOUBLE_EQ(*h.store->playheadTime, 3) << "a click does nothing";
    EXPECT_EQ(AudioWorkspaceOverview::seekTime(nullptr, 10, 100), std::nullopt);
    h.overview->rewindButton()->click();
    EXPECT_DOUBLE_EQ(*h.store->playheadTime, 0);
}

TEST(AudioWorkspaceOverview, ReloadsForANewSourceRangeOrSpeedButNotForVolume) {
    OverviewHarness h;
    const std::string key = h.overview->reloadKey();
    // Loading is checked without settle(), because an edit that needed new peaks would already
    // have started the load.
    h.edit([](TimelineClip& c) { c.volume = 0.3; });
    EXPECT_FALSE(h.overview->isLoading()) << "the picture does not change with the volume";
    EXPECT_EQ(h.overview->reloadKey(), key);
    EXPECT_EQ(h.overview->waveform().size(), 640u);

    h.edit([](TimelineClip& c) { c.sourceIn = 3; });
    EXPECT_TRUE(h.overview->isLoading()) << "a trimmed in point asks again";
    // The old peaks go at once, so the picture of the former range is not shown for the new one.
    EXPECT_TRUE(h.overview->waveform().empty());
    h.settle();
    EXPECT_EQ(h.overview->waveform().size(), 640u);
    h.edit([](TimelineClip& c) { c.playbackRate = 2.0; });
    EXPECT_TRUE(h.overview->isLoading()) << "so does a new speed";
    h.settle();
    // Three loads by now, for the first show, the trim and the speed, but a single decode.
    EXPECT_EQ(h.decodes, 1) << "the service keeps the decoded file";

    // A rate of 0 leaves no usable source range. The load must still end, or settle() would not
    // return, and the message takes the place of the peaks.
    h.edit([](TimelineClip& c) { c.playbackRate = 0.0; });
    h.settle();
    EXPECT_TRUE(h.overview->failureLabel()->isVisibleTo(h.panel.get()));
    EXPECT_EQ(h.overview->failureLabel()->text(), QStringLiteral("오디오 파형의 시간 범위가 올바르지 않습니다."));
    EXPECT_TRUE(h.overview->waveform().empty());
}

TEST(AudioWorkspaceOverview, ThePlayButtonTogglesForwardPlayAndStopPauses) {
    OverviewHarness h;
    EXPECT_EQ(h.overview->playButton()->accessibleName(), QStringLiteral("오디오 재생 또는 일시 정지"));
    h.overview->playButton()->click();
    EXPECT_EQ(*h.store->shuttleRate, 1) << "forward at normal speed";
    h.overview->playButton()->click();
    EXPECT_EQ(*h.store->shuttleRate, 0);
    // Started again so that the stop button has a running transport to pause.
    h.overview->playButton()->click();
    h.overview->stopButton()->click();
    EXPECT_EQ(*h.store->shuttleRate, 0);
    // Leaves the transport standing for the teardown even if the expectation above failed.
    h.store->shuttleRate = 0.0;
}

}  // namespace
}  // namespace kavri::test
