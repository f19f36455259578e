/*
 * Does exact arithmetic on rational media times and on the half-open ranges built from them.
 * Products are formed in 128 bits, so a 64-bit value times a 32-bit timescale cannot overflow, and
 * a result that no longer fits in 64 bits becomes the invalid time instead of wrapping. Sums of
 * numeric times meet at one timescale through convertScale, while the special kinds follow fixed
 * rules of their own. The range functions rest on these operators and on the ordering, so an
 * invalid time carries through to a range that isValid refuses.
 */
#include "Platform/AV/MediaTime.hpp"

#include <cmath>
#include <limits>
#include <numeric>

namespace kavri::av {
namespace {

using Wide = __int128;

bool fitsInt64(Wide v) {
    return v >= std::numeric_limits<std::int64_t>::min() && v <= std::numeric_limits<std::int64_t>::max();
}

// n / d rounded as asked; d > 0.
Wide divideRounded(Wide n, Wide d, MediaTimeRounding rounding) {
    // Division truncates toward zero and the remainder takes the sign of n, so each mode moves q
    // by one at most. For -7 / 2, q is -3 and r is -1: down and nearest give -4, up gives -3.
    Wide q = n / d;
    Wide r = n % d;
    if (r == 0) return q;
    const bool negative = n < 0;
    switch (rounding) {
    case MediaTimeRounding::towardZero: return q;
    case MediaTimeRounding::down: return negative ? q - 1 : q;
    case MediaTimeRounding::up: return negative ? q : q + 1;
    case MediaTimeRounding::nearest: {
        Wide twice = (r < 0 ? -r : r) * 2;
        if (twice >= d) return negative ? q - 1 : q + 1;  // halves go away from zero
        return q;
    }
    }
    return q;
}

int kindRank(MediaTime::Kind k) {
    switch (k) {
    case MediaTime::Kind::invalid: return 0;
    case MediaTime::Kind::negativeInfinity: return 1;
    case MediaTime::Kind::numeric: return 2;
    case MediaTime::Kind::positiveInfinity: return 3;
    case MediaTime::Kind::indefinite: return 4;
    }
    return 0;
}

// The sum of two non-numeric-free operands, sign +1 or -1 for b.
MediaTime addNumeric(const MediaTime& a, const MediaTime& b, int sign) {
    // At the least common multiple both conversions are exact: 1/24 + 1/30 becomes 5/120 + 4/120 =
    // 9/120. It is computed in 64 bits because two 32-bit timescales can have a multiple far
    // beyond 32.
    const std::int64_t l = std::lcm<std::int64_t>(a.timescale, b.timescale);
    std::int32_t scale = l <= std::numeric_limits<std::int32_t>::max()
        ? static_cast<std::int32_t>(l) : std::max(a.timescale, b.timescale);
    MediaTime ca = a.convertScale(scale);
    MediaTime cb = b.convertScale(scale);
    if (!ca.isNumeric() || !cb.isNumeric()) return MediaTime::invalid();
    Wide sum = static_cast<Wide>(ca.value) + sign * static_cast<Wide>(cb.value);
    if (!fitsInt64(sum)) return MediaTime::invalid();
    return MediaTime(static_cast<std::int64_t>(sum), scale);
}

// Invalid wins over indefinite, and indefinite over the infinities. A subtraction negates b first,
// so infinity minus the same infinity meets its opposite and is invalid.
MediaTime addSpecial(const MediaTime& a, const MediaTime& b, int sign) {
    if (!a.isValid() || !b.isValid()) return MediaTime::invalid();
    if (a.isIndefinite() || b.isIndefinite()) return MediaTime::indefinite();
    MediaTime bb = sign < 0 ? -b : b;
    if (a.isInfinite() && bb.isInfinite() && a.kind != bb.kind) return MediaTime::invalid();
    return a.isInfinite() ? a : bb;
}

}  // namespace

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t timescale) {
    if (std::isnan(seconds) || timescale <= 0) return invalid();
    if (std::isinf(seconds)) return seconds > 0 ? positiveInfinity() : negativeInfinity();
    const long double scaled = std::roundl(static_cast<long double>(seconds) * timescale);
    // The limit lies just under 2^63, about 9.22e18, which keeps the cast below in range.
    if (std::fabs(scaled) >= 9.2e18L) return invalid();
    return MediaTime(static_cast<std::int64_t>(scaled), timescale);
}

MediaTime MediaTime::fromSamples(std::int64_t position, std::int32_t sampleRate) {
    return MediaTime(position, sampleRate);
}

double MediaTime::seconds() const {
    switch (kind) {
    case Kind::numeric: return static_cast<double>(value) / static_cast<double>(timescale);
    case Kind::positiveInfinity: return std::numeric_limits<double>::infinity();
    case Kind::negativeInfinity: return -std::numeric_limits<double>::infinity();
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

MediaTime MediaTime::convertScale(std::int32_t newTimescale, MediaTimeRounding rounding) const {
    // Special kinds pass through before the timescale is checked, so an infinity stays infinite at
    // any scale.
    if (!isNumeric()) return *this;
    if (newTimescale <= 0) return invalid();
    if (newTimescale == timescale) return *this;
    Wide v = divideRounded(static_cast<Wide>(value) * newTimescale, timescale, rounding);
    if (!fitsInt64(v)) return invalid();
    return MediaTime(static_cast<std::int64_t>(v), newTimescale);
}

std::optional<std::int64_t> MediaTime::samplePosition(std::int32_t sampleRate) const {
    if (!isNumeric() || sampleRate <= 0) return std::nullopt;
    // A time of 1001/30000 at 48000 is 1601.6 samples and gives 1602.
    MediaTime t = convertScale(sampleRate);
    if (!t.isNumeric()) return std::nullopt;
    return t.value;
}

std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b) {
    if (!a.isNumeric() || !b.isNumeric()) return kindRank(a.kind) <=> kindRank(b.kind);
    // Cross-multiplying avoids division and rounding; timescales of numeric times are positive, so
    // the order is kept.
    Wide l = static_cast<Wide>(a.value) * b.timescale;
    Wide r = static_cast<Wide>(b.value) * a.timescale;
    return l < r ? std::strong_ordering::less : l > r ? std::strong_ordering::greater : std::strong_ordering::equal;
}

MediaTime operator+(const MediaTime& a, const MediaTime& b) {
    if (a.isNumeric() && b.isNumeric()) return addNumeric(a, b, +1);
    return addSpecial(a, b, +1);
}

MediaTime operator-(const MediaTime& a, const MediaTime& b) {
    if (a.isNumeric() && b.isNumeric()) return addNumeric(a, b, -1);
    return addSpecial(a, b, -1);
}

MediaTime operator*(const MediaTime& a, std::int64_t factor) {
    if (!a.isNumeric()) {
        if (a.isInfinite() && factor < 0) return -a;
        // Zero times infinity has no defined value.
        if (a.isInfinite() && factor == 0) return MediaTime::invalid();
        return a;
    }
    Wide v = static_cast<Wide>(a.value) * factor;
    if (!fitsInt64(v)) return MediaTime::invalid();
    return MediaTime(static_cast<std::int64_t>(v), a.timescale);
}

MediaTime MediaTime::operator-() const {
    if (kind == Kind::positiveInfinity) return negativeInfinity();
    if (kind == Kind::negativeInfinity) return positiveInfinity();
    if (!isNumeric()) return *this;
    // The smallest 64-bit integer has no positive counterpart.
    if (value == std::numeric_limits<std::int64_t>::min()) return invalid();
    return MediaTime(-value, timescale);
}

std::string MediaTime::description() const {
    switch (kind) {
    case Kind::numeric: return std::to_string(value) + "/" + std::to_string(timescale);
    case Kind::invalid: return "invalid";
    case Kind::indefinite: return "indefinite";
    case Kind::positiveInfinity: return "+infinity";
    case Kind::negativeInfinity: return "-infinity";
    }
    return "invalid";
}

// On a tie both min and max return a, with its timescale.
MediaTime min(const MediaTime& a, const MediaTime& b) { return b < a ? b : a; }
MediaTime max(const MediaTime& a, const MediaTime& b) { return b > a ? b : a; }

MediaTimeRange MediaTimeRange::fromStartEnd(const MediaTime& start, const MediaTime& end) {
    return MediaTimeRange{start, end - start};
}

MediaTimeRange MediaTimeRange::fromSeconds(double start, double duration) {
    return MediaTimeRange{MediaTime::fromSeconds(start), MediaTime::fromSeconds(duration)};
}

bool MediaTimeRange::isValid() const {
    // The kinds are checked first because an indefinite duration ranks above zero and would pass
    // the comparison alone.
    return start.isNumeric() && (duration.isNumeric() || duration.kind == MediaTime::Kind::positiveInfinity)
        && duration >= MediaTime::zero();
}

bool MediaTimeRange::containsTime(const MediaTime& t) const {
    // The end is excluded, so of [0, 1) and [1, 2) only the second contains 1.
    return isValid() && t.isNumeric() && t >= start && t < end();
}

bool MediaTimeRange::containsRange(const MediaTimeRange& other) const {
    if (!isValid() || !other.isValid()) return false;
    return other.start >= start && other.end() <= end();
}

MediaTimeRange MediaTimeRange::intersection(const MediaTimeRange& other) const {
    if (!isValid() || !other.isValid()) return MediaTimeRange{};
    MediaTime s = max(start, other.start);
    MediaTime e = min(end(), other.end());
    // [0, 2) and [1, 3) go on to give [1, 2); [0, 1) and [1, 2) only touch and stop here, empty at
    // 1.
    if (e <= s) return MediaTimeRange{s, MediaTime::zero()};
    return fromStartEnd(s, e);
}

}  // namespace kavri::av
