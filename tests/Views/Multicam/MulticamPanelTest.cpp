/*
 * Checks the multicam panel together with a real store and controller, from the choices shown
 * before any preparation to the tiles and cuts of a prepared preview. The tests change the
 * controller or the panel's fields and expect the other side to follow. Preparing finishes through
 * the main queue, which the test has to run itself until the controller is no longer busy. The
 * tile geometry is checked separately, with plain sizes and no store.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "Media/MediaAssetProbe.hpp"
#include "Views/Multicam/MulticamPanel.hpp"
#include "Views/Multicam/MulticamPreviewStageView.hpp"
#include "Platform/Interface/ContinuousSlider.hpp"
#include "Store/MulticamController.hpp"
#include "Store/StudioStore.hpp"
#include "support/GeneratedMediaFiles.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

// The picture is fitted at 16:9 and centred, then halved both ways. A 960 by 270 stage gives 480
// by 270 with (960 - 480) / 2 = 240 left free on each side; a 400 by 600 stage gives 400 by 225
// with 187.5 above and below. Tiles count from the top left, along the row, then down.
TEST(MulticamPreviewStage, TilesLieOverTheFittedQuadrants) {
    struct Case {
        QSizeF stage;
        QRectF box;
        QPointF centres[4];
    };
    const Case cases[] = {
        {{960, 270}, {240, 0, 480, 270}, {{360, 67.5}, {600, 67.5}, {360, 202.5}, {600, 202.5}}},
        {{400, 600}, {0, 187.5, 400, 225}, {{100, 243.75}, {300, 243.75}, {100, 356.25}, {300, 356.25}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulticamPreviewStageView::pictureBox(c.stage), c.box);
        for (int i = 0; i < 4; ++i) {
            const QRectF tile = MulticamPreviewStageView::tileRect(c.stage, i);
            EXPECT_EQ(tile.center(), c.centres[i]) << i;
            EXPECT_EQ(tile.size(), c.box.size() / 2) << i;
        }
    }
}

// Members are destroyed from the last to the first, so the order matters: the panel goes before
// the controller, the controller before the store it refers to, and the store before the defaults
// it holds by pointer. The queue is created before them and outlives them.
struct PanelHarness : test::GeneratedMediaFiles {
    test::ScopedMainQueue queue;
    testing::TemporaryFolder folder;
    MemoryUserDefaults defaults;
    std::shared_ptr<StudioStore> store;
    std::shared_ptr<MulticamController> controller;
    std::unique_ptr<MulticamPanel> panel;

    explicit PanelHarness(std::vector<MediaAsset> assets) {
        StudioStore::Options options;
        options.defaults = &defaults;
        // Recovery data goes to the temporary folder and no earlier session is loaded, so each
        // test starts from the project set below.
        options.recoveryDirectory = folder / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        StudioProject p;
        p.workspace = Workspace::video;
        p.frameRate = 30;
        p.assets = CowList<MediaAsset>(assets);
        store->project = p;
        store->showingHome = false;
        // Work posted by the changes above is finished before the controller is created on this
        // store.
        queue->runUntilIdle();
        controller = std::make_shared<MulticamController>(*store, MulticamController::Options{});
        panel = std::make_unique<MulticamPanel>(controller);
        panel->resize(820, 640);
    }
    template <class Done>
    void settleUntil(Done done) {
        queue->runUntilIdle();
        while (!done()) {
            ASSERT_TRUE(queue->waitForWork());
            queue->runUntilIdle();
        }
    }
};

// Builds an asset from values alone and creates no file for its path. Audio gets a picture size of
// zero, and each asset has sound, so each can serve as the fixed audio.
MediaAsset asset(const char* name, MediaKind kind, double duration) {
    MediaAsset a;
    a.name = name;
    a.path = std::string("/media/") + name;
    a.kind = kind;
    a.width = kind == MediaKind::video ? 1920 : 0;
    a.height = kind == MediaKind::video ? 1080 : 0;
    a.duration = duration;
    a.hasAudio = true;
    return a;
}

TEST(MulticamPanel, ShowsTheChoicesBeforeAnyPreparation) {
    const MediaAsset wide = asset("와이드", MediaKind::video, 20), close = asset("클로즈업", MediaKind::video, 3600);
    const MediaAsset side = asset("측면", MediaKind::video, 10), sound = asset("현장음", MediaKind::audio, 30);
    const MediaAsset extra = asset("예비", MediaKind::video, 10);
    // Of the four videos the first two become the angles, and the first of them is also the fixed
    // audio.
    PanelHarness h({wide, close, side, extra, sound});
    MulticamPanel& p = *h.panel;
    EXPECT_EQ(p.angleMenuButton()->text(), QStringLiteral("앵글 · 2"));
    EXPECT_EQ(p.prepareButton()->text(), QStringLiteral("미리보기"));
    EXPECT_TRUE(p.prepareButton()->isEnabled());
    EXPECT_TRUE(p.syncButton()->isEnabled());
    EXPECT_EQ(p.cutCountLabel()->text(), QStringLiteral("0컷"));
    EXPECT_FALSE(p.playButton()->isEnabled());
    EXPECT_FALSE(p.positionSlider()->isEnabled());
    // With nothing prepared the slider still spans a little more than zero, so its range is not
    // empty.
    EXPECT_EQ(p.positionSlider()->upper(), 0.001);
    EXPECT_FALSE(p.clearCutsButton()->isEnabled());
    EXPECT_FALSE(p.applyButton()->isEnabled());
    EXPECT_TRUE(p.errorLabel()->isHidden());
    EXPECT_TRUE(p.cancelButton()->isHidden());
    EXPECT_EQ(p.timeLabel()->text(), QStringLiteral("00:00.000"));

    ASSERT_EQ(p.angleRows().size(), 2u);
    const auto& first = p.angleRows()[0];
    EXPECT_EQ(first.in->text(), MulticamPanel::numberText(0));
    EXPECT_EQ(first.out->text(), MulticamPanel::numberText(20));
    EXPECT_EQ(p.angleRows()[1].out->text(), MulticamPanel::numberText(1800)) << "at most 30 minutes";
    EXPECT_FALSE(first.offset->isEnabled()) << "the fixed audio's own row";
    EXPECT_TRUE(p.angleRows()[1].offset->isEnabled());
    EXPECT_EQ(p.audioRangeRow(), nullptr) << "the fixed audio is an angle";

    // Editing only Out stores the range from 0.
    first.out->setText(QStringLiteral("12.5"));
    // setText() clears the modified flag, so it is set again to leave the field as typing would.
    first.out->setModified(true);
    Q_EMIT first.out->editingFinished();
    EXPECT_EQ(h.controller->ranges->at(wide.id), (SourceMediaRange{0, 12.5}));

    // Another fixed audio: the sound file gets its own range row, and every offset reads 0 again.
    h.controller->offsets = std::map<Uuid, double>{{close.id, 2}};
    QComboBox* picker = p.audioPicker();
    const int soundItem = picker->findText(QStringLiteral("현장음"));
    // Index 0 is the entry for no audio and -1 means not found, so a value above 0 rules out both.
    ASSERT_GT(soundItem, 0);
    picker->setCurrentIndex(soundItem);
    // QComboBox does not emit activated() for a change made in code, so the test emits it as a
    // user's choice would.
    Q_EMIT picker->activated(soundItem);
    EXPECT_EQ(*h.controller->audioID, sound.id);
    EXPECT_TRUE(h.controller->offsets->empty());
    ASSERT_NE(p.audioRangeRow(), nullptr);
    EXPECT_TRUE(p.angleRows()[0].offset->isEnabled());
    picker->setCurrentIndex(0);
    Q_EMIT picker->activated(0);
    EXPECT_EQ(*h.controller->audioID, std::nullopt) << "\"선택\" leaves no fixed audio";
    EXPECT_FALSE(p.prepareButton()->isEnabled());
    EXPECT_FALSE(p.syncButton()->isEnabled());

    // Four angles: the unchecked item is disabled; three: every item is enabled.
    h.controller->setAngle(side.id, true);
    // A random id fills the fourth place without ticking a menu item. Three of the four videos are
    // then chosen, and the last one is the item that must be disabled.
    h.controller->setAngle(Uuid::random(), true);
    EXPECT_EQ(p.angleMenuButton()->text(), QStringLiteral("앵글 · 4"));
    QMenu* menu = p.angleMenuButton()->menu();
    const auto enabledItems = [menu] {
        // The items are brought up to date when the menu is about to show, so the signal comes
        // before they are read.
        Q_EMIT menu->aboutToShow();
        std::vector<bool> enabled;
        for (QAction* item : menu->actions()) enabled.push_back(item->isEnabled());
        return enabled;
    };
    EXPECT_EQ(enabledItems(), (std::vector<bool>{true, true, true, false}));
    h.controller->setAngle(side.id, false);
    EXPECT_EQ(enabledItems(), (std::vector<bool>{true, true, true, true}));
    h.controller->error = std::string("예시 오류");
    EXPECT_FALSE(p.errorLabel()->isHidden());
    EXPECT_EQ(p.errorLabel()->text(), QStringLiteral("예시 오류"));
}

TEST(MulticamPanel, PreparedPreviewShowsTilesAndCuts) {
    // The movies are created first, because the harness takes finished assets in its constructor.
    test::GeneratedMediaFiles files;
    MediaAsset a = makeMediaAsset(files.movie("a.mp4"));
    MediaAsset b = makeMediaAsset(files.movie("b.mp4"));
    PanelHarness h({a, b});
    MulticamPanel& p = *h.panel;
    MulticamPreviewStageView& stage = *p.stage();
    // The call returns while the work is still running, so the busy state can be checked before
    // the queue is run.
    h.controller->prepare(false);
    EXPECT_FALSE(p.cancelButton()->isHidden()) << "cancel shows while preparing";
    EXPECT_FALSE(p.angleRows().front().row->isEnabled());
    h.settleUntil([&] { return !*h.controller->busy; });
    ASSERT_TRUE(h.controller->isPrepared());
    EXPECT_EQ(p.cutCountLabel()->text(), QStringLiteral("1컷"));
    EXPECT_EQ(p.prepareButton()->text(), QStringLiteral("미리보기"));
    EXPECT_TRUE(p.applyButton()->isEnabled());
    EXPECT_TRUE(p.playButton()->isEnabled());
    EXPECT_FALSE(stage.tiles()[0]->isHidden());
    EXPECT_FALSE(stage.tiles()[1]->isHidden());
    EXPECT_TRUE(stage.tiles()[2]->isHidden()) << "two angles fill the top row only";
    EXPECT_EQ(stage.activeTile(), 0);
    EXPECT_EQ(stage.tiles()[1]->toolTip(), QStringLiteral("앵글 2 · 2"));

    stage.tiles()[1]->click();
    EXPECT_EQ(stage.activeTile(), 1) << "the outline follows the cut";
    EXPECT_EQ(p.cutCountLabel()->text(), QStringLiteral("1컷")) << "a switch at frame 0 replaces the first angle";

    // The prepared preview was made with the old offset. A new one makes it out of date: the tiles
    // hide, applying is disabled and the button offers to prepare again.
    const auto& row = p.angleRows()[1];
    row.offset->setText(QStringLiteral("0.25"));
    row.offset->setModified(true);
    Q_EMIT row.offset->editingFinished();
    EXPECT_EQ(p.prepareButton()->text(), QStringLiteral("다시 준비"));
    EXPECT_TRUE(stage.tiles()[0]->isHidden());
    EXPECT_FALSE(p.applyButton()->isEnabled());
}

}  // namespace
}  // namespace kavri
