#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// The editor actions that can carry a keyboard shortcut, in the order every list of them uses:
// the settings list, validation, and lookups (the first match in this order wins).
enum class EditorShortcutAction {
    exportMovie,
    split,
    keyframe,
    compare,
    playPause,
    shuttleBack,
    stop,
    shuttleForward,
    frameBack,
    frameForward,
    fiveFramesBack,
    fiveFramesForward,
    previousCut,
    nextCut,
    sequenceStart,
    sequenceEnd,
    selectionTool,
    razorTool,
    zoomIn,
    zoomOut,
    fitSequence,
    rippleTrimPrevious,
    rippleTrimNext,
    rippleTool,
    rollingTool,
    slipTool,
    slideTool,
    handTool,
    zoomTool,
    linkClips,
    deleteClip,
    toggleSnapping,
    textTool,
    sourceIn,
    sourceOut,
    clearSourceRange,
};
inline constexpr std::size_t kEditorShortcutActionCount = 36;
const std::array<EditorShortcutAction, kEditorShortcutActionCount>& allEditorShortcutActions();

// The stored name ("export", "split", …); names are case-sensitive.
std::string_view rawValue(EditorShortcutAction action);
std::optional<EditorShortcutAction> editorShortcutAction(std::string_view raw);

// The modifier keys of a binding, as bits. Command is the Ctrl key and control the Meta (Super)
// key on this system; the stored bits are those of the settings file format.
struct ShortcutModifiers {
    std::int64_t raw = 0;

    static constexpr std::int64_t command = 1;
    static constexpr std::int64_t shift = 2;
    static constexpr std::int64_t option = 4;
    static constexpr std::int64_t control = 8;

    bool contains(std::int64_t member) const { return (raw & member) == member; }
    // "Ctrl+", "Alt+", "Shift+", "Meta+" for the members present, in that order.
    std::string symbolText() const;
    friend bool operator==(const ShortcutModifiers&, const ShortcutModifiers&) = default;
    friend auto operator<=>(const ShortcutModifiers&, const ShortcutModifiers&) = default;
};
void to_json(Json& j, const ShortcutModifiers& v);
void from_json(const Json& j, ShortcutModifiers& v);

// Which key and which modifiers trigger an action. The key is one lower-case visible ASCII
// character or one of the special names "space", "left", "right", "up", "down", "home", "end",
// "delete".
struct EditorKeyBinding {
    std::string key;
    ShortcutModifiers modifiers;

    // The modifiers' text followed by the key's: "Ctrl+K", "Shift+←", "⌦", "Alt+X".
    std::string displayText() const;
    // The key as a menu key sequence names it ("K", "Space", "Left", "Del", "="), without the
    // modifiers; absent for an empty key or one of several characters.
    std::optional<std::string> keyEquivalent() const;
    // The whole binding in the portable text of a menu key sequence ("Ctrl+Shift+K"); absent
    // when keyEquivalent is.
    std::optional<std::string> keySequenceText() const;

    friend bool operator==(const EditorKeyBinding&, const EditorKeyBinding&) = default;
    friend auto operator<=>(const EditorKeyBinding&, const EditorKeyBinding&) = default;
};
void to_json(Json& j, const EditorKeyBinding& v);
void from_json(const Json& j, EditorKeyBinding& v);

std::string_view title(EditorShortcutAction action);
EditorKeyBinding defaultBinding(EditorShortcutAction action);
bool isTimelineAction(EditorShortcutAction action);
bool isSourceAction(EditorShortcutAction action);
// The source monitor performs the action itself while its window is active.
bool isSourceMonitorAction(EditorShortcutAction action);
// An auto-repeated key press still performs the action.
bool allowsKeyRepeat(EditorShortcutAction action);

bool isSpecialKeyName(std::string_view key);
// Exactly one character, visible ASCII (33…126).
bool isVisibleAsciiCharacter(std::string_view key);

// What a key press says about itself, taken from the window system's event.
struct KeyPressFacts {
    // returnKey is Return or keypad Enter, which apply the photo crop and have no binding.
    enum class Special { none, space, left, right, up, down, home, end, forwardDelete, backspace, returnKey };
    // The character the key types without modifiers other than shift (UTF-8); may be empty.
    std::string characters;
    Special special = Special::none;
    // The X11 key code of the physical key (evdev code + 8), 0 when unknown: with a non-Latin
    // input source active the key still means its US-layout character.
    std::uint32_t physicalKeyCode = 0;
    ShortcutModifiers modifiers;
};

// The binding a key press means: a special key wins over the typed character; a typed visible
// ASCII character (lower-cased) comes next; then the US-layout character of the physical key.
// Absent for keys that are none of these (Return, Tab, Escape).
std::optional<EditorKeyBinding> keyBinding(const KeyPressFacts& press);

}  // namespace kavri
