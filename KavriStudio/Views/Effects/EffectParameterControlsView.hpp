#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Effects/EditorEffect.hpp"
#include "VFXEffectControlsView.hpp"
#include "Views/InspectorRows/InspectorRowControlsView.hpp"

namespace kavri {

class StudioStore;

// The parameter ids that a kind lists but whose controls live elsewhere (the chroma key's matte
// clean-up) or inside the folded "세부 조절" group.
bool isMatteParameter(EffectParameterID id);
bool isFineAdjustmentParameter(EffectParameterID id);

// The folds of an unfolded effect's groups, kept by the panel while that effect stays unfolded.
struct EffectControlFolds {
    bool group = false;  // "세부 조절" or a corner pin's "좌표"
    VFXEffectControlsView::Folds vfx;
};

// The controls under the unfolded row of the effects panel: the VFX block of a chroma key, corner
// pin or zoom transition first, then one titled number field and slider per parameter of the
// kind's table, the fine adjustments (or a corner pin's coordinates) in a folded group. Each control remembers the project, workspace, document session and effect
// target it was built for and writes nothing once any of them changed; a slider drag holds one
// editing gesture of the store open, so that it is one undo step.
class EffectParameterControlsView : public QWidget {
public:
    EffectParameterControlsView(std::shared_ptr<StudioStore> store, const EditorEffect& effect, EffectControlFolds* folds,
                                QWidget* parent = nullptr);
    ~EffectParameterControlsView() override;

    // Shows the store's current values.
    void refresh();
    bool isDragging() const { return dragging_ || (vfx_ && vfx_->isDragging()); }
    // Closes the view's own slider gesture and the VFX block's drags, when one is open, as one
    // undo step (also when the target changed under the drag, so that no gesture stays open).
    void finishDrag();
    VFXEffectControlsView* vfxControls() const { return vfx_; }

private:
    struct EditContext {
        Uuid project;
        Workspace workspace = Workspace::video;
        Uuid session;
        std::optional<Uuid> target;
        friend bool operator==(const EditContext&, const EditContext&) = default;
    };
    EditContext currentContext() const;
    double currentValue(EffectParameterID id) const;
    void write(EffectParameterID id, double value);
    void sliderEditingChanged(bool dragging);
    QWidget* control(const EffectParameter& parameter);
    QWidget* group(const QString& title, const std::vector<EffectParameter>& parameters);

    std::shared_ptr<StudioStore> store_;
    EditorEffect effect_;
    EditContext built_;
    EffectControlFolds* folds_;
    VFXEffectControlsView* vfx_ = nullptr;
    bool dragging_ = false;
    InspectorRows rows_;
};

}  // namespace kavri
