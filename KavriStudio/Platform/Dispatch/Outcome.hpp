#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri::dispatch {

// The text of a captured exception: what() of a standard exception, else a generic line.
std::string describeException(const std::exception_ptr& error);

// How a piece of background work ended, carried back to the main thread as a value: its value,
// the error it threw (kept whole, with its text), or cancelled. Outcome<void> carries no value.
template <class T>
class Outcome {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    static Outcome success(Value value = Value{}) { return Outcome(std::in_place_index<0>, std::move(value)); }
    static Outcome failure(std::exception_ptr error) {
        std::string message = describeException(error);
        return Outcome(std::in_place_index<1>, Failure{std::move(error), std::move(message)});
    }
    static Outcome cancelled() { return Outcome(std::in_place_index<2>, CancelledMark{}); }

    // Runs `work` and keeps what it returns or throws; a thrown Cancelled reads as cancelled.
    template <class Work>
    static Outcome capture(Work&& work) {
        try {
            if constexpr (std::is_void_v<T>) {
                std::forward<Work>(work)();
                return success();
            } else {
                return success(std::forward<Work>(work)());
            }
        } catch (const Cancelled&) {
            return cancelled();
        } catch (...) {
            return failure(std::current_exception());
        }
    }

    bool hasValue() const { return state_.index() == 0; }
    bool hasError() const { return state_.index() == 1; }
    bool isCancelled() const { return state_.index() == 2; }

    // The value; rethrows the error, or throws Cancelled, when there is none.
    Value& value() {
        throwUnlessValue();
        return std::get<0>(state_);
    }
    const Value& value() const {
        throwUnlessValue();
        return std::get<0>(state_);
    }
    // The captured exception; empty unless hasError().
    std::exception_ptr error() const { return hasError() ? std::get<1>(state_).error : nullptr; }
    // The error's text; empty unless hasError().
    std::string errorMessage() const { return hasError() ? std::get<1>(state_).message : std::string(); }

private:
    struct Failure {
        std::exception_ptr error;
        std::string message;
    };
    struct CancelledMark {};

    template <std::size_t Index, class Content>
    Outcome(std::in_place_index_t<Index> index, Content&& content) : state_(index, std::forward<Content>(content)) {}

    void throwUnlessValue() const {
        if (hasError()) std::rethrow_exception(std::get<1>(state_).error);
        if (isCancelled()) throw Cancelled();
    }

    std::variant<Value, Failure, CancelledMark> state_;
};

}  // namespace kavri::dispatch
