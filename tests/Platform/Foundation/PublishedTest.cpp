#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Published.hpp"

namespace kavri {
namespace {

using Log = std::vector<std::string>;

TEST(Published, StoresThenRunsTheObserverThenNotifiesSubscribers) {
    Published<int> revision(1);
    Log log;
    revision.setObserver([&](const int& old) {
        log.push_back("observer " + std::to_string(old) + "->" + std::to_string(*revision));
    });
    Connection first = revision.subscribe([&](const int& v) { log.push_back("first " + std::to_string(v)); });
    Connection second = revision.subscribe([&](const int& v) { log.push_back("second " + std::to_string(v)); });
    revision = 2;
    revision = 2;  // the same value is announced again
    EXPECT_EQ(log, (Log{"observer 1->2", "first 2", "second 2", "observer 2->2", "first 2", "second 2"}));

    log.clear();
    revision.setQuietly(9);
    EXPECT_TRUE(log.empty());
    Connection current = revision.subscribeWithCurrent([&](const int& v) { log.push_back("current " + std::to_string(v)); });
    EXPECT_EQ(log, (Log{"current 9"}));
}

TEST(Published, AnObserverCascadeCompletesBeforeSubscribersHearOfTheFirstAssignment) {
    Published<bool> maskEditing(false);
    Published<bool> liquify(true);
    Log log;
    maskEditing.setObserver([&](const bool&) {
        log.push_back("mask observer");
        if (*maskEditing) liquify = false;  // modes exclude each other
    });
    liquify.setObserver([&](const bool&) { log.push_back("liquify observer"); });
    Connection a = maskEditing.subscribe([&](const bool& v) { log.push_back(std::string("mask ") + (v ? "on" : "off")); });
    Connection b = liquify.subscribe([&](const bool& v) { log.push_back(std::string("liquify ") + (v ? "on" : "off")); });
    maskEditing = true;
    EXPECT_EQ(log, (Log{"mask observer", "liquify observer", "liquify off", "mask on"}));
    EXPECT_FALSE(*liquify);
}

TEST(Signal, SubscribersMayDisconnectOrSubscribeWhileBeingCalled) {
    Signal<int> signal;
    Log log;
    Connection second, late;
    Connection self;
    Connection first = signal.subscribe([&](int v) {
        log.push_back("first " + std::to_string(v));
        second.disconnect();  // never called by this emission
        if (!late.connected()) late = signal.subscribe([&](int w) { log.push_back("late " + std::to_string(w)); });
    });
    second = signal.subscribe([&](int v) { log.push_back("second " + std::to_string(v)); });
    self = signal.subscribe([&](int v) {
        log.push_back("self " + std::to_string(v));
        self.disconnect();  // its own call finishes
        log.push_back("self still running");
    });
    signal.emit(1);
    EXPECT_EQ(log, (Log{"first 1", "self 1", "self still running"}));
    log.clear();
    signal.emit(2);
    EXPECT_EQ(log, (Log{"first 2", "late 2"}));
    EXPECT_EQ(signal.subscriberCount(), 2u);
}

TEST(Signal, AConnectionEndsItsSubscriptionWhenDestroyedOrReplaced) {
    auto signal = std::make_unique<Signal<>>();
    int calls = 0;
    {
        Connection scoped = signal->subscribe([&] { ++calls; });
        signal->emit();
    }
    signal->emit();
    EXPECT_EQ(calls, 1);

    Connection held = signal->subscribe([&] { calls += 10; });
    held = signal->subscribe([&] { calls += 100; });  // the first subscription ends
    signal->emit();
    EXPECT_EQ(calls, 101);
    EXPECT_EQ(signal->subscriberCount(), 1u);

    signal.reset();
    EXPECT_FALSE(held.connected());
    held.disconnect();  // outliving the signal is harmless
}

TEST(Signal, ASubscriberMayDestroyTheSignalDuringAnEmission) {
    auto signal = std::make_unique<Signal<const std::string&>>();
    Log log;
    std::optional<Connection> a, b;
    a = signal->subscribe([&](const std::string& s) {
        log.push_back("a " + s);
        signal.reset();
    });
    b = signal->subscribe([&](const std::string& s) { log.push_back("b " + s); });
    signal->emit("x");
    EXPECT_EQ(log, (Log{"a x", "b x"}));
    EXPECT_FALSE(signal);
}

}  // namespace
}  // namespace kavri
