/*
 * Builds a dock's fixed skeleton once in the constructor and then keeps its content in step with
 * the store. Store signals lead to arrange(), which works out the kinds and the front panel, swaps
 * header and body if these differ from the last pass, sets visibility and ends in splitColumn(). A
 * resize goes to splitColumn() alone. Dragging the divider writes a new layout to the store, whose
 * signal comes back through arrange(), so the store's layout stays the one source of the height.
 */
#include "App/CreativePanelDockView.hpp"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "App/CreativePanelHeaderView.hpp"
#include "Views/Inspector/InspectorPanel.hpp"
#include "Views/Photo/PhotoBackdropView.hpp"
#include "Platform/Interface/NativePanelDivider.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/CreativePanelWorkspaceLayout.hpp"

namespace kavri {

CreativePanelDockView::CreativePanelDockView(std::shared_ptr<StudioStore> store, TimelinePlacement placement, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), placement_(placement) {
    fillBackground(*this, StudioPalette::background());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Only the right dock gets the group and the divider. On the other edges adjustmentsGroup_,
    // adjustments_ and split_ stay null, so later code tests them before use.
    if (placement_ == TimelinePlacement::right) {
        adjustmentsGroup_ = new QWidget(this);
        auto* group = new QVBoxLayout(adjustmentsGroup_);
        group->setContentsMargins(0, 0, 0, 0);
        group->setSpacing(1);
        group->addWidget(new CreativePanelHeaderView(store_, {CreativePanelKind::adjustments}, CreativePanelKind::adjustments,
                                                     adjustmentsGroup_));
        adjustments_ = new InspectorPanel(store_, false, adjustmentsGroup_);
        group->addWidget(adjustments_, 1);
        column->addWidget(adjustmentsGroup_, 1);
        split_ = new NativePanelDivider(this);
        split_->setFixedHeight(static_cast<int>(CreativePanelWorkspaceLayout::kDividerThickness));
        column->addWidget(split_);
    }
    tabbed_ = new QWidget(this);
    fillBackground(*tabbed_, panelSurfaceColor(*store_->photoBackdrop, !usesTimeline(store_->project->workspace)));
    auto* tabbed = new QVBoxLayout(tabbed_);
    tabbed->setContentsMargins(0, 0, 0, 0);
    tabbed->setSpacing(1);
    column->addWidget(tabbed_, 1);

    // The visible panels depend on more than the layout, so each of these signals repeats the
    // whole arrangement. That is cheap when nothing relevant changed, because arrange() compares
    // before it touches a widget.
    auto rearrange = [this](const auto&) { arrange(); };
    connections_.push_back(store_->creativePanelLayout.subscribe(rearrange));
    connections_.push_back(store_->project.subscribe(rearrange));
    connections_.push_back(store_->showingHome.subscribe(rearrange));
    connections_.push_back(store_->focusedPanels.subscribe(rearrange));
    connections_.push_back(store_->focusedCreativePanel.subscribe(rearrange));
    connections_.push_back(store_->navigationCategory.subscribe(rearrange));
    // The panels of the photo workspaces take the tone of the window's backdrop.
    auto tint = [this](const auto&) {
        fillBackground(*tabbed_, panelSurfaceColor(*store_->photoBackdrop, !usesTimeline(store_->project->workspace)));
    };
    connections_.push_back(store_->project.subscribe(tint));
    connections_.push_back(store_->photoBackdrop->settings.subscribe(tint));
    connections_.push_back(store_->photoBackdrop->boardRGB.subscribe(tint));
    // The handlers above react to changes; this call builds the first header and body and sets the
    // first visibility. It needs tabbed_ and, on the right, the group and divider to exist
    // already.
    arrange();
}

// The subscriptions go first, while the widgets their handlers touch still exist; the QWidget base
// deletes the children afterwards.
CreativePanelDockView::~CreativePanelDockView() { connections_.clear(); }

// Static, so a container can ask about an edge without having a dock there. The rule has to agree
// with the `shown` value that arrange() computes.
bool CreativePanelDockView::isShown(const StudioStore& store, TimelinePlacement placement) {
    if (*store.showingHome) return false;
    return (placement == TimelinePlacement::right && store.showsRightAdjustmentsPanel()) ||
           !dockedKinds(store, placement).empty();
}

void CreativePanelDockView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    splitColumn();
}

std::vector<CreativePanelKind> CreativePanelDockView::dockedKinds(const StudioStore& store, TimelinePlacement placement) {
    if (*store.showingHome) return {};
    std::vector<CreativePanelKind> kinds = store.visibleCreativePanels(placement);
    // Dropping kinds without a body here is what lets arrange() add the result of
    // makeCreativePanelBody() without a null test.
    std::erase_if(kinds, [](CreativePanelKind k) { return k == CreativePanelKind::histogram || !hasCreativePanelBody(k); });
    return kinds;
}

// The tabbed part is rebuilt only when its tabs or front panel change, so that a panel's own state
// survives unrelated layout changes. The old header goes later: the change may come from a click
// on it.
void CreativePanelDockView::arrange() {
    const CreativePanelLayout& layout = *store_->creativePanelLayout;
    std::vector<CreativePanelKind> kinds = dockedKinds(*store_, placement_);
    std::optional<CreativePanelKind> active;
    if (!kinds.empty()) {
        // The stored selection may name a panel that is no longer docked here. With kinds {layers,
        // masks} and a selection of effects, layers comes to the front; the stored selection
        // itself is left as it is.
        auto selected = layout.selection.find(placement_);
        active = selected != layout.selection.end() && std::ranges::find(kinds, selected->second) != kinds.end()
                     ? selected->second
                     : kinds.front();
    }
    if (kinds != kinds_ || active != active_) {
        kinds_ = kinds;
        active_ = active;
        // The cast gives both list elements the same pointer type. Either pointer is null before
        // the first build and after the dock has emptied.
        for (QWidget* old : {static_cast<QWidget*>(header_), body_}) {
            if (!old) continue;
            tabbed_->layout()->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
        header_ = nullptr;
        body_ = nullptr;
        if (active) {
            header_ = new CreativePanelHeaderView(store_, kinds, *active, tabbed_);
            body_ = makeCreativePanelBody(store_, *active, tabbed_);
            tabbed_->layout()->addWidget(header_);
            static_cast<QVBoxLayout*>(tabbed_->layout())->addWidget(body_, 1);
        }
    }
    const bool group = adjustmentsGroup_ && !*store_->showingHome && store_->showsRightAdjustmentsPanel();
    // isHidden() reports the widget's own flag, whereas isVisible() would also be false while an
    // ancestor is hidden. Equality with the wanted state means the flag is wrong, so setVisible()
    // runs only on a real change.
    if (adjustmentsGroup_ && adjustmentsGroup_->isHidden() == group) adjustmentsGroup_->setVisible(group);
    if (tabbed_->isHidden() != kinds.empty()) tabbed_->setVisible(!kinds.empty());
    // Must follow the two visibility updates above, since the split is decided from the hidden
    // flags of both parts.
    splitColumn();
    const bool shown = group || !kinds.empty();
    if (isHidden() == shown) setVisible(shown);
}

// Beneath the adjustments group the tabs take the layout's lower height, kept within what the
// column's height allows; alone, either part fills the column.
void CreativePanelDockView::splitColumn() {
    const bool both = adjustmentsGroup_ && !adjustmentsGroup_->isHidden() && !tabbed_->isHidden();
    if (split_ && split_->isHidden() == both) split_->setVisible(both);
    if (!both) {
        // Undoes an earlier setFixedHeight(), which pins both minimum and maximum; without this
        // the tabs would keep their split height when they stand alone.
        tabbed_->setMinimumHeight(0);
        tabbed_->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    namespace L = CreativePanelWorkspaceLayout;
    const L::RightSplit s = L::rightSplit(height(), store_->creativePanelLayout->rightGroupHeight);
    // Widget heights are whole pixels, so 240.6 becomes 241, while the divider below is given the
    // unrounded height and its limits.
    tabbed_->setFixedHeight(static_cast<int>(std::lround(s.dockHeight)));
    split_->configure({NativePanelDivider::Axis::height, s.dockHeight, s.lower, s.upper, 1, L::kRightGroupResetHeight,
                       QStringLiteral("조정과 레이어 사이 높이 조절"), [this](double value) {
                           // Works on a copy and assigns it back whole, so that the store's signal
                           // fires and arrange() applies the new height.
                           CreativePanelLayout layout = *store_->creativePanelLayout;
                           L::setRightGroupHeight(layout, value);
                           store_->creativePanelLayout = layout;
                       }});
}

}  // namespace kavri
