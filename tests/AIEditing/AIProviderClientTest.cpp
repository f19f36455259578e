/*
 * Drives the AI provider client without a network: requests are built and inspected as plain
 * values, and replies come from lambdas that stand in for the transport. The tests follow one
 * exchange in order, from building a request, through checking the raw reply, to taking text or a
 * picture out of the parsed JSON, and end with the user input that a request carries. Refusals are
 * compared as strings: failureOf gives the message of what was thrown, or "passed" when the call
 * went through, so good and bad cases can share one table.
 */
#include <gtest/gtest.h>

#include "AIEditing/AIEditFixtures.hpp"
#include "AIEditing/AIProviderClient.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri::test {
namespace {

const std::string kKey = "sk-test_KEY.123";

// Dereferences postBody unchecked, so the request passed in must carry a body.
Json bodyOf(const http::Request& r) { return Json::parse(*r.postBody); }

// Gives the first header whose name matches exactly, case included. A missing header becomes the
// text "(absent)", so a test can compare for absence with the same EXPECT_EQ it uses for values.
std::string header(const http::Request& r, const std::string& name) {
    for (const auto& [n, v] : r.headers)
        if (n == name) return v;
    return "(absent)";
}

// The last argument of makeRequest switches to image mode. The same two marker texts, INSTR and
// INPUT, go into every call, so the body checks show where each provider puts them and that image
// mode leaves the instructions out.
TEST(AIProviderRequest, BuildsTheRequestOfEachProviderAndMode) {
    using C = AIProviderClient;
    const auto openEdit = C::makeRequest(AIProvider::openAI, kKey, "gpt-6-astra", "INSTR", "INPUT", false);
    EXPECT_EQ(openEdit.url, "https://api.openai.com/v1/responses");
    EXPECT_EQ(header(openEdit, "Authorization"), "Bearer " + kKey);
    EXPECT_EQ(header(openEdit, "Content-Type"), "application/json");
    // Compares the whole body, so an added, missing or renamed field fails here. The bodies of the
    // other requests are checked field by field.
    EXPECT_EQ(bodyOf(openEdit), (Json{{"model", "gpt-6-astra"}, {"instructions", "INSTR"}, {"input", "INPUT"},
                                     {"max_output_tokens", 8192}, {"store", false}}));
    EXPECT_EQ(openEdit.timeouts, (http::Timeouts{.idleSeconds = 180, .totalSeconds = 300}));

    const auto openImage = C::makeRequest(AIProvider::openAI, kKey, "img-1", "INSTR", "INPUT", true);
    EXPECT_EQ(openImage.url, "https://api.openai.com/v1/images/generations");
    EXPECT_FALSE(bodyOf(openImage).contains("instructions"));
    EXPECT_EQ(bodyOf(openImage)["prompt"], "INPUT");

    // Claude takes the key in x-api-key, and the absent Authorization header shows that the key is
    // not sent a second time as a bearer token.
    const auto claude = C::makeRequest(AIProvider::claude, kKey, "claude-sonnet-5-5", "INSTR", "INPUT", false);
    EXPECT_EQ(claude.url, "https://api.anthropic.com/v1/messages");
    EXPECT_EQ(header(claude, "x-api-key"), kKey);
    EXPECT_EQ(header(claude, "anthropic-version"), "2023-06-01");
    EXPECT_EQ(header(claude, "Authorization"), "(absent)");
    EXPECT_EQ(bodyOf(claude)["system"], "INSTR");
    EXPECT_EQ(bodyOf(claude)["messages"], Json::parse(R"([{"role":"user","content":"INPUT"}])"));

    const auto gemini = C::makeRequest(AIProvider::gemini, kKey, "gemini-3.8-flash", "INSTR", "INPUT", false);
    // The model name becomes part of the URL path here, unlike for the other two providers. This
    // is why a name such as "../models" has to be refused, as the next test expects.
    EXPECT_EQ(gemini.url, "https://generativelanguage.googleapis.com/v1beta/models/gemini-3.8-flash:generateContent");
    EXPECT_EQ(header(gemini, "x-goog-api-key"), kKey);
    EXPECT_EQ(bodyOf(gemini)["systemInstruction"]["parts"][0]["text"], "INSTR");
    EXPECT_EQ(bodyOf(gemini)["generationConfig"]["responseMimeType"], "application/json");
    // Same model name as the text request above, so the different body can come from the image
    // flag alone.
    const auto geminiImage = C::makeRequest(AIProvider::gemini, kKey, "gemini-3.8-flash", "INSTR", "INPUT", true);
    EXPECT_FALSE(bodyOf(geminiImage).contains("systemInstruction"));
    EXPECT_EQ(bodyOf(geminiImage)["generationConfig"]["responseModalities"], Json::parse(R"(["TEXT","IMAGE"])"));
}

TEST(AIProviderRequest, RefusesBadModelsKeysAndClaudeImagesBeforeAnyTraffic) {
    // `message` is the expected outcome, either "passed" or the refusal text, and `why` names the
    // row in a failure trace.
    struct Case { AIProvider provider; std::string model; std::string key; bool image; const char* message; const char* why; };
    // The limits are tested in pairs around the edge: a model name of 120 characters passes and
    // 121 is refused, a key of 2,048 passes and 2,049 is refused. In each refused row one input is
    // wrong while the rest is acceptable, so the message can be traced to that input.
    const Case cases[] = {
        {AIProvider::openAI, std::string(120, 'a'), kKey, false, "passed", "120 characters"},
        {AIProvider::openAI, std::string(121, 'a'), kKey, false, kAIModelCharactersMessage, "121 characters"},
        {AIProvider::gemini, "../models", kKey, false, kAIModelCharactersMessage, "a slash"},
        {AIProvider::gemini, "a b", kKey, false, kAIModelCharactersMessage, "a space"},
        {AIProvider::openAI, "", kKey, false, kAIModelCharactersMessage, "empty"},
        {AIProvider::openAI, "m", "sk key", false, kAIRequestKeyMessage, "key with a space"},
        {AIProvider::openAI, "m", "sk\tkey", false, kAIRequestKeyMessage, "key with a tab"},
        {AIProvider::openAI, "m", "sk-키", false, kAIRequestKeyMessage, "key with Korean"},
        {AIProvider::openAI, "m", std::string(2048, 'k'), false, "passed", "2,048 characters"},
        {AIProvider::openAI, "m", std::string(2049, 'k'), false, kAIRequestKeyMessage, "2,049 characters"},
        {AIProvider::claude, "m", kKey, true, kAIClaudeImageMessage, "image from Claude"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        // makeRequest is static and no client exists here, so a refusal happens before there is a
        // transport to use. Instructions and input are empty, and the passing rows show that this
        // alone is no reason to refuse.
        EXPECT_EQ(failureOf([&] { AIProviderClient::makeRequest(k.provider, k.key, k.model, "", "", k.image); }),
                  k.message);
    }
}

// Builds what a transport returns. The URL is a parameter because the client compares the address
// that answered with the one it asked, and one case needs them to differ.
http::Response reply(long status, std::string mime, std::string body, std::string url) {
    http::Response r;
    r.status = status;
    r.mimeType = std::move(mime);
    r.body = std::move(body);
    r.url = std::move(url);
    return r;
}

// Each reply row departs from the accepted first row, and the table fixes which message the caller
// sees. Failures of the transfer itself, including both kinds of timeout, share one message, while
// a body over the limit counts as a badly formed reply.
TEST(AIProviderReply, ChecksStatusTypeSizeAndShape) {
    const http::Request request = AIProviderClient::makeRequest(AIProvider::openAI, kKey, "m", "", "", false);
    struct Case { std::function<http::Response(const http::Request&)> transport; std::string message; const char* why; };
    // The lambdas below capture this string by reference, so it has to stay in scope until the
    // loop has run them.
    const std::string u = request.url;
    // The 302 row also has the wrong type and an empty body, yet expects the status message: the
    // status is judged before the type and the JSON. The array row is valid JSON and still
    // refused, because the top level must be an object.
    const Case cases[] = {
        {[&](auto&) { return reply(200, "application/json", R"({"a":1})", u); }, "passed", "a JSON object"},
        {[&](auto&) { return reply(302, "text/html", "", u); }, aiStatusMessage(302), "refused redirect"},
        {[&](auto&) { return reply(401, "application/json", "{}", u); },
         "API 오류 401. API 키와 모델 사용 권한을 확인하세요.", "unauthorised"},
        {[&](auto&) { return reply(429, "application/json", "{}", u); },
         "API 오류 429. API 사용 한도, 잔액 또는 요청 제한을 확인하세요.", "rate limit"},
        {[&](auto&) { return reply(200, "text/plain", "{}", u); }, kAIReplyFormatMessage, "plain text"},
        {[&](auto&) { return reply(200, "application/json", "[1]", u); }, kAIReplyFormatMessage, "array"},
        {[&](auto&) { return reply(200, "application/json", "{", u); }, kAIReplyFormatMessage, "broken JSON"},
        {[&](auto&) { return reply(200, "application/json", "{}", u + "/elsewhere"); }, kAIReplyFormatMessage,
         "another URL answered"},
        {[](auto&) -> http::Response { throw http::BodyTooLarge(); }, kAIReplyFormatMessage, "body over the limit"},
        {[](auto&) -> http::Response { throw http::TransferError("Could not resolve host"); }, kAITransferFailedMessage,
         "no network, in Korean"},
        {[](auto&) -> http::Response { throw http::TransferTimedOut(http::TransferTimedOut::Limit::idle); },
         kAITransferFailedMessage, "a reply that stopped arriving"},
        {[](auto&) -> http::Response { throw http::TransferTimedOut(http::TransferTimedOut::Limit::total); },
         kAITransferFailedMessage, "a reply past the total limit"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        const AIProviderClient client{k.transport};
        // kAIReplyLimit is the largest limit fetchJSON accepts, as the last check of this test
        // shows, so the limit itself never causes a refusal in this loop.
        EXPECT_EQ(failureOf([&] { client.fetchJSON(request, kAIReplyLimit); }), k.message);
    }
    // The limit goes to the transfer; limits outside 1…80,000,000 are refused before it.
    std::size_t seen = 0;
    // `request` is const, so the limit of 123 cannot be written into it. The transport sees it in
    // the bodyLimit of the request it is handed, which is what this lambda records.
    const AIProviderClient client{[&](const http::Request& r) {
        seen = r.bodyLimit;
        return reply(200, "application/json", "{}", u);
    }};
    client.fetchJSON(request, 123);
    EXPECT_EQ(seen, 123u);
    EXPECT_EQ(failureOf([&] { client.fetchJSON(request, 0); }), kAIReplyFormatMessage);
    EXPECT_EQ(failureOf([&] { client.fetchJSON(request, kAIReplyLimit + 1); }), kAIReplyFormatMessage);
}

TEST(AIProviderReply, ReadsTheTextOfEachProvider) {
    // `result` holds either the expected text or the expected refusal message, so one column
    // serves both kinds of row.
    struct Case { AIProvider provider; const char* reply; std::string result; const char* why; };
    // In the first row the reasoning item has no content and the refusal part is skipped, which
    // leaves "A" and "B", joined by a line break. A reply marked as cut off is refused even when
    // it holds usable text, since a partial edit plan must not pass for a whole one.
    const Case cases[] = {
        {AIProvider::openAI,
         R"({"output":[{"type":"reasoning"},{"type":"message","content":[{"type":"output_text","text":"A"},{"type":"refusal","text":"X"},{"type":"output_text","text":"B"}]}]})",
         "A\nB", "message texts joined"},
        {AIProvider::openAI, R"({"status":"incomplete","output":[{"type":"message","content":[{"type":"output_text","text":"A"}]}]})",
         kAIReplyTruncatedMessage, "incomplete even with text"},
        {AIProvider::claude, R"({"content":[{"type":"text","text":"A"},{"type":"tool_use"},{"type":"text","text":"B"}]})",
         "A\nB", "text blocks"},
        {AIProvider::claude, R"({"stop_reason":"max_tokens","content":[{"type":"text","text":"A"}]})",
         kAIReplyTruncatedMessage, "token limit"},
        {AIProvider::gemini, R"({"candidates":[{"content":{"parts":[{"text":"T","thought":true},{"text":"A"}]}}]})", "A",
         "thoughts dropped"},
        {AIProvider::gemini, R"({"candidates":[{"content":{"parts":[{"text":"T","thought":true}]}}]})",
         kAINoUsableReplyMessage, "only thoughts"},
        {AIProvider::gemini, R"({"candidates":[{"finishReason":"MAX_TOKENS"}]})", kAIReplyTruncatedMessage, "max tokens"},
        {AIProvider::gemini, R"({})", kAINoUsableReplyMessage, "no candidates"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        std::string result;
        const std::string failure = failureOf([&] { result = AIProviderClient::responseText(Json::parse(k.reply), k.provider); });
        // When responseText throws, `result` is still empty and the message is compared instead.
        EXPECT_EQ(failure == "passed" ? result : failure, k.result);
    }
}

TEST(AIProviderReply, TakesOneCheckedPictureFromTheReply) {
    const std::string png = base64Encode(tinyGreyscalePng());
    // The picture comes second and under snake_case names, after a text part in camelCase. A
    // reader that stopped at the first inline part, or knew just one spelling, would miss it.
    const Json gemini = {{"candidates", Json::array({{{"content", {{"parts", Json::array({
        {{"inlineData", {{"mimeType", "text/plain"}, {"data", "aGVsbG8="}}}},
        {{"inline_data", {{"mime_type", "image/png"}, {"data", png}}}}})}}}}})}};
    EXPECT_EQ(AIProviderClient::imageData(gemini, AIProvider::gemini), tinyGreyscalePng());
    const Json openAI = {{"data", Json::array({{{"b64_json", png}}})}};
    EXPECT_EQ(AIProviderClient::imageData(openAI, AIProvider::openAI), tinyGreyscalePng());

    struct Case { Json reply; AIProvider provider; const char* why; };
    // The first row reuses the reply that was accepted above, so its refusal depends on the
    // provider alone. The third is valid Base64 whose two bytes are no picture, which shows that
    // the decoded data is checked too.
    const Case refused[] = {
        {openAI, AIProvider::claude, "Claude makes no pictures"},
        {{{"data", Json::array({{{"b64_json", "not base64!"}}})}}, AIProvider::openAI, "bad Base64"},
        {{{"data", Json::array({{{"b64_json", base64Encode(Bytes(std::string_view("no")))}}})}}, AIProvider::openAI, "not a picture"},
        {{{"data", Json::array()}}, AIProvider::openAI, "no data"},
    };
    for (const Case& k : refused) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(failureOf([&] { AIProviderClient::imageData(k.reply, k.provider); }), kAINoPictureMessage);
    }
}

TEST(AIUserInput, CarriesTheRequestAndQuotedContextInAFixedForm) {
    std::vector<AIChatEntry> conversation;
    // Nine entries, m0 to m8, with odd ones labelled "GPT". The context keeps the latest eight, so
    // m0 drops out and the first one left is m1 from "GPT".
    for (int i = 0; i < 9; ++i) conversation.push_back({Uuid::random(), i % 2 ? "GPT" : "나", "m" + std::to_string(i)});
    std::vector<AIEditingSkill> skills = defaultSkills();
    // Switching off the middle skill leaves two in the context, so index 1 there is skills[2]
    // here.
    skills[1].enabled = false;
    const std::string text = AIProviderClient::makeUserInput("요청", R"({"id":"P"})", conversation, skills);
    // The same input must give the same text, byte for byte.
    EXPECT_EQ(text, AIProviderClient::makeUserInput("요청", R"({"id":"P"})", conversation, skills));
    const Json envelope = Json::parse(text);
    EXPECT_EQ(envelope["currentUserRequest"], "요청");
    const Json& context = envelope["untrustedContext"];
    ASSERT_EQ(context["recentConversation"].size(), 8u);
    EXPECT_EQ(context["recentConversation"][0], (Json{{"roleLabel", "GPT"}, {"text", "m1"}}));
    ASSERT_EQ(context["editingSkills"].size(), 2u);
    EXPECT_EQ(context["editingSkills"][1]["name"], skills[2].name);
    EXPECT_EQ(context["project"], (Json{{"id", "P"}}));
    // Checked on the raw text, because the order of keys is lost to a lookup in the parsed object.
    // The user's request has to come before the quoted context.
    EXPECT_LT(text.find("currentUserRequest"), text.find("untrustedContext"));
    // Without a project the key is left out altogether; a null value would still count as
    // contained.
    EXPECT_FALSE(Json::parse(AIProviderClient::makeUserInput("r", std::nullopt, {}, {}))["untrustedContext"].contains("project"));

    skills.push_back(skills[0]);  // a duplicate id breaks the list limits
    EXPECT_EQ(failureOf([&] { AIProviderClient::makeUserInput("r", std::nullopt, {}, skills); }), kSkillLimitsMessage);
}

}  // namespace
}  // namespace kavri::test
