/*
 * Loads, checks, looks up and stores the key bindings. The constructor takes one of two paths: a
 * stored text that parses and decodes goes to `loadStored`, anything else to `loadLegacy`, and
 * both end in `save`. Later edits enter through `apply`, which publishes a set only after
 * `validate` finds nothing to object to. Stored sets, legacy keys and edits all pass through
 * `normalizedKey`, so that comparisons work on trimmed, lower-case keys.
 */
#include "Workspace/EditorShortcutSettings.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace kavri {
namespace {

using A = EditorShortcutAction;
using M = ShortcutModifiers;

// Actions added after the first stored sets were written; a set that predates them gets their
// defaults where the keys are free.
constexpr A kNewerActions[] = {A::rippleTrimPrevious, A::rippleTrimNext, A::rippleTool, A::rollingTool,
                               A::slipTool,           A::slideTool,      A::handTool,   A::zoomTool,
                               A::linkClips,          A::deleteClip,     A::toggleSnapping, A::textTool,
                               A::sourceIn,           A::sourceOut,      A::clearSourceRange};

// The single keys of the first stored generation (command implied), with their old defaults.
struct LegacyAction {
    A action;
    // Compared with the lower-cased stored value; a match counts as unchanged, and the action
    // takes today's default instead.
    const char* oldDefault;
};
constexpr LegacyAction kLegacyActions[] = {{A::exportMovie, "e"}, {A::split, "b"}, {A::keyframe, "k"}, {A::compare, "\\"}};

bool keyHasValidForm(const std::string& key) { return isSpecialKeyName(key) || isVisibleAsciiCharacter(key); }

std::string lowerAscii(std::string text) {
    // The cast to unsigned char is required: `std::tolower` is undefined for negative values,
    // which bytes of non-ASCII text can be where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Shift with the "=" key types "+": both mean one key.
EditorKeyBinding comparisonKey(const EditorKeyBinding& binding) {
    // Only Shift alone is folded; "+" with Shift and Command is compared as it stands.
    if (binding.key == "+" && binding.modifiers.raw == M::shift) return {"=", {}};
    return binding;
}

EditorShortcutBindings normalized(const EditorShortcutBindings& bindings) {
    EditorShortcutBindings result;
    for (const auto& [action, binding] : bindings)
        result[action] = {EditorShortcutSettings::normalizedKey(binding.key), binding.modifiers};
    return result;
}

}  // namespace

// The preferences are held by reference and must outlive this object.
EditorShortcutSettings::EditorShortcutSettings(UserDefaults& preferences) : preferences_(preferences) {
    std::optional<Json> stored;
    if (std::optional<std::string> text = preferences_.get<std::string>(kStoredKey); text && text->size() < 1'000'000) {
        try {
            Json parsed = json::parse(*text);
            if (parsed.is_object()) {
                // Decoded only for the exception: one bad value rejects the whole set, even under
                // an unknown name. `loadStored` decodes again outside any try, so this check has
                // to come first.
                for (const auto& [name, value] : parsed.items()) (void)json::decode<EditorKeyBinding>(value);
                stored = std::move(parsed);
            }
        } catch (const std::exception&) {
            stored.reset();
        }
    }
    if (!stored) {
        // Something stored that cannot be read is kept aside before the defaults replace it.
        if (std::optional<Json> unreadable = preferences_.value(kStoredKey)) {
            preferences_.setValue(kRejectedBackupKey, *unreadable);
            migrationMessage_ = kRejectedMessage;
        }
        loadLegacy();
    } else {
        loadStored(*stored);
    }
    // Must come last, since loading still reads the old set and the old list of known actions that
    // this overwrites.
    save();
}

void EditorShortcutSettings::loadStored(const Json& stored) {
    EditorShortcutBindings decoded;
    for (const auto& [name, value] : stored.items()) {
        std::optional<A> action = editorShortcutAction(name);
        // Names that match no action are skipped, so they are gone once the constructor saves.
        if (!action) continue;
        EditorKeyBinding binding = json::decode<EditorKeyBinding>(value);
        decoded[*action] = {normalizedKey(binding.key), binding.modifiers};
    }
    // A message means the set is invalid. Its text is dropped here, and the whole set gives way to
    // the defaults, not just the offending entry.
    if (validate(decoded)) {
        preferences_.setValue(kRejectedBackupKey, preferences_.value(kStoredKey).value_or(Json(nullptr)));
        migrationMessage_ = kRejectedMessage;
        decoded = defaultBindings();
    }
    // An action that is listed as known but absent from the stored set was left unassigned, and it
    // stays so. Without a list, each newer action missing from the set counts as new.
    std::vector<std::string> known = preferences_.get<std::vector<std::string>>(kKnownActionsKey).value_or(std::vector<std::string>{});
    bool sawNewAction = false;
    for (A action : kNewerActions) {
        std::string raw(rawValue(action));
        if (std::find(known.begin(), known.end(), raw) != known.end() || stored.contains(raw)) continue;
        sawNewAction = true;
        EditorKeyBinding fallback = defaultBinding(action);
        // If another action holds the default, the new one stays unassigned; `save` then lists it
        // as known, so it is not tried again at the next start.
        bool taken = std::any_of(decoded.begin(), decoded.end(), [&](const auto& entry) { return entry.second == fallback; });
        if (!taken) decoded[action] = fallback;
    }
    bindings.setQuietly(std::move(decoded));
    // A notice about a rejected set takes precedence over this one.
    if (sawNewAction && migrationMessage_.empty()) migrationMessage_ = kNewToolsMessage;
}

void EditorShortcutSettings::loadLegacy() {
    EditorShortcutBindings result = defaultBindings();
    Json backup = Json::object();
    std::vector<std::pair<A, std::string>> changes;
    for (const LegacyAction& legacy : kLegacyActions) {
        std::string raw(rawValue(legacy.action));
        std::optional<std::string> value = preferences_.get<std::string>(kLegacyKeyPrefix + raw);
        if (!value) continue;
        // The backup keeps the value as found, before lower-casing, and includes values that are
        // not carried over.
        backup[raw] = *value;
        std::string lowered = lowerAscii(*value);
        // For split, a stored "B" equals the old default "b" and is no change, while "j" becomes
        // Command with J.
        if (lowered != legacy.oldDefault) changes.emplace_back(legacy.action, lowered);
    }
    for (const auto& [action, value] : changes) {
        EditorKeyBinding binding{normalizedKey(value), {M::command}};
        if (!keyHasValidForm(binding.key) || reservedBindings().contains(binding)) continue;
        // The user's key wins: any other action holding it loses its binding, be it a default or
        // an earlier change from this loop. `erase` returns the next position, as the erased
        // iterator may not be advanced.
        for (auto it = result.begin(); it != result.end();) {
            if (it->first != action && it->second == binding)
                it = result.erase(it);
            else
                ++it;
        }
        result[action] = binding;
    }
    bindings.setQuietly(std::move(result));
    if (!backup.empty()) {
        preferences_.setValue(kLegacyBackupKey, backup);
        migrationMessage_ = kLegacyMessage;
    }
}

void EditorShortcutSettings::save() {
    try {
        Json object = Json::object();
        for (const auto& [action, binding] : *bindings) object[std::string(rawValue(action))] = json::encode(binding);
        // The set is stored as JSON text inside a string, the form the constructor reads back and
        // parses.
        preferences_.setValue(kStoredKey, Json(json::writeCompact(object)));
    } catch (const std::exception&) {  // the previous stored set stays
    }
    std::vector<std::string> known;
    // Lists unassigned actions too; that is how `loadStored` tells a cleared action from a new
    // one.
    for (A action : allEditorShortcutActions()) known.emplace_back(rawValue(action));
    preferences_.set(kKnownActionsKey, known);
}

std::optional<std::string> EditorShortcutSettings::apply(const EditorShortcutBindings& proposed) {
    EditorShortcutBindings result = normalized(proposed);
    if (std::optional<std::string> message = validate(result)) return message;
    // Assigned before `save`, which writes whatever `bindings` holds.
    bindings = std::move(result);
    save();
    return std::nullopt;
}

std::optional<EditorShortcutAction> EditorShortcutSettings::action(const std::string& key, ShortcutModifiers modifiers) const {
    // The key is compared as given, so callers pass it in normalised form: "B" does not find "b".
    const EditorKeyBinding wanted{key, modifiers};
    for (A candidate : allEditorShortcutActions()) {
        auto found = bindings->find(candidate);
        if (found != bindings->end() && found->second == wanted) return candidate;
    }
    auto boundTo = [&](A candidate, const EditorKeyBinding& binding) {
        auto found = bindings->find(candidate);
        return found != bindings->end() && found->second == binding;
    };
    // Exact matches were tried first, so these two extras never override a binding of their own.
    // They work only while the action keeps the plain key: Control with delete follows
    // `deleteClip` on "delete", and Shift with "+" or "=" follows `zoomIn` on "=".
    if (key == "delete" && modifiers.raw == M::control && boundTo(A::deleteClip, {"delete", {}})) return A::deleteClip;
    if ((key == "+" || key == "=") && modifiers.raw == M::shift && boundTo(A::zoomIn, {"=", {}})) return A::zoomIn;
    return std::nullopt;
}

std::optional<std::string> EditorShortcutSettings::validate(const EditorShortcutBindings& proposed) {
    std::map<EditorKeyBinding, A> seen;
    for (A action : allEditorShortcutActions()) {
        auto found = proposed.find(action);
        if (found == proposed.end()) continue;
        // Normalised again because callers may pass a raw set directly.
        EditorKeyBinding binding{normalizedKey(found->second.key), found->second.modifiers};
        // The range 0 to 15 admits just the four lowest modifier bits.
        if (!keyHasValidForm(binding.key) || binding.modifiers.raw < 0 || binding.modifiers.raw > 15)
            return std::string(title(action)) + ": 영문·숫자·기호 한 글자 또는 space/left/right/up/down/home/end를 입력하세요.";
        if (reservedBindings().contains(binding))
            return binding.displayText() + "는 표준 명령 또는 작업 공간 전환에 사용됩니다.";
        // `emplace` leaves an existing entry alone, so on a clash `earlier` names the first
        // holder. Plain "=" on one action and Shift with "+" on another clash here.
        auto [earlier, inserted] = seen.emplace(comparisonKey(binding), action);
        if (!inserted)
            return binding.displayText() + ": ‘" + std::string(title(earlier->second)) + "’과 ‘" + std::string(title(action)) +
                   "’이 겹칩니다.";
    }
    return std::nullopt;
}

const EditorShortcutBindings& EditorShortcutSettings::defaultBindings() {
    // Built once, on first use; callers that want to edit the set take a copy.
    static const EditorShortcutBindings defaults = [] {
        EditorShortcutBindings all;
        for (A action : allEditorShortcutActions()) all[action] = defaultBinding(action);
        return all;
    }();
    return defaults;
}

const std::set<EditorKeyBinding>& EditorShortcutSettings::reservedBindings() {
    // Lookups are exact, modifiers included: Command with O is reserved, Command and Shift with O
    // is not.
    static const std::set<EditorKeyBinding> reserved = [] {
        std::set<EditorKeyBinding> set;
        for (const char* key : {"o", "i", "s", "z", "q", "w", "h", "c", "v", "x", "a", "n", ",", "1", "2", "3", "4"})
            set.insert({key, {M::command}});
        for (const char* key : {"s", "z", "h", "p"}) set.insert({key, {M::command | M::shift}});
        set.insert({"z", {M::control}});
        set.insert({"z", {M::control | M::shift}});
        return set;
    }();
    return reserved;
}

std::string EditorShortcutSettings::normalizedKey(const std::string& key) {
    auto isSpace = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t first = 0, last = key.size();
    while (first < last && isSpace(static_cast<unsigned char>(key[first]))) ++first;
    while (last > first && isSpace(static_cast<unsigned char>(key[last - 1]))) --last;
    // " B " becomes "b"; a key of nothing but white space becomes empty, so the space bar has to
    // be given by name.
    return lowerAscii(key.substr(first, last - first));
}

}  // namespace kavri
