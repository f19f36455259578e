/*
 * Turns internet date-time text into a `Date` by checking fixed positions, then the ranges, then
 * the optional fraction and the required zone. The civil date becomes a day count from 1970, and
 * the offset is taken off to reach UTC.
 */
#include "Platform/Foundation/InternetDateTime.hpp"

#include <cstdint>

namespace kavri {
namespace {

// Reads exactly `count` digits and fails when the text ends sooner. `out` may hold a partial
// number after a failure.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
std::int64_t daysFromCivil(int y, int m, int d) {
    // Counts years from March, so that a leap day falls at the end of its year. 1970-01-01 becomes
    // year 1969, day 306: era 4, 135080 days into it, and 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<Date> parseInternetDateTime(std::string_view t) {
    int year, month, day, hour, minute, second;
    if (!digits(t, 0, 4, year) || t.size() < 19 || t[4] != '-' || !digits(t, 5, 2, month) || t[7] != '-' ||
        !digits(t, 8, 2, day) || t[10] != 'T' || !digits(t, 11, 2, hour) || t[13] != ':' ||
        !digits(t, 14, 2, minute) || t[16] != ':' || !digits(t, 17, 2, second))
        return std::nullopt;
    // The month is checked first because `daysInMonth` indexes its table with it. A leap second,
    // written as 60, is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::size_t at = 19;
    double fraction = 0.0;
    if (at < t.size() && t[at] == '.') {
        ++at;
        double scale = 0.1;
        const std::size_t start = at;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
            fraction += (t[at] - '0') * scale;
            scale /= 10.0;
            ++at;
        }
        // A point must be followed by at least one digit.
        if (at == start) return std::nullopt;
    }
    int offsetSeconds = 0;
    if (at < t.size() && t[at] == 'Z') {
        ++at;
    } else if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
        int oh, om;
        if (!digits(t, at + 1, 2, oh) || at + 3 >= t.size() || t[at + 3] != ':' || !digits(t, at + 4, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // Local time is ahead of UTC for a plus sign, so the offset is subtracted below:
        // 09:00:00+09:00 gives 32400 seconds and midnight UTC.
        offsetSeconds = (oh * 3600 + om * 60) * (t[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    // Anything left after the zone makes the whole text invalid.
    if (at != t.size()) return std::nullopt;
    const double unix = static_cast<double>(daysFromCivil(year, month, day)) * 86400.0 + hour * 3600 + minute * 60 + second +
                        fraction - offsetSeconds;
    return Date::fromUnixSeconds(unix);
}

}  // namespace kavri
