/*
 * Drives the template connection sheet from choosing files, through creating or opening a job
 * folder, to adding its render to the project. The file chooser and the file manager are replaced
 * by an object that returns prepared paths and records what was asked of it. Clicks that start
 * longer work leave the bridge busy, and the main queue must then be run until it is idle again
 * before a result can be read. Most outcomes are judged by the status line, with the stored
 * configuration and the project's assets as a cross-check.
 */
#include "Views/Modules/MogrtConnectionView.hpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "Modules/MogrtFixtures.hpp"
#include "Store/StudioStore.hpp"
#include "support/GeneratedMediaFiles.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::test {
namespace {

// Stands in for the system's dialogs. An empty choice means that the chooser was cancelled; each
// call's options are kept so that a test can look at the last one.
struct ChoosingInterface : StoreInterfaceServices {
    std::vector<std::filesystem::path> choice;
    std::vector<OpenPanelOptions> panels;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelOptions& o) override {
        panels.push_back(o);
        return choice;
    }
    void revealInFileManager(const std::filesystem::path& p) override { revealed.push_back(p); }
};

// A window's store over test settings, a template, a preset and an exchange folder.
struct SheetHarness {
    testing::ScopedAppFolders app;
    ScopedMainQueue queue;
    testing::TemporaryFolder files;
    // Declared before the store, which is given a pointer to it: members are destroyed in reverse
    // order, so the harness lets go of the store first.
    MemoryUserDefaults defaults;
    std::shared_ptr<ChoosingInterface> panels = std::make_shared<ChoosingInterface>();
    std::shared_ptr<StudioStore> store;
    // These initialisers write into the temporary folder, so they have to stay below files.
    std::filesystem::path templateFile = files.write("title.mogrt", "template");
    std::filesystem::path preset = files.write("alpha.epr", "preset");
    std::filesystem::path exchange = files / "exchange";

    SheetHarness() {
        std::filesystem::create_directory(exchange);
        StudioStore::Options options;
        // The store and the harness share this object, which lets a test change the answer and
        // read the records after the store was built.
        options.services.interface = panels;
        options.defaults = &defaults;
        options.recoveryDirectory = files / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        StudioProject project;
        project.workspace = Workspace::video;
        store->project = project;
        store->showingHome = false;
    }

    // Presses the button with the chooser answering `chosen`.
    void choose(QPushButton* button, std::vector<std::filesystem::path> chosen) {
        panels->choice = std::move(chosen);
        button->click();
    }
    // Alternates between waiting for the bridge's work and running it until the bridge is idle,
    // and returns at once if it already is. The ASSERT leaves only this helper, not the calling
    // test, but it ends the loop when no work arrives.
    void settle(const MogrtConnectionView& sheet) {
        while (*sheet.bridge().isBusy) {
            ASSERT_TRUE(queue->waitForWork()) << "the bridge never handed back";
            queue->runUntilIdle();
        }
    }
};

QString text(const QLabel* label) { return label->text(); }

TEST(MogrtConnectionView, StartsWithNothingChosenAndKeepsTheChoicesItIsGiven) {
    SheetHarness h;
    // Held by pointer so that it can be destroyed halfway through the test.
    auto sheet = std::make_unique<MogrtConnectionView>(h.store);
    sheet->show();
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Premiere MOGRT 연결"));
    EXPECT_EQ(sheet->content()->width(), 680);
    // The single entry is the prompt at index 0, so the first template will sit at index 1.
    ASSERT_EQ(sheet->templatePicker()->count(), 1);
    EXPECT_EQ(sheet->templatePicker()->itemText(0), QStringLiteral("선택하세요"));
    EXPECT_EQ(text(sheet->presetLabel()), QStringLiteral(".epr 선택 필요"));
    EXPECT_EQ(text(sheet->exchangeFolderLabel()), QStringLiteral("선택 필요"));
    EXPECT_EQ(text(sheet->statusLabel()), QStringLiteral("Premiere 플러그인 연결 대기"));
    for (QPushButton* b : {sheet->revealButton(), sheet->checkButton(), sheet->addToMediaButton()})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(sheet->openJobButton()->isEnabled());
    EXPECT_TRUE(sheet->newJobButton()->isEnabled());
    EXPECT_FALSE(sheet->progress()->isVisible());

    // Three paths are handed over but the preset is no template, so the count becomes the prompt
    // plus two templates, 3.
    h.choose(sheet->addTemplatesButton(), {h.templateFile, h.files.write("second.mogrt", "t"), h.preset});
    ASSERT_EQ(sheet->templatePicker()->count(), 3);
    EXPECT_EQ(sheet->templatePicker()->currentText(), QStringLiteral("second.mogrt")) << "the last one added is chosen";
    EXPECT_TRUE(h.panels->panels.back().allowsMultipleSelection);
    EXPECT_EQ(h.panels->panels.back().allowedExtensions, (std::vector<std::string>{"mogrt"}));
    // Index 1 is the first template because of the prompt above it; the choice is read from the
    // configuration, not from the picker.
    sheet->templatePicker()->activated(1);  // as the user picks it
    EXPECT_EQ(sheet->bridge().configuration->selectedTemplate, sheet->bridge().configuration->templates.front().id);
    h.choose(sheet->presetButton(), {h.preset});
    h.choose(sheet->exchangeFolderButton(), {h.exchange});
    EXPECT_TRUE(h.panels->panels.back().canChooseDirectories);
    EXPECT_FALSE(h.panels->panels.back().canChooseFiles);
    EXPECT_EQ(text(sheet->presetLabel()), QStringLiteral("alpha.epr"));
    EXPECT_EQ(text(sheet->exchangeFolderLabel()), QStringLiteral("exchange"));

    // A copy, not a reference, so that the comparisons below have a fixed value to go by.
    const MogrtBridgeConfiguration chosen = *sheet->bridge().configuration;
    // Every chooser is cancelled in turn, including the one for opening a job, and the status text
    // must stay as it was too.
    for (QPushButton* b : {sheet->addTemplatesButton(), sheet->presetButton(), sheet->exchangeFolderButton(), sheet->openJobButton()})
        h.choose(b, {});
    EXPECT_EQ(*sheet->bridge().configuration, chosen) << "a cancelled chooser changes nothing";
    EXPECT_EQ(text(sheet->statusLabel()), QStringLiteral("Premiere 플러그인 연결 대기"));

    // The first sheet is gone before the second is built on the same store, so the choices cannot
    // live in the view alone.
    sheet.reset();
    MogrtConnectionView again(h.store);
    EXPECT_EQ(*again.bridge().configuration, chosen) << "the next presentation shows the same choices";
    EXPECT_EQ(again.templatePicker()->currentText(), QStringLiteral("title.mogrt"));

    again.installButton()->click();
    EXPECT_EQ(text(again.statusLabel()),
              QStringLiteral("설치 파일을 열지 못했습니다. Creative Cloud Desktop 설치 상태를 확인하세요."))
        << "this build carries no plug-in package";
}

TEST(MogrtConnectionView, CreatesAJobWhileTheWholeSheetWaitsAndLinksIt) {
    SheetHarness h;
    MogrtConnectionView sheet(h.store);
    sheet.show();
    // With nothing chosen the click is refused on the spot: the bridge never turns busy and no job
    // is linked.
    sheet.newJobButton()->click();
    EXPECT_EQ(text(sheet.statusLabel()), QStringLiteral("템플릿, 내보내기 프리셋, 작업 폴더를 모두 선택하세요."));
    EXPECT_FALSE(*sheet.bridge().isBusy);
    EXPECT_FALSE(sheet.bridge().configuration->lastJobFolder.has_value());

    h.choose(sheet.addTemplatesButton(), {h.templateFile});
    h.choose(sheet.presetButton(), {h.preset});
    h.choose(sheet.exchangeFolderButton(), {h.exchange});
    sheet.newJobButton()->click();
    // The waiting state has to be checked before settle, which runs the job to its end and enables
    // the sheet again.
    EXPECT_TRUE(*sheet.bridge().isBusy);
    EXPECT_FALSE(sheet.content()->isEnabled()) << "closing included";
    EXPECT_FALSE(sheet.progress()->isHidden());
    h.settle(sheet);
    EXPECT_TRUE(sheet.content()->isEnabled());
    EXPECT_EQ(text(sheet.statusLabel()), QStringLiteral("작업 생성됨"));
    ASSERT_TRUE(sheet.bridge().configuration->lastJobFolder.has_value());
    const std::filesystem::path job = sheet.bridge().configuration->lastJobFolder->resolve();
    // Creating a job also shows its folder in the file manager, exactly once.
    EXPECT_EQ(h.panels->revealed, (std::vector<std::filesystem::path>{job}));
    // The job on disk carries the project's id, by which a job of another project is told apart
    // when it is opened.
    EXPECT_EQ(MogrtBridge::readJob(job).projectID, h.store->project->id);
    EXPECT_TRUE(sheet.checkButton()->isEnabled());

    // The configuration still names the deleted template, so the loss is found only when the next
    // job is created.
    std::filesystem::remove(h.templateFile);
    sheet.newJobButton()->click();
    h.settle(sheet);
    EXPECT_EQ(text(sheet.statusLabel()), QStringLiteral("선택한 파일이 이동되었거나 없습니다. 다시 선택하세요."));
    EXPECT_EQ(sheet.bridge().configuration->lastJobFolder->resolve(), job) << "a failed job keeps the link";
    EXPECT_TRUE(sheet.content()->isEnabled());
}

TEST(MogrtConnectionView, LinksOnlyThisProjectsJobsAndShowsTheirAnswersAndRenders) {
    SheetHarness h;
    GeneratedMediaFiles media;
    MogrtConnectionView sheet(h.store);
    sheet.show();
    // A random project id makes this job foreign to the open project; opening it must leave no
    // link behind.
    const MogrtBridgeJob foreign = sampleJob(Uuid::random());
    h.choose(sheet.openJobButton(), {writeJobFolder(h.exchange, foreign)});
    EXPECT_EQ(text(sheet.statusLabel()), QStringLiteral("다른 프로젝트의 MOGRT 작업입니다."));
    EXPECT_FALSE(sheet.bridge().configuration->lastJobFolder.has_value());
    EXPECT_FALSE(h.panels->panels.back().canCreateDirectories);

    const MogrtBridgeJob own = sampleJob(h.store->project->id);
    // The folder is written with an answer already in it. Opening only links the job; the answer
    // is shown when the check button is clicked.
    const auto folder = writeJobFolder(h.exchange, own, resultJson(own, "connected", "Premiere 26.3에 연결됨"));
    h.choose(sheet.openJobButton(), {folder});
    EXPECT_EQ(text(sheet.statusLabel()), QStringLiteral("작업 연결됨"));
    EXPECT_TRUE(sheet.jobRow()->isEnabled());
    sheet.checkButton()->click();
    EXPECT_EQ(text(sheet.statusLabel()), QStringLiteral("Premiere 26.3에 연결됨")) << "the plug-in's words as written";
    // The job is our own but the answer in it belongs to another one. Both checking and adding
    // must refuse it by what it says, not by where it lies.
    writeText(folder / "result.json", resultJson(foreign, "exported", "다른 작업").dump());
    sheet.checkButton()->click();
    EXPECT_EQ(text(sheet.statusLabel()), QStringLiteral("다른 작업 또는 지원하지 않는 브리지 응답입니다."));
    sheet.addToMediaButton()->click();
    h.settle(sheet);
    EXPECT_EQ(text(sheet.statusLabel()), QStringLiteral("다른 작업 또는 지원하지 않는 브리지 응답입니다."));

    // The render has to lie in the job folder under the very name that the answer gives.
    std::filesystem::copy_file(media.movie("render.mov"), folder / "render-title.mov");
    writeText(folder / "result.json", resultJson(own, "exported", "렌더 완료", "render-title.mov").dump());
    sheet.addToMediaButton()->click();
    EXPECT_FALSE(sheet.content()->isEnabled());
    h.settle(sheet);
    EXPECT_EQ(text(sheet.statusLabel()), QStringLiteral("미디어에 추가됨"));
    EXPECT_EQ(h.store->project->assets.size(), 1u);
    // Adding the same render again is recognised: the status says so and the project keeps its one
    // asset.
    sheet.addToMediaButton()->click();
    h.settle(sheet);
    EXPECT_EQ(text(sheet.statusLabel()), QStringLiteral("이미 추가된 영상"));
    EXPECT_EQ(h.store->project->assets.size(), 1u);

    sheet.revealButton()->click();
    // Only this click is recorded, so opening an existing job does not show its folder, unlike
    // creating one.
    EXPECT_EQ(h.panels->revealed, (std::vector<std::filesystem::path>{folder}));
    // Moving the folder breaks the stored link while the buttons stay enabled, so each must find
    // out for itself on the click.
    std::filesystem::rename(folder, h.files / "moved");
    for (QPushButton* b : {sheet.revealButton(), sheet.checkButton(), sheet.addToMediaButton()}) {
        SCOPED_TRACE(b->text().toStdString());
        // Overwrites the status before each click; otherwise the message left by the previous
        // button would satisfy the check.
        sheet.bridge().status = "이전";
        b->click();
        h.settle(sheet);
        EXPECT_EQ(text(sheet.statusLabel()), QStringLiteral("선택한 파일이 이동되었거나 없습니다. 다시 선택하세요."));
    }
    EXPECT_EQ(h.panels->revealed.size(), 1u) << "nothing more was shown";
}

}  // namespace
}  // namespace kavri::test
