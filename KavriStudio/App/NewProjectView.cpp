/*
 * Builds the dialog that asks for a name and a workspace and has the store create the project. The
 * create button follows the name's text and whether a creation is under way. The store answers
 * through a callback, and only success closes the dialog as accepted.
 */
#include "App/NewProjectView.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/WorkspaceLabel.hpp"

namespace kavri {

NewProjectView::NewProjectView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QDialog(parent), store_(std::move(store)) {
    setWindowTitle(QStringLiteral("새 프로젝트"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(390);
    fillBackground(*this, StudioPalette::background());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    // The layout sets the dialog's size from its contents, so the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* title = new QLabel(QStringLiteral("새 프로젝트"), this);
    title->setFont(studioFont(17, QFont::Medium));
    column->addWidget(title);

    auto* nameBlock = new QVBoxLayout();
    nameBlock->setSpacing(6);
    nameBlock->addWidget(studioLabel(QStringLiteral("프로젝트 이름"), 12, QFont::Normal, StudioPalette::secondaryText(), this));
    name_ = new QLineEdit(QStringLiteral("새 프로젝트"), this);
    name_->setAccessibleName(QStringLiteral("프로젝트 이름"));
    name_->setMinimumHeight(30);
    name_->setFixedWidth(342);
    nameBlock->addWidget(name_);
    column->addLayout(nameBlock);

    auto* workspaceBlock = new QVBoxLayout();
    workspaceBlock->setSpacing(6);
    workspaceBlock->addWidget(studioLabel(QStringLiteral("작업 공간"), 12, QFont::Normal, StudioPalette::secondaryText(), this));
    workspace_ = new QComboBox(this);
    workspace_->setAccessibleName(QStringLiteral("작업 공간"));
    workspace_->setMinimumHeight(30);
    // Each row carries its workspace's number as data, which create() reads back. The choice
    // therefore does not depend on the row order, but the preselected first row does.
    for (const WorkspaceLabel& label : kWorkspaceLabels)
        workspace_->addItem(symbolIcon(label.symbol), toQString(label.title),
                            static_cast<int>(label.workspace));
    workspace_->setCurrentIndex(0);  // video
    workspaceBlock->addWidget(workspace_);
    column->addLayout(workspaceBlock);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("취소"), this);
    create_ = new QPushButton(QStringLiteral("만들기"), this);
    for (QPushButton* b : {cancel_, create_}) b->setMinimumSize(84, 30);
    // Return in the name field presses the default button. Cancel gives up auto-default so that it
    // does not take over that role when focused.
    create_->setDefault(true);
    create_->setAutoDefault(true);
    cancel_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    buttons->addWidget(create_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(create_, &QPushButton::clicked, this, [this] { create(); });
    connect(name_, &QLineEdit::textChanged, this, [this] { updateCreateButton(); });
    updateCreateButton();
}

// Runs at every showing, so the suggested name is selected and typing replaces it.
void NewProjectView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    name_->setFocus(Qt::OtherFocusReason);
    name_->selectAll();
}

// A name of spaces alone counts as empty and keeps the button disabled.
void NewProjectView::updateCreateButton() { create_->setEnabled(!creating_ && !name_->text().trimmed().isEmpty()); }

void NewProjectView::create() {
    if (creating_ || name_->text().trimmed().isEmpty()) return;  // Return reaches here even when disabled
    // Set before the store is called, so a second Return cannot start another creation, and a
    // callback that runs at once still finds the flag to clear.
    creating_ = true;
    updateCreateButton();
    auto workspace = static_cast<Workspace>(workspace_->currentData().toInt());
    // The dialog may be gone by the time the store answers; the guarded pointer is then null and
    // the callback does nothing.
    QPointer<NewProjectView> self(this);
    store_->newProject(name_->text().toStdString(), workspace, [self](bool created) {
        if (!self) return;
        self->creating_ = false;
        self->updateCreateButton();
        // After a failure the dialog stays open with its entries, and the button works again for
        // another try.
        if (created) self->accept();
    });
}

}  // namespace kavri
