#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Effects/EffectControlList.hpp"
#include "Motion/ClipQuickMotion.hpp"
#include "MotionCurveGraphView.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QVBoxLayout;
class QBoxLayout;

namespace kavri {

class StudioStore;

struct TimelineClip;

// Quick entrance and exit motions of the selected video clip: two phase cards, a phase picker,
// six preset tiles per phase (one click applies), and for a phase with a motion its length,
// acceleration curve, a comparison with constant speed, distance, fade and curve graph; "모션
// 재생" plays the phase and "모션 전" shows the preview without the clip's quick motion. Each
// change is one undo step (a slider or graph drag as a whole). Without an open-keyframes action
// the panel also hosts the keyframe editor while the store's motion page is "키프레임".
class MotionQuickPanel : public QWidget {
public:
    MotionQuickPanel(std::shared_ptr<StudioStore> store, std::function<void()> onOpenKeyframes = {},
                     QWidget* parent = nullptr);
    ~MotionQuickPanel() override;

    static constexpr double kWideLayoutWidth = 620;
    // The left column of the wide layout for a panel `width` points wide.
    static double leftColumnWidth(double width);

    MotionPresetPhase phase() const { return phase_; }
    bool isEditing() const { return editing_; }
    bool isAdvancedExpanded() const { return advanced_; }

    // The selected clip unless its role is audio, and its motion in the panel's phase.
    const TimelineClip* currentClip() const;
    std::optional<QuickMotionEffect> currentEffect(const TimelineClip& clip) const;

    // Control actions, as the panel's buttons run them.
    void choosePhase(MotionPresetPhase phase, bool fromCard);
    void applyPreset(MotionPresetKind kind, const Uuid& clipID, const EffectPanelTarget& builtFor);
    void removeMotion(const Uuid& clipID);
    void chooseCurve(const Uuid& clipID, const MotionTimingCurve& curve);
    void openKeyframes();

    // A drag of a slider or of the curve graph: true opens the store's gesture, false closes it.
    void editingChanged(bool editing);
    void finishEditing();

    // A length or distance of the phase's motion for the clip the control was built for: reads
    // the live clip, and writes (clamped) only while the effect target, the phase and the store's
    // cancellation revision are still those of when the binding was made.
    struct ValueBinding {
        std::function<double()> read;
        std::function<void(double)> write;
    };
    ValueBinding effectValueBinding(double QuickMotionEffect::*field, const TimelineClip& clip);
    void updateCurrentEffect(const Uuid& clipID, const std::function<void(QuickMotionEffect&)>& change);

    MotionCurveGraph* graph() const { return graph_; }

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void storeChanged();
    void rebuild();
    std::string shapeKey() const;
    void refresh();
    void endTextEditing();
    void beforeDiscreteAction();
    EffectPanelTarget liveTarget() const;
    bool showsKeyframePage() const;

    QWidget* phaseHeader(QWidget* parent, const TimelineClip& clip);
    QWidget* phasePicker(QWidget* parent);
    QWidget* presetBlock(QWidget* parent, const TimelineClip& clip);
    QWidget* settingsBlock(QWidget* parent, const TimelineClip& clip, const QuickMotionEffect& effect, int spacing);
    QWidget* controlRow(QWidget* parent, const TimelineClip& clip);
    QWidget* openKeyframesButton(QWidget* parent);

    std::shared_ptr<StudioStore> store_;
    std::function<void()> onOpenKeyframes_;
    MotionPresetPhase phase_ = MotionPresetPhase::entrance;
    bool editing_ = false;
    bool advanced_ = false;
    std::optional<Uuid> shownClip_;
    Uuid shownSession_;
    int shownRevision_ = 0;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    QPointer<MotionCurveGraph> graph_;
    std::vector<std::function<void()>> refreshers_;
    std::string shape_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
