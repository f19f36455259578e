#pragma once

#include <QToolButton>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "Photo/PhotoSelectionTool.hpp"
#include "Platform/Foundation/Signal.hpp"

class QMenu;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// One tool of the photo palette: its symbol in a 32-point square, brighter with a lighter square
// and an accent bar along the bottom while the tool is on, and a small corner triangle when a
// long press opens a menu.
class PhotoToolButton : public QToolButton {
public:
    PhotoToolButton(const char* symbol, const QString& help, const QString& accessibleName, QWidget* parent = nullptr);
    void setSymbol(const char* symbol);
    const std::string& symbol() const { return symbol_; }
    void setActive(bool active);
    bool isActive() const { return active_; }
    void setMarksMenu(bool marks) { marksMenu_ = marks; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string symbol_;
    bool active_ = false;
    bool marksMenu_ = false;
};

// The narrow column of photo tools beside the canvas in the image workspace: the layer pointer,
// the selection tools (rectangle, ellipse, polygon; the last shape chosen from its menu is what a
// click takes), crop, the mask brush, the retouch brushes, liquify, point colour and text; and,
// while a selection is held, its commands. Choosing a tool turns every other canvas mode off
// first. Tools whose canvas work this build does not offer yet stay disabled and say so in their
// tool tip. The palette keeps only the last selection shape; everything else is the store's.
class PhotoToolPaletteView : public QWidget {
public:
    static constexpr int kWidth = 40;  // the column; a 1-point divider stands left of it

    explicit PhotoToolPaletteView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    PhotoSelectionTool lastSelection() const { return lastSelection_; }
    PhotoToolButton* layerPointerButton() const { return layerPointer_; }
    PhotoToolButton* selectionButton() const { return selection_; }
    PhotoToolButton* cropButton() const { return crop_; }
    PhotoToolButton* maskBrushButton() const { return maskBrush_; }
    PhotoToolButton* retouchButton() const { return retouch_; }
    PhotoToolButton* liquifyButton() const { return liquify_; }
    PhotoToolButton* pointColorButton() const { return pointColor_; }
    PhotoToolButton* textButton() const { return text_; }
    // The held selection's group (its divider, two buttons and the commands menu).
    QWidget* selectionCommands() const { return selectionGroup_; }
    PhotoToolButton* toMaskButton() const { return toMask_; }
    PhotoToolButton* toLayerButton() const { return toLayer_; }
    PhotoToolButton* commandsButton() const { return commands_; }
    // The selection tool's secondary-click menu, built as it opens (its long-press menu and the
    // commands button's menu are filled as they open).
    QMenu* makeSelectionContextMenu(QWidget* parent);

    void chooseSelection(PhotoSelectionTool tool);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void fillSelectionMenu(QMenu* menu);
    void addSelectionCommands(QMenu* menu);

    std::shared_ptr<StudioStore> store_;
    PhotoSelectionTool lastSelection_ = PhotoSelectionTool::rectangle;
    PhotoToolButton* layerPointer_ = nullptr;
    PhotoToolButton* selection_ = nullptr;
    PhotoToolButton* crop_ = nullptr;
    PhotoToolButton* maskBrush_ = nullptr;
    PhotoToolButton* retouch_ = nullptr;
    PhotoToolButton* liquify_ = nullptr;
    PhotoToolButton* pointColor_ = nullptr;
    PhotoToolButton* text_ = nullptr;
    QWidget* selectionGroup_ = nullptr;
    PhotoToolButton* toMask_ = nullptr;
    PhotoToolButton* toLayer_ = nullptr;
    PhotoToolButton* commands_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
