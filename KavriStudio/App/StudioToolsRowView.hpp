#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

#include <memory>
#include <string_view>
#include <vector>

#include "Values/ModelEnums.hpp"
#include "Platform/Foundation/Signal.hpp"

class QHBoxLayout;
class QMenu;
class QToolButton;

namespace kavri {

class StudioStore;
class StudioToolbarButton;
class WorkspaceDocuments;

// One workspace tab: its symbol and title; the selected one bold with an accent bar.
class WorkspaceTabButton : public QAbstractButton {
public:
    WorkspaceTabButton(Workspace workspace, QWidget* parent);

    Workspace workspace() const { return workspace_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Workspace workspace_;
    QIcon icon_;
    bool selected_ = false;
};

// The row under the title bar in the editor: the workspace selector (back to the home screen)
// and the five workspace tabs, whose menu opens another window in that workspace, then at the
// trailing end the command search, the view menu and the production tools menu. "카드뉴스"
// follows the tabs in the photo workspaces, "자막" precedes the menus in the video workspace.
// Controls of areas that are not built yet (export, sequence settings) join this row with their
// features.
class StudioToolsRowView : public QWidget {
public:
    StudioToolsRowView(std::shared_ptr<StudioStore> store, WorkspaceDocuments* documents, QWidget* parent = nullptr);

    StudioToolbarButton* workspaceSelector() const { return selector_; }
    // "카드뉴스" in the photo workspaces, "자막" in the video workspace.
    QToolButton* cardNewsButton() const { return cardNews_; }
    QToolButton* captionButton() const { return caption_; }
    StudioToolbarButton* commandSearchButton() const { return search_; }
    StudioToolbarButton* viewMenuButton() const { return viewMenu_; }
    StudioToolbarButton* productionMenuButton() const { return productionMenu_; }
    const std::vector<WorkspaceTabButton*>& tabs() const { return tabs_; }
    // The context menu of a tab: "새 창 열기" when the window belongs to the documents.
    QMenu* makeTabMenu(Workspace workspace, QWidget* parent);

    static constexpr int kHeight = 40;

private:
    void showSelection();
    void addMenuControls(QHBoxLayout* row);
    QToolButton* addProductionButton(QHBoxLayout* row, std::string_view symbol, const QString& title, const QString& help);

    std::shared_ptr<StudioStore> store_;
    WorkspaceDocuments* documents_;
    StudioToolbarButton* selector_ = nullptr;
    QToolButton* cardNews_ = nullptr;
    QToolButton* caption_ = nullptr;
    StudioToolbarButton* search_ = nullptr;
    StudioToolbarButton* viewMenu_ = nullptr;
    StudioToolbarButton* productionMenu_ = nullptr;
    std::vector<WorkspaceTabButton*> tabs_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
