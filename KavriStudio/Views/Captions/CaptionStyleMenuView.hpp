#pragma once

#include <QDialog>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Captions/CaptionAppearancePresetLibrary.hpp"
#include "Captions/CaptionStyleFile.hpp"
#include "Model/StudioProject.hpp"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QCheckBox;

namespace kavri {

class StudioStore;

// The "스타일" pull-down of a caption editor: applies a saved style to the bound style, saves the
// bound style's look under a name, asks its owner to apply the style to many captions, imports and
// exports style files and manages the saved styles. It changes only the bound style (nothing is
// committed here) and the saved styles; failures of loading, importing and exporting show in one
// alert "자막 스타일". Saved styles live in the window's user defaults.
class CaptionStyleMenuView : public QToolButton {
public:
    struct Binding {
        std::function<CaptionStyle()> get;
        std::function<void(const CaptionStyle&)> set;
        std::function<bool()> hasCaptions;  // the project has a caption clip
        std::function<void()> applyToCaptions;
        // Refuses a save location that must not be written (StudioError); none: the project's rule.
        std::function<void(const std::string&)> protectDestination;
    };

    CaptionStyleMenuView(std::shared_ptr<StudioStore> store, Binding binding, QWidget* parent = nullptr);

    const std::vector<SavedCaptionAppearance>& presets() const { return presets_; }
    QMenu* menuOfEntries() const { return menu_; }
    // The message of the last failed load, import or export, until its alert is dismissed.
    const std::optional<std::string>& failure() const { return failure_; }

    void reloadPresets();
    void applySaved(const SavedCaptionAppearance& saved);
    QDialog* openSaveDialog();
    QDialog* openManager();
    // Asks for a style file, checks and reads it and offers the import dialog for it.
    QDialog* importStyle();
    // Asks where to write and writes the look under the name; the current style takes the name
    // the user typed for the file.
    void exportStyle(const std::string& name, const CaptionAppearance& appearance, bool nameFromLocation);

private:
    void fillMenu();
    void showFailure(const std::string& message);
    CaptionAppearance currentAppearance() const;
    QDialog* presentDialog(QDialog* dialog);

    std::shared_ptr<StudioStore> store_;
    Binding binding_;
    CaptionAppearancePresetLibrary library_;
    std::vector<SavedCaptionAppearance> presets_;
    std::optional<std::string> failure_;
    QMenu* menu_ = nullptr;
};

// The dialog that saves a look under a name ("스타일 저장", or "스타일 가져오기" for a file).
class CaptionStyleSaveView : public QDialog {
public:
    CaptionStyleSaveView(CaptionAppearance appearance, CaptionAppearancePresetLibrary library, const QString& title,
                         const QString& actionTitle, const QString& name,
                         std::function<void(const SavedCaptionAppearance&)> onSave, QWidget* parent = nullptr);
    void setName(const QString& name);
    void save();
    std::optional<std::string> failure() const { return failure_; }

private:
    void update();
    CaptionAppearance appearance_;
    CaptionAppearancePresetLibrary library_;
    std::function<void(const SavedCaptionAppearance&)> onSave_;
    std::optional<std::string> failure_;
    QLineEdit* name_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    QPushButton* action_ = nullptr;
};

// The saved styles: rename, replace with the current look, delete.
class CaptionStyleManagerView : public QDialog {
public:
    CaptionStyleManagerView(CaptionAppearance appearance, CaptionAppearancePresetLibrary library, QWidget* parent = nullptr);
    const std::vector<SavedCaptionAppearance>& presets() const { return presets_; }
    std::optional<Uuid> selected() const { return selected_; }
    void select(std::optional<Uuid> id);
    void setName(const QString& name);
    QString name() const;
    void rename();
    void replaceWithCurrent();
    void remove();
    std::optional<std::string> failure() const { return failure_; }

private:
    void run(const std::function<void()>& operation);
    void fillList();
    void update();
    CaptionAppearance appearance_;
    CaptionAppearancePresetLibrary library_;
    std::vector<SavedCaptionAppearance> presets_;
    std::optional<Uuid> selected_;
    std::optional<std::string> failure_;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QWidget* renameRow_ = nullptr;
    QWidget* actionRow_ = nullptr;
    QLabel* failureLabel_ = nullptr;
};

// The caption clips a style is given to ("스타일 적용"); "적용" hands the ticked ones to the owner,
// which closes the sheet.
class CaptionStyleTargetsView : public QDialog {
public:
    CaptionStyleTargetsView(std::vector<TimelineClip> captions, std::optional<Uuid> initialSelection,
                            std::function<void(const std::set<Uuid>&)> onApply, QWidget* parent = nullptr);
    const std::set<Uuid>& selected() const { return selected_; }
    void setTicked(const Uuid& id, bool ticked);
    void selectAll();
    void clearSelection();
    void apply();

private:
    void update();
    std::vector<TimelineClip> captions_;
    std::function<void(const std::set<Uuid>&)> onApply_;
    std::set<Uuid> selected_;
    std::vector<std::pair<Uuid, QCheckBox*>> boxes_;
    QLabel* count_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace kavri
