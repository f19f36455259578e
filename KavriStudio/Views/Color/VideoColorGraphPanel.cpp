/*
 * Shows the color graph of the selected clip as cards and wires and lets the user edit it. The
 * panel answers its store signals by building a new body instead of patching widgets, while the
 * canvas paints from a copy of the graph and hands pointer input back to the panel. Lasting edits
 * go through the store; a drag, a rename and a pending connection live in the panel's interaction
 * state and are dropped when the clip, session or workspace changes. Painting and hit testing
 * share the static geometry functions. The name field, used on a card and in the node details,
 * edits a draft that is committed when editing ends.
 */
#include "VideoColorGraphPanel.hpp"

#include "ColorNodePreviewControlView.hpp"

#include <QAccessible>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ColorWheelEditor.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreColorGraph.hpp"

namespace kavri {

namespace {

constexpr const char* kNoMoveTip = "직렬로 이어진 보정 노드만 순서를 바꿀 수 있습니다.";

QColor lightGrey(double opacity = 1) { return QColor::fromRgbF(0.7f, 0.7f, 0.7f, static_cast<float>(opacity)); }
QColor cardGrey() { return StudioPalette::grey(0.105); }

// Returns a pointer into the graph's own node list, so it holds only until that list changes. A
// null graph and an unknown id both give null, which lets callers pass selectedClipColorGraph()
// unchecked.
const VideoColorNode* nodeIn(const VideoColorGraph* graph, const Uuid& id) {
    if (!graph) return nullptr;
    for (const VideoColorNode& node : graph->nodes)
        if (node.id == id) return &node;
    return nullptr;
}

QString kindTitle(VideoColorNodeKind kind) { return toQString(displayName(kind)); }

QFont interfaceFont(double points, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// The sign is written for positive values and zero too: 0.5 gives "+0.50 EV", 0 gives "+0.00 EV".
// snprintf cuts off whatever does not fit the 32 bytes.
QString exposureText(double exposure) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f EV", exposure);
    return QString::fromLatin1(text);
}

}  // namespace

// ---- the name field ----

VideoColorNodeNameField::VideoColorNodeNameField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette p = palette();
    // With a clear base the card shows through the field, which is why drawCard leaves out the
    // painted name while a rename field is up.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, StudioPalette::primaryText());
    setPalette(p);
    setFont(interfaceFont(13.5, QFont::Medium));
    setAccessibleName(QStringLiteral("노드 이름"));
}

// The registration goes first so that the store's editors can no longer call into a field that is
// being destroyed. The text still held in a draft is then committed while the line edit exists.
VideoColorNodeNameField::~VideoColorNodeNameField() {
    registration_.reset();
    finishEditing();
}

// Points the field at a node and may be called again for the same or another one. A draft
// belonging to a different target is committed to that old target before anything is replaced, and
// its finish notice still goes to the old callback, because onFinish_ is only exchanged further
// down.
void VideoColorNodeNameField::configure(const std::shared_ptr<StudioStore>& store, const VideoColorNode& node,
                                        std::function<void()> onFinish) {
    const std::optional<VideoColorNodeTarget> target = videoColorNodeTarget(*store, node.id);
    if (draft_ && (!target || draft_->target != *target)) {
        finishEditing();
        draft_.reset();
    }
    if (store_.lock() != store) {
        store_ = store;
        // Registers only when the store differs from the one held, so repeated calls for one store
        // keep a single registration. The callback lets outside code end the editing here.
        registration_ = ColorNodeNameEditors::add(*store, [this] {
            if (!editing_) return;
            // Cleared before clearFocus(), so the focus-out handler sees that editing is over and
            // does not commit a second time.
            editing_ = false;
            finishEditing();
            clearFocus();
        });
    }
    // Target and callback are taken over even when the next check keeps the typed text, so a later
    // finish reports to the newest caller.
    nameTarget_ = target;
    onFinish_ = std::move(onFinish);
    if (draft_ && (editing_ || text() != displayedName_)) return;  // never overwrite typing
    setText(toQString(node.name));
    displayedName_ = toQString(node.name);
    draft_ = colorNodeNameDraft(*store, node.id);
}

// Makes sure a draft exists once typing starts, since finishEditing() does nothing without one. A
// draft already held is kept, and a new one is taken only while the target is still current.
void VideoColorNodeNameField::beginEditing() {
    editing_ = true;
    auto store = store_.lock();
    if (!draft_ && store && nameTarget_ && isCurrentColorNodeTarget(*store, *nameTarget_))
        draft_ = colorNodeNameDraft(*store, nameTarget_->nodeID);
}

// Commits the draft under the given name, or under the field's text when none is given, then shows
// what the store really holds. The finishing_ flag turns a nested call into a no-op. If the store
// is gone, nothing is committed but the finish notice is still sent.
void VideoColorNodeNameField::finishEditing(std::optional<QString> name) {
    // The commit may rebuild the views around the field, which can end its editing again.
    if (!draft_ || finishing_) return;
    finishing_ = true;
    draft_->name = Text((name ? *name : text()).toStdString());
    if (auto store = store_.lock()) {
        // A copy is handed over because the commit can re-enter this field through configure(),
        // which may reset draft_.
        const VideoColorNodeNameDraft handed = *draft_;
        (void)commitColorNodeNameDraft(*store, handed);
        // The name is read back from the clip and node the draft was made for, not from the
        // current selection. The name shown before stays as the fallback when that node cannot be
        // found.
        QString shown = displayedName_;
        for (const TimelineClip& clip : store->project->clips)
            if (clip.id == handed.target.clipID && clip.colorGraph)
                if (const VideoColorNode* node = nodeIn(&*clip.colorGraph, handed.target.nodeID)) shown = toQString(node->name);
        setText(shown);
        // Taken from text() and not from the string just set, so configure() compares like with
        // like when it checks for unsaved typing.
        displayedName_ = text();
        draft_.reset();
        // A fresh draft is taken only if no cancellation has happened since the old one was made
        // and its target is still current. Otherwise the field stays without a draft until
        // beginEditing() or configure() supplies one.
        if (handed.cancellationRevision == *store->editingCancellationRevision &&
            isCurrentColorNodeTarget(*store, handed.target))
            draft_ = colorNodeNameDraft(*store, handed.target.nodeID);
    }
    finishing_ = false;
    notifyFinished();
}

// Runs the finish callback on a later turn of the event loop, because it may rebuild the panel and
// remove this field while one of its handlers is still running.
void VideoColorNodeNameField::notifyFinished() {
    QPointer<VideoColorNodeNameField> self(this);
    // The callback is copied into the timer, so it runs even if the field has been destroyed by
    // then. It is skipped only when the field is alive and being edited again.
    QTimer::singleShot(0, [self, finish = onFinish_] {
        if (self && self->editing_) return;
        if (finish) finish();
    });
}

void VideoColorNodeNameField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return commits directly. The flag is cleared first so that the focus loss below does not
        // commit again.
        editing_ = false;
        finishEditing();
        clearFocus();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape puts back the last shown name and commits nothing here. The draft remains, so a
        // later finishEditing(), for example from the destructor, carries the restored name and
        // not the discarded one.
        setText(displayedName_);
        editing_ = false;
        clearFocus();
        notifyFinished();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void VideoColorNodeNameField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    beginEditing();
}

// Leaving the field commits, unless Return, Escape or the registered callback has already ended
// the editing and cleared the flag.
void VideoColorNodeNameField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!editing_) return;
    editing_ = false;
    finishEditing();
}

// Takes the keyboard focus once, on the first show after autofocus was requested. Later shows
// leave the focus alone.
void VideoColorNodeNameField::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    if (!shouldAutofocus_) return;
    shouldAutofocus_ = false;
    QPointer<VideoColorNodeNameField> self(this);
    // The focus is taken on a later event loop turn, when the field may have been deleted or the
    // selection may have moved, so everything is checked again. The focus is left where it is
    // unless the draft's node is still current and selected.
    QTimer::singleShot(0, [self] {
        if (!self || !self->draft_) return;
        auto store = self->store_.lock();
        if (!store || !isCurrentColorNodeTarget(*store, self->draft_->target)) return;
        const VideoColorNode* selected = store->selectedVideoColorNode();
        if (!selected || selected->id != self->draft_->target.nodeID) return;
        self->setFocus(Qt::OtherFocusReason);
        // With the whole name selected, the first key typed replaces it.
        self->selectAll();
        self->beginEditing();
    });
}

// ---- the node details ----

VideoColorNodeDetails::VideoColorNodeDetails(std::shared_ptr<StudioStore> store, VideoColorNode node, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), node_(std::move(node)) {
    setObjectName(QStringLiteral("colorNodeDetails"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    nameField_ = new VideoColorNodeNameField(this);
    // No finish callback is needed here; notifyFinished() skips an empty one.
    nameField_->configure(store_, node_, {});
    row->addWidget(nameField_, 1);
    if (node_.kind == VideoColorNodeKind::correction) {
        maskButton_ = new QPushButton(node_.mask ? QStringLiteral("마스크 편집") : QStringLiteral("영역 마스크"), this);
        maskButton_->setFlat(true);
        QObject::connect(maskButton_, &QPushButton::clicked, this, [this] { store_->editColorNodeMask(node_.id); });
        row->addWidget(maskButton_);
    }
    column->addLayout(row);
    // Only parallel nodes mix several inputs by weight, so the other kinds end here without
    // sliders.
    if (node_.kind != VideoColorNodeKind::parallel) return;
    const VideoColorGraph* graph = store_->selectedClipColorGraph();
    for (std::size_t i = 0; i < node_.inputs.size(); ++i) {
        // Slider titles come from the source nodes in the live graph at construction time. A
        // source that is not found gets a general title, but its slider is still made so that
        // slider i keeps matching input i.
        const VideoColorNode* from = nodeIn(graph, node_.inputs[i].nodeID);
        const QString title = from ? toQString(from->name) : QStringLiteral("입력");
        auto* slider = new ColorNumericSlider(store_, title,
                                              ColorValueBinding{[this, i] { return weight(i); },
                                                                [this, i](double v) { setWeight(i, v); }},
                                              0, 1, QString(), false, QString(), this);
        slider->setObjectName(QStringLiteral("weight%1").arg(i));
        sliders_.push_back(slider);
        column->addWidget(slider);
    }
}

// Prefers the live graph. The copy taken at construction answers when the node or that input is no
// longer there, and 0 when the copy has no such input either.
double VideoColorNodeDetails::weight(std::size_t index) const {
    const VideoColorNode* live = nodeIn(store_->selectedClipColorGraph(), node_.id);
    if (live && index < live->inputs.size()) return live->inputs[index].weight;
    return index < node_.inputs.size() ? node_.inputs[index].weight : 0;
}

void VideoColorNodeDetails::setWeight(std::size_t index, double value) {
    // NaN is handled apart because std::clamp would pass it through. Other values are limited to
    // 0…1, so 1.7 becomes 1 and −0.2 becomes 0.
    const double limited = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
    commitSelectedClipColorGraph(*store_, [&](VideoColorGraph& graph) {
        updateNode(graph, node_.id, [&](VideoColorNode& n) {
            // The index was fixed when the slider was made, and the live node may have fewer
            // inputs by now.
            if (index < n.inputs.size()) n.inputs[index].weight = limited;
        });
    });
}

// ---- the canvas ----

// Draws the cards and wires of the panel's graph and turns pointer input into the panel's actions.
class VideoColorGraphCanvas : public QWidget {
public:
    // Takes its own copy of the graph, so painting and hit testing do not depend on pointers into
    // the store. The panel makes a new canvas on every rebuild, which is how a changed graph gets
    // here.
    VideoColorGraphCanvas(VideoColorGraphPanel* panel, std::shared_ptr<StudioStore> store, VideoColorGraph graph,
                          QWidget* parent)
        : QWidget(parent), panel_(panel), store_(std::move(store)), graph_(std::move(graph)) {
        setObjectName(QStringLiteral("colorGraphCanvas"));
        // Without tracking, move events arrive only while a button is held, which is what the drag
        // logic expects.
        setMouseTracking(false);
        // The size is fixed here for the life of the canvas. A drag only repaints it; the rebuild
        // after the drag creates a canvas that fits the new positions.
        const QSizeF size = VideoColorGraphPanel::canvasSize(graph_, panel_->interaction());
        setFixedSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
    }

    const VideoColorGraph& graph() const { return graph_; }
    VideoColorNodeNameField* renameField() const { return renameField_; }

    // Puts a name field over the card being renamed, if that node is in this graph. The panel
    // calls it once per finished rebuild, so a canvas gets at most one field.
    void placeRenameField() {
        const auto& state = panel_->interaction();
        const VideoColorNode* node = state.renamingNode ? nodeIn(&graph_, *state.renamingNode) : nullptr;
        if (!node) return;
        renameField_ = new VideoColorNodeNameField(this);
        renameField_->setObjectName(QStringLiteral("cardNameField"));
        // The finish callback runs from a timer and can outlive this canvas and even the panel, so
        // it holds a guarded panel pointer and a copy of the id.
        QPointer<VideoColorGraphPanel> panel(panel_);
        const Uuid id = node->id;
        renameField_->configure(store_, *node, [panel, id] {
            if (panel) panel->cancelRenameOf(id);
        });
        // Must come before show(), because showEvent() reads the flag. The configure() call above
        // is needed as well, since the focus step gives up when there is no draft.
        renameField_->setAutofocus(true);
        const QPointF origin = VideoColorGraphPanel::cardOrigin(*node, state);
        renameField_->setGeometry(QRect(static_cast<int>(origin.x()) + 8, static_cast<int>(origin.y()) + 24,
                                        static_cast<int>(VideoColorGraphPanel::kCardWidth) - 16, 22));
        renameField_->show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& state = panel_->interaction();
        painter.setPen(QPen(lightGrey(graph_.isEnabled ? 0.65 : 0.3), 1.25));
        painter.setBrush(Qt::NoBrush);
        // Wires are painted first so that the cards cover them. They are dimmed when the whole
        // graph is switched off.
        for (const auto& wire : VideoColorGraphPanel::wires(graph_, state)) {
            QPainterPath path(wire.start);
            path.cubicTo(wire.control1, wire.control2, wire.end);
            painter.drawPath(path);
        }
        const VideoColorNode* selected = store_->selectedVideoColorNode();
        // Cards are painted in list order, so a later node lies on top. Both hit tests walk the
        // list backwards to pick the card the user sees in front.
        for (const VideoColorNode& node : graph_.nodes) drawCard(painter, node, selected && selected->id == node.id);
    }

    // Records either a port action or a pressed card, never both; the work itself is done on
    // release. All ports of all cards are tested before any card body, so a port wins even where
    // another card overlaps it.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        pressPosition_ = event->position();
        pressed_ = std::nullopt;
        portAction_ = {};
        const auto& state = panel_->interaction();
        // Ports lie over the card edges and take the click first.
        for (auto it = graph_.nodes.rbegin(); it != graph_.nodes.rend(); ++it) {
            const Uuid id = it->id;
            if (auto out = VideoColorGraphPanel::outputPortRect(*it, state); out && out->contains(pressPosition_)) {
                portAction_ = [this, id] { panel_->clickOutputPort(id); };
                return;
            }
            const auto inputs = VideoColorGraphPanel::inputPortRects(*it, state);
            for (std::size_t i = 0; i < inputs.size(); ++i)
                if (inputs[i].contains(pressPosition_)) {
                    portAction_ = [this, id, i] { panel_->clickInputPort(id, i); };
                    return;
                }
        }
        pressed_ = cardAt(pressPosition_);
    }

    // Becomes a drag once the pointer is 5 units from the press: (3, 3) is about 4.2 and still a
    // click, (3, 4) is exactly 5 and starts one. From then on it stays a drag, even if the pointer
    // returns to where it began.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressed_) return;
        const QPointF delta = event->position() - pressPosition_;
        if (!dragged_ && std::hypot(delta.x(), delta.y()) < 5) return;
        dragged_ = true;
        // The offset is the whole way from the press point, not the step since the last event, so
        // the panel can replace its value instead of adding to it.
        panel_->updateDrag(*pressed_, QSizeF(delta.x(), delta.y()));
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        if (portAction_) {
            // Moved into a local and cleared first, so that no member has to be touched after the
            // call.
            auto action = std::move(portAction_);
            portAction_ = {};
            action();  // may rebuild the panel and delete this canvas
            return;
        }
        if (!pressed_) return;
        const Uuid id = *pressed_;
        // The press state is cleared before the panel is called, because endDrag() and clickCard()
        // can both lead to a rebuild that replaces this canvas.
        pressed_ = std::nullopt;
        const QPointF delta = event->position() - pressPosition_;
        if (dragged_) {
            dragged_ = false;
            panel_->endDrag(id, QSizeF(delta.x(), delta.y()));
            return;
        }
        panel_->clickCard(id);
    }

    // Records no pressed card, so the release that ends a double click does not count as another
    // click.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (auto id = cardAt(event->position())) panel_->doubleClickCard(*id);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        const auto id = cardAt(event->pos());
        if (!id) return;
        // The menu has no parent, so a rebuild that deletes this canvas does not take the open
        // menu with it. It deletes itself on closing, and popup() returns at once.
        QPointer<QMenu> menu = panel_->makeCardMenu(*id, nullptr);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

private:
    // Finds the frontmost card under the point by going from the last painted to the first.
    // Positions include a running drag, as they do in painting.
    std::optional<Uuid> cardAt(QPointF point) const {
        const auto& state = panel_->interaction();
        for (auto it = graph_.nodes.rbegin(); it != graph_.nodes.rend(); ++it) {
            const QPointF origin = VideoColorGraphPanel::cardOrigin(*it, state);
            if (QRectF(origin, QSizeF(VideoColorGraphPanel::kCardWidth, VideoColorGraphPanel::kCardHeight)).contains(point))
                return it->id;
        }
        return std::nullopt;
    }

    void drawCard(QPainter& painter, const VideoColorNode& node, bool selected) {
        const auto& state = panel_->interaction();
        const QPointF origin = VideoColorGraphPanel::cardOrigin(node, state);
        const QRectF card(origin, QSizeF(VideoColorGraphPanel::kCardWidth, VideoColorGraphPanel::kCardHeight));
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected ? StudioPalette::white(0.085) : cardGrey());
        painter.drawRect(card);
        painter.setPen(QPen(selected ? StudioPalette::accent() : StudioPalette::white(0.16), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-unit inset keeps the one-unit border inside the card's rectangle instead of
        // straddling its edge.
        painter.drawRect(card.adjusted(0.5, 0.5, -0.5, -0.5));

        const QRectF content = card.adjusted(10, 10, -10, -10);
        painter.setPen(lightGrey());
        painter.setFont(interfaceFont(10));
        painter.drawText(QRectF(content.left(), content.top(), content.width(), 14), Qt::AlignLeft | Qt::AlignVCenter,
                         kindTitle(node.kind));
        // Marks in the title row are laid out from the right, and this value moves left as they
        // are placed. If the bypass label is 20 wide, the mask icon's right edge lies 25 from the
        // content's edge; without the label it sits at the edge itself.
        double right = content.right();
        if (!node.isEnabled) {
            const QString bypass = QStringLiteral("우회");
            const double w = QFontMetricsF(painter.font()).horizontalAdvance(bypass);
            painter.drawText(QRectF(right - w, content.top(), w, 14), Qt::AlignRight | Qt::AlignVCenter, bypass);
            right -= w + 5;
        }
        if (node.mask) symbolIcon("circle.lefthalf.filled").paint(&painter, QRect(int(right - 11), int(content.top()) + 1, 11, 11));

        // The painted name is left out only when the field really exists. During a rebuild, before
        // the field is placed, the name is still drawn.
        const bool renaming = state.renamingNode == node.id && renameField_;
        if (!renaming) {
            painter.setPen(StudioPalette::primaryText());
            painter.setFont(interfaceFont(13.5, QFont::Medium));
            const QString name = QFontMetricsF(painter.font()).elidedText(toQString(node.name), Qt::ElideRight, content.width());
            painter.drawText(QRectF(content.left(), content.top() + 19, content.width(), 20), Qt::AlignLeft | Qt::AlignVCenter, name);
        }
        // Corrections show their exposure and parallel nodes their input count; other kinds leave
        // this empty and get no third row.
        QString detail;
        QFont detailFont = interfaceFont(node.kind == VideoColorNodeKind::correction ? 11 : 10);
        if (node.kind == VideoColorNodeKind::correction) {
            detail = exposureText(node.adjustments.exposure);
            detailFont.setFamilies({QStringLiteral("monospace")});
            detailFont.setStyleHint(QFont::Monospace);
        } else if (node.kind == VideoColorNodeKind::parallel) {
            detail = QStringLiteral("입력 %1 · 가중 혼합").arg(node.inputs.size());
        }
        if (!detail.isEmpty()) {
            painter.setPen(lightGrey());
            painter.setFont(detailFont);
            painter.drawText(QRectF(content.left(), content.top() + 43, content.width(), 14), Qt::AlignLeft | Qt::AlignVCenter, detail);
        }

        // Ports.
        painter.setPen(Qt::NoPen);
        // The dots are 8 wide in the centre of larger rectangles that take the clicks. While a
        // connection is pending, every input is highlighted as a possible end, but only the chosen
        // output is.
        for (const QRectF& port : VideoColorGraphPanel::inputPortRects(node, state)) {
            painter.setBrush(state.connecting ? StudioPalette::accent() : lightGrey());
            painter.drawEllipse(QRectF(port.center() - QPointF(4, 4), QSizeF(8, 8)));
        }
        if (auto out = VideoColorGraphPanel::outputPortRect(node, state)) {
            painter.setBrush(state.connecting == node.id ? StudioPalette::accent() : lightGrey());
            painter.drawEllipse(QRectF(out->center() - QPointF(4, 4), QSizeF(8, 8)));
        }
    }

    VideoColorGraphPanel* panel_;
    std::shared_ptr<StudioStore> store_;
    // A snapshot from construction; only the selection and the interaction state are read live.
    VideoColorGraph graph_;
    // Owned by this canvas as a child widget, so it is destroyed, and commits its draft, together
    // with it.
    VideoColorNodeNameField* renameField_ = nullptr;
    QPointF pressPosition_;
    std::optional<Uuid> pressed_;
    bool dragged_ = false;
    std::function<void()> portAction_;
};

// ---- the panel ----

QPointF VideoColorGraphPanel::cardOrigin(const VideoColorNode& node, const Interaction& interaction) {
    double x = node.position.x + 20;
    double y = node.position.y - 80;
    if (interaction.dragging == node.id) {
        x += interaction.dragOffset.width();
        y += interaction.dragOffset.height();
    }
    return {std::max(x, 12.0), std::max(y, 10.0)};
}

// Covers the furthest card origin in each direction plus one card and a margin, and is never
// smaller than 720 × 180. The two maxima may come from different cards.
QSizeF VideoColorGraphPanel::canvasSize(const VideoColorGraph& graph, const Interaction& interaction) {
    double maxX = 0, maxY = 0;
    for (const VideoColorNode& node : graph.nodes) {
        const QPointF origin = cardOrigin(node, interaction);
        maxX = std::max(maxX, origin.x());
        maxY = std::max(maxY, origin.y());
    }
    return {std::max(maxX + kCardWidth + 50, 720.0), std::max(maxY + kCardHeight + 30, 180.0)};
}

// Returns the curves grouped by target node, in input order. An input whose source is not in the
// graph gives no wire, though it still counts in the spacing of the others.
std::vector<VideoColorGraphPanel::Wire> VideoColorGraphPanel::wires(const VideoColorGraph& graph,
                                                                    const Interaction& interaction) {
    std::vector<Wire> result;
    for (const VideoColorNode& target : graph.nodes) {
        const std::size_t n = target.inputs.size();
        const QPointF t = cardOrigin(target, interaction);
        for (std::size_t i = 0; i < n; ++i) {
            const VideoColorNode* source = nodeIn(&graph, target.inputs[i].nodeID);
            if (!source) continue;
            const QPointF s = cardOrigin(*source, interaction);
            const QPointF start(s.x() + kCardWidth, s.y() + kCardHeight * 0.5);
            // Ends are spread evenly down the left edge: a single input meets it at half height,
            // three inputs at a quarter, a half and three quarters.
            const QPointF end(t.x(), t.y() + kCardHeight * double(i + 1) / double(n + 1));
            // The control points lie half the horizontal distance away, but at least 40. A span of
            // 200 gives 100; a span of 20 gives 40, so short wires still bend. The absolute value
            // keeps the curve leaving to the right when the target lies further left.
            const double c = std::max(std::abs(end.x() - start.x()) * 0.5, 40.0);
            result.push_back({start, end, {start.x() + c, start.y()}, {end.x() - c, end.y()}});
        }
    }
    return result;
}

std::vector<QRectF> VideoColorGraphPanel::inputPortRects(const VideoColorNode& node, const Interaction& interaction) {
    std::vector<QRectF> ports;
    const std::size_t n = node.inputs.size();
    // Leaves before the row height is worked out, which divides by the count.
    if (n == 0) return ports;
    const QPointF origin = cardOrigin(node, interaction);
    // Rows share the card's height; from five inputs on, the column grows past the card so that
    // every 18-point port stays whole, centred on the card.
    const double row = std::max(kCardHeight / double(n), 18.0);
    // Centres the column on the card. Six inputs need 6 × 18 = 108, so the first row starts (108 −
    // kCardHeight) / 2 above the card's top edge.
    const double top = origin.y() + (kCardHeight - row * double(n)) / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const double centre = top + row * (double(i) + 0.5);
        // The port reaches 10 units to either side of the card's left edge, so it can be hit from
        // outside the card too.
        ports.emplace_back(origin.x() - 10, centre - 9, 20, 18);
    }
    return ports;
}

// An output node ends the graph and has no port. For other kinds the rectangle straddles the right
// edge at half height, centred on the point where wires() starts its curves.
std::optional<QRectF> VideoColorGraphPanel::outputPortRect(const VideoColorNode& node, const Interaction& interaction) {
    if (node.kind == VideoColorNodeKind::output) return std::nullopt;
    const QPointF origin = cardOrigin(node, interaction);
    return QRectF(origin.x() + kCardWidth - 10, origin.y() + kCardHeight / 2 - 12, 20, 24);
}

// Works in stored coordinates, not canvas ones: (30, 100) moved by (−50, 40) becomes (0, 140). The
// smallest y of 90 matches cardOrigin(), where 90 − 80 gives its top limit of 10. NaN is caught
// first because std::max would return it in this argument order.
NormalizedPoint VideoColorGraphPanel::draggedPosition(const NormalizedPoint& position, QSizeF translation) {
    const double x = position.x + translation.width();
    const double y = position.y + translation.height();
    return {std::isnan(x) ? 0 : std::max(x, 0.0), std::isnan(y) ? 90 : std::max(y, 90.0)};
}

VideoColorGraphPanel::VideoColorGraphPanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("colorNodesPanel"));
    fillBackground(*this, StudioPalette::surface());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    context_ = Context{*store_->selectedClip, store_->session, store_->project->workspace};
    // These signals cover what the body shows from the store, and each leads to a full rebuild.
    // The busy flag is among them because it disables the order buttons.
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { refresh(); }));
    connections_.push_back(store_->selectedClip.subscribe([this](const std::optional<Uuid>&) { refresh(); }));
    connections_.push_back(store_->selectedColorNode.subscribe([this](const std::optional<Uuid>&) { refresh(); }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) { refresh(); }));
    rebuild();
}

VideoColorGraphPanel::~VideoColorGraphPanel() {
    // With the subscriptions gone, a commit made during the deletion below cannot start a rebuild
    // in a panel being destroyed. The body is deleted by hand because the QWidget destructor would
    // do it only after store_ has been released.
    connections_.clear();
    // The name field commits what it holds while the store still stands; this panel no longer listens.
    delete body_;
    body_ = nullptr;
}

VideoColorNodeNameField* VideoColorGraphPanel::renameField() const { return canvas_ ? canvas_->renameField() : nullptr; }

// Rename, connection and drag refer to nodes by id, so they mean nothing once another clip,
// session or workspace is shown. A change within the same context leaves them alone.
void VideoColorGraphPanel::resetInteractionWhenContextChanged() {
    const Context now{*store_->selectedClip, store_->session, store_->project->workspace};
    if (now == context_) return;
    context_ = now;
    interaction_ = Interaction{};
}

// The single way to ask for a rebuild. A call that arrives during one only marks it stale, so
// rebuild() is not entered twice.
void VideoColorGraphPanel::refresh() {
    if (rebuilding_) {
        stale_ = true;
        return;
    }
    rebuild();
}

void VideoColorGraphPanel::rebuild() {
    rebuilding_ = true;
    // Repeats while a refresh came in during the pass, so the last body is built from the latest
    // state. The mark is cleared at the top so that requests made at any point in the pass are
    // seen.
    do {
        stale_ = false;
        resetInteractionWhenContextChanged();
        // The members are cleared before the old body is taken down, so code that runs during the
        // teardown finds null and not a widget on its way out.
        QWidget* old = body_;
        body_ = nullptr;
        canvas_ = nullptr;
        message_ = nullptr;
        start_ = nullptr;
        header_ = nullptr;
        serial_ = parallel_ = earlier_ = later_ = delete_ = nullptr;
        nodeEnabled_ = graphEnabled_ = nullptr;
        banner_ = nullptr;
        scroll_ = nullptr;
        comparison_ = nullptr;
        if (old) {
            // Removed after this event: a canvas may be handling the click that led here. A name
            // field being edited commits as it goes.
            static_cast<QVBoxLayout*>(layout())->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
        // Checked again because hiding the old body can commit a name, and what follows in the
        // store may have changed the context since the first check.
        resetInteractionWhenContextChanged();
        body_ = new QWidget(this);
        auto* column = new QVBoxLayout(body_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (const VideoColorGraph* graph = store_->selectedClipColorGraph()) buildGraph(column, *graph);
        else buildEmpty(column);
        static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    } while (stale_);
    rebuilding_ = false;
    // Done after the loop, so canvases thrown away by a repeated pass do not get a field, and a
    // change that the field causes can start a normal rebuild.
    if (canvas_) canvas_->placeRenameField();
}

// Serves two cases: a clip without a graph, where the button starts one, and no selected clip,
// where the button is disabled and the message asks for a clip.
void VideoColorGraphPanel::buildEmpty(QVBoxLayout* column) {
    column->addStretch(1);
    const bool hasClip = store_->selectedTimelineClip() != nullptr;
    message_ = studioLabel(hasClip ? QStringLiteral("현재 클립 보정으로 노드를 시작합니다.") : QStringLiteral("타임라인에서 클립을 선택하세요."),
                           13, QFont::Normal, lightGrey(), body_);
    message_->setAlignment(Qt::AlignCenter);
    column->addWidget(message_, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    start_ = new QPushButton(QStringLiteral("노드 시작"), body_);
    start_->setEnabled(hasClip);
    QObject::connect(start_, &QPushButton::clicked, this, [store = store_] { store->startVideoColorGraph(); });
    column->addWidget(start_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Fills the column from top to bottom: header, toolbar, canvas, comparison and, if a connection is
// pending, a banner. The graph, clip and node pointers belong to the store and are used only while
// building, so the click handlers capture ids, targets and the shared store instead.
void VideoColorGraphPanel::buildGraph(QVBoxLayout* column, const VideoColorGraph& graph) {
    const TimelineClip* clip = store_->selectedTimelineClip();
    const VideoColorNode* selected = store_->selectedVideoColorNode();

    // Header.
    auto* headerRow = new QWidget(body_);
    auto* header = new QHBoxLayout(headerRow);
    header->setContentsMargins(10, 9, 10, 3);
    header->setSpacing(7);
    auto* film = new QLabel(headerRow);
    film->setPixmap(symbolIcon("film").pixmap(14, 14));
    header->addWidget(film);
    const QString clipName = clip ? toQString(clip->name) : QStringLiteral("선택 없음");
    header_ = studioLabel(clipName, 12.5, QFont::Normal, StudioPalette::primaryText(), headerRow);
    header->addWidget(header_);
    if (selected) {
        auto* chevron = new QLabel(headerRow);
        chevron->setPixmap(symbolIcon("chevron.right").pixmap(10, 10));
        header->addWidget(chevron);
        header->addWidget(studioLabel(toQString(selected->name), 12.5, QFont::Medium, StudioPalette::accent(), headerRow));
    }
    header->addStretch(1);
    headerRow->setAccessibleName(QStringLiteral("보정 대상: ") + clipName + QStringLiteral(" · ") +
                                 (selected ? toQString(selected->name) : QStringLiteral("노드 선택 없음")));
    column->addWidget(headerRow);

    // Toolbar.
    auto* toolbarRow = new QWidget(body_);
    toolbarRow->setFixedHeight(34);
    auto* toolbar = new QHBoxLayout(toolbarRow);
    toolbar->setContentsMargins(9, 0, 9, 0);
    toolbar->setSpacing(10);
    const auto button = [&](const QString& title) {
        auto* b = new QToolButton(toolbarRow);
        b->setText(title);
        b->setAutoRaise(true);
        b->setFont(interfaceFont(12.5));
        toolbar->addWidget(b);
        return b;
    };
    serial_ = button(QStringLiteral("직렬 추가"));
    QObject::connect(serial_, &QToolButton::clicked, this, [store = store_] { addSerialColorNode(*store); });
    parallel_ = button(QStringLiteral("병렬 추가"));
    parallel_->setEnabled(selected && selected->kind == VideoColorNodeKind::correction);
    QObject::connect(parallel_, &QToolButton::clicked, this, [store = store_] { addParallelColorBranch(*store); });
    if (selected && (selected->kind == VideoColorNodeKind::correction || selected->kind == VideoColorNodeKind::parallel)) {
        const Uuid id = selected->id;
        // The target is fixed when the toolbar is built, so a click moves the node that the button
        // was made for.
        const std::optional<VideoColorNodeTarget> target = videoColorNodeTarget(*store_, id);
        auto* order = new QHBoxLayout;
        order->setSpacing(3);
        for (int direction : {-1, 1}) {
            auto* b = new QToolButton(toolbarRow);
            b->setAutoRaise(true);
            b->setIcon(symbolIcon(direction < 0 ? "chevron.up" : "chevron.down"));
            b->setFixedSize(22, 24);
            // A plan exists only if the node can swap places in that direction. A busy store
            // disables the button as well, but the tooltip explains only the missing plan.
            const bool canMove = graph.serialSwapPlan(id, direction).has_value();
            b->setEnabled(canMove && !*store_->isBusy);
            b->setToolTip(!canMove ? QString::fromUtf8(kNoMoveTip)
                                   : (direction < 0 ? QStringLiteral("먼저 적용") : QStringLiteral("나중에 적용")));
            b->setAccessibleName(toQString(selected->name) + QStringLiteral(" 적용 순서 ") +
                                 (direction < 0 ? QStringLiteral("앞으로") : QStringLiteral("뒤로")));
            QObject::connect(b, &QToolButton::clicked, this, [store = store_, target, direction] {
                if (target) moveColorNode(*store, *target, direction);
            });
            order->addWidget(b);
            (direction < 0 ? earlier_ : later_) = b;
        }
        toolbar->addLayout(order);
        nodeEnabled_ = new QCheckBox(QStringLiteral("노드 사용"), toolbarRow);
        // Set before the signal is connected; the other way round, filling in the initial state
        // would count as a user's change and commit an edit.
        nodeEnabled_->setChecked(selected->isEnabled);
        QObject::connect(nodeEnabled_, &QCheckBox::toggled, this, [this, id](bool on) { commitNodeEnabled(id, on); });
        toolbar->addWidget(nodeEnabled_);
        delete_ = button(QStringLiteral("삭제"));
        QObject::connect(delete_, &QToolButton::clicked, this, [store = store_, id] { deleteColorNode(*store, id); });
    }
    toolbar->addStretch(1);
    toolbar->addSpacing(4);
    graphEnabled_ = new QCheckBox(QStringLiteral("전체 사용"), toolbarRow);
    // Set before connecting for the same reason as the node's checkbox.
    graphEnabled_->setChecked(graph.isEnabled);
    QObject::connect(graphEnabled_, &QCheckBox::toggled, this,
                     [store = store_](bool on) { setSelectedClipColorGraphEnabled(*store, on); });
    toolbar->addWidget(graphEnabled_);
    column->addWidget(toolbarRow);

    // Canvas.
    scroll_ = new QScrollArea(body_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fillBackground(*scroll_->viewport(), QColor::fromRgbF(0, 0, 0, 0.22f).toRgb());
    // The canvas copies the graph, and the scroll area takes ownership of the canvas in
    // setWidget().
    canvas_ = new VideoColorGraphCanvas(this, store_, graph, scroll_);
    scroll_->setWidget(canvas_);
    column->addWidget(scroll_, 1);

    // The node comparison.
    auto* bottomRow = new QWidget(body_);
    auto* bottom = new QHBoxLayout(bottomRow);
    bottom->setContentsMargins(10, 7, 10, 7);
    comparison_ = new ColorNodePreviewControlView(store_, bottomRow);
    bottom->addWidget(comparison_, 1);
    bottom->addStretch(1);
    column->addWidget(bottomRow);

    // The banner of a pending connection.
    if (interaction_.connecting) {
        auto* bannerRow = new QWidget(body_);
        auto* row = new QHBoxLayout(bannerRow);
        row->setContentsMargins(6, 6, 6, 6);
        // The source may have left the graph since its port was clicked; the banner then uses a
        // general word for it.
        const VideoColorNode* source = nodeIn(&graph, *interaction_.connecting);
        banner_ = studioLabel((source ? toQString(source->name) : QStringLiteral("노드")) +
                                  QStringLiteral(" → 연결할 입력점을 클릭하세요"),
                              11, QFont::Normal, lightGrey(), bannerRow);
        row->addWidget(banner_);
        row->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("취소"), bannerRow);
        cancel->setFlat(true);
        QObject::connect(cancel, &QPushButton::clicked, this, [this] { cancelConnection(); });
        row->addWidget(cancel);
        column->addWidget(bannerRow);
    }
}

void VideoColorGraphPanel::commitNodeEnabled(const Uuid& nodeID, bool enabled) {
    commitSelectedClipColorGraph(*store_, [&](VideoColorGraph& graph) {
        updateNode(graph, nodeID, [&](VideoColorNode& n) { n.isEnabled = enabled; });
    });
}

void VideoColorGraphPanel::clickCard(const Uuid& nodeID) { selectColorNode(*store_, nodeID); }

void VideoColorGraphPanel::doubleClickCard(const Uuid& nodeID) { startRename(nodeID); }

// Selects the node first, because the name field takes the focus only if its node is the selected
// one. The explicit refresh is needed since the rename state is not part of the store, and an
// already selected node may cause no signal.
void VideoColorGraphPanel::startRename(const Uuid& nodeID) {
    selectColorNode(*store_, nodeID);
    interaction_.renamingNode = nodeID;
    refresh();
}

// Arrives late, from the name field's timer. If the user has gone on to rename another node, the
// ids differ and the newer rename is left running.
void VideoColorGraphPanel::cancelRenameOf(const Uuid& nodeID) {
    if (interaction_.renamingNode != nodeID) return;
    interaction_.renamingNode = std::nullopt;
    refresh();
}

// A second click on an output replaces the pending source. The refresh brings up the banner and
// the highlighted ports.
void VideoColorGraphPanel::clickOutputPort(const Uuid& nodeID) {
    interaction_.connecting = nodeID;
    refresh();
}

// Finishes a pending connection at this input. With none pending, the click simply selects the
// node, as a click on its card would.
void VideoColorGraphPanel::clickInputPort(const Uuid& nodeID, std::size_t index) {
    if (!interaction_.connecting) {
        selectColorNode(*store_, nodeID);
        return;
    }
    // Copied and cleared before connecting, so a rebuild set off by the edit no longer shows the
    // banner. The refresh afterwards removes it even if the store did not change.
    const Uuid source = *interaction_.connecting;
    interaction_.connecting = std::nullopt;
    connectColorNodeInput(*store_, source, nodeID, index);
    refresh();
}

void VideoColorGraphPanel::cancelConnection() {
    interaction_.connecting = std::nullopt;
    refresh();
}

// Keeps the drag out of the store and only repaints. A rebuild here would replace the canvas that
// is receiving the mouse events.
void VideoColorGraphPanel::updateDrag(const Uuid& nodeID, QSizeF translation) {
    interaction_.dragging = nodeID;
    interaction_.dragOffset = translation;
    if (canvas_) canvas_->update();
}

void VideoColorGraphPanel::endDrag(const Uuid& nodeID, QSizeF translation) {
    // The drag state is cleared before the commit. Otherwise a rebuild caused by the commit would
    // add the offset to a position that already contains it.
    interaction_.dragging = std::nullopt;
    interaction_.dragOffset = QSizeF();
    commitSelectedClipColorGraph(*store_, [&](VideoColorGraph& graph) {
        updateNode(graph, nodeID, [&](VideoColorNode& n) { n.position = draggedPosition(n.position, translation); });
    });
    // Rebuilds even if the commit set off no signal, so the canvas is drawn and sized without the
    // drag offset.
    refresh();
}

// The menu can outlive the panel, so its actions hold the shared store or a guarded panel pointer.
// If the node is no longer in the graph, the menu comes back empty, not null.
QMenu* VideoColorGraphPanel::makeCardMenu(const Uuid& nodeID, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const VideoColorGraph* graph = store_->selectedClipColorGraph();
    const VideoColorNode* node = nodeIn(graph, nodeID);
    if (!node) return menu;
    QPointer<VideoColorGraphPanel> self(this);
    std::shared_ptr<StudioStore> store = store_;
    menu->addAction(QStringLiteral("선택"), menu, [store, nodeID] { selectColorNode(*store, nodeID); });
    menu->addAction(QStringLiteral("이름 변경"), menu, [self, nodeID] {
        if (self) self->startRename(nodeID);
    });
    if (node->kind == VideoColorNodeKind::correction) {
        // The target is taken when the menu opens and copied into both actions, which are disabled
        // where no swap is possible. The graph pointer cannot be null here, since the node was
        // found in it.
        if (const std::optional<VideoColorNodeTarget> target = videoColorNodeTarget(*store_, nodeID)) {
            for (int direction : {-1, 1}) {
                QAction* action = menu->addAction(direction < 0 ? QStringLiteral("먼저 적용") : QStringLiteral("나중에 적용"),
                                                  menu, [store, target, direction] { moveColorNode(*store, *target, direction); });
                action->setEnabled(graph->serialSwapPlan(nodeID, direction).has_value());
            }
        }
    }
    if (node->kind == VideoColorNodeKind::correction || node->kind == VideoColorNodeKind::parallel) {
        // The state is read once, when the menu is made. The action sets the opposite of that
        // value, so it does what its label says even if the node has changed in the meantime.
        const bool enabled = node->isEnabled;
        menu->addAction(enabled ? QStringLiteral("우회") : QStringLiteral("사용"), menu, [self, nodeID, enabled] {
            if (self) self->commitNodeEnabled(nodeID, !enabled);
        });
        menu->addAction(QStringLiteral("삭제"), menu, [store, nodeID] { deleteColorNode(*store, nodeID); });
    }
    return menu;
}

}  // namespace kavri
