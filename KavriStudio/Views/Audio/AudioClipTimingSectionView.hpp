#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QComboBox;

namespace kavri {

class AudioDisclosureView;
class StudioNumberField;
class StudioStore;
struct TimelineClip;

// The "클립" block of the audio panel: start, source in point and length of the selected audio
// clip in seconds and its audio track, handed to the timeline's edits. A value typed for one clip
// or document never lands on another; the block is disabled while the store is busy.
class AudioClipTimingSection : public QWidget {
public:
    explicit AudioClipTimingSection(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    // The selected clip when it is an audio clip of a timeline workspace.
    static std::optional<TimelineClip> editedClip(const StudioStore& store);
    // The smallest length a typed duration is raised to: 1/60000 s for an audio clip linked to no
    // other clip, else one frame of the project (a rate of 1 or less counts as 1).
    static double minimumDuration(const StudioStore& store, const TimelineClip& clip);

    // Row 0 start, 1 source in, 2 duration.
    void commitTime(int row, double value);
    void chooseTrack(int track);
    void refresh();

    AudioDisclosureView* group() const { return group_; }
    StudioNumberField* field(int row) const { return fields_[static_cast<std::size_t>(row)]; }
    QComboBox* trackPicker() const { return track_; }

private:
    std::shared_ptr<StudioStore> store_;
    std::optional<Uuid> clip_;  // captured at the last refresh
    Uuid session_;
    std::vector<Connection> connections_;
    AudioDisclosureView* group_ = nullptr;
    std::vector<StudioNumberField*> fields_;
    // What each field was last shown for; kept while the user types in it.
    std::vector<std::pair<std::optional<Uuid>, Uuid>> captured_;
    QComboBox* track_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace kavri
