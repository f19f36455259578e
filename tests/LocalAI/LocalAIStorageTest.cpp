#include <gtest/gtest.h>

#include "LocalAI/LocalAIStartup.hpp"
#include "LocalAI/LocalAIStorage.hpp"
#include "support/StudioErrorText.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

class StorageProfileTest : public ::testing::Test {
protected:
    LocalAIConfiguration defaults() const { return LocalAIConfiguration::defaults(base.path()); }
    void profile(bool active, const std::string& root, const std::string& volumes = R"([{"mountPath": "/media/a/SSD", "uuid": "1234-ABCD"}])") {
        base.write("storage.json", std::string(R"({"version": 1, "active": )") + (active ? "true" : "false") +
                                       R"(, "root": ")" + root + R"(", "storageVolumes": )" + volumes + "}");
    }
    std::string applyError(const LocalAIConfiguration& c) const {
        return testing::userFacingErrorText([&] { LocalAIStorage::applyingProfile(c, base.path()); });
    }

    testing::TemporaryFolder base;
};

TEST_F(StorageProfileTest, MovesOnlyTheDefaultFoldersOfAnActiveProfile) {
    const LocalAIConfiguration start = defaults();
    EXPECT_EQ(LocalAIStorage::applyingProfile(start, base.path()), start) << "no profile";

    profile(true, "/media/a/SSD/KAVRI");
    LocalAIConfiguration chosenJobs = start;
    chosenJobs.jobsPath = "/home/a/my jobs";
    const LocalAIConfiguration moved = LocalAIStorage::applyingProfile(chosenJobs, base.path());
    EXPECT_EQ(moved.modelPath, "/media/a/SSD/KAVRI/models/sdxl-base-1.0");
    EXPECT_EQ(moved.jobsPath, "/home/a/my jobs");
    EXPECT_EQ(moved.storageVolumes, (std::vector<LocalAIVolumeIdentity>{{"/media/a/SSD", "1234-ABCD"}}));

    LocalAIConfiguration chosen = chosenJobs;
    chosen.modelPath = "/home/a/model";
    base.write("storage.json", "not json");
    EXPECT_EQ(LocalAIStorage::applyingProfile(chosen, base.path()), chosen) << "chosen folders are never moved";

    profile(true, base.path().string());
    EXPECT_EQ(LocalAIStorage::applyingProfile(start, base.path()), start) << "the root is the base folder itself";
    profile(false, "/media/a/SSD/KAVRI");
    EXPECT_EQ(LocalAIStorage::applyingProfile(start, base.path()), start) << "inactive";
}

TEST_F(StorageProfileTest, RefusesAProfileOutsideItsRulesEvenWhenInactive) {
    const std::string volume = R"({"mountPath": "/media/a/SSD", "uuid": "U"})";
    auto volumes = [&](int n) {
        std::string list = "[";
        for (int i = 0; i < n; ++i) list += (i ? "," : "") + volume;
        return list + "]";
    };
    struct Case {
        bool active;
        std::string root, volumes, expected;
    };
    for (const Case& c : {
             Case{false, "relative/root", "[]", kLocalAIStorageProfileMessage},
             Case{true, "/media/a/SSD", volumes(8), ""},
             Case{true, "/media/a/SSD", volumes(9), kLocalAIStorageProfileMessage},
             Case{true, "/media/a/SSD", R"([{"mountPath": "/media/a/SSD", "uuid": ")" + std::string(128, 'u') + "\"}]", ""},
             Case{true, "/media/a/SSD", R"([{"mountPath": "/media/a/SSD", "uuid": ")" + std::string(129, 'u') + "\"}]",
                  kLocalAIStorageProfileMessage},
             Case{true, "/media/a/SSD", R"([{"mountPath": "/media/a/SSD", "uuid": ""}])", kLocalAIStorageProfileMessage},
         }) {
        SCOPED_TRACE(c.root + " " + c.volumes.substr(0, 40));
        profile(c.active, c.root, c.volumes);
        EXPECT_EQ(applyError(defaults()), c.expected);
    }
    base.write("storage.json", std::string(65537, ' '));
    EXPECT_EQ(applyError(defaults()), kLocalAIStorageFileTooLargeMessage);
}

TEST_F(StorageProfileTest, TheStartUpReadAppliesTheProfileOrStopsWithItsReason) {
    profile(true, "/media/a/SSD/KAVRI");
    LocalAIStartup::Input input{defaults(), base.path(), std::nullopt, true, false};
    const LocalAIStartup::Result applied = loadLocalAIStartup(input, std::nullopt);
    EXPECT_TRUE(applied.ready);
    EXPECT_EQ(applied.configuration.jobsPath, "/media/a/SSD/KAVRI/jobs");

    profile(true, "relative");
    const LocalAIStartup::Result refused = loadLocalAIStartup(input, std::nullopt);
    EXPECT_FALSE(refused.ready);
    EXPECT_EQ(refused.notice.value_or(""), std::string("저장소 설정을 읽을 수 없습니다. ") + kLocalAIStorageProfileMessage);
}

TEST(LocalAIVolumeVerification, ChecksTheRecordedVolumeThroughLinksWithoutRegardToUUIDCase) {
    testing::TemporaryFolder folder;
    const std::vector<LocalAIVolumeIdentity> recorded{{"/media/a/SSD", "1234-abcd"}};
    std::optional<LocalAIMountedVolume> mounted;
    const LocalAIVolumeLookup lookup = [&](const std::filesystem::path&) { return mounted; };
    std::filesystem::create_directory_symlink("/media/a/SSD/jobs", folder / "jobs");
    auto error = [&](const std::filesystem::path& p) {
        return testing::userFacingErrorText([&] { verifyLocalAIVolume(p, recorded, lookup); });
    };
    EXPECT_EQ(error("/home/a/jobs"), "");
    EXPECT_EQ(error("/media/a/SSD/jobs"), std::string(kLocalAIConnectVolumeMessage) + "SSD");
    EXPECT_EQ(error(folder / "jobs"), std::string(kLocalAIConnectVolumeMessage) + "SSD") << "reached through a link";
    mounted = LocalAIMountedVolume{"/media/a/SSD", "1234-ABCD"};
    EXPECT_EQ(error("/media/a/SSD/jobs"), "");
    mounted = LocalAIMountedVolume{"/media/a/SSD", "9999-0000"};
    EXPECT_EQ(error("/media/a/SSD/jobs"), std::string(kLocalAIOtherVolumeMessage) + "SSD");
}

}  // namespace
}  // namespace kavri
