/*
 * Keeps a fixed-width column beside the monitor and shows it only while the docked histogram has a
 * place in it. The constructor builds the widgets once and subscribes to the store values that can
 * change that answer. The callbacks ignore the value they are handed and run arrange(), which
 * works the answer out again from the store, so the order in which signals arrive does not matter.
 */
#include "PhotoWorkspacePanel.hpp"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

#include "PhotoHistogramPanel.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

PhotoWorkspacePanel::PhotoWorkspacePanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setFixedWidth(300);
    fillBackground(*this, StudioPalette::surface());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    fillBackground(*content, StudioPalette::surface());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    histogram_ = new PhotoHistogramPanel(store_, content);
    column->addWidget(histogram_);
    column->addStretch(1);
    scroll_->setWidget(content);
    outer->addWidget(scroll_);

    // The callbacks capture this, so the connections are kept in a member and go when the panel
    // goes.
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { arrange(); }));
    connections_.push_back(store_->creativePanelLayout.subscribe([this](const CreativePanelLayout&) { arrange(); }));
    connections_.push_back(store_->showingHome.subscribe([this](bool) { arrange(); }));
    connections_.push_back(store_->focusedPanels.subscribe([this](bool) { arrange(); }));
    connections_.push_back(store_->focusedCreativePanel.subscribe([this](CreativePanelKind) { arrange(); }));
    connections_.push_back(store_->navigationCategory.subscribe([this](EditorNavigationCategory) { arrange(); }));
    arrange();
}

void PhotoWorkspacePanel::arrange() {
    // A floating histogram has a window of its own.
    const bool histogram = store_->isCreativePanelVisible(CreativePanelKind::histogram) &&
                           store_->creativePanelLayout->state(CreativePanelKind::histogram).placement != TimelinePlacement::floating;
    // The two flags are equal exactly when the widget is in the wrong state: hidden (true) but
    // wanted (true), or shown (false) and not wanted (false). isHidden() reads the widget's own
    // flag, whereas isVisible() would also be false under a hidden parent.
    if (histogram_->isHidden() == histogram) histogram_->setVisible(histogram);
    setVisible(histogram);
}

}  // namespace kavri
