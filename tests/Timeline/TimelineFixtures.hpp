#pragma once

#include <functional>
#include <string>

#include "Model/StudioProject.hpp"

namespace kavri {

// A video-workspace project built clip by clip for the timeline edit tests.
struct TimelineFixture {
    StudioProject project;

    explicit TimelineFixture(int frameRate = 25) {
        project.workspace = Workspace::video;
        project.frameRate = frameRate;
    }

    Uuid asset(MediaKind kind, double duration) {
        MediaAsset a;
        a.name = "media";
        a.path = "/media/" + std::to_string(project.assets.size());
        a.kind = kind;
        a.width = 1920;
        a.height = 1080;
        a.duration = duration;
        project.assets.push_back(a);
        return a.id;
    }

    // A clip of `assetID` on the given role's track; returns its identifier.
    Uuid clip(const Uuid& assetID, TimelineMediaRole role, int track, double start, double duration,
              double sourceIn = 0, std::optional<Uuid> link = std::nullopt) {
        TimelineClip c;
        c.assetID = assetID;
        c.mediaRole = role;
        c.track = track;
        c.start = start;
        c.duration = duration;
        c.sourceIn = sourceIn;
        c.linkID = link;
        project.clips.push_back(c);
        return c.id;
    }

    TimelineClip& edit(const Uuid& id) {
        for (std::size_t i = 0; i < project.clips.size(); ++i)
            if (project.clips[i].id == id) return project.clips.mutableAt(i);
        throw std::out_of_range("no clip");
    }
};

inline const TimelineClip* findClip(const CowList<TimelineClip>& clips, const Uuid& id) {
    for (const TimelineClip& c : clips)
        if (c.id == id) return &c;
    return nullptr;
}

// The message of the StudioError the call throws, or "" when it returns.
inline std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

}  // namespace kavri
