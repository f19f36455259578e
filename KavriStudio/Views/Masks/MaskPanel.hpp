#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreMaskPanel.hpp"
#include "Views/Masks/AutomaticVideoMaskMenu.hpp"

class QMenu;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// The masks of the selected photo layer (in the timeline workspaces, the list of the selected
// clip's masks with their context menus): the header with the show-all eye, the new-mask menu,
// the progress of an automatic selection, the list of masks with their selection areas, the
// overlay row with "끝내기", the settings of the selection or the drawing tool, the amount of the
// selected mask, its local adjustments and the mask settings. Shown in the inspector's "마스크"
// tab and as the masks creative panel; both work on the window's one store, each with its own
// view state. Every control edits through the store as one undo step (a slider drag as one).
class MaskPanel : public QWidget {
public:
    explicit MaskPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~MaskPanel() override;

    // View state.
    bool settingsExpanded = false;
    bool componentSettingsExpanded = false;
    bool brushOptionsExpanded = false;
    bool advancedColorExpanded = false;
    const std::optional<Uuid>& adjustedMaskID() const { return adjustedMaskID_; }
    bool automaticWorking() const { return automatic_.isWorking(); }

    void cancelAutomaticSelection();
    // "끝내기": the automatic selection, colour picking, the stroke, mask drawing and the overlay end.
    void finishMaskEditing();
    // Fills a selection menu: the automatic selections, the drawing tools and the range selections.
    void fillSelectionMenu(QMenu& menu, MaskOperation operation, bool newMask);
    void chooseSelectionTool(MaskTool tool, MaskOperation operation, bool newMask);
    // Builds the panel again from the store (the panel does this itself after changes).
    void rebuildNow();

protected:
    void showEvent(QShowEvent*) override;

private:
    void storeChanged();
    void scheduleUpdate();
    void applyStoreChange();
    void refreshValues();
    std::string shapeKey() const;
    void selectedLayerChanged();
    void disappear();

    QWidget* header();
    QWidget* newMaskMenu();
    QWidget* progressRow();
    QWidget* maskList(const std::vector<LayerMask>& masks);
    QWidget* maskRow(const LayerMask& mask, bool selected, double aspect, const std::optional<StudioProject>& source);
    QWidget* componentRow(const LayerMask& mask, const MaskComponent& component, double aspect,
                          const std::optional<StudioProject>& source);
    QWidget* addSubtractRow();
    // In the timeline workspaces: the masks of the selected clip (or colour node) with their menus.
    QWidget* clipMaskList();
    // "뒤로 추적" / "앞으로 추적" for the selected shape, or "중단" while its run goes on.
    QWidget* videoMaskTrackingRow();
    // "새 마스크": the automatic contour masks of the clip, and "자동 선택 중" while one is found.
    QWidget* videoNewMaskMenu();
    QWidget* videoAutomaticProgressRow();
    QWidget* overlayRow();
    QWidget* maskSettingsSection();
    QWidget* featherControl();
    QWidget* toolBlock();
    QWidget* componentSettings();
    QWidget* selectedMaskHeader();
    QWidget* localAdjustmentsSection();
    QWidget* maskOptions();
    QWidget* disclosure(const QString& title, bool& expanded, const std::function<QWidget*()>& content, double points = 13.5);
    QWidget* valueRow(const QString& label, MaskPanelBinding<double> value, double scale, double lower, double upper,
                      const QString& suffix, bool groupsEdits);
    QWidget* coordinateRow(const QString& label, std::size_t index);
    void startAutomatic(const std::function<void(dispatch::CancellationToken, MaskSelectionServices::Completion)>& run);
    void startRangeSelection(const std::function<void(StudioStore&, MaskOperation, bool)>& add, MaskOperation operation,
                             bool newMask);
    void selectListItem(const std::function<void()>& select);

    std::shared_ptr<StudioStore> store_;
    std::optional<Uuid> adjustedMaskID_;
    MaskAutomaticSelection automatic_;
    dispatch::Task<VideoMaskTrackResult> maskTracking_;
    AutomaticVideoMaskRequest videoAutomatic_;
    bool maskTrackingRunning_ = false;
    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    std::string shape_;
    bool updateScheduled_ = false;
    bool appeared_ = false;
    std::optional<Uuid> lastLayer_;
    std::optional<Uuid> lastMask_;
    std::optional<Uuid> lastComponent_;
    std::vector<std::function<void()>> refreshers_;
    std::vector<Connection> connections_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavri
