#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri {

// The kind filter of the media library.
enum class MediaLibraryFilter { all, photos, video, audio, offline };
KAVRI_ENUM(MediaLibraryFilter, {MediaLibraryFilter::all, "all"}, {MediaLibraryFilter::photos, "photos"},
           {MediaLibraryFilter::video, "video"}, {MediaLibraryFilter::audio, "audio"},
           {MediaLibraryFilter::offline, "offline"})

// The filter's menu label.
std::string_view title(MediaLibraryFilter filter);

// The assets the media library knows, in project order: imported media, and pictures the system
// rendered only while a plain image layer or a plain clip uses them.
std::vector<MediaAsset> libraryAssets(const StudioProject& project);

// The library assets the panel lists, in project order. An empty (or blank) search lists the
// given folder (offline assets of every folder under the offline filter); a search covers the
// whole library by name or folder path.
std::vector<MediaAsset> filteredAssets(const StudioProject& project, const std::optional<Uuid>& currentBin,
                                       std::string_view search, MediaLibraryFilter filter,
                                       const std::unordered_set<Uuid>& offlineIDs);

// Stable sort by name in file-name order (digit runs by value, letter case ignored).
void sortAssetsByName(std::vector<MediaAsset>& assets);

}  // namespace kavri
