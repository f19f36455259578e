/*
 * Builds the inspector rows for the selected video mask component: one widget for its keyframes
 * and tracking, one for its geometry as numbers. In both, store signals lead to refresh, which
 * compares a string key of everything the layout depends on with the key of the last build and
 * makes all rows anew when they differ. Edits go the other way, from row callbacks into store
 * functions, and are never written straight into the widgets. The geometry widget also keeps a
 * list of refreshers that re-read values in place while the layout stands. Rows live only until
 * the next rebuild, so a pointer to one must not outlast it.
 */
#include "VideoMaskAnimationControls.hpp"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "MaskContextMenuView.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreMaskPanel.hpp"
#include "Store/StudioStoreVideoMaskEdits.hpp"
#include "Views/InspectorRows/StoreContinuousSliderView.hpp"

namespace kavri {

namespace {

// Buttons, menu items and tabs let a numeric field being typed in commit first, then close an
// open gesture.
void finishPendingEdits(StudioStore& store) {
    // Losing the focus is what makes a number field commit. With the two calls swapped, that write
    // could land after the gesture it belongs to was closed.
    resignKeyFocus();
    store.endEditing();
}

// The button shows an icon without text, so the help string serves as both its tooltip and its
// accessible name.
QToolButton* symbolButton(const char* symbol, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

// Returns the box for placing and hands its layout back through the out parameter for filling. Qt
// parents own both, so callers delete nothing. The spacing of 4 is a default that a caller may
// override, as the tracking row does with 6.
QWidget* row(QWidget* parent, QHBoxLayout** layout) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    *layout = l;
    return w;
}

// Swaps the old rows for an empty container and returns its column. The content pointer is taken
// by reference, so when this returns the member already names the new container, and rows made
// afterwards must be parented to that one.
QVBoxLayout* freshContent(QWidget* owner, QVBoxLayout* outer, QWidget*& content, int spacing) {
    if (content) {
        // Deletion waits for the event loop, so without hiding, the old rows would stay visible
        // beside the new ones for a moment.
        content->hide();
        // A rebuild can start inside a signal of one of these very rows, for example when the
        // vertex picker calls refresh. Deleting at once would destroy the sender while its signal
        // is still running.
        content->deleteLater();
    }
    content = new QWidget(owner);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    outer->addWidget(content);
    return column;
}

}  // namespace

StudioNumberField* videoMaskNumericField(const QString& accessibleName, QWidget* parent) {
    auto* field = new StudioNumberField(3, parent);
    field->setAccessibleName(accessibleName);
    field->setPlaceholderText(QStringLiteral("수치"));
    field->setFixedWidth(58);
    field->setAlignment(Qt::AlignRight);
    field->setFont(studioFont(12.5));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; padding: 2px 3px; }")
                             .arg(StudioPalette::white(0.035).name(QColor::HexArgb)));
    return field;
}

// ---- the animation block ----

VideoMaskAnimationControls::VideoMaskAnimationControls(std::shared_ptr<StudioStore> store, VideoMaskTrackingHooks tracking,
                                                       QWidget* parent)
    : QWidget(parent), store_(std::move(store)), tracking_(std::move(tracking)) {
    setObjectName(QStringLiteral("videoMaskAnimation"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    auto changed = [this] { refresh(); };
    connections_.push_back(store_->project.subscribe([changed](const auto&) { changed(); }));
    connections_.push_back(store_->selectedMask.subscribe([changed](const auto&) { changed(); }));
    connections_.push_back(store_->selectedMaskComponent.subscribe([changed](const auto&) { changed(); }));
    connections_.push_back(store_->videoMaskFrameEditing.subscribe([changed](bool) { changed(); }));
    connections_.push_back(store_->selectedClip.subscribe([changed](const auto&) { changed(); }));
    connections_.push_back(store_->videoMaskNodeID.subscribe([changed](const auto&) { changed(); }));
    // The key holds no time, so during playback this usually costs one key comparison. Rows are
    // made again only if the new position changes something else in the key.
    connections_.push_back(store_->playheadTime.subscribe([changed](double) { changed(); }));
    rebuild();
}

// The subscriptions capture a raw this, so they go before the rest of the object is torn down.
VideoMaskAnimationControls::~VideoMaskAnimationControls() { connections_.clear(); }

// Puts everything the rows display into one string; anything new that a row shows must be added
// here or it will go stale. A component X with two shape keyframes, frame editing on, no run going
// and tracking possible gives "X/2fic", followed by the tracking summary if there is one. Without
// a component the key is just "-".
std::string VideoMaskAnimationControls::stateKey() const {
    const std::optional<MaskComponent> c = store_->videoMaskSelectionComponent();
    if (!c) return "-";
    const std::size_t keys = c->animation ? c->animation->shapeKeyframes.size() : 0;
    return c->id.toString() + "/" + std::to_string(keys) + (*store_->videoMaskFrameEditing ? "f" : "r") +
           (tracking_.running && tracking_.running() ? "t" : "i") + (canTrackVideoMask(*store_) ? "c" : "n") +
           videoMaskTrackingSummary(c).value_or("");
}

// An equal key leaves the widgets alone, so a pressed button or an open clear menu survives
// playhead moves and unrelated project edits.
void VideoMaskAnimationControls::refresh() {
    if (stateKey() != key_) rebuild();
}

void VideoMaskAnimationControls::rebuild() {
    key_ = stateKey();
    // This has to come before the row makers, because they parent their widgets to content_, which
    // is replaced here.
    QVBoxLayout* column = freshContent(this, column_, content_, 7);
    auto* divider = new QFrame(content_);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(StudioPalette::white(0.12).name(QColor::HexArgb)));
    column->addWidget(divider);
    column->addWidget(editingRange());
    column->addWidget(keyframeRow());
    column->addWidget(trackingRow());
    // The label exists only while there is a summary. As the summary text is part of the key, its
    // appearing, changing or vanishing leads to a rebuild.
    if (const std::optional<std::string> summary = videoMaskTrackingSummary(store_->videoMaskSelectionComponent())) {
        QLabel* text = studioLabel(toQString(*summary), 11, QFont::Normal, StudioPalette::secondaryText(), content_);
        text->setObjectName(QStringLiteral("videoMaskTrackingSummary"));
        column->addWidget(text);
    }
}

// The editing range: the whole animation, or a shape key at the playhead.
QWidget* VideoMaskAnimationControls::editingRange() {
    QHBoxLayout* tabs = nullptr;
    QWidget* tabBox = row(content_, &tabs);
    tabBox->setObjectName(QStringLiteral("videoMaskEditingRange"));
    tabs->setSpacing(2);
    // The chosen range stands out; the other reads as a quiet choice.
    tabBox->setStyleSheet(QStringLiteral("QPushButton#editingRangeTab { background: %1; color: %2; border: none;"
                                         " border-radius: 4px; padding: 4px 0; }"
                                         "QPushButton#editingRangeTab:checked { background: %3; color: %4; }")
                              .arg(StudioPalette::white(0.04).name(QColor::HexArgb),
                                   StudioPalette::white(0.6).name(QColor::HexArgb),
                                   StudioPalette::white(0.22).name(QColor::HexArgb),
                                   StudioPalette::white(1).name(QColor::HexArgb)));
    auto* group = new QButtonGroup(tabBox);
    const std::string current = videoMaskFrameEditingSelection(*store_);
    // The captions double as the values exchanged with the store: they are compared with the
    // current selection and passed to the setter. A caption changed only here would match nothing,
    // and its tab would never show as checked.
    for (const char* item : {"전체 구간", "현재 프레임"}) {
        auto* tab = new QPushButton(toQString(item), tabBox);
        tab->setCheckable(true);
        tab->setChecked(current == item);
        tab->setFont(studioFont(12));
        tab->setObjectName(QStringLiteral("editingRangeTab"));
        group->addButton(tab);
        const std::string text = item;
        connect(tab, &QPushButton::clicked, this, [store = store_, text] {
            finishPendingEdits(*store);
            setVideoMaskFrameEditingSelection(*store, text);
        });
        tabs->addWidget(tab, 1);
    }
    // In an exclusive group a click on the checked tab leaves it checked but still emits clicked,
    // so the setter can receive the value that is already current.
    group->setExclusive(true);
    return tabBox;
}

// The count is fixed text that needs no updating, since a change in the number of keyframes
// changes the key and rebuilds the row. A missing component or one without an animation shows 0.
QWidget* VideoMaskAnimationControls::keyframeRow() {
    const std::optional<MaskComponent> component = store_->videoMaskSelectionComponent();
    const long long count = component && component->animation ? (long long)component->animation->shapeKeyframes.size() : 0;
    QHBoxLayout* line = nullptr;
    QWidget* w = row(content_, &line);
    w->setObjectName(QStringLiteral("videoMaskKeyframeRow"));
    QLabel* text = studioLabel(QStringLiteral("형상 키프레임 %1").arg(count), 12.5, QFont::Normal, StudioPalette::white(0.7), w);
    text->setObjectName(QStringLiteral("videoMaskKeyframeCount"));
    line->addWidget(text);
    line->addSpacing(3);
    line->addStretch(1);
    // Makes one button of the row. The reference capture is used only while the row is being
    // built; the click handler takes its own copies of the store pointer and the action, because
    // these locals are gone by the time of a click.
    auto add = [&](const char* symbol, const char* help, std::function<void(StudioStore&)> act) {
        QToolButton* button = symbolButton(symbol, toQString(help), w);
        connect(button, &QToolButton::clicked, this, [store = store_, act = std::move(act)] {
            finishPendingEdits(*store);
            act(*store);
        });
        line->addWidget(button);
    };
    // The flag gives the direction: true for the previous keyframe, false for the next one, as in
    // the last button of the row.
    add("backward.end", "이전 키프레임", [](StudioStore& s) { jumpToVideoMaskShapeKeyframe(s, true); });
    add("diamond", "현재 형상 키프레임 추가", [](StudioStore& s) { addVideoMaskShapeKeyframe(s); });
    add("minus", "현재 키프레임 삭제", [](StudioStore& s) { deleteVideoMaskShapeKeyframe(s); });
    add("forward.end", "다음 키프레임", [](StudioStore& s) { jumpToVideoMaskShapeKeyframe(s, false); });
    return w;
}

// The run's buttons (or its progress and "추적 취소") and the clear menu; the whole row is off
// while the selected shape cannot be tracked.
QWidget* VideoMaskAnimationControls::trackingRow() {
    QHBoxLayout* line = nullptr;
    QWidget* w = row(content_, &line);
    w->setObjectName(QStringLiteral("videoMaskTrackingRow"));
    line->setSpacing(6);
    // A holder that supplies no running hook is treated as idle and gets the two start buttons.
    if (tracking_.running && tracking_.running()) {
        auto* busy = new QProgressBar(w);
        // Equal limits of zero turn the bar into Qt's busy indicator; the hooks report only
        // whether a run is going, not how far it has come.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(36, 8);
        busy->setAccessibleName(QStringLiteral("마스크 추적 중"));
        line->addWidget(busy);
        auto* cancel = new QPushButton(QStringLiteral("추적 취소"), w);
        connect(cancel, &QPushButton::clicked, this, [this] {
            if (tracking_.cancel) tracking_.cancel();
        });
        line->addWidget(cancel);
    } else {
        for (bool backward : {true, false}) {
            auto* button = new QPushButton(backward ? QStringLiteral("뒤로 추적") : QStringLiteral("앞으로 추적"), w);
            button->setToolTip(QStringLiteral("위치·크기 추적 · 최대 600프레임 / 30fps"));
            // Starting a run does not redraw this row by itself. The swap to the progress bar
            // comes with the next refresh, when the running hook answers true and the key changes
            // from "i" to "t".
            connect(button, &QPushButton::clicked, this, [this, backward] {
                if (tracking_.start) tracking_.start(backward);
            });
            line->addWidget(button);
        }
    }
    line->addStretch(1);
    auto* more = symbolButton("ellipsis", QStringLiteral("애니메이션 지우기"), w);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(more);
    QAction* trackingOnly = menu->addAction(QStringLiteral("추적만 지우기"));
    // The flag selects what is cleared: true for the tracking alone, false for the shape keyframes
    // in the entry below.
    connect(trackingOnly, &QAction::triggered, this, [store = store_] {
        finishPendingEdits(*store);
        clearVideoMaskAnimation(*store, true);
    });
    QAction* shapes = menu->addAction(QStringLiteral("형상 키프레임 지우기"));
    connect(shapes, &QAction::triggered, this, [store = store_] {
        finishPendingEdits(*store);
        clearVideoMaskAnimation(*store, false);
    });
    more->setMenu(menu);
    line->addWidget(more);
    // Setting this once per build is enough for a selected component, because the same test is
    // part of the key as "c" or "n". Disabling the box also disables the buttons and the menu
    // inside it.
    w->setEnabled(canTrackVideoMask(*store_));
    return w;
}

// ---- the numeric geometry ----

VideoMaskGeometryFields::VideoMaskGeometryFields(std::shared_ptr<StudioStore> store, std::function<int()> vertexIndex,
                                                 std::function<void(int)> setVertexIndex, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), vertexIndex_(std::move(vertexIndex)),
      setVertexIndex_(std::move(setVertexIndex)) {
    setObjectName(QStringLiteral("videoMaskGeometry"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    auto changed = [this] { refresh(); };
    connections_.push_back(store_->project.subscribe([changed](const auto&) { changed(); }));
    connections_.push_back(store_->selectedMask.subscribe([changed](const auto&) { changed(); }));
    connections_.push_back(store_->selectedMaskComponent.subscribe([changed](const auto&) { changed(); }));
    connections_.push_back(store_->selectedClip.subscribe([changed](const auto&) { changed(); }));
    connections_.push_back(store_->videoMaskNodeID.subscribe([changed](const auto&) { changed(); }));
    // An animated shape has other coordinates at another time, so a playhead move must re-read the
    // numbers even though the key stays equal.
    connections_.push_back(store_->playheadTime.subscribe([changed](double) { changed(); }));
    rebuild();
}

VideoMaskGeometryFields::~VideoMaskGeometryFields() { connections_.clear(); }

// Covers what the rows are bound to, not the values they show, which are left to the refreshers. A
// component with four points, shape keyframes and vertex 2 chosen gives its id and tool number
// followed by "/4k/2". The "k" matters because keyframes disable the vertex row, and the vertex
// because its coordinate row is tied to one index.
std::string VideoMaskGeometryFields::stateKey() const {
    const std::optional<MaskComponent> c = store_->videoMaskSelectionComponent();
    if (!c) return "-";
    const bool keyed = c->animation && !c->animation->shapeKeyframes.empty();
    return c->id.toString() + std::to_string(int(c->tool)) + "/" + std::to_string(c->points.size()) + (keyed ? "k" : "") +
           "/" + std::to_string(vertexIndex_ ? vertexIndex_() : 0);
}

// While an edit is open a differing key is tolerated and key_ keeps its old value. The mismatch is
// therefore still there for the first refresh after the edit ends, which then rebuilds.
void VideoMaskGeometryFields::refresh() {
    // A drag keeps its rows; only the values follow.
    if (stateKey() != key_ && !store_->editing) {
        rebuild();
        return;
    }
    for (const auto& r : refreshers_) r();
}

void VideoMaskGeometryFields::rebuild() {
    key_ = stateKey();
    // The refreshers hold raw pointers to fields in the old container, so they must be dropped
    // before that container is retired. Running one after its deletion would touch freed widgets.
    refreshers_.clear();
    QVBoxLayout* column = freshContent(this, column_, content_, 6);
    const std::optional<MaskComponent> selected = store_->videoMaskSelectionComponent();
    // With nothing selected the container stays empty and there are no refreshers, so later calls
    // to refresh do nothing until the key changes.
    if (!selected) return;
    // Only the id, the tool and the number of points are used from this copy, which stands as the
    // shape does at the playhead. The numbers themselves are read from the store by the
    // refreshers.
    const MaskComponent component = selected->evaluated(videoMaskTime(*store_));
    const Uuid id = component.id;
    // The callbacks keep the component's id and the point's index, not the component, so each read
    // and write works on current data. The index stays fixed until the next rebuild.
    auto point = [&](const QString& text, std::size_t index) {
        column->addWidget(pointRow(
            text, [store = store_, id, index](bool y) { return videoMaskPointValue(*store, id, index, y); },
            [store = store_, id, index](bool y, double v) { setVideoMaskPointValue(*store, id, index, y, v); }));
    };
    switch (component.tool) {
    case MaskTool::linear:
        point(QStringLiteral("시작 X / Y"), 0);
        point(QStringLiteral("끝 X / Y"), 1);
        break;
    case MaskTool::radial:
    case MaskTool::rectangle:
        // Both shapes keep their centre in point 0, while their size goes through its own pair of
        // functions rather than a second point.
        point(QStringLiteral("중심 X / Y"), 0);
        column->addWidget(pointRow(
            QStringLiteral("너비 / 높이 %"), [store = store_, id](bool y) { return videoMaskSizeValue(*store, id, y); },
            [store = store_, id](bool y, double v) { setVideoMaskSizeValue(*store, id, y, v); }));
        break;
    case MaskTool::polygon:
        // An empty polygon would make the last index -1 and the upper bound of the clamp smaller
        // than the lower one, which std::clamp does not allow. It gets just the hardness.
        if (!component.points.empty()) {
            column->addWidget(vertexRow());
            const int last = int(component.points.size()) - 1;
            // The holder's index can be out of range after points were removed or another polygon
            // was selected. With 4 points and a held index of 6, last is 3 and the row edits point
            // 3.
            point(QStringLiteral("점 X / Y %"), std::size_t(std::clamp(vertexIndex_ ? vertexIndex_() : 0, 0, last)));
        }
        break;
    // A brush offers no coordinates to type, so its only row is the hardness.
    case MaskTool::brush:
        break;
    }
    column->addWidget(hardnessBlock());
    // The fields were created without values; this first pass fills them.
    for (const auto& r : refreshers_) r();
}

// Makes two fields that share one reader and one writer, told apart by the flag: false for the
// left field, true for the right. For points that means X and Y, for the size row width and
// height.
QWidget* VideoMaskGeometryFields::pointRow(const QString& text, std::function<double(bool)> read,
                                           std::function<void(bool, double)> write) {
    QHBoxLayout* line = nullptr;
    QWidget* w = row(content_, &line);
    line->addWidget(studioLabel(text, 12.5, QFont::Normal, StudioPalette::primaryText(), w));
    line->addSpacing(4);
    line->addStretch(1);
    for (bool y : {false, true}) {
        StudioNumberField* field = videoMaskNumericField(text + (y ? QStringLiteral(" Y") : QStringLiteral(" X")), w);
        field->onCommit = [write, y](double v) { write(y, v); };
        line->addWidget(field);
        refreshers_.push_back([field, read, y] { field->setValue(read(y)); });
    }
    return w;
}

// Needs a selected component, as the id is read without a check; rebuild returns early when there
// is none.
QWidget* VideoMaskGeometryFields::hardnessBlock() {
    const Uuid id = store_->videoMaskSelectionComponent()->id;
    auto* w = new QWidget(content_);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    QHBoxLayout* line = nullptr;
    QWidget* top = row(w, &line);
    line->addWidget(studioLabel(QStringLiteral("경도 %"), 12.5, QFont::Normal, StudioPalette::primaryText(), top));
    line->addStretch(1);
    StudioNumberField* field = videoMaskNumericField(QStringLiteral("경도 %"), top);
    field->onCommit = [store = store_, id](double v) { setVideoMaskHardnessValue(*store, id, v); };
    line->addWidget(field);
    column->addWidget(top);
    // The slider spans the same percentages as the field, and both write through the same setter.
    auto* slider = new StoreContinuousSliderView(store_, 0, 100, w);
    slider->setAccessibleName(QStringLiteral("경도 %"));
    slider->onValue = [store = store_, id](double v) { setVideoMaskHardnessValue(*store, id, v); };
    // The start and the end of a drag are reported apart from its values. Both must be passed on,
    // or the store would miss one edge of the gesture.
    slider->onEditingChanged = [store = store_](bool editing) { maskSliderEditingChanged(*store, editing, true); };
    column->addWidget(slider);
    // One read feeds both controls, so they cannot disagree, and the number follows while the
    // slider is dragged.
    refreshers_.push_back([store = store_, id, field, slider] {
        const double v = videoMaskHardnessValue(*store, id);
        field->setValue(v);
        slider->setValue(v);
    });
    return w;
}

// Needs a selected polygon with at least one point, which rebuild checks before calling. The index
// is clamped just as there, so the picker and the coordinate row show the same vertex.
QWidget* VideoMaskGeometryFields::vertexRow() {
    const std::optional<MaskComponent> component = store_->videoMaskSelectionComponent();
    const int points = int(component->points.size());
    const int index = std::clamp(vertexIndex_ ? vertexIndex_() : 0, 0, points - 1);
    const bool keyed = component->animation && !component->animation->shapeKeyframes.empty();
    QHBoxLayout* line = nullptr;
    QWidget* w = row(content_, &line);
    w->setObjectName(QStringLiteral("videoMaskVertexRow"));
    line->addWidget(studioLabel(QStringLiteral("꼭짓점"), 12.5, QFont::Normal, StudioPalette::primaryText(), w));
    auto* picker = new QComboBox(w);
    picker->setAccessibleName(QStringLiteral("꼭짓점"));
    // Entries count from 1 while indices count from 0, so index 2 reads "3".
    for (int i = 0; i < points; ++i) picker->addItem(QString::number(i + 1), i);
    picker->setCurrentIndex(index);
    // activated fires only for a choice made by the user, so setting the current index in code is
    // not echoed back to the holder.
    connect(picker, &QComboBox::activated, this, [this](int chosen) {
        if (setVertexIndex_) setVertexIndex_(chosen);
        // The chosen vertex belongs to the holder and no store signal announces it, so the refresh
        // is called by hand. The new index changes the key and the coordinate row is bound to the
        // new vertex.
        refresh();
    });
    line->addWidget(picker);
    line->addStretch(1);
    QPushButton* insert = new QPushButton(QStringLiteral("+"), w);
    insert->setToolTip(QStringLiteral("이 점과 다음 점 사이에 추가"));
    insert->setAccessibleName(insert->toolTip());
    // The last argument tells the two edits apart: false inserts after the shown vertex, true
    // deletes it.
    connect(insert, &QPushButton::clicked, this, [store = store_, index] {
        finishPendingEdits(*store);
        editVideoMaskPolygonPoint(*store, index, false);
    });
    QPushButton* remove = new QPushButton(QString(QChar(0x2212)), w);
    remove->setToolTip(QStringLiteral("꼭짓점 삭제"));
    remove->setAccessibleName(remove->toolTip());
    connect(remove, &QPushButton::clicked, this, [this, index] {
        finishPendingEdits(*store_);
        editVideoMaskPolygonPoint(*store_, index, true);
        // The choice moves to the vertex before the deleted one and stops at the first: deleting
        // index 3 selects 2, deleting index 0 keeps 0. A refresh set off by the deletion itself
        // may still see the old index, which the clamp in the row makers covers.
        if (setVertexIndex_) setVertexIndex_(std::max(index - 1, 0));
        refresh();
    });
    for (QPushButton* b : {insert, remove}) {
        b->setFixedWidth(28);
        line->addWidget(b);
    }
    w->setToolTip(QStringLiteral("점 개수는 형상 키프레임을 지운 뒤 변경할 수 있습니다."));
    // Shape keyframes tie down the number of points. The whole row is disabled, the picker
    // included, until they are cleared.
    if (keyed) w->setEnabled(false);
    return w;
}

}  // namespace kavri
