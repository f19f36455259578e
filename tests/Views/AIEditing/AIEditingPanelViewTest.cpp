/*
 * Works the assistant panel and its connection and skills sheets against the state held by the
 * harness. The tests type or click and read the state, or change the state and read the widgets,
 * which covers both directions of the binding. Sending takes two steps: the panel's button opens a
 * confirmation sheet, and the request leaves after the button on that sheet is clicked. Keys are
 * checked in the key store and skills in the assistant's list, because a message in a sheet alone
 * would not prove that something was saved.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include "Views/AIEditing/AIConnectionSheet.hpp"
#include "AIEditing/AIEditingHarness.hpp"
#include "Views/AIEditing/AIEditingPanel.hpp"
#include "Views/AIEditing/AISkillsSheet.hpp"
#include "Views/AIEditing/AITransferConfirmationSheet.hpp"

namespace kavri::test {
namespace {

TEST(AIEditingPanel, EnablesSendingForTypedRequestsOfAnIdleWindow) {
    AssistHarness h;
    AIEditingPanel panel(h.window, h.assistant);
    struct Case { std::string text; bool busy; bool enabled; const char* why; };
    // Blanks alone do not count as a request. The busy case and the last one share their text, so
    // the window's flag alone makes the difference. The last case also leaves the text that the
    // image mode checks below expect to find.
    for (const Case& k : {Case{"", false, false, "empty"}, Case{" \n ", false, false, "blanks"},
                          Case{"컷 정리", true, false, "busy window"}, Case{"컷 정리", false, true, "typed"}}) {
        SCOPED_TRACE(k.why);
        h.window->isBusy = k.busy;
        panel.requestField()->setPlainText(QString::fromStdString(k.text));
        // The input keeps the raw text, blanks included; ignoring them is left to the check behind
        // the button.
        EXPECT_EQ(*h.assistant->input, k.text);
        EXPECT_EQ(panel.sendButton()->isEnabled(), k.enabled);
    }
    panel.imageKindButton()->click();
    EXPECT_TRUE(*h.assistant->imageMode);
    EXPECT_EQ(panel.sendButton()->text(), QStringLiteral("이미지 생성"));
    EXPECT_EQ(panel.requestField()->placeholderText(), QStringLiteral("생성할 이미지를 설명하세요"));
    EXPECT_EQ(panel.requestField()->toPlainText(), QStringLiteral("컷 정리"));
}

TEST(AIEditingPanel, WithdrawsTheQuestionWhenTheConfirmationCloses) {
    AssistHarness h;
    AIEditingPanel panel(h.window, h.assistant);
    panel.requestField()->setPlainText(QStringLiteral("컷 정리"));
    panel.sendButton()->click();
    ASSERT_NE(panel.transferSheet(), nullptr);
    // Closing this way passes by the sheet's own buttons. The question and the pending transfer
    // must both go, or the assistant would wait for an answer that no sheet can give.
    panel.transferSheet()->reject();  // closed without its buttons
    EXPECT_FALSE(*h.assistant->transferDisclosure);
    EXPECT_FALSE(h.assistant->pendingTransfer);
    EXPECT_TRUE(h.sent.empty());

    // The text is still in the field, so a second click asks again.
    panel.sendButton()->click();
    ASSERT_NE(panel.transferSheet(), nullptr);
    panel.transferSheet()->sendButton()->click();
    EXPECT_EQ(h.sent.size(), 1u);
    EXPECT_TRUE(*h.assistant->running);
    // While the request runs, its text and provider are locked and the stop button is shown.
    EXPECT_FALSE(panel.requestField()->isEnabled());
    EXPECT_FALSE(panel.providerPicker()->isEnabled());
    EXPECT_FALSE(panel.stopButton()->isHidden());
    panel.clearConversation();  // leaves the request running
    EXPECT_TRUE(h.assistant->messages->empty());
    EXPECT_TRUE(*h.assistant->running);
    // Stopping has to work after the conversation was cleared, since the request outlives its
    // messages.
    panel.stopButton()->click();
    EXPECT_EQ(panel.noticeLabel()->text().toStdString(), kAICancelledMessage);
}

TEST(AIEditingPanel, SavesTheLastEditAsASkillOrSaysWhyNot) {
    AssistHarness h;
    AIEditingPanel panel(h.window, h.assistant);
    // Nothing has been sent yet, so there is no last instruction to save and a notice says so.
    panel.saveLastEditAsSkill();
    EXPECT_EQ(h.notice(), kAINothingToSaveMessage);
    h.assistant->lastInstruction = "클립마다 0.5초 페이드를 넣고 음량을 맞추는 규칙 정리 요청";
    panel.saveLastEditAsSkill();
    EXPECT_EQ(h.assistant->skills->back().instructions, *h.assistant->lastInstruction);
    // The name is cut to 32 graphemes, not bytes, so a Hangul syllable is not split; the
    // instructions stay whole.
    EXPECT_EQ(h.assistant->skills->back().name, graphemePrefix(*h.assistant->lastInstruction, 32));
}

TEST(AIConnectionSheet, EditsOneProviderAndNeverShowsItsKey) {
    AssistHarness h;
    // Set before the sheet is built, because the sheet opens on the assistant's current provider.
    h.assistant->provider = AIProvider::gemini;
    AIConnectionSheet sheet(h.assistant);
    EXPECT_FALSE(sheet.keyNote()->isHidden()) << "keys held for this run only are said to be so";
    EXPECT_EQ(sheet.keyNote()->text().toStdString(), kAIKeysForThisRunMessage);
    EXPECT_EQ(sheet.provider(), AIProvider::gemini);
    EXPECT_FALSE(sheet.imageModelField()->isHidden());
    // The field stays empty although a key is stored; the placeholder alone tells that there is
    // one.
    EXPECT_EQ(sheet.keyField()->text(), QString());
    EXPECT_EQ(sheet.keyField()->placeholderText(), QStringLiteral("저장됨 · 교체할 키 입력"));

    // Text typed for one provider must vanish on a switch, or it could be saved as the key of the
    // other.
    sheet.keyField()->setText(QStringLiteral("typed"));
    sheet.selectProvider(AIProvider::claude);
    EXPECT_TRUE(sheet.imageModelField()->isHidden());
    EXPECT_EQ(sheet.keyField()->text(), QString());
    EXPECT_FALSE(sheet.deleteKeyButton()->isEnabled());
    EXPECT_EQ(sheet.keyField()->placeholderText(), QStringLiteral("API 키 입력"));

    sheet.keyField()->setText(QStringLiteral("sk-claude"));
    // The blank inside the model name makes the save fail. The key must not be stored either, so
    // the input is checked before anything is written.
    sheet.modelField()->setText(QStringLiteral("claude 5"));
    sheet.save();
    EXPECT_EQ(sheet.statusLabel()->text().toStdString(), kAISaveModelMessage);
    EXPECT_EQ(h.keys->readKey(AIProvider::claude), std::nullopt);

    // Outer blanks are trimmed, so this one is accepted as "claude-5". The key typed before the
    // refused save is still in the field and is stored now.
    sheet.modelField()->setText(QStringLiteral(" claude-5 "));
    sheet.save();
    EXPECT_EQ(sheet.statusLabel()->text(), QStringLiteral("저장됨"));
    EXPECT_EQ(h.keys->readKey(AIProvider::claude), "sk-claude");
    EXPECT_EQ(h.assistant->connection(AIProvider::claude).model, "claude-5");
    EXPECT_TRUE(sheet.keySaved());
    sheet.deleteKey();
    EXPECT_EQ(h.keys->readKey(AIProvider::claude), std::nullopt);
    EXPECT_FALSE(sheet.deleteKeyButton()->isEnabled());

    // Changing the state directly, with no request sent, shows that the open sheet follows the
    // assistant.
    h.assistant->running = true;
    EXPECT_FALSE(sheet.namesToggle()->isEnabled());
    EXPECT_FALSE(sheet.resetButton()->isEnabled());
}

TEST(AISkillsSheet, EditsSkillsThroughTheStore) {
    AssistHarness h;
    // Two dots in the name: only the last suffix is removed, which gives "cut.plan".
    const auto markdown = h.files.write("cut.plan.md", "# 컷\n짧게 자르기");
    AISkillsSheet sheet(h.assistant, [&] { return std::optional(markdown); });
    // A copy, so the pointer given to the editor does not depend on the list, which later saves
    // make longer.
    const AIEditingSkill builtIn = h.assistant->skills->front();
    sheet.loadEditor(&builtIn);
    const QString source = QString::fromStdString(builtIn.source);
    // Asserted first, because the next check would pass for nothing if the source held no full
    // commit. No run of 13 hex digits in the label means at most 12 are shown.
    ASSERT_TRUE(source.contains(QRegularExpression(QStringLiteral("[0-9a-f]{40}"))));
    EXPECT_FALSE(sheet.sourceLabel()->text().contains(QRegularExpression(QStringLiteral("[0-9a-f]{13}"))))
        << "the commit shows in a short form";
    EXPECT_EQ(sheet.sourceLabel()->toolTip(), source) << "and whole in the tooltip";

    sheet.importMarkdown();
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("cut.plan"));
    EXPECT_EQ(sheet.sourceLabel()->text(), QStringLiteral("사용자 가져오기: cut.plan.md"));
    EXPECT_EQ(h.assistant->skills->size(), 3u);  // nothing stored by the import

    // The first save adds the skill, from 3 to 4, and the second updates the same one, so the
    // count stays at 4.
    sheet.saveEditor();
    sheet.saveEditor();
    EXPECT_EQ(h.assistant->skills->size(), 4u);
    EXPECT_EQ(sheet.statusLabel()->text(), QStringLiteral("저장했습니다."));

    const Uuid id = *sheet.selected();
    // The row is switched off while the editor is open. The save that follows must keep this and
    // not write back the older enabled state.
    sheet.toggleRow(id);
    sheet.saveEditor();
    EXPECT_FALSE(h.assistant->skills->back().enabled);

    // A blank name does not disable the button; the refusal comes from the save, with a message.
    sheet.nameField()->setText(QStringLiteral("   "));
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    sheet.saveEditor();
    EXPECT_EQ(sheet.statusLabel()->text().toStdString(), kSkillLimitsMessage);

    // Deleting also resets the editor: no selection, the default source text, and the message of
    // the refused save gone.
    sheet.deleteSelected();
    EXPECT_EQ(h.assistant->skills->size(), 3u);
    EXPECT_FALSE(sheet.selected());
    EXPECT_EQ(sheet.sourceLabel()->text(), QStringLiteral("사용자 저장"));
    EXPECT_TRUE(sheet.statusLabel()->isHidden());
}

}  // namespace
}  // namespace kavri::test
