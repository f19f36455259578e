#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Timeline/TimelineScrollController.hpp"

class QLabel;
class QSlider;
class QToolButton;
class QBoxLayout;
class QGridLayout;

namespace kavri {

class StudioStore;
class TimelineLanesView;
class TimelineToolPaletteView;
class TimelineTrackHeaderView;
class AudioWaveformService;
class TimelineAudioMeterPanel;

// The timeline of an editor window: the header row (dock handle, playhead timecode, split,
// keyframe and snapping; fit and zoom), the tool palette where the user put it, the track header
// column and the lanes. Every zoom change but the slider's ends in a scroll request, so that the
// part of the sequence aimed at is in view afterwards.
class TimelinePanel : public QWidget {
public:
    static constexpr const char* kAudioMeterKey = "timeline.audio-meter.v1";
    // The drag data type that carries the timeline to a dock edge.
    static constexpr const char* kDockMimeType = "application/x-com.kavri.studio.timeline-dock";

    explicit TimelinePanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr,
                           AudioWaveformService* waveforms = nullptr);
    ~TimelinePanel() override;

    TimelineLanesView* lanes() const { return lanes_; }
    TimelineTrackHeaderView* trackHeaders() const { return headers_; }
    TimelineToolPaletteView* toolPalette() const { return palette_; }
    const std::shared_ptr<TimelineScrollController>& scrollController() const { return scroll_; }
    QLabel* timecodeLabel() const { return timecode_; }
    QToolButton* snappingButton() const { return snapping_; }
    QToolButton* fitButton() const { return fit_; }
    QSlider* zoomSlider() const { return zoom_; }
    QToolButton* audioMeterButton() const { return audioMeterButton_; }
    // The level meter column at the right of the lanes; null while the setting hides it.
    TimelineAudioMeterPanel* audioMeter() const { return audioMeter_; }
    QWidget* dockHandle() const { return dockHandle_; }
    // The placement menu beside the handle: the four places, then saving the arrangement.
    QToolButton* dockMenuButton() const { return dockMenu_; }
    // The header's transport and view groups, in one row or (when the width is short) two.
    bool headerHasTwoRows() const { return headerTwoRows_; }
    QWidget* transportControls() const { return transport_; }
    QWidget* viewControls() const { return view_; }

    // Selects the clip and opens its speed and duration sheet (the clip menu's speed item).
    void editClipSpeed(const Uuid& clipID);
    // Fits the sequence into the lanes' width and scrolls to its start.
    void fitToSequence();
    // The pinch (and Ctrl+wheel) zoom about the pointer, `anchorX` points into the visible lanes.
    void magnify(double magnification, double anchorX);
    // Runs the drag of the timeline to a dock edge once the handle moved 4 points; by default a
    // platform drag carrying the dock type, which returns when the drag ends.
    std::function<void()> runDockDrag;

protected:
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;

private:
    void buildHeader(QBoxLayout* column);
    void arrangeHeader(bool twoRows);
    int oneRowHeaderWidth() const;
    void placePalette();
    void refreshHeader();
    void syncSlider();
    void placeAudioMeter();

    std::shared_ptr<StudioStore> store_;
    std::shared_ptr<TimelineScrollController> scroll_ = std::make_shared<TimelineScrollController>();
    TimelineLanesView* lanes_ = nullptr;
    TimelineTrackHeaderView* headers_ = nullptr;
    TimelineToolPaletteView* palette_ = nullptr;
    QWidget* paletteSeparator_ = nullptr;
    QBoxLayout* column_ = nullptr;
    QBoxLayout* body_ = nullptr;
    QWidget* dockHandle_ = nullptr;
    QToolButton* dockMenu_ = nullptr;
    QWidget* dockControl_ = nullptr;  // the handle and its menu
    QWidget* header_ = nullptr;
    QGridLayout* headerGrid_ = nullptr;
    QWidget* transport_ = nullptr;
    QWidget* view_ = nullptr;
    bool headerTwoRows_ = false;
    QLabel* timecode_ = nullptr;
    QToolButton* snapping_ = nullptr;
    QToolButton* fit_ = nullptr;
    QSlider* zoom_ = nullptr;
    bool settingSlider_ = false;
    QToolButton* audioMeterButton_ = nullptr;
    TimelineAudioMeterPanel* audioMeter_ = nullptr;
    QWidget* audioMeterSeparator_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
