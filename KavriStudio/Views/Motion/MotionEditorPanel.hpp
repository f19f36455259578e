#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Motion/MotionKeyframeSegments.hpp"
#include "MotionCurveGraphView.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QComboBox;
class QVBoxLayout;

namespace kavri {

class StudioStore;

struct TimelineClip;

// The keyframe page of the motion area for the selected video clip: the "프리셋"/"키프레임" tabs,
// the clip's geometry controls, "키프레임 추가", and for the segment between two neighbouring
// keyframes its timing curve as a named-curve menu, a graph and four control-point fields. A
// curve drag is one undo step; a menu choice or a typed value is one of its own. Edits go through
// the store and are dropped once another clip is selected or another document session opened.
class MotionEditorPanel : public QWidget {
public:
    explicit MotionEditorPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~MotionEditorPanel() override;

    // The clip the panel edits: the selected clip when its role is video.
    const TimelineClip* editableClip() const;
    // The keyframe opening the chosen segment (none: the first segment).
    const std::optional<Uuid>& selectedKey() const { return selectedKey_; }
    void selectSegment(const Uuid& firstKeyframe);

    // Closes the store's editing gesture with one commit and a preview refresh.
    void finishEdit();
    void resetForSelectionChange();

    // The outgoing curve of one keyframe of one clip, read from the current project (linear when
    // missing); writes are dropped once the session or the selected clip has changed.
    struct CurveBinding {
        std::function<MotionTimingCurve()> read;
        std::function<void(const MotionTimingCurve&)> write;
    };
    CurveBinding segmentCurveBinding(const Uuid& clipID, const Uuid& keyframeID) const;

    MotionCurveGraph* graph() const { return graph_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void storeChanged();
    void rebuild();
    std::string shapeKey() const;
    QWidget* tabStrip(QWidget* parent);
    QWidget* keyframePage(QWidget* parent, const TimelineClip& clip);
    QWidget* controlPointFields(QWidget* parent, const CurveBinding& binding);

    std::shared_ptr<StudioStore> store_;
    std::optional<Uuid> selectedKey_;
    std::optional<Uuid> shownClip_;
    Uuid shownSession_;
    bool controlPointsExpanded_ = false;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    QPointer<MotionCurveGraph> graph_;
    std::vector<std::function<void()>> refreshers_;
    std::string shape_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
