#pragma once

// The sheet in which an editor window shows its local AI panel.

#include <QDialog>

#include <memory>

namespace kavri {

class LocalAIJobStore;
class LocalAIPanel;
class StudioStore;

class LocalAISheet : public QDialog {
public:
    LocalAISheet(std::shared_ptr<StudioStore> store, std::shared_ptr<LocalAIJobStore> jobs, QWidget* parent = nullptr);
    LocalAIPanel* panel() const { return panel_; }

private:
    LocalAIPanel* panel_ = nullptr;
};

}  // namespace kavri
