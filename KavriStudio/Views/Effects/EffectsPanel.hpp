#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Effects/EffectControlList.hpp"
#include "EffectParameterControlsView.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace kavri {

class StudioStore;
class EffectParameterControlsView;

// The target the store's effect commands work on now.
EffectPanelTarget currentEffectPanelTarget(const StudioStore& store);

// The effects of the selected clip or photo layer: a line with the target's name, a summary with
// the counts, a search over the applied effects (shown from five effects on), one row per effect
// whose current row unfolds into its parameter controls, and the clip's geometry controls. In
// the photo workspaces a two-page header switches to the effect catalogue. The panel keeps no
// copy of the effects: it reads the store on every change and edits through its commands, and
// every action first checks that the target it was built for is still the current one.
class EffectsPanel : public QWidget {
public:
    explicit EffectsPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~EffectsPanel() override;

    // The effect the user works on: the selected one when it is listed, else the first listed.
    std::optional<EditorEffect> currentEffect() const;
    bool isExpanded(const Uuid& effectID) const;
    // Ends text editing and any gesture, then opens the effect library (video-editing
    // workspaces) or the catalogue page.
    void findEffects();
    // After the catalogue applied an effect: select it and show the controls page.
    void showControls(const Uuid& effectID);

    StudioStore& store() const { return *store_; }
    const std::string& appliedQuery() const { return appliedQuery_; }
    const std::optional<Uuid>& collapsedEffect() const { return collapsedEffect_; }
    void setAppliedQuery(const std::string& query);

    // The steps every row, menu and control action runs first: nothing when the target changed
    // since `built`; otherwise text editing ends and an open gesture is committed.
    bool beginAction(const EffectPanelTarget& built);
    // A row's title click: folds the unfolded row, or unfolds the row, and makes it current.
    void toggleRow(const EffectPanelTarget& built, const Uuid& effectID);
    // The effect menu of a row (also its context menu) and the panel's "효과 작업" menu.
    void fillEffectMenu(QMenu& menu, const EditorEffect& effect, std::size_t index, const EffectPanelTarget& built);
    void fillPanelMenu(QMenu& menu, const EffectPanelTarget& built);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void storeChanged();
    void react();
    void rebuild();
    std::string shapeKey() const;
    std::vector<EffectControlList::Row> listedRows() const;
    QWidget* buildHeader();
    QWidget* buildTargetLine();
    QWidget* buildBody();
    QWidget* buildList();
    QWidget* buildSummary();
    QWidget* buildSearch();
    QWidget* buildEmptyState();
    QWidget* buildCatalogPage();
    QWidget* menuButton(const QString& accessibleName, std::function<void(QMenu&)> fill);

    std::shared_ptr<StudioStore> store_;
    std::string appliedQuery_;
    std::optional<Uuid> collapsedEffect_;
    // The folds of the unfolded effect's groups, kept while that effect stays unfolded.
    std::optional<Uuid> groupEffect_;
    EffectControlFolds folds_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    QPointer<QLineEdit> search_;
    QPointer<EffectParameterControlsView> controls_;
    std::string shape_;
    EffectPanelTarget builtTarget_;
    bool reacting_ = false;
    bool pendingRebuild_ = false;
    // What the reactions compare with: the values seen at the last store change.
    std::optional<Uuid> seenTarget_;
    std::vector<Uuid> seenEffectIDs_;
    std::string seenWorkspace_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
