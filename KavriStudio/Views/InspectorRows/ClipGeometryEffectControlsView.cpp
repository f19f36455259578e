/*
 * Shows and edits the selected clip's transform, opacity, tracking and masks. Store signals arrive
 * at storeChanged(), which compares a key of the panel's structure with the one last built and
 * either rebuilds the widgets or just refreshes their values. User input travels the other way,
 * through write() for numbers and updateMask() for masks, and comes back as a refresh. A slider
 * drag opens an editing gesture in the store, during which rebuilds are postponed. The target and
 * session captured by each rebuild, together with a generation counter, keep callbacks of replaced
 * widgets from writing to a newer selection.
 */
#include "ClipGeometryEffectControlsView.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "StoreContinuousSliderView.hpp"
#include "InspectorRows/InspectorEdits.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/MotionEditorOpening.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// The clip or layer whose effects and geometry the panels edit.
std::optional<Uuid> effectTarget(const StudioStore& store) {
    // Empty when nothing is selected; canEdit() relies on that to refuse edits.
    return usesTimeline(store.project->workspace) ? *store.selectedClip : *store.selectedLayer;
}

// Rounds to a tenth of a percent and drops a zero decimal: 0.6667 becomes 667 / 10 and shows as
// 66.7%, while 0.5 shows as 50%.
QString percentText(double scale) {
    double percent = std::round(scale * 1000) / 10;
    return QLocale().toString(percent, 'f', percent == std::floor(percent) ? 0 : 1) + QStringLiteral("%");
}

}  // namespace

ClipGeometryEffectControlsView::ClipGeometryEffectControlsView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("ClipGeometryEffectControls"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // Generic, so that one handler fits signals carrying different value types; the value is
    // ignored because storeChanged() reads the store itself.
    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->selectedLayer.subscribe(changed));
    connections_.push_back(store_->playheadTime.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    // A cancellation closes the gesture first; with editing_ still set, storeChanged() would just
    // refresh and leave the rebuild pending.
    connections_.push_back(store_->editingCancellationRevision.subscribe([this](int) {
        finishInteractiveEdit();
        storeChanged();
    }));
    rebuild();
}

ClipGeometryEffectControlsView::~ClipGeometryEffectControlsView() {
    // The subscriptions go before the gesture is closed, so that changes raised by closing it do
    // not call back into a view being destroyed.
    connections_.clear();
    finishInteractiveEdit();
}

void ClipGeometryEffectControlsView::hideEvent(QHideEvent* event) {
    // A slider hidden in mid-drag may not report its end, which would leave the store's gesture
    // open.
    finishInteractiveEdit();
    QWidget::hideEvent(event);
}

// A true result is also what lets shapeKey() and rebuild() dereference the selected timeline clip
// without a null check of their own.
bool ClipGeometryEffectControlsView::isAvailable(const StudioStore& store) {
    return isClipGeometryAvailable(*store.project, store.selectedTimelineClip());
}

// Compares with what the last rebuild captured. Two empty targets in the same session count as
// equal, so this alone does not show that something is selected; write() and updateMask() ask
// canEdit() as well.
bool ClipGeometryEffectControlsView::targetIsCurrent() const {
    return effectTarget(*store_) == capturedTarget_ && store_->session == capturedSession_;
}

bool ClipGeometryEffectControlsView::canEdit() const { return effectTarget(*store_).has_value() && !*store_->isBusy; }

// Describes which widgets exist, not the numbers they show. With two keyframes, editing allowed
// and the transform open, the part after the ids starts "|k2|e|open". Moving a slider that leaves
// these parts alone keeps the key and therefore the widgets. Anything new that rebuild() reads
// once, without a refresh callback, has to be added here or it will go stale.
std::string ClipGeometryEffectControlsView::shapeKey() const {
    std::string key = store_->session.toString();
    if (auto target = effectTarget(*store_)) key += target->toString();
    if (!isAvailable(*store_)) return key + "|none";
    const TimelineClip& clip = *store_->selectedTimelineClip();
    key += "|k" + std::to_string(clip.keyframes.size()) + (canEdit() ? "|e" : "|-") + (transformExpanded_ ? "|open" : "");
    if (clip.layerTracking)
        key += std::string(trackingTitle(clip.layerTracking->mode)) + (clip.layerTracking->isEnabled ? "1" : "0");
    for (const ClipMaskRow& row : clipMaskRows(clip)) key += "|" + row.title + (row.mask.isEnabled ? "1" : "0") + row.mask.id.toString();
    return key;
}

void ClipGeometryEffectControlsView::storeChanged() {
    // A gesture belongs to the target it began on, so a changed selection or session ends it
    // before anything is rebuilt.
    if (!targetIsCurrent()) finishInteractiveEdit();
    if (editing_) {
        // Replacing the body now would destroy the slider under the pointer. The rebuild is
        // remembered and runs on the first store change after the gesture closes.
        pendingRebuild_ = true;
        rows_.refresh();
        return;
    }
    if (shapeKey() != shape_ || pendingRebuild_ || !targetIsCurrent()) rebuild();
    else rows_.refresh();
}

void ClipGeometryEffectControlsView::rebuild() {
    pendingRebuild_ = false;
    // Raised before the old widgets are replaced, so a field that commits on losing its focus in
    // the process already finds itself outdated.
    ++generation_;
    capturedTarget_ = effectTarget(*store_);
    capturedSession_ = store_->session;
    shape_ = shapeKey();
    // The refresh callbacks hold raw widget pointers, so they are dropped before the body those
    // widgets belong to is replaced.
    rows_ = InspectorRows{};
    auto* layout = static_cast<QVBoxLayout*>(InspectorRows::replaceBody(column_, body_, this)->layout());
    // The panel stays empty here, but the target and key are already recorded, so later store
    // changes do not rebuild until the key differs.
    if (!isAvailable(*store_)) return;
    const TimelineClip& clip = *store_->selectedTimelineClip();

    auto* line = new QFrame(body_);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.10); border: none;"));
    layout->addWidget(line);
    auto* stack = new QWidget(body_);
    // Set once per build; it follows the busy state because canEdit() is part of the shape key.
    stack->setEnabled(canEdit());
    auto* rows = new QVBoxLayout(stack);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(10);
    layout->addWidget(stack);

    auto* disclosure = new QToolButton(stack);
    disclosure->setObjectName(QStringLiteral("transformDisclosure"));
    disclosure->setCheckable(true);
    disclosure->setChecked(transformExpanded_);
    disclosure->setAutoRaise(true);
    disclosure->setArrowType(transformExpanded_ ? Qt::DownArrow : Qt::RightArrow);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setText(QStringLiteral("변형 · 불투명도"));
    disclosure->setFont(studioFont(13.5));
    // Connected after setChecked(), so restoring the expanded state does not fire the handler. The
    // flag lives in the view and survives rebuilds; setting pendingRebuild_ makes the new state
    // take effect at once, or after an open gesture.
    QObject::connect(disclosure, &QToolButton::toggled, this, [this](bool open) {
        transformExpanded_ = open;
        pendingRebuild_ = true;
        storeChanged();
    });
    auto* header = new QHBoxLayout;
    header->addWidget(disclosure);
    header->addStretch(1);
    QLabel* scale = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), stack);
    scale->setObjectName(QStringLiteral("scalePercent"));
    header->addWidget(scale);
    // Registered as a refresh callback, so the percentage follows the playhead and a running drag
    // without a rebuild.
    rows_.add([store = store_, scale] { scale->setText(percentText(store->currentMotionValue(&TimelineClip::scale))); });
    rows->addLayout(header);

    if (transformExpanded_) {
        auto* content = new QWidget(stack);
        auto* contentRows = new QVBoxLayout(content);
        contentRows->setContentsMargins(0, 10, 0, 0);
        contentRows->setSpacing(10);
        for (const ClipGeometryRow& row : clipGeometryRows()) contentRows->addWidget(valueRow(row));
        auto* buttons = new QHBoxLayout;
        auto* keyframes = new QPushButton(QStringLiteral("키프레임…"), content);
        keyframes->setObjectName(QStringLiteral("openKeyframes"));
        keyframes->setFlat(true);
        QObject::connect(keyframes, &QPushButton::clicked, this, [this] {
            // Closing open edits can change the store, so availability is tested again afterwards
            // instead of being taken from the time the button was built.
            afterEditing();
            if (!isAvailable(*store_)) return;
            openMotionEditor(*store_, std::nullopt, true);
        });
        auto* reset = new QPushButton(QStringLiteral("초기화"), content);
        reset->setObjectName(QStringLiteral("resetGeometry"));
        reset->setFlat(true);
        reset->setToolTip(QStringLiteral("위치·크기·불투명도와 해당 키프레임을 초기화합니다. 효과·마스크·추적·페이드는 유지합니다."));
        // Copied because the clip reference points into store data that may have changed by the
        // time of the click; the id names the clip this button was built for.
        const Uuid clipID = clip.id;
        QObject::connect(reset, &QPushButton::clicked, this, [this, clipID] {
            afterEditing();
            if (!isAvailable(*store_) || !canEdit()) return;
            store_->resetSelectedClipGeometry(clipID);
        });
        buttons->addWidget(keyframes);
        buttons->addStretch(1);
        buttons->addWidget(reset);
        contentRows->addLayout(buttons);
        rows->addWidget(content);
    }
    if (clip.layerTracking) rows->addWidget(trackingRow());
    const auto masks = clipMaskRows(clip);
    if (!masks.empty()) rows->addWidget(maskRows());
    // With the transform collapsed and no masks this line is left out; one mask is enough to bring
    // it back.
    if (transformExpanded_ || !masks.empty()) {
        auto* last = new QHBoxLayout;
        auto* maskButton = new QPushButton(QStringLiteral("마스크…"), stack);
        maskButton->setFlat(true);
        QObject::connect(maskButton, &QPushButton::clicked, this, [this] {
            afterEditing();
            store_->normalizeVideoMaskSelection();
        });
        last->addWidget(maskButton);
        last->addStretch(1);
        if (!clip.keyframes.empty())
            last->addWidget(studioLabel(QStringLiteral("키프레임 %1").arg(clip.keyframes.size()), 12.5, QFont::Normal,
                                        StudioPalette::secondaryText(), stack));
        rows->addLayout(last);
    }
    // The percentage label and the value rows are created without values, and this first refresh
    // fills them in.
    rows_.refresh();
}

// Returns a widget without a parent, which the caller hands over by adding it to a layout. The
// number field and the optional slider share one write path and one refresh callback, so they show
// the same value.
QWidget* ClipGeometryEffectControlsView::valueRow(const ClipGeometryRow& row) {
    auto* box = new QWidget;
    box->setObjectName(toQString(row.title));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* line = new QHBoxLayout;
    line->addWidget(studioLabel(toQString(row.title), 13.5, QFont::Normal, StudioPalette::primaryText(), box));
    line->addStretch(1);
    auto* field = new StudioNumberField(2, box);
    field->setAccessibleName(toQString(row.title));
    field->setFixedWidth(76);
    field->setFrame(false);
    field->setFont(studioFont(12.5));
    line->addWidget(field);
    QLabel* unit = studioLabel(toQString(row.unit), 12.5, QFont::Normal, StudioPalette::secondaryText(), box);
    unit->setFixedWidth(20);
    line->addWidget(unit);
    column->addLayout(line);
    const ClipGeometryRow* rowPtr = &row;  // rows live in a static table
    // Each callback remembers its generation. A row built at 4 whose field commits after the
    // counter has reached 5 is ignored, instead of writing its old number to the new target.
    const int built = generation_;
    field->onCommit = [this, rowPtr, built](double v) {
        if (built == generation_) write(*rowPtr, v);
    };
    ContinuousSlider* slider = nullptr;
    if (row.slider) {
        slider = new StoreContinuousSliderView(store_, row.slider->first, row.slider->second, box);
        slider->setAccessibleName(toQString(row.title));
        slider->onValue = [this, rowPtr, built](double v) {
            if (built == generation_) write(*rowPtr, v);
        };
        slider->onEditingChanged = [this, built](bool dragging) {
            // A drag cannot start from an outdated row, but its end is let through, since
            // otherwise a gesture begun before a rebuild would stay open.
            if (built == generation_ || !dragging) sliderEditingChanged(dragging);
        };
        column->addWidget(slider);
    }
    rows_.add([store = store_, field, slider, rowPtr] {
        // The display is the model value times the row's factor: with a factor of 100, a model
        // value of 0.5 shows as 50. write() converts in the other direction.
        double shown = rowPtr->factor * store->currentMotionValue(rowPtr->property);
        field->setValue(shown);
        if (slider) slider->setValue(shown);
    });
    return box;
}

void ClipGeometryEffectControlsView::write(const ClipGeometryRow& row, double displayed) {
    // Infinite and NaN input is dropped here, before it can reach the project.
    if (!targetIsCurrent() || !canEdit() || !std::isfinite(displayed)) return;
    store_->setSelectedClipTiming(row.property, TimelineEditTimingPolicy::frames, geometryModelValue(row, displayed));
    // Reads the value back, so the field and slider show what the store now holds rather than what
    // was typed.
    rows_.refresh();
}

void ClipGeometryEffectControlsView::sliderEditingChanged(bool dragging) {
    if (dragging) {
        // A repeated start is ignored, so one drag opens one gesture in the store.
        if (!targetIsCurrent() || editing_) return;
        // Set before the store call, so that a change raised by beginEditing() already counts as
        // part of the gesture and does not rebuild the rows.
        editing_ = true;
        store_->beginEditing();
        return;
    }
    finishInteractiveEdit();
    // Runs the rebuild that was put off during the drag.
    storeChanged();
}

// May be called at any time, as it does nothing without an open gesture. The flag is cleared
// before the store is told, so a notification that comes back through storeChanged() neither
// finishes twice nor postpones its rebuild.
void ClipGeometryEffectControlsView::finishInteractiveEdit() {
    if (!editing_) return;
    editing_ = false;
    store_->finishSliderEditing();
}

// Before a button acts: a field being typed in commits, the view's own gesture closes, and so
// does any other gesture of the store.
void ClipGeometryEffectControlsView::afterEditing() {
    // Clearing the focus comes first because it makes the field commit through write(), and that
    // value should land before the gestures are closed. Focus held outside this view is left alone
    // here.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    store_->services().interface->endTextEditing();
    finishInteractiveEdit();
    store_->endEditing();
}

// Call this only when the selected clip has layer tracking, because the optional is dereferenced
// unchecked; rebuild() tests it first.
QWidget* ClipGeometryEffectControlsView::trackingRow() {
    const TimelineClip& clip = *store_->selectedTimelineClip();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("trackingRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* check = new QCheckBox(toQString(trackingTitle(clip.layerTracking->mode)), row);
    check->setChecked(clip.layerTracking->isEnabled);
    // The wanted state comes in as the argument, so it survives even if afterEditing() leads to a
    // rebuild that replaces this checkbox.
    QObject::connect(check, &QCheckBox::toggled, this, [this](bool on) {
        if (!targetIsCurrent()) return;
        afterEditing();
        store_->setLayerTrackingEnabled(on);
    });
    line->addWidget(check);
    line->addStretch(1);
    auto* remove = new QToolButton(row);
    remove->setIcon(symbolIcon("xmark"));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("추적 경로 삭제"));
    remove->setAccessibleName(QStringLiteral("추적 경로 삭제"));
    QObject::connect(remove, &QToolButton::clicked, this, [this] {
        afterEditing();
        store_->removeLayerTracking();
    });
    line->addWidget(remove);
    return row;
}

QWidget* ClipGeometryEffectControlsView::maskRows() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const ClipMaskRow& mask : clipMaskRows(*store_->selectedTimelineClip())) {
        auto* row = new QWidget(box);
        row->setObjectName(QStringLiteral("maskRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(7);
        // Both ids are copied for the handlers below, because the list of mask rows is a temporary
        // that ends with the loop.
        const Uuid maskID = mask.mask.id;
        const std::optional<Uuid> nodeID = mask.nodeID;
        auto* check = new QCheckBox(row);
        check->setAccessibleName(toQString(mask.title) + QStringLiteral(" 사용"));
        check->setChecked(mask.mask.isEnabled);
        QObject::connect(check, &QCheckBox::toggled, this, [this, maskID, nodeID](bool on) {
            updateMask(maskID, nodeID, false, on);
        });
        line->addWidget(check);
        auto* title = new QPushButton(toQString(mask.title), row);
        title->setFlat(true);
        title->setStyleSheet(QStringLiteral("text-align: left;"));
        title->setToolTip(toQString(mask.help));
        title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QObject::connect(title, &QPushButton::clicked, this, [this, maskID, nodeID] {
            if (!targetIsCurrent()) return;
            afterEditing();
            // A mask with a node id belongs to a colour node and opens there. Other masks are
            // selected as video masks, with the explicit choice made after the normalisation so
            // that it is the last word.
            if (nodeID) {
                store_->editColorNodeMask(*nodeID);
                return;
            }
            store_->normalizeVideoMaskSelection();
            store_->selectVideoMask(maskID, std::nullopt);
        });
        line->addWidget(title, 1);
        auto* remove = new QToolButton(row);
        remove->setIcon(symbolIcon("xmark"));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("마스크 삭제"));
        remove->setAccessibleName(toQString(mask.mask.name) + QStringLiteral(" 삭제"));
        QObject::connect(remove, &QToolButton::clicked, this, [this, maskID, nodeID] {
            updateMask(maskID, nodeID, true, std::nullopt);
        });
        line->addWidget(remove);
        column->addWidget(row);
    }
    return box;
}

// Shared by the checkbox and the delete button: the first passes remove as false with the new
// state, the second passes true with no state.
void ClipGeometryEffectControlsView::updateMask(const Uuid& maskID, const std::optional<Uuid>& nodeID, bool remove,
                                                std::optional<bool> isEnabled) {
    if (!targetIsCurrent()) return;
    afterEditing();
    // Tested after afterEditing(), because committing a field can itself change the selection or
    // the busy state.
    if (!canEdit()) return;
    store_->updateSelectedClipMask(maskID, nodeID, remove, isEnabled);
}

}  // namespace kavri
