/*
 * Supplies the header strip of a creative panel, the drag handle inside it, and the factory for
 * panel bodies that docks and floating windows share. Clicks and menu choices do not move widgets
 * here: they call the store, and the views that follow its layout rebuild themselves, often
 * replacing the very header that was clicked. For that reason handlers hold weak store pointers
 * and copies of the kinds, and the drag checks that its handle is still alive once the session
 * ends.
 */
#include "App/CreativePanelHeaderView.hpp"

#include <QCursor>
#include <QDrag>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "Views/AIEditing/AIEditingPanel.hpp"
#include "Views/Effects/EffectLibraryPanel.hpp"
#include "Views/Color/VideoColorGraphPanel.hpp"
#include "Views/Effects/EffectsPanel.hpp"
#include "Views/ImageEngine/PhotoHistogramPanel.hpp"
#include "Views/Inspector/InspectorPanel.hpp"
#include "Views/Layers/LayerPanel.hpp"
#include "Views/Masks/MaskPanel.hpp"
#include "Views/Masks/VideoMaskPanel.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/CreativePanelWorkspaceLayout.hpp"

namespace kavri {

namespace {

QString titleOf(CreativePanelKind kind) { return toQString(title(kind)); }

// The masks panel kind: the video mask panel while the workspace uses the timeline, the photo
// mask panel in the image and raw workspaces; the body changes when the workspace does.
class MasksPanelBody : public QWidget {
public:
    MasksPanelBody(std::shared_ptr<StudioStore> store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
        setObjectName(QStringLiteral("masksPanelBody"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // The project signal also fires for changes that have nothing to do with the workspace.
        // Rebuilding only when the timeline answer flips keeps the mask panel's own state through
        // ordinary edits.
        connection_ = store_->project.subscribe([this](const StudioProject&) {
            if (usesTimeline(store_->project->workspace) != timeline_) build();
        });
        build();
    }

private:
    void build() {
        // Recorded before the body is made, because the subscription compares against it to decide
        // on the next rebuild.
        timeline_ = usesTimeline(store_->project->workspace);
        // Null on the first build. Later the old body is hidden at once, so it does not share the
        // column with its successor, and deleted from the event loop, because the change may have
        // started inside it.
        if (body_) {
            body_->hide();
            body_->deleteLater();
        }
        if (timeline_) {
            body_ = new VideoMaskPanel(store_, this);
        } else {
            // The photo mask panel is placed in a vertically scrolling, padded area with a stretch
            // beneath it, which keeps it at the top when the area is taller than its content. The
            // video mask panel is added directly.
            auto* scroll = new QScrollArea(this);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto* padded = new QWidget(scroll);
            fillBackground(*padded, StudioPalette::surface());
            auto* column = new QVBoxLayout(padded);
            column->setContentsMargins(12, 12, 12, 12);
            column->addWidget(new MaskPanel(store_, padded));
            column->addStretch(1);
            scroll->setWidget(padded);
            body_ = scroll;
        }
        layout()->addWidget(body_);
    }

    std::shared_ptr<StudioStore> store_;
    QWidget* body_ = nullptr;
    bool timeline_ = false;
    Connection connection_;
};

}  // namespace

// The handle keeps a weak store pointer, so a handle that is still alive does not prolong the
// store's life; mouseMoveEvent() starts no drag once the store is gone.
CreativePanelDragHandle::CreativePanelDragHandle(std::shared_ptr<StudioStore> store, CreativePanelKind kind, QWidget* parent)
    : QWidget(parent), store_(store), kind_(kind) {
    setFixedSize(84, 32);
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("제목을 끌어 패널 위치를 옮기세요"));
    setAccessibleName(titleOf(kind) + QStringLiteral(" 패널 이동"));
}

// The grip and title over a 1-point accent line; also the picture carried during the drag.
void CreativePanelDragHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRect(0, height() - 1, width(), 1), StudioPalette::accent());
    p.setPen(StudioPalette::primaryText());
    p.setFont(studioFont(13.5, QFont::Medium));
    p.drawText(rect().adjusted(1, 0, 0, -1), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("⠿  ") + titleOf(kind_));
}

// Every button's press is accepted, so it does not travel on to the parent widget, but only the
// left one records the start point that makes a drag possible.
void CreativePanelDragHandle::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    start_ = event->position();
    dragging_ = false;
}

void CreativePanelDragHandle::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (dragging_ || !start_ || store_.expired()) return;
    const QPointF d = event->position() - *start_;
    // Straight-line distance from the press: a move of (2, 3) is about 3.6 and waits, a move of
    // (3, 3) is about 4.2 and starts the drag.
    if (std::hypot(d.x(), d.y()) < kDragThreshold) return;
    startDrag();
}

// Forgetting the start point turns press and release without enough movement into a plain click
// that has no effect.
void CreativePanelDragHandle::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    start_.reset();
}

// The session may outlive the handle (a drop re-docks the panel and rebuilds its header), so what
// the end needs is taken before it starts and the handle is touched afterwards only if it is alive.
void CreativePanelDragHandle::startDrag() {
    // Set before the session runs, because the platform's drag spins its own event loop and
    // further mouse moves must not start a second session.
    dragging_ = true;
    const CreativePanelKind kind = kind_;
    std::weak_ptr<StudioStore> weak = store_;
    QPointer<QWidget> editorWindow = window();
    QPointer<CreativePanelDragHandle> self = this;
    // Published before the session begins and cleared after it on the path below, whatever the
    // outcome, so that views can tell which panel is under way.
    if (auto s = weak.lock()) s->creativePanelDragging = kind;

    auto* data = new QMimeData;
    // The payload is the kind's raw name under the docks' own data type, which a drop target can
    // match before it reads the kind.
    data->setData(QString::fromUtf8(CreativePanelWorkspaceLayout::kDockDragType), QByteArray::fromStdString(std::string(toString(kind))));
    // The platform's drag deletes its QDrag once the session is over; a replaced one is deleted here.
    auto* drag = new QDrag(editorWindow.data());
    drag->setMimeData(data);
    // grab() renders the handle through paintEvent(), and the hot spot is the press point, so the
    // picture stays under the pointer where it was taken hold of.
    drag->setPixmap(grab());
    drag->setHotSpot(start_ ? start_->toPoint() : QPoint());
    DragEnd end;
    // A replaced session reports its own end. For the platform's drag, exec() gives the action,
    // and the pointer and buttons are read right after it returns: a left button that is still
    // down means the session was cancelled, not dropped.
    if (runDrag) {
        end = runDrag(*drag);
        drag->deleteLater();
    } else {
        end.action = drag->exec(Qt::MoveAction, Qt::MoveAction);
        end.globalPoint = QCursor::pos();
        end.released = !(QGuiApplication::mouseButtons() & Qt::LeftButton);
    }

    // Locked again after the session, because the store may have gone while it ran; from here on
    // the local `kind` is used, not the member.
    auto s = weak.lock();
    // Floating needs all four: no target took the panel, the button was let go, the editor window
    // still exists, and the point lies outside its frame. A release inside the window on no target
    // leaves the layout alone.
    if (end.action == Qt::IgnoreAction && end.released && editorWindow && s &&
        !editorWindow->frameGeometry().contains(end.globalPoint)) {
        CreativePanelLayout layout = *s->creativePanelLayout;
        CreativePanelState state = layout.state(kind);
        // A release at (1500, 400) gives a frame at (1440, 300), 380 wide and 500 high.
        state.floatingFrame = CreativePanelFrame{static_cast<double>(end.globalPoint.x() - 60),
                                                 static_cast<double>(end.globalPoint.y() - 100), 380, 500};
        layout.panels[kind] = state;
        // The frame is stored before the panel is placed as floating, so the window that opens for
        // it finds its position.
        s->creativePanelLayout = layout;
        s->placeCreativePanel(kind, TimelinePlacement::floating);
    }
    if (s) s->creativePanelDragging = std::nullopt;
    // A drop may have replaced the header, and this handle with it; the members below exist only
    // if it survived.
    if (!self) return;
    dragging_ = false;
    start_.reset();
}

// The header is made for one fixed set of kinds and one front panel. When either changes, the
// owner builds a new header instead of updating this one.
CreativePanelHeaderView::CreativePanelHeaderView(std::shared_ptr<StudioStore> store, std::vector<CreativePanelKind> kinds,
                                                 CreativePanelKind active, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), active_(active) {
    fillBackground(*this, StudioPalette::surface());
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(10);
    for (CreativePanelKind kind : kinds) {
        // The front kind becomes the drag handle at its own place in the row, so tabs_ holds only
        // the others. The handle stays null if the front kind is not in the list.
        if (kind == active) {
            handle_ = new CreativePanelDragHandle(store_, kind, this);
            row->addWidget(handle_);
            continue;
        }
        auto* tab = new QToolButton(this);
        tab->setAutoRaise(true);
        tab->setText(titleOf(kind));
        QFont font = tab->font();
        font.setPointSizeF(13.5);
        tab->setFont(font);
        QPalette palette = tab->palette();
        palette.setColor(QPalette::ButtonText, StudioPalette::secondaryText());
        tab->setPalette(palette);
        std::weak_ptr<StudioStore> weak = store_;
        // Showing another panel can make the dock replace this header while the click is still
        // being delivered, so the handler uses nothing but its captures.
        connect(tab, &QToolButton::clicked, this, [weak, kind] {
            if (auto s = weak.lock()) s->showCreativePanel(kind);
        });
        tabs_.push_back(tab);
        row->addWidget(tab);
    }
    row->addStretch(1);

    auto* more = new QToolButton(this);
    more->setAutoRaise(true);
    more->setIcon(symbolIcon("ellipsis"));
    more->setFixedSize(18, 24);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    more->setToolTip(titleOf(active) + QStringLiteral(" 패널 위치"));
    more->setAccessibleName(more->toolTip());
    menu_ = new QMenu(more);
    more->setMenu(menu_);
    // Which panels the workspace offers can change between openings.
    connect(menu_, &QMenu::aboutToShow, this, [this] { fillMenu(); });
    // Filled once now, so that the menu has its actions before it is first opened.
    fillMenu();
    row->addWidget(more);

    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setIcon(symbolIcon("xmark"));
    close_->setIconSize(QSize(10, 10));
    close_->setFixedSize(16, 24);
    close_->setToolTip(titleOf(active) + QStringLiteral(" 패널 닫기"));
    close_->setAccessibleName(close_->toolTip());
    // Captures the front kind by value; it is fixed for the header's life.
    connect(close_, &QToolButton::clicked, this, [weak = std::weak_ptr<StudioStore>(store_), active] {
        if (auto s = weak.lock()) s->hideCreativePanel(active);
    });
    row->addWidget(close_);
}

void CreativePanelHeaderView::fillMenu() {
    // Clearing also deletes the actions the menu owns, and their connections with them, so
    // refilling before each opening does not pile up handlers.
    menu_->clear();
    std::weak_ptr<StudioStore> weak = store_;
    const CreativePanelKind active = active_;
    // One action per placement in the table, floating among them, and each applies to the front
    // panel.
    for (const auto& entry : kTimelinePlacementRawValues) {
        const TimelinePlacement placement = entry.first;
        connect(menu_->addAction(toQString(menuTitle(placement))), &QAction::triggered, this, [weak, active, placement] {
            if (auto s = weak.lock()) s->placeCreativePanel(active, placement);
        });
    }
    menu_->addSeparator();
    for (const auto& entry : kCreativePanelKindRawValues) {
        const CreativePanelKind kind = entry.first;
        QAction* show = menu_->addAction(titleOf(kind) + QStringLiteral(" 표시"));
        // A kind that the current workspace does not offer stays listed but disabled. The answer
        // is taken when the menu is filled, hence the refill before it opens.
        show->setEnabled(isAvailable(kind, store_->project->workspace) && hasCreativePanelBody(kind));
        connect(show, &QAction::triggered, this, [weak, kind] {
            if (auto s = weak.lock()) s->showCreativePanel(kind);
        });
    }
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("작업 공간 배치 저장")), &QAction::triggered, this, [weak] {
        if (auto s = weak.lock()) s->savePanelLayout();
    });
}

// Kind by kind with no default, so that the compiler flags a new kind here: a kind missing here
// would have its window closed at once and be left out of the docks.
bool hasCreativePanelBody(CreativePanelKind kind) {
    switch (kind) {
        case CreativePanelKind::adjustments:
        case CreativePanelKind::layers:
        case CreativePanelKind::masks:
        case CreativePanelKind::effects:
        case CreativePanelKind::aiEditing:
        case CreativePanelKind::colorNodes:
        case CreativePanelKind::histogram:
        case CreativePanelKind::effectLibrary: return true;
    }
    // Reached only by a value outside the listed enumerators; it keeps the function defined for
    // such a value.
    return false;
}

// The new widget belongs to `parent`, and the caller adds it to a layout. The kinds handled must
// match hasCreativePanelBody(): the dock relies on that test to rule out null, while the floating
// window checks the result itself.
QWidget* makeCreativePanelBody(const std::shared_ptr<StudioStore>& store, CreativePanelKind kind, QWidget* parent) {
    switch (kind) {
        case CreativePanelKind::adjustments: return new InspectorPanel(store, false, parent);
        case CreativePanelKind::effects: return new EffectsPanel(store, parent);
        // Asked for by floating windows, since dockedKinds() leaves the histogram out. The stretch
        // keeps the histogram at the top of a tall window.
        case CreativePanelKind::histogram: {
            auto* scroll = new QScrollArea(parent);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            auto* padded = new QWidget(scroll);
            fillBackground(*padded, StudioPalette::surface());
            auto* column = new QVBoxLayout(padded);
            column->setContentsMargins(14, 14, 14, 14);
            column->addWidget(new PhotoHistogramPanel(store, padded));
            column->addStretch(1);
            scroll->setWidget(padded);
            return scroll;
        }
        case CreativePanelKind::layers: return new LayerPanel(store, parent);
        // Wrapped, because this one kind has two different panels, depending on the workspace.
        case CreativePanelKind::masks: return new MasksPanelBody(store, parent);
        case CreativePanelKind::effectLibrary: return new EffectLibraryPanel(store, parent);
        case CreativePanelKind::colorNodes: return new VideoColorGraphPanel(store, parent);
        case CreativePanelKind::aiEditing: return new AIEditingPanel(store, parent);
    }
    return nullptr;
}

}  // namespace kavri
