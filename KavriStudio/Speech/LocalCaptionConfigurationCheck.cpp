/*
 * Runs one inspection at a time on the thread pool and answers its caller through the main queue,
 * with a deadline. active_ marks the inspection still running and waiter_ the caller still owed an
 * answer. A timeout or cancellation answers the waiter but leaves active_ set until the pool's
 * work returns, so a new request is refused meanwhile. The members have no lock here, and finish
 * and expire run on the main queue, so inspect and cancel belong there too.
 */
#include "Speech/LocalCaptionConfigurationCheck.hpp"

#include "Platform/Dispatch/ThreadPool.hpp"

namespace kavri {

namespace {

const char* failureText(LocalCaptionConfigurationCheck::Failure failure) {
    return failure == LocalCaptionConfigurationCheck::Failure::inProgress
               ? "이전 파일 확인이 끝나지 않았습니다. 계속되면 앱을 다시 실행하세요."
               : "파일 확인이 지연됩니다. 접근 권한과 저장 장치를 확인한 뒤 다시 시도하세요.";
}

using Result = dispatch::Outcome<LocalCaptionASRConfiguration>;

}  // namespace

LocalCaptionConfigurationCheck::FailureError::FailureError(Failure failure) : StudioError(failureText(failure)), failure(failure) {}

LocalCaptionConfigurationCheck& LocalCaptionConfigurationCheck::shared() {
    static LocalCaptionConfigurationCheck check;
    return check;
}

Uuid LocalCaptionConfigurationCheck::inspect(const std::string& pythonPath, const std::string& modelPath,
                                             double timeoutSeconds, Inspection inspection, Done done) {
    const Uuid id = Uuid::random();
    if (active_) {
        // A later turn, like every other answer: the caller holds the identifier before it hears.
        dispatch::MainQueue::shared()->post([done = std::move(done)] {
            done(Result::failure(std::make_exception_ptr(FailureError(Failure::inProgress))));
        });
        return id;
    }
    active_ = id;
    waiter_ = std::move(done);
    auto main = dispatch::MainQueue::shared();
    dispatch::ThreadPool::shared().async([this, id, main, pythonPath, modelPath, inspection = std::move(inspection)] {
        auto outcome = std::make_shared<Result>(Result::capture([&] { return inspection(pythonPath, modelPath); }));
        main->post([this, id, outcome] { finish(id, std::move(*outcome)); });
    });
    deadline_ = main->startTimer(timeoutSeconds, [this, id] { expire(id); });
    return id;
}

void LocalCaptionConfigurationCheck::finish(const Uuid& id, Result outcome) {
    // Ignores an outcome that does not belong to the current inspection.
    if (active_ != id) return;
    deadline_.cancel();
    // All state is cleared before the callback runs, so it may start a new inspection at once.
    // After a timeout or cancel the waiter is empty and the outcome is dropped.
    Done waiter = std::move(waiter_);
    waiter_ = nullptr;
    active_.reset();
    if (waiter) waiter(std::move(outcome));
}

void LocalCaptionConfigurationCheck::expire(const Uuid& id) {
    if (active_ != id) return;
    // Taking the waiter ensures a single answer, though the inspection itself goes on.
    Done waiter = std::move(waiter_);
    waiter_ = nullptr;
    if (waiter) waiter(Result::failure(std::make_exception_ptr(FailureError(Failure::timedOut))));
}

void LocalCaptionConfigurationCheck::cancel(const Uuid& id) {
    if (active_ != id) return;
    deadline_.cancel();
    Done waiter = std::move(waiter_);
    waiter_ = nullptr;
    if (waiter) waiter(Result::cancelled());
}

}  // namespace kavri
