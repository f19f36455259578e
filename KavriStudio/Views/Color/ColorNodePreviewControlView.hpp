#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Store/ColorNodePreview.hpp"

class QButtonGroup;
class QToolButton;

namespace kavri {

class StudioStore;

// The colour node comparison: three segments "최종", "노드 전", "노드까지". The selected segment
// is read back from the store, so a choice the store refuses shows "최종" again. Enabled only
// while the selected node is a correction node of an enabled graph.
class ColorNodePreviewControlView : public QWidget {
public:
    explicit ColorNodePreviewControlView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    QToolButton* segment(ColorNodePreviewChoice choice) const { return segments_[static_cast<std::size_t>(choice)]; }
    // The choice shown as selected.
    ColorNodePreviewChoice shownChoice() const;

private:
    void refresh();

    std::shared_ptr<StudioStore> store_;
    std::array<QToolButton*, 3> segments_{};
    QButtonGroup* group_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
