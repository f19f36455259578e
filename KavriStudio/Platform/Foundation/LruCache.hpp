#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavri {

// A thread-safe cache that drops its least recently used entries when it holds more than
// `countLimit` entries or their costs add up to more than `totalCostLimit` (0: no such limit).
// An entry costlier than the whole cost limit is not kept. Values are handed out as copies, so
// they should be cheap to copy (shared handles of decoded images, parsed tables).
template <class Key, class Value, class Hash = std::hash<Key>>
class LruCache {
public:
    explicit LruCache(std::size_t countLimit = 0, std::size_t totalCostLimit = 0)
        : countLimit_(countLimit), totalCostLimit_(totalCostLimit) {}

    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;

    // The value under the key, which becomes the most recently used.
    std::optional<Value> get(const Key& key) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->value;
    }

    // Adds or replaces the value under the key as the most recently used, then evicts.
    void insert(const Key& key, Value value, std::size_t cost = 0) {
        std::vector<Value> dropped;  // destroyed after the lock is released
        {
            std::lock_guard lock(mutex_);
            if (auto it = index_.find(key); it != index_.end()) dropped.push_back(unlink(it));
            if (totalCostLimit_ != 0 && cost > totalCostLimit_) return;
            order_.push_front(Entry{key, std::move(value), cost});
            index_.emplace(key, order_.begin());
            totalCost_ += cost;
            while ((countLimit_ != 0 && index_.size() > countLimit_) ||
                   (totalCostLimit_ != 0 && totalCost_ > totalCostLimit_))
                dropped.push_back(unlink(index_.find(order_.back().key)));
        }
    }

    void remove(const Key& key) {
        std::optional<Value> dropped;
        std::lock_guard lock(mutex_);
        if (auto it = index_.find(key); it != index_.end()) dropped = unlink(it);
    }

    void clear() {
        std::list<Entry> dropped;
        {
            std::lock_guard lock(mutex_);
            index_.clear();
            dropped.swap(order_);
            totalCost_ = 0;
        }
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return index_.size();
    }
    std::size_t totalCost() const {
        std::lock_guard lock(mutex_);
        return totalCost_;
    }
    std::size_t countLimit() const { return countLimit_; }
    std::size_t totalCostLimit() const { return totalCostLimit_; }

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t cost;
    };
    using Order = std::list<Entry>;

    Value unlink(typename std::unordered_map<Key, typename Order::iterator, Hash>::iterator it) {
        auto entry = it->second;
        Value value = std::move(entry->value);
        totalCost_ -= entry->cost;
        index_.erase(it);
        order_.erase(entry);
        return value;
    }

    const std::size_t countLimit_;
    const std::size_t totalCostLimit_;
    mutable std::mutex mutex_;
    Order order_;  // most recently used first
    std::unordered_map<Key, typename Order::iterator, Hash> index_;
    std::size_t totalCost_ = 0;
};

}  // namespace kavri
