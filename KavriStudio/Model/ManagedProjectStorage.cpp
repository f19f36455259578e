/*
 * Saves a project into a folder of its own below the root and takes the changes back when a step
 * fails. A save finds the folder by project id, then keeps, renames or creates it, places the
 * assets, writes the document and after it the manifest. ManagedSaveState travels through these
 * steps and records what they change, which is all undoSave has to work from. Both lookup routes,
 * by document and by scanning the root, rely on readManifest to decide whether a folder belongs to
 * the project.
 */
#include "Model/ManagedProjectStorage.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "Model/ManagedProjectPaths.hpp"
#include "Model/ManagedSaveState.hpp"
#include "Model/ProjectDocument.hpp"
#include "Model/ProjectValidation.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/FileURL.hpp"

namespace kavri {

namespace {

namespace fs = std::filesystem;

// mediaSubfolderName picks from this array by index, so the order video, audio, pictures must
// stay.
constexpr const char* kMediaSubfolders[] = {"영상", "음원", "사진"};

std::string joined(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }
std::string parentOf(const std::string& path) { return fs::path(path).parent_path().string(); }
std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }
std::string stemOf(const std::string& name) { return fs::path(name).stem().string(); }

// A document that is missing, unreadable or malformed counts as not being this project, so callers
// neither overwrite nor delete it.
bool readsAsProject(const std::string& document, const Uuid& projectID) {
    try {
        return ProjectDocument::read(document).id == projectID;
    } catch (const std::exception&) {
        return false;
    }
}

void makeFolder(const std::string& path) {
    // mkdir also fails when the path already exists, so returning normally proves that this save
    // made the folder and may remove it on undo.
    if (::mkdir(path.c_str(), 0777) != 0) throwPosixError("create folder " + path);
}

ManagedProjectManifest newManifest(const StudioProject& project, const std::string& name,
                                   const std::optional<std::string>& documentURL) {
    ManagedProjectManifest manifest;
    manifest.projectID = project.id;
    manifest.documentName = name + ".kavri";
    manifest.projectName = name;
    // Recorded only when the manifest is first made; findProjectFolder later matches it against
    // the resolved path of a document that lies outside the folder.
    if (documentURL && isRegularFileAt(*documentURL)) manifest.importedDocumentPath = resolvedPath(*documentURL);
    return manifest;
}

void ensureMediaSubfolders(ManagedSaveState& state) {
    for (const char* name : kMediaSubfolders) {
        std::string path = joined(state.folder, name);
        if (!existsAt(path)) {
            makeFolder(path);
            // Noted before the check below, so a folder just made is removed again even if that
            // check throws.
            state.createdSubfolders.push_back(path);
        }
        // An existing entry may be a plain file or a link; a link is accepted only if it leads to
        // a directory inside the project folder.
        if (!isDirectoryAt(path) || !isInsideFolder(resolvedPath(path), state.folder))
            throw StudioError(std::string(kMediaFolderUnusableMessage) + name);
    }
}

std::string documentDestination(const ManagedSaveState& state, const std::string& name, bool sameName) {
    std::string old = joined(state.folder, state.manifest.documentName);
    // The old document is overwritten only if the name is unchanged and it still reads as this
    // project. Otherwise a free file name is taken, so a foreign file in its place survives.
    if (sameName && readsAsProject(old, state.working.id)) return old;
    return ManagedProjectStorage::uniqueFileURL(joined(state.folder, name + ".kavri"));
}

// Leaves one of three states for undoSave: nothing there before (delete the new document), content
// held (write it back), or existing but unreadable (leave the file alone).
void rememberPreviousDocument(ManagedSaveState& state, const std::string& document) {
    state.previousDocument.reset();
    state.previousDocumentUnknown = false;
    if (!existsAt(document)) return;
    try {
        state.previousDocument = readRegularFile(document, ProjectDocument::kMaxBytes, kProjectDocumentTooLargeMessage);
    } catch (const std::exception&) {
        state.previousDocumentUnknown = true;
    }
}

// Puts back what a failed save changed, in reverse order of making; each step ignores its own
// failure so that the rest is still undone.
void undoSave(const ManagedSaveState& state) {
    if (state.writtenDocument && !state.previousDocumentUnknown) {
        try {
            if (state.previousDocument)
                writeFileAtomically(*state.writtenDocument, *state.previousDocument);
            else
                ::unlink(state.writtenDocument->c_str());
        } catch (const std::exception&) {
        }
    }
    // Copies go before the subfolders because rmdir removes only empty directories; a subfolder
    // that holds anything else stays. The recorded paths lie in the renamed folder, so all this
    // must precede the move back.
    for (const std::string& copy : state.copiesMade) ::unlink(copy.c_str());
    for (auto it = state.createdSubfolders.rbegin(); it != state.createdSubfolders.rend(); ++it) ::rmdir(it->c_str());
    // The move back is skipped if something has since taken the previous path.
    if (state.movedFrom && !existsAt(*state.movedFrom)) {
        try {
            moveUnlessTaken(state.folder, *state.movedFrom);
        } catch (const std::exception&) {
        }
    }
    if (state.createdFolder) ::rmdir(state.folder.c_str());
}

}  // namespace

std::string mediaSubfolderName(MediaKind kind) {
    switch (kind) {
        case MediaKind::video: return kMediaSubfolders[0];
        case MediaKind::audio: return kMediaSubfolders[1];
        case MediaKind::image:
        case MediaKind::raw: return kMediaSubfolders[2];
    }
    // Reached only by a value outside the listed kinds, which is filed with the pictures.
    return kMediaSubfolders[2];
}

void requireInsideProjectFolder(const std::string& path, const std::string& folder, const std::string& name) {
    // Only the path is resolved here, so the folder must be passed with its links already
    // resolved.
    if (!isInsideFolder(resolvedPath(path), folder)) throw StudioError(kOutsideProjectFolderMessage + name);
}

ManagedProjectStorage ManagedProjectStorage::onDesktop() {
    ManagedProjectStorage storage;
    storage.root = resolvedPath(AppFolders::current().desktop.string());
    return storage;
}

std::string ManagedProjectStorage::uniqueFolderURL(const std::string& name) const {
    std::string candidate = joined(root, name + kManagedFolderSuffix);
    // With "Trip_Kavri" and "Trip 2_Kavri" present, n reaches 3 and "Trip 3_Kavri" is returned.
    // The name is not reserved: the caller still has to create or move the folder.
    for (int n = 2; existsAt(candidate); ++n) candidate = joined(root, name + " " + std::to_string(n) + kManagedFolderSuffix);
    return candidate;
}

std::optional<ManagedProjectStorage::FoundFolder> ManagedProjectStorage::readManifest(const std::string& folder,
                                                                                      const Uuid& projectID) const {
    std::string resolved = resolvedPath(folder);
    // The parent is compared after resolving links, so a link in the root that points elsewhere is
    // rejected.
    if (parentOf(resolved) != resolvedPath(root) || !isDirectoryAt(resolved)) return std::nullopt;
    ManagedProjectManifest manifest;
    try {
        Bytes bytes = readRegularFile(joined(resolved, kManifestFileName), ManagedProjectManifest::kMaxBytes,
                                      kManifestTooLargeMessage);
        manifest = json::decodeText<ManagedProjectManifest>(bytes.view());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The document name gets joined to the folder, so it must be a single component: "a/b.kavri"
    // and ".." are both refused.
    if (manifest.version != ManagedProjectManifest::kVersion || manifest.projectID != projectID ||
        !isSafeRelativePath(manifest.documentName) || manifest.documentName.find('/') != std::string::npos)
        return std::nullopt;
    return FoundFolder{resolved, std::move(manifest)};
}

std::optional<ManagedProjectStorage::FoundFolder> ManagedProjectStorage::findProjectFolder(
    const Uuid& projectID, const std::optional<std::string>& documentURL) const {
    bool documentExists = documentURL && isRegularFileAt(*documentURL);
    if (documentURL) {
        if (auto found = readManifest(parentOf(standardizedPath(*documentURL)), projectID)) {
            if (!documentExists) return found;
            // An existing document must be the very one the manifest names. Another file beside it
            // falls through to the scan, where only a recorded import path can match.
            if (resolvedPath(*documentURL) == resolvedPath(joined(found->folder, found->manifest.documentName))) return found;
        }
    }
    std::vector<std::string> candidates;
    std::error_code error;
    // The error_code overloads end the scan instead of throwing, so a missing root simply yields
    // no candidates.
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with(".") && name.find(kManagedFolderSuffix) != std::string::npos) candidates.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes the choice repeatable. "Trip 2_Kavri" comes
    // before "Trip_Kavri", since a space sorts below an underscore.
    std::sort(candidates.begin(), candidates.end());
    std::string importedPath = documentExists ? resolvedPath(*documentURL) : std::string();
    for (const std::string& candidate : candidates) {
        auto found = readManifest(candidate, projectID);
        if (!found) continue;
        // Without an existing document the first folder with the project's id wins. With one, the
        // id is not enough: a second document sharing it gets a new folder unless this folder was
        // imported from that document.
        if (!documentExists || found->manifest.importedDocumentPath == importedPath) return found;
    }
    return std::nullopt;
}

ManagedProjectStorage::SavedProject ManagedProjectStorage::save(const StudioProject& project,
                                                                const std::optional<std::string>& documentURL,
                                                                const dispatch::CancellationToken& cancellation) const {
    cancellation.throwIfCancelled();
    validate(project);
    fs::create_directories(root);
    const std::string name = sanitizedFileName(project.name, kUntitledProjectName, kManagedNameByteLimit);
    auto found = findProjectFolder(project.id, documentURL);

    ManagedSaveState state;
    state.working = project;
    state.manifest = found ? found->manifest : newManifest(project, name, documentURL);
    // A manifest without a project name falls back on its document's stem, so "Trip.kavri"
    // compares as "Trip".
    const bool sameName = state.manifest.projectName.value_or(stemOf(state.manifest.documentName)) == name;
    state.folder = found && sameName ? found->folder : uniqueFolderURL(name);
    cancellation.throwIfCancelled();

    if (found && found->folder != state.folder) {
        // Stands outside the try block: if the move or the folder creation fails, nothing has been
        // changed that needs undoing.
        moveUnlessTaken(found->folder, state.folder);
        state.movedFrom = found->folder;
    } else if (!found) {
        makeFolder(state.folder);
        state.createdFolder = true;
    }
    try {
        // Containment tests compare resolved paths, whatever form the root was given in.
        state.folder = resolvedPath(state.folder);
        ensureMediaSubfolders(state);
        for (std::size_t i = 0; i < state.working.assets.size(); ++i) {
            cancellation.throwIfCancelled();
            placeAsset(i, state, cancellation);
        }
        cancellation.throwIfCancelled();

        // Taken before the manifest gets its new document name, because the cleanup at the end
        // still needs the old path.
        const std::string old = joined(state.folder, state.manifest.documentName);
        const std::string document = documentDestination(state, name, sameName);
        requireInsideProjectFolder(document, state.folder, fileNameOf(document));
        // Must run before the write, while the earlier content can still be read.
        rememberPreviousDocument(state, document);
        ProjectDocument::checkSaveDestination(document, state.working);
        ProjectDocument::write(state.working, document, state.folder);
        // Set only after write returns, so undoSave does not touch the document when write itself
        // throws.
        state.writtenDocument = document;
        cancellation.throwIfCancelled();

        state.manifest.documentName = fileNameOf(document);
        state.manifest.projectName = name;
        const std::string manifest = joined(state.folder, kManifestFileName);
        requireInsideProjectFolder(manifest, state.folder, kManifestFileName);
        // Written after the document, so the manifest on disk never names a document this save has
        // yet to write.
        writeFileAtomically(manifest, json::writeDocument(json::encode(state.manifest)));

        // The old document goes only once the manifest names its successor, and only if it still
        // reads as this project.
        if (document != old && isSafeRelativePath(fileNameOf(old)) && readsAsProject(old, project.id)) ::unlink(old.c_str());
        return SavedProject{std::move(state.working), document, std::move(state.offlineAssets)};
    } catch (...) {
        // Catches everything, cancellation included, and passes the same exception on after the
        // undo.
        undoSave(state);
        throw;
    }
}

}  // namespace kavri
