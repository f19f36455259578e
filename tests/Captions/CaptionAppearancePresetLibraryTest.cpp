/*
 * Runs the store of named caption looks against in-memory defaults and checks both what it returns
 * and the JSON document it leaves under its key. Most tests write through save() or store() and
 * read back through load(), while the damage test puts its own JSON in place first. Refusals are
 * compared as text: studioErrorText runs a callable and gives the message, or "(no error)" when it
 * finishes normally. Every test makes its own defaults, so no style carries over to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "Captions/CaptionAppearancePresetLibrary.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri {
namespace {

using kavri::testing::studioErrorText;
using Library = CaptionAppearancePresetLibrary;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// All other fields keep their defaults, so two looks made here differ in size alone.
CaptionAppearance look(double size) {
    CaptionAppearance a;
    a.size = size;
    return a;
}

// The stored value is dereferenced without a check, so call this only after something has been
// written under the key.
Json storedDocument(const MemoryUserDefaults& defaults) { return *defaults.value(Library::kDefaultsKey); }

TEST(CaptionAppearancePresetLibrary, SavesTrimmedNamesAndRefusesTheSameNameInAnyCase) {
    MemoryUserDefaults defaults;
    Library library(defaults);
    EXPECT_TRUE(library.load().empty());

    const SavedCaptionAppearance saved = library.save("  abc \n", look(60));
    EXPECT_EQ(saved.name, "abc");
    EXPECT_EQ(storedDocument(defaults)["version"], 1);
    // Without an identifier save() adds a new style, so a taken name is refused even though the
    // look differs.
    EXPECT_EQ(studioErrorText([&] { library.save("abc", look(40)); }), kCaptionPresetDuplicateMessage);
    EXPECT_EQ(studioErrorText([&] { library.save("ABC", look(40)); }), kCaptionPresetDuplicateMessage);

    // Overwriting the style named abc may give it the name ABC.
    const SavedCaptionAppearance renamed = library.save("ABC", look(70), saved.id);
    EXPECT_EQ(renamed.id, saved.id);
    ASSERT_EQ(library.load().size(), 1u);
    EXPECT_EQ(library.load()[0].name, "ABC");
    EXPECT_EQ(library.load()[0].appearance, look(70));
    // An identifier that matches no stored style is refused. It does not fall back to adding a new
    // one, although the name "x" is free.
    EXPECT_EQ(studioErrorText([&] { library.save("x", look(40), Uuid::random()); }), kCaptionPresetMissingMessage);
}

TEST(CaptionAppearancePresetLibrary, ChecksNamesByTheirBytesAndCharacters) {
    struct Case {
        std::string name;
        bool passes;
        const char* why;
    };
    // "가" takes three bytes in UTF-8, so 80 of them make 240 bytes and pass while 81 make 243 and
    // fail. Both stay far below 240 characters, which shows that the limit counts bytes. The last
    // name ends in U+200B, which is invisible on screen.
    for (const Case& c : {Case{repeat("가", 80), true, "240 bytes"}, Case{repeat("가", 81), false, "243 bytes"},
                          Case{"탭\t이름", false, "a tab inside"}, Case{"   ", false, "only spaces"},
                          Case{"", false, "empty"}, Case{"이름\u200b", false, "a format character"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(studioErrorText([&] { Library::validateName(c.name); }), c.passes ? "(no error)" : kCaptionPresetNameMessage);
    }
}

TEST(CaptionAppearancePresetLibrary, KeepsAtMostAHundredStyles) {
    MemoryUserDefaults defaults;
    Library library(defaults);
    // The number in each name keeps them distinct, since a repeated name would be refused long
    // before the list is full.
    for (int i = 0; i < 100; ++i) library.save("스타일 " + std::to_string(i), look(40));
    EXPECT_EQ(studioErrorText([&] { library.save("하나 더", look(40)); }), kCaptionPresetsFullMessage);
    EXPECT_EQ(library.load().size(), 100u);
}

TEST(CaptionAppearancePresetLibrary, ListsNewestFirstThenByNameAndRenamingMovesAStyleUp) {
    MemoryUserDefaults defaults;
    Library library(defaults);
    std::vector<SavedCaptionAppearance> presets;
    // All three share one date, so only the name can decide their order, and they go in unsorted
    // to show that load() sorts them.
    for (const char* name : {"다", "가", "나"}) presets.push_back({Uuid::random(), Text(name), look(40), Date(100)});
    library.store(presets);
    std::vector<std::string> names;
    for (const auto& p : library.load()) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"가", "나", "다"}));

    // presets[0] is "다", the last in the list. Its new name "라" still sorts after the other two,
    // so reaching the front can only come from the newer modified date.
    const SavedCaptionAppearance renamed = library.replace(presets[0].id, "라");
    EXPECT_EQ(renamed.appearance, presets[0].appearance);
    EXPECT_EQ(renamed.id, presets[0].id);
    EXPECT_GT(renamed.modified, Date(100));
    EXPECT_EQ(library.load().front().name, "라");
    EXPECT_EQ(studioErrorText([&] { library.replace(Uuid::random(), "마"); }), kCaptionPresetMissingMessage);
}

TEST(CaptionAppearancePresetLibrary, DeletesByIdentifierAndIgnoresOneThatIsNotStored) {
    MemoryUserDefaults defaults;
    Library library(defaults);
    const SavedCaptionAppearance a = library.save("하나", look(40));
    library.save("둘", look(50));
    // An unknown identifier must neither throw nor remove a neighbour.
    library.remove(Uuid::random());
    EXPECT_EQ(library.load().size(), 2u);
    library.remove(a.id);
    ASSERT_EQ(library.load().size(), 1u);
    EXPECT_EQ(library.load()[0].name, "둘");
}

TEST(CaptionAppearancePresetLibrary, RefusesADamagedDocumentAndKeepsItUntouched) {
    // The library writes the starting document itself, so each case below departs from a valid one
    // by a single change.
    const Json good = [] {
        MemoryUserDefaults defaults;
        Library(defaults).save("하나", look(40));
        return storedDocument(defaults);
    }();
    struct Case {
        std::function<Json()> stored;
        const char* message;
        const char* why;
    };
    const Case cases[] = {
        {[&] { Json j = good; j["version"] = 2; return j; }, kCaptionPresetsUnreadableMessage, "version 2"},
        {[&] { Json j = good; j["presets"] = "x"; return j; }, kCaptionPresetsUnreadableMessage, "presets of another form"},
        {[&] { Json j = good; j["presets"].push_back(j["presets"][0]); return j; }, kCaptionPresetsUnreadableMessage,
         "a repeated identifier"},
        {[&] {
             Json j = good;
             // The style already there plus 100 copies makes 101. Fresh identifiers keep the rule
             // against repeated ones out of this case.
             for (int i = 0; i < 100; ++i) {
                 Json p = good["presets"][0];
                 p["id"] = Uuid::random().toString();
                 j["presets"].push_back(p);
             }
             return j;
         },
         kCaptionPresetsUnreadableMessage, "101 styles"},
        {[&] { Json j = good; j["presets"][0]["appearance"]["size"] = 500; return j; }, kCaptionStyleMessage, "a size above 180"},
        {[&] { Json j = good; j["presets"][0]["name"] = ""; return j; }, kCaptionPresetNameMessage, "an empty name"},
        {[&] { Json j = good; j["filler"] = std::string(1'000'001, 'x'); return j; }, kCaptionPresetsTooLargeMessage,
         "more than 1,000,000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MemoryUserDefaults defaults;
        const Json stored = c.stored();
        defaults.setValue(Library::kDefaultsKey, stored);
        Library library(defaults);
        EXPECT_EQ(studioErrorText([&] { library.load(); }), c.message);
        EXPECT_EQ(studioErrorText([&] { library.save("둘", look(40)); }), c.message);
        // Removing an unknown identifier passes quietly on a good document, but here the damage
        // must still be reported.
        EXPECT_EQ(studioErrorText([&] { library.remove(Uuid::random()); }), c.message);
        // Compared after all three calls, so neither save() nor remove() may have replaced the
        // damaged document with a new one.
        EXPECT_EQ(storedDocument(defaults), stored);
    }
}

TEST(CaptionAppearancePresetLibrary, RefusesAnInvalidAppearanceBeforeWriting) {
    MemoryUserDefaults defaults;
    Library library(defaults);
    CaptionAppearance wrong = look(40);
    // Captions allow a bottom of at most 0.8.
    wrong.bottom = 0.95;
    EXPECT_EQ(studioErrorText([&] { library.save("높이", wrong); }), kCaptionStyleMessage);
    // The key is still absent, so the look was checked before anything was written.
    EXPECT_FALSE(defaults.value(Library::kDefaultsKey));
}

}  // namespace
}  // namespace kavri
