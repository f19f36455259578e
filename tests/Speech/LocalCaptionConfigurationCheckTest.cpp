/*
 * Tests a check that runs a single file inspection off the main queue and hands its outcome back
 * through that queue. A gate holds the inspection until the test releases it, and the queue's
 * clock is advanced by hand, so overlap, timeout and cancellation happen in a fixed order. A held
 * inspection must be released before the queue is drained, or draining would wait for an answer
 * that can't come.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "Speech/LocalCaptionConfigurationCheck.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri {
namespace {

using Outcome = dispatch::Outcome<LocalCaptionASRConfiguration>;

// An inspection that holds until the test lets it go.
struct Gate {
    // Guards open and fail, which the test thread writes while the inspecting thread waits on
    // them.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool fail = false;
    // The gate stays open afterwards, so a later inspection returns at once and repeats the same
    // success or failure.
    void release(bool failing = false) {
        std::lock_guard lock(mutex);
        open = true;
        fail = failing;
        changed.notify_all();
    }
    LocalCaptionConfigurationCheck::Inspection inspection() {
        // The closure points to this gate, so the gate has to outlive a running inspection. The
        // tests therefore end by draining until the check is idle.
        return [this](const std::string& python, const std::string& model) {
            std::unique_lock lock(mutex);
            // The predicate lets a release that came before the wait count, and ignores spurious
            // wake-ups.
            changed.wait(lock, [this] { return open; });
            if (fail) throw StudioError("지원하는 로컬 Whisper 모델 폴더를 선택하세요.");
            return LocalCaptionASRConfiguration{python, model, std::nullopt, std::nullopt};
        };
    }
};

// Folds the possible states into one string, so a failed comparison prints what happened instead.
std::string failureOf(const std::optional<Outcome>& outcome) {
    if (!outcome) return "(no answer)";
    if (outcome->isCancelled()) return "(cancelled)";
    if (outcome->hasError()) return outcome->errorMessage();
    return "(configuration)";
}

class ConfigurationCheckTest : public ::testing::Test {
protected:
    // Drains the main queue until the inspection handed its outcome back.
    void waitUntilIdle() {
        while (!check.isIdle()) {
            ASSERT_TRUE(queue->waitForWork());
            queue->runUntilIdle();
        }
    }

    test::ScopedMainQueue queue;
    LocalCaptionConfigurationCheck check;
    Gate gate;
};

TEST_F(ConfigurationCheckTest, RunsOneInspectionAndRefusesASecondMeanwhile) {
    std::optional<Outcome> first, second;
    check.inspect("/e/bin/python3", "/m", 15, gate.inspection(), [&](Outcome o) { first = std::move(o); });
    check.inspect("/e/bin/python3", "/m", 15, gate.inspection(), [&](Outcome o) { second = std::move(o); });
    EXPECT_FALSE(second) << "answered on a later turn, after the caller holds the identifier";
    queue->runUntilIdle();
    EXPECT_EQ(failureOf(second), "이전 파일 확인이 끝나지 않았습니다. 계속되면 앱을 다시 실행하세요.");
    EXPECT_FALSE(first);
    gate.release();
    waitUntilIdle();
    ASSERT_EQ(failureOf(first), "(configuration)");
    EXPECT_EQ(first->value().modelPath, "/m");
    EXPECT_EQ(queue->pendingCount(), 0u);  // the deadline was cancelled
}

TEST_F(ConfigurationCheckTest, ATimedOutInspectionKeepsTheSlotUntilItReturnsAndItsResultIsDropped) {
    std::optional<Outcome> first, later;
    int answers = 0;
    check.inspect("/e/bin/python3", "/m", 15, gate.inspection(), [&](Outcome o) {
        ++answers;
        first = std::move(o);
    });
    // Reaches the 15 given to inspect while the gate is still closed, so the caller gets the
    // timeout message.
    queue->advance(15);
    EXPECT_EQ(failureOf(first), "파일 확인이 지연됩니다. 접근 권한과 저장 장치를 확인한 뒤 다시 시도하세요.");
    check.inspect("/e/bin/python3", "/m", 15, gate.inspection(), [&](Outcome o) { later = std::move(o); });
    queue->runUntilIdle();
    EXPECT_EQ(failureOf(later), "이전 파일 확인이 끝나지 않았습니다. 계속되면 앱을 다시 실행하세요.");
    gate.release();
    waitUntilIdle();
    EXPECT_EQ(answers, 1);
    // Clears the earlier refusal, so the last expectation can't be met by an old answer.
    later.reset();
    check.inspect("/e/bin/python3", "/m", 15, gate.inspection(), [&](Outcome o) { later = std::move(o); });
    waitUntilIdle();
    EXPECT_EQ(failureOf(later), "(configuration)");
}

TEST_F(ConfigurationCheckTest, ACancelledCallerIsAnsweredAtOnceAndAFailurePassesThrough) {
    std::optional<Outcome> cancelled, failed;
    const Uuid id = check.inspect("/e/bin/python3", "/m", 15, gate.inspection(), [&](Outcome o) { cancelled = std::move(o); });
    check.cancel(id);
    // The answer is there before the queue has run, yet the inspection still occupies the check.
    EXPECT_EQ(failureOf(cancelled), "(cancelled)");
    EXPECT_FALSE(check.isIdle());
    gate.release(true);
    waitUntilIdle();
    EXPECT_EQ(failureOf(cancelled), "(cancelled)");

    // The gate is still open and set to fail, so this inspection throws without another release.
    check.inspect("/e/bin/python3", "/m", 15, gate.inspection(), [&](Outcome o) { failed = std::move(o); });
    waitUntilIdle();
    EXPECT_EQ(failureOf(failed), "지원하는 로컬 Whisper 모델 폴더를 선택하세요.");
}

}  // namespace
}  // namespace kavri
