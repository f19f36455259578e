#pragma once

#include <memory>
#include <optional>

#include "Platform/Foundation/Uuid.hpp"

class QMenu;
class QWidget;

namespace kavri {

class PhotoAdjustmentPasteSheet;
class StudioStore;

// The copy, paste and reset items of photo adjustments for one layer, as the inspector's header
// and a layer row place them in their menus: "보정 복사", the "보정 붙여넣기" submenu (everything,
// the selective-paste sheet, one group) and the "보정 초기화" submenu. They keep no state: the
// menu is filled again each time it opens, so its enabled states are the store's of that moment.
// Outside the photo workspaces the store operations do nothing.
class PhotoAdjustmentClipboardActions {
public:
    // No layer id: the store's selected layer at the moment of the action.
    PhotoAdjustmentClipboardActions(std::shared_ptr<StudioStore> store, std::optional<Uuid> layerID);

    // Whether the layer (the id, else the selected layer) is one of the project's photo layers.
    bool hasTarget() const;
    // Fills the menu now and again each time it is about to show.
    void attach(QMenu& menu) const;
    void fill(QMenu& menu) const;
    // Adds the items after what the menu holds already (a menu made afresh each time it opens).
    void append(QMenu& menu) const;
    // Opens the selective-paste sheet on `window`; nothing when the window already shows a sheet
    // or the store gives no paste request. Returns the sheet it opened.
    PhotoAdjustmentPasteSheet* presentPasteSelection(QWidget* window) const;

private:
    std::shared_ptr<StudioStore> store_;
    std::optional<Uuid> layerID_;
};

}  // namespace kavri
