#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Workspace/InspectorGroup.hpp"

class QVBoxLayout;

namespace kavri {

class StudioStore;

// The inspector's overview of one tab group: a row per tab of the group in the project's
// workspace; choosing a row opens that tab. The inspector panel embeds it; it keeps no state.
class InspectorToolDirectoryView : public QWidget {
public:
    InspectorToolDirectoryView(std::shared_ptr<StudioStore> store, InspectorGroup group, QWidget* parent = nullptr);

    // The symbol shown for a tab; tabs without their own show the sliders.
    static std::string_view symbolName(std::string_view tab);
    const std::vector<QAbstractButton*>& rows() const { return rows_; }

private:
    void rebuild();

    std::shared_ptr<StudioStore> store_;
    InspectorGroup group_;
    QVBoxLayout* column_ = nullptr;
    std::vector<QAbstractButton*> rows_;
    std::vector<QWidget*> dividers_;
    Workspace shownWorkspace_ = Workspace::image;
    std::vector<Connection> connections_;
};

}  // namespace kavri
