// The assisted-editing panel with a short conversation, its connection, skills and transfer
// sheets, for review.

#include <QApplication>
#include <QWidget>

#include "AIEditing/AIAssistantRegistry.hpp"
#include "Views/AIEditing/AIConnectionSheet.hpp"
#include "Views/AIEditing/AISkillsSheet.hpp"
#include "Views/AIEditing/AITransferConfirmationSheet.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {
namespace {

QWidget* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow()) return w;
    return nullptr;
}

template <class Sheet>
void closeSheets() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* sheet = dynamic_cast<Sheet*>(w)) sheet->close();
}

}  // namespace

void addAIEditingScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        store.error = std::nullopt;
        store.switchWorkspace(Workspace::video);
        store.showingHome = false;
        CreativePanelLayout layout = *store.creativePanelLayout;
        layout.panels[CreativePanelKind::aiEditing].floatingFrame = CreativePanelFrame{1040, 90, 380, 640};
        store.creativePanelLayout = layout;
        store.placeCreativePanel(CreativePanelKind::aiEditing, TimelinePlacement::floating);
    });
    steps.push_back([&store] { store.error = std::nullopt; });  // the window opens on this turn
    steps.push_back([&store] {
        auto assistant = existingAIAssistant(store);
        if (!assistant) return;
        assistant->messages = std::vector<AIChatEntry>{
            {Uuid::random(), "나", "두 번째 클립을 1초 줄이고 끝에 0.5초 페이드아웃을 넣어줘"},
            {Uuid::random(), "GPT", "두 번째 클립의 길이를 4초로 줄이고 0.5초 페이드아웃을 적용했습니다. 다른 클립은 그대로 두었습니다."},
            {Uuid::random(), "나", "전체적으로 조금 더 따뜻한 색으로"}};
        assistant->notice = std::string("2개 명령 적용 · Ctrl+Z로 실행 취소");
        assistant->input = std::string("마지막 장면을 흑백으로 바꾸고 음악을 서서히 줄여줘");
    });
    steps.push_back([&store] { store.error = std::nullopt; });
    steps.push_back(shot("ai-editing-panel.png"));
    steps.push_back([&store] {
        auto assistant = existingAIAssistant(store);
        if (!assistant) return;
        auto* sheet = new AIConnectionSheet(assistant, mainWindow());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->selectProvider(AIProvider::gemini);
        sheet->open();
    });
    steps.push_back(shot("ai-connection-sheet.png"));
    steps.push_back([&store] {
        closeSheets<AIConnectionSheet>();
        auto assistant = existingAIAssistant(store);
        if (!assistant) return;
        auto* sheet = new AISkillsSheet(assistant, {}, mainWindow());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        if (!assistant->skills->empty()) sheet->loadEditor(&assistant->skills->front());
        sheet->open();
    });
    steps.push_back(shot("ai-skills-sheet.png"));
    steps.push_back([] {
        closeSheets<AISkillsSheet>();
        const AITransferDisclosure disclosure{Uuid::random(), {AIProvider::openAI, "gpt-6-astra", false, false}};
        auto* sheet = new AITransferConfirmationSheet(disclosure, [] {}, [] {}, mainWindow());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    steps.push_back(shot("ai-transfer-confirmation.png"));
    steps.push_back([&store] {
        closeSheets<AITransferConfirmationSheet>();
        store.placeCreativePanel(CreativePanelKind::aiEditing, TimelinePlacement::right);
        if (auto assistant = existingAIAssistant(store)) {
            assistant->messages = std::vector<AIChatEntry>{};
            assistant->notice = std::nullopt;
            assistant->input = std::string();
        }
    });
}

}  // namespace kavri::screenshots
