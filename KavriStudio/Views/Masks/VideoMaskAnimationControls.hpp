#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QVBoxLayout;

namespace kavri {

class StudioStore;
class StudioNumberField;

// The tracking run of the panel that places the controls: whether one is going, and how to start
// (forwards or backwards from the playhead) and cancel one.
struct VideoMaskTrackingHooks {
    std::function<bool()> running;
    std::function<void(bool backward)> start;
    std::function<void()> cancel;
};

// The animation of the selected video mask component: the choice between editing the whole range
// ("전체 구간") and keying the current frame ("현재 프레임"), the shape keyframe row (count,
// previous, add, delete, next), the tracking row ("뒤로 추적" / "앞으로 추적", or "추적 취소"
// while a run goes on, with the clear menu) and the tracking summary. Every action goes through
// the store as one undo step.
class VideoMaskAnimationControls : public QWidget {
public:
    VideoMaskAnimationControls(std::shared_ptr<StudioStore> store, VideoMaskTrackingHooks tracking,
                               QWidget* parent = nullptr);
    ~VideoMaskAnimationControls() override;

    // Builds the rows again when what they show changed (the panel calls it when a run starts or ends).
    void refresh();

private:
    void rebuild();
    std::string stateKey() const;
    QWidget* editingRange();
    QWidget* keyframeRow();
    QWidget* trackingRow();

    std::shared_ptr<StudioStore> store_;
    VideoMaskTrackingHooks tracking_;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::string key_;
    std::vector<Connection> connections_;
};

// The numeric geometry of the selected component as shown at the playhead, in percent: for a
// polygon the vertex row and the chosen vertex, for a linear gradient its start and end, for the
// other shapes the centre and the size; then the hardness with its slider. The chosen vertex is
// the holder's state, read and written through the two functions.
class VideoMaskGeometryFields : public QWidget {
public:
    VideoMaskGeometryFields(std::shared_ptr<StudioStore> store, std::function<int()> vertexIndex,
                            std::function<void(int)> setVertexIndex, QWidget* parent = nullptr);
    ~VideoMaskGeometryFields() override;

    // Shows the current values; builds the rows again when the shape's kind or points changed.
    void refresh();

private:
    void rebuild();
    std::string stateKey() const;
    QWidget* vertexRow();
    QWidget* pointRow(const QString& text, std::function<double(bool)> read, std::function<void(bool, double)> write);
    QWidget* hardnessBlock();

    std::shared_ptr<StudioStore> store_;
    std::function<int()> vertexIndex_;
    std::function<void(int)> setVertexIndex_;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::string key_;
    std::vector<std::function<void()>> refreshers_;
    std::vector<Connection> connections_;
};

// A numeric field of the mask panels: placeholder "수치", 0 to 3 decimals, 58 pt wide, digits
// aligned right; it commits on Return, on losing focus and when the window stops being key.
StudioNumberField* videoMaskNumericField(const QString& accessibleName, QWidget* parent);

}  // namespace kavri
