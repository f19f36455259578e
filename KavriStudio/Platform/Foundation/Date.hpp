#pragma once

#include <chrono>
#include <compare>

namespace kavri {

// A point in time held as seconds since 2001-01-01 00:00:00 UTC (the document form).
class Date {
public:
    // Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
    static constexpr double kUnixToReference = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReference) : seconds_(secondsSinceReference) {}

    static Date now();
    static constexpr Date fromUnixSeconds(double unixSeconds) { return Date(unixSeconds - kUnixToReference); }
    static Date fromSystemTime(std::chrono::system_clock::time_point t);

    constexpr double secondsSinceReference() const { return seconds_; }
    constexpr double unixSeconds() const { return seconds_ + kUnixToReference; }
    constexpr Date addingSeconds(double s) const { return Date(seconds_ + s); }
    constexpr double secondsSince(Date other) const { return seconds_ - other.seconds_; }

    friend constexpr bool operator==(const Date&, const Date&) = default;
    friend constexpr auto operator<=>(const Date&, const Date&) = default;

private:
    double seconds_ = 0;
};

}  // namespace kavri
