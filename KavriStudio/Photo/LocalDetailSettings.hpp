#pragma once

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Texture, clarity and vibrance; each effective within −1…1 and neutral at 0. Values outside
// the range are kept as written and only clamped when rendered.
struct LocalDetailSettings {
    double texture = 0;
    double clarity = 0;
    double vibrance = 0;

    // Each of the three values finite and within −1…1.
    bool isValid() const;
    friend bool operator==(const LocalDetailSettings&, const LocalDetailSettings&) = default;
};

void to_json(Json& j, const LocalDetailSettings& v);
void from_json(const Json& j, LocalDetailSettings& v);

}  // namespace kavri
