/*
 * Covers the JSON carried while an effect is dragged, and the recipes such a payload may name.
 * Decoding yields a payload only if the text is within the size limit, has both identifiers and
 * names a known kind. A recipe is optional but must exist and belong to that kind. The recipe test
 * closes the loop by checking that every recipe forms a valid payload with its own kind.
 */
#include <gtest/gtest.h>

#include <string>

#include "Effects/EffectDragPayload.hpp"
#include "Effects/EffectRecipe.hpp"

namespace kavri {
namespace {

const char* const kProject = "\"projectID\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"";
const char* const kSession = "\"documentSessionID\":\"0B7E6B3A-1D2C-4E5F-8A9B-0C1D2E3F4A5B\"";

// Joins the two identifiers and the given rest, which has to be empty or begin with a comma.
std::string object(const std::string& rest) { return std::string("{") + kProject + "," + kSession + rest + "}"; }

TEST(EffectDragPayload, ReadsOnlyBoundedValidPayloads) {
    struct Case {
        std::string data;
        std::optional<EffectKind> kind;
        std::optional<std::string> recipe;
        const char* why;
    };
    // Trailing spaces are legal JSON, so they change the length and nothing else. Dropping
    // plain.size() characters from the padding gives exactly 4096 bytes in total; dropping one
    // fewer gives 4097.
    const std::string padding(4096, ' ');
    const std::string plain = object(",\"kind\":\"bloom\"");
    // An absent kind in a row means that decoding must fail. The text cut at 40 characters ends
    // inside the project identifier, so it is not even complete JSON.
    for (const Case& c : std::vector<Case>{
             {plain, EffectKind::bloom, std::nullopt, "a plain effect"},
             {object(",\"kind\":\"bloom\",\"recipeID\":null"), EffectKind::bloom, std::nullopt, "a null recipe is none"},
             {object(",\"kind\":\"neonLine\",\"recipeID\":\"neonBlue\",\"extra\":[1]"), EffectKind::neonLine, "neonBlue",
              "a recipe of its kind; other keys are ignored"},
             {plain + padding.substr(plain.size()), EffectKind::bloom, std::nullopt, "4,096 bytes are read"},
             {plain + padding.substr(plain.size() - 1), std::nullopt, std::nullopt, "one byte more is not"},
             {object(",\"kind\":\"bloom\",\"recipeID\":\"neonBlue\""), std::nullopt, std::nullopt, "a recipe of another kind"},
             {object(",\"kind\":\"neonLine\",\"recipeID\":\"sparkles\""), std::nullopt, std::nullopt, "an unknown recipe"},
             {object(",\"kind\":\"sparkles\""), std::nullopt, std::nullopt, "an unknown kind"},
             {object(""), std::nullopt, std::nullopt, "no kind"},
             {std::string("{") + kProject + ",\"kind\":\"bloom\"}", std::nullopt, std::nullopt, "no session"},
             {object(",\"kind\":\"bloom\"").substr(0, 40), std::nullopt, std::nullopt, "cut short"},
             {"[]", std::nullopt, std::nullopt, "not an object"},
         }) {
        SCOPED_TRACE(c.why);
        std::optional<EffectDragPayload> payload = EffectDragPayload::decoded(c.data);
        // Must be an assertion: the comparisons below dereference both optionals.
        ASSERT_EQ(payload.has_value(), c.kind.has_value());
        if (!payload) continue;
        EXPECT_EQ(payload->kind, *c.kind);
        EXPECT_EQ(payload->recipeID, c.recipe);
        EXPECT_EQ(payload->projectID.toString(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    }
}

TEST(EffectDragPayload, WritesWhatItReads) {
    // The recipe has to be one of the camera shake recipes, because decoding refuses a pair that
    // does not match.
    EffectDragPayload payload{Uuid::random(), Uuid::random(), EffectKind::cameraShake, "impactShake"};
    EXPECT_EQ(EffectDragPayload::decoded(json::writeCompact(Json(payload))), std::optional(payload));
    payload.recipeID.reset();
    // Converted to a Json value first so that the absent key can be checked directly; null would
    // be readable too, but it is not what gets written.
    const Json written = payload;
    EXPECT_FALSE(written.contains("recipeID")) << "an absent recipe is not written";
    EXPECT_EQ(EffectDragPayload::decoded(json::writeCompact(written)), std::optional(payload));
}

TEST(EffectRecipe, EachRecipeAddsOneTunedEffectOfItsKind) {
    for (const auto& [recipe, raw] : kEffectRecipeRawValues) {
        SCOPED_TRACE(std::string(raw));
        const EditorEffect a = presetEffect(recipe);
        EXPECT_EQ(a.kind, effectKind(recipe));
        EXPECT_TRUE(a.isValid());
        // With a fixed identifier, adding the same recipe twice would make the effect list
        // invalid.
        EXPECT_NE(a.id, presetEffect(recipe).id) << "a new identifier each time";
        // The prefix is part of the library identifier, while the drag payload carries the bare
        // raw value.
        EXPECT_EQ(libraryID(recipe), "recipe:" + std::string(raw));
        EXPECT_TRUE((EffectDragPayload{Uuid::random(), Uuid::random(), effectKind(recipe), std::string(raw)}.isValid()));
    }
    // Spot checks that the presets carry tuned values: a preset that merely returned the defaults
    // of its kind could pass the loop above.
    EXPECT_DOUBLE_EQ(presetEffect(EffectRecipe::warmBeam).value(EffectParameterID::neonSpeed), 0.6);
    EXPECT_DOUBLE_EQ(presetEffect(EffectRecipe::dreamyGlow).amount, 0.35);
    EXPECT_DOUBLE_EQ(presetEffect(EffectRecipe::dreamyGlow).radius, 4.0);
}

}  // namespace
}  // namespace kavri
