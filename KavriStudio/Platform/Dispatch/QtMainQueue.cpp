#include "Platform/Dispatch/QtMainQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace kavri::dispatch {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

struct QtMainQueue::Impl {
    // Queued calls and timers are bound to this object, so they die with the queue.
    QObject* context = nullptr;
    // Cleared first on destruction: a queue destroyed off the main thread can only defer deleting
    // its context, and no job may run (and re-arm a repeating timer) in between.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};

QtMainQueue::QtMainQueue() : impl_(std::make_unique<Impl>()) {
    if (!QCoreApplication::instance()) throw std::logic_error("QtMainQueue needs the application object first");
    impl_->context = new QObject();
}

QtMainQueue::~QtMainQueue() {
    *impl_->alive = false;
    if (isMainThread())
        delete impl_->context;
    else
        impl_->context->deleteLater();
}

bool QtMainQueue::isMainThread() const {
    return QThread::currentThread() == impl_->context->thread();
}

double QtMainQueue::now() const {
    return steadySeconds();
}

// The due time is taken when posting; the timer itself is armed on the main thread, because a Qt
// timer can only start in a thread that runs an event loop.
void QtMainQueue::enqueue(double delaySeconds, Job job, std::shared_ptr<const Timer::State> timer) {
    QObject* context = impl_->context;
    auto run = [job = std::move(job), timer, alive = impl_->alive]() noexcept {
        if (!*alive || (timer && timer->cancelled)) return;
        job();
    };
    if (delaySeconds <= 0) {
        QMetaObject::invokeMethod(context, std::move(run), Qt::QueuedConnection);
        return;
    }
    double due = now() + delaySeconds;
    auto arm = [context, due, run = std::move(run)]() {
        double remaining = std::max(0.0, due - steadySeconds());
        auto milliseconds = static_cast<int>(std::min(std::ceil(remaining * 1000.0), 2.0e9));
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, context, run);
    };
    if (isMainThread())
        arm();
    else
        QMetaObject::invokeMethod(context, std::move(arm), Qt::QueuedConnection);
}

}  // namespace kavri::dispatch
