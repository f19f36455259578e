#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace kavri {

// An optional value whose copies share it until one of them changes: copying costs one reference
// count, and the first write through a copy copies the value. For large settings a record
// carries but seldom changes, so that records moved or trimmed in bulk do not copy them.
//
// Writable access (non-const `*`, `->`, emplace) unshares; the reference holds until the holder
// is next copied or changed. Equality stops at a shared value, as CowList's does.
template <class T>
class CowOptional {
public:
    using value_type = T;

    CowOptional() = default;
    CowOptional(std::nullopt_t) {}
    CowOptional(const T& value) : value_(std::make_shared<T>(value)) {}
    CowOptional(T&& value) : value_(std::make_shared<T>(std::move(value))) {}
    CowOptional(const std::optional<T>& value) {
        if (value) value_ = std::make_shared<T>(*value);
    }
    CowOptional(std::optional<T>&& value) {
        if (value) value_ = std::make_shared<T>(std::move(*value));
    }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    T& operator*() { return own(); }
    T* operator->() { return &own(); }
    const T& value() const {
        if (!value_) throw std::bad_optional_access();
        return *value_;
    }
    T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }

    void reset() { value_.reset(); }
    template <class... Args>
    T& emplace(Args&&... args) {
        value_ = std::make_shared<T>(std::forward<Args>(args)...);
        return *value_;
    }

    std::optional<T> toOptional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

    friend bool operator==(const CowOptional& a, const CowOptional& b) {
        if (a.value_ == b.value_) return true;
        if (!a.value_ || !b.value_) return false;
        return *a.value_ == *b.value_;
    }
    friend bool operator==(const CowOptional& a, std::nullopt_t) { return !a.value_; }

private:
    // The value held by this holder alone; the fence pairs with the release of the last other
    // holder, so that its reads happen before our writes.
    T& own() {
        if (value_.use_count() != 1) {
            value_ = std::make_shared<T>(std::as_const(*value_));
        } else {
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *value_;
    }

    std::shared_ptr<T> value_;
};

}  // namespace kavri
