#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

namespace kavri::dispatch {

// Thrown by work that stops because it was cancelled; tasks report it as a cancelled outcome.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Keeps an onCancel callback registered; destroying it unregisters the callback, waiting for it
// when it is running on another thread at that moment.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    explicit CancellationRegistration(std::unique_ptr<std::stop_callback<std::function<void()>>> callback)
        : callback_(std::move(callback)) {}

    void reset() { callback_.reset(); }

private:
    std::unique_ptr<std::stop_callback<std::function<void()>>> callback_;
};

// The read side handed to work. A default token is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;
    explicit CancellationToken(std::stop_token token) : token_(std::move(token)) {}

    bool isCancelled() const { return token_.stop_requested(); }
    void throwIfCancelled() const;
    // Runs `callback` once on the thread that cancels, or at once here if already cancelled.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const;

private:
    std::stop_token token_;
};

// The owner's side: cancel() is idempotent and thread-safe.
class CancellationSource {
public:
    void cancel() { source_.request_stop(); }
    bool isCancelled() const { return source_.stop_requested(); }
    CancellationToken token() const { return CancellationToken(source_.get_token()); }

private:
    std::stop_source source_;
};

}  // namespace kavri::dispatch
