#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "InspectorRowControlsView.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QVBoxLayout;

namespace kavri {

class StudioStore;
struct ClipGeometryRow;

// Where the selected clip sits in the frame and how opaque it is: X, Y, scale and opacity at the
// playhead (written into the keyframe there when the clip has keyframes, else into the clip),
// a reset of the four, and the rows of the clip's layer tracking and masks. The view remembers
// the clip and document session it was built for and drops writes once either has changed; a
// slider drag holds one editing gesture of the store open and closes it with one commit.
class ClipGeometryEffectControlsView : public QWidget {
public:
    explicit ClipGeometryEffectControlsView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~ClipGeometryEffectControlsView() override;

    // A video-editing workspace with a selected clip whose role is video.
    static bool isAvailable(const StudioStore& store);
    bool isEditing() const { return editing_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void storeChanged();
    void rebuild();
    std::string shapeKey() const;
    bool targetIsCurrent() const;
    bool canEdit() const;
    void write(const ClipGeometryRow& row, double displayed);
    void sliderEditingChanged(bool dragging);
    void finishInteractiveEdit();
    void afterEditing();
    void updateMask(const Uuid& maskID, const std::optional<Uuid>& nodeID, bool remove, std::optional<bool> isEnabled);

    QWidget* valueRow(const ClipGeometryRow& row);
    QWidget* trackingRow();
    QWidget* maskRows();

    std::shared_ptr<StudioStore> store_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    InspectorRows rows_;
    std::string shape_;
    bool editing_ = false;
    bool transformExpanded_ = false;
    bool pendingRebuild_ = false;
    int generation_ = 0;  // raised by every rebuild; rows of an older build write nothing
    std::optional<Uuid> capturedTarget_;
    Uuid capturedSession_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
