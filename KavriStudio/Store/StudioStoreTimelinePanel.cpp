/*
 * Moves a timeline clip to another track at its unchanged start time, and records where the
 * timeline is placed. The move is worked out on a separate clip list first, so one that throws
 * leaves the clips alone and only sets the status line.
 */
#include "Platform/Foundation/Errors.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

void StudioStore::moveClipToTrack(const Uuid& clipID, int track) {
    if (!usesTimeline(project->workspace) || *isBusy) return;
    const TimelineClip* clip = nullptr;
    for (const TimelineClip& c : project->clips)
        if (c.id == clipID) clip = &c;
    if (!clip || clip->track == track) return;
    if (services_.interface->endTextEditing() == TextEditingEnd::refused) return;
    // Read before the commit, because clip points into the list that commitClipList replaces.
    const TimelineMediaRole role = project->mediaRole(*clip);
    CowList<TimelineClip> moved;
    try {
        moved = services_.timeline->moveClip(*project, clipID, track, clip->start);
    } catch (...) {
        status = userFacingMessage(std::current_exception(), "store");
        return;
    }
    services_.timeline->pause(*this);
    endEditing();
    if (!(moved == project->clips)) commitClipList(std::move(moved));
    // Tracks count from zero in the model and from one in the label: an audio clip on track 0
    // reads A1, a clip of another role on track 2 reads V3.
    status = std::string(role == TimelineMediaRole::audio ? "A" : "V") + std::to_string(track + 1);
}

void StudioStore::placeTimeline(TimelinePlacement placement) {
    timelinePlacement = placement;
    switch (placement) {
    case TimelinePlacement::floating: status = std::string("타임라인을 별도 창으로 분리했습니다"); return;
    case TimelinePlacement::bottom: status = std::string("타임라인을 아래에 배치했습니다"); return;
    case TimelinePlacement::left: status = std::string("타임라인을 왼쪽에 배치했습니다"); return;
    case TimelinePlacement::right: status = std::string("타임라인을 오른쪽에 배치했습니다"); return;
    }
}

}  // namespace kavri
