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

// The selected video mask and component in the masks panel: the mask's effect, "반전", feather,
// density and tone values; the choice between editing the whole range ("전체 구간") and keying
// the current frame ("현재 프레임"); the shape keyframe row (count, previous, add, delete, next,
// the clear menu); for a polygon the vertex row; and the component's numeric geometry as shown
// at the playhead. Every action goes through the store as one undo step.
class VideoMaskAnimationControls : public QWidget {
public:
    explicit VideoMaskAnimationControls(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~VideoMaskAnimationControls() override;

    int vertexIndex() const { return vertexIndex_; }

private:
    void refresh();
    void rebuild();
    std::string stateKey() const;
    QWidget* keyframeRow();
    QWidget* vertexRow();
    QWidget* maskValues();
    QWidget* geometryRows();
    QWidget* numberRow(const QString& text, std::function<double()> read, std::function<void(double)> write);
    QWidget* pointRow(const QString& text, std::function<double(bool)> read, std::function<void(bool, double)> write);

    std::shared_ptr<StudioStore> store_;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::string key_;
    std::vector<std::function<void()>> refreshers_;
    int vertexIndex_ = 0;
    std::vector<Connection> connections_;
};

}  // namespace kavri
