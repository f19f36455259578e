#pragma once

#include <string_view>

#include "Model/StudioProject.hpp"

namespace kavri {

// The project a document's text holds, decoded in place from simdjson's parse of it (json::parse's
// tree where simdjson refuses the text) with the answers json::decodeText gives, failures and
// their key paths included; nesting deeper than ProjectDocument::kMaxDepth is refused. Neither
// validated nor resolved: ProjectDocument::read does both.
StudioProject decodeProjectDocumentText(std::string_view text);

}  // namespace kavri
