/*
 * Tests ensureNoRunningWorker, which probes a lock file and reports a user-facing error if a
 * worker holds it or the path cannot be checked. userFacingErrorText turns the outcome into text,
 * with an empty string for no error. The last test pins where the lock file lives.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "Captions/LocalCaptionASRRunner.hpp"
#include "support/HeldSpeechWorkerLock.hpp"
#include "support/MediaFixtures.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri {
namespace {

class WorkerLockTest : public ::testing::Test {
protected:
    // Only names the path; nothing exists there until createLock or a test makes it.
    std::filesystem::path lock() const { return folder.file("worker.lock"); }
    void createLock() const { std::ofstream(lock()) << ""; }

    testing::TempFolder folder;
};

TEST_F(WorkerLockTest, AMissingOrFreeLockFileMeansNoWorker) {
    EXPECT_EQ(testing::userFacingErrorText([&] { LocalCaptionASRRunner::ensureNoRunningWorker(lock()); }), "");
    createLock();
    EXPECT_EQ(testing::userFacingErrorText([&] { LocalCaptionASRRunner::ensureNoRunningWorker(lock()); }), "");
    // The check releases the lock it took: a worker can take it afterwards.
    const int fd = ::open(lock().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // A separate open of the file conflicts with a lock still held through another descriptor,
    // even in the same process, so success here proves the release.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

TEST_F(WorkerLockTest, ALockHeldByAWorkerRefusesAndReleasedLetsThrough) {
    // Closing this descriptor further down drops the lock, which stands in for the worker ending.
    const int worker = testing::HeldSpeechWorkerLock::hold(lock());
    ASSERT_GE(worker, 0);
    EXPECT_EQ(testing::userFacingErrorText([&] { LocalCaptionASRRunner::ensureNoRunningWorker(lock()); }), kSpeechWorkerRunningMessage);
    ::close(worker);
    EXPECT_EQ(testing::userFacingErrorText([&] { LocalCaptionASRRunner::ensureNoRunningWorker(lock()); }), "");
}

TEST_F(WorkerLockTest, ALinkOrAFolderAtThePathCannotBeChecked) {
    const std::filesystem::path target = folder.file("elsewhere.lock");
    std::ofstream(target) << "";
    std::filesystem::create_symlink(target, lock());
    EXPECT_EQ(testing::userFacingErrorText([&] { LocalCaptionASRRunner::ensureNoRunningWorker(lock()); }), kSpeechWorkerUncheckedMessage)
        << "links are not followed";
    // Removes the link and not its target, freeing the name for the folder.
    std::filesystem::remove(lock());
    std::filesystem::create_directory(lock());
    EXPECT_EQ(testing::userFacingErrorText([&] { LocalCaptionASRRunner::ensureNoRunningWorker(lock()); }), kSpeechWorkerUncheckedMessage);
}

TEST(WorkerLockFile, LivesUnderTheApplicationSupportFolder) {
    testing::ScopedAppFolders app;
    EXPECT_EQ(LocalCaptionASRRunner::workerLockFile(), app.folders().applicationSupport / "Local Speech" / "worker.lock");
}

}  // namespace
}  // namespace kavri
