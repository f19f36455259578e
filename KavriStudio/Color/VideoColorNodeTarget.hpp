#pragma once

#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// The full address of one colour node as a view holds it: valid only while the store still shows
// the same session, project, workspace and selected clip, and the clip's graph holds the node.
struct VideoColorNodeTarget {
    Uuid sessionID;
    Uuid projectID;
    Workspace workspace = Workspace::video;
    Uuid clipID;
    Uuid nodeID;
    friend bool operator==(const VideoColorNodeTarget&, const VideoColorNodeTarget&) = default;
};

// One rename in progress: the store commits `name` only while the target is current, no undo or
// redo has happened since the draft was opened and the node still carries `originalName`.
struct VideoColorNodeNameDraft {
    VideoColorNodeTarget target;
    int cancellationRevision = 0;
    Text originalName;
    Text name;
};

}  // namespace kavri
