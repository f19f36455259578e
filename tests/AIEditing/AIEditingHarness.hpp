/*
 * Puts a real window store and assistant store on top of fakes for network, keys, preferences and
 * media loading. A request runs through the fake client as soon as it is sent and is logged in
 * sent, but its result waits on the main queue. A test can therefore look at the state between
 * send() and settle(), or change it there.
 */
#pragma once

#include "AIEditing/AIEditFixtures.hpp"
#include "AIEditing/AIEditingStore.hpp"
#include "Store/StudioStore.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {

inline http::Response jsonReply(const http::Request& request, const Json& body) {
    http::Response r;
    r.status = 200;
    r.mimeType = "application/json";
    r.url = request.url;
    r.body = body.dump();
    return r;
}

// Wraps text in the nesting of an OpenAI response: an output list with one message, whose content
// list has one output_text part.
inline Json openAIText(const std::string& text) {
    return {{"output", Json::array({{{"type", "message"},
                                     {"content", Json::array({{{"type", "output_text"}, {"text", text}}})}}})}};
}

// A window with a video project, an assistant over a fake service that answers `answer`, keys
// and skills in a temporary folder, background work run at once and replies held on the main
// queue until settle().
struct AssistHarness {
    // Declared first so that it is destroyed last, after the stores that post to it; files and
    // defaults likewise outlive window and assistant.
    ScopedMainQueue queue;
    testing::TemporaryFolder files;
    MemoryUserDefaults defaults;
    std::shared_ptr<StudioStore> window;
    std::shared_ptr<AIKeyStore> keys = std::make_shared<AIKeyStore>(std::make_shared<MemorySecretStore>(), files / "keys");
    std::vector<http::Request> sent;
    // Called anew for every request, so a test may replace it at any time; throwing from it plays
    // a network failure.
    std::function<Json(const http::Request&)> answer = [](const http::Request&) {
        return openAIText(R"({"message":"변경 없음","actions":[]})");
    };
    std::shared_ptr<AIEditingStore> assistant;

    AssistHarness() {
        StudioStore::Options options;
        options.defaults = &defaults;
        options.recoveryDirectory = files / "Recovery";
        options.restoresLastSession = false;
        // Reads no file: any path becomes a 2 × 2 image.
        options.loadMediaAsset = [](const std::string& path) {
            MediaAsset a;
            a.name = std::filesystem::path(path).filename().string();
            a.path = path;
            a.kind = MediaKind::image;
            a.width = 2;
            a.height = 2;
            return a;
        };
        window = std::make_shared<StudioStore>(std::move(options));
        window->project = aiProject();
        // Records the starting project in the history, so undoing a first edit leads back to it.
        window->commitHistory();
        // Claude gets no key on purpose; a test relies on that.
        keys->saveKey("sk-test", AIProvider::openAI);
        keys->saveKey("sk-gemini", AIProvider::gemini);
        makeAssistant();
    }

    // Can be called again to play a new window: preferences, keys and skills file stay the same,
    // the assistant's own state starts fresh.
    void makeAssistant() {
        AIEditingStore::Options o;
        o.client = AIProviderClient{[this](const http::Request& r) {
            // Logged before answering, so a failed request counts as sent too.
            sent.push_back(r);
            return jsonReply(r, answer(r));
        }};
        o.skillsURL = files / "AI" / "skills.json";
        o.keys = keys;
        o.generatedMediaDirectory = files / "generated";
        o.preferences = &defaults;
        o.runInBackground = [](std::function<void()> work) { work(); };
        o.window = window;
        assistant = std::make_shared<AIEditingStore>(std::move(o));
    }

    // Types and sends a request, agreeing to the transfer when asked.
    void send(const std::string& text) {
        assistant->input = text;
        assistant->send(*window);
        if (*assistant->transferDisclosure) assistant->confirmTransfer((*assistant->transferDisclosure)->id, *window);
    }
    void settle() { queue->runUntilIdle(); }
    std::string notice() const { return assistant->notice->value_or("(none)"); }
};

}  // namespace kavri::test
