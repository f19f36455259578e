/*
 * Turns a stop request into a Cancelled exception at polling points, or into a callback that lives
 * as long as its registration.
 */
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri::dispatch {

void CancellationToken::throwIfCancelled() const {
    if (isCancelled()) throw Cancelled();
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) const {
    return CancellationRegistration(
        std::make_unique<std::stop_callback<std::function<void()>>>(token_, std::move(callback)));
}

}  // namespace kavri::dispatch
