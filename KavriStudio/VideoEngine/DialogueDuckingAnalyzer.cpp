/*
 * Turns the level of chosen dialogue clips into a gain curve that lowers a music clip while people
 * speak. analyze mixes the dialogue alone, averages its power in short windows, passes the levels
 * to detectRegions and the regions to buildCurve. Two hashes travel with the curve: the recipe
 * covers project data and lets isStale compare later without opening media, while the source hash
 * covers the state of the files and is taken both before and after reading. Both hashes draw their
 * clips and assets from recipeMembers, so their order does not depend on the project's lists.
 */
#include "VideoEngine/DialogueDuckingAnalyzer.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>

#include "Model/ProjectValidation.hpp"
#include "Platform/AV/AudioMix.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Sha256.hpp"
#include "Timeline/ClipAttributesClipboard.hpp"
#include "VideoEngine/TimelinePreparation.hpp"

namespace kavri::videoengine {

namespace {

constexpr std::int64_t kChunkFrames = 4800;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Ordering by text gives the hashes and the stored id list one fixed order, whatever order Uuid's
// own comparison uses.
bool byIDText(const Uuid& a, const Uuid& b) { return a.toString() < b.toString(); }

// The pointer refers into project.clips and is valid only while that list is left unchanged; null
// means no such clip.
const TimelineClip* findClip(const StudioProject& project, const Uuid& id) {
    for (const TimelineClip& c : project.clips)
        if (c.id == id) return &c;
    return nullptr;
}

// The requested dialogue clips (membership alone) sorted by id text, and the assets of those and
// of the music clip, sorted the same way.
std::pair<std::vector<TimelineClip>, std::vector<MediaAsset>> recipeMembers(const StudioProject& project,
                                                                            const TimelineClip& music,
                                                                            const std::set<Uuid>& dialogue) {
    std::vector<TimelineClip> clips;
    // A set, so an asset shared by several clips is listed once.
    std::set<Uuid> assetIDs{music.assetID};
    // Ids with no clip in the project are passed over. Deleting a dialogue clip therefore shortens
    // the list and changes the recipe hash.
    for (const TimelineClip& c : project.clips)
        if (dialogue.contains(c.id)) {
            clips.push_back(c);
            assetIDs.insert(c.assetID);
        }
    std::stable_sort(clips.begin(), clips.end(), [](const TimelineClip& a, const TimelineClip& b) { return byIDText(a.id, b.id); });
    std::vector<MediaAsset> assets;
    for (const MediaAsset& a : project.assets)
        if (assetIDs.contains(a.id)) assets.push_back(a);
    std::stable_sort(assets.begin(), assets.end(), [](const MediaAsset& a, const MediaAsset& b) { return byIDText(a.id, b.id); });
    return {std::move(clips), std::move(assets)};
}

std::string sourceLine(const MediaAsset& asset) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(asset.path, ec);
    if (ec) throw StudioError(kDuckingSourceMissingMessage);
    struct stat info {};
    if (::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        throw StudioError(kDuckingSourceMissingMessage);
    std::ostringstream out;
    // Enough digits for the modification time to keep its fraction; six would round present-day
    // seconds to thousands.
    out.precision(17);
    out << asset.id.toString() << '|' << resolved.string() << '|' << info.st_size << '|'
        << static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9 << '|'
        << info.st_dev << ':' << info.st_ino;
    return out.str();
}

}  // namespace

std::vector<DialogueDuckingAnalyzer::Region> DialogueDuckingAnalyzer::detectRegions(const std::vector<double>& levels,
                                                                                     double firstWindowStart,
                                                                                     double thresholdDB) {
    // Two thresholds keep speech that wavers around one level from splitting into many regions. At
    // -40 dB a region opens at 0.01 and stays open until the level drops below about 0.005.
    const double open = std::pow(10.0, thresholdDB / 20), close = std::pow(10.0, (thresholdDB - 6) / 20);
    std::vector<Region> regions;
    std::optional<std::size_t> start;
    // Runs one step past the last window with level 0, which is below any close threshold, so a
    // region still open at the end is closed and counted.
    for (std::size_t k = 0; k <= levels.size(); ++k) {
        const double level = k < levels.size() ? levels[k] : 0;
        if (!start) {
            if (level >= open) start = k;
            else continue;
        }
        if (level < close) {
            // Windows start to k-1 belong to the region. With an open level of 0.01, levels 0.02,
            // 0.006, 0.006, 0.001 close at k = 3 and give a 0.06 s region; one window fewer and it
            // would be dropped.
            if (k - *start >= 3)
                regions.push_back({firstWindowStart + kWindow * static_cast<double>(*start),
                                   firstWindowStart + kWindow * static_cast<double>(k)});
            start.reset();
        }
    }
    return regions;
}

std::vector<AudioGainPoint> DialogueDuckingAnalyzer::buildCurve(std::vector<Region> regions,
                                                                const DialogueDuckingSettings& s, double clipStart,
                                                                double clipDuration) {
    s.validate();
    // Merging below compares with the last interval alone, which is enough only when regions come
    // in order of start.
    std::stable_sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.start < b.start; });
    std::vector<std::pair<double, double>> intervals;
    for (const Region& r : regions) {
        const double a = r.start - s.lookahead, b = r.end + s.hold;
        // Regions whose ramps would touch are joined, so the music does not rise and dip between
        // them. With lookahead 0.1, attack 0.1, hold 0.2 and release 0.4, speech at 5 to 6 holds
        // from 4.9 to 6.2; speech at 6.7 to 7 would start its ramp at 6.5, before the release ends
        // at 6.6, so the interval becomes 4.9 to 7.2.
        if (!intervals.empty() && a - s.attack <= intervals.back().second + s.release)
            intervals.back().second = std::max(b, intervals.back().second);
        else intervals.emplace_back(a, b);
    }
    // Decibels to linear gain: -12 gives about 0.25.
    const double g = std::pow(10.0, s.reductionDB / 20);
    std::vector<AudioGainPoint> points{{Uuid::random(), 0, 1}};
    for (const auto& [L, H] : intervals) {
        // Skips a duck whose release is over by the clip's start or whose attack begins at or
        // after its end.
        if (clipStart >= H + s.release || L - s.attack >= clipStart + clipDuration) continue;
        // One duck as four corners in clip time: attack begins, reduced level reached, release
        // begins, full level restored. A 4.9 to 6.2 interval with the settings above, under music
        // starting at 5.5, gives -0.7, -0.6, 0.7 and 1.1.
        const std::vector<AudioGainPoint> four{{Uuid::random(), L - s.attack - clipStart, 1},
                                               {Uuid::random(), L - clipStart, g},
                                               {Uuid::random(), H - clipStart, g},
                                               {Uuid::random(), H + s.release - clipStart, 1}};
        const std::vector<AudioGainPoint> cut = AudioGainPoint::segment(four, 0, clipDuration);
        // A duck already under way when the clip begins lowers the point at 0 instead of adding a
        // second one there.
        if (!cut.empty() && cut.front().gain < points.front().gain) points.front().gain = cut.front().gain;
        // Corners strictly inside the clip are kept as they are; the two ends of the clip are
        // handled separately.
        for (const AudioGainPoint& p : four)
            if (p.time > 0 && p.time < clipDuration) points.push_back({Uuid::random(), p.time, p.gain});
        // A duck still active at the end of the cut leaves its reduced gain there, so the curve
        // does not climb back to 1 early.
        if (!cut.empty() && cut.back().gain < 1) points.push_back({Uuid::random(), cut.back().time, cut.back().gain});
    }
    // Closes the curve at full gain unless a point already sits on the clip's end.
    if (std::none_of(points.begin(), points.end(), [&](const AudioGainPoint& p) { return p.time == clipDuration; }))
        points.push_back({Uuid::random(), clipDuration, 1});
    std::stable_sort(points.begin(), points.end(), [](const AudioGainPoint& a, const AudioGainPoint& b) { return a.time < b.time; });
    AudioGainPoint::validatePoints(points, clipDuration, kDuckingMaxGain);
    return points;
}

std::string DialogueDuckingAnalyzer::recipeFingerprint(const StudioProject& project, const TimelineClip& music,
                                                       const std::set<Uuid>& dialogue,
                                                       const DialogueDuckingSettings& settings) {
    const auto [clips, assets] = recipeMembers(project, music, dialogue);
    Json recipe = Json::object();
    // Of the music clip only its identity, asset, place and speed are hashed. Its own automation
    // is left out, so storing the finished curve on the clip does not make that curve stale.
    recipe["targetID"] = music.id.toString();
    recipe["targetAsset"] = music.assetID.toString();
    recipe["start"] = music.start;
    recipe["duration"] = music.duration;
    recipe["sourceIn"] = music.sourceIn;
    // An unset rate hashes like an explicit 1, and unset track states below hash like an empty
    // list.
    recipe["speed"] = music.playbackRate.value_or(1);
    // Dialogue clips go in whole, so an edit to any of their encoded fields changes the hash.
    recipe["dialogue"] = clips;
    recipe["assets"] = assets;
    recipe["tracks"] = project.trackStates ? Json(std::vector<TimelineTrackState>(project.trackStates->begin(),
                                                                                     project.trackStates->end()))
                                           : Json::array();
    recipe["settings"] = settings;
    const std::string text = json::writeCompact(recipe);
    return sha256Hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string DialogueDuckingAnalyzer::sourceFingerprint(const StudioProject& project, const TimelineClip& music,
                                                       const std::set<Uuid>& dialogue) {
    const auto members = recipeMembers(project, music, dialogue);
    std::string text;
    // The music's asset is among the members, so a change to its file alters this hash too; an
    // unreadable file throws from sourceLine.
    for (const MediaAsset& asset : members.second) {
        if (!text.empty()) text += '\n';
        text += sourceLine(asset);
    }
    return sha256Hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Compares project data alone: a media file changed on disk does not show up here. A clip without
// a ducking curve is not stale.
bool DialogueDuckingAnalyzer::isStale(const StudioProject& project, const TimelineClip& music) {
    if (!music.audioAutomation || !music.audioAutomation->ducking) return false;
    const AudioDuckingCurve& curve = *music.audioAutomation->ducking;
    try {
        const std::set<Uuid> sources(curve.sourceClipIDs.begin(), curve.sourceClipIDs.end());
        return recipeFingerprint(project, music, sources, curve.settings) != curve.recipeFingerprint;
    } catch (...) {
        // A recipe that cannot be computed cannot be matched, so the curve is treated as outdated.
        return true;
    }
}

DialogueDuckingAnalyzer::Result DialogueDuckingAnalyzer::analyze(
    const StudioProject& project, const Uuid& musicClipID, const std::set<Uuid>& dialogue,
    const DialogueDuckingSettings& settings, const std::function<void(double)>& progress,
    const dispatch::CancellationToken& token, std::shared_ptr<ProcessedSoundSource> processedSound,
    const std::function<double()>& uptime) {
    token.throwIfCancelled();
    settings.validate();
    // Checked before clip times are used in the arithmetic below.
    kavri::validate(project);
    const TimelineClip* musicPointer = findClip(project, musicClipID);
    if (!musicPointer || musicPointer->duration > 1800 || dialogue.empty() || dialogue.size() > 128 ||
        dialogue.contains(musicClipID))
        throw StudioError(kDuckingRequestMessage);
    // A requested clip must exist, but it may be disabled or outside the span; those are filtered
    // out later.
    for (const Uuid& id : dialogue)
        if (!findClip(project, id)) throw StudioError(kDuckingRequestMessage);
    const TimelineClip music = *musicPointer;
    // Music at 10 s lasting 20 s, with lookahead 0.1, attack 0.1, hold 0.2 and release 0.4, is
    // analysed from 9.7 to 30.6 s. The start is held at 0, where the timeline begins.
    double start = ((music.start - settings.lookahead) - settings.attack) - 0.1;
    if (start < 0) start = 0;
    const double end = ((music.duration + music.start) + settings.hold) + settings.release;

    std::vector<TimelineClip> effective;
    for (const TimelineClip& c : project.clips) {
        if (!dialogue.contains(c.id) || c.id == music.id || !c.isEnabled.value_or(true)) continue;
        if (!project.isTrackEnabled(TimelineMediaRole::audio, c.track)) continue;
        // Touching is not overlapping: a clip that ends exactly at start is left out.
        if (!(c.start < end && start < c.start + c.duration)) continue;
        if (!supportsAttributeGroup(TimelineAttributeGroup::audio, c, project)) continue;
        effective.push_back(c);
    }
    if (effective.empty()) throw StudioError(kDuckingNoDialogueMessage);

    // Both hashes use the full requested set and the original project, not the filtered copy.
    // isStale can then rebuild the recipe from the stored ids, and enabling a skipped dialogue
    // clip later makes the curve stale.
    const std::string recipe = recipeFingerprint(project, music, dialogue, settings);
    const std::string sources = sourceFingerprint(project, music, dialogue);

    // The copy holds just the dialogue clips at their original times, so mixer positions remain
    // timeline positions and the music does not reach the level measurement.
    StudioProject analysis = project;
    CowList<TimelineClip> clips;
    for (TimelineClip c : effective) {
        c.mediaRole = TimelineMediaRole::audio;
        clips.push_back(std::move(c));
    }
    analysis.clips = std::move(clips);

    const auto clock = uptime ? uptime : steadySeconds;
    // Started before prepare, so preparation time counts toward the limit, though the limit is
    // first checked in the reading loop.
    const double began = clock();
    PreparedTimeline prepared = prepare(analysis, token, std::move(processedSound));
    token.throwIfCancelled();
    if (progress) progress(0.1);
    bool hasSound = false;
    for (const av::CompositionTrack* track : prepared.composition->tracks(av::MediaType::audio))
        for (const av::CompositionSegment& segment : track->segments())
            if (!segment.isEmpty()) hasSound = true;
    if (!hasSound) throw StudioError(kDuckingNoAudioMessage);

    const double span = (end - start) / kWindow;
    const double windowCount = std::ceil(span);
    // Tested as a double before the cast, since converting NaN or an out-of-range value to an
    // integer is undefined. 91000 windows are 1820 s, leaving 20 s beyond the longest music clip
    // for the margins.
    if (!(windowCount >= 1 && windowCount <= static_cast<double>(kMaxWindows))) throw StudioError(kDuckingTooLongMessage);
    const auto W = static_cast<std::size_t>(windowCount);
    std::vector<double> sums(W, 0.0);
    std::vector<std::int64_t> counts(W, 0);

    av::AudioMixer mixer(prepared.composition, prepared.audioMix, [token] { return token.isCancelled(); });
    const auto rate = static_cast<double>(av::AudioMixer::kSampleRate);
    // Rounded outwards to whole samples; the test inside the loop drops those falling outside
    // start to end.
    const auto first = static_cast<std::int64_t>(std::floor(start * rate));
    const auto last = static_cast<std::int64_t>(std::ceil(end * rate));
    double reported = 0.1;
    for (std::int64_t position = first; position < last; position += kChunkFrames) {
        token.throwIfCancelled();
        if (clock() - began >= kTimeLimit) throw StudioError(kDuckingTimeoutMessage);
        const std::int64_t n = std::min(kChunkFrames, last - position);
        const std::vector<float> samples = mixer.mix(position, n);
        for (std::int64_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(position + i) / rate;
            if (t < start || t >= end) continue;
            // A sample 0.05 s after start falls in window 2. Windows may straddle two chunks,
            // because sums and counts carry over between reads.
            const auto k = static_cast<std::int64_t>((t - start) / kWindow);
            const float l = samples[static_cast<std::size_t>(2 * i)], r = samples[static_cast<std::size_t>(2 * i + 1)];
            // One NaN would spoil the sum of its whole window and make the threshold comparisons
            // false, so the analysis stops instead.
            if (!std::isfinite(l) || !std::isfinite(r)) throw StudioError(kDuckingBadSampleMessage);
            // Rounding can put a sample just before end at index W, one past the last window.
            if (k >= 0 && static_cast<std::size_t>(k) < W) {
                // Mean power of the two channels: a steady 0.2 on the left with a silent right
                // adds 0.02 per sample, which becomes a level of about 0.14.
                sums[static_cast<std::size_t>(k)] += (static_cast<double>(l) * l + static_cast<double>(r) * r) * 0.5;
                counts[static_cast<std::size_t>(k)] += 1;
            }
        }
        // Based on the chunk's first sample, so the value lags the work done by one chunk; the
        // clamp covers a first sample that lies just before start.
        const double p = std::clamp((static_cast<double>(position) / rate - start) * 0.85 / (end - start) + 0.1, 0.1, 0.95);
        if (p - reported >= 0.02) {
            reported = p;
            if (progress) progress(p);
        }
    }
    token.throwIfCancelled();

    std::vector<double> levels(W, 0.0);
    // A window that received no samples stays at 0, which avoids a division by zero and reads as
    // silence.
    for (std::size_t k = 0; k < W; ++k)
        if (counts[k] > 0) levels[k] = std::sqrt(sums[k] / static_cast<double>(counts[k]));
    const std::vector<Region> regions = detectRegions(levels, start, settings.thresholdDB);
    std::vector<AudioGainPoint> points = buildCurve(regions, settings, music.start, music.duration);
    // Regions may exist and still leave the curve flat when their ducks miss the clip, so the
    // points are tested rather than the region count.
    if (std::none_of(points.begin(), points.end(), [](const AudioGainPoint& p) { return p.gain < 0.999999; }))
        throw StudioError(kDuckingNoSpeechMessage);
    // Has to come after the last mix, or a file changed during reading would go unnoticed.
    if (sourceFingerprint(project, music, dialogue) != sources) throw StudioError(kDuckingSourceChangedMessage);
    token.throwIfCancelled();
    if (progress) progress(1.0);

    Result result;
    result.curve.points = std::move(points);
    result.curve.settings = settings;
    result.curve.sourceClipIDs.assign(dialogue.begin(), dialogue.end());
    std::stable_sort(result.curve.sourceClipIDs.begin(), result.curve.sourceClipIDs.end(), byIDText);
    result.curve.recipeFingerprint = recipe;
    result.curve.sourceFingerprint = sources;
    // Counts detected regions before buildCurve merges or skips them, so it can exceed the number
    // of dips in the curve.
    result.activeRegions = static_cast<int>(regions.size());
    return result;
}

}  // namespace kavri::videoengine
