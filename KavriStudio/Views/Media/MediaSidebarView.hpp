#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

namespace kavri {

class MediaPanel;
class NativePanelDivider;
class StudioStore;

// The editor's working area with the media library as a resizable column at its left. The column
// keeps 646 points for the rest while it can, stays within 160…520 points, and is hidden where the
// store hides the library. Its width is stored under "workspace.mediaWidth.v1" for every window.
class MediaSidebarView : public QWidget {
public:
    MediaSidebarView(std::shared_ptr<StudioStore> store, QWidget* content, QWidget* parent = nullptr);
    ~MediaSidebarView() override;

    // The column width for an offered width and a stored preference (any double).
    static double columnWidth(double offered, double preferred);
    // The widest column the offered width allows.
    static double widestColumn(double offered);
    double preferredWidth() const;
    // The column's panel surface: the standard panel grey where the timeline is, the backdrop's
    // panel tone in the photo workspaces.
    QColor surfaceColor() const;

    MediaPanel* panel() const { return panel_; }
    NativePanelDivider* divider() const { return divider_; }
    QWidget* content() const { return content_; }

    static constexpr double kDefaultWidth = 210;
    static constexpr double kNarrowest = 160;
    static constexpr double kWidest = 520;
    static constexpr double kKeptForContent = 646;
    static constexpr int kDividerWidth = 8;
    static inline const char* const kWidthKey = "workspace.mediaWidth.v1";

    // The narrowest column and its divider beside the content's own minimum, so that a window
    // holding the view never squeezes the content below it.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent*) override;

private:
    void relayout();

    std::shared_ptr<StudioStore> store_;
    QWidget* surface_;
    MediaPanel* panel_;
    NativePanelDivider* divider_;
    QPointer<QWidget> content_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
