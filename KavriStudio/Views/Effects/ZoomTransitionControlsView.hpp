#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Effects/ZoomTransitionControlValues.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Views/Effects/EffectValueRowView.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;

namespace kavri {

class StudioStore;
struct EffectValueRow;

// The controls of one zoom transition of the effect target: the phase ("들어오기", "나가기",
// "둘 다"), the entrance and exit durations in timeline seconds with their timing curves, the
// blur, the zoom and the centre in percent, the fade, and "경계에 맞춤", which re-anchors the
// transition on the clip's current bounds. Every change goes to the store as whole settings with
// the durations normalised; a slider drag is one undo step. A write is dropped when the effect
// target or the document session differs from what the view was built for, or, during a drag,
// from what the drag began with; a change of the target, the session or the editing
// cancellations ends an open drag at once and drops the rest of it.
class ZoomTransitionControlsView : public QWidget {
public:
    // `centreOpen` keeps the fold of the "중심" group while the effect stays unfolded.
    ZoomTransitionControlsView(std::shared_ptr<StudioStore> store, const Uuid& effectID, bool* centreOpen,
                               QWidget* parent = nullptr);
    ~ZoomTransitionControlsView() override;

    // The effect's settings, or the defaults for a missing effect or one without settings.
    ZoomTransitionSettings currentSettings() const;
    // The selected clip's effect-clock rate; 1 without a selected clip.
    double clipPlaybackRate() const;

    void refresh();
    bool isEditing() const { return editing_; }
    bool isInvalidated() const { return invalidated_; }
    // A slider's drag began (true) or ended (false).
    void editingChanged(bool began);
    // Closes this view's open drag as one undo step.
    void finishEditing();
    // Closes an open drag and drops its remaining changes.
    void abandonEditing();
    // "경계에 맞춤".
    void fitToClip();

private:
    void writeShown(ZoomTransitionField field, double shown);
    void write(const std::function<void(ZoomTransitionSettings&)>& change);
    QWidget* valueRow(ZoomTransitionField field, const QString& label, const QString& unit, QWidget* parent);
    QWidget* curvePicker(const QString& label, bool entrance, QWidget* parent);
    void fillCurvePicker(QComboBox* picker, const MotionTimingCurve& curve);

    std::shared_ptr<StudioStore> store_;
    Uuid effectID_;
    bool* centreOpen_;
    bool editing_ = false;
    std::optional<Uuid> editingTarget_;
    std::optional<Uuid> editingSession_;
    bool invalidated_ = false;
    // What the bindings were built for.
    std::optional<Uuid> builtTarget_;
    Uuid builtSession_;
    // What the context handlers saw last.

    std::array<QAbstractButton*, 3> phases_{};
    std::vector<QWidget*> entranceOnly_, exitOnly_;
    QComboBox* entranceCurve_ = nullptr;
    QComboBox* exitCurve_ = nullptr;
    QCheckBox* fades_ = nullptr;
    std::vector<std::function<void()>> refreshers_;
    EffectContextWatch watch_;
};

}  // namespace kavri
