#pragma once

#include <functional>
#include <utility>

#include "Platform/Foundation/Published.hpp"

namespace kavri {

// A published value with one more hook, run before the value is stored and given the new value.
// Every write goes through it, so views and code run the same hooks.
template <class T>
class WillSetPublished {
public:
    using WillSet = std::function<void(const T& newValue)>;

    WillSetPublished() = default;
    explicit WillSetPublished(T initial) : inner_(std::move(initial)) {}
    WillSetPublished(const WillSetPublished&) = delete;
    WillSetPublished& operator=(const WillSetPublished&) = delete;

    const T& value() const { return inner_.value(); }
    const T& operator*() const { return inner_.value(); }
    const T* operator->() const { return &inner_.value(); }

    WillSetPublished& operator=(T newValue) {
        set(std::move(newValue));
        return *this;
    }
    void set(T newValue) {
        if (willSet_) willSet_(newValue);
        inner_.set(std::move(newValue));
    }

    void setWillSet(WillSet hook) { willSet_ = std::move(hook); }
    void setObserver(typename Published<T>::Observer observer) { inner_.setObserver(std::move(observer)); }

    [[nodiscard]] Connection subscribe(std::function<void(const T&)> callback) {
        return inner_.subscribe(std::move(callback));
    }
    [[nodiscard]] Connection subscribeWithCurrent(std::function<void(const T&)> callback) {
        return inner_.subscribeWithCurrent(std::move(callback));
    }

private:
    WillSet willSet_;
    Published<T> inner_;
};

}  // namespace kavri
