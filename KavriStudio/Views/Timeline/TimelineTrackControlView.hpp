#pragma once

#include <QComboBox>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

class StudioStore;

// The pop-up that shows which track a clip lies on (V1…V16 or A1…A16) and moves it, with its
// linked clips, to the track picked. Panels that edit one clip embed it; it follows the project.
class TimelineTrackControlView : public QComboBox {
public:
    TimelineTrackControlView(std::shared_ptr<StudioStore> store, Uuid clipID, QWidget* parent = nullptr);

private:
    void refresh();

    std::shared_ptr<StudioStore> store_;
    Uuid clipID_;
    bool refreshing_ = false;
    std::vector<Connection> connections_;
};

}  // namespace kavri
