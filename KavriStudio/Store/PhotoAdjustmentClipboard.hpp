#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "Model/Adjustments.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

class StudioStore;

// The six groups in which copied photo adjustments are pasted or reset. Every field of
// Adjustments belongs to one group, except localDetail: vibrance goes with colour, texture and
// clarity with detail.
enum class PhotoAdjustmentGroup { tone, whiteBalance, color, detail, portrait, look };
KAVRI_ENUM(PhotoAdjustmentGroup, {PhotoAdjustmentGroup::tone, "tone"},
           {PhotoAdjustmentGroup::whiteBalance, "whiteBalance"}, {PhotoAdjustmentGroup::color, "color"},
           {PhotoAdjustmentGroup::detail, "detail"}, {PhotoAdjustmentGroup::portrait, "portrait"},
           {PhotoAdjustmentGroup::look, "look"})

using PhotoAdjustmentGroups = std::set<PhotoAdjustmentGroup>;

// The text a group is shown with everywhere ("노출 · 톤", …).
std::string_view label(PhotoAdjustmentGroup group);
// Every group, in enumeration order.
PhotoAdjustmentGroups allPhotoAdjustmentGroups();

inline constexpr const char* kPhotoAdjustmentNothingChosenMessage = "보정 항목과 사진을 선택하세요.";
inline constexpr const char* kPhotoAdjustmentTargetsMessage = "선택한 사진을 확인해 주세요.";
inline constexpr const char* kPhotoAdjustmentStaleRequestMessage = "문서가 변경되었습니다. 다시 열어 주세요.";

// The adjustments copied from one photo layer of an editor window; in memory only. The reset
// clipboard has no source name and the neutral values.
struct PhotoAdjustmentClipboard {
    Text sourceName;
    Adjustments adjustments;

    // The target's values with the chosen groups taken from the clipboard. All six groups give the
    // clipboard's values exactly; a partial choice with colour or detail always leaves a
    // localDetail (components no chosen group sets keep the target's, or 0 when it had none).
    Adjustments merged(const Adjustments& target, const PhotoAdjustmentGroups& groups) const;
    // The project with the merged values in each chosen photo layer and nothing else changed.
    // Throws StudioError when nothing is chosen (or in a timeline workspace) or when an id is not a
    // photo layer's, and the refusal of the colour recipe check, the colour-node validation or the
    // LUT reader for the first merged value they refuse.
    StudioProject applied(const StudioProject& project, const std::set<Uuid>& layerIDs,
                          const PhotoAdjustmentGroups& groups) const;

    friend bool operator==(const PhotoAdjustmentClipboard&, const PhotoAdjustmentClipboard&) = default;
};

// A photo layer a selective paste can reach, with its name as it was when the paste was asked for.
struct PhotoAdjustmentPasteTarget {
    Uuid id;
    Text name;
    friend bool operator==(const PhotoAdjustmentPasteTarget&, const PhotoAdjustmentPasteTarget&) = default;
};

// What a selective paste works from, frozen when it is asked for: the document it belongs to, a
// copy of the clipboard (a later copy does not change it) and every photo layer then.
struct PhotoAdjustmentPasteRequest {
    Uuid projectID;
    Uuid sessionID;
    std::uint64_t revision = 0;
    Workspace workspace = Workspace::image;
    PhotoAdjustmentClipboard clipboard;
    std::vector<PhotoAdjustmentPasteTarget> targets;
    std::set<Uuid> initialTargetIDs;  // the layer it was asked for

    // Still the store's document: same project, session and revision, and a photo workspace.
    // Any assignment of the store's project raises the revision, so any edit makes it stale.
    bool isCurrent(const StudioStore& store) const;
};

// The choices of one open selective-paste sheet: all six groups and the layer the sheet was
// opened for to begin with.
class PhotoAdjustmentPasteSelection {
public:
    explicit PhotoAdjustmentPasteSelection(PhotoAdjustmentPasteRequest request);

    const PhotoAdjustmentPasteRequest request;
    Published<PhotoAdjustmentGroups> groups;
    Published<std::set<Uuid>> layerIDs;

    // A group and a photo chosen, every chosen photo among the targets, the store idle and the
    // request current.
    bool isValid(const StudioStore& store) const;
    // Chooses every target photo, or none when all are chosen.
    void toggleAllPhotos();
    void setGroup(PhotoAdjustmentGroup group, bool chosen);
    void setLayer(const Uuid& layerID, bool chosen);
};

}  // namespace kavri
