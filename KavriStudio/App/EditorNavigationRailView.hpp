#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Values/ModelEnums.hpp"
#include "Workspace/EditorNavigationCategory.hpp"

class QToolButton;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// One category of the rail: its symbol over its title; the selected one brighter, on a light fill,
// with an accent bar on its leading edge.
class NavigationCategoryButton : public QAbstractButton {
public:
    NavigationCategoryButton(EditorNavigationCategory category, QWidget* parent);

    EditorNavigationCategory category() const { return category_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override { return {58, 58}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    EditorNavigationCategory category_;
    QIcon icon_;
    bool selected_ = false;
};

// The narrow column at the left of the editor row: one button per category the project's
// workspace offers, and at the bottom the button that opens the command search. It keeps no state:
// the store's navigation category decides the selection.
class EditorNavigationRailView : public QWidget {
public:
    explicit EditorNavigationRailView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    const std::vector<NavigationCategoryButton*>& buttons() const { return buttons_; }
    QToolButton* searchButton() const { return search_; }

    static constexpr int kWidth = 58;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void showSelection();

    std::shared_ptr<StudioStore> store_;
    QVBoxLayout* column_ = nullptr;
    QToolButton* search_ = nullptr;
    std::vector<NavigationCategoryButton*> buttons_;
    Workspace shownWorkspace_ = Workspace::image;
    std::vector<Connection> connections_;
};

}  // namespace kavri
