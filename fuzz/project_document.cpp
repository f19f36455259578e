// Decodes arbitrary bytes as a project document: parse with the nesting limit, decode, and for
// whatever decodes, encode and decode again, which must give an equal project; then validate it
// and derive its schema version, which may refuse but must not crash or throw anything else. The
// document reader's decoding in place must give the same project, or the same refusal.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Model/ProjectDocumentText.hpp"

#include "Model/ProjectValidation.hpp"
#include "Model/SchemaVersion.hpp"
#include "Model/StudioProject.hpp"

namespace {
// Deep enough for every record the model holds; deeper input is refused before it is walked.
constexpr std::size_t kMaxDepth = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<kavri::StudioProject> inPlace;
    std::string inPlaceRefusal;
    try {
        inPlace = kavri::decodeProjectDocumentText(text);
    } catch (const kavri::UserFacingError& e) {
        inPlaceRefusal = e.what();
    }
    kavri::StudioProject project;
    try {
        project = kavri::json::decode<kavri::StudioProject>(kavri::json::parse(text, kMaxDepth));
    } catch (const kavri::UserFacingError& e) {
        if (inPlace || inPlaceRefusal != e.what()) std::abort();
        return 0;  // refused documents report a user-facing error; anything else is a finding
    }
    if (!inPlace || *inPlace != project) std::abort();
    kavri::Json encoded = kavri::json::encode(project);
    (void)kavri::json::writeDocument(encoded);
    if (kavri::json::decode<kavri::StudioProject>(encoded) != project) std::abort();
    const int required = kavri::requiredSchemaVersion(project);
    if (required < kavri::kMinSchemaVersion || required > kavri::kMaxSchemaVersion) std::abort();
    try {
        kavri::validate(project);
    } catch (const kavri::UserFacingError&) {
        // a refusal is a valid answer
    }
    return 0;
}
