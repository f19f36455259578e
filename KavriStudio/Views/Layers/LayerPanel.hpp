#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class AppliedLayerEditsPanel;
class ContinuousSlider;
class LayerStyleEditor;
class StudioStore;

// The creative panel of kind layers. In the photo workspaces it lists the project's photo layers
// top-most first, each row showing, selecting, renaming, reordering (buttons, menu, drag and drop),
// duplicating and deleting its layer through the store's layer commands; its menu also holds the
// photo adjustment clipboard items of that layer. A text layer's row brings the layer into the
// inspector's caption tab. The panel keeps only view state: the rename in
// progress. Every change goes through the store, so each is one undo step. In the timeline
// workspaces it lists the clips instead, grouped by track, with the selected clip's track and level.
class LayerPanel : public QWidget {
public:
    explicit LayerPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~LayerPanel() override;

    // A dragged row carries this prefix and the layer's identifier as plain text.
    static constexpr const char* kDragPrefix = "kavri-layer:";
    static QString dragText(const Uuid& layerID);

    // The entries shown, top to bottom: layer rows top-most layer first (property "layerID"), or in
    // the timeline workspaces the lane headers ("laneHeader") each followed by its clip rows
    // (property "clipID").
    const std::vector<QWidget*>& rows() const { return rows_; }
    QWidget* row(const Uuid& layerID) const;
    QWidget* clipRow(const Uuid& clipID) const;

    // The lanes of the clips the timeline shows: video lanes first, each kind by ascending track.
    static std::vector<TimelineTrackKey> lanes(const StudioStore& store);
    // Selects the clip and its asset; a playhead outside the clip pauses and moves to its start.
    void selectClip(const Uuid& clipID);
    QLabel* emptyLabel() const { return empty_; }
    QToolButton* adjustmentLayerButton() const { return addAdjustment_; }
    QToolButton* textLayerButton() const { return addText_; }
    QToolButton* deleteButton() const { return delete_; }
    QToolButton* importButton() const { return import_; }

    // The rename flow: one name at a time is edited in place; starting another commits it first.
    void startRename(const Uuid& id, const std::string& name, bool clip);
    void commitRename();
    void cancelRename();
    std::optional<Uuid> editingNameID() const { return editingNameID_; }
    // The field of the rename in progress; null when none is open.
    QLineEdit* nameEditor() const { return editor_; }

    // The context menu of a layer's row, filled now (the caller owns it).
    QMenu* makeRowMenu(const Uuid& layerID, QWidget* parent);
    // A drop of `text` on the row of `targetID`: a layer payload moves that layer directly above it.
    void dropText(const QString& text, const Uuid& targetID);

    // What a layer row runs; each first commits a rename in progress.
    void selectLayer(const Uuid& layerID);
    void styleAction(const Uuid& layerID);
    // The style editor sheet of a row on the panel's window (the layer is selected first); null
    // when the window shows a sheet already. A text layer's look is edited in the inspector's
    // caption tab instead.
    LayerStyleEditor* openStyleEditor(const Uuid& layerID);
    // The applied-edits list under a layer's row.
    AppliedLayerEditsPanel* appliedEdits(const Uuid& layerID) const;

private:
    void rebuild();
    void restyleRows();
    QWidget* makeRow(const struct ImageLayer& layer, std::size_t index, std::size_t count);
    QWidget* makeNameField(const Uuid& id, const std::string& name, bool clip, QWidget* parent);
    void addClipList();
    QWidget* makeClipRow(const struct TimelineClip& clip, TimelineMediaRole role);
    QWidget* makeLevelRow(const TimelineClip& clip, bool volume, QWidget* parent);
    void writeLevel(const Uuid& clipID, bool volume, double value);
    void updateLevel();
    std::string listSignature() const;
    void onProjectChanged();

    std::shared_ptr<StudioStore> store_;
    QToolButton* addAdjustment_ = nullptr;
    QToolButton* addText_ = nullptr;
    QToolButton* delete_ = nullptr;
    QToolButton* import_ = nullptr;
    QWidget* listHost_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QLabel* empty_ = nullptr;
    std::vector<QWidget*> rows_;
    std::vector<AppliedLayerEditsPanel*> appliedPanels_;  // one under each layer row
    QLineEdit* editor_ = nullptr;
    ContinuousSlider* level_ = nullptr;  // the selected clip's level slider, when shown
    QLabel* levelText_ = nullptr;
    std::string signature_;  // what the rows were built from

    std::optional<Uuid> editingNameID_;
    bool editingClipName_ = false;
    std::string draftName_;
    Uuid session_;
    Workspace workspace_ = Workspace::image;
    std::vector<Connection> connections_;
};

}  // namespace kavri
