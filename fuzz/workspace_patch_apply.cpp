// Undo's three-way merge on arbitrary projects: the input is a JSON array of three project
// documents (the change's two snapshots and the current project) and, optionally, the key paths
// the merge must leave alone. Whatever valid projects it is given, the merge must give a project
// that validates; an empty change gives the current project back, and a change applied to its own
// starting point gives its end.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Documents/WorkspaceProjectPatch.hpp"
#include "Model/ProjectValidation.hpp"

namespace {

using kavri::StudioProject;
namespace patch = kavri::WorkspaceProjectPatch;

// Deep enough for the three projects inside their array.
constexpr std::size_t kMaxDepth = 66;

bool validProject(const kavri::Json& json, StudioProject& project) {
    try {
        project = kavri::json::decode<StudioProject>(json);
        kavri::validate(project);
        return true;
    } catch (const kavri::UserFacingError&) {
        return false;  // the history only ever holds projects that validate
    }
}

patch::KeyPaths protectedPaths(const kavri::Json& json) {
    patch::KeyPaths paths;
    if (!json.is_array()) return paths;
    for (const kavri::Json& path : json) {
        if (!path.is_array()) continue;
        patch::KeyPath keys;
        for (const kavri::Json& key : path)
            if (key.is_string()) keys.push_back(key.get<std::string>());
        paths.insert(std::move(keys));
    }
    return paths;
}

// The merged project, or none when converting a project refused it (a user-facing error).
std::optional<StudioProject> applied(const StudioProject& from, const StudioProject& to, const StudioProject& current,
                                     const patch::KeyPaths& paths) {
    try {
        patch::ElementValues elements;
        return patch::apply(from, to, current, paths, elements);
    } catch (const kavri::UserFacingError&) {
        return std::nullopt;
    }
}

void requireValid(const StudioProject& project) {
    try {
        kavri::validate(project);
    } catch (const kavri::UserFacingError&) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kavri::Json input;
    try {
        input = kavri::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), kMaxDepth);
    } catch (const kavri::UserFacingError&) {
        return 0;
    }
    if (!input.is_array() || input.size() < 3) return 0;
    StudioProject from, to, current;
    if (!validProject(input[0], from) || !validProject(input[1], to) || !validProject(input[2], current)) return 0;
    const patch::KeyPaths paths = input.size() > 3 ? protectedPaths(input[3]) : patch::KeyPaths{};

    if (auto merged = applied(from, to, current, paths)) requireValid(*merged);
    if (auto unchanged = applied(from, from, current, paths)) {
        requireValid(*unchanged);
        if (*unchanged != current) std::abort();
    }
    if (auto redone = applied(from, to, from, {})) {
        requireValid(*redone);
        StudioProject expected = to;
        expected.workspace = from.workspace;
        expected.modified = from.modified;
        if (*redone != expected) std::abort();
    }
    return 0;
}
