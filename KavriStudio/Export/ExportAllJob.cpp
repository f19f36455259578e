/*
 * Splits a project into separate export jobs and picks file names for them. Grouping by sequence
 * gives up to one timeline job and one image job; otherwise linked clips become one job per group
 * and image layers one job each. A job carries its own copy of the project, trimmed to what it
 * exports, so changing it leaves the source project untouched. movieSettings fits the codec to the
 * job's kind, and fileExtension later depends on that choice.
 */
#include "Export/ExportAllJob.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "Export/ExportFiles.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Timeline/LinkedClips.hpp"

namespace kavri {
namespace {

bool isPictureClip(const StudioProject& p, const TimelineClip& c) {
    // An explicit role outranks the asset's kind. Without either, the clip counts as picture here
    // and not as sound in isSoundClip.
    if (c.mediaRole) return *c.mediaRole == TimelineMediaRole::video;
    const MediaAsset* a = p.asset(c.assetID);
    return !a || a->kind != MediaKind::audio;
}

bool isSoundClip(const StudioProject& p, const TimelineClip& c) {
    if (c.mediaRole) return *c.mediaRole == TimelineMediaRole::audio;
    const MediaAsset* a = p.asset(c.assetID);
    return a && a->kind == MediaKind::audio;
}

bool isFileMember(const StudioProject& p, const TimelineClip& c) {
    // Captions and adjustment layers have no media file of their own to export, so they are left
    // out of per-file jobs.
    if (c.caption || c.isAdjustmentLayer.value_or(false)) return false;
    const MediaAsset* a = p.asset(c.assetID);
    return a && (a->kind == MediaKind::video || a->kind == MediaKind::audio);
}

VideoExportSettings movieSettings(VideoExportSettings s, ExportAllJob::Kind kind) {
    if (kind == ExportAllJob::Kind::audio) {
        s.codec = VideoExportCodec::aac;
        s.includeAudio = true;
    } else if (s.codec == VideoExportCodec::aac) {
        s.codec = VideoExportCodec::h264;
    }
    return s;
}

// A crop's pixel side, when it is a number a canvas can hold; otherwise 0, which export
// validation then refuses.
std::int64_t wholePixels(double v) {
    if (!std::isfinite(v) || v < 0 || v > 1.0e9) return 0;
    return std::llround(v);
}

std::string baseName(const std::string& path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

std::vector<ExportAllJob> ExportAllJob::makeJobs(const StudioProject& project, ExportAllGrouping grouping,
                                                 const ExportSettings& settings) {
    std::vector<ExportAllJob> jobs;
    if (grouping == ExportAllGrouping::sequence) {
        if (!project.clips.empty()) {
            // One picture clip is enough to make the sequence a movie; it becomes a sound job when
            // no clip counts as picture.
            const bool picture = std::any_of(project.clips.begin(), project.clips.end(),
                                             [&](const TimelineClip& c) { return isPictureClip(project, c); });
            ExportAllJob job{picture ? Kind::video : Kind::audio, project.name, project, {}, settings.image};
            job.project.workspace = Workspace::video;
            job.video = movieSettings(settings.video, job.kind);
            jobs.push_back(std::move(job));
        }
        if (!project.layers.empty()) {
            ExportAllJob job{Kind::image, project.name, project, settings.video, settings.image};
            job.project.workspace = Workspace::image;
            // The image canvas has its own size, which replaces the timeline's in the job's copy.
            if (project.imageCanvas) {
                job.project.canvasWidth = project.imageCanvas->width;
                job.project.canvasHeight = project.imageCanvas->height;
            }
            jobs.push_back(std::move(job));
        }
        return jobs;
    }

    std::vector<TimelineClip> sorted(project.clips.begin(), project.clips.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const TimelineClip& a, const TimelineClip& b) {
        // Jobs come out in timeline order, with the lower track first at equal starts; clips equal
        // in both keep their project order.
        return a.start != b.start ? a.start < b.start : a.track < b.track;
    });
    std::set<Uuid> handled;
    for (const TimelineClip& clip : sorted) {
        // A clip already taken in through its linked group gets no second job: a picture and its
        // linked sound yield one movie, not a movie and a sound file.
        if (handled.count(clip.id)) continue;
        std::vector<TimelineClip> members;
        for (const TimelineClip& c : linkedGroup(project, clip.id)) {
            handled.insert(c.id);
            if (isFileMember(project, c)) members.push_back(c);
        }
        // A group made up of captions or adjustment layers, for example, leaves no file to write.
        if (members.empty()) continue;
        double earliest = members.front().start;
        for (const TimelineClip& m : members) earliest = std::min(earliest, m.start);
        // Moves the group to time 0 while keeping the offsets inside it: starts of 12 and 12.5
        // become 0 and 0.5.
        for (TimelineClip& m : members) m.start -= earliest;
        const bool allSound = std::all_of(members.begin(), members.end(), [&](const TimelineClip& c) { return isSoundClip(project, c); });
        // Dereferencing the asset is sound because isFileMember admitted only clips whose asset
        // exists. The name comes from the first member in linkedGroup's order, which need not be
        // the earliest.
        ExportAllJob job{allSound ? Kind::audio : Kind::video, baseName(project.asset(members.front().assetID)->path), project,
                         {}, settings.image};
        job.project.workspace = Workspace::video;
        job.project.clips = CowList<TimelineClip>(members.begin(), members.end());
        job.project.trackStates.reset();
        job.project.layers = {};
        job.video = movieSettings(settings.video, job.kind);
        jobs.push_back(std::move(job));
    }
    for (const ImageLayer& layer : project.layers)
        if (std::optional<ExportAllJob> job = photoLayerJob(project, layer, settings)) jobs.push_back(std::move(*job));
    return jobs;
}

std::optional<ExportAllJob> ExportAllJob::photoLayerJob(const StudioProject& project, const ImageLayer& layer,
                                                       const ExportSettings& settings) {
    const MediaAsset* asset = project.asset(layer.assetID);
    if (!asset) return std::nullopt;
    ExportAllJob job{Kind::image, baseName(asset->path) + "_보정", project, settings.video, settings.image};
    ImageLayer shown = layer;
    // A layer hidden in the project is still exported.
    shown.isVisible = true;
    job.project.workspace = Workspace::image;
    job.project.imageCanvas.reset();
    job.project.layers = {shown};
    job.project.clips = {};
    job.project.trackStates.reset();
    // The photo's own pixel size is the canvas unless a crop replaces it below: the left half of a
    // 4000 × 3000 photo gives 2000 × 3000.
    job.project.canvasWidth = asset->width;
    job.project.canvasHeight = asset->height;
    if (layer.crop) {
        const Rect r = layer.crop->pixelRect(static_cast<double>(asset->width), static_cast<double>(asset->height));
        job.project.canvasWidth = wholePixels(r.width);
        job.project.canvasHeight = wholePixels(r.height);
    }
    return job;
}

std::filesystem::path ExportAllJob::outputURL(const std::filesystem::path& folder, const std::string& name,
                                              const std::string& extension) {
    std::string safe = name;
    // A slash would be read as a folder separator, so "A/B" becomes "A-B". Trimming comes next,
    // and the fallback name last, since trimming can leave nothing.
    std::replace(safe.begin(), safe.end(), '/', '-');
    safe = trimmedWhitespace(safe);
    if (safe.empty()) safe = "내보내기";
    std::filesystem::path candidate = folder / fileNameWithinLimit(safe, "." + extension);
    std::error_code ec;
    // If "Clip.mp4" exists, "Clip_2.mp4" is tried, then "Clip_3.mp4". Broken links count as taken.
    // No file is created here, so repeated calls return the same path until something is written
    // there.
    for (long long n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++n)
        candidate = folder / fileNameWithinLimit(safe, "_" + std::to_string(n) + "." + extension);
    return candidate;
}

std::string ExportAllJob::fileExtension() const {
    return kind == Kind::image ? kavri::fileExtension(image.format) : kavri::fileExtension(video.codec);
}

std::string exportAllSubfolder(ExportAllJob::Kind kind) {
    switch (kind) {
        case ExportAllJob::Kind::video: return "영상";
        case ExportAllJob::Kind::audio: return "오디오";
        default: return "사진";
    }
}

}  // namespace kavri
