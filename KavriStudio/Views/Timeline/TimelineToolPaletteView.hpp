#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Workspace/TimelineTool.hpp"

class QToolButton;
class QBoxLayout;

namespace kavri {

class StudioStore;
class UserDefaults;

// The strip of tool buttons that chooses the timeline's editing tool, as a column or a row, and
// the menu that says where the strip stands. The chosen tool lives in the store, the place in the
// user defaults; a new place raises the store's timeline settings revision, on which the timeline
// and the monitor area place their palettes again.
class TimelineToolPaletteView : public QWidget {
public:
    static constexpr const char* kPositionKey = "timeline.tools.position.v2";
    static constexpr const char* kTimelineLeft = "timelineLeft";
    static constexpr const char* kMonitorRight = "monitorRight";
    static constexpr const char* kTimelineRow = "timeline";

    TimelineToolPaletteView(std::shared_ptr<StudioStore> store, bool vertical, QWidget* parent = nullptr);

    // The stored place of the palette; "timelineLeft" when nothing (or something unknown) is stored.
    static std::string position(const UserDefaults& defaults);

    // The button of a tool; null for a tool not listed (the type tool outside video and motion).
    QToolButton* button(TimelineTool tool) const;
    QToolButton* positionButton() const { return positionButton_; }
    // The extras of the video and motion workspaces; null elsewhere.
    QToolButton* captionsButton() const { return captionsButton_; }
    QToolButton* maskButton() const { return maskButton_; }
    QToolButton* motionCurveButton() const { return motionCurveButton_; }

private:
    void rebuild();
    void refresh();
    void addExtras(QWidget* strip, QBoxLayout* box);

    std::shared_ptr<StudioStore> store_;
    bool vertical_;
    std::map<TimelineTool, QToolButton*> buttons_;
    QToolButton* positionButton_ = nullptr;
    QToolButton* captionsButton_ = nullptr;
    QToolButton* maskButton_ = nullptr;
    QToolButton* motionCurveButton_ = nullptr;
    QWidget* strip_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
