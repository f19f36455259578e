#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kavri {

namespace detail {
struct SlotLink {
    bool connected = true;
    virtual ~SlotLink() = default;
};
}  // namespace detail

// One subscription. Destroying the connection, or calling disconnect(), ends it; a callback that
// is running finishes, and no later call is made. Outliving the signal is harmless.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotLink> slot) : slot_(std::move(slot)) {}
    Connection(Connection&& other) noexcept = default;
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            slot_ = std::move(other.slot_);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
        if (auto slot = slot_.lock()) slot->connected = false;
        slot_.reset();
    }
    bool connected() const {
        auto slot = slot_.lock();
        return slot && slot->connected;
    }

private:
    std::weak_ptr<detail::SlotLink> slot_;
};

// Calls its subscribers in the order they subscribed. For the main thread only. Subscribers may
// subscribe, disconnect (themselves or others) or emit again while being called: a subscriber
// disconnected during an emission is not called by it, one added during it is called from the next.
template <class... Args>
class Signal {
public:
    using Callback = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection subscribe(Callback callback) {
        std::erase_if(slots_, [](const auto& s) { return !s->connected; });
        auto slot = std::make_shared<Slot>();
        slot->callback = std::move(callback);
        slots_.push_back(slot);
        return Connection(slot);
    }

    void emit(Args... args) const {
        // The snapshot keeps every slot (and its callback) alive for the whole emission, even when
        // a subscriber disconnects or the signal itself is destroyed meanwhile.
        std::vector<std::shared_ptr<Slot>> snapshot = slots_;
        for (const auto& slot : snapshot)
            if (slot->connected) slot->callback(args...);
    }

    std::size_t subscriberCount() const {
        return static_cast<std::size_t>(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s->connected; }));
    }

private:
    struct Slot : detail::SlotLink {
        Callback callback;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace kavri
