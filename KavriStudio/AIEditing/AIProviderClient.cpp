/*
 * Builds a provider-specific JSON request, sends it through the transport and pulls text or
 * picture bytes out of the reply. makeUserInput prepares the input, makeRequest wraps it,
 * fetchJSON sends it, and responseText or imageData reads the object that comes back. The same
 * provider must be given when building and when reading, since each service has its own reply
 * shape. Small helpers treat missing or mistyped JSON as absent, so odd replies end in one of the
 * fixed messages.
 */
#include "AIEditing/AIProviderClient.hpp"

#include "Platform/Imaging/EncodedPicture.hpp"

namespace kavri {
namespace {

[[noreturn]] void fail(const char* message) { throw StudioError(message); }

// Returns null for a missing key and also when the value is no object, so lookups can be chained
// without throwing. A key holding JSON null gives a non-null pointer, which is why callers still
// test the type.
const Json* field(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isString(const Json* value, const char* text) { return value && value->is_string() && *value == text; }

// The fallback is static because a reference is returned; a local array would be gone by the time
// the caller loops over it.
const Json& arrayOrEmpty(const Json* value) {
    static const Json empty = Json::array();
    return value && value->is_array() ? *value : empty;
}

const Json& firstCandidate(const Json& reply) {
    static const Json empty = Json::object();
    const Json& candidates = arrayOrEmpty(field(reply, "candidates"));
    return candidates.empty() ? empty : candidates.front();
}

// The pointers lead into the reply and are valid only as long as it lives. Parts whose "thought"
// is boolean true are skipped, so the model's reasoning does not mix with its answer.
std::vector<const Json*> geminiParts(const Json& candidate) {
    std::vector<const Json*> parts;
    const Json* content = field(candidate, "content");
    for (const Json& part : arrayOrEmpty(content ? field(*content, "parts") : nullptr)) {
        const Json* thought = field(part, "thought");
        if (thought && thought->is_boolean() && thought->get<bool>()) continue;
        parts.push_back(&part);
    }
    return parts;
}

void addText(std::vector<std::string>& fragments, const Json& item) {
    const Json* text = field(item, "text");
    if (text && text->is_string()) fragments.push_back(text->get<std::string>());
}

}  // namespace

// Statuses without a hint of their own, such as 500, keep the general advice to check the service
// or network.
std::string aiStatusMessage(long status) {
    const char* hint = "서비스 또는 네트워크 상태를 확인한 뒤 다시 시도하세요.";
    if (status == 400 || status == 422) hint = "이 모델이 요청 형식을 지원하는지 확인하세요.";
    else if (status == 401 || status == 403) hint = "API 키와 모델 사용 권한을 확인하세요.";
    else if (status == 404) hint = "계정에서 사용할 수 있는 모델 ID를 확인하세요.";
    else if (status == 429) hint = "API 사용 한도, 잔액 또는 요청 제한을 확인하세요.";
    return "API 오류 " + std::to_string(status) + ". " + hint;
}

AIProviderClient AIProviderClient::standard() { return AIProviderClient{[](const http::Request& r) { return http::send(r); }}; }

http::Request AIProviderClient::makeRequest(AIProvider provider, const std::string& key, const std::string& model,
                                            const std::string& instructions, const std::string& input, bool imageMode) {
    // These checks come before the model and key are placed in a URL or header.
    if (!isValidModelID(model)) fail(kAIModelCharactersMessage);
    if (!isWellFormedAPIKey(key)) fail(kAIRequestKeyMessage);
    if (imageMode && !makesImages(provider)) fail(kAIClaudeImageMessage);
    http::Request request;
    request.timeouts = kTimeouts;
    request.headers.emplace_back("Content-Type", "application/json");
    std::string path;
    Json body;
    switch (provider) {
        case AIProvider::openAI:
            request.headers.emplace_back("Authorization", "Bearer " + key);
            // The instructions are not sent in image mode, here or for Gemini; only the input
            // reaches the service.
            if (imageMode) {
                path = "/v1/images/generations";
                body = {{"model", model}, {"prompt", input}, {"n", 1}, {"size", "1536x1024"}, {"quality", "medium"},
                        {"output_format", "png"}};
            } else {
                path = "/v1/responses";
                // "store" false asks the service not to keep the response. A reply that hits the
                // token cap comes back with status "incomplete", which responseText reports as
                // truncated.
                body = {{"model", model}, {"instructions", instructions}, {"input", input}, {"max_output_tokens", 8192},
                        {"store", false}};
            }
            break;
        case AIProvider::claude:
            path = "/v1/messages";
            request.headers.emplace_back("x-api-key", key);
            request.headers.emplace_back("anthropic-version", "2023-06-01");
            body = {{"model", model}, {"max_tokens", 8192}, {"system", instructions},
                    {"messages", Json::array({Json{{"role", "user"}, {"content", input}}})}};
            break;
        case AIProvider::gemini: {
            path = "/v1beta/models/" + model + ":generateContent";
            request.headers.emplace_back("x-goog-api-key", key);
            // The body is still JSON null here; indexing it with a key turns it into an object.
            body["contents"] = Json::array({Json{{"role", "user"}, {"parts", Json::array({Json{{"text", input}}})}}});
            if (imageMode) {
                body["generationConfig"] = {{"responseModalities", Json::array({"TEXT", "IMAGE"})}};
            } else {
                // The JSON type asks for bare JSON as the answer text, without prose around it.
                body["generationConfig"] = {{"maxOutputTokens", 8192}, {"responseMimeType", "application/json"}};
                body["systemInstruction"] = {{"parts", Json::array({Json{{"text", instructions}}})}};
            }
            break;
        }
    }
    request.url = "https://" + std::string(apiHost(provider)) + path;
    // Invalid UTF-8 in the input becomes U+FFFD; with the default handler dump would throw.
    request.postBody = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return request;
}

Json AIProviderClient::fetchJSON(http::Request request, std::size_t limit, std::function<bool()> isCancelled) const {
    // The limit must lie between 1 and kAIReplyLimit, and is tested before anything is sent.
    if (limit < 1 || limit > kAIReplyLimit) fail(kAIReplyFormatMessage);
    request.bodyLimit = limit;
    request.isCancelled = isCancelled;
    http::Response response;
    try {
        response = transport(request);
    } catch (const http::BodyTooLarge&) {
        fail(kAIReplyFormatMessage);
    } catch (const http::RequestCancelled&) {
        // Cancelling passes through unchanged, so a caller can tell it from a failed transfer.
        throw;
    } catch (const http::TransferError&) {
        fail(kAITransferFailedMessage);
    }
    // Asked again because the user may cancel after the last byte has arrived; the finished reply
    // is then dropped.
    if (isCancelled && isCancelled()) throw http::RequestCancelled();
    // A reply whose final URL differs from the one requested is refused. A negative announced
    // length skips its test; cast to unsigned it would look enormous.
    if (response.url != request.url || response.body.size() > limit ||
        (response.announcedLength >= 0 && static_cast<std::uint64_t>(response.announcedLength) > limit))
        fail(kAIReplyFormatMessage);
    // Status is judged before the content type, so a 404 with an HTML page still gives the advice
    // for 404, not a format error.
    if (response.status < 200 || response.status > 299) throw StudioError(aiStatusMessage(response.status));
    if (response.mimeType != "application/json") fail(kAIReplyFormatMessage);
    // With exceptions turned off, malformed JSON comes back as a discarded value, tested next.
    Json reply = Json::parse(response.body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) fail(kAIReplyFormatMessage);
    return reply;
}

// Gathers the text pieces of the reply in order. Truncation is tested first in each branch,
// because a cut-off answer may still hold text that looks usable.
std::string AIProviderClient::responseText(const Json& reply, AIProvider provider) {
    std::vector<std::string> fragments;
    switch (provider) {
        case AIProvider::openAI:
            if (isString(field(reply, "status"), "incomplete")) fail(kAIReplyTruncatedMessage);
            for (const Json& item : arrayOrEmpty(field(reply, "output"))) {
                if (!isString(field(item, "type"), "message")) continue;
                for (const Json& content : arrayOrEmpty(field(item, "content")))
                    if (isString(field(content, "type"), "output_text")) addText(fragments, content);
            }
            break;
        case AIProvider::claude:
            if (isString(field(reply, "stop_reason"), "max_tokens")) fail(kAIReplyTruncatedMessage);
            for (const Json& item : arrayOrEmpty(field(reply, "content")))
                if (isString(field(item, "type"), "text")) addText(fragments, item);
            break;
        case AIProvider::gemini: {
            const Json& candidate = firstCandidate(reply);
            if (isString(field(candidate, "finishReason"), "MAX_TOKENS")) fail(kAIReplyTruncatedMessage);
            for (const Json* part : geminiParts(candidate)) addText(fragments, *part);
            break;
        }
    }
    std::string text;
    // Line breaks go only between pieces: "a" and "b" give "a\nb".
    for (std::size_t i = 0; i < fragments.size(); ++i) text += (i ? "\n" : "") + fragments[i];
    // The size is counted in bytes, so Korean text reaches the limit at about a third as many
    // characters.
    if (text.empty() || text.size() > 200'000) fail(kAINoUsableReplyMessage);
    return text;
}

// Finds the base64 picture, decodes it and returns the original encoded bytes. Claude has no
// branch, so the pointer stays null and the call fails with the no-picture message.
Bytes AIProviderClient::imageData(const Json& reply, AIProvider provider) {
    const Json* base64 = nullptr;
    if (provider == AIProvider::openAI) {
        const Json& data = arrayOrEmpty(field(reply, "data"));
        if (!data.empty()) base64 = field(data.front(), "b64_json");
    } else if (provider == AIProvider::gemini) {
        for (const Json* part : geminiParts(firstCandidate(reply))) {
            const Json* inline_ = field(*part, "inlineData");
            // Both spellings of the key are accepted, camel case first. Parts without an image
            // type, such as accompanying text, are passed over, and the first image part ends the
            // search.
            if (!inline_) inline_ = field(*part, "inline_data");
            if (!inline_) continue;
            const Json* mime = field(*inline_, "mimeType");
            if (!mime || !mime->is_string()) mime = field(*inline_, "mime_type");
            const std::string type = mime && mime->is_string() ? mime->get<std::string>() : std::string();
            if (!type.starts_with("image/")) continue;
            base64 = field(*inline_, "data");
            if (!base64) fail(kAINoPictureMessage);
            break;
        }
    }
    if (!base64 || !base64->is_string()) fail(kAINoPictureMessage);
    const std::string& text = base64->get_ref<const std::string&>();
    // Base64 uses 4 characters for 3 bytes, so 50,000,000 bytes need 66,666,668 characters and
    // fit. Text of 70,000,000 characters could still decode to 52,500,000 bytes, hence the second
    // test after decoding.
    if (text.size() > 70'000'000) fail(kAINoPictureMessage);
    std::optional<Bytes> bytes = base64Decode(text);
    if (!bytes || bytes->data.size() > 50'000'000) fail(kAINoPictureMessage);
    // A trial decode whose pixels are dropped. It uses the same limits as saveGeneratedImage,
    // which decodes the bytes again.
    if (!imaging::decodeEncodedPicture(bytes->data.data(), bytes->data.size(), 16'384, 70'000'000))
        fail(kAINoPictureMessage);
    return std::move(*bytes);
}

std::string AIProviderClient::makeUserInput(const std::string& request, const std::optional<std::string>& project,
                                            const std::vector<AIChatEntry>& conversation,
                                            const std::vector<AIEditingSkill>& skills) {
    // Disabled skills are validated too, although only enabled ones are sent.
    validateSkills(skills);
    Json editingSkills = Json::array();
    for (const AIEditingSkill& s : skills)
        if (s.enabled) editingSkills.push_back({{"name", s.name}, {"instructions", s.instructions}});
    Json recent = Json::array();
    // With 11 entries this starts at index 3 and takes 3 to 10. The size test keeps the unsigned
    // subtraction from wrapping when there are fewer than 8.
    const std::size_t first = conversation.size() > 8 ? conversation.size() - 8 : 0;
    for (std::size_t i = first; i < conversation.size(); ++i)
        recent.push_back({{"roleLabel", conversation[i].role}, {"text", conversation[i].text}});
    Json context{{"editingSkills", std::move(editingSkills)}, {"recentConversation", std::move(recent)}};
    // Parsing the project text nests it as JSON; added as a string it would arrive quoted and
    // escaped.
    if (project) context["project"] = json::parse(*project);
    // The user's request stands apart from the context, so text in a skill, an old message or the
    // project is not presented as the current request.
    const Json envelope{{"currentUserRequest", request}, {"untrustedContext", std::move(context)}};
    std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Measured on the serialized text, so escapes and key names count towards the limit.
    if (text.size() > 2'000'000) fail(kAIEnvelopeTooLargeMessage);
    return text;
}

}  // namespace kavri
