#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QVBoxLayout;

namespace kavri {

class StudioStore;
class StudioActionButton;

// What an editor window shows instead of the editor while its store is on the home screen: the
// brand, opening a project or starting a new one, up to five recent projects, and the five
// workspaces, each of which leaves the home screen.
class StudioHomeView : public QWidget {
public:
    explicit StudioHomeView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    StudioActionButton* openButton() const { return openButton_; }
    StudioActionButton* newProjectButton() const { return newButton_; }
    // The recent-project rows and the workspace rows as shown, top to bottom.
    std::vector<QWidget*> recentRows() const;
    std::vector<QWidget*> workspaceRows() const { return workspaceRows_; }

    static constexpr std::size_t kRecentLimit = 5;
    static constexpr const char* kFallbackVersion = "0.8.0";

private:
    void showRecentProjects();

    std::shared_ptr<StudioStore> store_;
    StudioActionButton* openButton_ = nullptr;
    StudioActionButton* newButton_ = nullptr;
    QWidget* recentList_ = nullptr;
    QVBoxLayout* leftColumn_ = nullptr;
    std::vector<QWidget*> workspaceRows_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
