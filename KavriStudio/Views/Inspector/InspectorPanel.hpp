#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Inspector/InspectorColorPage.hpp"
#include "Views/InspectorRows/InspectorRowControlsView.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Values/ModelEnums.hpp"

class QVBoxLayout;

namespace kavri {

class StudioStore;
struct TimelineClip;
struct ImageLayer;

// The inspector of an editor window: a header of quick controls that depend on the workspace, a
// navigation row (back to the tool list, the tool's title, a menu of every tool) and the current
// tool's content, routed by tool, workspace and selection to the colour pages and to the rows of
// the selected clip or photo layer. Everything it shows lives in the store: the rows are rebuilt
// when what they show changes shape, and only refreshed while an edit gesture is open, so a
// slider under the pointer stays the same widget for the whole drag.
class InspectorPanel : public QWidget {
public:
    explicit InspectorPanel(std::shared_ptr<StudioStore> store, bool showsTitle = false, QWidget* parent = nullptr);
    ~InspectorPanel() override;

    // The content as last built; for tests and screenshots.
    QWidget* content() const { return body_; }

private:
    void storeChanged();
    // The panel's fill: the photo backdrop's panel tone in the photo workspaces.
    QColor surfaceColor() const;
    void rebuild();
    std::string shapeKey() const;
    void toolChanged();
    void workspaceChanged();

    QWidget* buildHeader();
    QWidget* buildNavigation();
    QWidget* buildToolContent();
    QWidget* buildSection();
    QWidget* buildColorSection();
    QWidget* buildColorPage(InspectorColorPage);
    QWidget* buildLookPage();
    QWidget* buildBatchPage();
    QWidget* buildClipSections(const TimelineClip& clip);
    QWidget* buildLayerSection(const ImageLayer& layer);
    QWidget* placeholder(const QString& text, int margin);
    // The setter, dropped once the rows it was built for have been replaced: a field that loses the
    // focus while its rows go away must not write into what the new rows show.
    std::function<void(double)> whileCurrent(std::function<void(double)> set);

    std::shared_ptr<StudioStore> store_;
    bool showsTitle_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    InspectorRows rows_;
    std::string shape_;
    std::string tool_;
    Workspace workspace_;
    bool pendingRebuild_ = false;
    bool audioEffectsOnly_ = false;  // the tool and workspace handlers are absent while it holds
    int generation_ = 0;  // raised by every rebuild
    std::vector<Connection> connections_;
};

}  // namespace kavri
