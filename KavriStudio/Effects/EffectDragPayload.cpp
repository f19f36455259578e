/*
 * Turns drag data into a consistent effect payload or into nothing. decoded bounds the size,
 * parses the JSON through from_json, then asks isValid whether recipe and kind agree. to_json
 * writes the same four keys that from_json reads.
 */
#include "Effects/EffectDragPayload.hpp"

#include "Effects/EffectRecipe.hpp"

namespace kavri {

bool EffectDragPayload::isValid() const {
    if (!recipeID) return true;
    std::optional<EffectRecipe> recipe = fromString<EffectRecipe>(*recipeID);
    // An unknown recipe name leaves the optional empty, so the first operand must stay in front:
    // it guards the dereference.
    return recipe && effectKind(*recipe) == kind;
}

std::optional<EffectDragPayload> EffectDragPayload::decoded(std::string_view data) {
    // The size is checked before anything is parsed.
    if (data.size() > kMaximumBytes) return std::nullopt;
    EffectDragPayload payload;
    try {
        payload = json::decodeText<EffectDragPayload>(data);
    } catch (const std::exception&) {
        // Parse failures thrown as exceptions end here, and the caller sees only an empty result.
        return std::nullopt;
    }
    if (!payload.isValid()) return std::nullopt;
    return payload;
}

void to_json(Json& j, const EffectDragPayload& v) {
    j = Json::object();
    json::put(j, "projectID", v.projectID);
    json::put(j, "documentSessionID", v.documentSessionID);
    json::put(j, "kind", v.kind);
    json::put(j, "recipeID", v.recipeID);
}

void from_json(const Json& j, EffectDragPayload& v) {
    json::requireObject(j);
    v.projectID = json::required<Uuid>(j, "projectID");
    v.documentSessionID = json::required<Uuid>(j, "documentSessionID");
    v.kind = json::required<EffectKind>(j, "kind");
    v.recipeID = json::optional<std::string>(j, "recipeID");
}

}  // namespace kavri
