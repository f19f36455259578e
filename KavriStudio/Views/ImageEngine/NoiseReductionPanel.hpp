#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Values/ModelEnums.hpp"
#include "Photo/NoiseReductionSettings.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QCheckBox;
class QToolButton;

namespace kavri {

class StudioStore;
class ColorNumericSlider;

// Spatial noise reduction of what the user is adjusting: the selected photo layer, or the selected
// correction node of the selected clip's colour graph, else that clip. A switch that keeps the
// values while it bypasses them, a reset, and luminance, colour and detail sliders in percent.
// Writes are dropped once the project, workspace, target or colour node differ from those the
// panel was shown for, so a slider never writes into another layer, clip or node.
class NoiseReductionPanel : public QWidget {
public:
    static constexpr double kDefaultLuminance = 0.35;
    static constexpr double kDefaultColor = 0.35;
    static constexpr double kDefaultDetail = 0.5;

    explicit NoiseReductionPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~NoiseReductionPanel() override;

    // The settings shown for the store's active adjustments: the detailed ones, or for a target
    // without them the defaults, switched on exactly when the older single strength is above 0.
    static NoiseReductionSettings shownSettings(const StudioStore& store);
    // The panel's help text for the store's active adjustments and workspace.
    static QString helpText(const StudioStore& store);

    // Writes a new settings value for the noted target: nothing when the target changed, while
    // busy, for a value outside 0…1, or when it equals what is stored.
    void write(const NoiseReductionSettings& settings);
    void reset();
    void refresh();

    QCheckBox* enabledToggle() const { return enabled_; }
    QToolButton* resetButton() const { return reset_; }
    const std::vector<ColorNumericSlider*>& sliders() const { return sliders_; }

private:
    struct Target {
        Uuid projectID;
        Workspace workspace = Workspace::image;
        std::optional<Uuid> targetID;
        std::optional<Uuid> nodeID;
        friend bool operator==(const Target&, const Target&) = default;
    };
    static Target targetOf(const StudioStore& store);

    std::shared_ptr<StudioStore> store_;
    Target noted_;
    QCheckBox* enabled_ = nullptr;
    QToolButton* reset_ = nullptr;
    std::vector<ColorNumericSlider*> sliders_;
    bool refreshing_ = false;
    std::vector<Connection> connections_;
};

}  // namespace kavri
