#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QScrollArea;

namespace kavri {

class LiquifyPanel;
class PhotoHistogramPanel;
class StudioStore;

// The photo panels beside the monitor in the photo workspaces: the liquify controls in the image
// workspace, and the histogram while the workspace's panel layout shows it. Hidden when neither shows.
class PhotoWorkspacePanel : public QWidget {
public:
    explicit PhotoWorkspacePanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    LiquifyPanel* liquifyPanel() const { return liquify_; }
    PhotoHistogramPanel* histogramPanel() const { return histogram_; }

private:
    void arrange();

    std::shared_ptr<StudioStore> store_;
    QScrollArea* scroll_ = nullptr;
    LiquifyPanel* liquify_ = nullptr;
    PhotoHistogramPanel* histogram_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
