#pragma once

#include <QDialog>

#include <memory>

#include "Store/PhotoAdjustmentClipboard.hpp"

class QPushButton;

namespace kavri {

class StudioStore;

// The "선택하여 붙여넣기" sheet: which groups of the copied values and which photos of the project
// receive them. It works from the request it was opened with, so a copy made meanwhile does not
// change what it pastes; once the document changes it warns and "적용" stays disabled. Window-modal.
class PhotoAdjustmentPasteSheet : public QDialog {
public:
    PhotoAdjustmentPasteSheet(std::shared_ptr<StudioStore> store, PhotoAdjustmentPasteRequest request,
                              QWidget* parent = nullptr);

    PhotoAdjustmentPasteSelection& selection() const { return *selection_; }
    bool canApply() const;
    // Pastes the chosen groups onto the chosen photos through the store and closes.
    void apply();

private:
    std::shared_ptr<StudioStore> store_;
    std::shared_ptr<PhotoAdjustmentPasteSelection> selection_;
    QPushButton* apply_ = nullptr;
};

}  // namespace kavri
