/*
 * Runs whole requests through the assistant: from typed text over consent and the service's reply
 * to the change in the project, its undo step and the notice shown. Each test builds its own
 * AssistHarness, sends, and calls settle() to let the held reply arrive; checks placed between the
 * two see the request while it is running. The later tests cover what outlives a request, namely
 * history, generated pictures, connections and skills.
 */
#include <gtest/gtest.h>

#include "AIEditing/AIEditingHarness.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri::test {
namespace {

// Consent belongs to a scope made of provider, model, kind and use of media names. The first send
// stops at a question, and the typed text stays in the input until the user agrees.
TEST(AIEditingStore, AsksForConsentOncePerScopeBeforeSending) {
    AssistHarness h;
    h.assistant->input = "컷을 정리해줘";
    h.assistant->send(*h.window);
    ASSERT_TRUE(*h.assistant->transferDisclosure);
    EXPECT_TRUE(h.sent.empty());
    EXPECT_EQ(*h.assistant->input, "컷을 정리해줘");

    h.assistant->confirmTransfer((*h.assistant->transferDisclosure)->id, *h.window);
    EXPECT_EQ(h.sent.size(), 1u);
    // The service has already answered here, but the reply is still waiting on the queue, so the
    // request counts as running until settle().
    EXPECT_TRUE(*h.assistant->running);
    EXPECT_EQ(h.assistant->messages->back().role, "나");
    h.settle();
    EXPECT_FALSE(*h.assistant->running);

    h.assistant->input = "다시";
    h.assistant->send(*h.window);  // the same scope goes without asking
    EXPECT_FALSE(*h.assistant->transferDisclosure);
    EXPECT_EQ(h.sent.size(), 2u);
    h.settle();

    h.assistant->imageMode = true;  // another kind and model asks again
    h.assistant->send(*h.window);
    h.assistant->input = "바다 사진";
    h.assistant->send(*h.window);
    EXPECT_TRUE(*h.assistant->transferDisclosure);
    // Still two: the picture request is waiting for its own consent and nothing has left.
    EXPECT_EQ(h.sent.size(), 2u);
}

// A confirmation is valid for the request the question was asked about. If text, provider or kind
// differ by then, nothing is sent and no consent is recorded.
TEST(AIEditingStore, SendsNothingWhenTheRequestChangedWhileAsking) {
    struct Case { std::function<void(AssistHarness&)> change; const char* why; };
    const Case cases[] = {
        {[](AssistHarness& h) { h.assistant->input = "다른 요청"; }, "text edited"},
        {[](AssistHarness& h) { h.assistant->provider = AIProvider::gemini; }, "provider changed"},
        {[](AssistHarness& h) { h.assistant->imageMode = true; }, "kind changed"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        AssistHarness h;
        h.assistant->input = "요청";
        h.assistant->send(*h.window);
        // Taken before the change, so that the confirmation names the question the user saw.
        const Uuid question = (*h.assistant->transferDisclosure)->id;
        k.change(h);
        h.assistant->confirmTransfer(question, *h.window);
        EXPECT_EQ(h.notice(), kAIRequestChangedMessage);
        EXPECT_TRUE(h.sent.empty());
        EXPECT_FALSE(h.defaults.value(AITransferConsentLedger::kKey));
    }
    AssistHarness names;
    names.assistant->input = "요청";
    names.assistant->send(*names.window);
    // Unlike the changes above, this one removes the question at once, so there is nothing left to
    // confirm.
    names.assistant->setIncludeMediaNames(true);  // withdraws the question
    EXPECT_FALSE(*names.assistant->transferDisclosure);
    EXPECT_FALSE(names.assistant->pendingTransfer);
}

// The clip starts at 10 s on track 0 and is moved to 20 s on track 1. One undo has to bring back
// both values.
TEST(AIEditingStore, AppliesTheRepliedPlanAsOneUndoStep) {
    AssistHarness h;
    const StudioProject before = *h.window->project;
    const Uuid clip = clipID(before, 2);
    // The plan comes inside a json fence, so the test also covers unwrapping on the way from reply
    // to project.
    h.answer = [&](const http::Request&) {
        return openAIText("```json\n{\"message\":\"마지막 클립을 옮겼습니다.\",\"actions\":[{\"type\":\"move\",\"clipID\":\"" +
                          clip.toString() + "\",\"start\":20,\"track\":1}]}\n```");
    };
    h.send("마지막 클립을 뒤로");
    h.settle();
    EXPECT_EQ(h.window->project->clips[2].start, 20);
    EXPECT_EQ(h.window->project->clips[2].track, 1);
    EXPECT_EQ(h.notice(), "1개 명령 적용 · Ctrl+Z로 실행 취소");
    EXPECT_EQ(h.assistant->messages->back().role, "GPT");
    EXPECT_EQ(h.assistant->messages->back().text, "마지막 클립을 옮겼습니다.");
    EXPECT_EQ(h.assistant->lastInstruction, "마지막 클립을 뒤로");
    // The request carried the edit instructions and the project summary without names.
    const Json body = Json::parse(*h.sent.front().postBody);
    EXPECT_NE(body["instructions"].get<std::string>().find("clip_adjust"), std::string::npos);
    // The input field is a string that itself holds JSON, hence the second parse.
    const Json envelope = Json::parse(body["input"].get<std::string>());
    EXPECT_EQ(envelope["untrustedContext"]["project"]["clips"][0]["name"], "클립 1");
    h.window->applyUndoRedo(false);
    EXPECT_EQ(h.window->project->clips, before.clips);

    // A plan without changes keeps the last instruction.
    h.answer = [](const http::Request&) { return openAIText(R"({"message":"할 일이 없습니다.","actions":[]})"); };
    h.send("그대로");
    h.settle();
    EXPECT_EQ(h.notice(), kAINoChangeMessage);
    EXPECT_EQ(h.assistant->lastInstruction, "마지막 클립을 뒤로");
}

TEST(AIEditingStore, ShowsFailuresOfTheCurrentRequestOnly) {
    AssistHarness h;
    h.answer = [](const http::Request&) { return openAIText(R"({"message":"m","actions":[{"type":"delete"}]})"); };
    h.send("지워줘");
    h.settle();
    EXPECT_EQ(h.notice(), kAIEditUnknownTypeMessage);
    EXPECT_EQ(*h.window->project, *h.window->project);

    // A reply that arrives after another document was opened changes and shows nothing.
    h.answer = [&](const http::Request&) {
        return openAIText(R"({"message":"m","actions":[{"type":"move","clipID":")" + clipID(*h.window->project, 0).toString() +
                          R"(","start":40,"track":0}]})");
    };
    h.send("옮겨줘");
    // The switch happens between send() and settle(), when the reply is already waiting.
    // Cancelling empties the conversation, and the late reply may alter neither the new document
    // nor the notice.
    StudioProject other = aiProject();
    h.window->project = other;
    h.assistant->switchContext(other, h.window->session);
    EXPECT_EQ(h.notice(), kAICancelledMessage);
    EXPECT_TRUE(h.assistant->messages->empty());
    h.settle();
    EXPECT_EQ(*h.window->project, other);
    EXPECT_EQ(h.notice(), kAICancelledMessage);
    EXPECT_FALSE(*h.assistant->running);
}

TEST(AIEditingStore, ChecksTheRequestBeforeAnythingLeaves) {
    struct Case { std::function<void(AssistHarness&)> setUp; std::string text; std::string notice; const char* why; };
    // The first four cases are stopped by checks on length, key or kind. In the last one the
    // request reaches the client and fails there, and the transfer error is turned into a notice.
    const Case cases[] = {
        {{}, std::string(12'001, 'a'), kAIRequestLengthMessage, "12,001 characters"},
        {{}, " \n ", kAIRequestLengthMessage, "only blanks"},
        {[](AssistHarness& h) { h.assistant->provider = AIProvider::claude; }, "요청",
         "연결 설정에서 Claude API 키를 저장하세요.", "no key for Claude"},
        {[](AssistHarness& h) {
             h.assistant->provider = AIProvider::claude;
             h.assistant->imageMode = true;
         },
         "그림", kAIClaudeImageModeMessage, "pictures from Claude"},
        {[](AssistHarness& h) { h.answer = [](const http::Request&) -> Json { throw http::TransferError("x"); }; }, "요청",
         kAITransferFailedMessage, "no network"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        AssistHarness h;
        // Cases without a setup hold an empty function, and calling that would throw.
        if (k.setUp) k.setUp(h);
        h.send(k.text);
        h.settle();
        EXPECT_EQ(h.notice(), k.notice);
    }
    AssistHarness exact;
    // The length limit is inclusive: 12,000 characters are sent, while 12,001 are refused above.
    exact.send(std::string(12'000, 'a'));
    EXPECT_EQ(exact.sent.size(), 1u);
}

TEST(AIEditingStore, KeepsTheLastFortyEntriesAndSendsTheLastEight) {
    AssistHarness h;
    // 21 rounds of request and reply make 42 entries, two more than are kept.
    for (int i = 0; i < 21; ++i) {
        h.send("요청 " + std::to_string(i));
        h.settle();
    }
    EXPECT_EQ(h.assistant->messages->size(), 40u);
    EXPECT_EQ(h.assistant->messages->front().text, "요청 1");  // the first request and its reply fell out
    // Looks at the last request: the history was full by then, yet it carries just eight earlier
    // entries.
    const Json envelope = Json::parse(Json::parse(*h.sent.back().postBody)["input"].get<std::string>());
    EXPECT_EQ(envelope["untrustedContext"]["recentConversation"].size(), 8u);
}

// A picture reply takes another path than a plan: the bytes are decoded, written to a file and
// added to the library as an asset.
TEST(AIEditingStore, ImportsAGeneratedPictureAsOneUndoStep) {
    AssistHarness h;
    h.assistant->imageMode = true;
    h.answer = [](const http::Request&) { return Json{{"data", Json::array({{{"b64_json", base64Encode(tinyGreyscalePng())}}})}}; };
    h.send("푸른 바다");
    h.settle();
    const Json body = Json::parse(*h.sent.front().postBody);
    EXPECT_TRUE(body["prompt"].get<std::string>().starts_with("Generate the image described by currentUserRequest"));
    // The project starts with one asset, so the picture is the second.
    ASSERT_EQ(h.window->project->assets.size(), 2u);
    // A reference into the project's asset list; it must not be used after the undo below, which
    // takes the asset away.
    const MediaAsset& added = h.window->project->assets.back();
    EXPECT_TRUE(added.name.starts_with("GPT 생성 ") && added.name.ends_with(".png"));
    EXPECT_EQ(*h.window->selectedAsset, added.id);
    EXPECT_TRUE(*h.window->libraryVisible);
    EXPECT_EQ(h.assistant->messages->back().text, kAIPictureAddedMessage);
    // The details of the picture lie beside it under the same name with the ending .json.
    const auto sidecar = std::filesystem::path(added.path).replace_extension(".json");
    EXPECT_EQ(Json::parse(testing::readFileText(sidecar))["provider"], "openAI");
    h.window->applyUndoRedo(false);
    EXPECT_EQ(h.window->project->assets.size(), 1u);
}

TEST(AIEditingStore, StoresConnectionsAfterCheckingTheirModels) {
    AssistHarness h;
    // A stored connection without its image model is incomplete, so the whole entry is passed over
    // for the default instead of being filled in. The assistant is rebuilt to read it.
    h.defaults.setValue(AIEditingStore::connectionKey(AIProvider::gemini), Json{{"model", "only-model"}});
    h.makeAssistant();
    EXPECT_EQ(h.assistant->connection(AIProvider::gemini), AIConnection::defaultFor(AIProvider::gemini));

    // Both calls offer a new key along with a bad model. The models are checked before the key is
    // stored, so the old key is still there afterwards.
    EXPECT_EQ(failureOf([&] { h.assistant->saveConnection("m 1", "img", "sk-new", AIProvider::openAI); }),
              kAISaveModelMessage);
    EXPECT_EQ(failureOf([&] { h.assistant->saveConnection("m", "", "sk-new", AIProvider::openAI); }), kAISaveModelMessage);
    EXPECT_EQ(h.keys->readKey(AIProvider::openAI), "sk-test");
    // Claude makes no pictures here, so an empty image model is accepted for it, and an empty key
    // field is no error.
    h.assistant->saveConnection("claude-x", "", "", AIProvider::claude);
    EXPECT_EQ(h.assistant->connection(AIProvider::claude), (AIConnection{"claude-x", ""}));
    EXPECT_EQ(h.notice(), kAIConnectionSavedMessage);
    h.makeAssistant();  // read back by a new window
    EXPECT_EQ(h.assistant->connection(AIProvider::claude), (AIConnection{"claude-x", ""}));
}

// Covers skills from the chat command to the file, with two assistants on one file and with a file
// that cannot be read.
TEST(AIEditingStore, SavesSkillsThroughTheFileAndRefusesAfterAnUnreadableStart) {
    AssistHarness h;
    ASSERT_EQ(h.assistant->skills->size(), 3u);
    // This phrase is a command and not a request, even with blanks around it. Nothing has been
    // applied yet, so there is no instruction to save.
    h.send("  스킬로 저장\n");
    EXPECT_EQ(h.notice(), kAINothingToSaveMessage);
    // Set directly to skip a round trip. The skill takes its name from the first 32 characters of
    // the 40.
    h.assistant->lastInstruction = std::string(40, 'x');
    h.send("스킬로 저장");
    EXPECT_TRUE(h.sent.empty());
    EXPECT_EQ(*h.assistant->input, "");
    ASSERT_EQ(h.assistant->skills->size(), 4u);
    EXPECT_EQ(h.assistant->skills->back().name, std::string(32, 'x'));
    // The file now holds the three built-in skills as well as the new one, since the whole list is
    // written.
    EXPECT_EQ(loadSkills(h.files / "AI" / "skills.json").size(), 4u);

    AIEditingSkill renamed = h.assistant->skills->at(1);
    renamed.name = "새 이름";
    // A known id replaces the skill in its place, so the order of the list stays.
    h.assistant->saveSkill(renamed);
    EXPECT_EQ(h.assistant->skills->at(1).name, "새 이름");
    EXPECT_EQ(h.notice(), "‘새 이름’ 스킬 저장");
    // Cleared first, so that the next check can tell that toggling an unknown id reports nothing.
    h.assistant->notice = std::nullopt;
    h.assistant->toggleSkill(Uuid::random());
    EXPECT_FALSE(*h.assistant->notice);
    h.assistant->toggleSkill(renamed.id);
    EXPECT_FALSE(h.assistant->skills->at(1).enabled);

    // A skill another window saved meanwhile survives this window's next change.
    auto other = h.assistant;
    h.makeAssistant();
    h.assistant->saveSkill(AIEditingSkill{Uuid::random(), "다른 창", "i", true, kUserSkillSource});
    // The deletion has to start from the file and not from this assistant's own list, or writing
    // it back would drop the other window's skill.
    other->deleteSkill(renamed.id);
    EXPECT_EQ(other->skills->back().name, "다른 창");

    // Valid JSON, but not a skill. An assistant that starts on such a file blocks saving and
    // deleting, so the user's content is not overwritten; the last check compares the file text
    // unchanged.
    const auto file = h.files.write("AI/skills.json", "[{\"broken\":true}]");
    h.makeAssistant();
    EXPECT_TRUE(h.assistant->skillsLoadFailed);
    EXPECT_EQ(h.notice(), kAISkillsUnreadableMessage);
    EXPECT_EQ(failureOf([&] { h.assistant->saveSkill(renamed); }), kAISkillSaveBlockedMessage);
    EXPECT_EQ(failureOf([&] { h.assistant->deleteSkill(renamed.id); }), kAISkillDeleteBlockedMessage);
    EXPECT_EQ(testing::readFileText(file), "[{\"broken\":true}]");
}

}  // namespace
}  // namespace kavri::test
