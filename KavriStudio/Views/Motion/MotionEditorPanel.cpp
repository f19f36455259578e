/*
 * Builds the motion controls for the selected video clip and keeps them in step with the store.
 * Signals for the project, selection, busy state and page reach storeChanged, which compares
 * shapeKey with the key of the built body: a different key rebuilds the widgets, an equal one only
 * runs refreshers_. The preset menu, the graph and the number fields share one CurveBinding, which
 * reads from the store and writes to it. A graph drag is bracketed by beginEditing and finishEdit;
 * finishEdit also runs when the selection or session changes and when the panel is hidden.
 */
#include "MotionEditorPanel.hpp"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Views/InspectorRows/ClipGeometryEffectControlsView.hpp"
#include "Views/Tracking/LayerTrackingPanel.hpp"
#include "MotionCurveGraphView.hpp"
#include "MotionCurvePresetMenuView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/ScrollColumn.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/MotionEditing.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Each string is both the tab's text and the value kept in motionEditorPage, so a new wording here
// no longer matches a page set with the old one.
constexpr const char* kPresetsPage = "프리셋";
constexpr const char* kKeyframesPage = "키프레임";

QLabel* greyText(const QString& text, QWidget* parent) {
    QLabel* label = studioLabel(text, 12.5, QFont::Normal, StudioPalette::secondaryText(), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

MotionEditorPanel::MotionEditorPanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("MotionEditorPanel"));
    setFont(studioFont(13.5));
    column_ = makeScrollColumn(*this);

    // Recorded before the subscriptions, so the first signal is not taken for a change of
    // selection, which would run finishEdit.
    shownClip_ = *store_->selectedClip;
    shownSession_ = store_->session;
    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    connections_.push_back(store_->motionEditorPage.subscribe(changed));
    // The revision goes straight to the graph without passing storeChanged. graph_ is null while
    // no segment is shown.
    connections_.push_back(store_->editingCancellationRevision.subscribe([this](int revision) {
        if (graph_) graph_->setCancellationRevision(revision);
    }));
    rebuild();
}

// The handlers capture this, so they are given up before the other members are destroyed.
MotionEditorPanel::~MotionEditorPanel() { connections_.clear(); }

void MotionEditorPanel::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system, as when the window is minimised, and leaves
    // the edit open; a hide made by the program ends it.
    if (!event->spontaneous()) finishEdit();
    QWidget::hideEvent(event);
}

// Null when nothing is selected or when the selected clip does not have the video role; rebuild
// then shows no controls.
const TimelineClip* MotionEditorPanel::editableClip() const {
    const TimelineClip* clip = store_->selectedTimelineClip();
    if (!clip || store_->project->mediaRole(*clip) != TimelineMediaRole::video) return nullptr;
    return clip;
}

void MotionEditorPanel::selectSegment(const Uuid& firstKeyframe) {
    selectedKey_ = firstKeyframe;
    // The chosen segment is part of shapeKey, so picking another one rebuilds the page with a
    // binding to its first keyframe. Picking the one already shown only refreshes.
    storeChanged();
}

// Also runs with no edit open, from hideEvent and on a change of selection. The editing flag and
// the carousel session are cleared before the commit, so whatever the commit notifies sees the
// edit as ended.
void MotionEditorPanel::finishEdit() {
    store_->editing = false;
    store_->carouselEditSession.reset();
    store_->commitDocumentChange({.touchModified = false, .requestPreview = true});
    store_->updateLiquifyPreparation();
}

void MotionEditorPanel::resetForSelectionChange() {
    finishEdit();
    // The chosen keyframe belonged to the earlier clip or session, so the next page starts without
    // a choice.
    selectedKey_.reset();
}

MotionEditorPanel::CurveBinding MotionEditorPanel::segmentCurveBinding(const Uuid& clipID, const Uuid& keyframeID) const {
    // The functions keep ids and a weak pointer instead of a clip pointer: they outlive this call,
    // and the clips may move or go while a widget still holds them.
    std::weak_ptr<StudioStore> weak = store_;
    const Uuid session = store_->session;
    CurveBinding binding;
    binding.read = [weak, clipID, keyframeID]() -> MotionTimingCurve {
        auto store = weak.lock();
        if (!store) return MotionTimingCurve::linear;
        // The clip and keyframe are looked up on each read, so the result follows undo and other
        // edits. A missing store, clip or keyframe, or a keyframe without an outgoing curve, reads
        // as linear.
        for (const TimelineClip& clip : store->project->clips) {
            if (clip.id != clipID) continue;
            for (const MotionKeyframe& key : clip.keyframes)
                if (key.id == keyframeID) return key.outgoingCurve.value_or(MotionTimingCurve::linear);
            return MotionTimingCurve::linear;
        }
        return MotionTimingCurve::linear;
    };
    binding.write = [weak, clipID, keyframeID, session](const MotionTimingCurve& curve) {
        auto store = weak.lock();
        // A write is dropped once another session is open or another clip is selected, so a late
        // commit from an old widget cannot change a clip that is no longer shown.
        if (!store || store->session != session || *store->selectedClip != std::optional<Uuid>(clipID)) return;
        setMotionCurve(*store, curve, keyframeID, clipID);
    };
    return binding;
}

// Joins the state that decides which widgets are built, for example "session|idle|clip|keyA
// labelA|keyB labelB|current keyA", though without a space between key and label. The page is left
// out, so switching tabs only runs the refreshers. An equal key keeps the widgets, and with them a
// graph in the middle of a drag.
std::string MotionEditorPanel::shapeKey() const {
    std::string key = store_->session.toString() + (*store_->isBusy ? "|busy" : "|idle");
    const TimelineClip* clip = editableClip();
    if (!clip) return key + "|none";
    key += "|" + clip->id.toString();
    const auto segments = motionKeyframeSegments(clip->keyframes);
    for (const auto& segment : segments) key += "|" + segment.first.id.toString() + segment.label();
    if (const auto current = currentMotionKeyframeSegment(segments, selectedKey_))
        key += "|current " + current->first.id.toString();
    return key;
}

void MotionEditorPanel::storeChanged() {
    if (*store_->selectedClip != shownClip_ || store_->session != shownSession_) {
        // The new values are stored before the reset, because finishEdit commits and may signal
        // the store again; a nested call then sees no change of selection and does not reset
        // twice.
        shownClip_ = *store_->selectedClip;
        shownSession_ = store_->session;
        resetForSelectionChange();
    }
    if (shapeKey() != shape_) {
        rebuild();
        return;
    }
    // A refresher may only update its own widget. One that led to rebuild would clear this vector
    // while the loop is running through it.
    for (const auto& refresh : refreshers_) refresh();
}

void MotionEditorPanel::rebuild() {
    // The key is stored first, so a signal during the build does not start another for the same
    // state. The refreshers and graph_ hold plain pointers into the old body and are dropped
    // before it is replaced.
    shape_ = shapeKey();
    refreshers_.clear();
    graph_ = nullptr;
    body_ = replaceColumnBody(*column_, body_);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(14);
    stack->setAlignment(Qt::AlignTop);

    const TimelineClip* clip = editableClip();
    // A selected clip without the video role also ends here, with the same text as no selection.
    if (!clip) {
        stack->addWidget(greyText(QStringLiteral("선택 없음"), body_));
        stack->addStretch(1);
        return;
    }
    // The page is built from a copy, so it does not depend on the store's clip staying in place
    // while the widgets are made.
    const TimelineClip shown = *clip;
    stack->addWidget(tabStrip(body_));
    stack->addWidget(new ClipGeometryEffectControlsView(store_, body_));
    stack->addWidget(new LayerTrackingButton(store_, body_));
    stack->addWidget(keyframePage(body_, shown));
    stack->addStretch(1);
    // The busy state is part of shapeKey, so its change leads back here and sets this again.
    body_->setEnabled(!*store_->isBusy);
}

QWidget* MotionEditorPanel::tabStrip(QWidget* parent) {
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("motionPageTabs"));
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (const char* page : {kPresetsPage, kKeyframesPage}) {
        auto* tab = new QToolButton(strip);
        tab->setText(QString::fromUtf8(page));
        tab->setAccessibleName(QString::fromUtf8(page));
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        tab->setFont(studioFont(12.5, QFont::Medium));
        connect(tab, &QToolButton::clicked, this, [this, page = std::string(page)] {
            store_->motionEditorPage = page;
        });
        // The check mark follows the page in the store, so a page set elsewhere moves it too.
        // Running the refresher once right away gives the new tab its first state.
        refreshers_.push_back([this, tab, page = std::string(page)] { tab->setChecked(*store_->motionEditorPage == page); });
        refreshers_.back()();
        row->addWidget(tab);
    }
    row->addStretch(1);
    column->addLayout(row);
    auto* rule = new QFrame(strip);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 20);"));
    column->addWidget(rule);
    return strip;
}

QWidget* MotionEditorPanel::keyframePage(QWidget* parent, const TimelineClip& clip) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("motionKeyframePage"));
    auto* items = new QVBoxLayout(page);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(14);

    auto* add = new StudioActionButton(QStringLiteral("키프레임 추가"), page);
    add->setObjectName(QStringLiteral("addKeyframe"));
    add->setAccessibleName(QStringLiteral("키프레임 추가"));
    connect(add, &QPushButton::clicked, this, [this] { store_->addMotionKeyframeAtPlayhead(); });
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    items->addLayout(addRow);

    const auto segments = motionKeyframeSegments(clip.keyframes);
    // selectedKey_ may be unset or name a keyframe that has gone, so the widgets below use the
    // segment found here and not the stored choice.
    const auto current = currentMotionKeyframeSegment(segments, selectedKey_);
    // Without a segment there is no curve to edit: the picker, menu, graph and fields are left
    // out, and graph_ stays null.
    if (!current) {
        QLabel* count = greyText(QStringLiteral("키프레임 %1").arg(clip.keyframes.size()), page);
        count->setObjectName(QStringLiteral("keyframeCount"));
        items->addWidget(count);
        return page;
    }

    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(8);
    pickerRow->addWidget(studioLabel(QStringLiteral("구간"), 13, QFont::Normal, StudioPalette::primaryText(), page));
    auto* picker = new QComboBox(page);
    picker->setObjectName(QStringLiteral("segmentPicker"));
    picker->setAccessibleName(QStringLiteral("구간"));
    // Each item carries the id of its segment's first keyframe, so a choice is found by id and not
    // by its place in the list.
    for (const auto& segment : segments)
        picker->addItem(toQString(segment.label()), toQString(segment.first.id.toString()));
    picker->setCurrentIndex(picker->findData(toQString(current->first.id.toString())));
    // This signal comes only from a choice by the user, so setting the index in code does not
    // select a segment. The call may rebuild the page and replace this picker, so nothing follows
    // it in the handler.
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        if (auto id = Uuid::parse(picker->itemData(index).toString().toStdString())) selectSegment(*id);
    });
    pickerRow->addWidget(picker, 1);
    items->addLayout(pickerRow);

    const CurveBinding binding = segmentCurveBinding(clip.id, current->first.id);
    auto* menu = new MotionCurvePresetMenu(QStringLiteral("모션 속도 곡선"), binding.read, binding.write, page);
    refreshers_.push_back([menu] { menu->refresh(); });
    items->addWidget(menu);

    std::weak_ptr<StudioStore> weak = store_;
    // Only the graph gets an editing callback. Menu choices and number fields go through the
    // binding's write alone, without beginEditing or finishEdit here.
    auto* graph = new MotionCurveGraph(
        binding.read, binding.write, *store_->editingCancellationRevision,
        [this, weak](bool editing) {
            auto store = weak.lock();
            if (!store) return;
            if (editing) store->beginEditing();
            else finishEdit();
        },
        page);
    graph_ = graph;
    // A repaint is enough, because the graph reads the curve each time it paints.
    refreshers_.push_back([graph] { graph->update(); });
    items->addWidget(graph);

    auto* disclosure = new QToolButton(page);
    disclosure->setObjectName(QStringLiteral("controlPointsDisclosure"));
    disclosure->setText(QStringLiteral("제어점"));
    disclosure->setCheckable(true);
    // The open state is kept in the panel, so the fields stay open or closed across a rebuild.
    disclosure->setChecked(controlPointsExpanded_);
    disclosure->setAutoRaise(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(controlPointsExpanded_ ? Qt::DownArrow : Qt::RightArrow);
    items->addWidget(disclosure);
    QWidget* fields = controlPointFields(page, binding);
    fields->setVisible(controlPointsExpanded_);
    items->addWidget(fields);
    connect(disclosure, &QToolButton::toggled, this, [this, disclosure, fields](bool open) {
        controlPointsExpanded_ = open;
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        fields->setVisible(open);
    });
    return page;
}

QWidget* MotionEditorPanel::controlPointFields(QWidget* parent, const CurveBinding& binding) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("controlPointFields"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 8, 0, 0);
    rows->setSpacing(8);
    struct Field {
        const char* label;
        MotionControlPoint point;
    };
    for (const Field& f : {Field{"X1", MotionControlPoint::x1}, Field{"Y1", MotionControlPoint::y1},
                           Field{"X2", MotionControlPoint::x2}, Field{"Y2", MotionControlPoint::y2}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(studioLabel(QString::fromUtf8(f.label), 13, QFont::Normal, StudioPalette::primaryText(), box));
        row->addStretch(1);
        auto* field = new StudioNumberField(3, box);
        field->setObjectName(QString::fromUtf8(f.label));
        field->setAccessibleName(QString::fromUtf8(f.label));
        field->setFixedWidth(70);
        // Copied because f refers to an entry of the temporary list, which is gone when the
        // handler runs.
        const MotionControlPoint point = f.point;
        // curveWithControlValue may give no curve, and the binding may drop a write. Reading back
        // afterwards covers both, so the field shows the stored value and not the typed one.
        field->onCommit = [binding, point, field](double value) {
            if (const auto edited = curveWithControlValue(binding.read(), point, value)) binding.write(*edited);
            field->setValue(controlValue(binding.read(), point));
        };
        // Keeps the numbers moving with the handles while the graph is dragged, and follows a
        // preset chosen from the menu.
        refreshers_.push_back([binding, point, field] { field->setValue(controlValue(binding.read(), point)); });
        refreshers_.back()();
        row->addWidget(field);
        rows->addLayout(row);
    }
    return box;
}

}  // namespace kavri
