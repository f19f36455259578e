#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Workspace/EditorShortcuts.hpp"

namespace kavri {

using EditorShortcutBindings = std::map<EditorShortcutAction, EditorKeyBinding>;

// The user's keyboard shortcuts for the whole application: one binding per action, or none for
// an unassigned action. Loading carries older stored forms forward; every set accepted passes
// validation (form, reserved combinations, duplicates). For the main thread only.
class EditorShortcutSettings {
public:
    static constexpr const char* kStoredKey = "editorShortcuts.v2";
    static constexpr const char* kKnownActionsKey = "editorShortcuts.knownActions.v3";
    static constexpr const char* kLegacyBackupKey = "editorShortcuts.legacyBackup.v1";
    // Where a stored set that could not be used is kept, exactly as it was found.
    static constexpr const char* kRejectedBackupKey = "editorShortcuts.rejectedBackup.v2";
    static constexpr const char* kLegacyKeyPrefix = "shortcut.";

    static constexpr const char* kNewToolsMessage =
        "새 타임라인 편집 도구를 추가했습니다. 기존 설정은 유지하며, 사용 중인 키와 겹치는 새 명령은 미지정으로 남깁니다.";
    static constexpr const char* kLegacyMessage =
        "이전 기본값은 Premiere 기반으로 갱신했습니다. 직접 변경한 키는 유지하고 겹친 새 기본값은 미지정으로 "
        "남겼습니다. 표준 명령과 충돌하는 이전 값은 백업만 보관합니다.";
    static constexpr const char* kRejectedMessage =
        "저장된 단축키 설정을 읽을 수 없어 기본값으로 되돌렸습니다. 이전 설정은 백업해 두었습니다.";

    // Loads, migrates and saves: afterwards `bindings` is valid and the stored form is current.
    explicit EditorShortcutSettings(UserDefaults& preferences);

    Published<EditorShortcutBindings> bindings;
    // A notice from loading that older settings were carried forward; empty otherwise.
    const std::string& migrationMessage() const { return migrationMessage_; }

    // Normalises and validates the set; on success publishes and saves it and answers nothing,
    // otherwise answers the Korean message and changes nothing.
    std::optional<std::string> apply(const EditorShortcutBindings& proposed);
    void save();

    // The action bound to exactly this key and these modifiers.
    std::optional<EditorShortcutAction> action(const std::string& key, ShortcutModifiers modifiers) const;

    static std::optional<std::string> validate(const EditorShortcutBindings& proposed);
    static const EditorShortcutBindings& defaultBindings();
    // Combinations the window system or the application's own commands use.
    static const std::set<EditorKeyBinding>& reservedBindings();
    // White space trimmed at both ends, lower-cased.
    static std::string normalizedKey(const std::string& key);

private:
    void loadStored(const Json& stored);
    void loadLegacy();

    UserDefaults& preferences_;
    std::string migrationMessage_;
};

}  // namespace kavri
