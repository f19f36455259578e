#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Model/MediaAsset.hpp"
#include "Platform/Foundation/FileVersion.hpp"

namespace kavri {

// Which library files cannot serve their assets, for the media list's offline marks: a file is
// offline when it is missing, no regular file, not readable by this user, or when its headers are
// not those of its asset's kind (a damaged movie, a sound file where a video was, a picture that
// is none). Headers are read once per version of a file (its identity, size and change times), so
// checking an unchanged library reads no header again. Safe to call from several threads.
class MediaFileStatus {
public:
    struct Check {
        std::unordered_set<Uuid> offline;
        // Assets whose files serve in a version other than the one an earlier check saw (replaced,
        // repaired, written again): their size and duration may have changed.
        std::unordered_set<Uuid> changed;
        // The version of each file that serves its asset.
        std::unordered_map<Uuid, FileVersion> versions;
    };
    Check check(const std::vector<MediaAsset>& assets);

private:
    struct Verdict {
        FileVersion version;
        bool serves = false;
    };
    // The version of the file when it serves the asset; `changed` tells a version other than the
    // last one seen.
    std::optional<FileVersion> serves(const MediaAsset& asset, bool& changed);

    std::mutex mutex_;
    std::map<std::pair<std::string, MediaKind>, Verdict> verdicts_;
};

}  // namespace kavri
