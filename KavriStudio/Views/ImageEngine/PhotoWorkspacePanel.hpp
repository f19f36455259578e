#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QScrollArea;

namespace kavri {

class PhotoHistogramPanel;
class StudioStore;

// The photo panels beside the monitor in the photo workspaces: the histogram while the workspace's
// panel layout shows it (the liquify controls live under the inspector's liquify tool). Hidden
// while it shows nothing.
class PhotoWorkspacePanel : public QWidget {
public:
    explicit PhotoWorkspacePanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    PhotoHistogramPanel* histogramPanel() const { return histogram_; }

private:
    void arrange();

    std::shared_ptr<StudioStore> store_;
    QScrollArea* scroll_ = nullptr;
    PhotoHistogramPanel* histogram_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
