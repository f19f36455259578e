#pragma once

// The copies of one network that passes started at once run on: up to
// NeuralNetwork::kPassesSideBySide, each running one pass at a time with its own intermediate
// values. A pass started while every copy is busy makes one more, up to the limit; past it, it
// waits for a copy to come back.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Vision/NeuralNetwork.hpp"

namespace kavri::vision::detail {

template <typename Network>
class NetworkCopies {
public:
    explicit NetworkCopies(std::unique_ptr<Network> first) {
        idle_.push_back(std::move(first));
        made_ = 1;
    }

    // A copy taken for one pass and given back after it.
    class Held {
    public:
        template <typename Make>
        Held(NetworkCopies& copies, Make&& make) : copies_(copies), network_(copies.take(std::forward<Make>(make))) {}
        ~Held() { copies_.giveBack(std::move(network_)); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        Network& operator*() { return *network_; }

    private:
        NetworkCopies& copies_;
        std::unique_ptr<Network> network_;
    };

private:
    // `make` reads one more copy; what it throws reaches the pass, the copy not counted.
    template <typename Make>
    std::unique_ptr<Network> take(Make&& make) {
        std::unique_lock lock(mutex_);
        if (idle_.empty() && made_ < std::size_t(NeuralNetwork::kPassesSideBySide)) {
            ++made_;
            lock.unlock();
            try {
                return make();
            } catch (...) {
                lock.lock();
                --made_;
                returned_.notify_one();
                throw;
            }
        }
        returned_.wait(lock, [&] { return !idle_.empty(); });
        std::unique_ptr<Network> network = std::move(idle_.back());
        idle_.pop_back();
        return network;
    }

    void giveBack(std::unique_ptr<Network> network) {
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(std::move(network));
        }
        returned_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Network>> idle_;
    std::size_t made_ = 0;  // idle or in a pass
};

}  // namespace kavri::vision::detail
