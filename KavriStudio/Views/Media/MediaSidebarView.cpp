/*
 * Places the media panel, a draggable divider and the caller's content side by side by hand,
 * without a Qt layout. relayout() does all the placing; it runs on resize, on the store and
 * backdrop signals subscribed in the constructor, and after the divider has written a new width to
 * the user defaults. The stored width is limited to what the view can offer only when it is used,
 * so a narrow window does not overwrite the preference.
 */
#include "MediaSidebarView.hpp"

#include <QEvent>

#include <algorithm>
#include <cmath>

#include "MediaPanel.hpp"
#include "Views/Photo/PhotoBackdropView.hpp"
#include "Platform/Interface/NativePanelDivider.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

MediaSidebarView::MediaSidebarView(std::shared_ptr<StudioStore> store, QWidget* content, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), content_(content) {
    surface_ = new QWidget(this);
    panel_ = new MediaPanel(store_, surface_);
    divider_ = new NativePanelDivider(this);
    if (content_) content_->setParent(this);
    const auto relayoutLater = [this](const auto&) { relayout(); };
    connections_.push_back(store_->project.subscribe(relayoutLater));
    connections_.push_back(store_->libraryVisible.subscribe(relayoutLater));
    connections_.push_back(store_->focusedPanels.subscribe(relayoutLater));
    connections_.push_back(store_->navigationCategory.subscribe(relayoutLater));
    connections_.push_back(store_->photoBackdrop->settings.subscribe(relayoutLater));
    connections_.push_back(store_->photoBackdrop->boardRGB.subscribe(relayoutLater));
    relayout();
}

MediaSidebarView::~MediaSidebarView() { connections_.clear(); }

// The lower limit wins over the content's share: 1000 offered gives min(354, 520) = 354, while 700
// would leave 54 and still gives 160.
double MediaSidebarView::widestColumn(double offered) {
    return std::max(kNarrowest, std::min(offered - kKeptForContent, kWidest));
}

// A NaN or infinite preference falls back to 210. The upper limit comes last, and as
// widestColumn() is never below kNarrowest the result stays at 160 or more.
double MediaSidebarView::columnWidth(double offered, double preferred) {
    const double wanted = std::max(std::isfinite(preferred) ? preferred : kDefaultWidth, kNarrowest);
    return std::min(wanted, widestColumn(offered));
}

double MediaSidebarView::preferredWidth() const {
    const std::optional<double> stored = store_->userDefaults().get<double>(kWidthKey);
    return stored.value_or(kDefaultWidth);
}

void MediaSidebarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

QSize MediaSidebarView::minimumSizeHint() const {
    int width = store_->showsMediaLibrary() ? static_cast<int>(kNarrowest) + kDividerWidth : 0;
    // A widget without a size hint reports a width of -1, hence the 0 in the maximum.
    if (content_) width += std::max({content_->minimumWidth(), content_->minimumSizeHint().width(), 0});
    return {width, 0};
}

// The content has no layout of ours to tell when its minimum changes; Qt asks its parent to lay
// out again, which is passed on to the window.
bool MediaSidebarView::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::event(event);
}

QColor MediaSidebarView::surfaceColor() const {
    // The photo workspaces' panels take the tone of the window's backdrop.
    return panelSurfaceColor(*store_->photoBackdrop, !usesTimeline(store_->project->workspace));
}

void MediaSidebarView::relayout() {
    const bool shows = store_->showsMediaLibrary();
    // isHidden() reads the surface's own flag, even before the window is shown, so equality means
    // the column is about to appear or vanish, and the minimum width changes with it.
    if (shows == surface_->isHidden()) updateGeometry();
    fillBackground(*surface_, surfaceColor());
    surface_->setVisible(shows);
    divider_->setVisible(shows);
    int left = 0;
    if (shows) {
        const double column = columnWidth(width(), preferredWidth());
        left = static_cast<int>(std::lround(column));
        surface_->setGeometry(0, 0, left, height());
        panel_->setGeometry(surface_->rect());
        divider_->setGeometry(left, 0, kDividerWidth, height());
        divider_->configure({NativePanelDivider::Axis::width, column, kNarrowest, widestColumn(width()), 1,
                             kDefaultWidth, QStringLiteral("미디어 패널 너비 조절"), [this](double value) {
                                 store_->userDefaults().set(kWidthKey, value);
                                 relayout();
                             }});
        left += kDividerWidth;
    }
    // The divider's 8 points come out of the 646 kept for the content: at a width of 1000 and a
    // wide preference, the column ends at 354, the divider at 362, and the content gets 638.
    if (content_) content_->setGeometry(left, 0, std::max(width() - left, 0), height());
}

}  // namespace kavri
