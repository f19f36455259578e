/*
 * Checks the local AI panel and its settings popover against a job store whose state is set by
 * hand. Form setters feed assembleRequest, whose result is compared field by field, while
 * assignments to the job store or window must reach buttons, labels and pickers at once. Launching
 * and preparing a selection finish later, so those cases wait with settle or run the queue before
 * looking at the result. The popover cases cover which typed paths survive a configuration change
 * and how adapters enter and leave the list.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "Views/LocalAI/LocalAIPanel.hpp"
#include "LocalAIJobs/LocalAIJobsHarness.hpp"

namespace kavri::test {
namespace {

// The base part is built first and destroyed last, so the window and job store outlive the panel
// that was made from them.
struct PanelHarness : LocalAIJobsHarness {
    std::unique_ptr<LocalAIPanel> panel;
    PanelHarness() {
        panel = std::make_unique<LocalAIPanel>(window, jobs);
        // Waits for the start-up preparation to end; otherwise it could change isPrepared or the
        // buttons in the middle of a check.
        settle([&] { return !*jobs->isPreparing; });
    }
    // Reads the widget's own hidden flag. isVisible would also need shown ancestors, and the panel
    // is never shown here.
    bool shown(QWidget* w) const { return !w->isHidden(); }
};

TEST(LocalAIPanel, FittedSizeOfAPreparedPicture) {
    struct Case { int w, h, fw, fh; };
    // The longer side becomes 512 and the other follows the ratio, in multiples of 8 and no less
    // than 64. For 1920x1080 that is 1080 * 512 / 1920 = 288; for 720x480 the exact 341.3 becomes
    // 344; for 10x1000 the exact 5.12 is raised to 64.
    for (Case c : {Case{1920, 1080, 512, 288}, Case{720, 480, 512, 344}, Case{300, 2000, 80, 512},
                   Case{10, 1000, 64, 512}, Case{512, 512, 512, 512}, Case{1000, 1, 512, 64}}) {
        auto [w, h] = LocalAIPanel::fittedSize(c.w, c.h);
        EXPECT_EQ(w, c.fw) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.fh) << c.w << "x" << c.h;
    }
}

TEST(LocalAIPanel, RequestCarriesTheFormAndOnlyAdaptersStillRegistered) {
    PanelHarness h;
    const LocalAIAdapter style{Uuid::random(), "필름", LocalAIAdapterKind::style, "/adapters/film", "film"};
    const LocalAIAdapter subject{Uuid::random(), "지수", LocalAIAdapterKind::subject, "/adapters/js", "js"};
    h.jobs->registerAdapter(style);
    h.jobs->registerAdapter(subject);
    h.panel->setPrompt("바다");
    h.panel->setStyleID(style.id);
    h.panel->setSubjectID(subject.id);
    struct Case { int trainSteps; std::int64_t every; };
    // The expected interval is 25 steps, or the step count itself when that is smaller: 10 gives
    // 10, 100 gives 25 and 0 gives 0.
    for (Case c : {Case{10, 10}, Case{100, 25}, Case{0, 0}}) {
        h.panel->setTrainSteps(c.trainSteps);
        EXPECT_EQ(h.panel->assembleRequest().checkpointEvery, c.every);
    }
    EXPECT_THROW(h.panel->assembleRequest().validate(), StudioError) << "no training steps refuses an image job too";
    // Puts a valid step count back after the loop left it at 0, which validate refuses.
    h.panel->setTrainSteps(100);
    LocalAIJobRequest r = h.panel->assembleRequest();
    ASSERT_EQ(r.adapterPaths.size(), 2u);
    // The style adapter comes before the subject one, and each carries its path, strength, kind
    // and trigger word from the registered entry.
    EXPECT_EQ(r.adapterPaths[0], (LocalAIAdapterInput{"/adapters/film", 1.0, LocalAIAdapterKind::style, "film"}));
    EXPECT_EQ(r.prompt, "바다");
    EXPECT_EQ(r.documentSessionID, h.window->session);
    EXPECT_FALSE(r.videoStart);

    // The panel still holds the removed style's id. The request is matched against the registered
    // adapters, so the old choice drops out and the subject moves to index 0.
    h.jobs->removeAdapter(style.id);
    r = h.panel->assembleRequest();
    ASSERT_EQ(r.adapterPaths.size(), 1u);
    EXPECT_EQ(r.adapterPaths[0].kind, LocalAIAdapterKind::subject);

    h.jobs->availableOperations = {LocalAIOperation::image, LocalAIOperation::inpaint, LocalAIOperation::train,
                                   LocalAIOperation::video_inpaint};
    // With no selection made yet, a video job falls back to start 0, length 1 second and 8 frames
    // per second, and has no frame masks.
    h.panel->setOperation(LocalAIOperation::video_inpaint);
    r = h.panel->assembleRequest();
    EXPECT_EQ(r.videoStart, 0.0);
    EXPECT_EQ(r.videoDuration, 1.0);
    EXPECT_EQ(r.videoFPS, 8.0);
    EXPECT_FALSE(r.frame_mask_paths);
    LocalAISelectionInput selection;
    selection.inputURL = "/in/clip.mov";
    selection.videoStart = 2;
    selection.videoDuration = 0.5;
    selection.videoFPS = 12;
    selection.frameMaskURLs = std::vector<std::filesystem::path>{"/m/1.png", "/m/2.png"};
    selection.maskStrategy = kLocalAIMaskStrategy;
    // Once a selection is set, its own times replace those defaults, and its mask paths are passed
    // on as strings in the same order.
    h.panel->setSelection(selection);
    r = h.panel->assembleRequest();
    EXPECT_EQ(r.videoStart, 2.0);
    EXPECT_EQ(r.frame_mask_paths, (std::vector<std::string>{"/m/1.png", "/m/2.png"}));
    EXPECT_EQ(r.mask_strategy, kLocalAIMaskStrategy);
}

TEST(LocalAIPanel, MainButtonAndFooterFollowTheStores) {
    PanelHarness h;
    EXPECT_TRUE(*h.jobs->isPrepared);
    EXPECT_FALSE(h.panel->mainButton()->isEnabled()) << "empty prompt";
    // Spaces and line breaks alone count as an empty prompt.
    h.panel->setPrompt(" \n ");
    EXPECT_FALSE(h.panel->mainButton()->isEnabled());
    h.panel->setPrompt("노을");
    EXPECT_TRUE(h.panel->mainButton()->isEnabled());
    EXPECT_EQ(h.panel->mainButton()->text(), QStringLiteral("생성"));
    // Switching the operation changes which field is required: the prompt is still filled in, yet
    // the button goes off until a name is given.
    h.panel->setOperation(LocalAIOperation::train);
    EXPECT_EQ(h.panel->mainButton()->text(), QStringLiteral("학습 시작"));
    EXPECT_FALSE(h.panel->mainButton()->isEnabled()) << "training needs a name, not a prompt";
    h.panel->setName("인물 모델");
    EXPECT_TRUE(h.panel->mainButton()->isEnabled());
    EXPECT_TRUE(h.shown(h.panel->trainingForm()));
    EXPECT_FALSE(h.shown(h.panel->generationForm()));
    h.window->isBusy = true;
    EXPECT_FALSE(h.panel->mainButton()->isEnabled());
    h.window->isBusy = false;

    EXPECT_FALSE(h.shown(h.panel->retryButton()));
    // Retry is offered when preparation has failed and is not running again. Setting isPreparing
    // below therefore hides it and shows the indicator, though isPrepared is still false.
    h.jobs->isPrepared = false;
    EXPECT_TRUE(h.shown(h.panel->retryButton()));
    EXPECT_FALSE(h.panel->mainButton()->isEnabled());
    h.jobs->isPreparing = true;
    EXPECT_FALSE(h.shown(h.panel->retryButton()));
    EXPECT_TRUE(h.shown(h.panel->preparingIndicator()));
    h.jobs->isPreparing = false;

    // With no adapters registered, the picker holds just its "none" entry.
    EXPECT_EQ(h.panel->stylePicker()->count(), 1);
    EXPECT_EQ(h.panel->stylePicker()->itemText(0), QStringLiteral("없음"));
    // Emptying the list of operations clears the picker but must not change the operation already
    // chosen.
    h.jobs->availableOperations = std::vector<LocalAIOperation>{};
    EXPECT_EQ(h.panel->operationPicker()->count(), 0);
    EXPECT_EQ(h.panel->operation(), LocalAIOperation::train);
}

TEST(LocalAIPanel, StatusBlockActionsAndErrorLine) {
    PanelHarness h;
    EXPECT_FALSE(h.shown(h.panel->statusBlock()));
    EXPECT_FALSE(h.panel->folderButton()->isEnabled());
    // The last two flags are the expected buttons. Import belongs to a completed image job, and
    // resume to a failed training job that left a checkpoint; a checkpoint alone is not enough, as
    // the running case shows.
    struct Case { LocalAIOperation op; LocalAIJobState state; bool checkpoint; bool import, resume; };
    const Case cases[] = {
        {LocalAIOperation::image, LocalAIJobState::completed, false, true, false},
        {LocalAIOperation::image, LocalAIJobState::failed, false, false, false},
        {LocalAIOperation::train, LocalAIJobState::completed, false, false, false},
        {LocalAIOperation::train, LocalAIJobState::failed, true, false, true},
        {LocalAIOperation::train, LocalAIJobState::running, true, false, false},
    };
    for (const Case& c : cases) {
        LocalAIJobRequest r = h.jobs->makeRequest(c.op, *h.window);
        LocalAIJobRecord record{r, h.files / "jobs/x", LocalAIJobStatus::initial(r.id)};
        record.status.state = c.state;
        if (c.state == LocalAIJobState::failed) record.status.error = "메모리가 부족합니다.";
        if (c.checkpoint) record.status.checkpointPath = "/jobs/x/checkpoints/25";
        // Each assignment replaces the previous record, so the block must also hide what the
        // earlier state had shown, such as the error line.
        h.jobs->current = record;
        EXPECT_TRUE(h.shown(h.panel->statusBlock()));
        EXPECT_TRUE(h.panel->folderButton()->isEnabled());
        EXPECT_EQ(h.shown(h.panel->importButton()), c.import) << static_cast<int>(c.state);
        EXPECT_EQ(h.shown(h.panel->resumeButton()), c.resume) << static_cast<int>(c.state);
        EXPECT_EQ(h.shown(h.panel->statusErrorLine()), c.state == LocalAIJobState::failed);
        EXPECT_EQ(h.shown(h.panel->stopButton()), c.state == LocalAIJobState::running);
    }
    // The running case comes last in the table and its record is still current, which the label
    // and the locked picker rely on. Keep it last when adding cases.
    EXPECT_EQ(h.panel->statusStateLabel()->text(), QStringLiteral("진행 중"));
    EXPECT_FALSE(h.panel->operationPicker()->isEnabled()) << "a running job locks the form";

    // The store's notice goes to the panel's general error line, which is separate from the error
    // line inside the status block.
    h.jobs->notice = std::string("이전 작업을 읽을 수 없습니다. x");
    EXPECT_TRUE(h.shown(h.panel->errorLine()));
    EXPECT_EQ(h.panel->errorLine()->text(), QStringLiteral("이전 작업을 읽을 수 없습니다. x"));
}

TEST(LocalAIPanel, AStartWithoutAnInstalledWorkerShowsWhyAndSwitchingOperationClearsTheSource) {
    PanelHarness h;
    h.installWorker(kCompletingWorker);
    // Points the store at a script that doesn't exist after a working worker was installed, so the
    // missing script is what stops the start.
    h.script = h.files / "res/LocalAI/absent/worker.py";
    h.panel->setPrompt("노을");
    h.panel->startMain();
    // The failure isn't reported inside startMain: the panel is still launching here, and the
    // message arrives once settle has let the work run.
    EXPECT_TRUE(h.panel->isLaunching());
    h.settle([&] { return !h.panel->isLaunching(); });
    EXPECT_EQ(h.panel->message(), std::string(kLocalAINotInstalledMessage));
    EXPECT_EQ(h.panel->errorLine()->text(), QString::fromUtf8(kLocalAINotInstalledMessage));
    // A start that failed this early leaves no current job behind.
    EXPECT_FALSE(h.jobs->current->has_value());

    h.panel->setOperation(LocalAIOperation::inpaint);
    h.panel->setInputPath("/in/a.png");
    h.panel->setMaskPath("/in/m.png");
    EXPECT_EQ(h.panel->assembleRequest().inputPath, "/in/a.png");
    // Changing the operation drops the input and mask paths along with the old message, so a
    // source picked for inpainting can't slip into an image request.
    h.panel->setOperation(LocalAIOperation::image);
    EXPECT_FALSE(h.panel->message());
    EXPECT_FALSE(h.panel->assembleRequest().inputPath);
    EXPECT_FALSE(h.panel->assembleRequest().maskPath);
}

TEST(LocalAIPanel, StoppingTheSelectionPreparationLeavesTheFormAsItWas) {
    PanelHarness h;
    h.panel->setOperation(LocalAIOperation::inpaint);
    EXPECT_FALSE(h.panel->useSelectionButton()->isEnabled()) << "no selection export installed";
    bool exported = false;
    // Stands in for the real export: it notes the call, names two files in the folder it was given
    // without writing them, and reports success before returning an empty task.
    h.panel->setSelectionMaker([&](const std::filesystem::path& folder, StudioStore&, LocalAIOperation,
                                   LocalAIPanel::SelectionCompletion done) {
        exported = true;
        LocalAISelectionInput input;
        input.inputURL = folder / "source.png";
        input.maskURL = folder / "mask.png";
        input.width = 1920;
        input.height = 1080;
        done(dispatch::Outcome<LocalAISelectionInput>::success(input));
        return dispatch::Task<LocalAISelectionInput>{};
    });
    // The button needs a configuration as well as a selection maker; the maker alone was set just
    // above.
    h.jobs->configuration = LocalAIConfiguration::defaults(h.files.path());
    EXPECT_TRUE(h.panel->useSelectionButton()->isEnabled());
    h.panel->useCurrentSelection();
    EXPECT_TRUE(h.shown(h.panel->stopButton()));
    // Stops before the queue has run, so the maker is never called and the form gets no path. The
    // same call without the stop, further down, shows that the export does run otherwise.
    h.panel->stop();
    h.queue->runUntilIdle();
    EXPECT_FALSE(exported);
    EXPECT_FALSE(h.panel->message());
    EXPECT_FALSE(h.panel->assembleRequest().inputPath);

    h.panel->useCurrentSelection();
    h.queue->runUntilIdle();
    EXPECT_TRUE(exported);
    const LocalAIJobRequest r = h.panel->assembleRequest();
    ASSERT_TRUE(r.inputPath);
    // Going up twice removes source.png and then the folder made for this preparation, which
    // leaves the shared parent folder.
    EXPECT_EQ(std::filesystem::path(*r.inputPath).parent_path().parent_path(), h.files / "jobs/선택 입력");
    // The reported 1920x1080 goes into the request as its fitted size, 512x288.
    EXPECT_EQ(r.width, 512);
    EXPECT_EQ(r.height, 288);
}

TEST(LocalAISettingsPopover, IsSwitchedOffDuringAJobAndKeepsTheFieldsTheUserEdited) {
    PanelHarness h;
    LocalAIConfiguration c;
    c.pythonPath = "/home/a/env/bin/python3";
    c.modelPath = "/home/a/models/sdxl";
    c.jobsPath = "/home/a/jobs";
    h.jobs->configuration = c;
    LocalAISettingsPopover popover(h.window, h.jobs);
    EXPECT_TRUE(popover.saveButton()->isEnabled());

    LocalAIJobRecord running{h.imageRequest(), h.files / "jobs/x", LocalAIJobStatus::initial(Uuid::random())};
    running.status.state = LocalAIJobState::running;
    h.jobs->current = running;
    EXPECT_FALSE(popover.saveButton()->isEnabled());
    EXPECT_FALSE(popover.importButton()->isEnabled());
    // isEnabledTo asks about the field relative to the popover, so the state of widgets above the
    // popover doesn't matter.
    for (int row = 0; row < 3; ++row) EXPECT_FALSE(popover.pathField(row)->isEnabledTo(&popover)) << row;
    h.jobs->current = std::nullopt;
    EXPECT_TRUE(popover.saveButton()->isEnabled());

    // The start-up reading moves the folders while the user has typed a new interpreter.
    popover.pathField(0)->setText(QStringLiteral("/home/a/other/bin/python3"));
    LocalAIConfiguration moved = c;
    moved.pythonPath = "/opt/env/bin/python3";
    moved.modelPath = "/media/a/SSD/models/sdxl-base-1.0";
    moved.jobsPath = "/media/a/SSD/jobs";
    moved.storageVolumes = std::vector<LocalAIVolumeIdentity>{{"/media/a/SSD", "1234-ABCD"}};
    // Fields 1 and 2 still hold what the popover loaded, so they follow the new configuration.
    // Field 0 differs from its loaded text and must keep what was typed.
    h.jobs->configuration = moved;
    EXPECT_EQ(popover.pathField(0)->text(), QStringLiteral("/home/a/other/bin/python3"));
    EXPECT_EQ(popover.pathField(1)->text(), QStringLiteral("/media/a/SSD/models/sdxl-base-1.0"));
    EXPECT_EQ(popover.pathField(2)->text(), QStringLiteral("/media/a/SSD/jobs"));

    // A relative jobs folder is refused as a whole: the message appears, and the typed interpreter
    // in field 0 isn't saved either.
    popover.pathField(2)->setText(QStringLiteral("relative/jobs"));
    popover.saveConfiguration();
    EXPECT_EQ(popover.errorLine()->text(), QStringLiteral("Python, 기본 모델, 작업 폴더를 선택하세요."));
    EXPECT_EQ(*h.jobs->configuration, moved);
}

// Texts of the remove menu in order, so comparing them checks the sorting as well as the contents.
QStringList entriesOf(const LocalAISettingsPopover& popover) {
    QStringList texts;
    for (QAction* a : popover.removeMenuButton()->menu()->actions()) texts << a->text();
    return texts;
}

TEST(LocalAISettingsPopover, ImportsTrainedAdaptersAndTakesThemOffTheListWithoutTouchingTheirFiles) {
    PanelHarness h;
    LocalAISettingsPopover popover(h.window, h.jobs);
    // The popover is never shown, so isVisibleTo asks whether the button would be visible if it
    // were.
    EXPECT_FALSE(popover.removeMenuButton()->isVisibleTo(&popover)) << "no adapters, no remove menu";
    EXPECT_EQ(popover.importButton()->text(), QStringLiteral("학습 모델 가져오기…"));
    EXPECT_EQ(popover.removeMenuButton()->text(), QStringLiteral("모델 목록에서 제거"));
    EXPECT_EQ(popover.removeMenuButton()->toolTip(), QStringLiteral("모델 파일은 삭제하지 않습니다."));

    const std::filesystem::path person = h.writeAdapterFolder("지수", "subject");
    const std::filesystem::path film = h.writeAdapterFolder("필름", "style");
    std::filesystem::create_directories(h.files / "not-an-adapter");
    // Valid metadata apart from its base model, which is what the import must reject.
    h.files.write("not-an-adapter/adapter.json", R"({"version": 1, "name": "x", "adapterKind": "style", "triggerWord": "",
        "baseModel": "other/model", "baseRevision": "0", "license": "MIT", "steps": 1})");
    struct Case {
        const char* why;
        std::vector<std::filesystem::path> chosen;
        QStringList entries;
        QString error;
    };
    // The cases run on one popover and build on each other: the list left by one is the starting
    // point of the next, so their order matters.
    const Case cases[] = {
        {"a subject adapter", {person}, {QStringLiteral("인물 · 지수")}, {}},
        {"a style adapter goes after it", {film}, {QStringLiteral("인물 · 지수"), QStringLiteral("스타일 · 필름")}, {}},
        {"the same folder again changes nothing", {person}, {QStringLiteral("인물 · 지수"), QStringLiteral("스타일 · 필름")}, {}},
        {"a cancelled panel changes nothing", {}, {QStringLiteral("인물 · 지수"), QStringLiteral("스타일 · 필름")}, {}},
        {"a folder of another model is refused", {h.files / "not-an-adapter"},
         {QStringLiteral("인물 · 지수"), QStringLiteral("스타일 · 필름")}, QString::fromUtf8(kAdapterMetadataMessage)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        h.openPanels->choice = c.chosen;
        // Cleared each time, so a size of 1 proves that this click asked exactly once.
        h.openPanels->asked.clear();
        popover.importButton()->click();
        ASSERT_EQ(h.openPanels->asked.size(), 1u);
        EXPECT_TRUE(h.openPanels->asked[0].canChooseDirectories);
        EXPECT_FALSE(h.openPanels->asked[0].canChooseFiles);
        EXPECT_EQ(entriesOf(popover), c.entries);
        EXPECT_TRUE(popover.removeMenuButton()->isVisibleTo(&popover));
        // A hidden error line counts as no error, whatever text it still holds.
        EXPECT_EQ(popover.errorLine()->isVisibleTo(&popover) ? popover.errorLine()->text() : QString(), c.error);
    }

    // While a job runs, importing is off but the list can still be opened; removing is refused.
    LocalAIJobRecord running{h.imageRequest(), h.files / "jobs/x", LocalAIJobStatus::initial(Uuid::random())};
    running.status.state = LocalAIJobState::running;
    h.jobs->current = running;
    EXPECT_FALSE(popover.importButton()->isEnabled());
    EXPECT_TRUE(popover.removeMenuButton()->isEnabled());
    // The first entry is the subject adapter. Its action can be triggered during a job, but the
    // removal is refused and both adapters stay.
    popover.removeMenuButton()->menu()->actions().front()->trigger();
    EXPECT_EQ(popover.errorLine()->text(), QStringLiteral("작업이 끝난 뒤 목록을 변경하세요."));
    EXPECT_EQ(h.jobs->adapters->size(), 2u);

    h.jobs->current = std::nullopt;
    // The menu is read again for each removal because its entries change with the list. This
    // success also hides the earlier refusal message.
    popover.removeMenuButton()->menu()->actions().front()->trigger();
    EXPECT_FALSE(popover.errorLine()->isVisibleTo(&popover));
    EXPECT_EQ(entriesOf(popover), QStringList{QStringLiteral("스타일 · 필름")});
    EXPECT_TRUE(std::filesystem::exists(person / "pytorch_lora_weights.safetensors")) << "the adapter's files stay";
    // Removes the last adapter, which hides the menu button again, as it was at the start.
    popover.removeMenuButton()->menu()->actions().front()->trigger();
    EXPECT_TRUE(h.jobs->adapters->empty());
    EXPECT_FALSE(popover.removeMenuButton()->isVisibleTo(&popover));
    EXPECT_TRUE(std::filesystem::exists(film / "adapter.json"));
}

}  // namespace
}  // namespace kavri::test
