// The local AI sheet: a generation job under way with registered adapters, its settings popover
// with the adapters' remove menu, then a training job that failed after a checkpoint.

#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

#include "Views/LocalAI/LocalAIPanel.hpp"
#include "LocalAIJobs/LocalAIJobStore.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {

namespace {

// The panel has no meta-object of its own, so it is told apart by its C++ type.
LocalAIPanel* shownPanel() {
    // allWidgets() also returns hidden and nested widgets, so isVisible() is what separates a
    // sheet on screen from one that merely exists. The first match wins; with none, callers get
    // null and skip their work.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* panel = dynamic_cast<LocalAIPanel*>(w); panel && panel->isVisible()) return panel;
    return nullptr;
}

LocalAISettingsPopover* shownPopover() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* popover = dynamic_cast<LocalAISettingsPopover*>(w); popover && popover->isVisible()) return popover;
    return nullptr;
}

}  // namespace

// Only queues the steps; they run later and in order, so store, captured by reference, has to
// outlive them. Each step looks up the panel, popover or job store again instead of keeping a
// pointer from an earlier step.
void addLocalAIScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] { store.showingLocalAI = true; });
    steps.push_back([&store] {
        std::shared_ptr<LocalAIJobStore> jobs = LocalAIJobStore::of(store);
        LocalAIPanel* panel = shownPanel();
        // Without a job store or a visible panel the step ends before it changes anything, which
        // is why the sheet is opened in an earlier step of its own.
        if (!jobs || !panel) return;
        jobs->registerAdapter({Uuid::random(), "필름 그레인", LocalAIAdapterKind::style, "/tmp/adapters/film", "filmgrain"});
        jobs->registerAdapter({Uuid::random(), "제품 사진", LocalAIAdapterKind::subject, "/tmp/adapters/product", "sksprod"});
        jobs->isPrepared = true;
        LocalAIJobRequest request = jobs->makeRequest(LocalAIOperation::image, store);
        request.prompt = "안개 낀 새벽 항구, 따뜻한 조명";
        LocalAIJobRecord record{request, "/tmp/jobs/" + request.id.toString(), LocalAIJobStatus::initial(request.id)};
        record.status.state = LocalAIJobState::running;
        // Agrees with the stage text below: step 9 of 20 is 0.45.
        record.status.progress = 0.45;
        record.status.stage = "이미지 생성 9/20 단계";
        jobs->current = record;
        panel->setPrompt(request.prompt);
        // front() needs a non-empty list, so this has to come after the registrations above.
        panel->setStyleID(jobs->adapters->front().id);
        panel->refresh();
    });
    steps.push_back(shot("local-ai-running.png"));
    // The settings popover over the sheet, then its remove menu with the two adapters.
    steps.push_back([] {
        // The button is found by its tooltip, so the text has to match the panel's wording
        // exactly; otherwise nothing is clicked and the popover steps below find nothing to act
        // on.
        if (LocalAIPanel* panel = shownPanel())
            for (QToolButton* b : panel->findChildren<QToolButton*>())
                if (b->toolTip() == QStringLiteral("로컬 AI 설정")) b->click();
    });
    steps.push_back(shot("local-ai-settings.png"));
    steps.push_back([] {
        if (LocalAISettingsPopover* popover = shownPopover()) {
            QToolButton* remove = popover->removeMenuButton();
            // popup() returns at once, unlike exec(), so the step ends with the menu still open
            // for the next picture. The menu is placed at the button's bottom left corner.
            remove->menu()->popup(remove->mapToGlobal(QPoint(0, remove->height())));
        }
    });
    steps.push_back(shot("local-ai-settings-remove-menu.png"));
    steps.push_back([] {
        if (LocalAISettingsPopover* popover = shownPopover()) {
            popover->removeMenuButton()->menu()->hide();
            popover->reject();
        }
    });
    steps.push_back([&store] {
        std::shared_ptr<LocalAIJobStore> jobs = LocalAIJobStore::of(store);
        LocalAIPanel* panel = shownPanel();
        if (!jobs || !panel) return;
        LocalAIJobRequest request = jobs->makeRequest(LocalAIOperation::train, store);
        request.name = "제품 사진";
        LocalAIJobRecord record{request, "/tmp/jobs/" + request.id.toString(), LocalAIJobStatus::initial(request.id)};
        record.status.state = LocalAIJobState::failed;
        record.status.progress = 0.5;
        record.status.stage = "학습 50/100 단계";
        record.status.error = "로컬 실행기가 종료되었습니다 (1).";
        // Derived from the record's folder, so the checkpoint lies inside the folder named after
        // this request's id; step-50 agrees with the stage's 50/100 and the progress of 0.5.
        record.status.checkpointPath = record.folder.string() + "/checkpoints/step-50";
        jobs->current = record;
        panel->setOperation(LocalAIOperation::train);
        panel->setName("제품 사진");
        panel->setTriggerWord("sksprod");
        panel->setDatasetPath("/tmp/datasets/product-manifest.json");
    });
    steps.push_back(shot("local-ai-training-failed.png"));
    steps.push_back([&store] { store.showingLocalAI = false; });
}

}  // namespace kavri::screenshots
