#pragma once

#include <functional>
#include <utility>

#include "Platform/Foundation/Signal.hpp"

namespace kavri {

// A value that announces its assignments. Each assignment, in order: stores the value, runs the
// owner's observer (given the old value; it may assign other published values, and that whole
// cascade completes first), then calls the subscribers with the value. Every assignment is
// announced, also one that does not change the value. For the main thread only.
template <class T>
class Published {
public:
    using Observer = std::function<void(const T& oldValue)>;

    Published() = default;
    explicit Published(T initial) : value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& value() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    Published& operator=(T newValue) {
        set(std::move(newValue));
        return *this;
    }

    void set(T newValue) {
        T old = std::exchange(value_, std::move(newValue));
        if (observer_) observer_(old);
        // Subscribers see the value current when each is called: one that assigns again
        // makes the later ones see its value.
        changes_.emit(value_);
    }

    // Stores a value without observer or subscribers (initial state set up by the owner).
    void setQuietly(T newValue) { value_ = std::move(newValue); }

    // The owner's hook; one at a time (setting replaces it).
    void setObserver(Observer observer) { observer_ = std::move(observer); }

    [[nodiscard]] Connection subscribe(std::function<void(const T&)> callback) {
        return changes_.subscribe(std::move(callback));
    }
    // Delivers the current value at once, then every new one.
    [[nodiscard]] Connection subscribeWithCurrent(std::function<void(const T&)> callback) {
        callback(value_);
        return changes_.subscribe(std::move(callback));
    }

private:
    T value_{};
    Observer observer_;
    Signal<const T&> changes_;
};

}  // namespace kavri
