#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "Model/MediaAsset.hpp"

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
    };
    Check check(const std::vector<MediaAsset>& assets);

private:
    struct Version {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified = 0;  // nanoseconds
        std::int64_t changed = 0;
        friend bool operator==(const Version&, const Version&) = default;
    };
    struct Verdict {
        Version version;
        bool serves = false;
    };
    // Whether the file serves the asset; `changed` tells a version other than the last one seen.
    bool serves(const MediaAsset& asset, bool& changed);

    std::mutex mutex_;
    std::map<std::pair<std::string, MediaKind>, Verdict> verdicts_;
};

}  // namespace kavri
