#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QHBoxLayout;

namespace kavri {

class StudioStore;
class WorkspaceDocuments;

// The strip of the windows that work in the same workspace, one tab each with its project's
// name and unsaved mark; a tab brings its window to the front. Hidden with fewer than two.
class WorkspaceDocumentTabsView : public QWidget {
public:
    WorkspaceDocumentTabsView(WorkspaceDocuments& documents, std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    // The entries shown, in order (empty while hidden).
    const std::vector<Uuid>& shownEntries() const { return shown_; }
    QWidget* tab(const Uuid& id) const;

    static constexpr int kHeight = 28;

private:
    void rebuild();

    WorkspaceDocuments& documents_;
    std::shared_ptr<StudioStore> store_;
    QWidget* strip_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    std::vector<Uuid> shown_;
    std::vector<QWidget*> tabs_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
