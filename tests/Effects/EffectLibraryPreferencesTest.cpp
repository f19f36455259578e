/*
 * Checks that the stored lists of favourite and recent effects survive bad input and stay short.
 * Both tests go through MemoryUserDefaults: one plants raw text under the defaults key and loads
 * it, the other records uses and loads the result. A loaded EffectLibraryPreferences is a
 * snapshot, so it is loaded again after later recordings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Effects/EffectLibraryPreferences.hpp"
#include "Effects/EffectRecipe.hpp"

namespace kavri {
namespace {

using IDs = std::vector<std::string>;

TEST(EffectLibraryPreferences, LoadsOnlyWellFormedBoundedRecordsAndSanitisesThem) {
    const std::string blur = libraryID(EffectKind::gaussianBlur);
    const std::string neon = libraryID(EffectRecipe::neonBlue);
    struct Case {
        std::string stored;
        IDs favorites;
        IDs recent;
        const char* why;
    };
    // Four favourites go in and two come out: the unknown kind and the second blur are dropped,
    // and first-seen order, blur then neon, is kept.
    const std::string record = R"({"favorites":[")" + blur + R"(","kind:sparkles",")" + blur + R"(",")" + neon +
                               R"("],"recent":[]})";
    std::string padded = record;
    // Pads with spaces before the closing brace, where JSON ignores them, so the text is exactly
    // kMaximumStoredBytes long and means the same. Length alone then separates this case from the
    // next.
    padded.insert(padded.size() - 1, std::string(EffectLibraryPreferences::kMaximumStoredBytes - record.size(), ' '));
    for (const Case& c : std::vector<Case>{
             {record, {blur, neon}, {}, "unknown and repeated identifiers are dropped"},
             {padded, {blur, neon}, {}, "65,536 bytes are read"},
             {padded + " ", {}, {}, "one byte more is not"},
             {R"({"favorites":[")" + blur + R"("]})", {}, {}, "a record without its recent list"},
             {"[1", {}, {}, "not JSON"},
         }) {
        SCOPED_TRACE(c.why);
        MemoryUserDefaults defaults;
        defaults.setValue(EffectLibraryPreferences::kDefaultsKey, Json(c.stored));
        const EffectLibraryPreferences loaded = EffectLibraryPreferences::load(defaults);
        EXPECT_EQ(loaded.favoriteIDs, c.favorites);
        EXPECT_EQ(loaded.recentIDs, c.recent);
    }
    EXPECT_EQ(EffectLibraryPreferences::sanitizedIDs({std::string(90, 'x'), "recipe:" + std::string(90, 'a'), blur}, 64),
              IDs{blur});
}

TEST(EffectLibraryPreferences, KeepsTheTwelveNewestUsesWithoutRepeats) {
    MemoryUserDefaults defaults;
    for (const auto& [kind, raw] : kEffectKindRawValues) {
        if (kind == EffectKind::zoomTransition) break;  // the 17 kinds before it
        recordRecentEffectLibraryItem(defaults, libraryID(kind));
    }
    EffectLibraryPreferences stored = EffectLibraryPreferences::load(defaults);
    ASSERT_EQ(stored.recentIDs.size(), 12u);
    EXPECT_EQ(stored.recentIDs.front(), libraryID(EffectKind::filmGrain)) << "newest first";
    EXPECT_EQ(stored.recentIDs.back(), libraryID(EffectKind::directionalBlur)) << "the five oldest fell off";
    // Invert comes after directionalBlur in the table of kinds, so it is still among the twelve
    // and recording it must move an entry. The unknown kind that follows must change neither size
    // nor front.
    recordRecentEffectLibraryItem(defaults, libraryID(EffectKind::invert));
    recordRecentEffectLibraryItem(defaults, "kind:sparkles");
    stored = EffectLibraryPreferences::load(defaults);
    EXPECT_EQ(stored.recentIDs.size(), 12u);
    EXPECT_EQ(stored.recentIDs.front(), libraryID(EffectKind::invert)) << "moved to the front, not repeated";
    EXPECT_EQ(std::count(stored.recentIDs.begin(), stored.recentIDs.end(), libraryID(EffectKind::invert)), 1);
}

}  // namespace
}  // namespace kavri
