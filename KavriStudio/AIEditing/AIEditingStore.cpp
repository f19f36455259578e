/*
 * Drives the assisted-editing chat from the typed prompt to the changed project. send checks the
 * prompt and the consent, builds the request and starts a job; the network read runs in the
 * background and its result is posted back to the main queue. There handleReply applies an edit
 * plan, or sends a picture through a second background step before importPicture adds it.
 * requestID_ and the job's cancelled flag tie these steps together: cancelling changes both, so
 * late results find no match. Skill changes take a separate path that starts from the skills file
 * and writes it before the published list changes.
 */
#include "AIEditing/AIEditingStore.hpp"

#include "AIEditing/AIEditApplication.hpp"
#include "AIEditing/AIRequestContext.hpp"
#include "Model/SchemaVersion.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/ThreadPool.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

// The trimmed prompt must equal one of these exactly; a phrase inside a longer sentence is sent as
// an ordinary request.
constexpr const char* kSaveSkillPhrases[] = {"이거 저장해줘", "스킬로 저장", "이거 스킬로 저장해줘", "작업 방식 저장"};

UserDefaults& preferencesOf(const AIEditingStore::Options& options) {
    return options.preferences ? *options.preferences : UserDefaults::standard();
}

}  // namespace

// One request in flight: what it was sent for, so that a late answer can be recognised.
struct AIEditingStore::Job {
    Uuid requestID;
    std::weak_ptr<StudioStore> window;
    // Kept only to compare with the locked window; it is not dereferenced.
    StudioStore* windowAddress = nullptr;
    StudioProject project;  // the project the request was built from
    Uuid sessionID;
    bool image = false;
    AIProvider provider = AIProvider::openAI;
    std::string imageModel;
    std::string prompt;
    // The main thread sets the flag while the background read polls it, hence the atomic. It is
    // shared so that the polling callback can hold it by itself.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

// Members are initialised in the order the class declares them. preferences_ must stay declared
// before consentLedger_, which is built from it.
AIEditingStore::AIEditingStore(Options options)
    : client_(std::move(options.client)),
      skillsURL_(std::move(options.skillsURL)),
      keys_(options.keys ? options.keys : std::make_shared<AIKeyStore>()),
      generatedMediaDirectory_(std::move(options.generatedMediaDirectory)),
      preferences_(&preferencesOf(options)),
      consentLedger_(*preferences_),
      runInBackground_(std::move(options.runInBackground)),
      window_(std::move(options.window)) {
    if (!client_.transport) client_ = AIProviderClient::standard();
    if (!runInBackground_)
        runInBackground_ = [](std::function<void()> work) { dispatch::ThreadPool::shared().async(std::move(work)); };
    includeMediaNames.setQuietly(preferences_->get<bool>(kIncludeNamesKey).value_or(false));
    std::map<AIProvider, AIConnection> stored;
    for (AIProvider p : kAIProviders)
        stored[p] = preferences_->get<AIConnection>(connectionKey(p)).value_or(AIConnection::defaultFor(p));
    connections.setQuietly(std::move(stored));
    // An unreadable file does not stop the chat from opening: the skill list stays empty and the
    // flag makes later saves and deletions refuse, so the file is not overwritten with that empty
    // list.
    try {
        skills.setQuietly(loadSkills(skillsURL_));
    } catch (...) {
        skillsLoadFailed = true;
        notice.setQuietly(std::string(kAISkillsUnreadableMessage));
    }
}

// The background work holds the job itself, so the flag outlives this object. Its weak pointer to
// the store then fails to lock and the result is dropped.
AIEditingStore::~AIEditingStore() {
    if (job_) job_->cancelled->store(true);
}

AIConnection AIEditingStore::connection(AIProvider which) const {
    auto it = connections->find(which);
    return it == connections->end() ? AIConnection::defaultFor(which) : it->second;
}

void AIEditingStore::saveConnection(const std::string& model, const std::string& imageModel, const std::string& key,
                                    AIProvider which) {
    // Claude makes no images here, so its image model may be left invalid.
    if (!isValidModelID(model) || (which != AIProvider::claude && !isValidModelID(imageModel)))
        throw StudioError(kAISaveModelMessage);
    if (!key.empty()) keys_->saveKey(key, which);
    const AIConnection saved{model, imageModel};
    preferences_->set(connectionKey(which), saved);
    auto all = *connections;
    all[which] = saved;
    connections = std::move(all);
    notice = std::string(kAIConnectionSavedMessage);
}

void AIEditingStore::setIncludeMediaNames(bool on) {
    if (*running) return;
    includeMediaNames = on;
    preferences_->set(kIncludeNamesKey, on);
    // The setting is part of the transfer scope, so an open consent question no longer describes
    // what would be sent.
    withdrawTransfer();
}

void AIEditingStore::resetTransferConsent() {
    consentLedger_.reset();
    withdrawTransfer();
}

void AIEditingStore::withdrawTransfer() {
    transferDisclosure = std::nullopt;
    pendingTransfer.reset();
}

// Names what consent is asked for. An image request carries no project context, so its scope says
// false for media names even when the setting is on.
AITransferScope AIEditingStore::transferScope() const {
    const AIConnection c = connection(*provider);
    return AITransferScope{*provider, *imageMode ? c.imageModel : c.model, *imageMode,
                           *imageMode ? false : *includeMediaNames};
}

void AIEditingStore::switchContext(const StudioProject& project, std::optional<Uuid> session) {
    const Uuid key = session.value_or(project.id);
    // On the first call contextID_ is empty and compares unequal to every id, so the chat is bound
    // then too.
    if (contextID_ != project.id || contextSessionID_ != key) {
        cancel();
        contextID_ = project.id;
        contextSessionID_ = key;
        messages = std::vector<AIChatEntry>{};
        lastInstruction.reset();
    }
    // Leaving the video workspace ends the request and any consent question but keeps the
    // conversation.
    if (project.workspace != Workspace::video) cancel();
}

void AIEditingStore::cancel() {
    // A new id makes results already on their way fail their comparison, even those past the last
    // poll of the flag.
    requestID_ = Uuid::random();
    if (job_) job_->cancelled->store(true);
    job_.reset();
    withdrawTransfer();
    // Tested before running is cleared, so cancelling an idle chat shows no notice.
    if (*running) notice = std::string(kAICancelledMessage);
    running = false;
}

void AIEditingStore::send(StudioStore& store) { sendChecked(store, false); }

void AIEditingStore::sendChecked(StudioStore& store, bool consentGiven) {
    // Comes before the running test: a request still open for another project is cancelled here
    // and does not block this one.
    switchContext(*store.project, store.session);
    if (*running || store.project->workspace != Workspace::video) return;
    const std::string prompt = trimmedWhitespace(*input);
    if (prompt.empty() || graphemeCount(prompt) > 12'000) {
        notice = std::string(kAIRequestLengthMessage);
        return;
    }
    try {
        for (const char* phrase : kSaveSkillPhrases) {
            if (prompt != phrase) continue;
            saveLastInstructionAsSkill();
            // Cleared only after the save succeeded; a throw leaves the typed phrase in place.
            input = std::string();
            return;
        }
        if (*imageMode && !makesImages(*provider)) throw StudioError(kAIClaudeImageModeMessage);
        // Editing ends before the project is copied, so that whatever these calls change is part
        // of the copy the request is built from.
        store.endEditing();
        store.services().interface->endTextEditing();

        const StudioProject project = *store.project;
        const std::optional<Uuid> selected = *store.selectedClip;
        const Uuid session = store.session;
        const double playhead = *store.playheadTime;
        const AIProvider which = *provider;
        const AIConnection conn = connection(which);
        const bool image = *imageMode;
        std::vector<AIEditingSkill> enabled;
        for (const AIEditingSkill& s : *skills)
            if (s.enabled) enabled.push_back(s);

        std::optional<std::string> context;
        if (!image) context = projectContext(project, selected, *includeMediaNames, playhead);
        const AITransferScope scope = transferScope();
        if (!isValidModelID(scope.model)) throw StudioError(kAISendModelMessage);
        // Stops before the key is read. The input stays as typed, because confirmTransfer compares
        // it with the prompt kept here.
        if (!consentGiven && !consentLedger_.contains(scope)) {
            pendingTransfer = PendingTransfer{prompt, project.id, session};
            transferDisclosure = AITransferDisclosure{Uuid::random(), scope};
            notice = std::nullopt;
            return;
        }
        withdrawTransfer();
        const std::optional<std::string> key = keys_->readKey(which);
        if (!key || key->empty())
            throw StudioError("연결 설정에서 " + std::string(label(which)) + " API 키를 저장하세요.");
        // Copied before the prompt is appended below, so the prompt does not also appear in the
        // history sent with it.
        const std::vector<AIChatEntry> recent = image ? std::vector<AIChatEntry>{} : *messages;
        const std::string envelope = AIProviderClient::makeUserInput(prompt, context, recent, enabled);
        const std::string userText = image ? std::string(imageRequestPreamble) + envelope : envelope;
        http::Request request = AIProviderClient::makeRequest(which, *key, image ? conn.imageModel : conn.model,
                                                              editPlanSystemPrompt, userText, image);
        // The chat changes only after the request has been built, so a refusal above leaves the
        // text and the conversation as they were.
        appendMessage(kAIUserRole, prompt);
        input = std::string();
        notice = std::nullopt;
        running = true;
        startJob(store, std::move(request), project, image, prompt, conn.imageModel);
    } catch (...) {
        notice = userFacingMessage(std::current_exception(), "ai-editing");
    }
}

void AIEditingStore::confirmTransfer(const Uuid& disclosureID, StudioStore& store) {
    // An answer to a question that has since been replaced or withdrawn does nothing.
    if (!*transferDisclosure || (*transferDisclosure)->id != disclosureID || !pendingTransfer) return;
    const AITransferScope scope = (*transferDisclosure)->scope;
    // Consent covers exactly what was shown. Choosing another model or editing the text while the
    // question is open makes this false, and the user must send again.
    const bool unchanged = scope == transferScope() && pendingTransfer->projectID == store.project->id &&
                           pendingTransfer->sessionID == store.session &&
                           store.project->workspace == Workspace::video &&
                           pendingTransfer->prompt == trimmedWhitespace(*input);
    // Clears the question and the pending prompt, so the comparison above has to come first.
    withdrawTransfer();
    if (!unchanged) {
        notice = std::string(kAIRequestChangedMessage);
        return;
    }
    // Recorded before sending, so the consent stands even if the send then fails, for example for
    // want of a key.
    consentLedger_.record(scope);
    sendChecked(store, true);
}

void AIEditingStore::appendMessage(std::string role, std::string text) {
    auto list = *messages;
    list.push_back(AIChatEntry{Uuid::random(), std::move(role), std::move(text)});
    // Drops the oldest entries: with 41 in the list, one is erased and 40 remain.
    if (list.size() > kMessageLimit) list.erase(list.begin(), list.end() - kMessageLimit);
    messages = std::move(list);
}

void AIEditingStore::startJob(StudioStore& store, http::Request request, StudioProject project, bool image,
                              std::string prompt, std::string imageModel) {
    requestID_ = Uuid::random();
    auto job = std::make_shared<Job>();
    job->requestID = requestID_;
    job->windowAddress = &store;
    job->project = std::move(project);
    job->sessionID = store.session;
    job->image = image;
    job->provider = *provider;
    job->imageModel = std::move(imageModel);
    job->prompt = std::move(prompt);
    job->window = window_;
    job_ = job;
    std::weak_ptr<AIEditingStore> self = weak_from_this();
    auto main = dispatch::MainQueue::shared();
    // The work gets its own copy of the client and only a weak pointer to the store, so it neither
    // touches main-thread state nor keeps a closed chat alive.
    runInBackground_([client = client_, request = std::move(request), job, self, main] {
        std::exception_ptr failure;
        Json reply;
        try {
            reply = client.fetchJSON(request, kAIReplyLimit, [cancelled = job->cancelled] { return cancelled->load(); });
        } catch (...) {
            // Carried to the main queue as a value, since only there may the notice be changed.
            failure = std::current_exception();
        }
        main->post([job, self, failure, reply = std::move(reply)] {
            auto store = self.lock();
            if (!store) return;
            if (failure) {
                store->showFailure(*job, failure);
                store->finishRequest(job->requestID);
                return;
            }
            store->handleReply(job, reply);
        });
    });
}

// Compares ids, not contents: edits made to the same project meanwhile do not make a job stale.
// The project as it was sent goes to applyAIEditPlan along with the plan.
bool AIEditingStore::isCurrent(const Job& job, const StudioStore* window) const {
    return !job.cancelled->load() && window && window == job.windowAddress && requestID_ == job.requestID && window->project->id == job.project.id &&
           window->session == job.sessionID && window->project->workspace == Workspace::video;
}

void AIEditingStore::showFailure(const Job& job, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const http::RequestCancelled&) {
        // A cancelled read stays silent, because cancel has already shown its own notice.
        return;
    } catch (...) {
        if (requestID_ == job.requestID && !job.cancelled->load())
            notice = userFacingMessage(std::current_exception(), "ai-editing");
    }
}

void AIEditingStore::handleReply(const std::shared_ptr<Job>& job, const Json& reply) {
    std::shared_ptr<StudioStore> window = job->window.lock();
    if (!isCurrent(*job, window.get())) {
        finishRequest(job->requestID);
        return;
    }
    try {
        if (job->image) {
            Bytes picture = AIProviderClient::imageData(reply, job->provider);
            std::weak_ptr<AIEditingStore> self = weak_from_this();
            auto main = dispatch::MainQueue::shared();
            // Fetched here on the main thread, so the background step does not need the window.
            auto loader = window->mediaAssetLoader();
            runInBackground_([job, self, main, loader, picture = std::move(picture),
                              folder = generatedMediaDirectory_] {
                std::exception_ptr failure;
                MediaAsset asset;
                try {
                    asset = saveGeneratedImage(picture, job->provider, job->imageModel, folder, loader);
                } catch (...) {
                    failure = std::current_exception();
                }
                main->post([job, self, failure, asset = std::move(asset)] {
                    auto store = self.lock();
                    if (!store) return;
                    if (failure)
                        store->showFailure(*job, failure);
                    else
                        store->importPicture(job, asset);
                    store->finishRequest(job->requestID);
                });
            });
            // Leaves running true: the request ends only when the posted step above calls
            // finishRequest.
            return;
        }
        const AIEditPlan plan = AIEditPlan::parse(AIProviderClient::responseText(reply, job->provider));
        const int count = applyAIEditPlan(*window, plan.message, plan.actions, job->project);
        // The reply enters the chat only after the plan was parsed and applied; a refused plan
        // shows just a notice.
        appendMessage(std::string(label(job->provider)), plan.message);
        if (count == 0) {
            notice = std::string(kAINoChangeMessage);
        } else {
            notice = std::to_string(count) + "개 명령 적용 · Ctrl+Z로 실행 취소";
            // Set only when something changed, so saving the last instruction as a skill refers to
            // one that had an effect.
            lastInstruction = job->prompt;
        }
    } catch (...) {
        showFailure(*job, std::current_exception());
    }
    finishRequest(job->requestID);
}

void AIEditingStore::importPicture(const std::shared_ptr<Job>& job, const MediaAsset& asset) {
    std::shared_ptr<StudioStore> window = job->window.lock();
    if (!isCurrent(*job, window.get())) return;
    lastInstruction = job->prompt;
    // Starts from the window's present project, not the job's copy, so edits made during the
    // request are kept.
    StudioProject edited = *window->project;
    edited.assets.push_back(asset);
    // One undo step that removes the asset again.
    window->applyDocumentEdit(std::move(edited));
    window->selectedAsset = asset.id;
    window->libraryVisible = true;
    appendMessage(std::string(label(job->provider)), kAIPictureAddedMessage);
}

void AIEditingStore::finishRequest(const Uuid& id) {
    // A late job must not end a newer one: if A was cancelled and B is running, A's call stops
    // here and B stays marked as running.
    if (requestID_ != id) return;
    running = false;
    job_.reset();
}

// Another window may have written the file since this one read it: changes start from the file,
// so that they never drop that window's skills.
std::vector<AIEditingSkill> AIEditingStore::currentSkills() const {
    try {
        return loadSkills(skillsURL_);
    } catch (...) {
        return *skills;
    }
}

void AIEditingStore::saveSkill(const AIEditingSkill& skill) {
    if (skillsLoadFailed) throw StudioError(kAISkillSaveBlockedMessage);
    auto list = currentSkills();
    auto it = std::find_if(list.begin(), list.end(), [&](const AIEditingSkill& s) { return s.id == skill.id; });
    // A known id is replaced in its place and a new one goes to the end. A 41st skill is refused
    // by writeSkills, before the published list changes.
    if (it != list.end())
        *it = skill;
    else
        list.push_back(skill);
    writeSkills(list, skillsURL_);
    skills = std::move(list);
    notice = "‘" + skill.name + "’ 스킬 저장";
}

void AIEditingStore::deleteSkill(const Uuid& id) {
    if (skillsLoadFailed) throw StudioError(kAISkillDeleteBlockedMessage);
    auto list = currentSkills();
    // Deleting every skill writes an empty list. The file then exists, so the built-in skills do
    // not return on the next load.
    std::erase_if(list, [&](const AIEditingSkill& s) { return s.id == id; });
    writeSkills(list, skillsURL_);
    skills = std::move(list);
}

void AIEditingStore::toggleSkill(const Uuid& id) {
    // Flips the state found in the file, which may differ from the one published here if another
    // window changed it. An unknown id changes nothing.
    for (const AIEditingSkill& s : currentSkills()) {
        if (s.id != id) continue;
        AIEditingSkill flipped = s;
        flipped.enabled = !flipped.enabled;
        saveSkill(flipped);
        return;
    }
}

void AIEditingStore::saveLastInstructionAsSkill() {
    if (!lastInstruction) throw StudioError(kAINothingToSaveMessage);
    // The first 32 characters become the name, within the limit of 80. The instruction itself may
    // be too long: a prompt of 7,000 characters can be sent, but validateSkills refuses it above
    // 6,000.
    saveSkill(AIEditingSkill{Uuid::random(), graphemePrefix(*lastInstruction, 32), *lastInstruction, true,
                             kUserSkillSource});
}

}  // namespace kavri
