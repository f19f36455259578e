/*
 * Converts between SRT or WebVTT text and timed cues. Reading turns all line ends into LF, scans
 * for lines with an arrow, passes both sides of the arrow to the timestamp reader and gathers the
 * lines below as the cue's text. The first bad cue throws, so a caller gets the complete list or
 * none. Writing sorts by start, numbers from 1 and prints times in a form the reader takes back.
 * No state is kept between calls.
 */
#include "Captions/SubtitleCue.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {
constexpr double kDaySeconds = 86400;
constexpr std::size_t kMaxCueCharacters = 2000;

// The separator must not be empty, since `from` moves on only by its length.
std::vector<std::string> split(std::string_view text, std::string_view separator, bool dropEmpty) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        const std::string_view piece = text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        if (!dropEmpty || !piece.empty()) pieces.emplace_back(piece);
        if (at == std::string_view::npos) break;
        from = at + separator.size();
    }
    return pieces;
}

// A blank line holds nothing but spaces and tabs.
bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::optional<double> decimal(std::string_view piece) {
    // from_chars takes no leading plus, so one is removed here: "+5" reads as 5.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The number must use up the whole piece; "12abc" gives none.
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}
}  // namespace

std::optional<double> SubtitleCue::parseTime(std::string_view timestamp) {
    std::string text = trimmedWhitespace(timestamp);
    std::ranges::replace(text, ',', '.');
    // Empty pieces are dropped, so ":01:02" counts as two pieces and reads as 62 seconds.
    const std::vector<std::string> pieces = split(text, ":", true);
    if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
    std::vector<double> values;
    for (const std::string& piece : pieces) {
        const auto value = decimal(piece);
        // from_chars also reads "inf" and "nan", which the finite test refuses.
        if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
        values.push_back(*value);
    }
    // The leading value has no upper bound here: "90:00" is 5400 seconds, while "1:75" is refused.
    if (values.back() >= 60) return std::nullopt;
    if (values.size() == 3 && values[1] >= 60) return std::nullopt;
    double seconds = 0;
    // Each step moves the sum up one unit: "01:02:03.5" goes 1, 62, 3723.5.
    for (double v : values) seconds = seconds * 60 + v;
    return seconds;
}

std::vector<SubtitleCue> SubtitleCue::parse(std::string_view input) {
    if (input.size() > kMaxSubtitleBytes) throw StudioError(kSubtitleTooLargeMessage);
    std::string text;
    text.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\r') {
            text.push_back('\n');
            if (i + 1 < input.size() && input[i + 1] == '\n') ++i;
        } else {
            text.push_back(input[i]);
        }
    }
    const std::vector<std::string> lines = split(text, "\n", false);

    std::vector<SubtitleCue> cues;
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string& line = lines[i];
        if (line.find("-->") == std::string::npos) {
            ++i;
            continue;
        }
        const std::vector<std::string> halves = split(line, "-->", false);
        if (halves.size() != 2) throw StudioError(kSubtitleTimeMessage);
        const auto start = parseTime(halves[0]);
        // Dropping empty pieces skips the space after the arrow, so the first piece is the end
        // time and any settings behind it are ignored.
        const std::vector<std::string> endPieces = split(halves[1], " ", true);
        const auto end = parseTime(endPieces.empty() ? std::string() : endPieces.front());
        // An end equal to the start is refused. Bounding the end at 86400 also bounds the start.
        if (!start || !end || !(*end > *start) || *end > kDaySeconds) throw StudioError(kSubtitleTimeMessage);

        std::size_t next = i + 1;
        std::string joined;
        // Only a blank line or the end of input closes the text; a line with an arrow in it is
        // still text here.
        while (next < lines.size() && !isBlankLine(lines[next])) {
            if (next > i + 1) joined.push_back('\n');
            joined += lines[next];
            ++next;
        }
        std::string cueText = trimmedWhitespace(joined);
        if (cueText.empty() || graphemeCount(cueText) > kMaxCueCharacters) throw StudioError(kSubtitleTextMessage);
        if (cues.size() >= kMaxSubtitleCues) throw StudioError(kSubtitleCountMessage);
        cues.push_back({*start, *end, std::move(cueText)});
        i = next;
    }
    if (cues.empty()) throw StudioError(kSubtitleMissingMessage);
    std::ranges::stable_sort(cues, {}, &SubtitleCue::start);
    return cues;
}

std::string SubtitleCue::formatTime(double seconds, bool webVTT) {
    // The 24-hour cap is the default, so NaN and huge values, which fail the comparison, never
    // reach llround. Negative times become 0.
    long long ms = 86'400'000;
    if (seconds < kDaySeconds) ms = std::max(0LL, std::llround(seconds * 1000));
    // For 3723.5 seconds, ms is 3,723,500, which splits into 1, 2, 3 and 500.
    const long long hours = ms / 3'600'000, minutes = (ms / 60'000) % 60, secs = (ms / 1000) % 60, rest = ms % 1000;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld%c%03lld", hours, minutes, secs, webVTT ? '.' : ',', rest);
    return buffer;
}

std::string SubtitleCue::exportText(std::vector<SubtitleCue> cues, bool webVTT) {
    std::ranges::stable_sort(cues, {}, &SubtitleCue::start);
    std::string out = webVTT ? "WEBVTT\n\n" : "";
    for (std::size_t i = 0; i < cues.size(); ++i) {
        if (i > 0) out.push_back('\n');
        out += std::to_string(i + 1) + "\n" + formatTime(cues[i].start, webVTT) + " --> " +
               formatTime(cues[i].end, webVTT) + "\n" + cues[i].text + "\n";
    }
    return out;
}

}  // namespace kavri
