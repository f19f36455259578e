#pragma once

#include <QWidget>

#include <memory>

#include "Workspace/InspectorGroup.hpp"

namespace kavri {

class StudioStore;

// The tool list of an inspector group in the current workspace: one row per tool, separated by
// dividers; choosing a row shows that tool.
class InspectorToolDirectoryView : public QWidget {
public:
    InspectorToolDirectoryView(std::shared_ptr<StudioStore> store, InspectorGroup group, QWidget* parent = nullptr);
};

}  // namespace kavri
