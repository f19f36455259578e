#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Timeline/TimelineGeometry.hpp"

class QAbstractButton;

namespace kavri {

class StudioStore;

// The column of track headers beside the lanes: a title cell level with the ruler, then one row
// per lane with its name and its switch (mute for sound, picture output for video). It shows the
// part of the column level with the visible lanes, following their vertical scroll.
class TimelineTrackHeaderView : public QWidget {
public:
    static constexpr int kWidth = 86;

    explicit TimelineTrackHeaderView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    void setGeometryValue(const TimelineGeometry& geometry);
    void setScrollOffset(double y);
    double scrollOffset() const { return offset_; }
    // The switch of a lane in widget coordinates.
    QRectF switchRect(const TimelineLane& lane) const;
    const TimelineGeometry& geometryValue() const { return geometry_; }
    // The switch buttons, one per lane in lane order (screen readers reach them by their names).
    const std::vector<QAbstractButton*>& switches() const { return switches_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void layoutSwitches();

    std::shared_ptr<StudioStore> store_;
    TimelineGeometry geometry_;
    double offset_ = 0;
    std::vector<QAbstractButton*> switches_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
