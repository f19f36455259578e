#pragma once

#include <memory>
#include <string_view>

#include "App/AppDelegate.hpp"
#include "App/EditorKeyboardController.hpp"
#include "App/WorkspaceDocuments.hpp"

namespace kavri {

// The application's long-lived objects: the documents with the main window's store, the delegate
// that answers quit requests, the keyboard shortcuts and the keyboard controller. The views
// create it once at start.
class KavriApp {
public:
    KavriApp(DocumentWindowSystem& windows, TerminationPresenter& presenter, WorkspaceDocuments::StoreMaker makeStore,
             WorkspaceDocuments::Settings settings);

    WorkspaceDocuments& documents() { return *documents_; }
    AppDelegate& delegate() { return delegate_; }
    EditorShortcutSettings& shortcuts() { return *shortcuts_; }
    EditorKeyboardController& keyboard() { return *keyboard_; }

    // A location handed to the application (the command line, a file manager): a file whose
    // extension is exactly "kavri" opens as a project in the active window, any other file goes
    // to that window's media import, and what is not a local file is ignored.
    void openLocation(std::string_view location);

    static constexpr const char* kProjectExtension = ".kavri";

private:
    std::unique_ptr<WorkspaceDocuments> documents_;
    AppDelegate delegate_;
    std::unique_ptr<EditorShortcutSettings> shortcuts_;
    std::unique_ptr<EditorKeyboardController> keyboard_;
};

}  // namespace kavri
