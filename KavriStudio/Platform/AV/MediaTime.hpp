#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace kavri::av {

// How a rounding conversion picks between the two nearest representable values.
enum class MediaTimeRounding : std::uint8_t { nearest, towardZero, down, up };

// An exact rational media time: value / timescale seconds. Besides numeric times it can be
// invalid (no time at all), indefinite (not yet known) or one of the two infinities.
struct MediaTime {
    enum class Kind : std::uint8_t { numeric, invalid, indefinite, positiveInfinity, negativeInfinity };

    std::int64_t value = 0;
    std::int32_t timescale = 0;
    Kind kind = Kind::invalid;

    // The timescale used when seconds from the model become media time.
    static constexpr std::int32_t kPreferredTimescale = 60000;
    // The sample rate whose sample positions the sound engine counts in.
    static constexpr std::int32_t kAudioSampleRate = 48000;

    constexpr MediaTime() = default;
    // A numeric time; a timescale that is not positive gives an invalid time.
    constexpr MediaTime(std::int64_t v, std::int32_t ts)
        : value(v), timescale(ts), kind(ts > 0 ? Kind::numeric : Kind::invalid) {}

    static constexpr MediaTime zero() { return MediaTime(0, 1); }
    static constexpr MediaTime invalid() { return MediaTime(); }
    static constexpr MediaTime indefinite() { return special(Kind::indefinite); }
    static constexpr MediaTime positiveInfinity() { return special(Kind::positiveInfinity); }
    static constexpr MediaTime negativeInfinity() { return special(Kind::negativeInfinity); }

    // Seconds as the nearest multiple of 1/timescale; not-a-number gives invalid, infinities
    // the matching infinite time.
    static MediaTime fromSeconds(double seconds, std::int32_t timescale = kPreferredTimescale);
    // The time of a sample position at a sample rate (48 kHz positions are exact).
    static MediaTime fromSamples(std::int64_t position, std::int32_t sampleRate = kAudioSampleRate);

    constexpr bool isValid() const { return kind != Kind::invalid; }
    constexpr bool isNumeric() const { return kind == Kind::numeric; }
    constexpr bool isIndefinite() const { return kind == Kind::indefinite; }
    constexpr bool isInfinite() const { return kind == Kind::positiveInfinity || kind == Kind::negativeInfinity; }

    // Seconds as a double; NaN for invalid and indefinite, +/-infinity for the infinities.
    double seconds() const;
    // The same time at another timescale, rounded as asked; invalid when the value overflows.
    MediaTime convertScale(std::int32_t newTimescale, MediaTimeRounding rounding = MediaTimeRounding::nearest) const;
    // The sample position at a sample rate, rounded to the nearest sample; empty for a time
    // that is not numeric or whose position does not fit in 64 bits.
    std::optional<std::int64_t> samplePosition(std::int32_t sampleRate = kAudioSampleRate) const;

    // Exact order of the rational values; non-numeric kinds order as
    // invalid < negative infinity < numeric < positive infinity < indefinite.
    friend std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b);
    // 1/2 equals 2/4: times are equal when they name the same instant.
    friend bool operator==(const MediaTime& a, const MediaTime& b) { return (a <=> b) == 0; }

    // Sums and differences are exact when a common timescale fits in 32 bits, otherwise
    // rounded to the finer of the two timescales. Invalid in, invalid out.
    friend MediaTime operator+(const MediaTime& a, const MediaTime& b);
    friend MediaTime operator-(const MediaTime& a, const MediaTime& b);
    friend MediaTime operator*(const MediaTime& a, std::int64_t factor);
    MediaTime operator-() const;
    MediaTime& operator+=(const MediaTime& b) { return *this = *this + b; }
    MediaTime& operator-=(const MediaTime& b) { return *this = *this - b; }

    std::string description() const;

private:
    static constexpr MediaTime special(Kind k) {
        MediaTime t;
        t.kind = k;
        return t;
    }
};

// Lets test frameworks and logs print a time readably.
inline void PrintTo(const MediaTime& t, std::ostream* os) { *os << t.description(); }

MediaTime min(const MediaTime& a, const MediaTime& b);
MediaTime max(const MediaTime& a, const MediaTime& b);

// A half-open span of media time [start, start + duration).
struct MediaTimeRange {
    MediaTime start = MediaTime::invalid();
    MediaTime duration = MediaTime::invalid();

    static MediaTimeRange fromStartEnd(const MediaTime& start, const MediaTime& end);
    // Seconds as in the model, each converted at the preferred timescale.
    static MediaTimeRange fromSeconds(double start, double duration);

    MediaTime end() const { return start + duration; }
    bool isValid() const;
    bool isEmpty() const { return !isValid() || duration == MediaTime::zero(); }
    bool containsTime(const MediaTime& t) const;
    bool containsRange(const MediaTimeRange& other) const;
    // The common part; an empty range at the later start when the two do not meet.
    MediaTimeRange intersection(const MediaTimeRange& other) const;

    friend bool operator==(const MediaTimeRange&, const MediaTimeRange&) = default;
};

}  // namespace kavri::av
