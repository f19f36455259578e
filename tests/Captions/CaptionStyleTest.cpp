/*
 * Checks the caption style values: their limits, JSON coding, equality and the transfer of a look
 * to the clips of a project. validate(false) applies the caption limits and validate(true) the
 * wider ones for text layers, while CaptionAppearance, a style without its text, is held to the
 * caption limits. Refusals are read through message(), where an empty string means that nothing
 * was thrown. Restyling runs on the small clip and project types defined here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>

#include "Captions/CaptionStyle.hpp"

namespace kavri {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only StudioError is turned into text. Any other exception leaves this function and fails the
// test that called it.
std::string message(const std::function<void()>& f) {
    try {
        f();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The separator goes between lines, so n lines hold n - 1 of them. The count starts at one line,
// so n must be at least 1.
std::string lines(int n, const std::string& separator = "\n") {
    std::string out = "줄";
    for (int i = 1; i < n; ++i) out += separator + "줄";
    return out;
}

CaptionStyle styled(const std::string& text) {
    CaptionStyle s;
    s.text = Text(text);
    return s;
}

TEST(CaptionStyle, ValidationRulesForBothLimitSets) {
    using Edit = std::function<void(CaptionStyle&)>;
    struct Case { Edit edit; bool captionValid; bool textLayerValid; const char* why; };
    // Length is counted in characters as a reader sees them. The family emoji is five code points
    // in 18 bytes but counts once, so 2000 of them pass. Outer spaces count too, which makes 1999
    // syllables and two spaces 2001. CR LF counts as two line breaks: three lines joined by it
    // give 1 + 2 × 2 = 5 and pass, while four give 7, over the caption limit of 6.
    const Case cases[] = {
        {[](auto&) {}, true, true, "defaults with a text"},
        {[](auto& s) { s.text = Text(" \n\t \r\n"); }, false, false, "only white space"},
        {[](auto& s) { s.text = Text(repeat("가", 2000)); }, true, true, "2000 characters"},
        {[](auto& s) { s.text = Text(" " + repeat("가", 1999) + " "); }, false, false, "2001 untrimmed"},
        {[](auto& s) { s.text = Text(repeat("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 2000)); },
         true, true, "2000 family emoji"},
        {[](auto& s) { s.text = Text(lines(6)); }, true, true, "six lines"},
        {[](auto& s) { s.text = Text(lines(7)); }, false, true, "seven lines"},
        {[](auto& s) { s.text = Text(lines(32, "\xE2\x80\xA8")); }, false, true, "32 lines by line separators"},
        {[](auto& s) { s.text = Text(lines(33, "\x0b")); }, false, false, "33 lines by vertical tabs"},
        {[](auto& s) { s.text = Text(lines(3, "\r\n") ); }, true, true, "CR LF makes 5 lines"},
        {[](auto& s) { s.text = Text(lines(4, "\r\n")); }, false, true, "CR LF makes 7 lines"},
        {[](auto& s) { s.size = 12; }, true, true, "size 12"},
        {[](auto& s) { s.size = 180; }, true, true, "size 180"},
        {[](auto& s) { s.size = 180.5; }, false, true, "size 180.5"},
        {[](auto& s) { s.size = 720; }, false, true, "size 720"},
        {[](auto& s) { s.size = 11.9; }, false, false, "size 11.9"},
        {[](auto& s) { s.size = kNaN; }, false, false, "NaN size"},
        {[](auto& s) { s.size = INFINITY; }, false, false, "infinite size"},
        {[](auto& s) { s.bottom = 0.8; }, true, true, "bottom 0.8"},
        {[](auto& s) { s.bottom = 0.85; }, false, true, "bottom 0.85"},
        {[](auto& s) { s.bottom = 1.0; }, false, true, "bottom 1"},
        {[](auto& s) { s.bottom = -0.0; }, true, true, "bottom -0"},
        {[](auto& s) { s.positionX = 0.0; }, true, true, "position 0"},
        {[](auto& s) { s.positionX = 1.0; }, true, true, "position 1"},
        {[](auto& s) { s.positionX = 1.01; }, false, false, "position 1.01"},
        {[](auto& s) { s.positionX = -0.01; }, false, false, "position -0.01"},
        {[](auto& s) { s.alignment = Text("Center"); }, false, false, "capital alignment"},
        {[](auto& s) { s.alignment = Text("right"); }, true, true, "right"},
    };
    for (const Case& c : cases) {
        // NaN needs its own case because every ordered comparison with it is false. A check
        // written as "below 12 or above 180" would let it through.
        SCOPED_TRACE(c.why);
        // Every case starts from a fresh valid style, so an edit cannot affect the next one.
        CaptionStyle s = styled("자막");
        c.edit(s);
        EXPECT_EQ(message([&] { s.validate(false); }), c.captionValid ? "" : kCaptionStyleMessage);
        // In this table whatever passes the caption limits passes the text-layer limits too, but
        // not the reverse.
        EXPECT_EQ(message([&] { s.validate(true); }), c.textLayerValid ? "" : kCaptionStyleMessage);
    }
}

TEST(CaptionStyle, TypographyIsCheckedLastWithItsOwnMessage) {
    CaptionStyle s = styled("자막");
    s.typography = CaptionTypography{};
    EXPECT_EQ(message([&] { s.validate(); }), "");
    s.typography->tracking = 200;
    EXPECT_EQ(message([&] { s.validate(); }), kCaptionTypographyMessage);
    // The typography is still wrong here, so both rules are broken at once, and the style message
    // must win because that check runs first.
    s.alignment = Text("middle");
    EXPECT_EQ(message([&] { s.validate(); }), kCaptionStyleMessage);
}

TEST(CaptionStyle, CodingWritesOptionalKeysOnlyWhenPresent) {
    CaptionStyle s = styled("첫 줄\n둘째 줄");
    const Json j = json::encode(s);
    // The five keys are the required ones listed further down. The two optional ones are left out
    // when empty and not written as null, which is why the full style has seven.
    EXPECT_EQ(j.size(), 5u);
    EXPECT_EQ(json::decode<CaptionStyle>(j), s);

    s.positionX = 0.25;
    s.typography = CaptionTypography{};
    s.typography->weight = CaptionTypographyWeight::bold;
    const Json full = json::encode(s);
    EXPECT_EQ(full.size(), 7u);
    EXPECT_EQ(full["typography"]["weight"], "bold");
    EXPECT_EQ(json::decode<CaptionStyle>(full), s);

    // On reading, null means the same as a missing key, and an unknown key is passed over without
    // an error.
    Json nulls = j;
    nulls["positionX"] = nullptr;
    nulls["typography"] = nullptr;
    nulls["shadowColour"] = "ignored";
    const auto read = json::decode<CaptionStyle>(nulls);
    EXPECT_FALSE(read.positionX);
    EXPECT_FALSE(read.typography);

    for (const char* key : {"text", "size", "bottom", "alignment", "background"}) {
        SCOPED_TRACE(key);
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW(json::decode<CaptionStyle>(missing), JsonDecodingError);
    }
    // Decoding does not validate.
    Json huge = j;
    huge["size"] = 5000;
    // 5000 is beyond even the text-layer limit of 720, so code that decodes a style has to call
    // validate() itself.
    EXPECT_EQ(json::decode<CaptionStyle>(huge).size, 5000);
}

TEST(CaptionStyle, EqualityUsesCanonicalTextAndNumericEquality) {
    // The first text holds é as one code point, the second as e followed by a combining accent.
    // Their bytes differ, but they are canonically equal.
    EXPECT_EQ(styled("caf\xC3\xA9"), styled("cafe\xCC\x81"));
    CaptionStyle a = styled("a");
    CaptionStyle b = a;
    b.positionX = 0.5;
    EXPECT_NE(a, b);
    a.size = kNaN;
    // NaN is unequal to itself, so a style holding one is unequal even to itself. Code that looks
    // for changes by comparing would report one each time.
    EXPECT_NE(a, a);
}

TEST(CaptionAppearance, ConvertsToAndFromStylesAndCodes) {
    CaptionStyle s = styled("말");
    s.size = 64;
    s.background = true;
    s.positionX = 0.3;
    const CaptionAppearance a = CaptionAppearance::of(s);
    // of() drops the text, so style() needs one passed in to rebuild a whole style.
    EXPECT_EQ(a.style(Text("말")), s);
    const Json j = json::encode(a);
    // The fifth key is positionX, set above. The typography is empty and therefore not written.
    EXPECT_EQ(j.size(), 5u);
    EXPECT_FALSE(j.contains("text"));
    EXPECT_EQ(json::decode<CaptionAppearance>(j), a);
    Json noBottom = j;
    noBottom.erase("bottom");
    EXPECT_THROW(json::decode<CaptionAppearance>(noBottom), JsonDecodingError);
}

TEST(CaptionAppearance, AlwaysUsesTheCaptionLimits) {
    CaptionAppearance a;
    EXPECT_EQ(message([&] { a.validate(); }), "");
    a.size = 300;
    EXPECT_EQ(message([&] { a.validate(); }), kCaptionStyleMessage);
    // The size goes back to a valid value so that only the bottom is wrong. Both 300 and 0.9 would
    // pass for a text layer.
    a.size = 52;
    a.bottom = 0.9;
    EXPECT_EQ(message([&] { a.validate(); }), kCaptionStyleMessage);
}

// The restyling functions are handed this type directly, so these fields are all they can rely on.
// The identifier is random by default, which keeps clips apart without any numbering.
struct FakeClip {
    Uuid id = Uuid::random();
    std::optional<CaptionStyle> caption;
    bool isTitle = false;
    friend bool operator==(const FakeClip&, const FakeClip&) = default;
};

struct FakeProject {
    std::vector<FakeClip> clips;
};

TEST(CaptionAppearance, RestyledClipKeepsTheTextAndReportsNoChange) {
    FakeClip clip{Uuid::random(), styled("안녕"), true};
    CaptionAppearance a = CaptionAppearance::of(*clip.caption);
    // The look was taken from this very clip, so applying it changes nothing and the result is
    // empty.
    EXPECT_FALSE(a.restyledClip(clip));
    a.size = 80;
    const auto changed = a.restyledClip(clip);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->caption->text, "안녕");
    EXPECT_EQ(changed->caption->size, 80);
    // The result is a copy of the clip with only its look replaced, so the identifier and the
    // title mark must survive.
    EXPECT_EQ(changed->id, clip.id);
    EXPECT_TRUE(changed->isTitle);
    // A title's own text checked with the caption limits: seven lines fail.
    clip.caption->text = Text(lines(7));
    EXPECT_EQ(message([&] { a.restyledClip(clip); }), kCaptionStyleMessage);
}

TEST(CaptionAppearance, RestyledClipsIsAllOrNothingInProjectOrder) {
    FakeProject project;
    for (int i = 0; i < 4; ++i) project.clips.push_back({Uuid::random(), styled("자막 " + std::to_string(i))});
    // This fifth clip has no caption and serves below as a selection that cannot be restyled.
    project.clips.push_back({Uuid::random(), std::nullopt});
    CaptionAppearance a;
    // 70 differs from the default size, so applying the look is a real change for the clips
    // picked.
    a.size = 70;

    // The set sorts by random identifiers, not by insertion, so getting clip 1 before clip 3 below
    // has to come from the project's order.
    const std::set<Uuid> pick{project.clips[3].id, project.clips[1].id};
    const auto changed = a.restyledClips(project, pick);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].id, project.clips[1].id);
    EXPECT_EQ(changed[1].id, project.clips[3].id);

    FakeProject already = project;
    already.clips[1] = changed[0];
    already.clips[3] = changed[1];
    // Clips that already have the look are left out of the result, and an empty result is not an
    // error.
    EXPECT_TRUE(a.restyledClips(already, pick).empty());

    std::set<Uuid> many;
    for (int i = 0; i < 501; ++i) many.insert(Uuid::random());
    // None of these 501 identifiers is in the project, yet the message is about the selection
    // itself, so its size is checked before the clips are looked up.
    EXPECT_EQ(message([&] { a.restyledClips(project, many); }), kCaptionSelectionMessage);
    EXPECT_EQ(message([&] { a.restyledClips(project, std::set<Uuid>{}); }), kCaptionSelectionMessage);
    // The first identifier is valid, but one unknown identifier refuses the whole call. A clip
    // without a caption is treated the same way.
    EXPECT_EQ(message([&] { a.restyledClips(project, std::set<Uuid>{project.clips[0].id, Uuid::random()}); }),
              kCaptionSelectionChangedMessage);
    EXPECT_EQ(message([&] { a.restyledClips(project, std::set<Uuid>{project.clips[4].id}); }),
              kCaptionSelectionChangedMessage);

    FakeProject secondFails = project;
    // Eight lines break the caption limit of six. Clip 0 could be restyled on its own, but the
    // call throws, so the caller gets no partial list.
    secondFails.clips[2].caption->text = Text(lines(8));
    EXPECT_EQ(message([&] { a.restyledClips(secondFails, std::set<Uuid>{project.clips[0].id, project.clips[2].id}); }),
              kCaptionStyleMessage);

    CaptionAppearance tooBig = a;
    tooBig.size = 300;
    // The look and the selection are both invalid here, and the style message shows that the look
    // is checked first.
    EXPECT_EQ(message([&] { tooBig.restyledClips(project, many); }), kCaptionStyleMessage);
}

TEST(CaptionEditorDraft, ComparesEveryField) {
    CaptionEditorDraft a{styled("a"), 1, 2, std::nullopt};
    CaptionEditorDraft b = a;
    EXPECT_EQ(a, b);
    // The other three fields stay equal, so this identifier alone must make the drafts differ.
    b.selected = Uuid::random();
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace kavri
