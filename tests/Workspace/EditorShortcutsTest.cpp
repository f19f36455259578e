/*
 * Checks editor shortcuts from a raw key press to the decision whether an action may run. A press
 * becomes a binding, a settings object holds one binding for each assigned action, and a context
 * says which actions the current window state allows. Constructing the settings already loads,
 * migrates and writes back to the defaults, so many tests build a second object on the same
 * defaults to see what the next start would do. Changes go through apply, which accepts or refuses
 * a whole set. Lookup expects keys in the normalised form that key presses and apply produce.
 */
#include <gtest/gtest.h>

#include <set>

#include "Workspace/EditorShortcutContext.hpp"
#include "Workspace/EditorShortcutSettings.hpp"
#include "Workspace/EditorShortcuts.hpp"

namespace kavri {
namespace {

using A = EditorShortcutAction;
using M = ShortcutModifiers;
using S = KeyPressFacts::Special;

// The key is kept exactly as given, so bind("K") and bind("k") differ until something normalises
// them. Zero means no modifiers.
EditorKeyBinding bind(std::string key, std::int64_t modifiers = 0) { return {std::move(key), {modifiers}}; }

TEST(EditorShortcuts, EveryActionHasItsNameAndNoTwoDefaultsCollide) {
    std::set<EditorKeyBinding> defaults;
    std::size_t notTimeline = 0;
    for (A action : allEditorShortcutActions()) {
        SCOPED_TRACE(std::string(rawValue(action)));
        // The raw name must lead back to the same action, since stored sets use these names as
        // keys.
        EXPECT_EQ(editorShortcutAction(rawValue(action)), action);
        EXPECT_FALSE(title(action).empty());
        // Insertion fails if an earlier action already has the same key and modifiers, and the
        // trace names the second of the two.
        EXPECT_TRUE(defaults.insert(defaultBinding(action)).second);
        notTimeline += !isTimelineAction(action);
    }
    EXPECT_EQ(notTimeline, 6u);
    // The raw name differs from the enumerator here, so code that reads or writes stored sets must
    // go through rawValue.
    EXPECT_EQ(rawValue(A::exportMovie), "export");
    // Names match by exact case; "Split" is not an action although "split" is.
    EXPECT_EQ(editorShortcutAction("Split"), std::nullopt);
    EXPECT_EQ(defaultBinding(A::split), bind("k", M::command));
    EXPECT_EQ(defaultBinding(A::clearSourceRange), bind("x", M::option));
    EXPECT_TRUE(allowsKeyRepeat(A::zoomIn));
    EXPECT_FALSE(allowsKeyRepeat(A::shuttleForward));
    EXPECT_TRUE(isSourceMonitorAction(A::playPause));
    EXPECT_FALSE(isSourceMonitorAction(A::previousCut));
}

TEST(EditorShortcuts, DisplayTextsAndMenuKeySequences) {
    struct Case { EditorKeyBinding binding; const char* display; std::optional<std::string> sequence; };
    // The display text may use symbols, while the key sequence needs names: ← becomes Left and ⌦
    // becomes Del. A plus key is spelled Plus because + already separates the parts. The command
    // bit reads as Ctrl, option as Alt and control as Meta. A key that is neither one character
    // nor a known name has no sequence, though it can still be displayed.
    for (const Case& c : {Case{bind("k", M::command), "Ctrl+K", "Ctrl+K"},
                          Case{bind("left", M::shift), "Shift+←", "Shift+Left"},
                          Case{bind("delete"), "⌦", "Del"},
                          Case{bind("x", M::option), "Alt+X", "Alt+X"},
                          Case{bind("="), "=", "="},
                          Case{bind("a", M::command | M::shift), "Ctrl+Shift+A", "Ctrl+Shift+A"},
                          Case{bind("home", M::control | M::option), "Alt+Meta+Home", "Alt+Meta+Home"},
                          Case{bind("+", M::shift), "Shift++", "Shift+Plus"},
                          Case{bind("xy"), "XY", std::nullopt},
                          Case{bind(""), "", std::nullopt}}) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(c.binding.displayText(), c.display);
        EXPECT_EQ(c.binding.keySequenceText(), c.sequence);
    }
}

TEST(EditorShortcuts, KeyPressesBecomeBindings) {
    struct Case { KeyPressFacts press; std::optional<EditorKeyBinding> expected; const char* why; };
    // A named special key is looked at before the typed text, so the space bar gives "space" and
    // not a blank. Backspace and forward delete both give "delete", so no binding can tell them
    // apart. When the text is Korean, the key code decides: 38 gives a and 58 gives m. Return, tab
    // and escape give no binding, even when only their control character identifies them.
    for (const Case& c : {
             Case{{" ", S::space, 65, {}}, bind("space"), "the space bar is its name, not a blank"},
             Case{{"", S::backspace, 22, {}}, bind("delete"), "backspace"},
             Case{{"", S::forwardDelete, 119, {M::control}}, bind("delete", M::control), "forward delete with Meta"},
             Case{{"ㅁ", S::none, 38, {}}, bind("a"), "Korean input: the physical key's US character"},
             Case{{"ㅡ", S::none, 58, {M::command}}, bind("m", M::command), "Korean input still exports with Ctrl+M"},
             Case{{"+", S::none, 21, {M::shift}}, bind("+", M::shift), "shift with = types +"},
             Case{{"K", S::none, 45, {M::command | M::shift}}, bind("k", M::command | M::shift), "typed letters lower-cased"},
             Case{{"\r", S::none, 36, {}}, std::nullopt, "return"},
             Case{{"\r", S::returnKey, 104, {}}, std::nullopt, "return or keypad enter as the host view names it"},
             Case{{"\t", S::none, 23, {}}, std::nullopt, "tab"},
             Case{{"\x1b", S::none, 9, {}}, std::nullopt, "escape"},
             Case{{"1", S::none, 87, {}}, bind("1"), "keypad digit"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(keyBinding(c.press), c.expected);
    }
}

TEST(EditorShortcuts, BindingsKeepTheirJsonForm) {
    EXPECT_EQ(json::encode(bind("k", M::command)), Json::parse(R"({"key":"k","modifiers":1})"));
    // Decoding checks the form and not the range: 99 is kept as it is, and refusing unusable
    // modifiers is left to the settings.
    EXPECT_EQ(json::decode<EditorKeyBinding>(Json::parse(R"({"key":"x","modifiers":99})")), bind("x", 99));
    // Both fields are required; a missing modifiers field is an error and is not read as zero.
    EXPECT_THROW(json::decode<EditorKeyBinding>(Json::parse(R"({"key":"x"})")), JsonDecodingError);
    EXPECT_THROW(json::decode<EditorKeyBinding>(Json::parse(R"({"modifiers":1})")), JsonDecodingError);
}

// GoogleTest builds a new fixture for each test, so each one starts with empty defaults. The
// member also outlives the settings objects that the tests create on it.
class ShortcutSettingsTest : public ::testing::Test {
protected:
    // Takes raw text, so that a test controls exactly what the settings have to parse.
    void storeSet(const std::string& text) { defaults.setValue(EditorShortcutSettings::kStoredKey, Json(text)); }
    MemoryUserDefaults defaults;
};

TEST_F(ShortcutSettingsTest, FirstStartWritesTheDefaults) {
    EditorShortcutSettings settings(defaults);
    EXPECT_EQ(*settings.bindings, EditorShortcutSettings::defaultBindings());
    EXPECT_EQ(settings.migrationMessage(), "");
    // Construction alone writes the set. The second object below therefore finds it stored and has
    // nothing to report.
    EXPECT_TRUE(defaults.value(EditorShortcutSettings::kStoredKey));
    auto known = defaults.get<std::vector<std::string>>(EditorShortcutSettings::kKnownActionsKey);
    ASSERT_TRUE(known);
    EXPECT_EQ(known->size(), kEditorShortcutActionCount);
    EXPECT_EQ(known->front(), "export");

    EditorShortcutSettings again(defaults);
    EXPECT_EQ(*again.bindings, *settings.bindings);
    EXPECT_EQ(again.migrationMessage(), "");
}

TEST_F(ShortcutSettingsTest, FirstGenerationKeysAreCarriedForward) {
    // An empty expected binding means that the action must end up with no shortcut at all.
    struct Case { std::map<std::string, std::string> stored; std::map<A, std::optional<EditorKeyBinding>> expected; const char* why; };
    for (const Case& c : {
             // An old value is a bare key, and an accepted one gains Ctrl: "l" for compare becomes
             // Ctrl+L, and link, which had that key by default, loses it. The old default "E" for
             // export turns into the new default Ctrl+M. A reserved or malformed key leaves the
             // action on its current default.
             Case{{{"export", "E"}}, {{A::exportMovie, bind("m", M::command)}}, "the old default keeps the new one"},
             Case{{{"split", "s"}}, {{A::split, bind("k", M::command)}}, "Ctrl+S is reserved"},
             Case{{{"compare", "l"}}, {{A::compare, bind("l", M::command)}, {A::linkClips, std::nullopt}}, "takes link's key"},
             Case{{{"keyframe", "xy"}}, {{A::keyframe, bind("k", M::option)}}, "not a key"},
         }) {
        SCOPED_TRACE(c.why);
        // Each case needs its own store, because the first construction writes a set that would
        // hide the old keys of the next case.
        MemoryUserDefaults store;
        for (const auto& [raw, key] : c.stored) store.set("shortcut." + raw, key);
        EditorShortcutSettings settings(store);
        for (const auto& [action, binding] : c.expected) {
            // An unassigned action is absent from the map, so find is needed here; at would throw.
            auto found = settings.bindings->find(action);
            EXPECT_EQ(found == settings.bindings->end() ? std::nullopt : std::optional(found->second), binding);
        }
        EXPECT_EQ(settings.migrationMessage(), EditorShortcutSettings::kLegacyMessage);
        // The backup holds the old keys as they were written, "E" included, under action names
        // without the "shortcut." prefix.
        EXPECT_EQ(store.value(EditorShortcutSettings::kLegacyBackupKey), Json(c.stored));
        EXPECT_EQ(EditorShortcutSettings(store).migrationMessage(), "") << "the next start takes the stored path";
    }
}

TEST_F(ShortcutSettingsTest, AStoredSetFromBeforeTheNewerActionsGetsThemWhereKeysAreFree) {
    // The set names an action that doesn't exist, and that entry is skipped without rejecting the
    // rest. Stop sits on q, the default of a newer action, and the user's choice wins: the newer
    // action stays unassigned while w, still free, is handed out.
    storeSet(R"({"export":{"key":"m","modifiers":1},"stop":{"key":"q","modifiers":0},"unknown":{"key":"p","modifiers":0}})");
    EditorShortcutSettings settings(defaults);
    EXPECT_EQ(settings.migrationMessage(), EditorShortcutSettings::kNewToolsMessage);
    EXPECT_EQ(settings.bindings->at(A::stop), bind("q"));
    EXPECT_FALSE(settings.bindings->contains(A::rippleTrimPrevious)) << "its default q is taken";
    EXPECT_EQ(settings.bindings->at(A::rippleTrimNext), bind("w"));
    EXPECT_FALSE(settings.bindings->contains(A::split)) << "older actions missing from the set stay unassigned";
    // The extended set was saved, so the notice about new tools appears only once.
    EXPECT_EQ(EditorShortcutSettings(defaults).migrationMessage(), "");
}

TEST_F(ShortcutSettingsTest, AnUnusableStoredSetIsBackedUpAndTheUserTold) {
    // The three texts fail in different ways: two actions on Ctrl+K, text that isn't JSON, and a
    // binding without modifiers. One bad entry costs the whole set, so the defaults replace all of
    // it.
    for (const char* stored : {R"({"split":{"key":"k","modifiers":1},"export":{"key":"k","modifiers":1}})", "not json",
                               R"({"split":{"key":"k"}})"}) {
        SCOPED_TRACE(stored);
        MemoryUserDefaults store;
        store.setValue(EditorShortcutSettings::kStoredKey, Json(stored));
        EditorShortcutSettings settings(store);
        EXPECT_EQ(*settings.bindings, EditorShortcutSettings::defaultBindings());
        EXPECT_EQ(settings.migrationMessage(), EditorShortcutSettings::kRejectedMessage);
        // The backup is the stored text itself, not a parsed form, which is why it works even for
        // "not json".
        EXPECT_EQ(store.value(EditorShortcutSettings::kRejectedBackupKey), Json(stored));
    }
}

TEST_F(ShortcutSettingsTest, ApplyValidatesInOrderWithExactMessages) {
    EditorShortcutSettings settings(defaults);
    // Starts from the defaults and not from the current settings, so a set accepted in one case
    // doesn't leak into the next.
    auto with = [](std::map<A, EditorKeyBinding> changes) {
        EditorShortcutBindings set = EditorShortcutSettings::defaultBindings();
        for (auto& [action, binding] : changes) set[action] = binding;
        return set;
    };
    struct Case { EditorShortcutBindings proposed; std::optional<std::string> message; };
    // Keys are trimmed and lower-cased before checking, so " x " and "Space" pass. The same key
    // with other modifiers is no clash: k and Ctrl+K can coexist. Zoom in on = clashes with
    // Shift++ although the bindings differ, because that shortcut also answers to a shifted plus.
    // Modifier value 16 is refused with the same message as a bad key.
    const Case cases[] = {
        {with({{A::stop, bind("k")}, {A::split, bind("K", M::command)}}), std::nullopt},
        {with({{A::zoomIn, bind("=")}, {A::zoomOut, bind("+", M::shift)}}),
         "Shift++: ‘타임라인 확대’과 ‘타임라인 축소’이 겹칩니다."},
        {with({{A::exportMovie, bind("m", M::command | M::option)}}), std::nullopt},
        {with({{A::exportMovie, bind("1", M::command)}}), "Ctrl+1는 표준 명령 또는 작업 공간 전환에 사용됩니다."},
        {with({{A::compare, bind("é", M::command)}}), "원본 비교: 영문·숫자·기호 한 글자 또는 space/left/right/up/down/home/end를 입력하세요."},
        {with({{A::exportMovie, bind("ab")}}), "내보내기: 영문·숫자·기호 한 글자 또는 space/left/right/up/down/home/end를 입력하세요."},
        {with({{A::exportMovie, bind("m", 16)}}), "내보내기: 영문·숫자·기호 한 글자 또는 space/left/right/up/down/home/end를 입력하세요."},
        {with({{A::playPause, bind("Space")}, {A::razorTool, bind(" x ")}}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.value_or("valid"));
        EditorShortcutBindings before = *settings.bindings;
        EXPECT_EQ(settings.apply(c.proposed), c.message);
        // A refused set must leave the current bindings untouched, with no change applied in part.
        if (c.message) { EXPECT_EQ(*settings.bindings, before); }
    }
    // The last case was accepted, so the settings now hold its keys in normalised form.
    EXPECT_EQ(settings.bindings->at(A::playPause), bind("space"));
    EXPECT_EQ(settings.bindings->at(A::razorTool), bind("x"));
    // A new object reads only the defaults, which shows that apply also wrote the set.
    EXPECT_EQ(EditorShortcutSettings(defaults).bindings->at(A::razorTool), bind("x")) << "saved";
}

TEST_F(ShortcutSettingsTest, LookupFindsTheFirstActionAndTheTwoAliases) {
    EditorShortcutSettings settings(defaults);
    EXPECT_EQ(settings.action("k", {M::command}), A::split);
    EXPECT_EQ(settings.action("k", {}), A::stop);
    // Meta with delete, and plus or = with Shift, aren't stored bindings. They are extra ways to
    // reach delete and zoom in while those actions keep their usual keys.
    EXPECT_EQ(settings.action("delete", {M::control}), A::deleteClip);
    EXPECT_EQ(settings.action("+", {M::shift}), A::zoomIn);
    EXPECT_EQ(settings.action("=", {M::shift}), A::zoomIn);
    // The caller has to pass a normalised key, as keyBinding returns it; an upper-case K finds
    // nothing.
    EXPECT_EQ(settings.action("K", {}), std::nullopt) << "no normalising";

    EditorShortcutBindings moved = *settings.bindings;
    moved[A::deleteClip] = bind("d");
    moved[A::zoomIn] = bind("]");
    // An assertion that stops the test, since the lookups below mean nothing unless the moved keys
    // were accepted.
    ASSERT_EQ(settings.apply(moved), std::nullopt);
    // Once the action has moved to another key, its alias must go too, or the old key would still
    // delete clips.
    EXPECT_EQ(settings.action("delete", {M::control}), std::nullopt);
    EXPECT_EQ(settings.action("+", {M::shift}), std::nullopt);
}

}  // namespace
}  // namespace kavri

namespace kavri {
namespace {

// Each case lists samples of allowed and refused actions, not the complete sets.
TEST(EditorShortcutContext, DecidesWhichShortcutsMayActWhere) {
    using A = EditorShortcutAction;
    EditorShortcutContext editor;
    // Both flags must be on for the full set of editor shortcuts: without the first even play is
    // refused, and without the second timeline actions are.
    editor.isServedKeyWindow = editor.usesTimeline = true;
    struct Case { const char* why; EditorShortcutContext context; std::vector<A> allowed; std::vector<A> refused; };
    // Changes a copy, so the flags set for one case never reach another.
    auto with = [&](auto change) {
        EditorShortcutContext c = editor;
        change(c);
        return c;
    };
    // Typing, a sheet, the home screen and a busy state refuse even export. An active photo tool
    // depends on the timeline: with one, playback and navigation stay while editing is refused;
    // without one, only selection, hand and zoom are listed as allowed. A held mouse button
    // refuses the ripple trims but not playback. The source actions need the source monitor
    // window, which in turn refuses split and export, and a busy state overrides that window as
    // well.
    const Case cases[] = {
        {"editor window with a timeline", editor, {A::playPause, A::split, A::exportMovie, A::rippleTrimNext, A::handTool},
         {A::sourceIn, A::clearSourceRange}},
        {"typing", with([](auto& c) { c.textInputFocused = true; }), {}, {A::playPause, A::exportMovie}},
        {"a sheet is up", with([](auto& c) { c.modalPresented = true; }), {}, {A::exportMovie, A::selectionTool}},
        {"home screen", with([](auto& c) { c.showingHome = true; }), {}, {A::exportMovie}},
        {"another application's window", with([](auto& c) { c.isServedKeyWindow = false; }), {}, {A::playPause}},
        {"photo workspace", with([](auto& c) { c.usesTimeline = false; }),
         {A::exportMovie, A::compare, A::deleteClip, A::selectionTool}, {A::playPause, A::textTool, A::rippleTrimPrevious}},
        {"liquify on", with([](auto& c) { c.usesTimeline = false; c.photoToolActive = true; }),
         {A::selectionTool, A::handTool, A::zoomTool}, {A::exportMovie, A::deleteClip}},
        {"the video mask tool on", with([](auto& c) { c.photoToolActive = true; }),
         {A::playPause, A::shuttleBack, A::stop, A::frameForward, A::fiveFramesBack, A::nextCut, A::sequenceEnd},
         {A::split, A::deleteClip, A::razorTool, A::exportMovie}},
        {"busy", with([](auto& c) { c.isBusy = true; }), {}, {A::selectionTool, A::playPause, A::exportMovie}},
        {"dragging with the mouse", with([](auto& c) { c.mouseButtonDown = true; }), {A::playPause},
         {A::rippleTrimPrevious, A::rippleTrimNext}},
        {"source monitor", with([](auto& c) { c.isSourceMonitorWindow = true; }),
         {A::sourceIn, A::sourceOut, A::clearSourceRange, A::playPause, A::frameForward, A::sequenceEnd},
         {A::split, A::previousCut, A::exportMovie}},
        {"busy source monitor", with([](auto& c) { c.isSourceMonitorWindow = true; c.isBusy = true; }), {}, {A::sourceIn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (A a : c.allowed) EXPECT_TRUE(c.context.allows(a)) << rawValue(a);
        for (A a : c.refused) EXPECT_FALSE(c.context.allows(a)) << rawValue(a);
    }
}

}  // namespace
}  // namespace kavri
