/*
 * Lets the local AI panel fill a dialog without margins; the dialog is the panel's Qt parent, so
 * the pointer from panel() is valid only while the sheet exists.
 */
#include "LocalAISheet.hpp"

#include <QVBoxLayout>

#include "LocalAIPanel.hpp"

namespace kavri {

LocalAISheet::LocalAISheet(std::shared_ptr<StudioStore> store, std::shared_ptr<LocalAIJobStore> jobs, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("로컬 AI"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_ = new LocalAIPanel(std::move(store), std::move(jobs), this);
    panel_->setSelectionMaker(LocalAIPanel::editorSelectionMaker());
    layout->addWidget(panel_);
    resize(440, 620);
}

}  // namespace kavri
