/*
 * Shows and edits the masks of the selected layer as a column of widgets built from the store.
 * Store changes arrive in storeChanged(), are gathered by scheduleUpdate() into one deferred pass,
 * and applyStoreChange() then either rebuilds the column or only refreshes its values. shapeKey()
 * makes that choice: it holds what decides which widgets exist, while each section adds a closure
 * to refreshers_ for the values that may change in place. Widgets write to the store through
 * bindings, and the change comes back by the same path. Automatic selection runs through
 * automatic_, which other selection commands cancel first.
 */
#include "MaskPanel.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Views/Color/AdvancedColorPanel.hpp"
#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "MaskContextMenuView.hpp"
#include "MaskThumbnailView.hpp"
#include "RangeMaskControlsView.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreOwnAIFaceMask.hpp"

namespace kavri {

namespace {

// A row that acts like a plain button: a click runs `clicked`, a right click opens `contextMenu`.
class ClickableFrame : public QFrame {
public:
    explicit ClickableFrame(QWidget* parent) : QFrame(parent) { setCursor(Qt::PointingHandCursor); }
    std::function<void()> clicked;

protected:
    // Acts on release inside the row, so a press that is dragged off the row before letting go
    // does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked) {
            auto action = clicked;  // the click may rebuild the panel and delete this row
            action();
            // Returns without touching a member or the base class, since the row may no longer
            // exist after the action.
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }
};

// The overlay colour: a red disc ringed in white.
class OverlaySwatch : public QWidget {
public:
    explicit OverlaySwatch(QWidget* parent) : QWidget(parent) {
        setFixedSize(15, 15);
        setToolTip(QStringLiteral("오버레이 색상 · 빨강"));
        setAccessibleName(QStringLiteral("빨간색 마스크 오버레이"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor::fromRgbF(1, 0.15f, 0.12f));
        p.setPen(QPen(StudioPalette::white(0.8), 1.5));
        // The inset is half the 1.5 pen width, so the whole ring falls inside the 15 pixel square
        // instead of being cut at its edge.
        p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
};

// The new-mask button's mark: a white plus on an accent disc.
class PlusDisc : public QWidget {
public:
    explicit PlusDisc(QWidget* parent) : QWidget(parent) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(StudioPalette::accent());
        p.drawEllipse(rect());
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // The disc's centre is (14, 14); each arm of the plus reaches 5.5 from it, from 8.5 to
        // 19.5.
        p.drawLine(QPointF(14, 8.5), QPointF(14, 19.5));
        p.drawLine(QPointF(8.5, 14), QPointF(19.5, 14));
    }
};

QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    return studioLabel(text, points, weight, colour, parent);
}

// Returns the box and hands its layout out through the pointer. Margins are zero, so nested boxes
// add no space beyond what a caller sets. The parent may be null for a box that a layout will
// adopt later.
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

void setOpacity(QWidget* w, double opacity) {
    // Full opacity gets no effect at all, because a graphics effect makes Qt paint the widget
    // through an offscreen image.
    if (opacity >= 1) return;
    auto* effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(opacity);
    w->setGraphicsEffect(effect);
}

// A thumbnail in a square frame with a rounded outline.
QWidget* framedThumbnail(MaskThumbnail* thumb, int side, const QColor& outline, double width, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("maskThumbnailFrame"));
    frame->setFixedSize(side, side);
    frame->setStyleSheet(QStringLiteral("#maskThumbnailFrame { border: %1px solid %2; border-radius: 3px; background: black; }")
                             .arg(width)
                             .arg(outline.name(QColor::HexArgb)));
    auto* l = new QVBoxLayout(frame);
    // Rounded up so the thumbnail never covers the border: a width of 1.5 gives an inset of 2, a
    // width of 1 an inset of 1.
    const int inset = static_cast<int>(std::ceil(width));
    l->setContentsMargins(inset, inset, inset, inset);
    thumb->setParent(frame);
    l->addWidget(thumb);
    return frame;
}

// A menu button without the menu arrow whose menu is filled each time it opens.
QToolButton* menuButton(const QString& symbol, QWidget* parent, std::function<void(QMenu&)> fill) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol.toStdString()));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(button);
    menu->setToolTipsVisible(true);
    // The closure moves into the connection and lives as long as the menu, which the button owns
    // as its child.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, fill = std::move(fill)] { fill(*menu); });
    button->setMenu(menu);
    return button;
}

// Looks a mask up by id in the current list and returns a copy. Refreshers use it because a row
// can outlive its mask until the next rebuild; they get nothing then and must leave the row alone.
std::optional<LayerMask> maskWithID(const StudioStore& store, const Uuid& id) {
    for (const LayerMask& m : selectedLayerMasks(store))
        if (m.id == id) return m;
    return std::nullopt;
}

// One slider of the local adjustments. The limits are in stored units, as these rows are built
// with a scale of 1: exposure runs from -4 to 4 and is shown as such, not as a percentage.
struct AdjustmentRow {
    const char* label;
    MaskControlBindings::AdjustmentKey key;
    double lower, upper;
    const char* suffix;
};

std::vector<AdjustmentRow> adjustmentRows() {
    using K = MaskControlBindings::AdjustmentKey;
    // The order here is the order on screen. Texture and clarity have keys of their own instead of
    // a plain MaskAdjustments field.
    return {
        {"노출", K::field(&MaskAdjustments::exposure), -4, 4, "EV"},
        {"대비", K::field(&MaskAdjustments::contrast), 0.25, 2, ""},
        {"하이라이트", K::field(&MaskAdjustments::highlights), 0, 1, ""},
        {"섀도우", K::field(&MaskAdjustments::shadows), -1, 1, ""},
        {"색온도", K::field(&MaskAdjustments::warmth), -100, 100, ""},
        {"색조", K::field(&MaskAdjustments::tint), -100, 100, ""},
        {"채도", K::field(&MaskAdjustments::saturation), 0, 2, ""},
        {"텍스처", K::localTexture(), -1, 1, ""},
        {"명료도", K::localClarity(), -1, 1, ""},
        {"선명도", K::field(&MaskAdjustments::sharpness), 0, 2, ""},
    };
}

}  // namespace

// Records the current selection, subscribes to the store and builds the first column. The recorded
// ids are set before the subscriptions, so the first notification is compared with the selection
// the panel was built for.
MaskPanel::MaskPanel(std::shared_ptr<StudioStore> store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("maskPanel"));
    setFont(studioFont(13.5));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    lastLayer_ = *store_->selectedLayer;
    lastMask_ = *store_->selectedMask;
    lastComponent_ = *store_->selectedMaskComponent;
    automatic_.changed = [this] { scheduleUpdate(); };
    // One handler serves every field and ignores the value passed in; storeChanged() reads the
    // store itself. Refreshers run only after a rebuild or a scheduled update, so a store field
    // that a row displays needs a subscription here or the row goes stale.
    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedLayer.subscribe(changed));
    connections_.push_back(store_->selectedMask.subscribe(changed));
    connections_.push_back(store_->selectedMaskComponent.subscribe(changed));
    connections_.push_back(store_->maskEditingEnabled.subscribe(changed));
    connections_.push_back(store_->maskTool.subscribe(changed));
    connections_.push_back(store_->maskOperation.subscribe(changed));
    connections_.push_back(store_->showMaskOverlay.subscribe(changed));
    connections_.push_back(store_->maskBrushRadius.subscribe(changed));
    connections_.push_back(store_->maskBrushHardness.subscribe(changed));
    connections_.push_back(store_->maskBrushOpacity.subscribe(changed));
    connections_.push_back(store_->maskBrushFlow.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    connections_.push_back(store_->pointRangePreview.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->videoMaskNodeID.subscribe(changed));
    rebuildNow();
}

MaskPanel::~MaskPanel() {
    *alive_ = false;
    // Subscriptions go before disappear(), which can finish mask editing and so write to the
    // store; a notification must not reach a panel that is being destroyed.
    connections_.clear();
    disappear();
}

// Ends what the panel started when it goes away: the automatic run in every case, mask editing
// only under the conditions below.
void MaskPanel::disappear() {
    // Detached before cancelling, so that nothing reported by the cancel can schedule an update on
    // a panel that is leaving.
    automatic_.changed = nullptr;
    automatic_.cancel();
    // A host that rebuilds for another layer drops this panel before it sees the change.
    const bool layerChanged = !usesTimeline(store_->project->workspace) && *store_->selectedLayer != lastLayer_;
    // Editing goes on only if isMaskPanelShowing() still holds for the store and the layer is the
    // one this panel last saw. With a timeline workspace the layer comparison is skipped.
    if (isMaskPanelShowing(*store_) && !layerChanged) return;
    ::kavri::finishMaskEditing(*store_);
}

// Normalizes the mask selection on the first showing only. Qt sends a show event again after every
// hide, and a repeat could move a selection the user has made since.
void MaskPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_) return;
    appeared_ = true;
    if (!usesTimeline(store_->project->workspace)) store_->normalizeMaskSelection();
}

void MaskPanel::cancelAutomaticSelection() { automatic_.cancel(); }

// Stops the automatic run first, so it is not left working for an editing session that has ended.
// The free function needs its full qualification because this member has the same name and hides
// it.
void MaskPanel::finishMaskEditing() {
    cancelAutomaticSelection();
    ::kavri::finishMaskEditing(*store_);
}

// Compares the store with the last seen layer, mask and component, drops state that belonged to
// the old selection and schedules one update. It may be called several times for one user action,
// once for each field that changes.
void MaskPanel::storeChanged() {
    const std::optional<Uuid> layer = *store_->selectedLayer;
    if (layer != lastLayer_ && !usesTimeline(store_->project->workspace)) {
        // Stored before the calls below, which may write to the store and bring control back here;
        // the nested call then finds the layer unchanged and skips this branch.
        lastLayer_ = layer;
        finishMaskEditing();
        store_->normalizeMaskSelection();
        // adjustedMaskID_ is handed to the local adjustment functions as the mask being adjusted.
        // Keeping it across a change of layer or mask would carry an id of the old selection into
        // the next edit.
        adjustedMaskID_.reset();
    }
    if (*store_->selectedMask != lastMask_) {
        lastMask_ = *store_->selectedMask;
        adjustedMaskID_.reset();
    }
    if (*store_->selectedMaskComponent != lastComponent_) {
        lastComponent_ = *store_->selectedMaskComponent;
        // A new component alone clears the id only while mask editing is on; with editing off,
        // adjustments carry on with the same mask.
        if (*store_->maskEditingEnabled) adjustedMaskID_.reset();
    }
    scheduleUpdate();
}

// Collects any number of changes into a single update. The zero timer fires after the current
// event has been handled, so a widget is not rebuilt from within its own signal. The panel is the
// timer's context object, so a destroyed panel gets no call.
void MaskPanel::scheduleUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the update runs, so a change made during it can schedule the next one.
        updateScheduled_ = false;
        applyStoreChange();
    });
}

// Decides between a full rebuild and a refresh of values. Rebuilding replaces the sliders, which
// would take away the one under the pointer in the middle of a drag.
void MaskPanel::applyStoreChange() {
    // A drag keeps its rows: only the values follow until the gesture ends.
    if (store_->editing) {
        refreshValues();
        // The shape can change during an edit, for instance when a brush stroke adds points. The
        // check then repeats every 120 ms until the edit ends and the rebuild can take place.
        if (shapeKey() != shape_) QTimer::singleShot(120, this, [this] { scheduleUpdate(); });
        return;
    }
    if (shapeKey() != shape_) rebuildNow();
    else refreshValues();
}

// Brings the existing widgets up to date. Each closure holds raw pointers into the current column,
// so the list must only ever describe that column.
void MaskPanel::refreshValues() {
    for (const auto& refresh : refreshers_) refresh();
}

// Describes the column's structure as text; two equal keys mean the present widgets can stay.
// Whatever decides if a widget exists, or is set only while building, belongs in here. Continuous
// values stay out: dragging the density slider leaves the key as it is and only refreshers run,
// while switching the mask's effect changes it and rebuilds. The mask name is also left out, so
// typing in the name field does not replace the field.
std::string MaskPanel::shapeKey() const {
    const StudioStore& s = *store_;
    std::string key = s.project->id.toString() + std::string(toString(s.project->workspace));
    key += s.selectedLayer->has_value() ? (*s.selectedLayer)->toString() : "-";
    const std::optional<LayerMask> selected = s.selectedLayerMask();
    for (const LayerMask& m : selectedLayerMasks(s)) {
        // The enabled state is part of the key for every mask because the eye icon and the dimming
        // in maskRow() are set only on building.
        key += "|" + m.id.toString() + (m.isEnabled ? "e" : "h") + std::string(toString(m.effect)) + (m.inverted ? "i" : "");
        // Components count for the selected mask only, as no other row lists them.
        if (!selected || selected->id != m.id) continue;
        for (const MaskComponent& c : m.components) {
            // Absent options are given the same defaults as in the rows: no isEnabled means
            // enabled and no inverted means not inverted, so setting the default explicitly does
            // not rebuild.
            key += "/" + c.id.toString() + std::string(toString(c.tool)) + std::string(toString(c.operation)) +
                   (c.label ? c.label->str() : "") + std::to_string(c.points.size()) + (c.flow ? "f" : "") +
                   (c.raster ? "r" : "") + (c.colorRange ? "c" : "") + (c.luminanceRange ? "l" : "") +
                   (c.isEnabled.value_or(true) ? "" : "h") + (c.inverted.value_or(false) ? "i" : "");
        }
    }
    key += "#" + (selected ? selected->id.toString() : std::string("-"));
    const std::optional<Uuid> component = currentMaskComponentID(s);
    key += "#" + (component ? component->toString() : std::string("-"));
    // These last parts are panel-wide: tool block, progress row and disabled menus depend on them,
    // and the four expanded flags make a disclosure click change the key.
    key += std::to_string(*s.maskEditingEnabled) + std::string(toString(*s.maskTool)) +
           std::string(toString(*s.maskOperation)) + std::to_string(*s.showMaskOverlay) +
           std::to_string(automatic_.isWorking()) + std::to_string(s.isColorSamplingActive()) +
           std::to_string(*s.isBusy) + std::to_string(settingsExpanded) + std::to_string(componentSettingsExpanded) +
           std::to_string(brushOptionsExpanded) + std::to_string(advancedColorExpanded);
    return key;
}

// Throws the column away and builds it again from the store, top to bottom. Sections below the
// list exist only if the layer has a mask.
void MaskPanel::rebuildNow() {
    // Must come first: the old closures point at widgets that are about to be deleted, and the
    // sections below add new ones.
    refreshers_.clear();
    if (content_) {
        content_->hide();
        // Deferred, because a signal of one of the old widgets may still be on the call stack.
        // Hiding it first keeps the old and new columns from showing together.
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("maskPanelContent"));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(header());
    column->addWidget(newMaskMenu());
    if (automatic_.isWorking()) column->addWidget(progressRow());
    const std::vector<LayerMask> masks = selectedLayerMasks(*store_);
    if (!masks.empty()) {
        column->addWidget(maskList(masks));
        column->addWidget(overlayRow());
        auto divider = [this] {
            auto* line = new QFrame(content_);
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: %1;").arg(StudioPalette::white(0.12).name(QColor::HexArgb)));
            return line;
        };
        column->addWidget(divider());
        column->addWidget(maskSettingsSection());
        column->addWidget(divider());
        column->addWidget(selectedMaskHeader());
        // Density is stored from 0 to 1; the scale of 100 serves only the number field beside the
        // slider.
        QWidget* density = valueRow(QStringLiteral("양"), maskPanelMaskBinding(*store_, &LayerMask::density, 1.0), 100, 0, 1,
                                    QStringLiteral("%"), true);
        density->setToolTip(QStringLiteral("마스크 밀도 · 선택 영역의 적용 강도"));
        column->addWidget(density);
        const std::optional<LayerMask> selected = store_->selectedLayerMask();
        // The adjustment sliders appear only for a mask whose effect is adjustments; a mask that
        // hides the layer has no use for them.
        if (selected && selected->effect == MaskEffect::adjustments) column->addWidget(localAdjustmentsSection());
        column->addWidget(disclosure(QStringLiteral("마스크 설정"), settingsExpanded, [this] { return maskOptions(); }));
    }
    column_->addWidget(content_);
    // Taken after building, so the next update compares against the state the widgets were made
    // from.
    shape_ = shapeKey();
    // Fills in the values; many widgets, such as the number fields and the selected mask's name,
    // are created empty and depend on this first refresh.
    refreshValues();
}

// ---- header, new mask, progress ----

QWidget* MaskPanel::header() {
    QHBoxLayout* row = nullptr;
    QWidget* w = hbox(content_, 6, &row);
    row->addWidget(label(QStringLiteral("마스크"), 15.5, QFont::DemiBold, StudioPalette::primaryText(), w));
    row->addStretch(1);
    auto* eye = new QToolButton(w);
    eye->setObjectName(QStringLiteral("maskShowAllButton"));
    eye->setAutoRaise(true);
    eye->setFixedSize(24, 24);
    eye->setToolTip(QStringLiteral("모든 마스크 효과 표시 또는 숨기기"));
    eye->setAccessibleName(eye->toolTip());
    connect(eye, &QToolButton::clicked, this, [store = store_] {
        // Focus goes first so that a number still being typed is committed, then the open edit
        // ends, and only then are the masks switched.
        resignKeyFocus();
        store->endEditing();
        store->toggleAllMaskEffects();
    });
    // The open eye means at least one mask is enabled, so with two masks on and one off it stays
    // open. Without masks the button is disabled.
    refreshers_.push_back([eye, store = store_] {
        const bool any = anyLayerMaskEnabled(*store);
        eye->setIcon(symbolIcon(any ? "eye" : "eye.slash"));
        eye->setProperty("symbol", any ? QStringLiteral("eye") : QStringLiteral("eye.slash"));
        eye->setEnabled(!selectedLayerMasks(*store).empty());
    });
    row->addWidget(eye);
    return w;
}

QWidget* MaskPanel::newMaskMenu() {
    auto* button = new QPushButton(content_);
    button->setObjectName(QStringLiteral("newMaskMenu"));
    button->setFlat(true);
    button->setAccessibleName(QStringLiteral("새 마스크 만들기"));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; } QPushButton::menu-indicator { image: none; width: 0; }"));
    // Disc and text are laid out inside the button itself. They do not handle mouse events, so a
    // click on them passes up to the button and opens its menu.
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    row->addWidget(new PlusDisc(button));
    row->addWidget(label(QStringLiteral("새 마스크 만들기"), 14.5, QFont::Medium, StudioPalette::primaryText(), button));
    row->addStretch(1);
    // The 28 pixel disc plus margins of 4 above and below; the button's own size hint does not
    // count the layout.
    button->setMinimumHeight(36);
    auto* menu = new QMenu(button);
    menu->setToolTipsVisible(true);
    // The menu is filled on each opening with a new mask as the goal, always in add mode.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillSelectionMenu(*menu, MaskOperation::add, true); });
    button->setMenu(menu);
    // Set once on building; the running state is in the shape key, so the end of a run rebuilds
    // the button enabled.
    button->setEnabled(!automatic_.isWorking());
    return button;
}

QWidget* MaskPanel::progressRow() {
    QHBoxLayout* row = nullptr;
    QWidget* w = hbox(content_, 8, &row);
    w->setObjectName(QStringLiteral("maskAutomaticProgress"));
    auto* bar = new QProgressBar(w);
    // Equal limits turn the bar into a busy indicator, as the run reports no progress figure here.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(48, 6);
    row->addWidget(bar);
    row->addWidget(label(QStringLiteral("선택 영역을 찾는 중…"), 12.5, QFont::Normal, StudioPalette::primaryText(), w));
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("취소"), w);
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelAutomaticSelection(); });
    row->addWidget(cancel);
    return w;
}

// Fills a menu with the ways to select an area: subject or background, face parts, drawing tools,
// and colour or brightness ranges. The same function serves the new-mask button and the add and
// subtract buttons; operation and newMask are passed unchanged into each command. Items that
// cannot run stay visible but disabled, with the reason as their tooltip.
void MaskPanel::fillSelectionMenu(QMenu& menu, MaskOperation operation, bool newMask) {
    menu.clear();
    menu.setToolTipsVisible(true);
    const MaskSelectionServices& services = MaskSelectionServices::shared();
    StudioStore* s = store_.get();
    // The models can be installed, removed or damaged while the window is open: asked again now.
    auto unavailable = [](const auto& run, const std::function<std::optional<std::string>()>& reason) {
        if (!run) return std::optional<std::string>(kAutomaticSelectionUnavailable);
        return reason ? reason() : std::nullopt;
    };
    // No reason means available. A missing hook gives the general message, a hook without a reason
    // function counts as available, and otherwise the function's answer decides.
    const std::optional<std::string> subjectReason = unavailable(services.subject, services.subjectUnavailable);
    const std::optional<std::string> facePartsReason = unavailable(services.facePart, services.facePartsUnavailable);
    for (SubjectMaskSelection which : {SubjectMaskSelection::subject, SubjectMaskSelection::background}) {
        QAction* a = menu.addAction(which == SubjectMaskSelection::subject ? QStringLiteral("피사체 선택") : QStringLiteral("배경 선택"));
        a->setEnabled(!subjectReason);
        a->setToolTip(QString::fromStdString(subjectReason.value_or(kSubjectSelectionHelp)));
        connect(a, &QAction::triggered, this, [this, s, which, operation, newMask] {
            // Looked up again at the click, since the menu may have been filled with another hook
            // in place. The local copy is what the run's closure keeps, so it does not depend on
            // the shared entry afterwards.
            auto run = MaskSelectionServices::shared().subject;
            if (!run) return;
            // The closure adapts the hook to the two arguments that startAutomatic() supplies, the
            // cancellation token and the completion; everything else is fixed here.
            startAutomatic([run, s, which, operation, newMask](dispatch::CancellationToken token, auto done) {
                run(*s, which, operation, newMask, token, done);
            });
        });
    }
    QMenu* ai = menu.addMenu(QStringLiteral("카브리 AI"));
    ai->setToolTipsVisible(true);
    const QString facePartsHelp = QString::fromStdString(facePartsReason ? *facePartsReason : ownFacePartsHelp());
    for (const auto& entry : kOwnAIRegionRawValues) {
        // Copied out of the table entry, because a lambda has to capture the region by value for
        // use after the loop.
        const OwnAIRegion part = entry.first;
        QAction* a = ai->addAction(QString::fromUtf8(ownAIRegionName(part)));
        a->setEnabled(!facePartsReason);
        a->setToolTip(facePartsHelp);
        connect(a, &QAction::triggered, this, [this, s, part, operation, newMask] {
            auto run = MaskSelectionServices::shared().facePart;
            if (!run) return;
            startAutomatic([run, s, part, operation, newMask](dispatch::CancellationToken token, auto done) {
                run(*s, part, operation, newMask, token, done);
            });
        });
    }
    // The submenu's own entry carries the same text, so the reason can be read without opening it.
    ai->menuAction()->setToolTip(facePartsHelp);
    menu.addSeparator();
    // Four tools are offered here; the polygon tool is not among them.
    for (MaskTool tool : {MaskTool::brush, MaskTool::linear, MaskTool::radial, MaskTool::rectangle}) {
        QAction* a = menu.addAction(QString::fromUtf8(maskToolName(tool)));
        connect(a, &QAction::triggered, this, [this, tool, operation, newMask] { chooseSelectionTool(tool, operation, newMask); });
    }
    menu.addSeparator();
    struct Range {
        const char* title;
        std::function<void(StudioStore&, MaskOperation, bool)> add;
    };
    // The table is a temporary that ends with the loop. It decides only how the items look; the
    // click reads the hooks afresh.
    for (const Range& range : {Range{"색상 범위", services.colorRange}, Range{"밝기 범위", services.luminanceRange}}) {
        QAction* a = menu.addAction(QString::fromUtf8(range.title));
        a->setEnabled(static_cast<bool>(range.add));
        if (!range.add) a->setToolTip(QString::fromUtf8(kRangeSelectionUnavailable));
        // The action keeps this flag instead of a reference to range, which would be dangling by
        // the time the user clicks.
        const bool color = std::string_view(range.title) == "색상 범위";
        connect(a, &QAction::triggered, this, [this, color, operation, newMask] {
            const MaskSelectionServices& hooks = MaskSelectionServices::shared();
            startRangeSelection(color ? hooks.colorRange : hooks.luminanceRange, operation, newMask);
        });
    }
}

// Starts an automatic run after ending text entry. adjustedMaskID_ is cleared because the run may
// end with a different mask or component selected. The run's own changes of state come back
// through automatic_.changed, which schedules the update that shows the progress row.
void MaskPanel::startAutomatic(const std::function<void(dispatch::CancellationToken, MaskSelectionServices::Completion)>& run) {
    resignKeyFocus();
    adjustedMaskID_.reset();
    automatic_.start(*store_, run);
}

// Hands the canvas to a drawing tool. The automatic run is cancelled before the tool is activated,
// so that the two do not compete for the selection.
void MaskPanel::chooseSelectionTool(MaskTool tool, MaskOperation operation, bool newMask) {
    resignKeyFocus();
    cancelAutomaticSelection();
    adjustedMaskID_.reset();
    store_->activateMaskTool(tool, operation, newMask);
}

void MaskPanel::startRangeSelection(const std::function<void(StudioStore&, MaskOperation, bool)>& add,
                                   MaskOperation operation, bool newMask) {
    // The hook can have been removed since the menu was filled, and calling an empty std::function
    // would throw. Leaving here also keeps a running automatic selection untouched.
    if (!add) return;
    resignKeyFocus();
    cancelAutomaticSelection();
    adjustedMaskID_.reset();
    add(*store_, operation, newMask);
}

// Common steps for choosing a mask or a component in the list. The caller passes only the final
// store call, so both kinds of row commit typed text and cancel an automatic run in the same order
// before the selection moves.
void MaskPanel::selectListItem(const std::function<void()>& select) {
    resignKeyFocus();
    cancelAutomaticSelection();
    select();
}

// ---- list ----

QWidget* MaskPanel::maskList(const std::vector<LayerMask>& masks) {
    const std::optional<LayerMask> selected = store_->selectedLayerMask();
    // Aspect and source project are worked out once and shared by every row, and the refreshers
    // keep them until the next rebuild.
    const double aspect = maskThumbnailAspectRatio(*store_);
    const std::optional<StudioProject> source = maskThumbnailSourceProject(*store_);
    auto* scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("maskList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height depends on the number of masks and on the components of the selected one, since
    // only that row is unfolded. With no selection the second count is 0.
    scroll->setFixedHeight(static_cast<int>(maskListHeight(masks.size(), selected ? selected->components.size() : 0)));
    QVBoxLayout* column = nullptr;
    QWidget* inner = vbox(scroll, 5, &column);
    inner->setAutoFillBackground(false);
    QWidget* selectedRow = nullptr;
    for (const LayerMask& m : masks) {
        const bool isSelected = selected && selected->id == m.id;
        QWidget* row = maskRow(m, isSelected, aspect, source);
        if (isSelected) selectedRow = row;
        column->addWidget(row);
    }
    column->addStretch(1);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    // The list is built anew on every change: once laid out, it scrolls to the selected mask (a
    // mask just added sits at the end) instead of starting again from the top.
    if (selectedRow)
        QTimer::singleShot(0, scroll, [scroll, row = QPointer<QWidget>(selectedRow)] {
            // The pointer is null if the row was deleted before the timer fired; the scroll area
            // needs no such test, because it is the timer's context object.
            if (row) scroll->ensureWidgetVisible(row, 0, 0);
        });
    return scroll;
}

// Builds one entry of the list: thumbnail and name as a button, the eye, and for the selected mask
// its components and the add and subtract buttons below. The row has no parent yet; the caller's
// layout adopts it.
QWidget* MaskPanel::maskRow(const LayerMask& mask, bool selected, double aspect, const std::optional<StudioProject>& source) {
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("maskRow"));
    row->setProperty("maskID", QString::fromStdString(mask.id.toString()));
    // The style names the row's object id, so the background does not spread to the labels and
    // buttons inside it.
    row->setStyleSheet(selected ? QStringLiteral("#maskRow { background: rgba(0, 0, 0, 61); border-radius: 3px; }")
                                : QStringLiteral("#maskRow { background: transparent; }"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(7);
    QHBoxLayout* line = nullptr;
    QWidget* top = hbox(row, 7, &line);
    // Closures keep the id and not the mask, which is a reference into a list that exists only
    // while building.
    const Uuid id = mask.id;
    const bool hasRange = std::ranges::any_of(mask.components, &MaskComponent::hasRangeMask);
    auto* select = new ClickableFrame(top);
    select->setObjectName(QStringLiteral("maskSelectButton"));
    select->setAccessibleName(toQString(mask.name.str()));
    auto* selectRow = new QHBoxLayout(select);
    selectRow->setContentsMargins(0, 0, 0, 0);
    selectRow->setSpacing(10);
    // The source project is passed only for a mask with a range component; other thumbnails get
    // none.
    auto* thumb = new MaskThumbnail(mask, aspect, hasRange ? source : std::nullopt);
    QWidget* framed = framedThumbnail(thumb, 64, StudioPalette::white(selected ? 0.8 : 0.2), 1.5, select);
    setOpacity(framed, mask.isEnabled ? 1 : 0.4);
    selectRow->addWidget(framed);
    QLabel* name = label(toQString(mask.name.str()), 13.5, QFont::Normal,
                         mask.isEnabled ? StudioPalette::primaryText() : StudioPalette::secondaryText(), select);
    name->setWordWrap(true);
    // Room for two lines of text: a line spacing of 17 gives 36 pixels. Longer names are cut off
    // there so a row cannot outgrow the list.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    selectRow->addWidget(name, 1);
    select->clicked = [this, id] { selectListItem([store = store_, id] { store->selectMask(id); }); };
    line->addWidget(select, 1);
    auto* eye = new QToolButton(top);
    eye->setAutoRaise(true);
    eye->setFixedSize(24, 24);
    eye->setIcon(symbolIcon(mask.isEnabled ? "eye" : "eye.slash"));
    eye->setToolTip(mask.isEnabled ? QStringLiteral("마스크 효과 숨기기") : QStringLiteral("마스크 효과 표시"));
    connect(eye, &QToolButton::clicked, this, [store = store_, id] {
        resignKeyFocus();
        toggleMaskEffect(*store, id);
    });
    line->addWidget(eye);
    // The context menu belongs to the top line alone, so a right click on a component row below
    // opens that component's menu and not this one.
    top->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(top, &QWidget::customContextMenuRequested, this, [this, top, id](const QPoint& at) {
        // The panel is the menu's parent, not the row, so rebuilding the list while the menu is
        // open does not delete the menu.
        MaskContextMenu::popup(store_, id, std::nullopt, top->mapToGlobal(at), this);
    });
    column->addWidget(top);
    // Looks the mask up again by id each time. Name, accessible texts and thumbnail follow here;
    // the eye's icon and the dimming wait for a rebuild, which a change of the enabled state
    // causes.
    refreshers_.push_back([this, id, thumb, name, eye, select, aspect, source, hasRange] {
        const std::optional<LayerMask> m = maskWithID(*store_, id);
        if (!m) return;
        name->setText(toQString(m->name.str()));
        select->setAccessibleName(name->text());
        eye->setAccessibleName(name->text() + QStringLiteral(" 효과 ") +
                               (m->isEnabled ? QStringLiteral("숨기기") : QStringLiteral("표시")));
        thumb->setInputs(*m, aspect, hasRange ? source : std::nullopt);
    });
    if (selected) {
        for (const MaskComponent& c : mask.components) column->addWidget(componentRow(mask, c, aspect, source));
        column->addWidget(addSubtractRow());
    }
    return row;
}

// Builds the indented row of one component of the selected mask. It mirrors the mask row, with a
// menu button added and the current component marked by a thicker accent outline around its
// thumbnail.
QWidget* MaskPanel::componentRow(const LayerMask& mask, const MaskComponent& component, double aspect,
                                 const std::optional<StudioProject>& source) {
    QHBoxLayout* line = nullptr;
    QWidget* row = hbox(nullptr, 6, &line);
    row->setObjectName(QStringLiteral("maskComponentRow"));
    line->setContentsMargins(12, 0, 0, 0);
    // An absent isEnabled counts as enabled; only an explicit false dims the row.
    setOpacity(row, component.isEnabled.value_or(true) ? 1 : 0.45);
    const Uuid maskID = mask.id, componentID = component.id;
    // Fixed while building, which is enough because the current component's id is part of the
    // shape key.
    const bool current = currentMaskComponentID(*store_) == componentID;
    auto* arrow = new QLabel(row);
    arrow->setPixmap(symbolIcon("arrow.turn.down.right").pixmap(12, 12));
    line->addWidget(arrow);
    auto* select = new ClickableFrame(row);
    select->setObjectName(QStringLiteral("maskComponentSelectButton"));
    auto* selectRow = new QHBoxLayout(select);
    selectRow->setContentsMargins(0, 0, 0, 0);
    selectRow->setSpacing(9);
    auto* thumb = new MaskThumbnail(componentThumbnailMask(component), aspect, component.hasRangeMask() ? source : std::nullopt);
    selectRow->addWidget(framedThumbnail(thumb, 48, current ? StudioPalette::accent() : StudioPalette::white(0.3),
                                         current ? 2 : 1, select));
    QVBoxLayout* texts = nullptr;
    QWidget* textBox = vbox(select, 3, &texts);
    // Title and operation text get no refresher: label, tool and operation are all in the shape
    // key, so a change of any of them builds a new row.
    QLabel* title = label(toQString(maskComponentTitle(component)), 13.5, QFont::Normal, StudioPalette::primaryText(), textBox);
    title->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(label(component.operation == MaskOperation::subtract ? QStringLiteral("빼기") : QStringLiteral("더하기"),
                           11, QFont::Normal, StudioPalette::secondaryText(), textBox));
    selectRow->addWidget(textBox, 1);
    select->setAccessibleName(title->text());
    select->clicked = [this, componentID] {
        selectListItem([store = store_, componentID] { store->selectMaskComponent(componentID); });
    };
    line->addWidget(select, 1);
    auto fill = [store = store_, maskID, componentID](QMenu& menu) {
        menu.clear();
        // Cleared first, so a component that no longer resolves leaves an empty menu. The
        // MaskContextMenu may be a temporary because its actions copy the target and hold the
        // store weakly.
        if (const std::optional<MaskMenuTarget> target = maskMenuTarget(*store, maskID, componentID))
            MaskContextMenu(store, *target).fill(menu);
    };
    QToolButton* more = menuButton(QStringLiteral("ellipsis"), row, fill);
    more->setFixedWidth(14);
    more->setAccessibleName(title->text() + QStringLiteral(" 메뉴"));
    line->addWidget(more);
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, maskID, componentID](const QPoint& at) {
        MaskContextMenu::popup(store_, maskID, componentID, row->mapToGlobal(at), this);
    });
    // A drag on the canvas moves points without changing the shape key, so the thumbnail follows
    // from here. A component that has gone since matches nothing, and the row is left as it is.
    refreshers_.push_back([this, maskID, componentID, thumb, aspect, source] {
        const std::optional<LayerMask> m = maskWithID(*store_, maskID);
        if (!m) return;
        for (const MaskComponent& c : m->components)
            if (c.id == componentID) thumb->setInputs(componentThumbnailMask(c), aspect, c.hasRangeMask() ? source : std::nullopt);
    });
    return row;
}

// The buttons under the selected mask's components. They open the same menu as the new-mask button
// but with newMask false, so the chosen selection joins the present mask with the button's
// operation.
QWidget* MaskPanel::addSubtractRow() {
    QHBoxLayout* line = nullptr;
    QWidget* row = hbox(nullptr, 8, &line);
    row->setObjectName(QStringLiteral("maskAddSubtractRow"));
    for (MaskOperation operation : {MaskOperation::add, MaskOperation::subtract}) {
        const bool add = operation == MaskOperation::add;
        auto* button = new QPushButton(symbolIcon(add ? "plus.square.on.square" : "minus.square"),
                                       add ? QStringLiteral("추가") : QStringLiteral("빼기"), row);
        button->setObjectName(add ? QStringLiteral("maskAddMenu") : QStringLiteral("maskSubtractMenu"));
        button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 3px; padding: 5px 6px; }"
                                             "QPushButton::menu-indicator { image: none; width: 0; }")
                                  .arg(StudioPalette::white(0.24).name(QColor::HexArgb)));
        auto* menu = new QMenu(button);
        connect(menu, &QMenu::aboutToShow, this, [this, menu, operation] { fillSelectionMenu(*menu, operation, false); });
        button->setMenu(menu);
        line->addWidget(button, 1);
    }
    // Blocks both buttons during an automatic run, in the same way as the new-mask button.
    row->setEnabled(!automatic_.isWorking());
    return row;
}

// ---- overlay ----

QWidget* MaskPanel::overlayRow() {
    QHBoxLayout* row = nullptr;
    QWidget* w = hbox(content_, 8, &row);
    w->setFont(studioFont(12.5));
    auto* overlay = new QCheckBox(QStringLiteral("오버레이 표시"), w);
    overlay->setObjectName(QStringLiteral("maskOverlayToggle"));
    overlay->setFont(studioFont(12.5));
    connect(overlay, &QCheckBox::toggled, this, [store = store_](bool on) {
        // Stops when the store already has this value, so the preview is redrawn only for a real
        // change.
        if (*store->showMaskOverlay == on) return;
        store->showMaskOverlay = on;
        store->refreshPreview();
    });
    row->addWidget(overlay);
    row->addWidget(new OverlaySwatch(w));
    row->addStretch(1);
    auto* finish = new QPushButton(QStringLiteral("끝내기"), w);
    finish->setObjectName(QStringLiteral("maskFinishButton"));
    finish->setFlat(true);
    finish->setFont(studioFont(12.5));
    connect(finish, &QPushButton::clicked, this, [this] { finishMaskEditing(); });
    row->addWidget(finish);
    refreshers_.push_back([this, overlay, finish] {
        // setChecked() emits toggled, which would send the store's own value back to it as if the
        // user had clicked. The other checkboxes and the combo boxes are guarded in the same way.
        QSignalBlocker block(overlay);
        overlay->setChecked(*store_->showMaskOverlay);
        // Finishing is also possible while an automatic run is the only thing going on, hence the
        // second argument.
        finish->setEnabled(canFinishMaskEditing(*store_, automatic_.isWorking()));
    });
    return w;
}

// ---- selection detail ----

QWidget* MaskPanel::maskSettingsSection() {
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(content_, 10, &column);
    w->setObjectName(QStringLiteral("maskSettingsSection"));
    QHBoxLayout* titleRow = nullptr;
    QWidget* titleBox = hbox(w, 6, &titleRow);
    QLabel* title = label(toQString(maskSettingsTitle(*store_)), 13.5, QFont::DemiBold, StudioPalette::primaryText(), titleBox);
    title->setObjectName(QStringLiteral("maskSettingsTitle"));
    title->setWordWrap(true);
    titleRow->addWidget(title, 1, Qt::AlignBaseline);
    auto* invert = new QCheckBox(QStringLiteral("전체 반전"), titleBox);
    invert->setObjectName(QStringLiteral("maskInvertToggle"));
    invert->setFont(studioFont(11));
    invert->setToolTip(QStringLiteral("선택한 구성 요소가 아닌 마스크 전체를 반전합니다"));
    const MaskPanelBinding<bool> inverted = maskPanelMaskBinding(*store_, &LayerMask::inverted, false);
    // The binding is copied into the closure, so a click writes through it without reading
    // anything from this function's frame.
    connect(invert, &QCheckBox::toggled, this, [inverted](bool on) { inverted.set(on); });
    refreshers_.push_back([invert, inverted, title, this] {
        QSignalBlocker block(invert);
        invert->setChecked(inverted.get());
        title->setText(toQString(maskSettingsTitle(*store_)));
    });
    titleRow->addWidget(invert, 0, Qt::AlignBaseline);
    column->addWidget(titleBox);
    column->addWidget(featherControl());
    const bool hasComponent = store_->currentMaskComponent().has_value();
    // The tool's options matter only for the next area to be drawn, so they show while editing is
    // on and no component is current. Once a component is selected its own details take their
    // place.
    if (*store_->maskEditingEnabled && !hasComponent) column->addWidget(toolBlock());
    if (hasComponent)
        column->addWidget(disclosure(QStringLiteral("선택 영역 세부 설정"), componentSettingsExpanded,
                                     [this] { return componentSettings(); }, 12.5));
    return w;
}

// Picks the feather row that fits what is selected: the range controls, the component's edge, the
// brush's edge for coming strokes, or the feather of the whole mask as the fallback.
QWidget* MaskPanel::featherControl() {
    StudioStore* s = store_.get();
    switch (maskFeatherControl(*store_)) {
        case MaskFeatherControl::rangeControls: {
            auto* range = new RangeMaskControls(store_, false, true, content_);
            // The range controls hold several values of their own, so they are refreshed as a
            // unit.
            refreshers_.push_back([range] { range->refresh(); });
            return range;
        }
        case MaskFeatherControl::componentFeather: {
            // The store keeps hardness while the row shows its opposite: a hardness of 0.6 appears
            // as a feather of 0.4, and moving the slider to 0.25 stores a hardness of 0.75.
            const MaskPanelBinding<double> hardness = maskPanelComponentBinding(*store_, &MaskComponent::hardness, 0.6);
            return valueRow(QStringLiteral("페더"), {[hardness] { return 1 - hardness.get(); }, [hardness](double x) { hardness.set(1 - x); }},
                            100, 0, 1, QStringLiteral("%"), true);
        }
        case MaskFeatherControl::brushFeather:
            // The same inversion for the brush setting. It is a store field and not part of a
            // mask, so the row is created without edit grouping.
            return valueRow(QStringLiteral("페더"),
                            {[s] { return 1 - *s->maskBrushHardness; }, [s](double x) { s->maskBrushHardness = 1 - x; }}, 100,
                            0, 1, QStringLiteral("%"), false);
        case MaskFeatherControl::maskFeather: break;
    }
    // Whole-mask feather ends at 0.15 in stored units, so the slider covers that short span over
    // its full width.
    return valueRow(QStringLiteral("마스크 전체 페더"), maskPanelMaskBinding(*store_, &LayerMask::feather, 0.0), 100, 0, 0.15,
                    QStringLiteral("%"), true);
}

// Shows the active tool with its operation and the settings for what is drawn next. These rows
// write to the store's brush fields, not to a component, and therefore pass false for groupsEdits.
QWidget* MaskPanel::toolBlock() {
    StudioStore* s = store_.get();
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(content_, 7, &column);
    w->setObjectName(QStringLiteral("maskToolBlock"));
    w->setFont(studioFont(12.5));
    // Captured for the disclosure below; switching tools changes the shape key and builds a new
    // block, so the copy cannot fall behind.
    const MaskTool tool = *s->maskTool;
    QHBoxLayout* summary = nullptr;
    QWidget* summaryBox = hbox(w, 6, &summary);
    QLabel* text = label(QString::fromUtf8(maskToolName(tool)) + QStringLiteral(" · ") +
                             QString::fromUtf8(maskOperationName(*s->maskOperation)),
                         12.5, QFont::DemiBold, StudioPalette::secondaryText(), summaryBox);
    text->setObjectName(QStringLiteral("maskToolSummary"));
    summary->addWidget(text);
    summary->addStretch(1);
    if (tool == MaskTool::brush) {
        auto* radius = new StudioNumberField(1, summaryBox);
        radius->setObjectName(QStringLiteral("maskBrushRadiusField"));
        radius->setAccessibleName(QStringLiteral("반경"));
        radius->setFixedWidth(65);
        radius->setAlignment(Qt::AlignRight);
        radius->setFont(studioFont(12.5));
        // Goes through the store's pixel setter and not the maskBrushRadius field, whose unit need
        // not be pixels. The slider in the tool settings uses the same pair of functions, so both
        // show one value.
        radius->onCommit = [s](double v) { s->setMaskBrushPixelRadius(v); };
        refreshers_.push_back([radius, s] { radius->setValue(s->maskBrushPixelRadius()); });
        summary->addWidget(radius);
        summary->addWidget(label(QStringLiteral("px"), 12.5, QFont::Normal, StudioPalette::secondaryText(), summaryBox));
    }
    column->addWidget(summaryBox);
    column->addWidget(disclosure(QStringLiteral("도구 설정"), brushOptionsExpanded, [this, s, tool] {
        QVBoxLayout* rows = nullptr;
        QWidget* box = vbox(nullptr, 9, &rows);
        rows->setContentsMargins(0, 7, 0, 0);
        // The rows depend on the tool: a brush gets radius, hardness, opacity and flow, a linear
        // gradient only opacity, and the remaining tools hardness and opacity.
        if (tool == MaskTool::brush) {
            const auto [lower, upper] = s->maskBrushPixelRadiusRange();
            rows->addWidget(valueRow(QStringLiteral("반경"), {[s] { return s->maskBrushPixelRadius(); }, [s](double v) { s->setMaskBrushPixelRadius(v); }},
                                     1, lower, upper, QStringLiteral("px"), false));
        }
        if (tool != MaskTool::linear)
            rows->addWidget(valueRow(QStringLiteral("경도"), {[s] { return *s->maskBrushHardness; }, [s](double v) { s->maskBrushHardness = v; }},
                                     100, 0, 1, QStringLiteral("%"), false));
        rows->addWidget(valueRow(QStringLiteral("불투명도"), {[s] { return *s->maskBrushOpacity; }, [s](double v) { s->maskBrushOpacity = v; }},
                                 100, 0, 1, QStringLiteral("%"), false));
        if (tool == MaskTool::brush)
            rows->addWidget(valueRow(QStringLiteral("플로우"), {[s] { return *s->maskBrushFlow; }, [s](double v) { s->maskBrushFlow = v; }},
                                     100, 0, 1, QStringLiteral("%"), false));
        return box;
    }, 12.5));
    return w;
}

// Builds the details of the current component, leaving early for the kinds that have fewer
// settings. Operation and opacity are common to all of them.
QWidget* MaskPanel::componentSettings() {
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(nullptr, 10, &column);
    w->setObjectName(QStringLiteral("maskComponentSettings"));
    column->setContentsMargins(0, 10, 0, 0);
    const std::optional<MaskComponent> c = store_->currentMaskComponent();
    // An empty box is returned instead of null, because disclosure() adds the result to its layout
    // without a test.
    if (!c) return w;
    QHBoxLayout* opRow = nullptr;
    QWidget* opBox = hbox(w, 8, &opRow);
    opRow->addWidget(label(QStringLiteral("연산"), 12.5, QFont::Normal, StudioPalette::primaryText(), opBox));
    auto* op = new QComboBox(opBox);
    op->setObjectName(QStringLiteral("maskComponentOperation"));
    op->setAccessibleName(QStringLiteral("연산"));
    op->addItem(QStringLiteral("추가"));
    op->addItem(QStringLiteral("빼기"));
    const MaskPanelBinding<MaskOperation> operation =
        maskPanelComponentBinding(*store_, &MaskComponent::operation, MaskOperation::add);
    // activated is sent only for a choice by the user, not when the refresher sets the index.
    // Index 0 is add and index 1 subtract, matching the order of the items above.
    connect(op, &QComboBox::activated, this, [operation](int index) {
        operation.set(index == 1 ? MaskOperation::subtract : MaskOperation::add);
    });
    refreshers_.push_back([op, operation] {
        QSignalBlocker block(op);
        op->setCurrentIndex(operation.get() == MaskOperation::subtract ? 1 : 0);
    });
    opRow->addWidget(op, 1);
    column->addWidget(opBox);
    column->addWidget(valueRow(QStringLiteral("불투명도"), maskPanelComponentBinding(*store_, &MaskComponent::opacity, 1.0), 100,
                               0, 1, QStringLiteral("%"), true));
    // A raster or range component has no drawn geometry to adjust here, so it ends after opacity.
    if (c->raster || c->hasRangeMask()) return w;
    if (c->tool != MaskTool::brush) {
        // Two points describe a line or a centre with a radius point, and each gets a coordinate
        // row. A polygon with more points gets none.
        if (c->points.size() == 2) {
            column->addWidget(coordinateRow(QStringLiteral("시작 / 중심"), 0));
            column->addWidget(coordinateRow(QStringLiteral("끝 / 반경점"), 1));
        }
        return w;
    }
    // Flow is optional in a component, and a stroke stored without one shows no row. The flag is
    // in the shape key, so the row appears as soon as a value exists.
    if (c->flow) {
        const MaskPanelBinding<std::optional<double>> flow =
            maskPanelComponentBinding(*store_, &MaskComponent::flow, std::optional<double>());
        // The row needs a plain number, so an absent flow reads as 1; writing always stores a
        // value.
        column->addWidget(valueRow(QStringLiteral("플로우"),
                                   {[flow] { return flow.get().value_or(1.0); }, [flow](double v) { flow.set(v); }}, 100, 0, 1,
                                   QStringLiteral("%"), true));
    }
    StudioStore* s = store_.get();
    const MaskPanelBinding<double> radius = maskPanelComponentBinding(*store_, &MaskComponent::radius, 0.05);
    const double reference = componentReferenceSize(*s);
    // The radius is stored relative to componentReferenceSize() and shown in pixels: with a
    // reference of 1000, a stored 0.05 reads as 50, and entering 80 stores 0.08. The slider's
    // limit is twice the reference, here 2000, and the max keeps it from falling under the lower
    // limit of 0.1.
    column->addWidget(valueRow(QStringLiteral("반경"),
                               {[radius, s] { return radius.get() * componentReferenceSize(*s); },
                                [radius, s](double v) { radius.set(v / componentReferenceSize(*s)); }},
                               1, 0.1, std::max(2 * reference, 0.1), QStringLiteral("px"), true));
    return w;
}

// Builds the X and Y fields of one point of the current component, where index 0 is the first
// point and 1 the second.
QWidget* MaskPanel::coordinateRow(const QString& text, std::size_t index) {
    QHBoxLayout* row = nullptr;
    QWidget* w = hbox(nullptr, 8, &row);
    row->addWidget(label(text, 12.5, QFont::Normal, StudioPalette::primaryText(), w));
    row->addStretch(1);
    const MaskPanelBinding<std::vector<NormalizedPoint>> points =
        maskPanelComponentBinding(*store_, &MaskComponent::points, std::vector<NormalizedPoint>{});
    for (bool y : {false, true}) {
        const QString axis = y ? QStringLiteral("Y") : QStringLiteral("X");
        auto* field = new StudioNumberField(2, w);
        // The object name joins axis and index, such as maskCoordinateY1 for the second point's Y,
        // so each of the four fields can be found by name.
        field->setObjectName(QStringLiteral("maskCoordinate%1%2").arg(axis).arg(index));
        field->setAccessibleName(axis);
        field->setFixedWidth(54);
        field->setAlignment(Qt::AlignRight);
        field->setFont(studioFont(12.5));
        field->setToolTip(axis + QStringLiteral(" 좌표 (%) · 왼쪽 아래가 0, 0"));
        // Both closures share one binding to the whole point list, so committing one axis is an
        // update of the list and leaves the rest to setComponentCoordinate().
        field->onCommit = [points, index, y](double v) { setComponentCoordinate(points, index, y, v); };
        refreshers_.push_back([field, points, index, y] { field->setValue(componentCoordinate(points, index, y)); });
        row->addWidget(label(axis, 12.5, QFont::Normal, StudioPalette::secondaryText(), w));
        row->addWidget(field);
    }
    return w;
}

// ---- selected mask ----

QWidget* MaskPanel::selectedMaskHeader() {
    QHBoxLayout* row = nullptr;
    QWidget* w = hbox(content_, 6, &row);
    // Created empty; the refresher below supplies the name, or the general word for a mask when
    // none is selected.
    QLabel* name = label(QString(), 13.5, QFont::DemiBold, StudioPalette::primaryText(), w);
    name->setObjectName(QStringLiteral("selectedMaskName"));
    row->addWidget(name, 1);
    // Asks for the selected mask at the moment of opening, so the button needs no rebuild to
    // follow the selection. With nothing selected the menu stays empty.
    auto fill = [store = store_](QMenu& menu) {
        menu.clear();
        const std::optional<LayerMask> selected = store->selectedLayerMask();
        if (!selected) return;
        if (const std::optional<MaskMenuTarget> target = maskMenuTarget(*store, selected->id, std::nullopt))
            MaskContextMenu(store, *target).fill(menu);
    };
    QToolButton* more = menuButton(QStringLiteral("ellipsis"), w, fill);
    more->setObjectName(QStringLiteral("selectedMaskMenu"));
    more->setFixedWidth(16);
    more->setAccessibleName(QStringLiteral("마스크 메뉴"));
    row->addWidget(more);
    refreshers_.push_back([name, store = store_] {
        const std::optional<LayerMask> selected = store->selectedLayerMask();
        name->setText(selected ? toQString(selected->name.str()) : QStringLiteral("마스크"));
    });
    return w;
}

// Builds the adjustment sliders of the selected mask, a reset button and the foldable advanced
// colour panel. Sliders, reset and colour panel all hand the same adjustedMaskID_ to the store
// functions, so an edit begun in one of them continues in another until a change of selection
// clears the id.
QWidget* MaskPanel::localAdjustmentsSection() {
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(content_, 9, &column);
    w->setObjectName(QStringLiteral("maskLocalAdjustments"));
    QHBoxLayout* header = nullptr;
    QWidget* headerBox = hbox(w, 6, &header);
    header->addWidget(label(QStringLiteral("부분 보정"), 12.5, QFont::DemiBold, StudioPalette::secondaryText(), headerBox));
    header->addStretch(1);
    auto* reset = new QPushButton(QStringLiteral("초기화"), headerBox);
    reset->setObjectName(QStringLiteral("maskAdjustmentsReset"));
    reset->setFlat(true);
    reset->setFont(studioFont(12.5));
    // A number still being typed is committed before the reset; in the other order it would be
    // written over the restored values.
    connect(reset, &QPushButton::clicked, this, [this] {
        resignKeyFocus();
        resetMaskAdjustments(*store_, adjustedMaskID_);
    });
    header->addWidget(reset);
    column->addWidget(headerBox);
    for (const AdjustmentRow& r : adjustmentRows()) {
        // The callback ties the binding to prepareMaskAdjustmentEdit(), which needs the panel's
        // adjustedMaskID_; the binding itself knows only the key and the store.
        const MaskControlBindings::AdjustmentBinding b = MaskControlBindings::adjustmentBinding(
            r.key, *store_, [this] { prepareMaskAdjustmentEdit(*store_, adjustedMaskID_); });
        column->addWidget(valueRow(QString::fromUtf8(r.label), {b.get, b.set}, 1, r.lower, r.upper, QString::fromUtf8(r.suffix), true));
    }
    const std::optional<LayerMask> selected = store_->selectedLayerMask();
    if (!selected) return w;
    // The colour panel is bound to this mask by id. Selecting another mask changes the shape key
    // and builds a new panel, so reading and writing keep to one mask.
    const Uuid maskID = selected->id;
    column->addWidget(disclosure(QStringLiteral("고급 색상"), advancedColorExpanded, [this, maskID] {
        StudioStore* s = store_.get();
        AdvancedColorBinding binding{[s, maskID] { return maskAdvancedColor(*s, maskID); },
                                     [this, s, maskID](const AdvancedColorSettings& settings) {
                                         writeMaskAdvancedColor(*s, maskID, settings, adjustedMaskID_);
                                     }};
        auto* panel = new AdvancedColorPanel(store_, binding, ColorAdjustmentTarget::mask(maskID), false, std::nullopt);
        panel->setObjectName(QStringLiteral("maskAdvancedColor"));
        return panel;
    }, 12.5));
    return w;
}

QWidget* MaskPanel::maskOptions() {
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(nullptr, 10, &column);
    w->setObjectName(QStringLiteral("maskOptions"));
    column->setContentsMargins(0, 10, 0, 0);
    auto* name = new QLineEdit(w);
    name->setObjectName(QStringLiteral("maskNameField"));
    name->setPlaceholderText(QStringLiteral("마스크 이름"));
    name->setAccessibleName(QStringLiteral("마스크 이름"));
    const MaskPanelBinding<Text> nameBinding = maskPanelMaskBinding(*store_, &LayerMask::name, Text());
    // textEdited reports typing only, not setText(), so the refresher below cannot start a loop.
    // Each keystroke writes the name to the store.
    connect(name, &QLineEdit::textEdited, this, [nameBinding](const QString& text) { nameBinding.set(Text(text.toStdString())); });
    refreshers_.push_back([name, nameBinding] {
        const QString current = toQString(nameBinding.get().str());
        // The field is left alone while it has the focus, since setText() would move the cursor to
        // the end in the middle of typing.
        if (name->text() != current && !name->hasFocus()) name->setText(current);
    });
    column->addWidget(name);
    QHBoxLayout* effectRow = nullptr;
    QWidget* effectBox = hbox(w, 8, &effectRow);
    effectRow->addWidget(label(QStringLiteral("적용"), 13.5, QFont::Normal, StudioPalette::primaryText(), effectBox));
    auto* effect = new QComboBox(effectBox);
    effect->setObjectName(QStringLiteral("maskEffectPicker"));
    effect->setAccessibleName(QStringLiteral("적용"));
    effect->addItem(QStringLiteral("부분 보정"));
    effect->addItem(QStringLiteral("레이어 가리기"));
    const MaskPanelBinding<MaskEffect> effectBinding = maskPanelMaskBinding(*store_, &LayerMask::effect, MaskEffect::adjustments);
    // Changing the effect alters the shape key, so the local adjustment section comes or goes with
    // the next update.
    connect(effect, &QComboBox::activated, this, [effectBinding](int index) {
        effectBinding.set(index == 1 ? MaskEffect::visibility : MaskEffect::adjustments);
    });
    refreshers_.push_back([effect, effectBinding] {
        QSignalBlocker block(effect);
        effect->setCurrentIndex(effectBinding.get() == MaskEffect::visibility ? 1 : 0);
    });
    effectRow->addWidget(effect, 1);
    column->addWidget(effectBox);
    column->addWidget(valueRow(QStringLiteral("마스크 전체 페더"), maskPanelMaskBinding(*store_, &LayerMask::feather, 0.0), 100, 0,
                               0.15, QStringLiteral("%"), true));
    auto* clear = new QPushButton(QStringLiteral("선택 영역 모두 지우기"), w);
    clear->setObjectName(QStringLiteral("maskClearSelections"));
    clear->setFlat(true);
    clear->setStyleSheet(QStringLiteral("color: #ff6b61; text-align: left;"));
    connect(clear, &QPushButton::clicked, this, [store = store_] {
        resignKeyFocus();
        // Open edits, colour sampling and a running canvas gesture are ended before the components
        // go, as each of them could still refer to one. The component selection is cleared last
        // for the same reason.
        store->endEditing();
        store->stopColorSampling();
        store->endMaskGesture();
        store->clearSelectedMaskComponents();
        store->selectedMaskComponent = std::nullopt;
    });
    column->addWidget(clear, 0, Qt::AlignLeft);
    return w;
}

// ---- building blocks ----

QWidget* MaskPanel::disclosure(const QString& title, bool& expanded, const std::function<QWidget*()>& content, double points) {
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(content_, 0, &column);
    auto* toggle = new QToolButton(w);
    toggle->setObjectName(QStringLiteral("disclosure:") + title);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    toggle->setText(title);
    toggle->setFont(studioFont(points));
    // The address outlives this call inside the click handler, so expanded must refer to a member
    // of the panel and never to a local variable.
    bool* flag = &expanded;
    connect(toggle, &QToolButton::clicked, this, [this, flag] {
        *flag = !*flag;
        // The click only flips the flag; the flag is part of the shape key, so the scheduled
        // update rebuilds the column with the body shown or gone.
        scheduleUpdate();
    });
    column->addWidget(toggle);
    if (expanded) {
        QWidget* body = content();
        // The content function may return a widget without a parent, or one that belongs to the
        // column; either way it moves under this section here.
        body->setParent(w);
        column->addWidget(body);
    }
    return w;
}

// Builds the standard row: a caption, a number field with its unit, and a slider, both tied to one
// binding. The slider works in stored units between lower and upper, while the field converts
// through scale, so a row with scale 100 can store fractions and show percentages. Neither control
// updates the other directly; both follow the store through the refresher.
QWidget* MaskPanel::valueRow(const QString& text, MaskPanelBinding<double> value, double scale, double lower, double upper,
                             const QString& suffix, bool groupsEdits) {
    QVBoxLayout* column = nullptr;
    QWidget* w = vbox(content_, 3, &column);
    w->setObjectName(QStringLiteral("valueRow:") + text);
    QHBoxLayout* line = nullptr;
    QWidget* lineBox = hbox(w, 5, &line);
    line->addWidget(label(text, 13.5, QFont::Normal, StudioPalette::primaryText(), lineBox),
                    0, Qt::AlignBaseline);
    line->addSpacing(6);
    line->addStretch(1);
    auto* field = new StudioNumberField(2, lineBox);
    field->setAccessibleName(text);
    field->setFixedWidth(62);
    field->setAlignment(Qt::AlignRight);
    QFont digits = studioFont(12.5);
    field->setFont(digits);
    field->onCommit = [value, scale, lower, upper](double entry) {
        // An entry that yields no value is dropped, and the binding is not written.
        if (const std::optional<double> v = scaledFieldEntry(entry, scale, lower, upper)) value.set(*v);
    };
    line->addWidget(field, 0, Qt::AlignBaseline);
    if (!suffix.isEmpty())
        line->addWidget(label(suffix, 12.5, QFont::Normal, StudioPalette::secondaryText(), lineBox), 0, Qt::AlignBaseline);
    column->addWidget(lineBox);
    auto* slider = new StoreContinuousSliderView(store_, lower, upper, w);
    slider->setAccessibleName(text);
    slider->onValue = [value](double v) { value.set(v); };
    // groupsEdits is true for rows that change a mask or a component and false for the tool's
    // brush settings; it is passed on at the start and at the end of each drag.
    slider->onEditingChanged = [store = store_, groupsEdits](bool editing) { maskSliderEditingChanged(*store, editing, groupsEdits); };
    column->addWidget(slider);
    // Reads the binding once and gives the same value to both controls, so field and slider cannot
    // disagree after a refresh.
    refreshers_.push_back([field, slider, value, scale] {
        const double v = value.get();
        field->setValue(scaledFieldValue(v, scale));
        slider->setValue(v);
    });
    return w;
}

}  // namespace kavri
