#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QVBoxLayout;

namespace kavri {

class StudioStore;

// The animation of the selected video mask component in the masks panel: the choice between
// editing the whole range ("전체 구간") and keying the current frame ("현재 프레임"), the shape
// keyframe row (count, previous, add, delete, next, the clear menu) and, for a polygon, the
// vertex row. Every action goes through the store as one undo step.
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

    std::shared_ptr<StudioStore> store_;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::string key_;
    int vertexIndex_ = 0;
    std::vector<Connection> connections_;
};

}  // namespace kavri
