#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LocalAI/OwnFaceParts.hpp"
#include "Masks/LayerMask.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Store/MaskControlBindings.hpp"
#include "Values/ModelEnums.hpp"
#include "Store/StudioStoreMaskCanvas.hpp"

namespace kavri {

class StudioStore;

// ---- the mask context menu ----

// What a mask context menu acts on: one mask (or one of its components) of the photo layer, the
// timeline clip or the colour node that was selected when the menu was built. Every use resolves
// it again against the store; a target that no longer resolves does nothing.
struct MaskMenuTarget {
    Uuid projectID;
    Workspace workspace = Workspace::image;
    Uuid ownerID;                   // the selected clip in timeline workspaces, else the selected layer
    std::optional<Uuid> nodeID;     // the colour node whose single mask is edited (timeline only)
    Uuid maskID;
    std::optional<Uuid> componentID;  // none: the whole mask

    // Writes a change at the target's owner: removes the mask (a node's mask is cleared), inserts
    // `inserted` right after it, or replaces it by `replacement`. Missing owners change nothing.
    void applyChange(StudioProject& project, bool removing, const std::optional<LayerMask>& inserted,
                     const LayerMask& replacement) const;
    void applyMaskListChange(std::optional<CowList<LayerMask>>& masks, bool removing,
                             const std::optional<LayerMask>& inserted, const LayerMask& replacement) const;

    friend bool operator==(const MaskMenuTarget&, const MaskMenuTarget&) = default;
};

struct MaskMenuAction {
    enum class Kind { invert, duplicate, duplicateInverted, toggleVisibility, remove, toggleOperation, rename };
    Kind kind = Kind::invert;
    std::string name;  // rename only
    static MaskMenuAction of(Kind kind) { return {kind, {}}; }
    static MaskMenuAction rename(std::string text) { return {Kind::rename, std::move(text)}; }
};

// A target for the mask (and component) in the current project and selection, or none.
std::optional<MaskMenuTarget> maskMenuTarget(const StudioStore& store, const Uuid& maskID,
                                             const std::optional<Uuid>& componentID);
// The target's mask while it is current: same project, workspace, owner and node, not busy, the
// mask (and component) still there.
std::optional<LayerMask> maskForMenuTarget(const StudioStore& store, const MaskMenuTarget& target);
// Runs one menu item as one undo step; stale targets, invalid results, empty names and changes
// that change nothing leave project, history and selection as they were.
void performMaskMenuAction(StudioStore& store, const MaskMenuAction& action, const MaskMenuTarget& target);
// The name the rename dialog starts from: the component's display name or the mask's name.
std::optional<std::string> maskMenuCurrentName(const StudioStore& store, const MaskMenuTarget& target);

// One entry of the menu, as the view shows it.
struct MaskMenuItem {
    enum class Kind { title, action, rename, divider, submenu };
    Kind kind = Kind::action;
    std::string text;
    std::optional<MaskMenuAction> action;
    bool destructive = false;
    MaskMenuTarget target;
    std::vector<MaskMenuItem> children;  // submenu only
};
// The items for a target: the component form (with the whole-mask form in "마스크 전체") or the
// whole-mask form; nothing for a stale target.
std::vector<MaskMenuItem> maskMenuItems(const StudioStore& store, const MaskMenuTarget& target);

// ---- the mask panel ----

// Whether a mask panel is on screen: `isMaskPanelShowing` (Store/StudioStoreMaskCanvas.hpp).

// A two-way value of one property of the selected mask or of one of its components.
template <class T>
struct MaskPanelBinding {
    std::function<T()> get;
    std::function<void(T)> set;
};

// A property of the selected mask as it was when the binding was made: reads give the fallback
// once that mask is no longer addressable; writes change it as one undo step (joining an open
// gesture). The store outlives the controls that hold the binding.
template <class T>
MaskPanelBinding<T> maskPanelMaskBinding(StudioStore& store, T LayerMask::*member, T fallback) {
    const MaskControlBindings::Target target = MaskControlBindings::currentTarget(store);
    StudioStore* s = &store;
    return {[s, target, member, fallback] {
                const std::optional<LayerMask> m = MaskControlBindings::mask(target, *s);
                return m ? (*m).*member : fallback;
            },
            [s, target, member](T value) {
                MaskControlBindings::update(target, *s, [&](LayerMask& m) { m.*member = value; });
            }};
}

std::optional<Uuid> currentMaskComponentID(const StudioStore& store);
bool isSelectedMaskComponent(const StudioStore& store, const std::optional<Uuid>& componentID);

// A property of the component that was current when the binding was made; a write after another
// component was selected is dropped.
template <class T>
MaskPanelBinding<T> maskPanelComponentBinding(StudioStore& store, T MaskComponent::*member, T fallback) {
    const MaskControlBindings::Target target = MaskControlBindings::currentTarget(store);
    const std::optional<Uuid> componentID = currentMaskComponentID(store);
    StudioStore* s = &store;
    return {[s, target, componentID, member, fallback] {
                const std::optional<LayerMask> m = MaskControlBindings::mask(target, *s);
                if (!m || !componentID) return fallback;
                for (const MaskComponent& c : m->components)
                    if (c.id == *componentID) return c.*member;
                return fallback;
            },
            [s, target, componentID, member](T value) {
                if (!isSelectedMaskComponent(*s, componentID) || !componentID) return;
                MaskControlBindings::update(target, *s, [&](LayerMask& m) {
                    for (MaskComponent& c : m.components)
                        if (c.id == *componentID) {
                            c.*member = value;
                            return;
                        }
                });
            }};
}

// A value row's field: value × scale is shown; an entry is divided by the scale and clamped into
// the row's range, and an entry that is not a finite number is refused (none).
inline double scaledFieldValue(double value, double scale) { return value * scale; }
inline std::optional<double> scaledFieldEntry(double entry, double scale, double lower, double upper) {
    if (!std::isfinite(entry) || !std::isfinite(scale) || scale == 0) return std::nullopt;
    const double v = entry / scale;
    if (!std::isfinite(v)) return std::nullopt;
    return std::min(std::max(v, lower), upper);
}
// The start and end of a slider drag on a row: a row that groups edits makes the drag one undo step.
void maskSliderEditingChanged(StudioStore& store, bool editing, bool groupsEdits);

// "끝내기" without cancelling the automatic selection (the panel does that): colour picking and
// the stroke end, mask drawing and the overlay go off, the preview refreshes.
void finishMaskEditing(StudioStore& store);
bool canFinishMaskEditing(const StudioStore& store, bool automaticWorking);

// The header's eye: "eye" while some mask of the layer shows its effect.
bool anyLayerMaskEnabled(const StudioStore& store);
std::vector<LayerMask> selectedLayerMasks(const StudioStore& store);
// Shows or hides one mask of the selected layer as one undo step.
void toggleMaskEffect(StudioStore& store, const Uuid& maskID);

// The mask list's thumbnail inputs and titles.
double maskThumbnailAspectRatio(const StudioStore& store);
std::optional<StudioProject> maskThumbnailSourceProject(const StudioStore& store);
LayerMask componentThumbnailMask(const MaskComponent& component);
std::string maskComponentTitle(const MaskComponent& component);
// min(85 × masks + 55 × components of the selected mask + 35, 280) points.
double maskListHeight(std::size_t masks, std::size_t selectedComponents);

const char* maskToolName(MaskTool tool);
const char* maskOperationName(MaskOperation operation);

// Which feather control the selection detail section shows.
enum class MaskFeatherControl {
    rangeControls,     // the component's colour or luminance range
    componentFeather,  // "페더" over 1 − the component's hardness
    brushFeather,      // "페더" over 1 − the brush hardness (a tool setting)
    maskFeather,       // "마스크 전체 페더" over the mask's feather, 0…0.15
};
MaskFeatherControl maskFeatherControl(const StudioStore& store);
// The title of the selection detail section.
std::string maskSettingsTitle(const StudioStore& store);

// The pixel size a component radius of 1 stands for: the shorter side of the layer's media (of
// the canvas for a text layer), at least 1.
double componentReferenceSize(const StudioStore& store);

// A coordinate field of the current component's point `index` in percent (y upwards).
double componentCoordinate(const MaskPanelBinding<std::vector<NormalizedPoint>>& points, std::size_t index, bool y);
void setComponentCoordinate(const MaskPanelBinding<std::vector<NormalizedPoint>>& points, std::size_t index, bool y,
                            double percent);

// The local adjustments: the first change to a mask takes the canvas out of mask drawing and
// hides the overlay; `adjustedMaskID` remembers the mask so later changes leave the overlay alone.
void prepareMaskAdjustmentEdit(StudioStore& store, std::optional<Uuid>& adjustedMaskID);
void resetMaskAdjustments(StudioStore& store, std::optional<Uuid>& adjustedMaskID);
// Writes advanced colour settings into the mask `maskID` while it is still the selected one.
void writeMaskAdvancedColor(StudioStore& store, const Uuid& maskID, const AdvancedColorSettings& settings,
                            std::optional<Uuid>& adjustedMaskID);
AdvancedColorSettings maskAdvancedColor(const StudioStore& store, const Uuid& maskID);

// ---- automatic selections ----

// The selections the panel's selection menu can start besides the drawing tools. An entry whose
// engine is not installed is shown disabled with `unavailableReason`.
struct MaskSelectionServices {
    // Runs an automatic selection and calls `done` on the main thread with none on success, or
    // the message to show; a cancelled run calls `done` with none or not at all.
    using Completion = std::function<void(std::optional<std::string> failure)>;
    std::function<void(StudioStore&, SubjectMaskSelection, MaskOperation, bool newMask, dispatch::CancellationToken, Completion)> subject;
    // The face parts of the on-device model (kOwnAIRegionRawValues, in menu order, labelled ownAIRegionName).
    std::function<void(StudioStore&, OwnAIRegion, MaskOperation, bool newMask, dispatch::CancellationToken, Completion)> facePart;
    // Why the models behind `subject` and `facePart` cannot run now (which is missing or damaged,
    // and how to install it), none when they can; asked each time the entries are offered (an
    // empty function: they always can).
    std::function<std::optional<std::string>()> subjectUnavailable;
    std::function<std::optional<std::string>()> facePartsUnavailable;
    // Adds a colour or luminance range component (into a new mask when asked).
    std::function<void(StudioStore&, MaskOperation, bool newMask)> colorRange;
    std::function<void(StudioStore&, MaskOperation, bool newMask)> luminanceRange;
    // Picking a colour range's colour on the photo: whether a pick is waiting, start and cancel.
    std::function<bool(const StudioStore&)> isColorSampling;
    std::function<void(StudioStore&)> beginColorSampling;
    std::function<void(StudioStore&)> clearColorSampling;

    // The services of the application; empty until the engines are installed.
    static MaskSelectionServices& shared();
};
inline constexpr const char* kAutomaticSelectionUnavailable = "이 컴퓨터에서는 자동 선택을 사용할 수 없습니다.";
// What "피사체 선택" and "배경 선택" really do.
inline constexpr const char* kSubjectSelectionHelp =
    "사람은 인물 분할 모델로 찾고, 사람이 없으면 화면 가운데의 피사체를 GrabCut으로 추정합니다.";
inline constexpr const char* kRangeSelectionUnavailable = "범위 선택을 사용할 수 없습니다.";
inline constexpr const char* kColorSamplingUnavailable = "사진에서 색상을 고를 수 없습니다.";

// One automatic selection of a panel: at most one runs at a time, and a cancelled run changes
// neither the panel's state nor the store's error when it ends.
class MaskAutomaticSelection {
public:
    MaskAutomaticSelection() = default;
    MaskAutomaticSelection(const MaskAutomaticSelection&) = delete;
    MaskAutomaticSelection& operator=(const MaskAutomaticSelection&) = delete;
    ~MaskAutomaticSelection() {
        if (task_) task_->cancel();
    }
    bool isWorking() const { return working_; }
    // Starts `run` after cancelling the previous run; `changed` is called whenever the state changes.
    void start(StudioStore& store,
               const std::function<void(dispatch::CancellationToken, MaskSelectionServices::Completion)>& run);
    void cancel();
    std::function<void()> changed;

private:
    bool working_ = false;
    std::shared_ptr<dispatch::CancellationSource> task_;
};

// ---- range components ----

enum class ColorRangeField { hueWidth, saturationMin, saturationMax, luminanceMin, luminanceMax, softness };
enum class LuminanceRangeField { minimum, maximum, softness };
// Writes one number and keeps each band ordered: pushing one end past the other drags it along.
void setColorRangeBound(ColorRangeMask& range, ColorRangeField field, double value);
void setLuminanceRangeBound(LuminanceRangeMask& range, LuminanceRangeField field, double value);
double colorRangeValue(const StudioStore& store, ColorRangeField field);
double luminanceRangeValue(const StudioStore& store, LuminanceRangeField field);
// Change the current component's range as one undo step; never creates a range.
void writeColorRange(StudioStore& store, ColorRangeField field, double value);
void writeLuminanceRange(StudioStore& store, LuminanceRangeField field, double value);

}  // namespace kavri
