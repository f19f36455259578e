/*
 * Builds the panel of applied effects from the store's state and turns clicks back into store
 * commands. Each subscribed store signal ends in storeChanged, which lets react adjust selection
 * and page, then compares shapeKey with the key of the last build and either rebuilds the whole
 * body or only refreshes the parameter controls. Widgets are built for one EffectPanelTarget and
 * hand it back to beginAction, which refuses once another target is current. Selection, page and
 * clipboard live in the store, while the search text and folds are kept here so that they outlast
 * a rebuild.
 */
#include "EffectsPanel.hpp"
#include "EffectCatalogPanel.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "EffectParameterControlsView.hpp"
#include "EffectRowView.hpp"
#include "Views/InspectorRows/ClipGeometryEffectControlsView.hpp"
#include "Views/InspectorRows/InspectorRowControlsView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Ends a text edit in progress anywhere in the active window, so that a number being typed in
// another panel is committed (its field commits when it loses focus) before the panel acts.
void endFieldEditingInTheActiveWindow() {
    // With no active window, or none of its widgets focused, there is no edit to end and nothing
    // happens.
    if (QWidget* window = QApplication::activeWindow())
        if (QWidget* focused = window->focusWidget()) focused->clearFocus();
}

// These titles are also the values kept in the store's effectsPage and compared with it, so
// changing a text changes the page's identity and not just its label.
constexpr const char* kEffectsPageTitle = "효과";
constexpr const char* kControlsPageTitle = "컨트롤";
// The search field appears once the list is longer than this.
constexpr std::size_t kSearchFromCount = 5;

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.10); border: none;"));
    return line;
}

// The button shows only an icon, so the accessible name is its sole text. A null parent is allowed
// when the caller puts the button into a layout, which then gives it a parent.
QToolButton* symbolButton(std::string_view symbol, const QString& accessibleName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol));
    button->setAutoRaise(true);
    button->setAccessibleName(accessibleName);
    return button;
}

// Keeps the order of the effects: react looks at the last id to tell an appended effect from a
// reordering.
std::vector<Uuid> idsOf(const std::vector<EditorEffect>& effects) {
    std::vector<Uuid> ids;
    for (const EditorEffect& e : effects) ids.push_back(e.id);
    return ids;
}

// Skips the write, and with it any notice to subscribers, when the value is already there. T is
// deduced from both arguments, so callers must pass the exact type, such as std::optional<Uuid>()
// and not std::nullopt.
template <class T>
void assignIfChanged(Published<T>& field, const T& value) {
    if (*field != value) field = value;
}

}  // namespace

// The target id alone is not enough: session, project and workspace are compared too, so a widget
// built before a switch of any of them no longer matches even if the target id is the same.
EffectPanelTarget currentEffectPanelTarget(const StudioStore& store) {
    return {store.session, store.project->id, store.project->workspace, store.effectTargetID()};
}

EffectsPanel::EffectsPanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("EffectsPanel"));
    setFont(studioFont(13.5));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The seen values are filled before subscribing, so the first store change is compared with
    // the real starting state and existing effects are not taken for newly added ones.
    seenTarget_ = store_->effectTargetID();
    seenEffectIDs_ = idsOf(store_->targetEffects());
    seenWorkspace_ = std::string(toString(store_->project->workspace));
    // A generic lambda, because the subscribed fields carry different types. The value is ignored,
    // as storeChanged reads everything from the store again.
    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->selectedLayer.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    connections_.push_back(store_->selectedEffectControlID.subscribe(changed));
    connections_.push_back(store_->effectsPage.subscribe(changed));
    connections_.push_back(store_->effectClipboard.subscribe(changed));
    rebuild();
}

EffectsPanel::~EffectsPanel() {
    // Connections go first: finishing the drag can change the store, and that must not call
    // storeChanged on a panel being destroyed. The controls still exist here, since child widgets
    // are deleted later by the QWidget destructor.
    connections_.clear();
    if (controls_) controls_->finishDrag();
}

// Hiding the panel closes an open drag and the store's edit, so that no gesture stays open behind
// a panel the user can't see.
void EffectsPanel::hideEvent(QHideEvent* event) {
    if (controls_) controls_->finishDrag();
    store_->endEditing();
    QWidget::hideEvent(event);
}

std::vector<EffectControlList::Row> EffectsPanel::listedRows() const {
    return EffectControlList::rows(store_->targetEffects(), appliedQuery_);
}

// Works on the filtered rows, so a search can move the current effect without touching the store's
// selection. With B selected and a query that lists only A and C, A is current; once the query is
// cleared, B is current again. Without any listed row there is no current effect.
std::optional<EditorEffect> EffectsPanel::currentEffect() const {
    const std::vector<EffectControlList::Row> rows = listedRows();
    if (rows.empty()) return std::nullopt;
    const std::optional<Uuid>& selected = *store_->selectedEffectControlID;
    for (const auto& row : rows)
        if (selected && row.effect.id == *selected) return row.effect;
    return rows.front().effect;
}

// At most one effect is unfolded, the current one, and it is unfolded unless collapsedEffect_
// names it. Selecting another effect therefore unfolds that one without further bookkeeping.
bool EffectsPanel::isExpanded(const Uuid& effectID) const {
    const std::optional<EditorEffect> current = currentEffect();
    return current && current->id == effectID && collapsedEffect_ != effectID;
}

// The query belongs to the panel and no store signal reports it, so storeChanged is called by
// hand. The query is part of shapeKey, so this leads to a rebuild with the filtered rows.
void EffectsPanel::setAppliedQuery(const std::string& query) {
    if (query == appliedQuery_) return;
    appliedQuery_ = query;
    storeChanged();
}

bool EffectsPanel::beginAction(const EffectPanelTarget& built) {
    // The check comes before any side effect, so a click on an outdated widget leaves the current
    // target's edits alone. Callers must drop their command when this returns false.
    if (currentEffectPanelTarget(*store_) != built) return false;
    endFieldEditingInTheActiveWindow();
    store_->services().interface->endTextEditing();
    if (controls_) controls_->finishDrag();
    store_->endEditing();
    return true;
}

// The fold state is worked out before the selection moves, since isExpanded depends on the
// selection. With A unfolded, a click on A sets collapsedEffect_ to A and folds it; a second click
// resets it and unfolds A. A click on B instead finds B not unfolded, clears collapsedEffect_ and
// selects B, which unfolds B and folds A.
void EffectsPanel::toggleRow(const EffectPanelTarget& built, const Uuid& effectID) {
    if (!beginAction(built)) return;
    collapsedEffect_ = isExpanded(effectID) ? std::optional<Uuid>(effectID) : std::nullopt;
    store_->selectedEffectControlID = effectID;
}

// Runs the same closing steps as beginAction but without the target check, as no effect id from an
// earlier build is used here.
void EffectsPanel::findEffects() {
    endFieldEditingInTheActiveWindow();
    store_->services().interface->endTextEditing();
    if (controls_) controls_->finishDrag();
    store_->endEditing();
    if (editsVideo(store_->project->workspace)) store_->openEffects(kEffectsPageTitle);
    else store_->effectsPage = std::string(kEffectsPageTitle);
}

// The selection is set before the page, so when the controls page is built the given effect is
// already the one selected.
void EffectsPanel::showControls(const Uuid& effectID) {
    store_->selectedEffectControlID = effectID;
    store_->effectsPage = std::string(kControlsPageTitle);
}

// The index must be the effect's position in the full list and not among search results, because
// it is compared with the count of all effects. The enabled states are fixed when the menu is
// filled; shapeKey covers what they depend on, so a change builds new menus.
void EffectsPanel::fillEffectMenu(QMenu& menu, const EditorEffect& effect, std::size_t index, const EffectPanelTarget& built) {
    const bool canEdit = store_->canEditEffects();
    const std::size_t count = store_->targetEffects().size();
    const bool hasCopy = store_->effectClipboard->has_value();
    // The commands run long after this call returns, so they capture a copy of the id and not the
    // effect reference.
    const Uuid id = effect.id;
    auto item = [&](const char* text, bool enabled, std::function<void()> command) {
        QAction* action = menu.addAction(QString::fromUtf8(text));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, this, [this, built, command = std::move(command)] {
            if (beginAction(built)) command();
        });
    };
    // Clearing collapsedEffect_ makes the created effect open unfolded. An empty id clears the
    // selection, and currentEffect then falls back to the first listed row.
    auto selectCreated = [this](std::optional<Uuid> created) {
        collapsedEffect_.reset();
        store_->selectedEffectControlID = created;
    };
    // Effects are applied in list order, so the first one can't move earlier and the last can't
    // move later. With three effects, index 0 disables the first item, and index 2 disables the
    // second because 2 + 1 < 3 is false.
    item("먼저 적용", index > 0 && canEdit, [this, id] { store_->moveEffect(id, -1); });
    item("나중에 적용", index + 1 < count && canEdit, [this, id] { store_->moveEffect(id, +1); });
    menu.addSeparator();
    item("효과 복사", true, [this, id] { store_->copyEffect(id); });
    item("효과 붙여넣기", hasCopy && canEdit, [this, selectCreated] { selectCreated(store_->pasteEffect()); });
    item("복제", canEdit, [this, id, selectCreated] { selectCreated(store_->duplicateEffect(id)); });
    menu.addSeparator();
    item("초기화", canEdit, [this, id] { store_->resetEffect(id); });
    item("삭제", canEdit, [this, id] { store_->removeEffect(id); });
}

void EffectsPanel::fillPanelMenu(QMenu& menu, const EffectPanelTarget& built) {
    QAction* paste = menu.addAction(QStringLiteral("효과 붙여넣기"));
    paste->setEnabled(store_->effectClipboard->has_value() && store_->canEditEffects());
    QObject::connect(paste, &QAction::triggered, this, [this, built] {
        if (beginAction(built)) store_->selectedEffectControlID = store_->pasteEffect();
    });
}

// The panel's reactions to the store: another target, an effect added at the end, another
// workspace. When the target changes the list changes with it; the target's reaction is the
// one that counts then (the new target starts with nothing selected).
void EffectsPanel::react() {
    StudioStore& s = *store_;
    const std::optional<Uuid> target = s.effectTargetID();
    const std::vector<EditorEffect> effects = s.targetEffects();
    const std::vector<Uuid> ids = idsOf(effects);
    const std::string workspace(toString(s.project->workspace));
    const bool photo = !editsVideo(s.project->workspace);
    auto clearView = [&] {
        assignIfChanged(s.selectedEffectControlID, std::optional<Uuid>());
        collapsedEffect_.reset();
        appliedQuery_.clear();
    };
    // A photo target opens on the controls page when it has something to control, either an effect
    // or the geometry controls, and otherwise on the catalogue. In the video-editing workspaces
    // the page is left as it is.
    if (target != seenTarget_) {
        clearView();
        if (photo) {
            const bool controls = !effects.empty() || ClipGeometryEffectControlsView::isAvailable(s);
            assignIfChanged(s.effectsPage, std::string(controls ? kControlsPageTitle : kEffectsPageTitle));
        }
    } else if (ids != seenEffectIDs_ && !ids.empty() &&
               std::find(seenEffectIDs_.begin(), seenEffectIDs_.end(), ids.back()) == seenEffectIDs_.end()) {
        // Only an unknown id in last place counts as an added effect. Going from [A, B] to [A, B,
        // C] selects C, while [B, A] or [A, C, B] changes nothing here. The query is cleared too,
        // since it could hide the new row.
        assignIfChanged(s.selectedEffectControlID, std::optional<Uuid>(ids.back()));
        collapsedEffect_.reset();
        appliedQuery_.clear();
        if (photo) assignIfChanged(s.effectsPage, std::string(kControlsPageTitle));
    }
    // Checked apart from the target, because the workspace can change while the target stays the
    // same. It runs last, so a workspace change also drops a selection made just above.
    if (workspace != seenWorkspace_) {
        clearView();
        if (photo && *s.effectsPage == "모션") s.effectsPage = std::string(kEffectsPageTitle);
    }
    // Stored only after both comparisons, so the next store change is measured against this state.
    seenTarget_ = target;
    seenEffectIDs_ = ids;
    seenWorkspace_ = workspace;
}

void EffectsPanel::storeChanged() {
    // The writes in react notify this panel again. Those nested calls return here, and the outer
    // call goes on to rebuild or refresh once with the final state.
    if (reacting_) return;
    reacting_ = true;
    react();
    reacting_ = false;
    if (controls_ && controls_->isDragging()) {
        // A drag keeps its controls; one whose target went away is closed as one step.
        if (currentEffectPanelTarget(*store_) != builtTarget_) controls_->finishDrag();
        else {
            // Rebuilding now would replace the control under the pointer. The flag makes the first
            // store change after the drag rebuild even if the key has come back to its old value;
            // until then only the values are refreshed.
            pendingRebuild_ = true;
            controls_->refresh();
            return;
        }
    }
    if (pendingRebuild_ || shapeKey() != shape_) rebuild();
    else if (controls_) controls_->refresh();
}

// What the panel shows apart from parameter values; a change of it rebuilds the panel.
std::string EffectsPanel::shapeKey() const {
    const StudioStore& s = *store_;
    const EffectPanelTarget t = currentEffectPanelTarget(s);
    std::string key = t.session.toString() + t.project.toString() + std::string(toString(t.workspace)) +
                      (t.target ? t.target->toString() : "-") + "|";
    // A missing name is written as a control character, so that it differs from an empty name. For
    // the clipboard only its presence counts, as that is what enables the paste items.
    key += *s.effectsPage + "|" + s.effectTargetName().value_or("\x1f") + "|" + (s.canEditEffects() ? "e" : "-");
    key += s.effectClipboard->has_value() ? "c" : "-";
    key += ClipGeometryEffectControlsView::isAvailable(s) ? "g" : "-";
    if (const std::optional<Uuid>& selected = *s.selectedEffectControlID) key += selected->toString();
    if (collapsedEffect_) key += "x" + collapsedEffect_->toString();
    key += "|q" + appliedQuery_;
    for (const EditorEffect& e : s.targetEffects())
        key += "|" + e.id.toString() + std::string(toString(e.kind)) + (e.isEnabled ? "1" : "0");
    return key;
}

// Replaces the body with one built from the current store state. The key and target are recorded
// first, so they describe the state that the new widgets are built from.
void EffectsPanel::rebuild() {
    pendingRebuild_ = false;
    shape_ = shapeKey();
    builtTarget_ = currentEffectPanelTarget(*store_);
    // The search field is replaced along with the body. Its focus and cursor are saved here and
    // given to the new field below, so typing a query goes on across the rebuild that each
    // keystroke causes.
    const bool searchHadFocus = search_ && search_->hasFocus();
    const int searchCursor = search_ ? search_->cursorPosition() : 0;
    search_ = nullptr;
    controls_ = nullptr;
    const std::optional<EditorEffect> current = currentEffect();
    const std::optional<Uuid> expanded =
        current && isExpanded(current->id) ? std::optional<Uuid>(current->id) : std::nullopt;
    // Folds belong to a single unfolded effect. Unfolding another one, or folding the current one,
    // starts again with default folds, while a rebuild for the same effect keeps them.
    if (expanded != groupEffect_) {
        groupEffect_ = expanded;
        folds_ = {};
    }
    // The cast is unchecked: the body returned by replaceBody must have a QVBoxLayout. The parts
    // below take body_ as parent, so they can only be built after this step.
    auto* layout = static_cast<QVBoxLayout*>(InspectorRows::replaceBody(column_, body_, this)->layout());
    if (!editsVideo(store_->project->workspace)) layout->addWidget(buildHeader());
    layout->addWidget(buildTargetLine());
    layout->addWidget(divider(body_));
    layout->addWidget(buildBody(), 1);
    body_->show();
    if (searchHadFocus && search_) {
        search_->setFocus();
        search_->setCursorPosition(searchCursor);
    }
}

// Fills the menu at once and not when it opens, so its items show the state at build time. The
// menu is a child of the button and goes away with it.
QWidget* EffectsPanel::menuButton(const QString& accessibleName, std::function<void(QMenu&)> fill) {
    QToolButton* button = symbolButton("ellipsis", accessibleName, nullptr);
    button->setObjectName(QStringLiteral("effectsActions"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(button);
    fill(*menu);
    button->setMenu(menu);
    return button;
}

QWidget* EffectsPanel::buildHeader() {
    auto* header = new QWidget(body_);
    header->setObjectName(QStringLiteral("effectsHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 0);
    row->setSpacing(6);
    // The group is exclusive by default, so one tab at most is checked. If the store holds a page
    // other than these two, neither tab starts checked.
    auto* pages = new QButtonGroup(header);
    for (const char* page : {kEffectsPageTitle, kControlsPageTitle}) {
        auto* tab = new QToolButton(header);
        tab->setText(QString::fromUtf8(page));
        tab->setAccessibleName(QString::fromUtf8(page));
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        tab->setFont(studioFont(12.5, QFont::Medium));
        tab->setChecked(*store_->effectsPage == page);
        pages->addButton(tab);
        QObject::connect(tab, &QToolButton::clicked, this, [this, page = std::string(page)] { store_->selectEffectsPage(page); });
        row->addWidget(tab);
    }
    row->addStretch(1);
    const std::size_t total = store_->targetEffects().size();
    if (total > 0) {
        QLabel* count = studioLabel(QString::number(static_cast<qlonglong>(total)), 12.5, QFont::Normal,
                                    StudioPalette::secondaryText(), header);
        count->setObjectName(QStringLiteral("effectCount"));
        row->addWidget(count);
    }
    const EffectPanelTarget built = currentEffectPanelTarget(*store_);
    row->addWidget(menuButton(QStringLiteral("효과 작업"), [this, built](QMenu& menu) { fillPanelMenu(menu, built); }));
    return header;
}

QWidget* EffectsPanel::buildTargetLine() {
    const std::optional<std::string> name = store_->effectTargetName();
    auto* line = new QWidget(body_);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(12, 9, 12, 9);
    QLabel* text = studioLabel(name ? toQString(*name) : QStringLiteral("선택 없음"), 12.5, QFont::Normal,
                               StudioPalette::secondaryText(), line);
    text->setObjectName(QStringLiteral("effectTarget"));
    // The name can be text the user wrote, so it is shown as it stands and not read as rich text
    // markup.
    text->setTextFormat(Qt::PlainText);
    // A long name (a caption's sentence) wraps instead of widening the panel past its edge.
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return line;
}

// The page matters only in the photo workspaces; the video-editing ones skip the catalogue and go
// by content. A target without effects still gets the list when geometry controls are available,
// since the list ends with them.
QWidget* EffectsPanel::buildBody() {
    const StudioStore& s = *store_;
    if (!editsVideo(s.project->workspace) && *s.effectsPage == kEffectsPageTitle) return buildCatalogPage();
    if (s.targetEffects().empty() && !ClipGeometryEffectControlsView::isAvailable(s)) return buildEmptyState();
    auto* scroll = new QScrollArea(body_);
    scroll->setObjectName(QStringLiteral("effectsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget and no horizontal bar, the list has to fit the viewport's width. The
    // style sheet below finds the list by its object name, which buildList must keep.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#effectsList { background: transparent; }"));
    scroll->setWidget(buildList());
    return scroll;
}

QWidget* EffectsPanel::buildCatalogPage() {
    // The catalogue applies to the selected layer; the new effect opens on the controls page.
    auto* page = new EffectCatalogPanel(store_, [this](const Uuid& id) { showControls(id); }, body_);
    page->setObjectName(QStringLiteral("effectCatalogPage"));
    return page;
}

QWidget* EffectsPanel::buildEmptyState() {
    auto* empty = new QWidget(body_);
    empty->setObjectName(QStringLiteral("effectsEmpty"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    column->addWidget(studioLabel(QStringLiteral("적용된 효과 없음"), 13.5, QFont::Normal, StudioPalette::secondaryText(), empty));
    auto* find = new StudioActionButton(QStringLiteral("효과 찾기"), empty);
    find->setFontPoints(13.5);
    QObject::connect(find, &QPushButton::clicked, this, [this] { findEffects(); });
    column->addWidget(find, 0, Qt::AlignLeft);
    column->addStretch(1);
    return empty;
}

// Counts all effects of the target, whatever the search shows. With three of five effects enabled
// the label reads 3/5, while the accessible text takes the total first and so swaps the arguments.
QWidget* EffectsPanel::buildSummary() {
    const std::vector<EditorEffect> effects = store_->targetEffects();
    const auto total = static_cast<qlonglong>(effects.size());
    const auto enabled = static_cast<qlonglong>(std::count_if(effects.begin(), effects.end(), [](const EditorEffect& e) { return e.isEnabled; }));
    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("effectsSummary"));
    auto* row = new QHBoxLayout(summary);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(7);
    row->addWidget(studioLabel(QStringLiteral("적용 효과"), 13.5, QFont::Medium, StudioPalette::primaryText(), summary));
    QLabel* counts = studioLabel(QStringLiteral("%1/%2").arg(enabled).arg(total), 12.5, QFont::Normal,
                                 StudioPalette::secondaryText(), summary);
    counts->setObjectName(QStringLiteral("effectCounts"));
    counts->setAccessibleName(QStringLiteral("전체 효과 %1개 중 %2개 사용").arg(total).arg(enabled));
    row->addWidget(counts);
    row->addStretch(1);
    QToolButton* add = symbolButton("plus", QStringLiteral("효과 라이브러리 열기"), summary);
    add->setFixedSize(24, 24);
    add->setToolTip(QStringLiteral("효과 추가"));
    QObject::connect(add, &QToolButton::clicked, this, [this] { findEffects(); });
    row->addWidget(add);
    const EffectPanelTarget built = currentEffectPanelTarget(*store_);
    row->addWidget(menuButton(QStringLiteral("효과 작업"), [this, built](QMenu& menu) { fillPanelMenu(menu, built); }));
    return summary;
}

QWidget* EffectsPanel::buildSearch() {
    auto* outer = new QWidget;
    auto* outerRow = new QHBoxLayout(outer);
    outerRow->setContentsMargins(10, 0, 10, 6);
    auto* box = new QWidget(outer);
    box->setObjectName(QStringLiteral("effectSearch"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("QWidget#effectSearch { background: rgba(255,255,255,0.035); }"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(7);
    auto* glass = new QLabel(box);
    glass->setPixmap(symbolIcon("magnifyingglass").pixmap(12, 12));
    row->addWidget(glass);
    // The new field starts with the query in force, so a rebuild does not lose it. textEdited
    // reports only the user's typing, so text set from code does not come back as a new query.
    search_ = new QLineEdit(toQString(appliedQuery_), box);
    search_->setFrame(false);
    search_->setPlaceholderText(QStringLiteral("적용 효과 검색"));
    search_->setAccessibleName(QStringLiteral("적용 효과 검색"));
    search_->setStyleSheet(QStringLiteral("background: transparent;"));
    QObject::connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { setAppliedQuery(text.toStdString()); });
    row->addWidget(search_, 1);
    if (!appliedQuery_.empty()) {
        QToolButton* clear = symbolButton("xmark.circle.fill", QStringLiteral("적용 효과 검색 지우기"), box);
        QObject::connect(clear, &QToolButton::clicked, this, [this] { setAppliedQuery(std::string()); });
        row->addWidget(clear);
    }
    outerRow->addWidget(box);
    return outer;
}

QWidget* EffectsPanel::buildList() {
    StudioStore& s = *store_;
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("effectsList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildSummary());
    const std::vector<EditorEffect> effects = s.targetEffects();
    // A query keeps the field visible below five effects. If effects are removed during a search
    // until three are left, the user can still see and clear the filter.
    if (effects.size() >= kSearchFromCount || !appliedQuery_.empty()) column->addWidget(buildSearch());
    const std::vector<EffectControlList::Row> rows = listedRows();
    // No rows with a query means that nothing matched. No rows without one means that the target
    // has no effects, and the list is shown just for the geometry controls, so a button for adding
    // an effect takes their place.
    if (rows.empty()) {
        if (!appliedQuery_.empty()) {
            QLabel* none = studioLabel(QStringLiteral("검색 결과 없음"), 13.5, QFont::Normal, StudioPalette::secondaryText(), list);
            none->setContentsMargins(12, 12, 12, 12);
            column->addWidget(none);
        } else {
            auto* add = new QPushButton(QStringLiteral("효과 추가…"), list);
            add->setObjectName(QStringLiteral("addEffect"));
            add->setFlat(true);
            add->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px; border: none; }"));
            QObject::connect(add, &QPushButton::clicked, this, [this] { findEffects(); });
            column->addWidget(add);
        }
    }
    const std::optional<EditorEffect> current = currentEffect();
    const EffectPanelTarget built = currentEffectPanelTarget(s);
    const bool canEdit = s.canEditEffects();
    for (const EffectControlList::Row& row : rows) {
        const bool expanded = isExpanded(row.effect.id);
        column->addWidget(new EffectRowView(*this, row, current && current->id == row.effect.id, expanded, canEdit, built, list));
        if (expanded) {
            // This runs for one row at most, so controls_ refers to the only parameter view. It
            // gets a pointer to folds_, which the panel owns, so the group folds outlive the view
            // when the body is replaced.
            controls_ = new EffectParameterControlsView(store_, row.effect, &folds_, list);
            column->addWidget(controls_);
        }
    }
    column->addSpacing(8);
    column->addWidget(new ClipGeometryEffectControlsView(store_, list));
    column->addStretch(1);
    return list;
}

}  // namespace kavri
