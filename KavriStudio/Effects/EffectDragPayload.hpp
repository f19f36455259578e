#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Effects/EffectKind.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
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

    // The drag data type under which a platform drag carries the payload as JSON.
    static constexpr const char* pasteboardType = "application/x-com.kavri.studio.effect";
    static constexpr std::size_t kMaximumBytes = 4096;

    // Without a recipe always; with one, only a known recipe of this very kind.
    bool isValid() const;
    // Reads drag data that may come from another process: none when it is larger than
    // kMaximumBytes, is no payload object or the payload is not valid.
    static std::optional<EffectDragPayload> decoded(std::string_view data);
};

// JSON: "projectID", "documentSessionID" and "kind" required; "recipeID" only when present.
void to_json(Json& j, const EffectDragPayload& v);
void from_json(const Json& j, EffectDragPayload& v);

}  // namespace kavri
