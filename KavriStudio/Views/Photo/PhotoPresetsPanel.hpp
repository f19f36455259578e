#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "InspectorRows/SavedPhotoPreset.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Foundation/Signal.hpp"

class QMenu;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// Gives the store's colour target (the selected photo layer, clip or colour node) a look in one
// click: the built-in film looks and the user's saved presets; saves the current adjustments as
// a preset, imports preset files into the library and writes a preset file. In the photo
// workspaces it also shows the target's AI colour recipe with its strength. The panel keeps its
// own copy of the library, taken from the host, and writes it whole after each change of its own;
// failures go to the store's `error`.
class PhotoPresetsPanel : public QWidget {
public:
    PhotoPresetsPanel(std::shared_ptr<StudioStore> store, std::vector<SavedPhotoPreset> saved, QWidget* parent = nullptr);
    ~PhotoPresetsPanel() override;

    const std::vector<SavedPhotoPreset>& saved() const { return saved_; }

    // The panel's actions, as its buttons and menus run them.
    void saveCurrentAdjustments();
    void importPresetFiles();
    void exportPresetFile();
    void apply(const SavedPhotoPreset& preset);
    void deletePreset(const Uuid& id);
    void removeOwnColor();
    // Estimates an AI colour recipe for the selected photo layer (cancelling one still running);
    // its failure goes to the store's `error`.
    void startOwnColor();
    // Drops the running request at once; its late end changes nothing.
    void cancelOwnColor();
    bool ownColorWorking() const { return ownColorWorking_; }
    // Writes the list as the library; on success it becomes the panel's list.
    bool replacePresets(std::vector<SavedPhotoPreset> presets);

    // The menu of a saved preset's row ("삭제").
    QMenu* makePresetMenu(const Uuid& id, QWidget* parent);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void storeChanged();
    std::string shapeKey() const;
    void rebuild();
    QWidget* buildOwnColorBlock();
    QWidget* buildHeader();
    // Makes the key window give up a value being typed and closes an open gesture first.
    void endPendingEdits();

    std::shared_ptr<StudioStore> store_;
    std::vector<SavedPhotoPreset> saved_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    std::string shape_;
    std::vector<std::function<void()>> refreshers_;
    std::vector<Connection> connections_;
    std::shared_ptr<dispatch::CancellationSource> ownColorTask_;
    bool ownColorWorking_ = false;
    std::optional<Uuid> shownLayer_;
};

}  // namespace kavri
