/*
 * Tests how a folder picked by the user becomes a model folder. A folder with its own config.json
 * is taken directly; otherwise its snapshots folder must hold a single real version. The tests
 * build such layouts on disk, then check the resolved paths or the refusal, and finally that a
 * bookmark ties the selection to the folder itself and not just to its path.
 */
#include <gtest/gtest.h>

#include "Speech/LocalCaptionASRRecords.hpp"
#include "support/FakeSpeechEnvironment.hpp"
#include "support/StudioErrorText.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using testing::writeTextFile;

class ModelSelectionTest : public ::testing::Test {
protected:
    // Adds a version that resolves. The repository itself isn't created by the fixture, so the
    // first file written brings it into being.
    std::filesystem::path version(const std::string& name) const {
        const auto path = repository / "snapshots" / name;
        writeTextFile(path / "config.json", "{}");
        return path;
    }
    // Drops the selection and keeps the message; an empty text means the folder was resolved.
    std::string resolveError(const std::filesystem::path& chosen) const {
        return testing::userFacingErrorText([&] { LocalCaptionModelSelection::resolving(chosen); });
    }

    testing::TemporaryFolder folder;
    std::filesystem::path repository = folder / "models--Systran--faster-whisper-small";
};

TEST_F(ModelSelectionTest, APlainModelFolderIsTakenAsItIsEvenBesideSnapshots) {
    writeTextFile(folder / "plain" / "config.json", "{}");
    // Two versions would be ambiguous in a repository, but the config.json beside them settles the
    // choice first.
    std::filesystem::create_directories(folder / "plain" / "snapshots" / "a");
    std::filesystem::create_directories(folder / "plain" / "snapshots" / "b");
    const auto selection = LocalCaptionModelSelection::resolving(folder / "plain");
    EXPECT_EQ(selection.modelPath, (folder / "plain").string());
    EXPECT_FALSE(selection.isRepository);
    // Resolving alone makes no bookmark; attachBookmark adds it as a separate step.
    EXPECT_FALSE(selection.bookmark);
}

TEST_F(ModelSelectionTest, ARepositoryResolvesToItsOneVersionFolder) {
    const auto only = version("4f9c");
    // A plain file among the versions isn't mistaken for a second one.
    writeTextFile(repository / "snapshots" / "README", "stray file");
    const auto selection = LocalCaptionModelSelection::resolving(repository);
    EXPECT_EQ(selection.selectedRootPath, repository.string());
    EXPECT_EQ(selection.modelPath, only.string());
    EXPECT_TRUE(selection.isRepository);

    version("7aa1");
    EXPECT_EQ(resolveError(repository), "모델 버전이 여러 개입니다. snapshots 안의 사용할 폴더를 선택하세요.");
}

TEST_F(ModelSelectionTest, RefusesLayoutsThatAreAmbiguousOrReachOutside) {
    std::filesystem::create_directories(repository / "snapshots");
    std::filesystem::create_directories(folder / "elsewhere");
    // A linked folder doesn't count as a version, so this repository appears to have none.
    std::filesystem::create_directory_symlink(folder / "elsewhere", repository / "snapshots" / "link");
    EXPECT_EQ(resolveError(repository), "모델 버전 폴더를 찾을 수 없습니다.");

    for (int i = 0; i < 30; ++i) writeTextFile(repository / "snapshots" / ("f" + std::to_string(i)), "x");
    version("real");
    EXPECT_EQ(resolveError(repository), "");  // 32 entries, the link and the files included
    // The 33rd entry is refused although there is still just one real version, because the limit
    // applies to entries and not to versions.
    writeTextFile(repository / "snapshots" / "f30", "x");
    EXPECT_EQ(resolveError(repository), "모델 버전이 많습니다. snapshots 안의 사용할 폴더를 선택하세요.");

    const auto linked = folder / "linked";
    std::filesystem::create_directories(linked);
    // Here snapshots is itself a link, so the folder is treated as if it had none.
    std::filesystem::create_directory_symlink(repository / "snapshots", linked / "snapshots");
    EXPECT_EQ(resolveError(linked), "모델 파일 또는 snapshots가 있는 폴더를 선택하세요.");

    const auto outside = folder / "outside";
    std::filesystem::create_directories(outside / "snapshots" / "v1");
    writeTextFile(folder / "stolen.json", "{}");
    // The version folder is real, but its config.json leads out of the repository. Checking the
    // folder alone would miss this.
    std::filesystem::create_symlink(folder / "stolen.json", outside / "snapshots" / "v1" / "config.json");
    EXPECT_EQ(resolveError(outside), "모델 설정이 선택한 저장소 밖에 있습니다. 해당 모델 폴더를 직접 선택하세요.");

    // The root, a relative path and a name with a line break are refused with one common message.
    for (const std::filesystem::path& chosen : {std::filesystem::path("/"), std::filesystem::path("relative/model"),
                                                folder / "a\nb"})
        EXPECT_EQ(resolveError(chosen), "로컬 Whisper 모델 폴더를 선택하세요.");
}

TEST_F(ModelSelectionTest, TheBookmarkNoticesAReplacedFolder) {
    version("v1");
    auto selection = LocalCaptionModelSelection::resolving(repository);
    selection.attachBookmark();
    ASSERT_TRUE(selection.bookmark);
    EXPECT_EQ(selection.access().url, repository);

    std::filesystem::rename(repository, folder / "moved");
    // Puts a new folder at the old path. The path still exists, so the bookmark alone can tell
    // that the folder was replaced.
    std::filesystem::create_directories(repository / "snapshots" / "v1");
    EXPECT_EQ(testing::userFacingErrorText([&] { selection.access(); }), "음성 모델 폴더가 변경되었습니다. 다시 선택하세요.");

    LocalCaptionModelSelection oversized = selection;
    // One byte over 16 KiB, which gets a different message from a replaced folder.
    oversized.bookmark = Bytes(std::string(16385, '1'));
    EXPECT_EQ(testing::userFacingErrorText([&] { oversized.access(); }), "음성 모델 폴더를 다시 선택하세요.");
}

}  // namespace
}  // namespace kavri
