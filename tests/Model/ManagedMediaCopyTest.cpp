#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Model/ManagedCopyCheck.hpp"
#include "Model/ManagedProjectStorage.hpp"
#include "Model/ManagedProjectTestSupport.hpp"
#include "Model/ProjectDocument.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "support/GeneratedMediaFiles.hpp"

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::assetAt;
using testing::ManagedProjectFixture;
using testing::projectWith;

ManagedProjectManifest manifestIn(const std::string& folder) {
    return json::decodeText<ManagedProjectManifest>(testing::readFileText(fs::path(folder) / kManifestFileName));
}

std::vector<std::string> relativePaths(const ManagedProjectManifest& manifest) {
    std::vector<std::string> out;
    for (const auto& record : manifest.copies) out.push_back(record.relativePath);
    return out;
}

std::string messageOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "(no error)";
}

class ManagedMediaCopyTest : public ::testing::Test, public ManagedProjectFixture {};

TEST_F(ManagedMediaCopyTest, SortsCopiesByKindAndNamesThemAfterTheirSources) {
    std::string clip = writeSource("a/clip.mov", "A"), otherClip = writeSource("b/clip.mov", "BB");
    std::string raw = writeSource("shot.DNG", "raw"), jpeg = writeSource("shot.jpg", "jpeg");
    std::string wav = writeSource("voice.wav", "wave"), bare = writeSource("report", "r"), colon = writeSource("a:b.mov", "c");
    StudioProject project = projectWith("Trip", {
        assetAt(clip, MediaKind::video), assetAt(clip, MediaKind::video), assetAt(otherClip, MediaKind::video),
        assetAt(raw, MediaKind::raw), assetAt(jpeg, MediaKind::image), assetAt(wav, MediaKind::audio),
        assetAt(bare, MediaKind::video), assetAt(colon, MediaKind::video),
    });

    auto saved = storage.save(project, std::nullopt);

    std::string folder = desktop() + "/Trip_Kavri/";
    std::vector<std::string> paths;
    for (const MediaAsset& asset : saved.project.assets) paths.push_back(asset.path.substr(folder.size()));
    EXPECT_EQ(paths, (std::vector<std::string>{"영상/clip.mov", "영상/clip.mov", "영상/clip 2.mov", "사진/shot.DNG",
                                               "사진/shot.jpg", "음원/voice.wav", "영상/report", "영상/a_b.mov"}));
    EXPECT_EQ(relativePaths(manifestIn(folder)),
              (std::vector<std::string>{"영상/clip.mov", "영상/clip 2.mov", "사진/shot.DNG", "사진/shot.jpg", "음원/voice.wav",
                                        "영상/report", "영상/a_b.mov"}))
        << "one record for the shared source";
    EXPECT_EQ(testing::readFileText(folder + "영상/clip 2.mov"), "BB");
    for (const MediaAsset& asset : saved.project.assets) EXPECT_TRUE(asset.originalPath);
}

TEST_F(ManagedMediaCopyTest, CopiesAChangedOutsideSourceAgainUntilTheAssetPointsToItsCopy) {
    std::string source = writeSource("clip.mov", "version 1");
    StudioProject project = projectWith("Trip", {assetAt(source, MediaKind::video)});
    auto first = storage.save(project, std::nullopt);

    setModified(source, 1'800'000'000);  // same size, new date
    auto second = storage.save(project, first.url);
    std::string folder = desktop() + "/Trip_Kavri";
    EXPECT_EQ(second.project.assets[0].path, folder + "/영상/clip 2.mov");
    ManagedProjectManifest manifest = manifestIn(folder);
    EXPECT_EQ(relativePaths(manifest), (std::vector<std::string>{"영상/clip.mov", "영상/clip 2.mov"}));
    EXPECT_EQ(manifest.copies[1].modified, Date::fromUnixSeconds(1'800'000'000));
    EXPECT_TRUE(fs::exists(folder + "/영상/clip.mov")) << "the older copy stays";

    writeFile(source, "version 3 is longer");
    auto third = storage.save(second.project, second.url);
    EXPECT_EQ(third.project.assets[0].path, second.project.assets[0].path);
    EXPECT_EQ(manifestIn(folder).copies.size(), 2u);
}

// A copy changed inside the folder is kept as it is and named, and the save goes on; pointing the
// asset at its original again copies that anew beside it.
TEST_F(ManagedMediaCopyTest, KeepsACopyInTheFolderThatNoLongerMatchesItsRecord) {
    std::string source = writeSource("clip.mov", "movie bytes");
    auto first = storage.save(projectWith("Trip", {assetAt(source, MediaKind::video, "여행.mov")}), std::nullopt);
    const std::string copy = first.project.assets[0].path;
    writeFile(copy, "replaced by something longer");

    auto second = storage.save(first.project, first.url);
    const std::string folder = desktop() + "/Trip_Kavri";
    auto kept = [&](const StudioProject& saved) {
        const auto found = storage.readManifest(folder, saved.id);
        return found ? changedStoredCopies(saved, found->folder, found->manifest) : std::vector<std::string>{"(no manifest)"};
    };
    EXPECT_EQ(kept(second.project), (std::vector<std::string>{"영상/clip.mov"}));
    EXPECT_EQ(second.project.assets[0].path, copy);
    EXPECT_EQ(testing::readFileText(copy), "replaced by something longer");
    EXPECT_EQ(relativePaths(manifestIn(folder)), (std::vector<std::string>{"영상/clip.mov"}));

    StudioProject relinked = second.project;
    relinked.assets.mutableAt(0).path = source;
    auto third = storage.save(relinked, second.url);
    EXPECT_TRUE(kept(third.project).empty());
    EXPECT_EQ(third.project.assets[0].path, folder + "/영상/clip 2.mov");
    EXPECT_EQ(testing::readFileText(third.project.assets[0].path), "movie bytes");
    EXPECT_EQ(testing::readFileText(copy), "replaced by something longer") << "the changed copy stays as it is";
}

TEST_F(ManagedMediaCopyTest, FindsTheRecordedCopyOfAnAssetWhoseFileIsGone) {
    std::string source = writeSource("clip.mov", "movie bytes");
    auto first = storage.save(projectWith("Trip", {assetAt(source, MediaKind::video)}), std::nullopt);
    StudioProject stale = first.project;
    stale.assets.mutableAt(0).path = home() + "/Old place/영상/clip.mov";
    fs::remove(source);

    auto saved = storage.save(stale, first.url);
    EXPECT_EQ(saved.project.assets[0].path, first.project.assets[0].path);
    EXPECT_EQ(manifestIn(desktop() + "/Trip_Kavri").copies.size(), 1u);

    stale.assets.mutableAt(0).path = home() + "/Old place/other.mov";
    auto kept = storage.save(stale, first.url);
    EXPECT_EQ(kept.offlineAssets, std::vector<Uuid>{stale.assets[0].id}) << "a stored path that does not end with the recorded place";
    EXPECT_EQ(kept.project.assets[0].path, stale.assets[0].path) << "kept as it stood, offline";
}

// One file that cannot be found or read leaves its asset as it stood (offline) and the save goes
// on: the other media is copied and the document written, and the next save copies the file once
// it is back.
TEST_F(ManagedMediaCopyTest, KeepsAnAssetWithoutItsFileOfflineAndSavesTheRest) {
    std::string present = writeSource("present.mov", "movie bytes"), missing = writeSource("missing.mov", "more movie bytes");
    StudioProject project = projectWith("Trip", {assetAt(missing, MediaKind::video, "없는 영상"), assetAt(present, MediaKind::video)});
    fs::rename(missing, home() + "/moved.mov");

    auto saved = storage.save(project, std::nullopt);
    const std::string folder = desktop() + "/Trip_Kavri";
    EXPECT_EQ(saved.offlineAssets, std::vector<Uuid>{project.assets[0].id});
    EXPECT_EQ(saved.project.assets[0], project.assets[0]) << "unchanged: no copy, no original path";
    EXPECT_EQ(saved.project.assets[1].path, folder + "/영상/present.mov");
    EXPECT_EQ(relativePaths(manifestIn(folder)), std::vector<std::string>{"영상/present.mov"});
    const StudioProject written = ProjectDocument::read(saved.url);
    EXPECT_EQ(written.assets[0].path, missing);
    EXPECT_EQ(written.assets[1].path, folder + "/영상/present.mov");

    fs::rename(home() + "/moved.mov", missing);
    auto again = storage.save(saved.project, saved.url);
    EXPECT_TRUE(again.offlineAssets.empty());
    EXPECT_EQ(again.project.assets[0].path, folder + "/영상/missing.mov");
}

TEST_F(ManagedMediaCopyTest, RefusesACopyWhoseSourceChangedMeanwhileAndLeavesNoTemporaryFile) {
    struct Case { const char* why; std::function<void(const std::string&)> change; };
    const Case cases[] = {
        {"grew", [](const std::string& s) { std::ofstream(s, std::ios::app) << "more"; }},
        {"new date, same size", [](const std::string& s) { ManagedProjectFixture::setModified(s, 1'800'000'000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string source = writeSource("clip.mov", "movie bytes");
        std::string target = home() + "/Copies";
        fs::create_directories(target);
        storage.afterMediaCopied = [&](const std::string& from, const std::string& temporary) {
            EXPECT_EQ(from, source);
            EXPECT_TRUE(fs::path(temporary).filename().string().starts_with(".kavri-copy-"));
            c.change(from);
        };
        EXPECT_EQ(messageOf([&] { storage.copyMedia(source, target + "/clip.mov"); }), kMediaChangedDuringCopyMessage);
        EXPECT_TRUE(ManagedProjectFixture::entries(target).empty());
        fs::remove_all(target);
    }
}

TEST_F(ManagedMediaCopyTest, CopiesTheContentAndDateOfTheSourceInPieces) {
    std::string content(static_cast<std::size_t>(kMediaCopyPieceBytes) + 10, 'x');
    content.back() = 'y';
    std::string source = writeSource("big.mov", content, 1'650'000'000);
    std::string destination = home() + "/big copy.mov";

    auto copied = storage.copyMedia(source, destination);

    EXPECT_EQ(copied.size, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(copied.modified, Date::fromUnixSeconds(1'650'000'000));
    EXPECT_EQ(testing::readFileText(destination), content);
    struct stat info {};
    ASSERT_EQ(::stat(destination.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1'650'000'000);
    EXPECT_EQ(ManagedProjectFixture::entries(home()), (std::vector<std::string>{"Desktop", "Media", "big copy.mov"}));
}

TEST_F(ManagedMediaCopyTest, RefusesSourcesThatAreNotRegularFilesWithoutWaiting) {
    std::string pipe = home() + "/pipe.mov";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(messageOf([&] { storage.copyMedia(pipe, home() + "/copy.mov"); }), kMediaSourceUnreadableMessage);
    EXPECT_EQ(messageOf([&] { storage.copyMedia(home(), home() + "/copy.mov"); }), kMediaSourceUnreadableMessage);
    EXPECT_FALSE(fs::exists(home() + "/copy.mov"));

    for (const std::string& path : {pipe, std::string("/dev/zero"), home()}) {
        SCOPED_TRACE(path);
        const StudioProject project = projectWith("Trip", {assetAt(path, MediaKind::video, "장치")});
        EXPECT_EQ(storage.save(project, std::nullopt).offlineAssets, std::vector<Uuid>{project.assets[0].id})
            << "kept offline, never read";
        fs::remove_all(desktop() + "/Trip_Kavri");
    }
}

TEST_F(ManagedMediaCopyTest, CopiesOnlyMediaOfTheAssetsKindWhateverTheDocumentNames) {
    storage.sourceIsMedia = nullptr;  // the file's own headers decide
    test::GeneratedMediaFiles media;
    const std::string movie = media.movie("clip.mov"), tone = media.tone("voice.wav");
    const std::string picture = media.picture("still.png"), raw = media.raw("shot.dng");
    const std::string key = writeSource(".ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    const std::string disguised = writeSource("secret.mov", "password=hunter2\n");
    const std::string silentMovie = media.movie("silent.mov", false);

    struct Case { std::string path; MediaKind kind; bool copied; };
    const Case cases[] = {
        {movie, MediaKind::video, true},
        {tone, MediaKind::audio, true},
        {movie, MediaKind::audio, true},  // the sound of a movie
        {picture, MediaKind::image, true},
        {raw, MediaKind::raw, true},
        {key, MediaKind::video, false},
        {disguised, MediaKind::video, false},
        {"/etc/passwd", MediaKind::image, false},
        {home() + "/Media/../Media/.ssh/id_ed25519", MediaKind::audio, false},
        {tone, MediaKind::video, false},  // sound alone is no movie
        {silentMovie, MediaKind::audio, false},
        {picture, MediaKind::raw, false},
        {movie, MediaKind::image, false},
    };
    const std::string folder = desktop() + "/Trip_Kavri";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " as " + std::string(toString(c.kind)));
        const StudioProject project = projectWith("Trip", {assetAt(c.path, c.kind, "소스")});
        std::optional<ManagedProjectStorage::SavedProject> saved;
        EXPECT_EQ(messageOf([&] { saved = storage.save(project, std::nullopt); }), "(no error)");
        ASSERT_TRUE(saved);
        if (c.copied) {
            EXPECT_TRUE(saved->offlineAssets.empty());
            EXPECT_EQ(manifestIn(folder).copies.size(), 1u);
        } else {
            EXPECT_EQ(saved->offlineAssets, std::vector<Uuid>{project.assets[0].id}) << "left offline, not copied";
            EXPECT_EQ(saved->project.assets[0].path, project.assets[0].path);
            for (const char* sub : {"영상", "음원", "사진"}) EXPECT_EQ(entries(folder + "/" + sub), std::vector<std::string>{}) << sub;
            EXPECT_TRUE(manifestIn(folder).copies.empty());
        }
        fs::remove_all(folder);
    }
}

TEST_F(ManagedMediaCopyTest, StopsACancelledCopyAndRemovesItsTemporaryFile) {
    std::string source = writeSource("clip.mov", "movie bytes");
    dispatch::CancellationSource cancel;
    storage.afterMediaCopied = [&](const std::string&, const std::string&) { cancel.cancel(); };
    EXPECT_THROW(storage.copyMedia(source, home() + "/copy.mov", cancel.token()), dispatch::Cancelled);
    EXPECT_EQ(ManagedProjectFixture::entries(home()), (std::vector<std::string>{"Desktop", "Media"}));
}

TEST_F(ManagedMediaCopyTest, KeepsEveryCopyInsideTheFolderWhateverTheAssetIsNamed) {
    struct Case { const char* file; const char* assetName; const char* expected; };
    const Case cases[] = {
        {" .mov", "../../../.config/autostart/evil", "영상/.._.._.._.config_autostart_evil.mov"},
        {"..mov", "/tmp/evil", "영상/_tmp_evil.mov"},
        {" ", "..", "영상/제목 없음"},
        {"\xE3\x80\x80.mov", " ../x ", "영상/.._x.mov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string source = writeSource(std::string("hostile/") + c.file, "movie");
        auto saved = storage.save(projectWith("Trip", {assetAt(source, MediaKind::video, c.assetName)}), std::nullopt);
        const std::string folder = desktop() + "/Trip_Kavri";
        EXPECT_EQ(saved.project.assets[0].path, folder + "/" + c.expected);
        EXPECT_EQ(entries(home()), (std::vector<std::string>{"Desktop", "Media"})) << "nothing written beside the folder";
        EXPECT_EQ(entries(desktop()), (std::vector<std::string>{"Trip_Kavri"}));
        fs::remove_all(folder);
        fs::remove_all(home() + "/Media/hostile");
    }
}

TEST_F(ManagedMediaCopyTest, NumbersFileNamesThatAreTaken) {
    std::string folder = home() + "/names";
    fs::create_directories(folder);
    for (const char* name : {"clip.mov", "clip 2.mov", "notes"}) writeFile(folder + "/" + name, "x");
    EXPECT_EQ(ManagedProjectStorage::uniqueFileURL(folder + "/clip.mov"), folder + "/clip 3.mov");
    EXPECT_EQ(ManagedProjectStorage::uniqueFileURL(folder + "/notes"), folder + "/notes 2");
    EXPECT_EQ(ManagedProjectStorage::uniqueFileURL(folder + "/free.mov"), folder + "/free.mov");
}

}  // namespace
}  // namespace kavri
