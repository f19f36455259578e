// A project document from arbitrary bytes through the files: read it, write it, read it again.
// What reads must write and read back as the same project (its version raised as writing does);
// written with the whole file system as its managed folder, every media path is stored relative
// to the document and must read back naming the same place.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Model/ProjectDocument.hpp"
#include "Model/SchemaVersion.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "support/ScratchFiles.hpp"

namespace {

using kavri::ProjectDocument;
using kavri::StudioProject;

std::optional<StudioProject> readDocument(const std::filesystem::path& path) {
    try {
        return ProjectDocument::read(path.string());
    } catch (const kavri::UserFacingError&) {
        return std::nullopt;
    }
}

// Writes the project; false when the writer refused it with a user-facing error (a destination
// that is one of the project's media files, text that cannot be written).
bool writeDocument(const StudioProject& project, const std::filesystem::path& path,
                   const std::optional<std::string>& mediaRoot = std::nullopt) {
    try {
        ProjectDocument::write(project, path.string(), mediaRoot);
        return true;
    } catch (const kavri::UserFacingError&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& folder = kavri::fuzzing::scratchFolder();
    const std::filesystem::path input = folder / "input.kavri", output = folder / "Sub" / "output.kavri";
    std::ofstream(input, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::filesystem::create_directories(output.parent_path());

    const std::optional<StudioProject> project = readDocument(input);
    if (!project) return 0;
    StudioProject expected = *project;
    kavri::raiseSchemaVersion(expected);

    if (writeDocument(*project, output)) {
        const std::optional<StudioProject> again = readDocument(output);
        if (!again || *again != expected) std::abort();
    }
    if (writeDocument(*project, output, std::string("/"))) {
        const std::optional<StudioProject> again = readDocument(output);
        if (!again || again->assets.size() != expected.assets.size()) std::abort();
        for (std::size_t i = 0; i < expected.assets.size(); ++i)
            if (kavri::resolvedPath(again->assets[i].path) != kavri::resolvedPath(expected.assets[i].path)) std::abort();
    }
    return 0;
}
