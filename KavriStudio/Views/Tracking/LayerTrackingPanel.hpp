#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Store/LayerTrackingRequest.hpp"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QCheckBox;
class QToolButton;
class QButtonGroup;

namespace kavri {

class StudioStore;
class LayerTrackingFrameView;

// The sheet in which a point ("위치") or the four corners of a screen ("화면 네 점") are placed on
// a source clip's start frame, tracked forwards or backwards, and applied to the selected clip as
// one undo step. Everything but the final apply is view state.
class LayerTrackingPanel : public QDialog {
public:
    explicit LayerTrackingPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~LayerTrackingPanel() override;

    void preparePanel();
    void openFrame();
    void setMode(LayerTrackingMode mode);
    // A pointer at (x, y) in the displayed picture of w × h points; `began` picks the nearest corner.
    void handlePointer(double x, double y, double w, double h, bool began);
    void moveSelectedPoint(double x, double y);
    void startTracking(bool backward);
    void cancelTracking();
    void applyTracking();

    const LayerTrackingSeed& seed() const { return seed_; }
    int selectedCorner() const { return selectedCorner_; }
    const std::optional<LayerTrackingRequest>& request() const { return request_; }
    const std::optional<LayerTrackingObservations>& result() const { return result_; }
    const std::optional<std::string>& failure() const { return failure_; }
    bool isRunning() const { return running_; }
    bool hasFrame() const { return !frame_.isNull(); }
    // The result row's text: the failure, or the count and stop label of the result.
    QString resultText() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    friend class LayerTrackingFrameView;
    void dropStaleRequest();
    void refresh();
    void setSourceIndex(int index);

    std::shared_ptr<StudioStore> store_;
    std::optional<Uuid> sourceID_;
    std::optional<LayerTrackingRequest> request_;
    QImage frame_;
    LayerTrackingSeed seed_{LayerTrackingMode::position, {{0.5, 0.5}}, 0.12};
    int selectedCorner_ = 0;
    double timelineTime_ = 0;
    std::optional<LayerTrackingObservations> result_;
    std::optional<std::string> failure_;
    double progress_ = 0;
    bool running_ = false;
    dispatch::Task<LayerTrackingFrame> frameTask_;
    dispatch::Task<LayerTrackingObservations> trackTask_;
    Uuid generation_ = Uuid::random();
    Uuid shownSession_;
    std::optional<Uuid> shownTarget_;
    std::vector<TimelineClip> candidates_;
    bool refreshing_ = false;

    QComboBox* sourcePicker_ = nullptr;
    QComboBox* modePicker_ = nullptr;
    LayerTrackingFrameView* frameView_ = nullptr;
    QDoubleSpinBox* startField_ = nullptr;
    QWidget* cornerPicker_ = nullptr;
    QButtonGroup* corners_ = nullptr;
    QWidget* patchRow_ = nullptr;
    QSlider* patchSlider_ = nullptr;
    QDoubleSpinBox* xField_ = nullptr;
    QDoubleSpinBox* yField_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* backwardButton_ = nullptr;
    QPushButton* forwardButton_ = nullptr;
    QLabel* resultLabel_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QWidget* sourceRow_ = nullptr;
    QWidget* startRow_ = nullptr;
    QWidget* trackRow_ = nullptr;
    std::vector<Connection> connections_;
};

// The row of the motion panel that opens the tracking sheet ("추적…") and, for a clip that carries
// tracking, switches it, shows its frame count or "다시 추적", and deletes it. The source file is
// checked off the main thread whenever the selection, the tracking's source or the file path changes.
class LayerTrackingButton : public QWidget {
public:
    explicit LayerTrackingButton(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~LayerTrackingButton() override;

    void openPanel();
    bool fileChanged() const { return fileChanged_; }
    QString statusText() const;
    LayerTrackingPanel* panel() const { return panel_; }

private:
    struct FileCheckKey {
        Uuid session;
        std::optional<Uuid> target;
        std::optional<LayerTrackingSource> source;
        std::optional<std::string> path;
        friend bool operator==(const FileCheckKey&, const FileCheckKey&) = default;
    };
    FileCheckKey fileCheckKey() const;
    void checkSourceFile();
    void refresh();

    std::shared_ptr<StudioStore> store_;
    bool fileChanged_ = false;
    std::optional<FileCheckKey> checkedKey_;
    dispatch::Task<bool> check_;
    QPushButton* open_ = nullptr;
    QCheckBox* toggle_ = nullptr;
    QLabel* status_ = nullptr;
    QToolButton* remove_ = nullptr;
    QPointer<LayerTrackingPanel> panel_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
