#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Workspace/CreativePanelLayout.hpp"

namespace kavri {

class CreativePanelHeaderView;
class StudioStore;

// The floating window of one creative panel ("KAVRI.Panel." and the kind), a window of its own
// owned by the editor window, so that keys pressed in it reach the editor's store: the panel's
// header over its body. It reports its moves, resizes and close button to its controller.
class CreativePanelWindowView : public QWidget {
public:
    CreativePanelWindowView(std::shared_ptr<StudioStore> store, CreativePanelKind kind, QWidget* editorWindow);

    CreativePanelKind kind() const { return kind_; }
    CreativePanelHeaderView* header() const { return header_; }

    std::function<void()> frameChanged;
    std::function<void()> closeRequested;

    // The content size a new window opens with, and the least it can be made.
    static QSize initialSize(CreativePanelKind kind);
    static QSize minimumSize(CreativePanelKind kind);

protected:
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    CreativePanelKind kind_;
    CreativePanelHeaderView* header_ = nullptr;
};

// Keeps one floating window per creative panel of an editor window whose layout floats it: a
// window exists exactly while the editor shows a project, the panel is visible, floating and
// offered by the workspace. Windows reopen at their recorded frame, kept on the screens; moves
// and resizes are recorded in the layout; the close button hides the panel. Bursts of changes are
// synchronised once, on the main queue. Main thread only.
class CreativePanelWindows : public QObject {
public:
    explicit CreativePanelWindows(QObject* parent = nullptr);
    ~CreativePanelWindows() override;

    void attach(std::shared_ptr<StudioStore> store, QWidget* editorWindow);
    // Closes every panel window and lets go of the store.
    void detach();

    CreativePanelWindowView* window(CreativePanelKind kind) const;
    // The visible area of every screen, in screen order; replaceable for tests.
    std::function<std::vector<CreativePanelFrame>()> screens;

private:
    void schedule();
    void synchronise();
    void open(CreativePanelKind kind, const CreativePanelState& state, const std::shared_ptr<StudioStore>& store);
    void close(CreativePanelKind kind);
    void recordFrame(CreativePanelKind kind);

    std::map<CreativePanelKind, QPointer<CreativePanelWindowView>> windows_;
    QPointer<QWidget> editorWindow_;
    std::weak_ptr<StudioStore> store_;
    std::vector<Connection> connections_;
    bool scheduled_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavri
