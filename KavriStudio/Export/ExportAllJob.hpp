#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Export/ExportSettings.hpp"

namespace kavri {

enum class ExportAllGrouping { sequence, file };
KAVRI_ENUM(ExportAllGrouping, {ExportAllGrouping::sequence, "sequence"}, {ExportAllGrouping::file, "file"})

// One file of the export of everything: a project cut down to what it writes, with its settings.
struct ExportAllJob {
    enum class Kind { video, audio, image };
    Kind kind = Kind::video;
    std::string name;  // the file name's base before it is made safe
    StudioProject project;
    VideoExportSettings video;
    ImageExportSettings image;

    // Per sequence: the timeline as one file (sound only when no clip has picture) and the photo
    // canvas as one picture. Per file: one file per linked group of movie and sound clips, moved
    // to start at 0, then one picture per photo layer with an asset, named "<source>_보정".
    static std::vector<ExportAllJob> makeJobs(const StudioProject& project, ExportAllGrouping grouping,
                                              const ExportSettings& settings);
    // The picture job of one photo layer: that layer alone, shown, on a canvas of its asset's
    // size or its crop; none when the layer's asset is missing.
    static std::optional<ExportAllJob> photoLayerJob(const StudioProject& project, const ImageLayer& layer,
                                                     const ExportSettings& settings);
    // A free file in `folder`: the name with "/" as "-", trimmed ("내보내기" when empty), cut to
    // the file system's name limit, then "_2", "_3", … before the extension while one exists.
    static std::filesystem::path outputURL(const std::filesystem::path& folder, const std::string& name,
                                           const std::string& extension);
    // The extension its writer gives the job's file.
    std::string fileExtension() const;

    friend bool operator==(const ExportAllJob&, const ExportAllJob&) = default;
};

// The subfolder of the chosen folder a job's file goes in.
std::string exportAllSubfolder(ExportAllJob::Kind kind);

}  // namespace kavri
