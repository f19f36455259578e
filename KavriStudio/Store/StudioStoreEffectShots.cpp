// The shots of the effect workspace: which clip is worked on, stepping between shots, and the
// loop over the current one that the transport plays.

#include <cmath>

#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {
// Margin in seconds for comparing the playhead with the edges of a shot.
constexpr double kSlack = 0.000001;
}  // namespace

// The kavri:: qualifier reaches the free function; the bare name would find this method again.
std::vector<TimelineClip> StudioStore::effectShots() const { return kavri::effectShots(*project); }

std::optional<EffectWorkRange> StudioStore::currentEffectWorkRange() const {
    const StudioProject& open = *project;
    if (open.workspace != Workspace::motion) return std::nullopt;
    // A caption clip is never found by the playhead, but a selected one is worked on.
    if (const std::optional<Uuid>& selected = *selectedClip) {
        for (const TimelineClip& clip : open.clips) {
            if (clip.id != *selected) continue;
            if (isEffectCaptionShot(open, clip)) return effectWorkRange(open, clip, EffectWorkRange::Source::selection);
            // The selected clip was found but is no caption, so the general rule below decides.
            break;
        }
    }
    return EffectWorkRange::resolve(open, *selectedClip, *playheadTime);
}

// The loop is suspended while the home screen shows, but its setting is kept.
std::optional<EffectWorkRange> StudioStore::effectLoopRange() const {
    if (!*effectLoopEnabled || *showingHome) return std::nullopt;
    return currentEffectWorkRange();
}

// Ids outside effectShots are ignored. The selection has to be made before the work range is read,
// because the range depends on it.
void StudioStore::selectEffectShot(const Uuid& clipID) {
    if (project->workspace != Workspace::motion || *isBusy) return;
    bool listed = false;
    for (const TimelineClip& shot : effectShots()) listed = listed || shot.id == clipID;
    if (!listed) return;
    EditorTransport& transport = editorTransport();
    transport.pause();
    resetCanvasTools();
    selectClip(clipID);
    // A playhead already inside the shot stays where it is.
    if (std::optional<EffectWorkRange> range = currentEffectWorkRange()) {
        const double t = *playheadTime;
        // For a shot from 5 to 8, a playhead at 4.9999995 counts as inside and stays, while
        // 7.9999995 counts as past the end and goes back to 5.
        if (!std::isfinite(t) || t < range->start - kSlack || t >= range->end - kSlack)
            transport.seek(range->start, true, 0, true, std::nullopt);
    }
    transport.refreshEffectBoundaries();
}

void StudioStore::selectEffectShotAtPlayhead() {
    // The selection is left out on purpose, so that the playhead alone picks the shot.
    if (std::optional<EffectWorkRange> range = EffectWorkRange::resolve(*project, std::nullopt, *playheadTime))
        selectEffectShot(range->clipID);
}

void StudioStore::stepEffectShot(int offset) {
    std::optional<EffectWorkRange> range = currentEffectWorkRange();
    if (!range) return;
    const std::vector<TimelineClip> shots = effectShots();
    for (std::size_t i = 0; i < shots.size(); ++i) {
        if (shots[i].id != range->clipID) continue;
        // Signed arithmetic lets a negative offset fall below 0 instead of wrapping. Stepping past
        // either end does nothing: with 3 shots, index 2 plus 1 is 3 and is refused.
        const long long target = static_cast<long long>(i) + offset;
        if (target >= 0 && target < static_cast<long long>(shots.size())) selectEffectShot(shots[static_cast<std::size_t>(target)].id);
        return;
    }
}

void StudioStore::setEffectLoopEnabled(bool enabled) {
    if (*isBusy) return;
    // Turning the loop on without a work range leaves it off.
    effectLoopEnabled = enabled && currentEffectWorkRange().has_value();
    editorTransport().refreshEffectBoundaries();
}

void StudioStore::syncEffectSelectionToWorkRange() {
    std::optional<EffectWorkRange> range = currentEffectWorkRange();
    // With no clip selected the ids differ as well, so the shot being worked on becomes selected.
    if (!range || range->clipID == *selectedClip) return;
    selectEffectShot(range->clipID);
}

}  // namespace kavri
