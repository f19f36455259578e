#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "InspectorRows/AppliedLayerEdits.hpp"
#include "Platform/Foundation/Signal.hpp"

class QToolButton;
class QVBoxLayout;

namespace kavri {

class LayerStyleEditor;
class StudioStore;

// The fold-out list of the edits applied to one photo layer, under its row in the layer panel:
// a header "적용된 편집 N" that folds the rows, and per edit an eye that shows or hides it (where
// it can be switched off on its own), a button that opens its editor, and a remove button. The
// list follows the project; it shows nothing when the layer has no applied edit.
class AppliedLayerEditsPanel : public QWidget {
public:
    AppliedLayerEditsPanel(std::shared_ptr<StudioStore> store, const Uuid& layerID, QWidget* parent = nullptr);
    ~AppliedLayerEditsPanel() override;

    const std::vector<AppliedLayerEdit>& edits() const { return edits_; }
    bool isExpanded() const { return expanded_; }
    QToolButton* header() const { return header_; }
    // Per shown edit, in list order: its row (property "editTitle"), whose children are the eye
    // button ("visibility", absent where the edit has no switch), "open" and "remove".
    const std::vector<QWidget*>& rows() const { return rows_; }

    void toggleExpanded();
    // The edit button: the layer style opens its editor sheet, every other edit the inspector.
    void openEdit(const AppliedLayerEdit& edit);
    // The style editor sheet this panel opened, while it is shown.
    LayerStyleEditor* styleEditor() const { return styleEditor_; }

private:
    void rebuild();
    void restyle();

    std::shared_ptr<StudioStore> store_;
    Uuid layerID_;
    bool expanded_ = true;
    std::vector<AppliedLayerEdit> edits_;
    QVBoxLayout* column_ = nullptr;
    QToolButton* header_ = nullptr;
    std::vector<QWidget*> rows_;
    LayerStyleEditor* styleEditor_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
