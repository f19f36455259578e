/*
 * Drives the program monitor through what a user sees of it: the offline notice, the transport
 * row, the import invitation, the header toggles, the colour sampling strip and the picture
 * itself. Most tests build a Monitor, change the store or click a button, and read the widgets
 * straight after, so they rely on the view following the store by itself. The offline playback and
 * HLG tests instead join a store to a real scheduler and player and pump the main queue until a
 * frame is on screen. There the scheduler and the transport must be given the same player, or a
 * seek would not move the picture being shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <functional>

#include "App/VideoProgramMonitorView.hpp"
#include "Views/Color/ColorSamplingStripView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Export/ConfiguredExport.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/Player.hpp"
#include "Platform/Interface/NativePlayerView.hpp"
#include "Store/AVTransportPlayer.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/TimelinePreviewScheduler.hpp"
#include "WidgetHarness.hpp"
#include "support/HLGRampMovie.hpp"
#include "support/ModelFixtures.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

// A shown monitor on a harness store. The view is declared after the harness, so it is destroyed
// first, while the store it follows still exists.
struct Monitor {
    ViewHarness h;
    std::unique_ptr<VideoProgramMonitorView> view;

    explicit Monitor(StudioProject project) {
        // Set here for every project, so that one frame step is 1 / 30 s in all the tests that use
        // this struct.
        project.frameRate = 30;
        h.store->project = std::move(project);
        h.store->showingHome = false;
        view = std::make_unique<VideoProgramMonitorView>(h.store);
        view->resize(900, 600);
        view->show();
    }
    void click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        // Work that the click posted to the main queue has run before the caller checks anything.
        h.queue->runUntilIdle();
    }
};

StudioProject emptyProject(Workspace workspace) {
    StudioProject p;
    p.workspace = workspace;
    return p;
}

TEST(VideoProgramMonitorView, SaysWhichFileIsOfflineWhereTheMissingClipWouldShow) {
    testing::TemporaryFolder folder;
    StudioProject project = makeThreeClipProject();  // v.mov (not there) on 0…15 s
    MediaAsset present = project.assets[0];
    // The copy needs an ID of its own, or the clip pointed at it below could not be told from the
    // clips of the missing file.
    present.id = Uuid::random();
    present.name = "있음.mov";
    present.path = (folder / "있음.mov").string();
    // One byte is no movie, but the file exists, and that is all the notice needs to stay away at
    // 6 s.
    std::ofstream(present.path) << "x";
    project.assets.push_back(present);
    project.clips.mutableAt(1).assetID = present.id;  // 5…10 s reads a file that exists
    Monitor m(project);

    struct Case { double time; bool shown; };
    // 1 s falls in the first clip (0…5 s) and 12 s in the third (10…15 s), both still on the
    // missing v.mov; 6 s falls in the second, whose file is there.
    for (const Case& c : {Case{1, true}, Case{6, false}, Case{12, true}}) {
        SCOPED_TRACE(c.time);
        m.h.store->playheadTime = c.time;
        EXPECT_EQ(m.view->offlineNotice()->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(m.view->offlineNotice()->text(), QStringLiteral("⚠ 오프라인\n원본 파일이 이동되었거나 없습니다: v.mov"));
        }
    }
    // The file is put back while nothing is edited: once the preview has read it again, the box goes.
    StudioProject elsewhere = *m.h.store->project;
    // Nothing exists at this path yet, so the first clip stays offline until the file is written
    // further down.
    const std::string putBack = (folder / "v.mov").string();
    elsewhere.assets.mutableAt(0).path = putBack;
    m.h.store->project = elsewhere;
    m.h.store->playheadTime = 1;
    // The preview's report is set by hand. It names the first clip, which covers the playhead at 1
    // s.
    m.h.store->offlinePreviewClips = std::vector<videoengine::OfflineClip>{
        {elsewhere.clips[0].id, elsewhere.assets[0].id, "원본 파일이 이동되었거나 없습니다: v.mov"}};
    EXPECT_TRUE(m.view->offlineNotice()->isVisible());
    std::ofstream(putBack) << "x";
    // The project is left alone between writing the file and this empty report, so the report
    // alone has to make the view look at the file again.
    m.h.store->offlinePreviewClips = std::vector<videoengine::OfflineClip>{};
    EXPECT_FALSE(m.view->offlineNotice()->isVisible()) << "the box stayed after the file came back";
    // Taken away again so that the last step starts from a missing file and can only pass through
    // the new path.
    std::filesystem::remove(putBack);

    // The file comes back: the next change of the project looks again.
    StudioProject moved = *m.h.store->project;
    moved.assets.mutableAt(0).path = present.path;
    m.h.store->project = moved;
    m.h.store->playheadTime = 1;
    EXPECT_FALSE(m.view->offlineNotice()->isVisible());
}

// One offline clip over an online one, played by the window's real scheduler and player at a
// user's size: the monitor shows the online clip's own frames everywhere, under the offline clip
// too (whose layer is left out), and says why that clip is out only where it would show, for a
// missing file and for one that is there but does not read.
TEST(VideoProgramMonitorView, PlaysEveryOnlineClipBesideAnOfflineOneAndSaysWhyItIsOut) {
    struct File {
        const char* why;
        std::function<void(const std::string&)> spoil;
        std::string reason;
    };
    // The two reasons must stay apart: the first file is gone from disk, while the second is still
    // there under its name and fails only when its video track is read.
    const File files[] = {
        {"moved away after the project was saved", [](const std::string& path) { std::filesystem::remove(path); },
         "원본 파일이 이동되었거나 없습니다: tomove.mp4"},
        {"a file of one byte", [](const std::string& path) { std::ofstream(path, std::ios::trunc) << "x"; },
         "영상 트랙을 읽을 수 없습니다: tomove.mp4 · 지원하지 않는 미디어 형식입니다."},
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.why);
        testing::ScopedAppFolders app;
        ScopedMainQueue queue;
        MemoryUserDefaults defaults;
        testing::TempFolder folder;
        StudioProject project;
        project.workspace = Workspace::video;
        project.frameRate = 30;
        project.canvasWidth = 64;
        project.canvasHeight = 32;
        // 300 frames at 30 fps fill the 10 s clip below, and the 60 frames of the other movie fill
        // its 2 s clip.
        const MediaAsset online = testing::writeMovieAsset(folder, "keep.mp4", 64, 32, 300, false);
        MediaAsset offline = testing::writeMovieAsset(folder, "tomove.mp4", 64, 32, 60, false);
        // Spoiled only after the asset was made, so the project still carries the details of a
        // good movie, as a saved project would.
        file.spoil(offline.path);
        project.assets = {online, offline};
        TimelineClip below = testing::timelineClip(online.id, 0, 0, 10);
        TimelineClip above = testing::timelineClip(offline.id, 1, 2.5, 2);  // V2, over 2.5…4.5 s
        project.clips = {below, above};

        auto player = std::make_shared<av::Player>();
        StudioStore::Options options;
        // The scheduler and the transport share one player: the scheduler gives it the timeline,
        // and the seeks below move that same picture.
        options.services.videoPreviewScheduler = std::make_shared<TimelinePreviewScheduler>(player, nullptr);
        options.services.transportPlayer = std::make_shared<AVTransportPlayer>(player);
        options.defaults = &defaults;
        options.recoveryDirectory = app.folders().applicationSupport;
        options.restoresLastSession = false;
        auto store = std::make_shared<StudioStore>(std::move(options));
        store->project = project;
        store->showingHome = false;
        VideoProgramMonitorView monitor(store);
        monitor.resize(900, 600);
        monitor.show();
        store->refreshPreview();

        struct Case { double time; bool offlineShown; };
        // Only 2.9 s lies inside the offline clip's 2.5…4.5 s. The online clip runs under all four
        // times, so a frame of it is expected at each, the last being 9.8 * 30 = frame 294 of
        // 0…299.
        for (const Case& c : {Case{0, false}, Case{2.9, true}, Case{6.1, false}, Case{9.8, false}}) {
            SCOPED_TRACE(c.time);
            store->editorTransport().seek(c.time, true);
            // Rounded, not cut off: should 2.9 * 30 come out a hair under 87, truncation would
            // wait for frame 86.
            const std::int64_t frame = std::llround(c.time * 30);
            queue->advance(1);
            queue->runUntilIdle();
            // Each frame of the generated movie carries its own number in its pixels, so reading
            // it back proves which frame is on screen, not merely that there is one.
            auto shows = [&] {
                const auto shown = monitor.playerView()->displayedBuffer();
                return shown && testing::readIndex(*shown) == frame;
            };
            // Goes on while the preview is rendering or the player has an item. With neither, no
            // frame can be expected any more and the check below reports it.
            while (!shows() && (*store->isRendering || player->currentItem())) {
                if (!queue->waitForWork()) break;
                queue->runUntilIdle();
            }
            EXPECT_TRUE(shows()) << "the online clip's frame " << frame << " is on screen";
            // The store keeps this message through all four seeks, so it is compared at each time,
            // also where the notice itself is hidden.
            EXPECT_EQ(*store->error, std::optional<std::string>(file.reason)) << "said once, by the alert at the first preview";
            EXPECT_EQ(monitor.offlineNotice()->isVisible(), c.offlineShown);
            if (c.offlineShown) {
                EXPECT_EQ(monitor.offlineNotice()->text(), QStringLiteral("⚠ 오프라인\n") + QString::fromStdString(file.reason));
            }
        }
    }
}

TEST(VideoProgramMonitorView, TheTransportRowStepsFramesAndShowsThePlayheadAgainstTheEnd) {
    Monitor m(makeThreeClipProject());  // three 5 s clips: the sequence ends at 15 s
    ASSERT_TRUE(m.view->transportRow()->isVisible());
    EXPECT_FALSE(m.view->importPlaceholder()->isVisible());
    struct Item { StudioToolbarButton* button; const char* name; const char* help; };
    for (Item item : {Item{m.view->previousFrameButton(), "이전 프레임", "이전 프레임 · ←"},
                      Item{m.view->playPauseButton(), "재생/일시 정지", "재생/일시 정지 · Space"},
                      Item{m.view->nextFrameButton(), "다음 프레임", "다음 프레임 · →"}}) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.button->accessibleName(), QString::fromUtf8(item.name));
        EXPECT_EQ(item.button->toolTip(), QString::fromUtf8(item.help));
        EXPECT_TRUE(item.button->shortcut().isEmpty()) << "the editor's shortcuts serve the keys";
    }
    EXPECT_EQ(m.view->timeLabel()->text(), QStringLiteral("0.00 / 15.00 s"));

    // The playhead is still at 0, so a step back has nowhere to go and must leave it there.
    m.click(m.view->previousFrameButton());
    EXPECT_DOUBLE_EQ(*m.h.store->playheadTime, 0) << "no frame before the start";
    m.click(m.view->nextFrameButton());
    m.click(m.view->nextFrameButton());
    // Two steps of 1 / 30 s make 0.0667 s, which the label rounds to 0.07.
    EXPECT_DOUBLE_EQ(*m.h.store->playheadTime, 2.0 / 30);
    EXPECT_EQ(m.view->timeLabel()->text(), QStringLiteral("0.07 / 15.00 s"));
    m.click(m.view->previousFrameButton());
    EXPECT_DOUBLE_EQ(*m.h.store->playheadTime, 1.0 / 30);

    // A whole step from 14.99 would reach about 15.02, past the end, so the playhead has to be
    // held at 15.
    m.h.store->editorTransport().seek(14.99, true);
    m.click(m.view->nextFrameButton());
    EXPECT_DOUBLE_EQ(*m.h.store->playheadTime, 15) << "no frame after the end";
    EXPECT_EQ(m.view->timeLabel()->text(), QStringLiteral("15.00 / 15.00 s"));
}

TEST(VideoProgramMonitorView, ThePlayButtonPlaysPausesAndShowsWhichItWillDo) {
    Monitor m(makeThreeClipProject());
    // The symbol names what the next click does, not the present state: play while the rate is 0,
    // pause while it is anything else tried here.
    EXPECT_STREQ(m.view->playPauseSymbol(), "play.fill");
    m.click(m.view->playPauseButton());
    EXPECT_EQ(*m.h.store->shuttleRate, 1.0) << "from rest it plays forward at normal speed";
    EXPECT_STREQ(m.view->playPauseSymbol(), "pause.fill");
    m.click(m.view->playPauseButton());
    EXPECT_EQ(*m.h.store->shuttleRate, 0.0);
    EXPECT_STREQ(m.view->playPauseSymbol(), "play.fill");

    // A fast shuttle (L pressed twice) pauses from the same button.
    m.h.store->editorTransport().shuttle(+1);
    m.h.store->editorTransport().shuttle(+1);
    EXPECT_EQ(*m.h.store->shuttleRate, 2.0);
    EXPECT_STREQ(m.view->playPauseSymbol(), "pause.fill");
    // One click goes from 2.0 straight to 0, not back through normal speed.
    m.click(m.view->playPauseButton());
    EXPECT_EQ(*m.h.store->shuttleRate, 0.0);
}

TEST(VideoProgramMonitorView, AnEmptyTimelineInvitesAnImportUntilItsFirstClip) {
    for (Workspace workspace : {Workspace::video, Workspace::motion}) {
        SCOPED_TRACE(toString(workspace));
        // A new monitor and harness for each workspace, so the count of opened panels below starts
        // from none.
        Monitor m(emptyProject(workspace));
        EXPECT_TRUE(m.view->importPlaceholder()->isVisible());
        EXPECT_TRUE(m.view->importButton()->isVisible());
        EXPECT_EQ(m.view->importButton()->text(), QStringLiteral("가져오기…"));
        EXPECT_FALSE(m.view->renderingIndicator()->isVisible());
        EXPECT_FALSE(m.view->canvas()->isVisible()) << "no black picture of an empty sequence";
        EXPECT_FALSE(m.view->transportRow()->isVisible());
        EXPECT_TRUE(m.view->titleControl()->isVisible());
        const QList<QLabel*> labels = m.view->importPlaceholder()->findChildren<QLabel*>();
        // Hidden labels do not count: the words have to be on a label that is visible at this
        // moment.
        EXPECT_TRUE(std::ranges::any_of(labels, [](QLabel* l) { return l->isVisible() && l->text() == QStringLiteral("미디어 가져오기"); }));

        m.click(m.view->importButton());
        ASSERT_EQ(m.h.interface->openPanels.size(), 1u) << "the media chooser opens";
        EXPECT_TRUE(m.view->importPlaceholder()->isVisible()) << "a cancelled chooser leaves the invitation";

        // While rendering, the indicator takes the place of the import button, and the button
        // comes back as soon as the flag falls.
        m.h.store->isRendering = true;
        EXPECT_TRUE(m.view->renderingIndicator()->isVisible());
        EXPECT_FALSE(m.view->importButton()->isVisible());
        m.h.store->isRendering = false;
        EXPECT_TRUE(m.view->importButton()->isVisible());

        // Swapping in a project with clips is enough to change the invitation for the canvas and
        // transport row; the same view is kept. The workspace is carried over so that only the
        // clips make the difference.
        StudioProject withClip = makeThreeClipProject();
        withClip.workspace = workspace;
        m.h.store->project = withClip;
        EXPECT_FALSE(m.view->importPlaceholder()->isVisible());
        EXPECT_TRUE(m.view->canvas()->isVisible());
        EXPECT_TRUE(m.view->transportRow()->isVisible());
        EXPECT_EQ(m.view->timeLabel()->text(), QStringLiteral("0.00 / 15.00 s"));
    }
}

TEST(VideoProgramMonitorView, TheAudioWorkspaceShowsNeitherTransportRowNorInvitation) {
    // This timeline is empty too, so the invitation is absent because of the workspace and not
    // because there are clips.
    Monitor m(emptyProject(Workspace::audio));
    EXPECT_FALSE(m.view->transportRow()->isVisible());
    EXPECT_FALSE(m.view->importPlaceholder()->isVisible());
}

// A video clip and a sound clip on a sequence of three.
StudioProject pictureAndSoundProject() {
    StudioProject p = makeThreeClipProject();
    MediaAsset sound;
    sound.name = "s.wav";
    sound.path = "/media/s.wav";
    sound.kind = MediaKind::audio;
    sound.duration = 60;
    p.assets.push_back(sound);
    // Only the third clip is moved to the sound: index 0 stays a picture clip and index 2 becomes
    // the sound clip, which is what the header test selects.
    p.clips.mutableAt(2).assetID = sound.id;
    return p;
}

TEST(VideoProgramMonitorView, TheHeaderComparesWithTheOriginalAndOpensMasksAndControlsOfAPictureClip) {
    Monitor m(pictureAndSoundProject());
    StudioStore& store = *m.h.store;
    ASSERT_TRUE(m.view->header()->isVisible());
    EXPECT_EQ(m.view->compareButton()->text(), QStringLiteral("원본 비교"));
    EXPECT_EQ(m.view->maskEditingButton()->text(), QStringLiteral("마스크"));
    EXPECT_EQ(m.view->effectControlsButton()->text(), QStringLiteral("컨트롤"));

    struct Case {
        std::optional<std::size_t> clip;
        bool enabled;
        const char* why;
    };
    // Masks and controls need a selected clip with a picture, so both no selection and a sound
    // clip turn them off.
    for (const Case& c : {Case{std::nullopt, false, "no clip selected"}, Case{0, true, "a video clip"},
                          Case{2, false, "a sound clip"}}) {
        SCOPED_TRACE(c.why);
        store.selectedClip = c.clip ? std::optional<Uuid>(store.project->clips[*c.clip].id) : std::nullopt;
        EXPECT_EQ(m.view->maskEditingButton()->isEnabled(), c.enabled);
        EXPECT_EQ(m.view->effectControlsButton()->isEnabled(), c.enabled);
        EXPECT_TRUE(m.view->compareButton()->isEnabled()) << "the comparison stays usable";
    }

    m.click(m.view->compareButton());
    EXPECT_TRUE(*store.compareOriginal);
    EXPECT_TRUE(m.view->compareButton()->isChecked());
    // Changed in the store and not by a click, to show that the button's checked state comes from
    // the store.
    store.compareOriginal = false;
    EXPECT_FALSE(m.view->compareButton()->isChecked()) << "it follows the store";

    store.selectedClip = store.project->clips[0].id;
    // Liquify and the hand tool are switched on first, so the checks after the click prove that
    // opening masks really leaves both modes.
    store.liquifyEnabled = true;
    store.canvasNavigationTool = CanvasNavigationTool::hand;
    m.click(m.view->maskEditingButton());
    EXPECT_TRUE(*store.maskEditingEnabled);
    EXPECT_TRUE(store.creativePanelLayout->state(CreativePanelKind::masks).visible);
    EXPECT_EQ(*store.canvasNavigationTool, CanvasNavigationTool::edit);
    EXPECT_FALSE(*store.liquifyEnabled);
    m.click(m.view->effectControlsButton());
    EXPECT_TRUE(store.creativePanelLayout->state(CreativePanelKind::effects).visible);

    // A narrow monitor puts the toggles on a second row, never cut short.
    m.view->resize(900, 600);
    EXPECT_FALSE(m.view->headerHasTwoRows());
    m.view->resize(260, 600);
    EXPECT_TRUE(m.view->headerHasTwoRows());
    // Lets pending layout work finish, as the geometry read next could otherwise be that of the
    // wide monitor.
    QApplication::processEvents();
    // The toggles are checked through the widget that holds them. Being exactly as wide as its
    // size hint means that none was squeezed, and its top below the title control's bottom means
    // that it is truly on another row.
    QWidget* toggles = m.view->effectControlsButton()->parentWidget();
    EXPECT_EQ(toggles->width(), toggles->sizeHint().width());
    EXPECT_GT(toggles->geometry().top(), m.view->titleControl()->geometry().bottom());

    store.project = emptyProject(Workspace::audio);
    EXPECT_FALSE(toggles->isVisible()) << "the audio workspace has no toggles";
}

TEST(VideoProgramMonitorView, APointColoursRangeShowsTheSamplingStripUnderTheHeader) {
    Monitor m(makeThreeClipProject());
    ColorSamplingStripView* strip = m.view->samplingStrip();
    EXPECT_FALSE(strip->isVisible());
    // Setting the value is all it takes to bring up the strip; the random ID belongs to no range
    // made in this test.
    m.h.store->pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), Uuid::random()};
    ASSERT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->textLabel()->text(), QStringLiteral("색상 범위 미리보기"));
    // The strip has only just appeared, so the layout must settle before its place between header
    // and canvas is measured.
    QApplication::processEvents();
    EXPECT_GE(strip->geometry().top(), m.view->header()->geometry().bottom());
    EXPECT_LE(strip->geometry().bottom(), m.view->canvas()->geometry().top());
    EXPECT_EQ(strip->endButton()->text(), QStringLiteral("끝내기"));
    EXPECT_EQ(strip->endButton()->shortcut(), QKeySequence(Qt::Key_Escape));
    // The button clears the preview in the store, and the strip then hides because it follows that
    // value.
    m.click(strip->endButton());
    EXPECT_FALSE(m.h.store->pointRangePreview->has_value());
    EXPECT_FALSE(strip->isVisible());
}

// An HLG project of a smooth HDR ramp, played by the window's real scheduler and player: the
// monitor tone-maps its HLG frames for the SDR display, so the picture on screen is the one the
// same ramp exported as SDR shows.
TEST(VideoProgramMonitorView, ShowsAnHLGProjectAsTheSameTimelineExportedAsSDRLooks) {
    testing::ScopedAppFolders app;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    testing::TempFolder folder;
    // An empty path in the returned asset means that no movie was written, so the test stops there
    // instead of waiting for a picture.
    const MediaAsset ramp = testing::writeHLGRampMovie(folder, "ramp.mkv", 1024, 64, 0.2);
    ASSERT_FALSE(ramp.path.empty()) << "ffmpeg wrote the ramp";
    StudioProject project = testing::hlgRampProject(ramp);
    project.colorSettings = ProjectColorSettings{VideoColorMode::hlg, ImagePreviewProfile::displayP3};

    auto player = std::make_shared<av::Player>();
    StudioStore::Options options;
    options.services.videoPreviewScheduler = std::make_shared<TimelinePreviewScheduler>(player, nullptr);
    options.services.transportPlayer = std::make_shared<AVTransportPlayer>(player);
    options.defaults = &defaults;
    options.recoveryDirectory = app.folders().applicationSupport;
    options.restoresLastSession = false;
    auto store = std::make_shared<StudioStore>(std::move(options));
    store->project = project;
    store->showingHome = false;
    VideoProgramMonitorView monitor(store);
    monitor.resize(1100, 300);
    monitor.show();
    store->refreshPreview();
    queue->advance(1);
    while (!monitor.playerView()->displayedBuffer()) {
        // Asserted inside the loop: if no more work comes before a picture does, the test ends
        // here and does not spin.
        ASSERT_TRUE(queue->waitForWork());
        queue->runUntilIdle();
    }
    // displayedBuffer is the picture after tone mapping, while frame() still gives what the player
    // delivered. The two colour tags checked next show that the conversion took place in the view.
    const av::PixelBuffer shown = *monitor.playerView()->displayedBuffer();
    ASSERT_EQ(monitor.playerView()->frame()->buffer.colorTags, av::ColorTags::hlg()) << "the player's frame is HLG";
    EXPECT_EQ(shown.colorTags, av::ColorTags::rec709());

    StudioProject sdr = project;
    // The same timeline with only the colour mode changed, so any difference between the pictures
    // comes from how HLG is turned into SDR, plus what the encoding loses.
    sdr.colorSettings = ProjectColorSettings{VideoColorMode::rec709, ImagePreviewProfile::displayP3};
    VideoExportSettings settings;
    settings.codec = VideoExportCodec::h264;
    settings.colorMode = VideoColorMode::rec709;
    // A high rate for a 1024 by 64 picture keeps the compression error small beside the tolerance
    // of 5 below.
    settings.bitRateMbps = 40;
    settings.includeAudio = false;
    const std::string exported = folder.file("sdr.mp4");
    exportConfigured(sdr, exported, settings, av::MovieContainer::mp4, {});
    const av::PixelBuffer file = av::FrameReader(exported).frameAt(av::MediaTime::zero()).buffer;
    // The loop below reads both rows up to the width of the shown picture, so a narrower export
    // would be read past its end.
    ASSERT_EQ(file.width(), shown.width());

    int worst = 0;
    for (int x = 0; x < shown.width(); ++x) {
        // Row 32 is the middle of the 64 lines, and one row is enough because the ramp runs along
        // x. Of the four bytes per pixel the first three are compared and alpha is left out; 128
        // against 124 in one of them gives a difference of 4.
        const std::uint8_t* a = shown.row(0, 32) + 4 * x;
        const std::uint8_t* b = file.row(0, 32) + 4 * x;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
    }
    // Written to the test report also when the check passes, so a slow drift towards the limit can
    // be seen.
    RecordProperty("largestDifferenceFromTheExport", worst);
    EXPECT_LE(worst, 5) << "every step of the ramp as the SDR export shows it";

    // What is painted is that picture, fitted into the player's view.
    const QImage painted = monitor.playerView()->grab().toImage();
    // The picture is fitted into the centre of the view, so the middle of the grab is the middle
    // of the ramp: pixel 512 of 1024, whose green is byte 1 of its four. The margin of 3 allows
    // for scaling.
    const QColor middle = painted.pixelColor(painted.width() / 2, painted.height() / 2);
    EXPECT_NEAR(middle.green(), shown.row(0, 32)[4 * 512 + 1], 3);
}

}  // namespace
}  // namespace kavri::test
