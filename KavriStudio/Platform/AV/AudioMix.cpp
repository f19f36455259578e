/*
 * Mixes a composition's audio tracks into one stereo stream at 48 kHz, with each track's volume
 * worked out frame by frame. A mix() call takes the tracks in turn: it renders the segments that
 * touch the requested frames into the track's scratch buffer, applies the volume, shows the buffer
 * to a tap before or after that, and adds it to the output. Source samples come through a window
 * that moves forward from call to call, so reading in order is cheap, while going back before the
 * window opens the source again.
 */
#include "Platform/AV/AudioMix.hpp"

#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/SampleReader.hpp"

#include <algorithm>
#include <cmath>

namespace kavri::av {

void AudioMixInputParameters::setVolume(float volume, const MediaTime& time) {
    const double t = time.seconds();
    if (!std::isfinite(t)) throw MediaError(MediaErrorKind::invalidArgument, "volume time");
    // A set volume is a change of zero length with equal volumes, so volumeAt() needs no separate
    // case for it.
    Change c{t, t, volume, volume};
    // upper_bound places a change after those with the same start, and volumeAt() uses the last
    // one that has started, so the latest call for a given time wins.
    auto at = std::upper_bound(changes_.begin(), changes_.end(), t, [](double v, const Change& x) { return v < x.start; });
    changes_.insert(at, c);
}

void AudioMixInputParameters::setVolumeRamp(float startVolume, float endVolume, const MediaTimeRange& range) {
    const double start = range.start.seconds(), end = range.end().seconds();
    if (!std::isfinite(start) || !std::isfinite(end) || end < start)
        throw MediaError(MediaErrorKind::invalidArgument, "volume ramp range");
    Change c{start, end, startVolume, endVolume};
    auto at = std::upper_bound(changes_.begin(), changes_.end(), start, [](double v, const Change& x) { return v < x.start; });
    changes_.insert(at, c);
}

double AudioMixInputParameters::volumeAt(double seconds) const {
    auto it = std::upper_bound(changes_.begin(), changes_.end(), seconds, [](double v, const Change& x) { return v < x.start; });
    if (it == changes_.begin()) return 1.0;
    // Only the change that started last counts, so one that begins inside a ramp ends that ramp
    // for good: with a ramp over 2 to 6 s and a volume set at 4 s, the ramp has no effect from 4 s
    // on.
    const Change& c = *std::prev(it);
    if (seconds >= c.end || c.end <= c.start) return c.endVolume;
    // For a ramp from 0.2 to 1.0 over 2 to 4 s, the time 2.5 s gives f = 0.25 and a volume of 0.2
    // + 0.8 · 0.25 = 0.4.
    const double f = (seconds - c.start) / (c.end - c.start);
    return c.startVolume + (static_cast<double>(c.endVolume) - c.startVolume) * f;
}

const AudioMixInputParameters* AudioMix::parametersFor(TrackID trackID) const {
    for (const AudioMixInputParameters& p : inputParameters)
        if (p.trackID() == trackID) return &p;
    return nullptr;
}

namespace {

constexpr int kChannels = AudioMixer::kChannelCount;

std::int64_t samplesOf(const MediaTime& t) {
    const std::optional<std::int64_t> p = t.samplePosition(AudioMixer::kSampleRate);
    if (!p) throw MediaError(MediaErrorKind::invalidArgument, "sound time " + t.description());
    return *p;
}

}  // namespace

// The decoded sound of the segment being read, kept as a window of source samples so that
// consecutive calls read on without reopening the file.
struct AudioMixer::TrackState {
    const CompositionTrack* track = nullptr;
    const AudioMixInputParameters* parameters = nullptr;
    // ensure() compares this by address, so the composition's segments must stay in place while
    // the mixer is in use.
    const CompositionSegment* segment = nullptr;
    std::unique_ptr<SampleReader> reader;
    std::int64_t windowStart = 0;  // source sample position of window[0]
    std::vector<float> window;
    bool readerEnded = false;
    std::vector<float> scratch;

    std::int64_t windowEnd() const { return windowStart + static_cast<std::int64_t>(window.size() / kChannels); }

    void open(const CompositionSegment& s, std::int64_t from, std::int64_t to, const std::function<bool()>& isCancelled) {
        SampleReaderOptions options;
        options.sampleRate = AudioMixer::kSampleRate;
        options.channelCount = kChannels;
        options.audioTrack = s.source->index;
        options.timeRange = MediaTimeRange::fromStartEnd(MediaTime::fromSamples(from), MediaTime::fromSamples(std::max(to, from + 1)));
        reader = std::make_unique<SampleReader>(s.source->path, options, isCancelled);
        // The state changes only once the new reader exists, so if its construction throws, the
        // old reader, segment and window still match each other.
        segment = &s;
        windowStart = from;
        window.clear();
        readerEnded = false;
    }

    // Makes the window hold source samples [lo, hi) (zeros past the end of the source).
    void ensure(const CompositionSegment& s, std::int64_t lo, std::int64_t hi, std::int64_t sourceEnd,
                const std::function<bool()>& isCancelled) {
        // The reader is only read forward. A jump of up to one second past the window is read
        // through and dropped; a longer one, a start before the window or another segment needs a
        // new reader.
        if (segment != &s || !reader || lo < windowStart || lo > windowEnd() + AudioMixer::kSampleRate)
            open(s, lo, sourceEnd, isCancelled);
        if (lo > windowStart) {
            // Limited to what the window holds: with samples 1000 to 1500 in it and lo = 1800, 500
            // are dropped and windowStart becomes 1500, because that is where the reader goes on.
            const std::int64_t drop = std::min<std::int64_t>(lo - windowStart, window.size() / kChannels);
            window.erase(window.begin(), window.begin() + drop * kChannels);
            windowStart += drop;
        }
        while (windowEnd() < hi && !readerEnded) {
            std::optional<AudioSampleBuffer> b = reader->nextBuffer();
            if (!b) {
                readerEnded = true;
                break;
            }
            window.insert(window.end(), b->samples.begin(), b->samples.end());
        }
        if (windowEnd() < hi) window.resize(static_cast<std::size_t>((hi - windowStart) * kChannels), 0.0f);
    }

    float sample(std::int64_t position, int channel) const {
        return window[static_cast<std::size_t>((position - windowStart) * kChannels + channel)];
    }

    // Adds the segment's sound for output frames [from, to) into scratch (indexed from `base`).
    void render(const CompositionSegment& s, std::int64_t from, std::int64_t to, std::int64_t base,
                const std::function<bool()>& isCancelled) {
        // Lengths are differences of converted end points, so segments that share a boundary time
        // also meet on the same sample.
        const std::int64_t a = samplesOf(s.target.start), b = samplesOf(s.target.end());
        const std::int64_t s0 = samplesOf(s.sourceRange.start), s1 = samplesOf(s.sourceRange.end());
        const std::int64_t lt = b - a, ls = s1 - s0;
        if (lt <= 0 || ls <= 0) return;
        if (ls == lt) {
            ensure(s, s0 + (from - a), s0 + (to - a), s1, isCancelled);
            for (std::int64_t p = from; p < to; ++p)
                for (int c = 0; c < kChannels; ++c) scratch[static_cast<std::size_t>((p - base) * kChannels + c)] = sample(s0 + p - a, c);
            return;
        }
        // A stretched segment plays its source faster or slower, read by linear interpolation.
        const double step = static_cast<double>(ls) / static_cast<double>(lt);
        // Computed from the segment's start and not by adding up step, so rounding errors do not
        // grow and the result does not depend on how calls divide the timeline.
        const auto sourceAt = [&](std::int64_t p) { return static_cast<double>(s0) + static_cast<double>(p - a) * step; };
        const std::int64_t lo = static_cast<std::int64_t>(std::floor(sourceAt(from)));
        // Interpolation also reads sample i + 1, and hi is exclusive: a last frame at 7.25 needs
        // samples 7 and 8, so hi is 9.
        const std::int64_t hi = static_cast<std::int64_t>(std::floor(sourceAt(to - 1))) + 2;
        // The source is opened one sample past s1 because the last frames of a slowed segment
        // blend towards the sample at s1 itself.
        ensure(s, lo, hi, s1 + 1, isCancelled);
        for (std::int64_t p = from; p < to; ++p) {
            const double q = sourceAt(p);
            const std::int64_t i = static_cast<std::int64_t>(std::floor(q));
            const float f = static_cast<float>(q - static_cast<double>(i));
            for (int c = 0; c < kChannels; ++c)
                scratch[static_cast<std::size_t>((p - base) * kChannels + c)] = sample(i, c) * (1 - f) + sample(i + 1, c) * f;
        }
    }
};

AudioMixer::AudioMixer(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix,
                       std::function<bool()> isCancelled)
    : composition_(std::move(composition)), mix_(std::move(mix)), isCancelled_(std::move(isCancelled)) {
    for (const CompositionTrack* t : composition_->tracks(MediaType::audio)) {
        auto state = std::make_unique<TrackState>();
        state->track = t;
        // Points into the mixer's own mix_, so it stays valid as long as the mixer does. Null
        // means volume 1 and no tap.
        state->parameters = mix_ ? mix_->parametersFor(t->trackID()) : nullptr;
        tracks_.push_back(std::move(state));
    }
}

AudioMixer::~AudioMixer() = default;

std::vector<float> AudioMixer::mix(std::int64_t position, std::int64_t frameCount) {
    std::vector<float> out(static_cast<std::size_t>(std::max<std::int64_t>(frameCount, 0) * kChannels));
    mix(position, frameCount, out.data());
    return out;
}

void AudioMixer::mix(std::int64_t position, std::int64_t frameCount, float* out) {
    if (frameCount <= 0) return;
    std::fill_n(out, frameCount * kChannels, 0.0f);
    const std::int64_t end = position + frameCount;
    for (const auto& state : tracks_) {
        // Cancelling throws out of the call, which can leave out holding only the tracks added so
        // far.
        throwIfCancelled(isCancelled_);
        state->scratch.assign(static_cast<std::size_t>(frameCount * kChannels), 0.0f);
        bool sounded = false;
        for (const CompositionSegment& s : state->track->segments()) {
            if (s.isEmpty()) continue;
            const std::int64_t from = std::max(position, samplesOf(s.target.start));
            const std::int64_t to = std::min(end, samplesOf(s.target.end()));
            if (from >= to) continue;
            state->render(s, from, to, position, isCancelled_);
            sounded = true;
        }
        const AudioMixInputParameters* params = state->parameters;
        const bool tapped = params && params->tap && *params->tap;
        // Taps run even when no segment sounded, so a meter receives silence for the gaps too.
        if (tapped && params->tapsBeforeVolume) (*params->tap)(state->scratch.data(), frameCount, position);
        if (sounded && params && !params->changes().empty()) {
            for (std::int64_t i = 0; i < frameCount; ++i) {
                const float v = static_cast<float>(params->volumeAt(static_cast<double>(position + i) / kSampleRate));
                for (int c = 0; c < kChannels; ++c) state->scratch[static_cast<std::size_t>(i * kChannels + c)] *= v;
            }
        }
        if (tapped && !params->tapsBeforeVolume) (*params->tap)(state->scratch.data(), frameCount, position);
        if (!sounded) continue;
        for (std::int64_t i = 0; i < frameCount * kChannels; ++i) out[i] += state->scratch[static_cast<std::size_t>(i)];
    }
}

}  // namespace kavri::av
