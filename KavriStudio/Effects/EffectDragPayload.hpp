#pragma once

#include <optional>
#include <string>

#include "Effects/EffectKind.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// An effect (a kind, or a saved recipe of it) dragged from the effect library onto a clip, named
// with the project and document session it was offered in.
struct EffectDragPayload {
    Uuid projectID;
    Uuid documentSessionID;
    EffectKind kind{};
    std::optional<std::string> recipeID;
    friend bool operator==(const EffectDragPayload&, const EffectDragPayload&) = default;
};

}  // namespace kavri
