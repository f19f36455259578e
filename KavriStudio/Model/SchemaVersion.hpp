#pragma once

#include "Model/StudioProject.hpp"

namespace kavri {

// Document versions validation accepts; the newest is the highest requiredSchemaVersion gives.
inline constexpr int kMinSchemaVersion = 1;
inline constexpr int kMaxSchemaVersion = 4;

// The lowest document version that can describe the project's content:
// 4 own-colour recipes, 3 voice enhancement, 2 a carousel or photo culling, else 1.
std::int64_t requiredSchemaVersion(const StudioProject& project);

// Raises schemaVersion to what the content needs; never lowers it, so a document keeps the
// version it was read with after the content that needed it is gone.
void raiseSchemaVersion(StudioProject& project);

}  // namespace kavri
