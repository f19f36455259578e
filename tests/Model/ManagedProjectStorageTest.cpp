#include "Model/ManagedProjectStorage.hpp"

#include <gtest/gtest.h>

#include "Model/ManagedProjectTestSupport.hpp"
#include "Model/ProjectDocument.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/FileURL.hpp"

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::assetAt;
using testing::ManagedProjectFixture;
using testing::projectWith;

ManagedProjectManifest manifestIn(const std::string& folder) {
    return json::decodeText<ManagedProjectManifest>(testing::readFileText(fs::path(folder) / kManifestFileName));
}

void writeManifestText(const std::string& folder, const std::string& text) {
    fs::create_directories(folder);
    ManagedProjectFixture::writeFile((fs::path(folder) / kManifestFileName).string(), text);
}

void writeManifest(const std::string& folder, const Json& manifest) { writeManifestText(folder, manifest.dump()); }

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

class ManagedProjectStorageTest : public ::testing::Test, public ManagedProjectFixture {};

TEST_F(ManagedProjectStorageTest, SavesANewProjectIntoItsOwnFolderWithCopiedMediaAndAManifest) {
    std::string source = writeSource("clip.mov", "movie bytes");
    StudioProject project = projectWith("a/b:c", {assetAt(source, MediaKind::video)});
    project.assets.mutableAt(0).bookmark = Bytes(std::string_view("opaque"));

    auto saved = storage.save(project, std::nullopt);

    std::string folder = desktop() + "/a_b_c_Kavri";
    EXPECT_EQ(saved.url, folder + "/a_b_c.kavri");
    EXPECT_EQ(ManagedProjectFixture::entries(folder),
              (std::vector<std::string>{".kavri-project.json", "a_b_c.kavri", "사진", "영상", "음원"}));
    const MediaAsset& copied = saved.project.assets[0];
    EXPECT_EQ(copied.path, folder + "/영상/clip.mov");
    EXPECT_EQ(copied.originalPath, Text(resolvedPath(source)));
    EXPECT_FALSE(copied.bookmark);
    EXPECT_EQ(testing::readFileText(copied.path), "movie bytes");
    EXPECT_EQ(saved.project.id, project.id);
    EXPECT_EQ(saved.project.name, project.name);

    std::string manifestText = testing::readFileText(fs::path(folder) / kManifestFileName);
    EXPECT_NE(manifestText.find('\n'), std::string::npos) << "pretty-printed";
    ManagedProjectManifest manifest = manifestIn(folder);
    EXPECT_EQ(manifest.version, 1);
    EXPECT_EQ(manifest.projectID, project.id);
    EXPECT_EQ(manifest.documentName, "a_b_c.kavri");
    EXPECT_EQ(manifest.projectName, "a_b_c");
    EXPECT_FALSE(manifest.importedDocumentPath);
    ASSERT_EQ(manifest.copies.size(), 1u);
    EXPECT_EQ(manifest.copies[0],
              (ManagedCopyRecord{resolvedPath(source), 11, Date::fromUnixSeconds(1'700'000'000), "영상/clip.mov"}));

    // The document stores the copy relative to itself and reads back absolute.
    Json stored = Json::parse(testing::readFileText(saved.url));
    EXPECT_EQ(stored["assets"][0]["path"], "영상/clip.mov");
    EXPECT_EQ(ProjectDocument::read(saved.url).assets[0].path, copied.path);
}

TEST_F(ManagedProjectStorageTest, NamesFoldersByTheCleanedNameAndNumbersTakenOnes) {
    struct Case { std::string name; std::string folder; std::string document; };
    const Case cases[] = {
        {"", "제목 없음_Kavri", "제목 없음.kavri"},
        {"   ", "제목 없음 2_Kavri", "제목 없음.kavri"},
        {"..", "제목 없음 3_Kavri", "제목 없음.kavri"},
        {"Trip", "Trip_Kavri", "Trip.kavri"},
        {"Trip", "Trip 2_Kavri", "Trip.kavri"},
        {" Trip ", "Trip 3_Kavri", "Trip.kavri"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        auto saved = storage.save(projectWith(c.name), std::nullopt);  // each a different project
        EXPECT_EQ(saved.url, desktop() + "/" + c.folder + "/" + c.document);
    }
    EXPECT_EQ(storage.uniqueFolderURL("Trip"), desktop() + "/Trip 4_Kavri");
}

TEST_F(ManagedProjectStorageTest, SavingAgainReusesTheFolderDocumentAndCopies) {
    std::string source = writeSource("clip.mov", "movie bytes");
    StudioProject project = projectWith("Trip", {assetAt(source, MediaKind::video)});
    auto first = storage.save(project, std::nullopt);
    ManagedProjectManifest manifest = manifestIn(desktop() + "/Trip_Kavri");
    ino_t copyInode = inodeOf(first.project.assets[0].path);

    for (const StudioProject& again : {project, first.project}) {
        auto saved = storage.save(again, first.url);
        EXPECT_EQ(saved.url, first.url);
        EXPECT_EQ(saved.project.assets[0].path, first.project.assets[0].path);
        EXPECT_EQ(manifestIn(desktop() + "/Trip_Kavri"), manifest) << "no copy and no record added";
    }
    EXPECT_EQ(inodeOf(first.project.assets[0].path), copyInode) << "the copy was not made again";
    EXPECT_EQ(ManagedProjectFixture::entries(desktop()), (std::vector<std::string>{"Trip_Kavri"}));
    EXPECT_EQ(ManagedProjectFixture::entries(desktop() + "/Trip_Kavri/영상"), (std::vector<std::string>{"clip.mov"}));

    // Without a document URL the folder is still found by its manifest.
    EXPECT_EQ(storage.save(first.project, std::nullopt).url, first.url);
}

TEST_F(ManagedProjectStorageTest, RenamingTheProjectMovesItsFolderAndDocument) {
    std::string source = writeSource("clip.mov", "movie bytes");
    auto first = storage.save(projectWith("A", {assetAt(source, MediaKind::video)}), std::nullopt);
    StudioProject renamed = first.project;
    renamed.name = "B";

    auto saved = storage.save(renamed, first.url);

    std::string folder = desktop() + "/B_Kavri";
    EXPECT_EQ(saved.url, folder + "/B.kavri");
    EXPECT_EQ(ManagedProjectFixture::entries(desktop()), (std::vector<std::string>{"B_Kavri"}));
    EXPECT_FALSE(fs::exists(folder + "/A.kavri")) << "the old document is removed";
    EXPECT_EQ(saved.project.assets[0].path, folder + "/영상/clip.mov") << "found at the same place in the moved folder";
    ManagedProjectManifest manifest = manifestIn(folder);
    EXPECT_EQ(manifest.documentName, "B.kavri");
    EXPECT_EQ(manifest.projectName, "B");
    EXPECT_EQ(manifest.copies.size(), 1u);
    EXPECT_EQ(ProjectDocument::read(saved.url).name, "B");
}

TEST_F(ManagedProjectStorageTest, NeverReusesAFolderWhoseManifestBelongsElsewhere) {
    StudioProject project = projectWith("Trip");
    Json good{{"version", 1}, {"projectID", project.id.toString()}, {"documentName", "Trip.kavri"}, {"copies", Json::array()}};
    struct Case { const char* key; Json value; };
    for (const Case& c : {Case{"version", 2}, Case{"projectID", Uuid::random().toString()}, Case{"documentName", "../x.kavri"},
                          Case{"copies", nullptr}}) {
        SCOPED_TRACE(c.key);
        fs::remove_all(desktop());
        Json manifest = good;
        manifest[c.key] = c.value;
        writeManifest(desktop() + "/Trip_Kavri", manifest);
        EXPECT_EQ(storage.save(project, std::nullopt).url, desktop() + "/Trip 2_Kavri/Trip.kavri");
    }
    // The same manifest without the fault is taken; without "projectName" the document's name stands for it.
    fs::remove_all(desktop());
    writeManifest(desktop() + "/Trip_Kavri", good);
    EXPECT_EQ(storage.save(project, std::nullopt).url, desktop() + "/Trip_Kavri/Trip.kavri");
}

TEST_F(ManagedProjectStorageTest, ReadsAManifestUpToItsLimit) {
    Uuid id = Uuid::random();
    std::string folder = desktop() + "/Trip_Kavri";
    std::string text = Json{{"version", 1}, {"projectID", id.toString()}, {"documentName", "Trip.kavri"}, {"copies", Json::array()}}.dump();
    for (std::int64_t size : {ManagedProjectManifest::kMaxBytes, ManagedProjectManifest::kMaxBytes + 1}) {
        SCOPED_TRACE(size);
        writeManifestText(folder, text + std::string(static_cast<std::size_t>(size) - text.size(), ' '));
        EXPECT_EQ(storage.readManifest(folder, id).has_value(), size == ManagedProjectManifest::kMaxBytes);
    }
    try {
        readRegularFile(folder + "/" + kManifestFileName, ManagedProjectManifest::kMaxBytes, kManifestTooLargeMessage);
        FAIL() << "the oversized manifest was read";
    } catch (const StudioError& e) {
        EXPECT_STREQ(e.what(), "프로젝트 저장 정보가 너무 큽니다.");
    }
    EXPECT_FALSE(storage.readManifest(home(), id)) << "a folder outside the root";
}

TEST_F(ManagedProjectStorageTest, GivesEachOutsideDocumentItsOwnFolder) {
    StudioProject project = projectWith("Trip");
    fs::create_directories(home() + "/Docs");
    std::string outside = home() + "/Docs/Trip.kavri", other = home() + "/Docs/Copy.kavri";
    ProjectDocument::write(project, outside);
    ProjectDocument::write(project, other);

    auto first = storage.save(project, outside);
    EXPECT_EQ(first.url, desktop() + "/Trip_Kavri/Trip.kavri");
    EXPECT_EQ(manifestIn(desktop() + "/Trip_Kavri").importedDocumentPath, resolvedPath(outside));
    EXPECT_EQ(storage.save(project, outside).url, first.url) << "opening the same document again";
    EXPECT_EQ(storage.save(project, other).url, desktop() + "/Trip 2_Kavri/Trip.kavri");
    EXPECT_EQ(storage.save(project, first.url).url, first.url);
}

TEST_F(ManagedProjectStorageTest, UndoesAFailedSaveAndMovesTheFolderBack) {
    std::string source = writeSource("clip.mov", "movie bytes");
    auto first = storage.save(projectWith("A", {assetAt(source, MediaKind::video)}), std::nullopt);
    std::string folder = desktop() + "/A_Kavri";
    fs::remove_all(folder + "/사진");
    fs::remove_all(folder + "/음원");
    fs::create_directories(home() + "/Elsewhere");
    fs::create_directory_symlink(home() + "/Elsewhere", folder + "/사진");
    StudioProject renamed = first.project;
    renamed.name = "B";

    try {
        storage.save(renamed, first.url);
        FAIL() << "saved through a media folder outside the project";
    } catch (const StudioError& e) {
        EXPECT_EQ(std::string(e.what()), std::string(kMediaFolderUnusableMessage) + "사진");
    }
    EXPECT_EQ(ManagedProjectFixture::entries(desktop()), (std::vector<std::string>{"A_Kavri"}));
    EXPECT_EQ(ManagedProjectFixture::entries(folder),
              (std::vector<std::string>{".kavri-project.json", "A.kavri", "사진", "영상"}))
        << "the created \"음원\" is removed again";
}

TEST_F(ManagedProjectStorageTest, NeverWritesThroughALinkThatLeadsOutOfTheFolder) {
    for (const char* name : {kManifestFileName, "Trip.kavri"}) {
        SCOPED_TRACE(name);
        auto first = storage.save(projectWith("Trip"), std::nullopt);
        const std::string folder = desktop() + "/Trip_Kavri";
        const std::string outside = home() + "/outside copy";
        fs::copy_file(fs::path(folder) / name, outside);
        const std::string before = testing::readFileText(outside);
        fs::remove(fs::path(folder) / name);
        fs::create_symlink(outside, fs::path(folder) / name);

        try {
            storage.save(first.project, first.url);
            ADD_FAILURE() << "saved through the link";
        } catch (const StudioError& e) {
            EXPECT_EQ(std::string(e.what()), std::string(kOutsideProjectFolderMessage) + name);
        }
        EXPECT_EQ(testing::readFileText(outside), before);
        fs::remove_all(folder);
        fs::remove(outside);
    }
}

TEST_F(ManagedProjectStorageTest, CancellingDuringTheCopiesOfAFirstSaveLeavesNothing) {
    std::string a = writeSource("a.mov", "first"), b = writeSource("b.mov", "second");
    dispatch::CancellationSource cancel;
    storage.afterMediaCopied = [&](const std::string&, const std::string&) { cancel.cancel(); };

    EXPECT_THROW(storage.save(projectWith("Trip", {assetAt(a, MediaKind::video), assetAt(b, MediaKind::video)}), std::nullopt,
                              cancel.token()),
                 dispatch::Cancelled);
    EXPECT_TRUE(ManagedProjectFixture::entries(desktop()).empty());
    EXPECT_EQ(testing::readFileText(a), "first") << "the source is only read";
}

TEST_F(ManagedProjectStorageTest, RefusesAnInvalidProjectBeforeTouchingTheDisk) {
    StudioProject project = projectWith("Trip");
    project.canvasWidth = 0;
    EXPECT_THROW(storage.save(project, std::nullopt), StudioError);
    EXPECT_TRUE(ManagedProjectFixture::entries(desktop()).empty());

    dispatch::CancellationSource cancel;
    cancel.cancel();
    EXPECT_THROW(storage.save(projectWith("Trip"), std::nullopt, cancel.token()), dispatch::Cancelled);
    EXPECT_TRUE(ManagedProjectFixture::entries(desktop()).empty());
}

TEST_F(ManagedProjectStorageTest, IsRootedInTheDesktopFolderAndCopesWithARootReachedThroughALink) {
    EXPECT_EQ(storage.root, resolvedPath(scope.folders().desktop.string()));

    std::string source = writeSource("clip.mov", "movie bytes");
    fs::create_directory_symlink(desktop(), home() + "/Desk link");
    ManagedProjectStorage linked;
    linked.root = home() + "/Desk link";
    linked.sourceIsMedia = storage.sourceIsMedia;
    auto saved = linked.save(projectWith("Trip", {assetAt(source, MediaKind::video)}), std::nullopt);
    EXPECT_EQ(saved.url, desktop() + "/Trip_Kavri/Trip.kavri");
    EXPECT_EQ(saved.project.assets[0].path, desktop() + "/Trip_Kavri/영상/clip.mov");
}

}  // namespace
}  // namespace kavri
