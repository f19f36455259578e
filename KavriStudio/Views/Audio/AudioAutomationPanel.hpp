#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Audio/ClipAudioAutomation.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class AudioAutomationController;
class AudioAutomationPanel;
class AudioDisclosureView;
class AudioSwitchView;
class StudioNumberField;
class StudioStore;
struct TimelineClip;

// The gain graph of the volume automation: −60…+12 dB over the clip, the manual curve in white and
// the ducking curve in blue, with a handle per manual point that can be dragged.
class AudioGainGraphView : public QWidget {
public:
    explicit AudioGainGraphView(AudioAutomationPanel& panel, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {260, 150}; }

    QRectF plotRect() const;
    QPointF position(double time, double gain) const;
    // The manual point whose 24-point handle square holds the location, if any.
    std::optional<Uuid> handleAt(QPointF location) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    AudioAutomationPanel& panel_;
    std::optional<Uuid> pressed_;
};

// The volume automation section of the audio effects panel for the audio target clip it was
// built for: the automation switch, the gain graph, adding a point at the playhead, resetting the
// manual curve, exact time and level of the selected point, and the dialogue ducking group.
class AudioAutomationPanel : public QWidget {
public:
    AudioAutomationPanel(std::shared_ptr<StudioStore> store, AudioAutomationController& controller,
                         QWidget* parent = nullptr);
    ~AudioAutomationPanel() override;

    StudioStore& store() const { return *store_; }
    AudioAutomationController& controller() const { return controller_; }
    // The target clip's automation, or the default one.
    ClipAudioAutomation automation() const;
    double clipDuration() const;
    const std::optional<Uuid>& clipID() const { return clip_; }

    // View state.
    std::optional<Uuid> selectedPoint;
    std::optional<std::pair<Uuid, Uuid>> gestureTarget;  // (session, clip) of the running drag
    bool dragInvalidated = false;
    bool dragging = false;
    std::set<Uuid> sources;
    DialogueDuckingSettings settings;

    // Actions.
    void addPointAtPlayhead();
    void resetManualCurve();
    void setPointTime(double seconds);
    void setPointDecibels(double decibels);
    void deleteSelectedPoint();
    // One change of a handle drag to (x, y) in the graph; ends with finishDrag.
    void dragChanged(const Uuid& point, QPointF location);
    void finishDrag();
    void finishGesture();
    void analyze();
    void setSetting(double DialogueDuckingSettings::*field, double value);
    void refresh();

    // The clips offered as dialogue sources: sound-carrying clips other than the target, by
    // track, then start.
    std::vector<TimelineClip> dialogueCandidates() const;
    bool isDuckingStale() const;
    void syncDuckingState();

    // For checks and the screenshots.
    AudioSwitchView* enableSwitch() const { return switch_; }
    AudioGainGraphView* graph() const { return graph_; }
    QWidget* pointRow() const { return pointRow_; }
    StudioNumberField* timeField() const { return timeField_; }
    StudioNumberField* gainField() const { return gainField_; }
    AudioDisclosureView* duckingGroup() const { return ducking_; }
    AudioDisclosureView* timesGroup() const { return timing_; }
    QPushButton* analyzeButton() const { return analyze_; }
    QLabel* staleLabel() const { return stale_; }
    QLabel* emptyLabel() const { return empty_; }
    QLabel* errorLabel() const { return error_; }
    QToolButton* trashButton() const { return trash_; }
    const std::vector<std::pair<Uuid, QCheckBox*>>& sourceToggles() const { return toggles_; }

protected:
    void hideEvent(QHideEvent*) override;

private:
    void buildDucking(QVBoxLayout* into);
    void rebuildSources();

    std::shared_ptr<StudioStore> store_;
    AudioAutomationController& controller_;
    std::optional<Uuid> clip_;  // the audio target clip the panel was built for
    Uuid session_;
    std::vector<Connection> connections_;
    bool refreshing_ = false;
    AudioSwitchView* switch_ = nullptr;
    AudioGainGraphView* graph_ = nullptr;
    QWidget* pointRow_ = nullptr;
    StudioNumberField* timeField_ = nullptr;
    StudioNumberField* gainField_ = nullptr;
    AudioDisclosureView* ducking_ = nullptr;
    QWidget* sourceList_ = nullptr;
    QVBoxLayout* sourceColumn_ = nullptr;
    std::vector<std::pair<Uuid, QCheckBox*>> toggles_;
    QLabel* empty_ = nullptr;
    QWidget* levelRows_ = nullptr;
    AudioDisclosureView* timing_ = nullptr;
    std::vector<std::pair<double DialogueDuckingSettings::*, StudioNumberField*>> settingFields_;
    QWidget* running_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QWidget* idle_ = nullptr;
    QPushButton* analyze_ = nullptr;
    QLabel* stale_ = nullptr;
    QToolButton* trash_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace kavri
