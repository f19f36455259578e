/*
 * Builds the mask inspector for the selected clip or colour node out of the store's state and
 * keeps it in step with that state. A store notification passes through storeChanged, which ends
 * requests that belonged to a former target, and scheduleUpdate, which compares shapeKey with the
 * key of the last build. A different key replaces the rows; an equal one just runs the refreshers,
 * which read values back into the existing widgets. Controls write to the store and see the result
 * through this same path. Tracking and automatic selection run in the background, with their state
 * held by the panel so that it outlives the rows.
 */
#include "VideoMaskPanel.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "MaskContextMenuView.hpp"
#include "VideoMaskAnimationControls.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStoreMaskCanvasVideo.hpp"
#include "Store/StudioStoreMaskPanel.hpp"
#include "Store/StudioStoreVideoMaskEdits.hpp"
#include "Views/InspectorRows/StoreContinuousSliderView.hpp"

namespace kavri {

namespace {

// Buttons, menu items and tabs let a numeric field being typed in commit first, then close an
// open gesture.
void finishPendingEdits(StudioStore& store) {
    resignKeyFocus();
    store.endEditing();
}

// Returns a margin-free row and hands its layout back through `layout`. The widget owns that
// layout, so callers use the pointer just to fill the row.
QWidget* hbox(QWidget* parent, int spacing, QHBoxLayout** layout) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return w;
}

QWidget* vbox(QWidget* parent, int spacing, QVBoxLayout** layout) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return w;
}

QLabel* text(const QString& s, const QColor& colour, QWidget* parent, double points = 12.5) {
    return studioLabel(s, points, QFont::Normal, colour, parent);
}

// A flat button whose label reads as plain text.
QPushButton* plainButton(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; padding: 0; }"));
    return b;
}

// The "xmark" of the delete buttons, centred in a frame 22 pt wide and `height` tall.
QToolButton* deleteButton(int height, const QString& help, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(symbolIcon("xmark"));
    b->setIconSize(QSize(10, 10));
    b->setFixedSize(22, height);
    b->setToolTip(help);
    b->setAccessibleName(help);
    return b;
}

// A menu in the borderless style: its title only, the menu opening on a press.
QToolButton* menuButton(const QString& title, QWidget* parent, std::function<void(QMenu&)> fill) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(title);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // setMenu does not take ownership, so the menu is made a child of the button and goes away
    // with it.
    auto* menu = new QMenu(button);
    menu->setToolTipsVisible(true);
    // Filled on each opening, so the items and their enabled state reflect the store at that
    // moment rather than when the button was made.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, fill = std::move(fill)] { fill(*menu); });
    button->setMenu(menu);
    return button;
}

// Two or more exclusive tabs; the chosen one stands out.
QWidget* tabStrip(QWidget* parent, const QString& name, const std::vector<const char*>& items, const std::string& current,
                  std::function<void(const std::string&)> choose) {
    QHBoxLayout* tabs = nullptr;
    QWidget* box = hbox(parent, 2, &tabs);
    box->setObjectName(name);
    // HexArgb keeps the alpha of these translucent whites; the default colour name would drop it
    // and paint them opaque.
    box->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 4px;"
                                      " padding: 4px 0; } QPushButton:checked { background: %3; color: %4; }")
                           .arg(StudioPalette::white(0.04).name(QColor::HexArgb), StudioPalette::white(0.6).name(QColor::HexArgb),
                                StudioPalette::white(0.22).name(QColor::HexArgb), StudioPalette::white(1).name(QColor::HexArgb)));
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    for (const char* item : items) {
        auto* tab = new QPushButton(toQString(item), box);
        tab->setCheckable(true);
        tab->setChecked(current == item);
        tab->setFont(studioFont(12));
        group->addButton(tab);
        const std::string chosen = item;
        // Connected to clicked, not toggled, so setting the initial tab calls nothing. A click on
        // the tab that is already chosen still calls `choose`, with the current value.
        QObject::connect(tab, &QPushButton::clicked, box, [choose, chosen] { choose(chosen); });
        tabs->addWidget(tab, 1);
    }
    return box;
}

// Full opacity installs no effect, so an ordinary row is drawn directly. Otherwise the widget
// takes ownership of the effect.
void setOpacity(QWidget* w, double opacity) {
    if (opacity >= 1) return;
    auto* effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(opacity);
    w->setGraphicsEffect(effect);
}

// Gives a copy of the mask, or nothing once it has been deleted. Refreshers depend on the empty
// result, because rows stay until the deferred rebuild and may ask for a mask that is gone.
std::optional<LayerMask> targetMask(const StudioStore& store, const Uuid& id) {
    for (const LayerMask& m : store.videoMasks())
        if (m.id == id) return m;
    return std::nullopt;
}

// Guards writes from rows built for one mask. Between a new selection and the rebuild the old
// controls still exist, and their late values must not land in the newly selected mask.
bool sameSelectedMask(const StudioStore& store, const std::optional<Uuid>& id) {
    const std::optional<LayerMask> selected = store.videoMaskSelectionMask();
    return (selected ? std::optional<Uuid>(selected->id) : std::nullopt) == id;
}

QString shapeRowTitle(const MaskComponent& c) {
    return (c.operation == MaskOperation::subtract ? QStringLiteral("빼기 · ") : QStringLiteral("더하기 · ")) +
           toQString(c.displayName());
}

}  // namespace

// The order here is the order of the entries in the menus and in the creation list. The brush has
// a title in toolName but is not offered by this list.
const std::vector<MaskTool>& VideoMaskPanel::tools() {
    static const std::vector<MaskTool> offered{MaskTool::rectangle, MaskTool::radial, MaskTool::linear, MaskTool::polygon};
    return offered;
}

QString VideoMaskPanel::toolName(MaskTool tool) {
    // There is no default case, so a compiler can point out a tool added without a title. The
    // empty string after the switch covers a value outside the enumerators.
    switch (tool) {
    case MaskTool::brush: return QStringLiteral("브러시");
    case MaskTool::linear: return QStringLiteral("선형");
    case MaskTool::radial: return QStringLiteral("방사형");
    case MaskTool::rectangle: return QStringLiteral("사각형");
    case MaskTool::polygon: return QStringLiteral("다각형");
    }
    return {};
}

VideoMaskPanel::VideoMaskPanel(std::shared_ptr<StudioStore> store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("videoMaskPanel"));
    setFont(studioFont(12.5));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("videoMaskPanelContent"));
    fillBackground(*inner, StudioPalette::surface());
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(11, 11, 11, 11);
    column_->setSpacing(0);
    // rebuildNow inserts the rows at index 0, above this stretch, which keeps them at the top when
    // they are shorter than the view.
    column_->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);

    // The baselines are taken before subscribing, so that the first notification is compared with
    // the real state and is not mistaken for a change of target.
    lastClip_ = *store_->selectedClip;
    lastNode_ = *store_->videoMaskNodeID;
    lastComponent_ = *store_->selectedMaskComponent;
    lastProject_ = store_->project->id;
    // Generic, because the subscribed properties have different value types. The value passed in
    // is ignored; storeChanged reads what it needs from the store.
    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->videoMaskNodeID.subscribe(changed));
    connections_.push_back(store_->selectedMask.subscribe(changed));
    connections_.push_back(store_->selectedMaskComponent.subscribe(changed));
    connections_.push_back(store_->maskEditingEnabled.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    // shapeKey holds no time, so a move of the playhead by itself refreshes values and keeps the
    // widgets.
    connections_.push_back(store_->playheadTime.subscribe(changed));
    rebuildNow();
}

VideoMaskPanel::~VideoMaskPanel() {
    // Subscriptions go first, because panelDisappeared can still change the store and its
    // notifications should not come back to a panel being destroyed. The child refreshers go next,
    // since cancelTracking would otherwise run them.
    connections_.clear();
    childRefreshers_.clear();
    panelDisappeared();
}

// The panel leaves the screen: its requests end; mask editing ends too unless the masks panel
// is still shown (in another place).
void VideoMaskPanel::panelDisappeared() {
    // The order counts: cancelRequests moves a running tracking task into cancelledTracking_, and
    // the next line then lets go of that handle as well.
    cancelRequests();
    cancelledTracking_ = {};
    // The call below names the free function in full, because the member finishMaskEditing would
    // otherwise hide it.
    if (store_->isCreativePanelVisible(CreativePanelKind::masks)) return;
    ::kavri::finishMaskEditing(*store_);
}

// A new clip, node or project ends both kinds of request. A new component ends tracking alone, so
// an automatic selection may go on while the user picks another shape.
void VideoMaskPanel::storeChanged() {
    if (*store_->selectedClip != lastClip_ || *store_->videoMaskNodeID != lastNode_ || store_->project->id != lastProject_) {
        // The new values are recorded before cancelling, so a notification raised by the
        // cancelling itself finds no further difference here.
        lastClip_ = *store_->selectedClip;
        lastNode_ = *store_->videoMaskNodeID;
        lastProject_ = store_->project->id;
        cancelRequests();
    }
    if (*store_->selectedMaskComponent != lastComponent_) {
        lastComponent_ = *store_->selectedMaskComponent;
        cancelTracking();
        // The index belongs to the points of the former component: index 4 of a five-point polygon
        // would lie past the end of a triangle.
        vertexIndex_ = 0;
    }
    scheduleUpdate();
}

// Merges the notifications of one event loop turn into a single pass. The delay also means that a
// control whose click changed the store is not replaced while its own signal is still being
// handled.
void VideoMaskPanel::scheduleUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that a change caused during this pass can schedule the next
        // one.
        updateScheduled_ = false;
        // A drag keeps its rows: only the values follow until the gesture ends.
        if (store_->editing) {
            refreshValues();
            // The rows are already out of date but cannot be replaced under the pointer. This
            // looks again every 120 ms until a pass finds the gesture closed and rebuilds.
            if (shapeKey() != shape_) QTimer::singleShot(120, this, [this] { scheduleUpdate(); });
            return;
        }
        if (shapeKey() != shape_) rebuildNow();
        else refreshValues();
    });
}

// childRefreshers_ holds the animation controls and the geometry fields. It is separate so that a
// change of the tracking state can update those alone.
void VideoMaskPanel::refreshValues() {
    for (const auto& r : refreshers_) r();
    for (const auto& r : childRefreshers_) r();
}

// Collects what decides which widgets exist and what their fixed texts say. Values that a
// refresher follows, such as feather, density, inversion or a mask's enabled state, stay out, or
// each edit would rebuild the panel. State that newly adds, removes or renames a row has to go in
// here, or the old rows remain.
std::string VideoMaskPanel::shapeKey() const {
    const StudioStore& s = *store_;
    std::string key = s.project->id.toString() + std::string(toString(s.project->workspace)) + (s.hasVideoMaskTarget() ? "T" : "-");
    key += s.selectedClip->has_value() ? (*s.selectedClip)->toString() : "-";
    key += s.videoMaskNodeID->has_value() ? (*s.videoMaskNodeID)->toString() : "-";
    if (const TimelineClip* clip = s.selectedTimelineClip()) key += "/" + clip->name.str();
    if (const VideoColorGraph* graph = s.selectedClipColorGraph(); graph && s.videoMaskNodeID->has_value())
        if (const VideoColorNode* node = findByID(graph->nodes, **s.videoMaskNodeID)) key += "/" + node->name.str();
    for (const LayerMask& m : s.videoMasks()) {
        key += "|" + m.id.toString() + m.name.str() + std::string(toString(m.effect));
        // The number of points counts, their positions do not: dragging a vertex keeps the key,
        // adding a fifth to a polygon turns "4" into "5". A two-point shape ends in "2", in "2h"
        // when disabled and in "2ha" when it is also automatic. An unset enabled flag means
        // enabled.
        for (const MaskComponent& c : m.components)
            key += "/" + c.id.toString() + std::string(toString(c.tool)) + std::string(toString(c.operation)) +
                   std::to_string(c.points.size()) + (c.isEnabled.value_or(true) ? "" : "h") + (c.automaticVideo ? "a" : "");
    }
    const std::optional<LayerMask> mask = s.videoMaskSelectionMask();
    const std::optional<MaskComponent> component = s.videoMaskSelectionComponent();
    key += "#" + (mask ? mask->id.toString() : std::string("-")) + "#" + (component ? component->id.toString() : std::string("-"));
    // The flags print as 0 or 1: "10-" means geometry open, tone closed and no automatic selection
    // running; "11A" means both open and one running.
    key += std::to_string(geometryExpanded) + std::to_string(toneExpanded) + (automatic_.isRunning() ? "A" : "-");
    return key;
}

void VideoMaskPanel::rebuildNow() {
    // The refreshers hold plain pointers to the old widgets, so they are dropped before those
    // widgets are.
    refreshers_.clear();
    childRefreshers_.clear();
    if (content_) {
        // Hidden at once so that old and new rows never show together, but deleted later, in case
        // one of the old widgets is still in the middle of handling an event.
        content_->hide();
        content_->deleteLater();
    }
    QVBoxLayout* column = nullptr;
    // Created under the panel; insertWidget then moves it into the scrolled widget that column_
    // lays out.
    content_ = vbox(this, 11, &column);
    column_->insertWidget(0, content_);
    // Taken before the rows are built, so a change arriving in between still differs from this key
    // and leads to another rebuild.
    shape_ = shapeKey();

    column->addWidget(header());
    if (automatic_.isRunning()) column->addWidget(automaticProgressRow());
    // Without a target there is a notice, with a target but no masks the creation list, and with a
    // selected mask its full settings. If masks exist but none is selected, nothing follows the
    // header and the progress row.
    if (!store_->hasVideoMaskTarget()) {
        column->addWidget(text(QStringLiteral("선택된 클립 없음"), StudioPalette::secondaryText(), content_));
    } else if (store_->videoMasks().empty()) {
        column->addWidget(creationList());
    } else if (const std::optional<LayerMask> mask = store_->videoMaskSelectionMask()) {
        column->addWidget(maskList(*mask));
        column->addWidget(componentMenuBar());
        // The effect tabs and adjustments are offered for masks of the clip; while a colour node
        // is chosen they are left out.
        if (!store_->videoMaskNodeID->has_value()) column->addWidget(effectAndAdjustments(*mask));
        column->addWidget(maskToggles(*mask));
        const std::optional<Uuid> id = mask->id;
        // Shows a stored fraction as a percentage: a feather of 0.25 reads as 25. On the way back
        // the percentage is passed on with the scale 100. Typing 80 for feather is first clamped
        // to its upper limit of 50.
        auto maskValue = [this, id](const QString& label, double LayerMask::*field, double upper) {
            return sliderBlock(
                label, 0, upper,
                [store = store_, id, field] {
                    const std::optional<LayerMask> m = id ? targetMask(*store, *id) : std::nullopt;
                    return m ? (*m).*field * 100 : 0.0;
                },
                [store = store_, id, field, upper](double v) {
                    // The finite check has to come before the clamp, because std::clamp lets NaN
                    // through unchanged.
                    if (!std::isfinite(v) || !sameSelectedMask(*store, id)) return;
                    setVideoMaskValue(*store, std::clamp(v, 0.0, upper), field, 100, id);
                });
        };
        column->addWidget(maskValue(QStringLiteral("페더 %"), &LayerMask::feather, 50));
        column->addWidget(maskValue(QStringLiteral("밀도 %"), &LayerMask::density, 100));
        const std::optional<MaskComponent> component = store_->videoMaskSelectionComponent();
        // An automatic shape shows a short note here in place of the animation and tracking
        // controls.
        if (component && component->automaticVideo) {
            QHBoxLayout* line = nullptr;
            QWidget* automatic = hbox(content_, 6, &line);
            auto* icon = new QLabel(automatic);
            icon->setPixmap(symbolIcon("person.crop.rectangle").pixmap(14, 14));
            line->addWidget(icon);
            line->addWidget(text(QStringLiteral("프레임별 자동"), StudioPalette::secondaryText(), automatic));
            line->addStretch(1);
            automatic->setToolTip(QStringLiteral("원본의 현재 프레임을 분석합니다. 가림·빠른 움직임·복잡한 경계는 수동 마스크로 보완할 수 있습니다."));
            column->addWidget(automatic);
        } else {
            // The controls reach the tracking state through these hooks and do not own it, so a
            // run survives the rebuilds that replace the controls.
            VideoMaskTrackingHooks hooks{[this] { return tracking_; }, [this](bool backward) { startTracking(backward); },
                                         [this] { cancelTracking(); }};
            auto* animation = new VideoMaskAnimationControls(store_, std::move(hooks), content_);
            childRefreshers_.push_back([animation] { animation->refresh(); });
            column->addWidget(animation);
        }
        column->addWidget(disclosure(QStringLiteral("도형 · 위치"), geometryExpanded, [this, mask] { return shapeSection(*mask); }));
    }
    // The rows are made without their values. This first pass fills them through the same
    // refreshers that later updates use.
    refreshValues();
}

// ---- header and creation ----

QWidget* VideoMaskPanel::header() {
    QHBoxLayout* line = nullptr;
    QWidget* w = hbox(content_, 6, &line);
    w->setObjectName(QStringLiteral("videoMaskHeader"));
    const bool node = store_->videoMaskNodeID->has_value();
    QString title;
    if (node) {
        // This title stays when the graph or the node cannot be found, for instance after the
        // chosen node was removed.
        title = QStringLiteral("노드 · 선택");
        if (const VideoColorGraph* graph = store_->selectedClipColorGraph())
            if (const VideoColorNode* n = findByID(graph->nodes, **store_->videoMaskNodeID)) title = QStringLiteral("노드 · ") + toQString(n->name.str());
    } else {
        const TimelineClip* clip = store_->selectedTimelineClip();
        title = clip ? toQString(clip->name.str()) : QStringLiteral("클립 선택");
    }
    QLabel* titleLabel = text(title, StudioPalette::secondaryText(), w);
    titleLabel->setObjectName(QStringLiteral("videoMaskTitle"));
    titleLabel->setWordWrap(false);
    // With its width ignored, a long clip name is cut off instead of pushing the buttons out of a
    // panel that has no horizontal scroll bar.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(titleLabel, 1);
    line->addSpacing(4);
    if (node) {
        QPushButton* back = plainButton(QStringLiteral("클립 마스크"), w);
        connect(back, &QPushButton::clicked, this, [store = store_] {
            finishPendingEdits(*store);
            store->normalizeVideoMaskSelection();
        });
        line->addWidget(back);
    }
    QToolButton* menu = menuButton(node ? QStringLiteral("도형 추가") : QStringLiteral("새 마스크"), w,
                                   [this](QMenu& m) { fillMenu(m, std::nullopt); });
    menu->setObjectName(QStringLiteral("videoMaskNewMenu"));
    menu->setEnabled(store_->hasVideoMaskTarget());
    line->addWidget(menu);
    return w;
}

// The field being typed in commits first and the open gesture closes next, so the action starts
// with neither pending.
void VideoMaskPanel::runToolAction(const std::function<void()>& action) {
    resignKeyFocus();
    store_->endEditing();
    action();
}

// One source for the menus and the creation list. With an operation the shape entries add a
// component by that operation; without one they create a new mask. The actions capture the panel,
// so they are connected with it as context.
std::vector<VideoMaskPanel::CreationEntry> VideoMaskPanel::creationEntries(std::optional<MaskOperation> operation) {
    std::vector<CreationEntry> entries;
    // The automatic contour selections come first, then a divider.
    const bool automaticAvailable = store_->videoMaskSourceIsVideo() && !automatic_.isRunning();
    for (const AutomaticVideoMaskEntry& a : automaticVideoMaskEntries()) {
        CreationEntry e;
        e.title = QString::fromUtf8(a.title);
        e.symbol = QStringLiteral("person.crop.rectangle");
        e.help = QString::fromUtf8(a.help);
        // Fixed when the entry is made, yet it does not go stale: menus are filled again on
        // opening, and shapeKey contains the running state, so the creation list is rebuilt when
        // that changes.
        e.enabled = automaticAvailable;
        e.action = [this, selection = a.selection, operation] {
            resignKeyFocus();
            store_->endEditing();
            // A new selection replaces a running one and ends a running tracking run.
            automatic_.cancel();
            cancelTracking();
            // The callback asks for an update pass, in which the running state in shapeKey decides
            // whether the progress row comes or goes.
            automatic_.start(*store_, selection, operation, [this] { scheduleUpdate(); });
        };
        entries.push_back(std::move(e));
    }
    // The divider hangs on the last automatic entry, so with no such entries there is no stray
    // line above the shapes.
    if (!entries.empty()) entries.back().dividerAfter = true;
    for (MaskTool tool : tools()) {
        CreationEntry e;
        e.title = toolName(tool);
        e.symbol = QStringLiteral("plus");
        e.action = [this, tool, operation] {
            runToolAction([this, tool, operation] {
                if (operation) store_->addVideoMaskComponent(tool, *operation);
                else store_->addVideoShapeMask(tool, MaskEffect::visibility);
            });
        };
        entries.push_back(std::move(e));
    }
    return entries;
}

void VideoMaskPanel::fillMenu(QMenu& menu, std::optional<MaskOperation> operation) {
    // Deletes the actions of the previous opening, together with their connections; otherwise the
    // items would pile up.
    menu.clear();
    menu.setToolTipsVisible(true);
    for (CreationEntry& e : creationEntries(operation)) {
        QAction* item = menu.addAction(e.title);
        item->setEnabled(e.enabled);
        if (!e.help.isEmpty()) item->setToolTip(e.help);
        // The entries are a temporary list, so the slot keeps its own copy of the action, which is
        // still there when the item is chosen.
        connect(item, &QAction::triggered, this, [action = e.action] { action(); });
        if (e.dividerAfter) menu.addSeparator();
    }
}

QWidget* VideoMaskPanel::creationList() {
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(content_, 0, &column);
    w->setObjectName(QStringLiteral("videoMaskCreationList"));
    for (CreationEntry& e : creationEntries(std::nullopt)) {
        auto* b = new QPushButton(w);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"
                                        " QPushButton:hover { background: %1; border-radius: 3px; }")
                             .arg(StudioPalette::white(0.05).name(QColor::HexArgb)));
        // The visible title is a child label and the button has no text of its own, so the name
        // for assistive tools is set by hand.
        b->setAccessibleName(e.title);
        b->setToolTip(e.help);
        b->setEnabled(e.enabled);
        auto* line = new QHBoxLayout(b);
        line->setContentsMargins(2, 4, 2, 4);
        line->addWidget(text(e.title, StudioPalette::primaryText(), b));
        line->addStretch(1);
        auto* icon = new QLabel(b);
        icon->setPixmap(symbolIcon(e.symbol.toStdString()).pixmap(12, 12));
        line->addWidget(icon);
        // QPushButton takes its size hint from its own text and icon, not from the layout placed
        // inside it. Without this minimum the labels could be squeezed.
        b->setMinimumHeight(26);
        connect(b, &QPushButton::clicked, this, [action = e.action] { action(); });
        column->addWidget(b);
        if (e.dividerAfter) {
            auto* divider = new QFrame(w);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(StudioPalette::white(0.12).name(QColor::HexArgb)));
            column->addWidget(divider);
        }
    }
    return w;
}

// ---- the mask list ----

QWidget* VideoMaskPanel::maskList(const LayerMask& selected) {
    QVBoxLayout* column = nullptr;
    QWidget* list = vbox(content_, 0, &column);
    list->setObjectName(QStringLiteral("videoMaskList"));
    for (const LayerMask& m : store_->videoMasks()) {
        const Uuid id = m.id;
        auto* row = new QFrame(list);
        row->setObjectName(QStringLiteral("videoMaskRow"));
        row->setFixedHeight(28);
        // The selector uses the object name, which keeps the row's background from being inherited
        // by the checkbox and buttons inside it.
        row->setStyleSheet(m.id == selected.id ? QStringLiteral("#videoMaskRow { background: %1; border-radius: 3px; }")
                                                     .arg(StudioPalette::white(0.065).name(QColor::HexArgb))
                                               : QStringLiteral("#videoMaskRow { background: transparent; }"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(5, 0, 5, 0);
        line->setSpacing(7);
        auto* enabled = new QCheckBox(row);
        enabled->setAccessibleName(toQString(m.name.str()));
        enabled->setChecked(m.isEnabled);
        connect(enabled, &QCheckBox::toggled, this, [store = store_, id](bool on) { setVideoMaskEnabled(*store, on, id); });
        refreshers_.push_back([store = store_, enabled, id] {
            const std::optional<LayerMask> current = targetMask(*store, id);
            // Signals are blocked because setChecked emits toggled, and the slot above would then
            // write the value just read back into the store as a new edit. A mask that is gone
            // shows as unchecked until the rebuild.
            const QSignalBlocker quiet(enabled);
            enabled->setChecked(current && current->isEnabled);
        });
        line->addWidget(enabled);
        QPushButton* name = plainButton(toQString(m.name.str()), row);
        name->setObjectName(QStringLiteral("videoMaskName"));
        name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        connect(name, &QPushButton::clicked, this, [store = store_, id] {
            finishPendingEdits(*store);
            // Selects the mask without naming a component; the shape rows in shapeSection pass
            // one.
            store->selectVideoMask(id, std::nullopt);
        });
        line->addWidget(name, 1);
        QToolButton* remove = deleteButton(26, QStringLiteral("마스크 삭제"), row);
        connect(remove, &QToolButton::clicked, this, [store = store_, id] {
            finishPendingEdits(*store);
            deleteVideoMask(*store, id);
        });
        line->addWidget(remove);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position arrives in the row's coordinates, while the popup is placed in those of the
        // screen.
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, id](const QPoint& at) {
            MaskContextMenu::popup(store_, id, std::nullopt, row->mapToGlobal(at), this);
        });
        column->addWidget(row);
    }
    return list;
}

QWidget* VideoMaskPanel::componentMenuBar() {
    QHBoxLayout* line = nullptr;
    QWidget* w = hbox(content_, 10, &line);
    w->setObjectName(QStringLiteral("videoMaskComponentMenus"));
    for (MaskOperation operation : {MaskOperation::add, MaskOperation::subtract}) {
        // Each menu captures its own operation, which makes creationEntries add to or subtract
        // from the existing mask instead of creating one.
        QToolButton* menu = menuButton(operation == MaskOperation::add ? QStringLiteral("더하기") : QStringLiteral("빼기"), w,
                                       [this, operation](QMenu& m) { fillMenu(m, operation); });
        line->addWidget(menu);
    }
    line->addStretch(1);
    QPushButton* finish = plainButton(QStringLiteral("끝내기"), w);
    connect(finish, &QPushButton::clicked, this, [this] { finishMaskEditing(); });
    line->addWidget(finish);
    return w;
}

void VideoMaskPanel::finishMaskEditing() {
    // A value still being typed is committed before mask editing ends, while the write can still
    // find its mask selected.
    resignKeyFocus();
    store_->endEditing();
    ::kavri::finishMaskEditing(*store_);
}

// ---- the selected mask's settings ----

QWidget* VideoMaskPanel::sliderBlock(const QString& label, double lower, double upper, std::function<double()> read,
                                     std::function<void(double)> write) {
    // Field and slider share one `write` and one `read`. Neither sets the other: a change goes to
    // the store, and the refresher then puts the stored value into both, including any clamping.
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(content_, 3, &column);
    w->setObjectName(QStringLiteral("valueRow:") + label);
    QHBoxLayout* line = nullptr;
    QWidget* top = hbox(w, 4, &line);
    line->addWidget(text(label, StudioPalette::primaryText(), top));
    line->addStretch(1);
    StudioNumberField* field = videoMaskNumericField(label, top);
    field->onCommit = write;
    line->addWidget(field);
    column->addWidget(top);
    auto* slider = new StoreContinuousSliderView(store_, lower, upper, w);
    slider->setAccessibleName(label);
    slider->onValue = write;
    // Tells the store when a drag starts and ends. While the store has an open gesture,
    // scheduleUpdate leaves this slider in place instead of replacing it in mid-drag.
    slider->onEditingChanged = [store = store_](bool editing) { maskSliderEditingChanged(*store, editing, true); };
    column->addWidget(slider);
    refreshers_.push_back([field, slider, read = std::move(read)] {
        const double v = read();
        field->setValue(v);
        slider->setValue(v);
    });
    return w;
}

// Reads the mask's adjustment (a fresh value once the mask is gone); a write is clamped, acts only
// while the mask is still the selected one and when it changes the value, and leaves mask drawing.
QWidget* VideoMaskPanel::adjustmentBlock(const Uuid& maskID, const QString& label, double MaskAdjustments::*field,
                                         double lower, double upper) {
    const std::optional<Uuid> id = maskID;
    return sliderBlock(
        label, lower, upper,
        [store = store_, maskID, field] {
            const std::optional<LayerMask> m = targetMask(*store, maskID);
            return m ? m->adjustments.*field : MaskAdjustments{}.*field;
        },
        [store = store_, id, field, lower, upper](double v) {
            if (!std::isfinite(v) || !sameSelectedMask(*store, id)) return;
            // Clamping comes before the comparison. With exposure at its limit of 4, typing 5
            // becomes 4, equals the stored value and returns, so nothing is written and the
            // handles stay on.
            const double clamped = std::min(std::max(v, lower), upper);
            const std::optional<LayerMask> selected = store->videoMaskSelectionMask();
            if (selected && selected->adjustments.*field == clamped) return;
            store->setMaskEditingEnabled(false);
            setVideoMaskAdjustment(*store, clamped, field, id);
        });
}

QWidget* VideoMaskPanel::effectAndAdjustments(const LayerMask& mask) {
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(content_, 9, &column);
    const Uuid id = mask.id;
    // The tab titles double as keys: this string picks the checked tab, and the chosen title is
    // what setVideoMaskEffect receives. A title changed in just one of these places would break
    // the match.
    const std::string current = mask.effect == MaskEffect::visibility ? "클립 가리기" : "부분 보정";
    column->addWidget(tabStrip(w, QStringLiteral("videoMaskEffect"), {"클립 가리기", "부분 보정"}, current,
                               [store = store_, id](const std::string& chosen) {
                                   finishPendingEdits(*store);
                                   setVideoMaskEffect(*store, chosen, id);
                               }));
    // A mask that hides the clip has no adjustments to show. The effect is part of shapeKey, so
    // switching tabs brings the rows in or takes them away.
    if (mask.effect != MaskEffect::adjustments) return w;
    // The limits serve twice, as the slider's range and as the clamp for typed values.
    struct Row {
        const char* label;
        double MaskAdjustments::*field;
        double lower, upper;
    };
    for (const Row& r : {Row{"노출", &MaskAdjustments::exposure, -4, 4}, Row{"대비", &MaskAdjustments::contrast, 0, 2},
                         Row{"채도", &MaskAdjustments::saturation, 0, 2}, Row{"색온도", &MaskAdjustments::warmth, -100, 100},
                         Row{"색조", &MaskAdjustments::tint, -100, 100}}) {
        QWidget* block = adjustmentBlock(id, toQString(r.label), r.field, r.lower, r.upper);
        block->setParent(w);
        column->addWidget(block);
    }
    QWidget* tone = disclosure(QStringLiteral("톤 · 선명도"), toneExpanded, [this, mask] { return toneSharpnessControls(mask); });
    tone->setParent(w);
    column->addWidget(tone);
    return w;
}

// Built just while its disclosure is open. Its blocks add their refreshers to the shared list,
// which the next rebuild clears.
QWidget* VideoMaskPanel::toneSharpnessControls(const LayerMask& mask) {
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(content_, 9, &column);
    column->setContentsMargins(0, 8, 0, 0);
    column->addWidget(adjustmentBlock(mask.id, QStringLiteral("하이라이트"), &MaskAdjustments::highlights, 0, 1));
    column->addWidget(adjustmentBlock(mask.id, QStringLiteral("섀도우"), &MaskAdjustments::shadows, -1, 1));
    column->addWidget(adjustmentBlock(mask.id, QStringLiteral("선명도"), &MaskAdjustments::sharpness, 0, 2));
    return w;
}

QWidget* VideoMaskPanel::maskToggles(const LayerMask& mask) {
    QHBoxLayout* line = nullptr;
    QWidget* w = hbox(content_, 6, &line);
    const Uuid id = mask.id;
    auto* invert = new QCheckBox(QStringLiteral("반전"), w);
    connect(invert, &QCheckBox::toggled, this, [store = store_, id](bool on) { setVideoMaskInverted(*store, on, id); });
    line->addWidget(invert);
    line->addStretch(1);
    auto* handles = new QCheckBox(QStringLiteral("조절점"), w);
    connect(handles, &QCheckBox::toggled, this, [store = store_](bool on) { store->setMaskEditingEnabled(on); });
    line->addWidget(handles);
    // The handles box has to follow the store, since it changes from elsewhere too: an adjustment
    // edit turns mask editing off, and this refresher then unticks the box.
    refreshers_.push_back([store = store_, invert, handles] {
        const std::optional<LayerMask> m = store->videoMaskSelectionMask();
        const QSignalBlocker quietInvert(invert);
        invert->setChecked(m && m->inverted);
        const QSignalBlocker quietHandles(handles);
        handles->setChecked(*store->maskEditingEnabled);
    });
    return w;
}

// The click handler keeps the address of `expanded`, so the flag must outlive the widget and
// cannot be a local. `content` is not kept: it runs at most once, before this returns, and a
// closed section builds no body.
QWidget* VideoMaskPanel::disclosure(const QString& title, bool& expanded, const std::function<QWidget*()>& content) {
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(content_, 0, &column);
    auto* toggle = new QToolButton(w);
    toggle->setObjectName(QStringLiteral("disclosure:") + title);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    toggle->setText(title);
    toggle->setFont(studioFont(12.5));
    bool* flag = &expanded;
    connect(toggle, &QToolButton::clicked, this, [this, flag] {
        *flag = !*flag;
        // The arrow and body are not changed here. The flipped flag alters shapeKey, so the
        // scheduled pass rebuilds the panel with the section open or closed.
        scheduleUpdate();
    });
    column->addWidget(toggle);
    if (expanded) {
        QWidget* body = content();
        body->setParent(w);
        column->addWidget(body);
    }
    return w;
}

// ---- shapes and geometry ----

QWidget* VideoMaskPanel::shapeSection(const LayerMask& mask) {
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(content_, 9, &column);
    column->setContentsMargins(0, 8, 0, 0);
    const std::optional<MaskComponent> selected = store_->videoMaskSelectionComponent();
    const Uuid maskID = mask.id;
    for (const MaskComponent& c : mask.components) {
        const Uuid componentID = c.id;
        QHBoxLayout* line = nullptr;
        QWidget* row = hbox(w, 4, &line);
        row->setObjectName(QStringLiteral("videoMaskShapeRow"));
        QPushButton* title = plainButton(shapeRowTitle(c), row);
        title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        const bool current = selected && selected->id == c.id;
        // Appended to the sheet from plainButton, because a plain setStyleSheet would replace it
        // and bring back the border and padding.
        title->setStyleSheet(title->styleSheet() + QStringLiteral(" QPushButton { color: %1; }")
                                                       .arg((current ? StudioPalette::primaryText() : StudioPalette::secondaryText())
                                                                .name(QColor::HexArgb)));
        connect(title, &QPushButton::clicked, this, [store = store_, maskID, componentID] {
            finishPendingEdits(*store);
            store->selectVideoMask(maskID, componentID);
        });
        line->addWidget(title, 1);
        QToolButton* remove = deleteButton(24, QStringLiteral("도형 삭제"), row);
        connect(remove, &QToolButton::clicked, this, [store = store_, componentID] {
            finishPendingEdits(*store);
            store->updateVideoMask(std::nullopt, [&](LayerMask& m) { removeComponents(m, componentID); });
        });
        line->addWidget(remove);
        // A disabled shape is dimmed but keeps working buttons, so it can still be selected or
        // deleted.
        setOpacity(row, c.isEnabled.value_or(true) ? 1 : 0.45);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, maskID, componentID](const QPoint& at) {
            MaskContextMenu::popup(store_, maskID, componentID, row->mapToGlobal(at), this);
        });
        column->addWidget(row);
    }
    // The points are evaluated at the current mask time, so an animated shape is judged as it
    // stands there. With fewer than two points no geometry fields appear.
    if (selected && selected->evaluated(videoMaskTime(*store_)).points.size() > 1) {
        // The chosen vertex is kept in the panel, not in the fields, so it survives a rebuild;
        // storeChanged sets it back to 0 when another component is selected.
        auto* fields = new VideoMaskGeometryFields(
            store_, [this] { return vertexIndex_; }, [this](int index) { vertexIndex_ = index; }, w);
        childRefreshers_.push_back([fields] { fields->refresh(); });
        column->addWidget(fields);
    }
    return w;
}

// ---- the tracking request ----

void VideoMaskPanel::startTracking(bool backward) {
    resignKeyFocus();
    store_->endEditing();
    tracking_ = true;
    // Ties a completion to its run. If run A is cancelled and run B started, A's late completion
    // finds B's identifier and returns, leaving B marked as running.
    const Uuid request = Uuid::random();
    trackingRequestID_ = request;
    auto finished = [this, request] {
        if (trackingRequestID_ != request) return;
        tracking_ = false;
        trackingRequestID_.reset();
        for (const auto& r : childRefreshers_) r();
    };
    // The flag and the identifier are set before this call, so a completion that arrives during it
    // is recognised as the current one.
    trackingTask_ = store_->trackVideoMask(backward, finished);
    // Nothing started: the store said why; the row is idle again.
    if (trackingTask_.isEmpty()) finished();
    for (const auto& r : childRefreshers_) r();
}

void VideoMaskPanel::cancelTracking() {
    // Cleared before cancel(), so a completion fired from inside that call no longer matches and
    // cannot touch the state.
    trackingRequestID_.reset();
    if (!trackingTask_.isEmpty()) {
        trackingTask_.cancel();
        // Kept until it reports "마스크 추적 취소됨"; its completion finds another identifier.
        cancelledTracking_ = std::move(trackingTask_);
        // Reset explicitly, so that the isEmpty check of the next call does not depend on what the
        // move left behind.
        trackingTask_ = {};
    }
    // This also runs on each change of component with nothing being tracked; in that case the
    // child rows need no refresh.
    const bool wasTracking = tracking_;
    tracking_ = false;
    if (wasTracking)
        for (const auto& r : childRefreshers_) r();
}

// Tracking is cancelled without a check here, because cancelTracking looks for a running task
// itself.
void VideoMaskPanel::cancelRequests() {
    cancelTracking();
    if (automatic_.isRunning()) automatic_.cancel();
}

QWidget* VideoMaskPanel::automaticProgressRow() {
    QHBoxLayout* line = nullptr;
    QWidget* w = hbox(content_, 8, &line);
    w->setObjectName(QStringLiteral("videoMaskAutomaticProgress"));
    auto* bar = new QProgressBar(w);
    // An empty range makes Qt draw a busy indicator, as the row has no progress figure to show.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(48, 6);
    line->addWidget(bar);
    line->addWidget(text(QStringLiteral("자동 선택 중"), StudioPalette::primaryText(), w));
    line->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("취소"), w);
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Cancelling comes first, so that the scheduled pass reads the new running state and can
        // remove this row.
        automatic_.cancel();
        scheduleUpdate();
    });
    line->addWidget(cancel);
    return w;
}

}  // namespace kavri
