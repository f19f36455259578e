/*
 * Lists the project's layers, or its clips in a timeline workspace, and turns clicks, drags and
 * renames into calls on the store. Store signals lead to onProjectChanged, which compares a text
 * signature of what the rows show with the one they were built from, then either updates the level
 * slider in place or lets rebuild replace the rows. A rename is kept in editingNameID_,
 * editingClipName_ and draftName_, apart from its field, so that it survives a rebuild. The
 * toolbar and layer row buttons call commitRename first, so a typed name is stored before the
 * project changes further.
 */
#include "LayerPanel.hpp"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "AppliedLayerEditsPanel.hpp"
#include "LayerStyleEditor.hpp"
#include "Model/StudioProject.hpp"
#include "Views/Photo/PhotoAdjustmentClipboardActionsView.hpp"
#include "Views/Photo/PhotoTextEditor.hpp"
#include "Platform/Interface/ContinuousSlider.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Timeline/TimelineTrackControlView.hpp"

namespace kavri {

namespace {

constexpr const char* kStyleHelp = "두 번 클릭하여 스타일 편집";

// Rows carry their id as a dynamic property, so they can be found again as plain widgets; lane
// headers have neither property.
const char* kLayerIDProperty = "layerID";
const char* kClipIDProperty = "clipID";

// A missing or unreadable property gives a default Uuid, so a caller that must tell such rows
// apart has to check the property itself, as row() does.
Uuid layerIDOf(const QWidget* row) {
    return Uuid::parse(row->property(kLayerIDProperty).toString().toStdString()).value_or(Uuid());
}

// A level as a whole percentage, cut towards zero: 0.755 shows 75%, 1.999 shows 199%.
QString percentText(double level) {
    // NaN and infinities show as 0%, because converting them to an integer is undefined.
    const double percent = std::isfinite(level) ? std::trunc(level * 100) : 0;
    return QString::number(static_cast<long long>(percent)) + QStringLiteral("%");
}

// A clip's time range: 1.5 s lasting 2.25 s reads "1.50–3.75초".
QString timeRangeText(double start, double duration) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f–%.2f초", start, start + duration);
    return QString::fromUtf8(text);
}

// Tracks are stored from 0 and shown from 1: "V1", "A2".
QString laneTitle(const TimelineTrackKey& lane) {
    return (lane.kind == TimelineMediaRole::audio ? QStringLiteral("A") : QStringLiteral("V")) +
           QString::number(static_cast<long long>(lane.index) + 1);
}

QToolButton* iconButton(const char* symbol, const QString& help, const QString& name, QSize size, QWidget* parent) {
    auto* button = new StudioToolbarButton(symbol, name, help, parent);
    button->setFixedSize(size);
    // A click leaves the keyboard focus where it is, so it does not end an open rename by focus
    // loss. That is why the click handlers call commitRename themselves.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The name field of the rename: Return and focus loss commit it (editingFinished), Escape drops it.
class RenameField : public QLineEdit {
public:
    std::function<void()> onEscape;
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && onEscape) {
            event->accept();
            // The handler takes the field down through a rebuild, so nothing of the field is used
            // after this call.
            onEscape();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// The name as one line of text: a double click renames; a single press goes on to the name area.
class NameLabel : public QLabel {
public:
    std::function<void()> onDoubleClick;
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // Accepted, or the double click would go on to the NameArea around the label and run the
        // style action as well.
        event->accept();
        if (onDoubleClick) onDoubleClick();
    }
};

// The name area: a press selects (and goes on to the row, which may start a drag); a double click
// anywhere but on the name runs the style action.
class NameArea : public QWidget {
public:
    std::function<void()> onPress;
    std::function<void()> onDoubleClick;
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // onPress may commit a rename and so rebuild the rows. This widget is then merely marked
        // for deletion, so the event can still be passed on below.
        if (event->button() == Qt::LeftButton && onPress) onPress();
        event->ignore();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        event->accept();
        // Clip rows set no double click handler, so there a double click beside the name does
        // nothing.
        if (onDoubleClick) onDoubleClick();
    }
};

// One layer's row: a drag source carrying the layer payload and a target for such drops.
class LayerRow : public QFrame {
public:
    LayerRow(LayerPanel& panel, const Uuid& layerID, QWidget* parent) : QFrame(parent), panel_(panel), id_(layerID) {
        setAcceptDrops(true);
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            // Built anew for each request, so its items match the layer as it is now, and deleted
            // when it closes.
            QMenu* menu = panel_.makeRowMenu(id_, this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(mapToGlobal(at));
        });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The start point of a possible drag, in row coordinates. Presses on the name area arrive
        // here too, after it has selected the layer.
        if (event->button() == Qt::LeftButton) pressed_ = event->position().toPoint();
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent*) override { pressed_.reset(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        // The distance is the sum of both axes. With a drag distance of 10, a move of 6 right and
        // 3 down is 9 and stays a click, while 6 and 4 start a drag.
        if (!pressed_ || (event->position().toPoint() - *pressed_).manhattanLength() < QApplication::startDragDistance())
            return;
        // Cleared before exec, which runs its own event loop and takes over the release of the
        // button; a leftover start point could begin a second drag at the next move.
        pressed_.reset();
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setText(LayerPanel::dragText(id_));
        drag->setMimeData(mime);
        // The pointer carries a picture of the row itself.
        drag->setPixmap(grab());
        drag->exec(Qt::MoveAction);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        // Text from elsewhere is accepted at this stage as well; dropText discards what lacks the
        // layer prefix.
        if (event->mimeData()->hasText()) event->acceptProposedAction();
        else event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->mimeData()->hasText()) event->acceptProposedAction();
        else event->ignore();
    }
    void dropEvent(QDropEvent* event) override {
        if (!event->mimeData()->hasText()) return event->ignore();
        event->acceptProposedAction();
        // The move may rebuild the rows, this one included: it runs once the drop has finished.
        QPointer<LayerPanel> panel(&panel_);
        // Text and id are copied into the timer's closure, since the event is gone and the row may
        // be too when it fires.
        QTimer::singleShot(0, &panel_, [panel, text = event->mimeData()->text(), id = id_] {
            if (panel) panel->dropText(text, id);
        });
    }

private:
    LayerPanel& panel_;
    Uuid id_;
    std::optional<QPoint> pressed_;
};

}  // namespace

LayerPanel::LayerPanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), session_(store_->session), workspace_(store_->project->workspace) {
    fillBackground(*this, StudioPalette::surface());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(10, 10, 10, 10);
    toolbar->setSpacing(4);
    const QSize toolbarSize(24, 24);
    addAdjustment_ = iconButton("slider.horizontal.3", QStringLiteral("조정 레이어 추가"), QStringLiteral("조정 레이어 추가"),
                                toolbarSize, this);
    addText_ = iconButton("textformat", QStringLiteral("텍스트 레이어 추가"), QStringLiteral("텍스트 레이어 추가"), toolbarSize, this);
    delete_ = iconButton("trash", QStringLiteral("선택 레이어 삭제"), QStringLiteral("선택 레이어 삭제"), toolbarSize, this);
    import_ = iconButton("plus", QStringLiteral("미디어 가져오기"), QStringLiteral("미디어 가져오기"), toolbarSize, this);
    for (QToolButton* button : {addAdjustment_, addText_, delete_, import_}) toolbar->addWidget(button);
    toolbar->addStretch(1);
    column->addLayout(toolbar);

    connect(addAdjustment_, &QToolButton::clicked, this, [this] {
        commitRename();
        store_->addAdjustmentLayer();
    });
    connect(addText_, &QToolButton::clicked, this, [this] {
        commitRename();
        PhotoTextEditor::present(store_, std::nullopt, window());
    });
    connect(delete_, &QToolButton::clicked, this, [this] {
        commitRename();
        // The id is copied out first, because the deletion may change the selection it was read
        // from.
        if (const std::optional<Uuid> selected = *store_->selectedLayer) store_->deleteImageLayer(*selected);
    });
    connect(import_, &QToolButton::clicked, this, [this] {
        commitRename();
        store_->chooseAndImportMedia(std::nullopt);
    });

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listHost_ = new QWidget(scroll);
    fillBackground(*listHost_, StudioPalette::surface());
    list_ = new QVBoxLayout(listHost_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(1);
    empty_ = studioLabel(QStringLiteral("레이어 없음"), 13, QFont::Normal, StudioPalette::secondaryText(), listHost_);
    empty_->setContentsMargins(12, 12, 12, 12);
    empty_->setAlignment(Qt::AlignCenter);
    list_->addWidget(empty_);
    // The stretch must stay the last item: rows go in at count() - 1, just in front of it. With
    // the empty label and the stretch the count is 2, so the first row lands at index 1 and the
    // widget after it at 2.
    list_->addStretch(1);
    scroll->setWidget(listHost_);
    column->addWidget(scroll, 1);

    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { onProjectChanged(); }));
    // A new layer selection changes no row's content, so restyling is enough here.
    connections_.push_back(store_->selectedLayer.subscribe([this](const std::optional<Uuid>&) { restyleRows(); }));
    // In a timeline workspace the selected clip's row also holds its controls, so a new selection
    // needs new rows. The other workspaces list no clips and ignore it.
    connections_.push_back(store_->selectedClip.subscribe([this](const std::optional<Uuid>&) {
        if (usesTimeline(store_->project->workspace)) onProjectChanged();
    }));
    rebuild();
}

LayerPanel::~LayerPanel() {
    // Subscriptions end first. The name field is destroyed later, with the child widgets, and
    // losing the focus then could emit editingFinished into a panel that is already partly gone.
    connections_.clear();
    if (editor_) editor_->blockSignals(true);
}

// Prefix plus id as plain text; dropText takes the same form apart, so the two have to change
// together.
QString LayerPanel::dragText(const Uuid& layerID) {
    return QString::fromUtf8(kDragPrefix) + toQString(layerID.toString());
}

// The validity check passes over lane headers and clip rows, whose missing property would
// otherwise read as a default Uuid.
QWidget* LayerPanel::row(const Uuid& layerID) const {
    for (QWidget* r : rows_)
        if (r->property(kLayerIDProperty).isValid() && layerIDOf(r) == layerID) return r;
    return nullptr;
}

QWidget* LayerPanel::clipRow(const Uuid& clipID) const {
    const QString id = toQString(clipID.toString());
    for (QWidget* r : rows_)
        if (r->property(kClipIDProperty).toString() == id) return r;
    return nullptr;
}

// Runs on project changes and, in timeline workspaces, on clip selection. The session is compared
// before the workspace, so that a name typed for one project is not committed into another.
void LayerPanel::onProjectChanged() {
    const StudioProject& p = *store_->project;
    if (store_->session != session_) {
        // Another project in the window: a rename in progress is dropped.
        session_ = store_->session;
        editingNameID_.reset();
    } else if (p.workspace != workspace_ && editingNameID_) {
        // Committed once the workspace switch has finished, not inside its assignment.
        QTimer::singleShot(0, this, [this] { commitRename(); });
    }
    workspace_ = p.workspace;
    // A level written by its slider changes no row: the rows stay, so a drag goes on.
    if (!editor_ && listSignature() == signature_) return updateLevel();
    // An open name field leads here even when the signatures are equal. It is then recreated from
    // draftName_, or taken down if editingNameID_ was reset above.
    rebuild();
}

// Replaces all rows. The order matters: the old field is silenced and forgotten, the old rows are
// removed, the signature is renewed, and then the new rows are built, during which makeNameField
// may set editor_ again.
void LayerPanel::rebuild() {
    const StudioProject& p = *store_->project;
    const bool timeline = usesTimeline(p.workspace);
    addAdjustment_->setVisible(editsVideo(p.workspace));
    addText_->setVisible(!timeline);
    delete_->setVisible(!timeline);

    if (editor_) {
        // The field goes with its row; its focus loss must not count as a commit.
        editor_->blockSignals(true);
        editor_ = nullptr;
    }
    // Deleted later rather than at once, since the handler that led here may belong to a widget in
    // one of these rows and its closure must live until it returns.
    for (QWidget* r : rows_) {
        list_->removeWidget(r);
        r->hide();
        r->deleteLater();
    }
    rows_.clear();
    for (QWidget* edits : appliedPanels_) {
        list_->removeWidget(edits);
        edits->hide();
        edits->deleteLater();
    }
    appliedPanels_.clear();
    signature_ = listSignature();
    // The slider and its text went with their row; cleared so that updateLevel cannot reach
    // widgets about to be deleted.
    level_ = nullptr;
    levelText_ = nullptr;
    if (timeline) {
        addClipList();
        restyleRows();
        if (editor_) editor_->setFocus(Qt::OtherFocusReason);
        return;
    }
    const std::size_t count = p.layers.size();
    empty_->setText(QStringLiteral("레이어 없음"));
    empty_->setVisible(count == 0);
    // Walks the list backwards, so the last layer of the project stands at the top: for three
    // layers i is 2, 1, 0. Testing before the decrement lets the unsigned index stop at zero
    // without wrapping.
    for (std::size_t i = count; i-- > 0;) {
        QWidget* r = makeRow(p.layers[i], i, count);
        list_->insertWidget(list_->count() - 1, r);
        rows_.push_back(r);
        // Pushed in step with rows_, so a row and its panel share one index; appliedEdits relies
        // on that.
        auto* edits = new AppliedLayerEditsPanel(store_, p.layers[i].id, listHost_);
        list_->insertWidget(list_->count() - 1, edits);
        appliedPanels_.push_back(edits);
    }
    restyleRows();
    if (editor_) {
        // The field was just created by makeRow and has no focus yet; with the focus and the whole
        // name selected, typing replaces the name.
        editor_->setFocus(Qt::OtherFocusReason);
        editor_->selectAll();
    }
}

void LayerPanel::restyleRows() {
    const std::optional<Uuid> selected = *store_->selectedLayer;
    for (QWidget* r : rows_) {
        const bool isSelected = selected && layerIDOf(r) == *selected;
        r->setStyleSheet(isSelected ? QStringLiteral("QFrame#layerRow { background: rgba(255,255,255,18); }")
                                    : QStringLiteral("QFrame#layerRow { background: transparent; }"));
        // Only layer rows have a name area. The property and the accessible description state the
        // selection for code and assistive tools that cannot see a background.
        if (auto* area = r->findChild<QWidget*>(QStringLiteral("nameArea"))) {
            area->setProperty("selected", isSelected);
            area->setAccessibleDescription(isSelected ? QStringLiteral("선택됨") : QString());
        }
    }
    // Refreshed together with the rows, since the delete button acts on the selected layer.
    delete_->setEnabled(store_->selectedImageLayer() != nullptr);
}

// The index counts from the bottom of the stack, as in the project's list; with count it decides
// which of the two move buttons can work.
QWidget* LayerPanel::makeRow(const ImageLayer& layer, std::size_t index, std::size_t count) {
    // Handlers capture this copy of the id and not the layer, because the layer list can change
    // while the row exists.
    const Uuid id = layer.id;
    const QString name = toQString(layer.name);
    auto* row = new LayerRow(*this, id, listHost_);
    row->setObjectName(QStringLiteral("layerRow"));
    row->setProperty(kLayerIDProperty, toQString(id.toString()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    line->setSpacing(3);
    const QSize buttonSize(24, 26);

    auto* eye = iconButton(layer.isVisible ? "eye" : "eye.slash", QStringLiteral("레이어 표시/숨기기"),
                           name + QStringLiteral(" 표시 또는 숨기기"), buttonSize, row);
    eye->setProperty("shown", layer.isVisible);
    connect(eye, &QToolButton::clicked, this, [this, id] {
        commitRename();
        store_->toggleImageLayerVisibility(id);
    });
    line->addWidget(eye);

    auto* area = new NameArea(row);
    area->setObjectName(QStringLiteral("nameArea"));
    area->setMinimumHeight(26);
    area->setAccessibleName(name + QStringLiteral(" 레이어 선택"));
    area->setToolTip(QString::fromUtf8(kStyleHelp));
    area->onPress = [this, id] { selectLayer(id); };
    area->onDoubleClick = [this, id] { styleAction(id); };
    auto* areaLine = new QHBoxLayout(area);
    areaLine->setContentsMargins(0, 0, 0, 0);
    areaLine->setSpacing(6);
    if (layer.textRecipe) {
        auto* text = iconButton("textformat", QStringLiteral("텍스트 편집"), name + QStringLiteral(" 텍스트 편집"), QSize(24, 24), area);
        text->setObjectName(QStringLiteral("editText"));
        connect(text, &QToolButton::clicked, this, [this, id] {
            commitRename();
            store_->focusTextLayer(id);
        });
        areaLine->addWidget(text);
    }
    areaLine->addWidget(makeNameField(id, layer.name, false, area), 1);
    areaLine->addSpacing(4);
    QLabel* opacity = studioLabel(percentText(layer.opacity), 12.5, QFont::Normal, StudioPalette::mutedText(), area);
    opacity->setObjectName(QStringLiteral("opacity"));
    // A press on the percentage goes through to the name area and selects the layer like a press
    // beside it.
    opacity->setAttribute(Qt::WA_TransparentForMouseEvents);
    areaLine->addWidget(opacity);
    line->addWidget(area, 1);

    auto* up = iconButton("chevron.up", QStringLiteral("레이어 올리기"), name + QStringLiteral(" 레이어 올리기"), buttonSize, row);
    // With three layers the top one has index 2, and 2 + 1 < 3 is false, so it cannot go up; index
    // 0 cannot go down.
    up->setEnabled(index + 1 < count);
    connect(up, &QToolButton::clicked, this, [this, id] {
        commitRename();
        store_->moveImageLayer(id, +1);
    });
    auto* down = iconButton("chevron.down", QStringLiteral("레이어 내리기"), name + QStringLiteral(" 레이어 내리기"), buttonSize, row);
    down->setEnabled(index > 0);
    connect(down, &QToolButton::clicked, this, [this, id] {
        commitRename();
        store_->moveImageLayer(id, -1);
    });
    auto* remove = iconButton("minus", QStringLiteral("레이어 삭제"), name + QStringLiteral(" 레이어 삭제"), buttonSize, row);
    connect(remove, &QToolButton::clicked, this, [this, id] {
        commitRename();
        store_->deleteImageLayer(id);
    });
    for (QToolButton* b : {up, down, remove}) line->addWidget(b);
    return row;
}

// Makes the field for the item being renamed and a plain label for the others. The caller places
// the result, so layers and clips share one rename path.
QWidget* LayerPanel::makeNameField(const Uuid& id, const std::string& name, bool clip, QWidget* parent) {
    if (editingNameID_ == id) {
        // Filled from the draft and not from the stored name, so that text typed so far survives a
        // rebuild in the middle of a rename.
        auto* field = new RenameField(toQString(draftName_), parent);
        field->setObjectName(QStringLiteral("renameField"));
        field->setPlaceholderText(clip ? QStringLiteral("클립 이름") : QStringLiteral("레이어 이름"));
        field->setFrame(false);
        field->setFont(studioFont(13));
        field->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(255,255,255,20); color: rgb(230,230,230); "
                                            "padding-top: 3px; padding-bottom: 3px; }"));
        // textEdited reports changes by the user alone, so setting the text from code does not
        // touch the draft.
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { draftName_ = text.toStdString(); });
        // This can fire twice, for Return and again for the loss of focus; the second call finds
        // no rename open and returns.
        connect(field, &QLineEdit::editingFinished, this, [this] { commitRename(); });
        field->onEscape = [this] { cancelRename(); };
        editor_ = field;
        return field;
    }
    auto* label = new NameLabel(toQString(name), parent);
    label->setObjectName(QStringLiteral("name"));
    // A name that contains markup is shown as typed and not rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(studioFont(13));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StudioPalette::primaryText());
    label->setPalette(palette);
    label->setToolTip(QStringLiteral("두 번 클릭하여 이름 변경"));
    // An explicit minimum replaces the label's own, which is the width of the whole text; a long
    // name is cut instead of widening the row.
    label->setMinimumWidth(20);
    label->onDoubleClick = [this, id, name, clip] { startRename(id, name, clip); };
    return label;
}

// Collects the distinct pairs of kind and track among the visible clips, then sorts them with
// video first and by track within a kind: clips on A1, V2 and V1 give V1, V2, A1.
std::vector<TimelineTrackKey> LayerPanel::lanes(const StudioStore& store) {
    std::vector<TimelineTrackKey> keys;
    for (const TimelineClip& clip : store.visibleTimelineClips()) {
        const TimelineTrackKey key{store.project->mediaRole(clip), clip.track};
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(), [](const TimelineTrackKey& a, const TimelineTrackKey& b) {
        const bool aVideo = a.kind == TimelineMediaRole::video, bVideo = b.kind == TimelineMediaRole::video;
        return aVideo != bVideo ? aVideo : a.index < b.index;
    });
    return keys;
}

// What the rows show, the clip levels aside; equal signatures need no new rows, so an edit of
// anything else (an adjustment slider's drag, say) leaves the rows as they are.
std::string LayerPanel::listSignature() const {
    const StudioProject& p = *store_->project;
    std::string signature = std::string(toString(p.workspace));
    if (!usesTimeline(p.workspace)) {
        // Opacity enters as the text shown, so going from 0.755 to 0.759 stays at 75% and keeps
        // the rows. Applied edits are left out, because their panels follow the project
        // themselves.
        for (const ImageLayer& layer : p.layers)
            signature += "|" + layer.id.toString() + layer.name + (layer.isVisible ? "v" : "h") + (layer.textRecipe ? "t" : "") +
                         percentText(layer.opacity).toStdString();
        return signature;
    }
    signature += p.clips.empty() ? "0" : "1";
    // Part of the signature because the selected clip's row carries extra controls.
    if (const std::optional<Uuid> selected = *store_->selectedClip) signature += selected->toString();
    for (const TimelineClip& clip : p.clips) {
        char numbers[64];
        // Two decimals, as in the displayed range: start 1.5, duration 2.25 on track 0 begins
        // "1.50/2.25/0/" and ends with the role's number. A start moving from 1.501 to 1.502
        // leaves the text equal.
        std::snprintf(numbers, sizeof numbers, "%.2f/%.2f/%lld/%d", clip.start, clip.duration,
                      static_cast<long long>(clip.track), static_cast<int>(p.mediaRole(clip)));
        // The presence of keyframes decides between slider and marker in the selected row, so
        // gaining the first or losing the last one calls for new rows.
        signature += "|" + clip.id.toString() + clip.name + numbers + (clip.keyframes.empty() ? "" : "k");
    }
    return signature;
}

void LayerPanel::addClipList() {
    const StudioProject& p = *store_->project;
    empty_->setText(QStringLiteral("클립 없음"));
    empty_->setVisible(p.clips.empty());
    for (const TimelineTrackKey& lane : lanes(*store_)) {
        QLabel* header = studioLabel(laneTitle(lane), 12.5, QFont::DemiBold, StudioPalette::mutedText(), listHost_);
        header->setObjectName(QStringLiteral("laneHeader"));
        header->setContentsMargins(10, 8, 10, 2);
        list_->insertWidget(list_->count() - 1, header);
        // Headers are kept with the clip rows so that the next rebuild removes them too.
        rows_.push_back(header);
        // Pointers into the project's own list; they stay valid because building the rows does not
        // write to the project.
        std::vector<const TimelineClip*> clips;
        for (const TimelineClip& clip : p.clips)
            if (p.mediaRole(clip) == lane.kind && clip.track == lane.index) clips.push_back(&clip);
        // Stable, so clips that start at the same time keep their order in the project.
        std::stable_sort(clips.begin(), clips.end(),
                         [](const TimelineClip* a, const TimelineClip* b) { return a->start < b->start; });
        for (const TimelineClip* clip : clips) {
            QWidget* r = makeClipRow(*clip, lane.kind);
            list_->insertWidget(list_->count() - 1, r);
            rows_.push_back(r);
        }
    }
}

// Builds the line with symbol, name and time range, and for the selected clip adds the track
// controls and either a level slider or the keyframe marker.
QWidget* LayerPanel::makeClipRow(const TimelineClip& clip, TimelineMediaRole role) {
    const Uuid id = clip.id;
    const bool selected = *store_->selectedClip == id;
    auto* row = new QFrame(listHost_);
    row->setObjectName(QStringLiteral("clipRow"));
    row->setProperty(kClipIDProperty, toQString(id.toString()));
    row->setStyleSheet(selected ? QStringLiteral("QFrame#clipRow { background: rgba(255,255,255,18); }")
                                : QStringLiteral("QFrame#clipRow { background: transparent; }"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto* line = new NameArea(row);
    line->setObjectName(QStringLiteral("clipLine"));
    // Selecting a clip does not commit an open rename directly, unlike selectLayer.
    line->onPress = [this, id] { selectClip(id); };
    line->setContextMenuPolicy(Qt::CustomContextMenu);
    const std::string name = clip.name;
    // The id and name are captured as copies, so the menu does not depend on the clip that the row
    // was built from.
    connect(line, &QWidget::customContextMenuRequested, line, [this, line, id, name](const QPoint& at) {
        auto* menu = new QMenu(line);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(menu->addAction(QStringLiteral("이름 변경")), &QAction::triggered, this,
                [this, id, name] { startRename(id, name, true); });
        menu->popup(line->mapToGlobal(at));
    });
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(6);
    auto* symbol = new QLabel(line);
    symbol->setObjectName(QStringLiteral("clipSymbol"));
    symbol->setProperty("symbol", role == TimelineMediaRole::audio ? QStringLiteral("waveform") : QStringLiteral("film"));
    symbol->setPixmap((role == TimelineMediaRole::audio ? symbolIcon("waveform") : symbolIcon("film")).pixmap(14, 14));
    lineLayout->addWidget(symbol);
    lineLayout->addWidget(makeNameField(id, clip.name, true, line), 1);
    lineLayout->addSpacing(4);
    QLabel* range = studioLabel(timeRangeText(clip.start, clip.duration), 12, QFont::Normal, StudioPalette::mutedText(), line);
    range->setObjectName(QStringLiteral("clipRange"));
    range->setAttribute(Qt::WA_TransparentForMouseEvents);
    lineLayout->addWidget(range);
    column->addWidget(line);

    if (selected) {
        column->addWidget(new TimelineTrackControlView(store_, id, row));
        const bool sound = role == TimelineMediaRole::audio;
        // Volume gets its slider with or without keyframes; opacity gets one only while the clip
        // has none.
        if (sound || clip.keyframes.empty()) {
            column->addWidget(makeLevelRow(clip, sound, row));
        } else {
            // Opacity follows the clip's motion keyframes here; the marker only says so.
            auto* marker = new QWidget(row);
            marker->setObjectName(QStringLiteral("keyframedOpacity"));
            marker->setToolTip(QStringLiteral("클립 키프레임으로 조절"));
            auto* markerLine = new QHBoxLayout(marker);
            markerLine->setContentsMargins(0, 0, 0, 0);
            markerLine->setSpacing(6);
            auto* diamond = new QLabel(marker);
            diamond->setPixmap(symbolIcon("diamond").pixmap(12, 12));
            markerLine->addWidget(diamond);
            markerLine->addWidget(studioLabel(QStringLiteral("불투명도"), 12.5, QFont::Normal, StudioPalette::mutedText(), marker));
            markerLine->addStretch(1);
            column->addWidget(marker);
        }
    }
    return row;
}

// Only the selected clip's row asks for this, so one pair of members, level_ and levelText_, is
// enough to reach the slider later.
QWidget* LayerPanel::makeLevelRow(const TimelineClip& clip, bool volume, QWidget* parent) {
    auto* levelRow = new QWidget(parent);
    levelRow->setObjectName(QStringLiteral("levelRow"));
    auto* line = new QHBoxLayout(levelRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const QString label = volume ? QStringLiteral("음량") : QStringLiteral("불투명도");
    line->addWidget(studioLabel(label, 12.5, QFont::Normal, StudioPalette::primaryText(), levelRow));
    // The upper bound also records what the slider controls: 2 for volume, 1 for opacity.
    // updateLevel tells them apart by it, so the two bounds must stay on different sides of that
    // test.
    level_ = new ContinuousSlider(0, volume ? 2 : 1, levelRow);
    level_->setObjectName(QStringLiteral("level"));
    level_->setAccessibleName(label);
    // Set before onValue is attached, so filling the slider cannot write to the store.
    level_->setValue(volume ? clip.volume : clip.opacity);
    const Uuid id = clip.id;
    level_->onValue = [this, id, volume](double value) { writeLevel(id, volume, value); };
    // Begin and finish must stay paired: the values written between them belong to one editing
    // gesture of the store.
    level_->onEditingChanged = [this](bool began) {
        if (began) store_->beginEditing();
        else store_->finishSliderEditing();
    };
    line->addWidget(level_, 1);
    levelText_ = studioLabel(percentText(level_->value()), 12.5, QFont::Normal, StudioPalette::mutedText(), levelRow);
    levelText_->setObjectName(QStringLiteral("levelPercent"));
    // A fixed width keeps the slider from changing its length as the text goes from "5%" to
    // "100%".
    levelText_->setFixedWidth(38);
    levelText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(levelText_);
    return levelRow;
}

// Edits a copy of the project and hands it to the store. The resulting project signal finds an
// equal signature and ends in updateLevel, so the slider being dragged is not replaced by its own
// writes.
void LayerPanel::writeLevel(const Uuid& clipID, bool volume, double value) {
    StudioProject edited = *store_->project;
    const std::optional<std::size_t> index = indexOfID(edited.clips, clipID);
    // The clip may have gone since the row was built; then nothing is written.
    if (!index) return;
    TimelineClip& clip = edited.clips.mutableAt(*index);
    (volume ? clip.volume : clip.opacity) = value;
    store_->applyDocumentEdit(std::move(edited));
}

void LayerPanel::updateLevel() {
    if (!level_ || !*store_->selectedClip) return;
    const TimelineClip* clip = findByID(store_->project->clips, *store_->selectedClip);
    // The kind follows from the slider's range: 2 means volume, 1 means opacity.
    const bool volume = level_->upper() > 1;
    const double value = clip ? (volume ? clip->volume : clip->opacity) : 1;
    // During a drag the handle belongs to the pointer and is left alone; the percentage still
    // follows the stored value. A clip that is not found counts as 1, which reads 100%.
    if (!level_->isDragActive()) level_->setValue(value);
    levelText_->setText(percentText(value));
}

void LayerPanel::selectClip(const Uuid& clipID) {
    const TimelineClip* clip = findByID(store_->project->clips, std::optional<Uuid>(clipID));
    if (!clip) return;
    // Read before the selection is set, because that assignment runs subscribers, and the clip
    // pointer need not be valid after them.
    const double start = clip->start, end = clip->start + clip->duration;
    const Uuid assetID = clip->assetID;
    store_->selectedClip = clipID;
    store_->selectedAsset = assetID;
    EditorTransport& transport = store_->editorTransport();
    const double playhead = transport.currentTime();
    // The end is exclusive: for a clip from 1.5 to 3.75 s a playhead at 2.0 stays, while one at
    // 3.75 is moved to 1.5.
    if (playhead < start || playhead >= end) transport.seek(start, true);
}

void LayerPanel::selectLayer(const Uuid& layerID) {
    // Before the selection, so the rename ends while its own layer is still the selected one.
    commitRename();
    store_->selectImageLayer(layerID);
}

void LayerPanel::styleAction(const Uuid& layerID) {
    commitRename();
    // Looked up after the commit, since storing the name can replace the layer list and leave an
    // earlier pointer dangling.
    const ImageLayer* layer = findByID(store_->project->layers, std::optional<Uuid>(layerID));
    if (!layer) return;
    if (layer->textRecipe) {
        // A text layer's look is edited in the inspector's caption tab.
        store_->focusTextLayer(layerID);
        return;
    }
    openStyleEditor(layerID);
}

LayerStyleEditor* LayerPanel::openStyleEditor(const Uuid& layerID) {
    store_->selectImageLayer(layerID);
    return LayerStyleEditor::present(store_, layerID, window());
}


AppliedLayerEditsPanel* LayerPanel::appliedEdits(const Uuid& layerID) const {
    const QString id = toQString(layerID.toString());
    // Relies on rows and panels having been added in pairs. In a timeline workspace there are no
    // panels, the loop does not run and the result is null.
    for (std::size_t i = 0; i < rows_.size() && i < appliedPanels_.size(); ++i)
        if (rows_[i]->property(kLayerIDProperty).toString() == id) return appliedPanels_[i];
    return nullptr;
}

void LayerPanel::startRename(const Uuid& id, const std::string& name, bool clip) {
    // Ends a rename already open elsewhere, since the members hold just one. That happens even if
    // the item asked for turns out to be gone and no new rename starts.
    commitRename();
    if (clip) {
        if (!findByID(store_->project->clips, std::optional<Uuid>(id))) return;
        // The selection comes before editingNameID_ is set: its signals may rebuild the rows, and
        // the field should first appear in the rebuild at the end.
        selectClip(id);
    } else {
        if (!row(id)) return;
        store_->selectImageLayer(id);
    }
    editingNameID_ = id;
    editingClipName_ = clip;
    draftName_ = name;
    rebuild();
}

// Stores the typed name and closes the rename. Safe to call at any time: without an open rename it
// does nothing, which lets the actions call it without checking.
void LayerPanel::commitRename() {
    if (!editingNameID_) return;
    const Uuid id = *editingNameID_;
    // There may be no field, as after a switch to a workspace that does not list the item; the
    // draft then still holds what was typed.
    const std::string typed = editor_ ? editor_->text().toStdString() : draftName_;
    const bool clip = editingClipName_;
    // Reset before the store is called, because the rename signals a project change and the
    // rebuild it causes would otherwise create the field again. It also turns a nested call into a
    // no-op.
    editingNameID_.reset();
    // Losing the focus while the row is taken down must not emit editingFinished again.
    if (editor_) editor_->blockSignals(true);
    store_->renameLayerOrClip(id, typed, clip);
    // An unchanged or refused name leaves the project as it was, so the field is taken down here.
    if (editor_) rebuild();
}

void LayerPanel::cancelRename() {
    if (!editingNameID_) return;
    // With the id gone the rebuild makes a plain label from the stored name. The draft is left
    // behind, and startRename overwrites it next time.
    editingNameID_.reset();
    rebuild();
}

QMenu* LayerPanel::makeRowMenu(const Uuid& layerID, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    const ImageLayer* layer = nullptr;
    for (const ImageLayer& l : store_->project->layers)
        if (l.id == layerID) {
            layer = &l;
            break;
        }
    // A layer that has gone gives an empty menu and not null, so callers can use the result
    // unchecked.
    if (!layer) return menu;
    // Copied, because the layer pointer need not be valid by the time an item is chosen.
    const std::string name = layer->name;
    const bool visible = layer->isVisible;

    if (layer->textRecipe) {
        connect(menu->addAction(QStringLiteral("텍스트 편집…")), &QAction::triggered, this, [this, layerID] {
            commitRename();
            store_->focusTextLayer(layerID);
        });
    }
    connect(menu->addAction(QStringLiteral("이름 변경")), &QAction::triggered, this,
            [this, layerID, name] { startRename(layerID, name, false); });
    connect(menu->addAction(QStringLiteral("레이어 복제")), &QAction::triggered, this, [this, layerID] {
        commitRename();
        store_->duplicateImageLayer(layerID);
    });
    connect(menu->addAction(QStringLiteral("레이어 스타일…")), &QAction::triggered, this, [this, layerID] {
        commitRename();
        openStyleEditor(layerID);
    });
    PhotoAdjustmentClipboardActions(store_, layerID).append(*menu);
    menu->addSeparator();
    // The step is worked out when the item runs, from the stack of that moment.
    auto moveTo = [this, layerID](bool front) {
        commitRename();
        // Read after the commit, which may have changed the list, so index and size belong to the
        // same stack.
        const CowList<ImageLayer>& layers = store_->project->layers;
        std::size_t index = 0;
        while (index < layers.size() && layers[index].id != layerID) ++index;
        if (index == layers.size()) return;
        // The number of places to move, upwards positive: among four layers the one at index 1
        // gets 4 - 1 - 1 = 2 to the front and -1 to the back. A layer already at that end gets 0.
        const int step = front ? static_cast<int>(layers.size() - 1 - index) : -static_cast<int>(index);
        store_->moveImageLayer(layerID, step);
    };
    connect(menu->addAction(QStringLiteral("맨 앞으로")), &QAction::triggered, this, [moveTo] { moveTo(true); });
    connect(menu->addAction(QStringLiteral("맨 뒤로")), &QAction::triggered, this, [moveTo] { moveTo(false); });
    // The wording is fixed when the menu opens, while the action toggles whatever state the layer
    // has when it runs.
    connect(menu->addAction(visible ? QStringLiteral("숨기기") : QStringLiteral("표시")), &QAction::triggered, this,
            [this, layerID] {
                commitRename();
                store_->toggleImageLayerVisibility(layerID);
            });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("레이어 삭제")), &QAction::triggered, this, [this, layerID] {
        commitRename();
        store_->deleteImageLayer(layerID);
    });
    return menu;
}

void LayerPanel::dropText(const QString& text, const Uuid& targetID) {
    const QString prefix = QString::fromUtf8(kDragPrefix);
    // Rows accept drops of other text too; those end here, as does a payload whose id cannot be
    // read.
    if (!text.startsWith(prefix)) return;
    const std::optional<Uuid> dragged = Uuid::parse(text.mid(prefix.size()).toStdString());
    if (!dragged) return;
    // Placed after the checks, so a drop that is not a layer leaves an open rename untouched.
    commitRename();
    store_->moveImageLayerAbove(*dragged, targetID);
}

}  // namespace kavri
