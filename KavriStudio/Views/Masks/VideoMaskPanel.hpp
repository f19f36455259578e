#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Masks/LayerMask.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Masks/AutomaticVideoMaskMenu.hpp"

class QMenu;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// The masks creative panel of the timeline workspaces: the masks of the selected clip (or the one
// mask of a correction node of its colour graph) with the header and its new-mask menu, the
// creation list of an empty target, the mask list, the component menus with "끝내기", the mask's
// effect and adjustments, "반전" and "조절점", feather and density, the animation of the selected
// component with its tracking, and "도형 · 위치" with the shape list and the numeric geometry.
// The panel never writes the project itself: every change is one store operation (a slider drag
// one undo step).
class VideoMaskPanel : public QWidget {
public:
    explicit VideoMaskPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~VideoMaskPanel() override;

    // The shape tools offered, in this order (never the brush).
    static const std::vector<MaskTool>& tools();
    static QString toolName(MaskTool tool);

    // One way of making a mask or a component: a menu item, or a row of the empty target's list.
    struct CreationEntry {
        QString title;
        QString symbol;
        QString help;  // shown on the rows of the empty target's list only
        bool enabled = true;
        bool dividerAfter = false;
        std::function<void()> action;
    };
    // Everything the panel offers to create, in order: a new mask when `operation` is none (the
    // header menu and the empty target's list), else a component added to or subtracted from the
    // selected mask ("더하기", "빼기").
    std::vector<CreationEntry> creationEntries(std::optional<MaskOperation> operation);

    // View state.
    bool geometryExpanded = true;
    bool toneExpanded = false;
    bool isTracking() const { return tracking_; }
    bool isSelectingAutomatically() const { return automatic_.isRunning(); }
    int vertexIndex() const { return vertexIndex_; }

    // "뒤로 추적" / "앞으로 추적": tracks the selected shape through the clip's source; the row
    // shows its busy form until the store operation ends or the run is cancelled.
    void startTracking(bool backward);
    void cancelTracking();
    void cancelRequests();
    // "끝내기": mask drawing and the overlay end; no mask changes.
    void finishMaskEditing();
    // Builds the panel again from the store (the panel does this itself after changes).
    void rebuildNow();

private:
    void storeChanged();
    void scheduleUpdate();
    void refreshValues();
    std::string shapeKey() const;
    void panelDisappeared();
    void runToolAction(const std::function<void()>& action);

    QWidget* header();
    QWidget* creationList();
    QWidget* maskList(const LayerMask& selected);
    QWidget* componentMenuBar();
    QWidget* effectAndAdjustments(const LayerMask& mask);
    QWidget* toneSharpnessControls(const LayerMask& mask);
    QWidget* maskToggles(const LayerMask& mask);
    QWidget* sliderBlock(const QString& label, double lower, double upper, std::function<double()> read,
                         std::function<void(double)> write);
    QWidget* adjustmentBlock(const Uuid& maskID, const QString& label, double MaskAdjustments::*field, double lower,
                             double upper);
    QWidget* disclosure(const QString& title, bool& expanded, const std::function<QWidget*()>& content);
    QWidget* shapeSection(const LayerMask& mask);
    // "자동 선택 중" with "취소" while an automatic contour selection runs.
    QWidget* automaticProgressRow();
    void fillMenu(QMenu& menu, std::optional<MaskOperation> operation);

    std::shared_ptr<StudioStore> store_;
    // The tracking request: the run, whether the row shows its busy form, and the identifier the
    // run's completion must still find. A cancelled run is kept until it reports its cancellation.
    dispatch::Task<VideoMaskTrackResult> trackingTask_;
    dispatch::Task<VideoMaskTrackResult> cancelledTracking_;
    bool tracking_ = false;
    std::optional<Uuid> trackingRequestID_;
    int vertexIndex_ = 0;
    // The automatic contour selection under way, if any.
    AutomaticVideoMaskRequest automatic_;

    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    std::string shape_;
    bool updateScheduled_ = false;
    std::optional<Uuid> lastClip_;
    std::optional<Uuid> lastNode_;
    std::optional<Uuid> lastComponent_;
    Uuid lastProject_;
    std::vector<std::function<void()>> refreshers_;
    std::vector<std::function<void()>> childRefreshers_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
