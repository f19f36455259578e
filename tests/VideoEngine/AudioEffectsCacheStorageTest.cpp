/*
 * Exercises the on-disk store of rendered audio effects and the leases that protect its files. An
 * install records a pending receipt, moves the render in, adopts the receipt and returns a lease.
 * Trimming deletes the least recently used entries until the budget is met, but skips leased ones
 * and files without a receipt. The tests work on real files, since receipts depend on file times
 * and leases on file locks.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "VideoEngine/AudioEffectsCacheLease.hpp"
#include "VideoEngine/AudioEffectsCacheStorage.hpp"
#include "support/MediaFixtures.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri::videoengine {
namespace {

// The two names have the valid form of 64 lower-case hex digits plus ".caf", and they differ so
// that two entries can exist side by side.
const std::string kName = std::string(64, 'a') + ".caf";
const std::string kOther = std::string(64, 'b') + ".caf";

// A 48 kHz stereo float file of `frames` frames.
void writeRender(const std::filesystem::path& path, std::int64_t frames) {
    av::AudioFileWriter writer(path.string(), av::AudioFileFormat{});
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2, 0.25f);
    writer.write(samples.data(), frames);
    writer.close();
}

struct StorageFixture : ::testing::Test {
    testing::TempFolder folder;
    // Initialised from folder, so it must be declared after it. The budget of 2 GiB is far above
    // what the tests write, so nothing is evicted until a test lowers it.
    AudioEffectsCacheStorage storage{std::filesystem::path(folder.file("cache")), 2147483648LL};
    int released = 0;
    StorageFixture() { std::filesystem::create_directories(storage.directory); }
    std::filesystem::path entry(const std::string& name) const { return storage.directory / name; }
    // The render is written outside the cache folder, because install is what moves it in. The
    // callback captures the fixture, so a lease must not outlive it; leases held as locals in a
    // test body end in time.
    std::shared_ptr<AudioEffectsCacheLease> installed(const std::string& name, std::int64_t frames) {
        const std::filesystem::path rendered = folder.file("rendered-" + name);
        writeRender(rendered, frames);
        return storage.install(rendered, entry(name), frames, [this] { ++released; });
    }
    void writeReceiptFile(const std::string& name, const std::string& text) {
        std::ofstream(entry(name)) << text;
    }
};

TEST_F(StorageFixture, NamesCacheFilesOnlyByLowerCaseDigestInTheFolderItself) {
    struct Case {
        std::filesystem::path url;
        bool expected;
    };
    const std::filesystem::path d = storage.directory;
    // The path through "sub/.." is accepted although "sub" does not exist, as it still names a
    // file directly in the folder. The refused ones have an upper-case digit, 63 digits, an
    // upper-case extension, a subfolder, and a letter that is no hex digit.
    for (const Case& c : {Case{d / kName, true}, Case{d / "sub" / ".." / kName, true},
                          Case{d / (std::string(63, 'a') + "A.caf"), false}, Case{d / (std::string(63, 'a') + ".caf"), false},
                          Case{d / (std::string(64, 'a') + ".CAF"), false}, Case{d / "sub" / kName, false},
                          Case{d / (std::string(64, 'g') + ".caf"), false}}) {
        SCOPED_TRACE(c.url.string());
        EXPECT_EQ(storage.isCacheFileURL(c.url), c.expected);
    }
    EXPECT_TRUE(storage.isPendingReceiptURL(d / ("pending-" + Uuid::random().toString() + ".json")));
    EXPECT_FALSE(storage.isPendingReceiptURL(d / "pending-nope.json"));
}

TEST_F(StorageFixture, InstallsARenderWithAMatchingReceiptAndLeasesIt) {
    auto lease = installed(kName, 4800);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->url(), entry(kName));
    EXPECT_TRUE(AudioEffectsCacheStorage::isUsableRender(entry(kName), 4800));
    // The frame count must match exactly; one frame too few makes the file unusable.
    EXPECT_FALSE(AudioEffectsCacheStorage::isUsableRender(entry(kName), 4801));
    const auto receipt = storage.managedReceipt(entry(kName));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->fileName, kName);
    // 4,800 frames × 2 channels × 4 bytes are 38,400 bytes of samples, and the file's own headers
    // come on top.
    EXPECT_GT(receipt->bytes, 4800 * 8);
    for (const auto& file : std::filesystem::directory_iterator(storage.directory))
        EXPECT_NE(file.path().filename().string().rfind("pending-", 0), 0u) << "the pending receipt was adopted";

    // A usable file under the name is leased again; the second render is not moved in.
    const std::filesystem::path again = folder.file("again.caf");
    writeRender(again, 4800);
    auto second = storage.install(again, entry(kName), 4800, {});
    EXPECT_TRUE(std::filesystem::exists(again));
    EXPECT_EQ(second->url(), entry(kName));

    // A leased file of the wrong length cannot be replaced while the lease holds it.
    EXPECT_EQ(testing::studioErrorText([&] { storage.install(again, entry(kName), 9600, {}); }), kAudioCacheBusyMessage);
    // Both leases have to go before the file can be replaced. Only the first was given the
    // counting callback, so released ends at 1.
    lease.reset();
    second.reset();
    EXPECT_EQ(released, 1);
    writeRender(folder.file("longer.caf"), 9600);
    auto replaced = storage.install(folder.file("longer.caf"), entry(kName), 9600, {});
    EXPECT_TRUE(AudioEffectsCacheStorage::isUsableRender(entry(kName), 9600));
    EXPECT_TRUE(storage.managedReceipt(entry(kName)));
}

TEST_F(StorageFixture, RefusesWhatItCannotRecord) {
    const std::filesystem::path rendered = folder.file("r.caf");
    writeRender(rendered, 480);
    // The target name is not a valid cache name, so no receipt may be written for it.
    EXPECT_EQ(testing::studioErrorText([&] { storage.writePendingReceipt(rendered, storage.directory / "x.caf"); }),
              kAudioCacheStoreMessage);
    std::fclose(std::fopen(folder.file("empty.caf").c_str(), "w"));
    EXPECT_EQ(testing::studioErrorText([&] { storage.writePendingReceipt(folder.file("empty.caf"), entry(kName)); }),
              kAudioCacheStoreMessage);
}

TEST_F(StorageFixture, ReadsOnlySmallWellFormedReceipts) {
    auto lease = installed(kName, 480);
    const auto good = *storage.managedReceipt(entry(kName));
    const auto asText = [&](AudioEffectsCacheReceipt r, std::size_t padTo = 0) {
        AudioEffectsCacheStorage::writeReceipt(entry("probe.json"), r);
        std::ifstream in(entry("probe.json"));
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // The spaces go in before the last character, so the text reaches the exact size and stays
        // valid JSON. That lets the 2,048 and 2,049 byte cases differ in length alone.
        if (padTo > text.size()) text.insert(text.size() - 1, padTo - text.size(), ' ');
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        bool readable;
    };
    AudioEffectsCacheReceipt version2 = good, noBytes = good, endless = good;
    version2.version = 2;
    noBytes.bytes = 0;
    endless.lastUsed = INFINITY;
    for (const Case& c : {Case{"as written", asText(good), true}, Case{"2,048 bytes", asText(good, 2048), true},
                          Case{"2,049 bytes", asText(good, 2049), false}, Case{"version 2", asText(version2), false},
                          Case{"no bytes", asText(noBytes), false}, Case{"endless last use", asText(endless), false},
                          Case{"garbage", "{", false}}) {
        SCOPED_TRACE(c.name);
        writeReceiptFile("r.json", c.text);
        EXPECT_EQ(AudioEffectsCacheStorage::readReceipt(entry("r.json")).has_value(), c.readable);
    }

    // Touching the file by a nanosecond makes its receipt stop matching; markUsed then writes nothing.
    struct stat status {};
    ::stat(entry(kName).c_str(), &status);
    // utimensat takes the access time first and the modification time second; the first is passed
    // back unchanged.
    timespec times[2] = {status.st_atim, status.st_mtim};
    // The remainder keeps the nanoseconds in their valid range: 999,999,999 wraps to 0 and does
    // not become an invalid value.
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ::utimensat(AT_FDCWD, entry(kName).c_str(), times, 0);
    EXPECT_FALSE(storage.managedReceipt(entry(kName)));
    // readReceipt only parses the file, so it still returns the receipt that managedReceipt now
    // rejects.
    const auto before = AudioEffectsCacheStorage::readReceipt(storage.managedReceiptURL(entry(kName)));
    // The date differs from the stored one, so a write would show up in the comparison below.
    storage.markUsed(entry(kName), before ? Date::fromUnixSeconds(before->lastUsed + 100) : Date(100));
    EXPECT_EQ(AudioEffectsCacheStorage::readReceipt(storage.managedReceiptURL(entry(kName))), before);
}

TEST_F(StorageFixture, TrimsTheLeastRecentlyUsedUnleasedEntriesToTheBudget) {
    auto older = installed(kName, 48000);
    auto newer = installed(kOther, 48000);
    // Explicit dates fix the order of last use, which would otherwise depend on how fast the
    // installs ran.
    storage.markUsed(entry(kName), Date(100));
    storage.markUsed(entry(kOther), Date(200));
    const std::int64_t one = storage.managedReceipt(entry(kName))->bytes;
    // Both entries have the same length, so a budget of one and a half forces one of them out.
    storage.maximumBytes = one + one / 2;  // room for one entry

    storage.trimToBudget();
    EXPECT_TRUE(std::filesystem::exists(entry(kName))) << "a leased entry is skipped";
    EXPECT_TRUE(std::filesystem::exists(entry(kOther)));

    newer.reset();
    storage.trimToBudget();
    EXPECT_TRUE(std::filesystem::exists(entry(kName)));
    EXPECT_FALSE(std::filesystem::exists(entry(kOther))) << "the older is held, so the newer goes";
    EXPECT_FALSE(std::filesystem::exists(storage.managedReceiptURL(entry(kOther))));

    older.reset();
    storage.maximumBytes = 0;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the trim. Even a budget of 0 must leave it in place.
    std::ofstream(entry("foreign.caf")) << "x";
    storage.trimToBudget();
    EXPECT_FALSE(std::filesystem::exists(entry(kName)));
    EXPECT_TRUE(std::filesystem::exists(entry("foreign.caf"))) << "files without a receipt are never touched";
}

TEST_F(StorageFixture, AdoptsTheReceiptOfAnInstallThatStoppedHalfway) {
    // A pending receipt written for the final name before the move, as an install does.
    const std::filesystem::path rendered = folder.file("r.caf");
    writeRender(rendered, 480);
    // The receipt is made while the render is still at its old path. The rename keeps the
    // modification time, so the receipt still matches afterwards.
    const std::filesystem::path receipt = storage.writePendingReceipt(rendered, entry(kOther));
    std::filesystem::rename(rendered, entry(kOther));
    EXPECT_FALSE(storage.managedReceipt(entry(kOther)));
    // Trimming also finishes interrupted installs: the pending receipt becomes the managed one and
    // its own file disappears.
    storage.trimToBudget();
    EXPECT_TRUE(storage.managedReceipt(entry(kOther)));
    EXPECT_FALSE(std::filesystem::exists(receipt));
}

TEST(AudioEffectsCacheLease, SharesTheFileAndRefusesLinksAndExclusiveHolders) {
    testing::TempFolder folder;
    const std::filesystem::path file = folder.file("f.caf");
    writeRender(file, 480);
    int released = 0;
    auto a = AudioEffectsCacheLease::make(file, file, [&] { ++released; });
    auto b = AudioEffectsCacheLease::make(file, file, [&] { ++released; });
    EXPECT_TRUE(a && b) << "leases share the file";

    // A flock lock belongs to an open file description, so this separate open conflicts with the
    // leases even within one process.
    const int fd = ::open(file.c_str(), O_RDONLY);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "an eviction cannot take it while leased";
    // The exclusive lock becomes available only after the last lease is gone.
    a.reset();
    b.reset();
    EXPECT_EQ(released, 2);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(AudioEffectsCacheLease::make(file, file, {})) << "refused while an eviction holds it";
    ::close(fd);

    // The exclusive lock was dropped by the close above, so the refusal below is due to the link
    // itself. Its target is a file that was leased successfully before.
    std::filesystem::create_symlink(file, folder.file("link.caf"));
    EXPECT_FALSE(AudioEffectsCacheLease::make(folder.file("link.caf"), folder.file("link.caf"), {}));
    EXPECT_FALSE(AudioEffectsCacheLease::make(folder.file("none.caf"), folder.file("none.caf"), {}));
}

}  // namespace
}  // namespace kavri::videoengine
