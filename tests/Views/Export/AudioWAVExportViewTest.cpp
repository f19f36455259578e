/*
 * Drives the WAV export sheet from its stored sample rate through the save panel to a written or
 * refused file. The fixture builds a store over a temporary folder with a half-second sound clip,
 * and its scripted save panel records the options it gets and returns a preset path. Tests set the
 * stored rate before building a sheet and the panel's answer before starting an export. The
 * outcome arrives through the main queue, so finish() has to pump it before the status, the
 * message or the file is checked.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <fstream>

#include "Captions/LocalCaptionASRRunner.hpp"
#include "Views/Export/AudioWAVExportView.hpp"
#include "Export/WAVExport.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "Store/StudioStore.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/HeldSpeechWorkerLock.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri {
namespace {

struct SavePanel : StoreInterfaceServices {
    // The answer runSavePanel gives; it is empty until a test sets it, so set it before starting
    // the export.
    std::optional<std::filesystem::path> choice;
    std::vector<SavePanelOptions> panels;
    std::vector<std::filesystem::path> revealed;
    std::optional<std::filesystem::path> runSavePanel(const SavePanelOptions& o) override {
        panels.push_back(o);
        return choice;
    }
    void revealInFileManager(const std::filesystem::path& p) override { revealed.push_back(p); }
};

// Members are destroyed in reverse order, so the store goes first while the defaults it was given
// by raw pointer, the folder and the queue still exist. Keep the store declared last.
struct WAVSheet {
    test::ScopedMainQueue queue;
    testing::TempFolder folder;
    MemoryUserDefaults defaults;
    std::shared_ptr<SavePanel> panel = std::make_shared<SavePanel>();
    std::shared_ptr<StudioStore> store;
    WAVSheet() {
        StudioStore::Options options;
        options.services.interface = panel;
        options.defaults = &defaults;
        options.recoveryDirectory = std::filesystem::path(folder.file("Recovery"));
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        const MediaAsset movie = testing::writeMovieAsset(folder, "take.mp4", 64, 32, 15, true);
        StudioProject p;
        p.name = "믹스";
        p.workspace = Workspace::audio;
        p.assets = {movie};
        TimelineClip c;
        c.assetID = movie.id;
        c.duration = 0.5;
        c.mediaRole = TimelineMediaRole::audio;  // the audio workspace renders sound clips only
        p.clips = {c};
        store->project = p;
        queue->runUntilIdle();
    }
    // Alternates between waiting for queued work and running it until the sheet leaves its
    // exporting state. Running the queue once would not do, because further work may arrive after
    // it goes idle.
    void finish(const AudioWAVExportView& sheet) {
        while (sheet.isExporting()) {
            queue->waitForWork();
            queue->runUntilIdle();
        }
    }
};

TEST(AudioWAVExportView, WritesTheChosenFormatAndReportsTheFile) {
    WAVSheet w;
    w.defaults.set(AudioWAVExportView::kSampleRateKey, std::int64_t(44100));
    AudioWAVExportView sheet(w.store);
    sheet.show();
    EXPECT_EQ(sheet.sampleRatePicker()->currentText(), QStringLiteral("44.1 kHz"));
    EXPECT_EQ(sheet.bitDepthPicker()->currentText(), QStringLiteral("24 bit"));
    EXPECT_EQ(sheet.closeButton()->text(), QStringLiteral("닫기"));
    w.panel->choice = std::filesystem::path(w.folder.file("mix.wav"));
    const std::filesystem::path projectFile(w.folder.file("믹스.kavri"));
    // The saved project supplies both the panel's folder and the context for the proposed name, so
    // it is set before the click.
    w.store->saveURL = projectFile;
    QTest::mouseClick(sheet.exportButton(), Qt::LeftButton);
    ASSERT_EQ(w.panel->panels.size(), 1u);
    EXPECT_EQ(w.panel->panels[0].directory, projectFile.parent_path()) << "the panel opens beside the saved project";
    EXPECT_EQ(w.panel->panels[0].proposedName, "믹스.wav");
    EXPECT_EQ(w.panel->panels[0].allowedExtensions, std::vector<std::string>{"wav"});
    // The queue has not been pumped since the click, so the sheet is still exporting and its close
    // button reads as cancel.
    EXPECT_TRUE(sheet.isExporting());
    EXPECT_EQ(sheet.closeButton()->text(), QStringLiteral("취소"));
    EXPECT_EQ(*w.store->status, "WAV 내보내는 중…");
    w.finish(sheet);
    EXPECT_EQ(*w.store->status, "내보내기 완료 · mix.wav");
    EXPECT_FALSE(*w.store->isBusy);
    EXPECT_EQ(w.panel->revealed, std::vector<std::filesystem::path>{w.folder.file("mix.wav")});
    av::AudioFileReader reader(w.folder.file("mix.wav"));
    EXPECT_EQ(reader.format().sampleRate, 44100);
    // The clip's 0.5 s at 44100 Hz makes 22050 frames.
    EXPECT_EQ(reader.frameCount(), 22050);
}

TEST(AudioWAVExportView, RefusesStoredValuesOutsideTheChoicesAndTakenNames) {
    WAVSheet w;
    // 96000 is not among the sheet's choices. The export stops with the limits message before a
    // save panel opens, rather than falling back to another rate.
    w.defaults.set(AudioWAVExportView::kSampleRateKey, std::int64_t(96000));
    {
        AudioWAVExportView sheet(w.store);
        sheet.startExport();
        EXPECT_EQ(sheet.messageLabel()->text().toStdString(), kWAVLimitsMessage);
        EXPECT_TRUE(w.panel->panels.empty());
    }
    w.defaults.set(AudioWAVExportView::kSampleRateKey, std::int64_t(48000));
    // The chosen path already holds a file, so the export has to fail and leave these four
    // characters as they are.
    std::ofstream(w.folder.file("taken.wav")) << "mine";
    w.panel->choice = std::filesystem::path(w.folder.file("taken.wav"));
    AudioWAVExportView sheet(w.store);
    sheet.startExport();
    w.finish(sheet);
    EXPECT_EQ(*w.store->status, "내보내기 실패");
    EXPECT_EQ(sheet.messageLabel()->text().toStdString(), kWAVNameTakenMessage);
    std::ifstream taken(w.folder.file("taken.wav"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "mine");
}

TEST(AudioWAVExportView, ARunningSpeechWorkerFailsTheExportBeforeAnythingIsWritten) {
    WAVSheet w;
    // Held until the end of the test, so the lock is taken for the whole export.
    testing::HeldSpeechWorkerLock worker;
    ASSERT_TRUE(worker.isHeld());

    w.panel->choice = std::filesystem::path(w.folder.file("mix.wav"));
    AudioWAVExportView sheet(w.store);
    sheet.startExport();
    w.finish(sheet);
    EXPECT_EQ(*w.store->status, "내보내기 실패");
    EXPECT_FALSE(*w.store->isBusy);
    EXPECT_EQ(sheet.messageLabel()->text().toStdString(), kSpeechWorkerRunningMessage);
    // The refusal comes before the output file is created, so no partial file is left under the
    // chosen name.
    EXPECT_FALSE(std::filesystem::exists(w.folder.file("mix.wav")));
}

}  // namespace
}  // namespace kavri
