/*
 * Converts system clock times to Date through Unix seconds; Unix time 978307200 becomes 0.
 */
#include "Platform/Foundation/Date.hpp"

namespace kavri {

Date Date::now() { return fromSystemTime(std::chrono::system_clock::now()); }

Date Date::fromSystemTime(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    double unix = duration_cast<duration<double>>(t.time_since_epoch()).count();
    return fromUnixSeconds(unix);
}

}  // namespace kavri
