#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Effects/EffectKeyframeProperty.hpp"
#include "EffectKeyframeValueFieldView.hpp"
#include "Motion/MotionKeyframe.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Views/Motion/MotionCurveGraphView.hpp"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// The keyframe page of the effect workspace: the selected picture clip's motion keys as numbers.
// A time strip shows one diamond per key and the playhead; buttons step between keys, add one at
// the playhead and delete the selected one; five value fields edit the selected key, and the
// segment leaving it has its timing curve with a preset menu and a draggable graph. The earliest
// key counts as selected until another is picked. Every edit carries the context the page drew
// with, so nothing lands on another clip or after an undo; a curve drag is one undo step, and
// any other action closes an open curve drag first. Refusals are the store's `error`.
class EffectKeyframeEditor : public QWidget {
public:
    explicit EffectKeyframeEditor(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~EffectKeyframeEditor() override;

    static constexpr int kMinimumHeight = 240;
    // Two value fields side by side with their Korean labels ("불투명도" at 12.5 points) need this
    // much; narrower, the labels would be cut.
    static constexpr int kLeftColumnWidth = 340;
    static constexpr int kCurveColumnWidth = 200;

    // The selected clip's keys by time (equal times in stored order); empty without a clip.
    std::vector<MotionKeyframe> sortedKeyframes() const;
    // The picked key, else the earliest; none without keys.
    std::optional<MotionKeyframe> selectedKeyframe() const;
    const std::optional<Uuid>& selectedKeyID() const { return selectedKeyID_; }
    const std::optional<EffectKeyframeContext>& editingContext() const { return editingContext_; }

    // The page's actions, as its buttons, diamonds, presets and fields run them.
    void stepKeyframe(int step, const EffectKeyframeContext& context);
    void selectKeyframe(const Uuid& keyframeID, const EffectKeyframeContext& context);
    void addKeyframe(const EffectKeyframeContext& context);
    void deleteSelectedKeyframe(const EffectKeyframeContext& context);
    void applyCurvePreset(MotionCurvePreset preset, const EffectKeyframeContext& context, const Uuid& keyframeID);
    std::optional<double> commitValue(const Uuid& keyframeID, EffectKeyframeProperty property,
                                      const EffectKeyframeContext& context, double value);
    void beginCurveEditing(const EffectKeyframeContext& context);
    // Closes an open curve drag as its one undo step; nothing when none is open.
    void finishEditing();

    // The parts as built now, for tests and the screenshots; null when not shown.
    EffectKeyframeValueField* valueField(EffectKeyframeProperty property) const;
    MotionCurveGraph* curveGraph() const { return graph_; }
    QWidget* timeStrip() const { return strip_; }
    QAbstractButton* button(const QString& accessibleName) const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void storeChanged();
    void rebuild();
    std::string shapeKey() const;
    QWidget* header(QWidget* parent, const EffectKeyframeContext& context);
    QWidget* leftColumn(QWidget* parent, const EffectKeyframeContext& context);
    QWidget* curveColumn(QWidget* parent, const EffectKeyframeContext& context);

    std::shared_ptr<StudioStore> store_;
    std::optional<Uuid> selectedKeyID_;
    std::optional<EffectKeyframeContext> editingContext_;
    std::optional<EffectKeyframeContext> shownContext_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    QPointer<MotionCurveGraph> graph_;
    QPointer<QWidget> strip_;
    std::vector<QPointer<EffectKeyframeValueField>> fields_;
    std::vector<std::function<void()>> refreshers_;
    std::string shape_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
