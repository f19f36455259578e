/*
 * Builds the application's long-lived objects in the order they depend on each other, and routes a
 * location from outside either to a project open or to a media import.
 */
#include "App/KavriApp.hpp"

#include "Platform/Foundation/BoundedFileReader.hpp"

namespace kavri {

KavriApp::KavriApp(DocumentWindowSystem& windows, TerminationPresenter& presenter,
                   WorkspaceDocuments::StoreMaker makeStore, WorkspaceDocuments::Settings settings)
    : delegate_(presenter) {
    // The defaults are read before the settings are moved into the documents below; the shortcut
    // settings need them first.
    UserDefaults& defaults = settings.defaults ? *settings.defaults : UserDefaults::standard();
    shortcuts_ = std::make_unique<EditorShortcutSettings>(defaults);
    keyboard_ = std::make_unique<EditorKeyboardController>(*shortcuts_);
    documents_ = std::make_unique<WorkspaceDocuments>(windows, std::move(makeStore), std::move(settings));
    keyboard_->setStore(&documents_->activeStore());
    delegate_.documents = documents_.get();
    delegate_.store = documents_->entries().front().store;
}

void KavriApp::openLocation(std::string_view location) {
    std::filesystem::path path;
    try {
        path = filePathOfLocation(location);
    } catch (const std::exception&) {
        return;  // a web address or another scheme names no file here
    }
    if (path.empty()) return;
    std::error_code ignored;
    // This overload reports failure through the error code and an empty path instead of throwing,
    // in which case the path stays as it was given.
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    if (!absolute.empty()) path = absolute;
    StudioStore& store = documents_->activeStore();
    if (path.extension() == kProjectExtension) store.openProject(path, false);
    else store.services().documents->importMedia(store, {path}, std::nullopt);
}

}  // namespace kavri
