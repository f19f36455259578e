/*
 * Turns speech recognition setups, clip selections and worker results into checked values, and
 * converts them to and from JSON. Decoding checks only the presence and type of fields; ranges and
 * text are judged later, when options are validated or a result becomes subtitle cues. A run
 * starts by freezing the selected clip with a copy of its project, and the same selection can then
 * tell whether the store has moved on. Cue conversion takes the segments in order, trims and
 * checks each text, and maps source seconds to timeline seconds. Refusals are thrown, so a caller
 * gets a whole value or none.
 */
#include "Speech/LocalCaptionASRRecords.hpp"

#include <sys/stat.h>

#include <cmath>

#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// At 1/16000 s (0.0000625 s) this forgives only a rounding overshoot at the end of the clip; the
// cue itself is still cut at the clip end.
constexpr double kSegmentEndSlack = 1.0 / 16000.0;  // one sample of the transcribed audio
constexpr std::size_t kMaximumSegments = 500;
constexpr std::size_t kMaximumCaptionCharacters = 2000;
constexpr std::size_t kMaximumCaptionLines = 6;

std::string trimmedText(std::string_view text) {
    auto isSpace = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t first = 0, last = text.size();
    while (first < last && isSpace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && isSpace(static_cast<unsigned char>(text[last - 1]))) --last;
    std::string out(text.substr(first, last - first));
    // Unicode white space at the ends (no-break and ideographic spaces) goes too.
    for (bool trimmed = true; trimmed && !out.empty();) {
        trimmed = false;
        for (std::string_view blank : {"\u00a0", "\u3000", "\u2028", "\u2029", "\u0085"}) {
            if (out.size() >= blank.size() && out.compare(0, blank.size(), blank) == 0) {
                out.erase(0, blank.size());
                trimmed = true;
            }
            // The size is tested again because the erase at the front may have shortened the text;
            // without it the subtraction could wrap and compare would throw.
            if (out.size() >= blank.size() && out.compare(out.size() - blank.size(), blank.size(), blank) == 0) {
                out.erase(out.size() - blank.size());
                trimmed = true;
            }
        }
    }
    return out;
}

bool everyLineHoldsSomething(const std::string& text) {
    std::size_t start = 0;
    // The bound is inclusive so that the piece after a final line break is examined too: for "a\n"
    // the second round starts at 2, equal to the size, and looks at an empty line.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\n\r\v\f", start);
        if (end == std::string::npos) end = text.size();
        if (isBlank(std::string_view(text).substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// Expects text that is already trimmed, since a line break left at either end would count as a
// line of its own. Length is counted in graphemes, not bytes, so Korean or Japanese text gets the
// same allowance as Latin text.
void checkSegmentText(const std::string& text) {
    if (text.empty() || graphemeCount(text) > kMaximumCaptionCharacters) throw StudioError(kSpeechSegmentMessage);
    std::size_t lines = 1;
    // Counting starts at one, so five line feeds make the six lines still accepted and a sixth is
    // refused.
    for (char c : text) lines += c == '\n';
    if (lines > kMaximumCaptionLines || text.find('\r') != std::string::npos || !everyLineHoldsSomething(text) ||
        containsDisallowedControlCharacter(text))
        throw StudioError(kSpeechSegmentMessage);
}

}  // namespace

LocalCaptionFileIdentity LocalCaptionFileIdentity::of(const std::filesystem::path& path, std::uint64_t maximumBytes) {
    std::error_code error;
    // Resolving links first makes the recorded path, device and inode describe the target, so
    // pointing a link at another file changes the identity.
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) throw PosixError(error.value(), path.string());
    struct stat status {};
    if (::stat(resolved.c_str(), &status) != 0) throwPosixError(resolved.string());
    // The sign is tested before the cast, as a negative size would turn into a huge unsigned
    // number.
    if (!S_ISREG(status.st_mode) || status.st_size <= 0 || std::uint64_t(status.st_size) > maximumBytes)
        throw StudioError(kSpeechFileMessage);
    // A double near present-day times steps by about 0.24 microseconds, so the nanoseconds are
    // rounded; an unchanged timestamp rounds the same way each time, which the exact comparison
    // relies on.
    return {resolved.lexically_normal().string(), std::uint64_t(status.st_dev), std::uint64_t(status.st_ino),
            std::uint64_t(status.st_size), double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) * 1e-9};
}

void to_json(Json& j, const LocalCaptionFileIdentity& v) {
    j = Json::object();
    json::put(j, "path", v.path);
    json::put(j, "device", v.device);
    json::put(j, "inode", v.inode);
    json::put(j, "bytes", v.bytes);
    json::put(j, "modified", v.modified);
}

void from_json(const Json& j, LocalCaptionFileIdentity& v) {
    json::requireObject(j);
    v.path = json::required<std::string>(j, "path");
    v.device = json::required<std::uint64_t>(j, "device");
    v.inode = json::required<std::uint64_t>(j, "inode");
    v.bytes = json::required<std::uint64_t>(j, "bytes");
    v.modified = json::required<double>(j, "modified");
}

void to_json(Json& j, const LocalCaptionASRTrust& v) {
    j = Json::object();
    json::put(j, "python", v.python);
    json::put(j, "environment", v.environment);
    json::put(j, "loader", v.loader);
    json::put(j, "metadata", v.metadata);
    json::put(j, "modelConfiguration", v.modelConfiguration);
    json::put(j, "weights", v.weights);
    json::put(j, "tokenizer", v.tokenizer);
    json::put(j, "vocabulary", v.vocabulary);
    json::put(j, "preprocessor", v.preprocessor);
    json::put(j, "sitePackages", v.sitePackages);
    Json volumes = Json::object();
    for (const auto& [mount, uuid] : v.volumeUUIDs) volumes[mount] = uuid;
    j["volumeUUIDs"] = volumes;
}

// The tokenizer, vocabulary and preprocessor may be absent so that older records still load; the
// other fields are required.
void from_json(const Json& j, LocalCaptionASRTrust& v) {
    json::requireObject(j);
    v.python = json::required<LocalCaptionFileIdentity>(j, "python");
    v.environment = json::required<LocalCaptionFileIdentity>(j, "environment");
    v.loader = json::required<LocalCaptionFileIdentity>(j, "loader");
    v.metadata = json::required<LocalCaptionFileIdentity>(j, "metadata");
    v.modelConfiguration = json::required<LocalCaptionFileIdentity>(j, "modelConfiguration");
    v.weights = json::required<LocalCaptionFileIdentity>(j, "weights");
    v.tokenizer = json::optional<LocalCaptionFileIdentity>(j, "tokenizer");
    v.vocabulary = json::optional<LocalCaptionFileIdentity>(j, "vocabulary");
    v.preprocessor = json::optional<LocalCaptionFileIdentity>(j, "preprocessor");
    v.sitePackages = json::required<std::string>(j, "sitePackages");
    // A null counts as missing here, while a value of another type is reported as a wrong type
    // below.
    if (!j.contains("volumeUUIDs") || j.at("volumeUUIDs").is_null())
        throw JsonDecodingError(JsonDecodingError::Kind::missingKey, "volumeUUIDs");
    const Json& volumes = j.at("volumeUUIDs");
    if (!volumes.is_object()) throw JsonDecodingError(JsonDecodingError::Kind::wrongType, "volumeUUIDs");
    // Clearing first keeps mounts from an earlier value out when decoding into an object already
    // in use.
    v.volumeUUIDs.clear();
    for (const auto& [mount, uuid] : volumes.items()) {
        if (!uuid.is_string()) throw JsonDecodingError(JsonDecodingError::Kind::wrongType, "volumeUUIDs." + mount);
        v.volumeUUIDs[mount] = uuid.get<std::string>();
    }
}

void to_json(Json& j, const LocalCaptionModelSelection& v) {
    j = Json::object();
    json::put(j, "selectedRootPath", v.selectedRootPath);
    json::put(j, "modelPath", v.modelPath);
    json::put(j, "isRepository", v.isRepository);
    json::put(j, "bookmark", v.bookmark);
    json::put(j, "scopedBookmark", v.scopedBookmark);
}

void from_json(const Json& j, LocalCaptionModelSelection& v) {
    json::requireObject(j);
    v.selectedRootPath = json::required<std::string>(j, "selectedRootPath");
    v.modelPath = json::required<std::string>(j, "modelPath");
    v.isRepository = json::required<bool>(j, "isRepository");
    v.bookmark = json::optional<Bytes>(j, "bookmark");
    v.scopedBookmark = json::required<bool>(j, "scopedBookmark");
}

void to_json(Json& j, const LocalCaptionASRConfiguration& v) {
    j = Json::object();
    json::put(j, "pythonPath", v.pythonPath);
    json::put(j, "modelPath", v.modelPath);
    json::put(j, "trust", v.trust);
    json::put(j, "modelSelection", v.modelSelection);
}

void from_json(const Json& j, LocalCaptionASRConfiguration& v) {
    json::requireObject(j);
    v.pythonPath = json::required<std::string>(j, "pythonPath");
    v.modelPath = json::required<std::string>(j, "modelPath");
    v.trust = json::optional<LocalCaptionASRTrust>(j, "trust");
    v.modelSelection = json::optional<LocalCaptionModelSelection>(j, "modelSelection");
}

void LocalCaptionASROptions::validate() const {
    const bool knownLanguage =
        language == "auto" || language == "ko" || language == "en" || language == "ja" || language == "zh";
    if (!knownLanguage || maximumMinutes < 1 || maximumMinutes > 30) throw StudioError(kSpeechOptionsMessage);
}

// Ten seconds on the timeline at speed 1.5 consume 15 seconds of source.
double localCaptionSourceSpan(const TimelineClip& clip) { return clip.duration * clip.playbackRate.value_or(1.0); }

LocalCaptionASRSelection LocalCaptionASRSelection::freeze(const StudioStore& store, const std::string& language,
                                                          int maximumMinutes) {
    // Options are checked before the refusal is built, so its message quotes a limit between 1 and
    // 30.
    LocalCaptionASROptions{language, maximumMinutes}.validate();
    const StudioError refusal("최대 " + std::to_string(maximumMinutes) + "분의 음성이 있는 영상 또는 오디오 클립을 선택하세요.");
    if (*store.showingHome || *store.isBusy) throw refusal;
    const StudioProject& project = *store.project;
    if (!editsVideo(project.workspace)) throw refusal;
    const std::optional<Uuid> selected = *store.selectedClip;
    if (!selected) throw refusal;
    const TimelineClip* clip = nullptr;
    for (const TimelineClip& candidate : project.clips)
        if (candidate.id == *selected) {
            clip = &candidate;
            break;
        }
    if (!clip || clip->isAdjustmentLayer.value_or(false) || clip->caption) throw refusal;
    const MediaAsset* asset = project.asset(clip->assetID);
    if (!asset || (asset->kind != MediaKind::video && asset->kind != MediaKind::audio) || asset->hasAudio == false)
        throw refusal;
    if (!std::isfinite(clip->sourceIn) || clip->sourceIn < 0) throw refusal;
    const double span = localCaptionSourceSpan(*clip);
    // The limit applies to source time, not timeline time: with 10 minutes allowed, a 400-second
    // clip at speed 2 spans 800 seconds and is refused.
    if (!std::isfinite(span) || span < 0.1 || span > maximumMinutes * 60.0) throw refusal;
    return {store.session, store.documentMutationRevision, project, clip->id};
}

// The reference points into this selection's own project copy and is valid only as long as that
// copy is.
const TimelineClip& LocalCaptionASRSelection::clip() const {
    for (const TimelineClip& candidate : project.clips)
        if (candidate.id == clipID) return candidate;
    throw StudioError(kSpeechResultRangeMessage);  // unreachable: a selection is built from its own clip
}

// The cheap comparisons come first, so the whole project is compared only when the rest already
// match.
bool LocalCaptionASRSelection::isCurrent(const StudioStore& store) const {
    return !*store.showingHome && !*store.isBusy && store.session == session && store.documentMutationRevision == revision &&
           *store.selectedClip == std::optional<Uuid>(clipID) && *store.project == project;
}

void to_json(Json& j, const LocalCaptionASRSegment& v) {
    j = Json::object();
    json::put(j, "start", v.start);
    json::put(j, "end", v.end);
    json::put(j, "text", v.text);
}

void from_json(const Json& j, LocalCaptionASRSegment& v) {
    json::requireObject(j);
    v.start = json::required<double>(j, "start");
    v.end = json::required<double>(j, "end");
    v.text = json::required<std::string>(j, "text");
}

void to_json(Json& j, const LocalCaptionASRResult& v) {
    j = Json::object();
    json::put(j, "schema", v.schema);
    json::put(j, "requestID", v.requestID);
    json::put(j, "segments", v.segments);
    // Written only when true; the decoder reads a missing key as false, so the value survives a
    // round trip.
    if (v.truncated) json::put(j, "truncated", true);
}

void from_json(const Json& j, LocalCaptionASRResult& v) {
    json::requireObject(j);
    v.schema = json::required<std::int64_t>(j, "schema");
    v.requestID = json::optional<Uuid>(j, "requestID");
    v.segments = json::required<std::vector<LocalCaptionASRSegment>>(j, "segments");
    v.truncated = json::optional<bool>(j, "truncated").value_or(false);
}

std::vector<SubtitleCue> LocalCaptionASRResult::subtitleCues(const TimelineClip& clip) const {
    const bool rateOK = !clip.playbackRate || (std::isfinite(*clip.playbackRate) && *clip.playbackRate >= 0.1 &&
                                               *clip.playbackRate <= 10);
    if (schema != 1 || segments.size() > kMaximumSegments || !std::isfinite(clip.start) || clip.start < 0 ||
        !std::isfinite(clip.duration) || clip.duration <= 0 || !std::isfinite(clip.sourceIn) || clip.sourceIn < 0 ||
        clip.start + clip.duration > 86400 || !rateOK)
        throw StudioError(kSpeechResultRangeMessage);
    const double rate = clip.playbackRate.value_or(1.0);
    const double clipEnd = clip.start + clip.duration;
    // Starting from zero also refuses a first segment with a negative start. Later segments may
    // touch the one before but not overlap it.
    double previousEnd = 0;
    std::vector<SubtitleCue> cues;
    for (const LocalCaptionASRSegment& segment : segments) {
        const std::string text = trimmedText(segment.text);
        if (!std::isfinite(segment.start) || !std::isfinite(segment.end) || !(previousEnd <= segment.start) ||
            !(segment.start < segment.end) || segment.end > clip.duration * rate + kSegmentEndSlack)
            throw StudioError(kSpeechSegmentMessage);
        checkSegmentText(text);
        previousEnd = segment.end;
        // Segment times are source seconds, so they are divided by the speed. For a clip at 20
        // lasting 10 seconds at speed 2, a segment from 4 to 6 becomes a cue from 22 to 23.
        const double cueStart = std::min(clip.start + segment.start / rate, clipEnd);
        const double cueEnd = std::min(clip.start + segment.end / rate, clipEnd);
        // A segment lying wholly within the end slack has both times cut to the clip end; it is
        // dropped rather than made an empty cue.
        if (cueStart < cueEnd) cues.push_back({cueStart, cueEnd, text});
    }
    return cues;
}

// Tests decoded scalars because the bytes 0x80 to 0x9F also occur inside ordinary UTF-8
// characters; "가" ends in 0x80.
bool containsDisallowedControlCharacter(std::string_view text) {
    return scalarContains(text, [](char32_t c) {
        if (c == U'\t' || c == U'\n') return false;
        return c < 0x20 || (c >= 0x7f && c <= 0x9f);
    });
}

}  // namespace kavri
