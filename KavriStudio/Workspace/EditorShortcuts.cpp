/*
 * Holds one table of editor actions with their stored names, menu titles, default keys and flags,
 * and turns key presses and stored JSON into bindings. The property functions read a single row
 * picked by the action's enum value, while editorShortcutAction searches the rows by stored name.
 * A binding pairs a key name with modifier bits, and keyBinding reduces a window-system event to
 * the same form as defaultBinding, so the two compare with ==. A second table gives special keys
 * their display and menu-sequence names. The tables are constant, so nothing here depends on call
 * order.
 */
#include "Workspace/EditorShortcuts.hpp"

#include <algorithm>
#include <cctype>

namespace kavri {
namespace {

using A = EditorShortcutAction;
using M = ShortcutModifiers;

// The text fields view string literals, so the views that rawValue and title hand out stay valid
// for the whole run. key and modifiers form the default binding; the four flags answer
// isTimelineAction, isSourceAction, isSourceMonitorAction and allowsKeyRepeat.
struct ActionRow {
    A action;
    std::string_view raw;
    std::string_view title;
    std::string_view key;
    std::int64_t modifiers;
    bool timeline, source, monitor, repeat;
};

// Rows must stand in the order of the EditorShortcutAction enumerators, because row() uses the
// enum value as the index: a row inserted out of order shifts the title, key and flags of those
// after it. The array size rejects extra rows but fills missing ones with empty values. One key
// may serve several actions through different modifiers: "k" splits with command, adds a keyframe
// with option and stops the shuttle with none.
constexpr ActionRow kRows[kEditorShortcutActionCount] = {
    {A::exportMovie, "export", "내보내기", "m", M::command, false, false, false, false},
    {A::split, "split", "재생 헤드에서 선택 클립 분할", "k", M::command, true, false, false, false},
    {A::keyframe, "keyframe", "키프레임 추가", "k", M::option, true, false, false, false},
    {A::compare, "compare", "원본 비교", "\\", M::command, false, false, false, false},
    {A::playPause, "playPause", "재생 / 일시 정지", "space", 0, true, false, true, false},
    {A::shuttleBack, "shuttleBack", "역방향 셔틀", "j", 0, true, false, true, false},
    {A::stop, "stop", "셔틀 정지", "k", 0, true, false, true, false},
    {A::shuttleForward, "shuttleForward", "정방향 셔틀", "l", 0, true, false, true, false},
    {A::frameBack, "frameBack", "이전 프레임", "left", 0, true, false, true, true},
    {A::frameForward, "frameForward", "다음 프레임", "right", 0, true, false, true, true},
    {A::fiveFramesBack, "fiveFramesBack", "5프레임 이전", "left", M::shift, true, false, true, true},
    {A::fiveFramesForward, "fiveFramesForward", "5프레임 다음", "right", M::shift, true, false, true, true},
    {A::previousCut, "previousCut", "이전 편집점", "up", 0, true, false, false, false},
    {A::nextCut, "nextCut", "다음 편집점", "down", 0, true, false, false, false},
    {A::sequenceStart, "sequenceStart", "시퀀스 처음", "home", 0, true, false, true, false},
    {A::sequenceEnd, "sequenceEnd", "시퀀스 끝", "end", 0, true, false, true, false},
    {A::selectionTool, "selectionTool", "선택 도구", "v", 0, false, false, false, false},
    {A::razorTool, "razorTool", "면도날 도구", "c", 0, true, false, false, false},
    {A::zoomIn, "zoomIn", "타임라인 확대", "=", 0, true, false, false, true},
    {A::zoomOut, "zoomOut", "타임라인 축소", "-", 0, true, false, false, true},
    {A::fitSequence, "fitSequence", "시퀀스에 맞춤", "\\", 0, true, false, false, false},
    {A::rippleTrimPrevious, "rippleTrimPrevious", "재생 헤드 앞 리플 트림", "q", 0, true, false, false, false},
    {A::rippleTrimNext, "rippleTrimNext", "재생 헤드 뒤 리플 트림", "w", 0, true, false, false, false},
    {A::rippleTool, "rippleTool", "리플 편집 도구", "b", 0, true, false, false, false},
    {A::rollingTool, "rollingTool", "롤링 편집 도구", "n", 0, true, false, false, false},
    {A::slipTool, "slipTool", "슬립 도구", "y", 0, true, false, false, false},
    {A::slideTool, "slideTool", "슬라이드 도구", "u", 0, true, false, false, false},
    {A::handTool, "handTool", "손 도구", "h", 0, false, false, false, false},
    {A::zoomTool, "zoomTool", "확대 도구", "z", 0, false, false, false, false},
    {A::linkClips, "linkClips", "영상·오디오 연결 / 해제", "l", M::command, true, false, false, false},
    {A::deleteClip, "deleteClip", "선택 레이어·클립 삭제", "delete", 0, false, false, false, false},
    {A::toggleSnapping, "toggleSnapping", "타임라인 스냅 켜기 / 끄기", "s", 0, true, false, false, false},
    {A::textTool, "textTool", "텍스트 · 자막", "t", 0, true, false, false, false},
    {A::sourceIn, "sourceIn", "소스 시작점 표시", "i", 0, true, true, true, false},
    {A::sourceOut, "sourceOut", "소스 끝점 표시", "o", 0, true, true, true, false},
    {A::clearSourceRange, "clearSourceRange", "소스 범위 지우기", "x", M::option, true, true, true, false},
};

// There is no bounds check: the action must be one of the declared enumerators, such as split,
// whose value 1 picks the second row.
const ActionRow& row(A action) { return kRows[static_cast<std::size_t>(action)]; }

struct SpecialKey {
    std::string_view name;
    std::string_view display;
    std::string_view sequence;  // the key's name in a menu key sequence's portable text
};
constexpr SpecialKey kSpecialKeys[] = {
    {"space", "Space", "Space"}, {"left", "←", "Left"}, {"right", "→", "Right"}, {"up", "↑", "Up"},
    {"down", "↓", "Down"},       {"home", "Home", "Home"}, {"end", "End", "End"}, {"delete", "⌦", "Del"},
};

// The pointer leads into the constant table, so callers may keep it; null means the name is not a
// special one. The match is exact, so "Space" finds nothing.
const SpecialKey* specialKey(std::string_view name) {
    for (const SpecialKey& key : kSpecialKeys)
        if (key.name == name) return &key;
    return nullptr;
}

// The US-layout character of each character key, by X11 key code (evdev code + 8).
struct PhysicalKey {
    std::uint32_t code;
    char key;
};
// keyBinding consults these codes only when the typed text is no visible ASCII character. Code 0,
// an unknown key, has no entry and so matches nothing.
constexpr PhysicalKey kUsLayout[] = {
    {10, '1'},  {11, '2'},  {12, '3'},  {13, '4'},  {14, '5'},  {15, '6'},  {16, '7'},  {17, '8'},  {18, '9'},
    {19, '0'},  {20, '-'},  {21, '='},  {24, 'q'},  {25, 'w'},  {26, 'e'},  {27, 'r'},  {28, 't'},  {29, 'y'},
    {30, 'u'},  {31, 'i'},  {32, 'o'},  {33, 'p'},  {34, '['},  {35, ']'},  {38, 'a'},  {39, 's'},  {40, 'd'},
    {41, 'f'},  {42, 'g'},  {43, 'h'},  {44, 'j'},  {45, 'k'},  {46, 'l'},  {47, ';'},  {48, '\''}, {49, '`'},
    {51, '\\'}, {52, 'z'},  {53, 'x'},  {54, 'c'},  {55, 'v'},  {56, 'b'},  {57, 'n'},  {58, 'm'},  {59, ','},
    {60, '.'},  {61, '/'},
};

std::string upperAscii(std::string text) {
    // toupper is undefined for negative values other than EOF, which a plain char holding a
    // non-ASCII byte can be, hence the cast through unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

const std::array<EditorShortcutAction, kEditorShortcutActionCount>& allEditorShortcutActions() {
    // Built on the first call and kept, so the returned reference stays valid; the initialization
    // of a local static is thread-safe. Taking the actions from kRows keeps this list in the
    // table's order.
    static const auto all = [] {
        std::array<EditorShortcutAction, kEditorShortcutActionCount> actions{};
        for (std::size_t i = 0; i < actions.size(); ++i) actions[i] = kRows[i].action;
        return actions;
    }();
    return all;
}

std::string_view rawValue(EditorShortcutAction action) { return row(action).raw; }

std::optional<EditorShortcutAction> editorShortcutAction(std::string_view raw) {
    for (const ActionRow& r : kRows)
        if (r.raw == raw) return r.action;
    return std::nullopt;
}

std::string_view title(EditorShortcutAction action) { return row(action).title; }

EditorKeyBinding defaultBinding(EditorShortcutAction action) {
    // For split this gives key "k" with modifiers 1, for fiveFramesBack "left" with 2.
    return {std::string(row(action).key), {row(action).modifiers}};
}

bool isTimelineAction(EditorShortcutAction action) { return row(action).timeline; }
bool isSourceAction(EditorShortcutAction action) { return row(action).source; }
bool isSourceMonitorAction(EditorShortcutAction action) { return row(action).monitor; }
bool allowsKeyRepeat(EditorShortcutAction action) { return row(action).repeat; }

bool isSpecialKeyName(std::string_view key) { return specialKey(key) != nullptr; }

bool isVisibleAsciiCharacter(std::string_view key) {
    // The size test comes first so that an empty key is never indexed. The space character (32)
    // falls outside the range and is bound by its name instead; a non-ASCII character takes
    // several UTF-8 bytes and fails on size.
    return key.size() == 1 && static_cast<unsigned char>(key[0]) >= 33 && static_cast<unsigned char>(key[0]) <= 126;
}

std::string ShortcutModifiers::symbolText() const {
    std::string text;
    if (contains(command)) text += "Ctrl+";
    if (contains(option)) text += "Alt+";
    if (contains(shift)) text += "Shift+";
    if (contains(control)) text += "Meta+";
    return text;
}

void to_json(Json& j, const ShortcutModifiers& v) { j = v.raw; }
// Takes the number as stored, without masking; contains looks only at the bits it is asked for,
// while == compares the whole number.
void from_json(const Json& j, ShortcutModifiers& v) { v.raw = json::decode<std::int64_t>(j); }

std::string EditorKeyBinding::displayText() const {
    // The special name is looked up first, since upper-casing it would show "LEFT" instead of the
    // arrow.
    const SpecialKey* special = specialKey(key);
    return modifiers.symbolText() + (special ? std::string(special->display) : upperAscii(key));
}

std::optional<std::string> EditorKeyBinding::keyEquivalent() const {
    // Special names are several characters long, so they must be resolved before the length test,
    // which would reject them.
    if (const SpecialKey* special = specialKey(key)) return std::string(special->sequence);
    if (key.size() != 1) return std::nullopt;
    return upperAscii(key);
}

std::optional<std::string> EditorKeyBinding::keySequenceText() const {
    std::optional<std::string> equivalent = keyEquivalent();
    if (!equivalent) return std::nullopt;
    // "+" and "," would read as separators of the sequence text; Qt names them.
    if (*equivalent == "+") *equivalent = "Plus";
    if (*equivalent == ",") *equivalent = "Comma";
    // Key "," with modifiers 3 (command and shift) becomes "Ctrl+Shift+Comma".
    return modifiers.symbolText() + *equivalent;
}

void to_json(Json& j, const EditorKeyBinding& v) { j = Json{{"key", v.key}, {"modifiers", v.modifiers.raw}}; }
void from_json(const Json& j, EditorKeyBinding& v) {
    json::requireObject(j);
    v.key = json::required<std::string>(j, "key");
    v.modifiers = json::required<ShortcutModifiers>(j, "modifiers");
}

std::optional<EditorKeyBinding> keyBinding(const KeyPressFacts& press) {
    using S = KeyPressFacts::Special;
    std::string key;
    switch (press.special) {
    case S::space: key = "space"; break;
    case S::left: key = "left"; break;
    case S::right: key = "right"; break;
    case S::up: key = "up"; break;
    case S::down: key = "down"; break;
    case S::home: key = "home"; break;
    case S::end: key = "end"; break;
    // Both delete keys become "delete", so a binding such as deleteClip's default answers to
    // either.
    case S::forwardDelete:
    case S::backspace: key = "delete"; break;
    // Leaves before the typed text or the key code is looked at.
    case S::returnKey: return std::nullopt;
    case S::none: break;
    }
    if (key.empty()) {
        std::string typed = press.characters;
        // Lower-cases ASCII bytes only; the bytes of a multi-byte UTF-8 character pass unchanged.
        // Shift+K arrives as "K" and becomes "k", with shift still recorded in the modifiers.
        std::transform(typed.begin(), typed.end(), typed.begin(),
                       [](unsigned char c) { return c < 128 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
        if (isVisibleAsciiCharacter(typed)) {
            key = typed;
        } else {
            // Reached for empty or non-ASCII text: with a Korean layout the key with code 45 types
            // "ㅏ", three bytes in UTF-8, and still yields "k".
            for (const PhysicalKey& physical : kUsLayout)
                if (physical.code == press.physicalKeyCode) key = std::string(1, physical.key);
        }
    }
    if (key.empty()) return std::nullopt;
    // 15 is the sum of the four modifier bits (1 + 2 + 4 + 8). Other bits are dropped because ==
    // on bindings compares the raw number: 17 becomes 1, plain command.
    return EditorKeyBinding{key, {press.modifiers.raw & 15}};
}

}  // namespace kavri
