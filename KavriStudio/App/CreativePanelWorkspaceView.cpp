/*
 * Arranges the editor's content, its three docks, their dividers and the drop targets, all from
 * the store's current values. One function, arrange, computes every position, and both resizes and
 * the store's signals lead to it. Dragging a divider writes a size into the store's layout, and
 * the change comes back through the layout signal as a new arrangement. A drop works the same way:
 * the target changes the store and ends the drag there, and the following arrangement hides the
 * targets.
 */
#include "App/CreativePanelWorkspaceView.hpp"

#include <QMimeData>

#include <cmath>

#include "App/CreativePanelDockView.hpp"
#include "Platform/Interface/NativePanelDivider.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/TimelineWorkspaceLayout.hpp"
#include "Workspace/CreativePanelWorkspaceLayout.hpp"

namespace kavri {

namespace L = CreativePanelWorkspaceLayout;

namespace {

// The docks and dividers are created in this order and later looked up by edgeIndex, so the two
// must agree: swapping entries here alone would return the wrong view for an edge.
constexpr TimelinePlacement kEdges[] = {TimelinePlacement::left, TimelinePlacement::right, TimelinePlacement::bottom};

// The default covers bottom, but floating would land there too, so dock() and divider() turn
// floating away before they call this.
std::size_t edgeIndex(TimelinePlacement placement) {
    switch (placement) {
        case TimelinePlacement::left: return 0;
        case TimelinePlacement::right: return 1;
        default: return 2;
    }
}

int rounded(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

CreativePanelDropTargetView::CreativePanelDropTargetView(StudioStore& store, TimelinePlacement placement, QWidget* parent)
    : DockDropTargetView(toQString(TimelineWorkspaceLayout::targetTitle(placement)), {0.14, 0.32}, parent),
      store_(store),
      placement_(placement) {}

bool CreativePanelDropTargetView::accepts(const QMimeData& data) const {
    return store_.creativePanelDragging->has_value() && data.hasFormat(QString::fromUtf8(L::kDockDragType));
}

// Must run only while accepts() holds, because the kind is unwrapped from the optional without a
// test. The first star reads the signal's value, the second opens the optional.
void CreativePanelDropTargetView::land() {
    const CreativePanelKind kind = **store_.creativePanelDragging;
    store_.placeCreativePanel(kind, placement_);
    // Ending the drag comes last: it is the change that makes the workspace view hide its drop
    // targets.
    store_.creativePanelDragging = std::nullopt;
}

// The store parameter is moved into store_, so the body must use the member.
CreativePanelWorkspaceView::CreativePanelWorkspaceView(std::shared_ptr<StudioStore> store, QWidget* content, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), content_(content) {
    content_->setParent(this);
    for (TimelinePlacement edge : kEdges) {
        docks_.push_back(new CreativePanelDockView(store_, edge, this));
        dividers_.push_back(new NativePanelDivider(this));
    }
    // Created after the content, docks and dividers, the overlay starts above them. The targets
    // are its children, so showing or hiding it does the same for all three.
    overlay_ = new QWidget(this);
    for (TimelinePlacement edge : kEdges) targets_.push_back(new CreativePanelDropTargetView(*store_, edge, overlay_));
    overlay_->hide();

    // The signals carry different types, hence the generic parameter. The value is ignored because
    // arrange reads everything afresh. A new store value that arrange depends on needs its own
    // subscription here, or the layout stays stale until the next resize.
    auto rearrange = [this](const auto&) { arrange(); };
    connections_.push_back(store_->creativePanelLayout.subscribe(rearrange));
    connections_.push_back(store_->creativePanelDragging.subscribe(rearrange));
    connections_.push_back(store_->project.subscribe(rearrange));
    connections_.push_back(store_->showingHome.subscribe(rearrange));
    connections_.push_back(store_->focusedPanels.subscribe(rearrange));
    connections_.push_back(store_->focusedCreativePanel.subscribe(rearrange));
    connections_.push_back(store_->navigationCategory.subscribe(rearrange));
    connections_.push_back(store_->timelinePlacement.subscribe(rearrange));
    connections_.push_back(store_->scopesVisible.subscribe(rearrange));
    arrange();
}

// The callbacks hold this view by a bare pointer, so they are let go before the rest of it is
// destroyed.
CreativePanelWorkspaceView::~CreativePanelWorkspaceView() { connections_.clear(); }

// A floating panel has no dock here, so the answer is null.
CreativePanelDockView* CreativePanelWorkspaceView::dock(TimelinePlacement placement) const {
    return placement == TimelinePlacement::floating ? nullptr : docks_[edgeIndex(placement)];
}

NativePanelDivider* CreativePanelWorkspaceView::divider(TimelinePlacement placement) const {
    return placement == TimelinePlacement::floating ? nullptr : dividers_[edgeIndex(placement)];
}

void CreativePanelWorkspaceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// A divider writes its edge's size into the store's layout in place; nothing is saved.
void CreativePanelWorkspaceView::configureDivider(TimelinePlacement edge, double value, double lower, double upper,
                                                  double reset) {
    const bool width = edge != TimelinePlacement::bottom;
    QString label = edge == TimelinePlacement::left    ? QStringLiteral("왼쪽 패널 너비 조절")
                    : edge == TimelinePlacement::right ? QStringLiteral("오른쪽 패널 너비 조절")
                                                       : QStringLiteral("아래 패널 높이 조절");
    // The right dock grows when its divider moves left, against the direction of x, hence its
    // factor of -1.
    divider(edge)->configure({width ? NativePanelDivider::Axis::width : NativePanelDivider::Axis::height, value, lower,
                              upper, edge == TimelinePlacement::right ? -1.0 : 1.0, reset, label,
                              [this, edge](double size) {
                                  // Changes one edge in a copy and assigns the whole layout, so
                                  // that subscribers hear of it. This view is one of them, and
                                  // configures the divider again with the new limits.
                                  CreativePanelLayout layout = *store_->creativePanelLayout;
                                  L::setDockSize(layout, edge, size);
                                  store_->creativePanelLayout = layout;
                              }});
}

// Works from the outside in: the side docks take their widths first, x and end mark what is left
// between them, and the content shares that middle with the bottom dock. The bottom dock therefore
// never runs under the side docks. The content is held by a guarded pointer, so nothing is done
// once it has been deleted.
void CreativePanelWorkspaceView::arrange() {
    if (!content_) return;
    const CreativePanelLayout& layout = *store_->creativePanelLayout;
    const Workspace workspace = store_->project->workspace;
    const TimelinePlacement timeline = *store_->timelinePlacement;
    const bool left = CreativePanelDockView::isShown(*store_, TimelinePlacement::left);
    const bool right = CreativePanelDockView::isShown(*store_, TimelinePlacement::right);
    const bool bottom = CreativePanelDockView::isShown(*store_, TimelinePlacement::bottom);
    const double c = L::contentMinimumWidth(workspace, timeline);
    setMinimumWidth(rounded(L::minimumWidth(c, left, right)));

    // Read after the minimum width is set, since Qt widens a narrower widget at once and the old
    // width would be out of date.
    const double W = width();
    const double H = height();
    const double t = L::kDividerThickness;
    const L::Sides sides = L::sides(W, c, left, right, layout);
    double x = 0;
    double end = W;
    divider(TimelinePlacement::left)->setVisible(left);
    divider(TimelinePlacement::right)->setVisible(right);
    divider(TimelinePlacement::bottom)->setVisible(bottom);
    if (left) {
        dock(TimelinePlacement::left)->setGeometry(0, 0, rounded(sides.leftWidth), rounded(H));
        divider(TimelinePlacement::left)->setGeometry(rounded(sides.leftWidth), 0, rounded(t), rounded(H));
        configureDivider(TimelinePlacement::left, sides.leftWidth, L::kMinimumLeftWidth, sides.leftUpper, L::kLeftResetWidth);
        x = sides.leftWidth + t;
    }
    if (right) {
        end = W - sides.rightWidth - t;
        // The width is the difference of two rounded edges, not a rounded width, so the dock ends
        // exactly at the view's edge. With W 1000, a dock of 250.5 and a divider of 8, the dock
        // starts at 749.5, rounded to 750, and gets 250; rounding 250.5 by itself would give 251
        // and overrun by one.
        dock(TimelinePlacement::right)->setGeometry(rounded(end + t), 0, rounded(W) - rounded(end + t), rounded(H));
        divider(TimelinePlacement::right)->setGeometry(rounded(end), 0, rounded(t), rounded(H));
        configureDivider(TimelinePlacement::right, sides.rightWidth, L::kMinimumRightWidth, sides.rightUpper,
                         L::kRightResetWidth);
    }
    const int centreX = rounded(x);
    // If the docks leave no room, end can fall left of x; the width then stays at zero instead of
    // going negative.
    const int centreWidth = std::max(rounded(end) - centreX, 0);
    if (bottom) {
        const L::Below b = L::below(H, L::contentMinimumHeight(workspace, timeline, *store_->scopesVisible),
                                    L::kMinimumBottomHeight, layout.bottomHeight);
        content_->setGeometry(centreX, 0, centreWidth, rounded(b.contentHeight));
        divider(TimelinePlacement::bottom)->setGeometry(centreX, rounded(b.contentHeight), centreWidth, rounded(b.dividerThickness));
        dock(TimelinePlacement::bottom)->setGeometry(centreX, rounded(b.contentHeight + b.dividerThickness), centreWidth,
                                                     rounded(H) - rounded(b.contentHeight + b.dividerThickness));
        // The divider gets the height actually shown, not layout.bottomHeight, so that a drag
        // starts from what is on screen when the room is short.
        configureDivider(TimelinePlacement::bottom, b.dockHeight, b.lower, b.upper, L::kBottomResetHeight);
    } else {
        content_->setGeometry(centreX, 0, centreWidth, rounded(H));
    }

    // The drop targets: left and right columns that end 60 points above the bottom strip's
    // bottom, and the bottom strip, inset by 8 points.
    const bool targets = store_->creativePanelDragging->has_value();
    overlay_->setVisible(targets);
    if (!targets) return;
    overlay_->setGeometry(rect());
    overlay_->raise();
    // In a view of 1000 by 700 this runs from 8 to 992 and from 8 to 692. The side columns end at
    // 632 and the bottom strip starts at 640, which leaves 8 points between them.
    const QRectF inner = QRectF(rect()).adjusted(8, 8, -8, -8);
    for (CreativePanelDropTargetView* target : targets_) {
        QRectF frame;
        switch (target->placement()) {
            case TimelinePlacement::left: frame = QRectF(inner.left(), inner.top(), 64, inner.height() - 60); break;
            case TimelinePlacement::right: frame = QRectF(inner.right() - 64, inner.top(), 64, inner.height() - 60); break;
            default: frame = QRectF(inner.left(), inner.bottom() - 52, inner.width(), 52); break;
        }
        target->setGeometry(frame.toRect());
    }
}

}  // namespace kavri
