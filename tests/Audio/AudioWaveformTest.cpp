/*
 * Checks waveforms from the bottom up: the peak pyramid and the spans read from it, the choice of
 * bin density, the merging of sample buffers into bins, decoding of generated media files, and the
 * service that shares, caches, cancels and times out decodes. Most service tests use the Service
 * fixture, whose decoder makes flat waveforms and can be held, stalled or made to touch the file.
 * Results arrive through a main queue that the test has to run itself, so a request is started,
 * the queue is pumped, and the result is read after that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "Audio/AudioWaveformService.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "../Platform/Dispatch/Gate.hpp"
#include "support/GeneratedMediaFiles.hpp"
#include "support/PlainWaveformLevels.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Turns a thrown std::exception into its text, so a test can compare it with one of the message
// constants. Anything that does not derive from std::exception passes through.
std::string messageOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::string messageOf(const dispatch::Outcome<std::shared_ptr<const AudioWaveform>>& result) {
    return result.errorMessage();
}

TEST(AudioWaveform, BuildsItsPyramidByPairs) {
    struct Case {
        std::vector<float> bins;
        std::vector<std::vector<float>> levels;
        const char* why;
    };
    for (const Case& c : {Case{{0.2f, 0.5f, 0.1f}, {{0.2f, 0.5f, 0.1f}, {0.5f, 0.1f}, {0.5f}}, "an odd last bin pairs with 0"},
                          Case{{0.3f}, {{0.3f}}, "one bin is the whole pyramid"},
                          Case{{}, {{}}, "no bins keep one empty level"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(AudioWaveform::fromBins(c.bins, 100, 1).levels, c.levels);
    }
    EXPECT_NE(AudioWaveform::fromBins({}, 1, 1).id, AudioWaveform::fromBins({}, 1, 1).id) << "a new id for every waveform";
    // Levels of 3, 2 and 1 values make 6 floats, 24 bytes.
    EXPECT_EQ(AudioWaveform::fromBins({0.2f, 0.5f, 0.1f}, 100, 1).memoryBytes(), 6u * 4) << "every value of every level";
}

TEST(AudioWaveform, FindsThePeakOfAnySpanFromThePyramid) {
    std::vector<float> bins(1000, 0.1f);
    // At 100 bins a second these two bins cover 3.33 to 3.34 s and 7.00 to 7.01 s; the cases below
    // place their ends around them.
    bins[333] = 0.9f;
    bins[700] = 0.6f;
    AudioWaveform w = AudioWaveform::fromBins(bins, 100, 10);
    struct Case {
        double from, to, peak;
        const char* why;
    };
    // The start is rounded down to a bin and the end up, with the end bin left out: 3.33 to 3.331
    // reads bin 333 alone. Spans that are empty, reversed, outside the source or not finite give 0
    // instead of an error.
    for (const Case& c : {Case{0, 10, 0.9, "the whole source"}, Case{3.34, 6.9, 0.1, "between the peaks"},
                          Case{3.33, 3.331, 0.9, "inside one bin"}, Case{6.5, 100, 0.6, "past the end is cut off"},
                          Case{-3, 3.34, 0.9, "a negative start begins at bin 0"}, Case{5, 5, 0, "empty"},
                          Case{6, 5, 0, "reversed"}, Case{-2, 0, 0, "before the start"}, Case{10, 12, 0, "after the end"},
                          Case{0, kInf, 0, "not finite"}, Case{kNaN, 1, 0, "not a number"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(w.peakLevel(c.from, c.to), c.peak, 1e-6);
    }
    // A plain scan over the bins is the reference for the pyramid. The step of 0.37 s shifts the
    // spans against the pairs of the upper levels, and the last span, from about 9.99 s, runs past
    // the source and needs the cap at 1000.
    for (double from = 0; from < 10; from += 0.37) {
        double to = from + 1.3;
        float expected = 0;
        for (auto i = static_cast<std::size_t>(std::floor(from * 100)); i < std::min<std::size_t>(1000, std::ceil(to * 100)); ++i)
            expected = std::max(expected, bins[i]);
        EXPECT_FLOAT_EQ(static_cast<float>(w.peakLevel(from, to)), expected) << from;
    }
    // At 400 bins a second a thousandth of a second reads one bin alone.
    std::vector<float> fine(400 * 2, 0.0f);
    // Bin 400 covers 1.0 to 1.0025 s. The louder bin 401 beside it would show at once if the span
    // were widened by one bin.
    fine[400] = 0.7f;
    fine[401] = 0.8f;
    EXPECT_FLOAT_EQ(static_cast<float>(AudioWaveform::fromBins(fine, 400, 2).peakLevel(1.0, 1.001)), 0.7f);
}

TEST(AudioWaveform, SlicesTheSourceAClipPlays) {
    // Bin k of a 20 s source at 10 bins a second holds k / 200: every slice's peak tells its end.
    std::vector<float> ramp(200);
    // The ramp rises, so a slice's peak is its last bin: a slice ending at 12 s ends with bin 119
    // and gives 119 / 200.
    for (std::size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<float>(k) / 200;
    const AudioWaveform source = AudioWaveform::fromBins(ramp, 10, 20);
    const AudioWaveform silence = AudioWaveform::fromBins(std::vector<float>(200, 0.0f), 10, 20);
    const AudioWaveform full = AudioWaveform::fromBins(std::vector<float>(200, 1.0f), 10, 20);
    const AudioWaveform empty = AudioWaveform::fromBins({}, 10, 20);
    struct Case {
        const AudioWaveform* waveform;
        AudioSourceSlice slice;
        std::size_t count;
        std::vector<float> levels;
        const char* why;
    };
    // A slice is the in point, the clip's duration and an optional rate, where no rate means
    // normal speed. In the double-speed case 4 s of clip cover 8 s of source, so 4 slices take 20
    // bins each. Refused input gives an empty list, while a waveform without bins still gives as
    // many zeros as were asked for.
    for (const Case& c : {
             Case{&silence, {0, 4, {}}, 4, {0, 0, 0, 0}, "silence"},
             Case{&full, {2, 4, {}}, 2, {1, 1}, "full scale"},
             Case{&source, {10, 4, 2}, 4, {119 / 200.f, 139 / 200.f, 159 / 200.f, 179 / 200.f},
                  "in 10, 4 s at double speed: the source from 10 to 12, 12 to 14, 14 to 16 and 16 to 18 s"},
             Case{&source, {-0.0, 1, {}}, 1, {9 / 200.f}, "minus zero counts as zero"},
             Case{&source, {18, 4, {}}, 2, {199 / 200.f, 0}, "slices past the source's end are 0"},
             Case{&empty, {0, 4, {}}, 3, {0, 0, 0}, "a waveform without bins gives zeros"},
             Case{&source, {0, 4, {}}, 0, {}, "no count"},
             Case{&source, {0, 4, {}}, 8193, {}, "more than 8192"},
             Case{&source, {0, 4, 0.0}, 4, {}, "a rate of 0"},
             Case{&source, {-1, 4, {}}, 4, {}, "a negative in point"},
             Case{&source, {0, 0, {}}, 4, {}, "no duration"},
             Case{&source, {0, kInf, {}}, 4, {}, "an endless clip"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.waveform->clipLevels(c.slice, c.count), c.levels);
    }
    // 8192 itself is allowed, even though the 4 s hold just 40 bins and many slices have to share
    // one.
    EXPECT_EQ(source.clipLevels({0, 4, {}}, 8192).size(), 8192u);
}

TEST(AudioWaveformBinning, Gives400BinsASecondUpToTwoHoursAndCapsTheCountAfter) {
    struct Case {
        double duration;
        std::optional<std::pair<double, std::size_t>> binning;
        const char* why;
    };
    // 7200 s at 400 bins a second is exactly 2,880,000, the largest count. Beyond that the density
    // falls instead: 48 hours get 2,880,000 / 172,800, about 16.7 bins a second. At the other end
    // 0.001 s would be 0.4 of a bin and is raised to 1.
    for (const Case& c : {Case{10, std::pair{400.0, std::size_t{4000}}, "ten seconds"},
                          Case{0.001, std::pair{400.0, std::size_t{1}}, "at least one bin"},
                          Case{7200, std::pair{400.0, std::size_t{2880000}}, "two hours"},
                          Case{172800, std::pair{2880000.0 / 172800, std::size_t{2880000}}, "48 hours"},
                          Case{172800.5, std::nullopt, "longer than 48 hours"}, Case{0, std::nullopt, "empty"},
                          Case{-1, std::nullopt, "negative"}, Case{kInf, std::nullopt, "endless"},
                          Case{kNaN, std::nullopt, "not a number"}}) {
        SCOPED_TRACE(c.why);
        const auto binning = AudioWaveformBinning::forDuration(c.duration);
        ASSERT_EQ(binning.has_value(), c.binning.has_value());
        if (!binning) continue;
        EXPECT_DOUBLE_EQ(binning->binsPerSecond, c.binning->first);
        EXPECT_EQ(binning->binCount, c.binning->second);
    }
}

TEST(AudioWaveformPeaks, KeepsTheLargestFiniteSampleOfEachBinAndRefusesOddBuffers) {
    // Two channels at 4 frames a second into 2 bins a second over 2 s.
    std::vector<float> level0(4, 0.0f);
    // The frames lie at 0, 0.25, 0.5 and 0.75 s, two to a bin. Bin 0 takes 0.3 from the absolute
    // value of -0.3, and bin 1 takes 0.5 from -0.5.
    addWaveformPeaks(level0, std::vector<float>{0.1f, -0.3f, 0.2f, 0.0f, -0.5f, 0.4f, float(kNaN), float(kInf)}, 2, 4, 0,
                     2, 2);
    EXPECT_EQ(level0, (std::vector<float>{0.3f, 0.5f, 0, 0})) << "channels meet in one bin; NaN and infinity are ignored";
    // Starts at -0.25 s, so the 0.9 frame falls before the source and 0.6 and 0.7 land in bin 0.
    // The new peaks merge with those already there: 0.3 rises to 0.7 and bin 1 keeps its 0.5.
    addWaveformPeaks(level0, std::vector<float>{0.9f, 0.9f, 0.6f, 0.6f, 0.7f, 0.7f}, 2, 4, -0.25, 2, 2);
    EXPECT_EQ(level0, (std::vector<float>{0.7f, 0.5f, 0, 0})) << "a frame before 0 is left out";
    // The first frame, at 1.75 s, belongs to bin 3; the second is at 2.0 s, where a bin 4 would
    // lie outside the vector.
    addWaveformPeaks(level0, std::vector<float>{0.2f, 0.2f, 0.8f, 0.8f}, 2, 4, 1.75, 2, 2);
    EXPECT_EQ(level0, (std::vector<float>{0.7f, 0.5f, 0, 0.2f})) << "a frame at the duration is left out";

    struct Case {
        std::size_t samples;
        int channels;
        double rate;
        const char* why;
    };
    // The 33 samples for 33 channels make one whole frame, so the channel count is the sole reason
    // for that refusal. 1,000,001 floats are one sample over the 4,000,000 bytes accepted below.
    for (const Case& c : {Case{33, 33, 48000, "33 channels"}, Case{1000001, 1, 48000, "4,000,004 bytes"},
                          Case{3, 2, 48000, "half a frame"}, Case{0, 1, 48000, "empty"}, Case{2, 2, 0, "no rate"},
                          Case{2, 2, kNaN, "no usable rate"}, Case{2, 0, 48000, "no channels"}}) {
        SCOPED_TRACE(c.why);
        std::vector<float> bins(4, 0.0f);
        EXPECT_EQ(messageOf([&] { addWaveformPeaks(bins, std::vector<float>(c.samples, 0.5f), c.channels, c.rate, 0, 2, 2); }),
                  kWaveformBufferMessage);
    }
    std::vector<float> bins(4, 0.0f);
    EXPECT_NO_THROW(addWaveformPeaks(bins, std::vector<float>(1000000, 0.5f), 32, 48000, 0, 2, 2)) << "32 channels, 4,000,000 bytes";
}

// A mono float WAV of `seconds` whose first half peaks at `first` and second half at `second`.
std::filesystem::path writeTone(const std::filesystem::path& file, double seconds, float first, float second) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 48000));
    // Half a period of this sine is about 63 samples, less than the 120 samples of a bin at 48 kHz
    // and 400 bins a second, so each full bin meets a crest and comes out close to the tone's
    // level.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i < samples.size() / 2 ? first : second) * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
    av::AudioFileWriter(file.string(), {av::AudioFileType::wav, av::AudioSampleEncoding::float32, 48000, 1})
        .write(samples.data(), static_cast<std::int64_t>(samples.size()));
    return file;
}

TEST(AudioWaveformService, DecodesASoundFileAt400BinsASecondAndRefusesWhatItCannotRead) {
    testing::TemporaryFolder folder;
    const auto wav = writeTone(folder / "tone.wav", 1, 0.25f, 0.75f);
    AudioWaveform w = AudioWaveformService::decodeWaveform(wav, {});
    EXPECT_NEAR(w.duration, 1, 1e-3);
    EXPECT_DOUBLE_EQ(w.binsPerSecond, 400);
    EXPECT_EQ(w.levels[0].size(), 400u);
    // Both spans stay 0.05 s away from the change of loudness at 0.5 s, and the tolerance allows
    // for samples that miss the exact crest of the sine.
    EXPECT_NEAR(w.peakLevel(0, 0.45), 0.25, 0.01);
    EXPECT_NEAR(w.peakLevel(0.55, 1), 0.75, 0.01);

    EXPECT_EQ(messageOf([&] { AudioWaveformService::decodeWaveform(folder.write("notes.txt", "not a sound"), {}); }),
              kWaveformUnreadableMessage)
        << "the media layer's English text stays out";

    dispatch::CancellationSource cancelled;
    // Cancelled before the decode starts, the call must end with dispatch::Cancelled and not with
    // one of the waveform messages.
    cancelled.cancel();
    EXPECT_THROW(AudioWaveformService::decodeWaveform(wav, cancelled.token()), dispatch::Cancelled);

    test::GeneratedMediaFiles media;
    // Missing sound is a successful result: the duration is kept, and the pyramid is the single
    // empty level that fromBins gives for no bins.
    const AudioWaveform silent = AudioWaveformService::decodeWaveform(media.movie("silent.mp4", false), {});
    EXPECT_NEAR(silent.duration, 0.5, 1e-3);
    EXPECT_EQ(silent.levels, (std::vector<std::vector<float>>{{}})) << "a movie without sound has no bins";
}

// Channels whose loudness changes every few milliseconds, each its own way, reaching full scale.
std::vector<float> varyingSound(int channels, int rate, double seconds) {
    const std::size_t frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // Integer division makes the loudness constant for 97 frames, then it jumps: block 1
            // of channel 1 gives (31 + 17) % 101 = 48, a level of 0.48. As 97 and the 120 frames
            // of a 48 kHz bin share no factor, the jumps fall at changing places within the bins.
            const double level = static_cast<double>((i / 97 * 31 + static_cast<std::size_t>(c) * 17) % 101) / 100;
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<float>(level * std::sin(static_cast<double>(i) * (0.03 + 0.01 * c)));
        }
    // Dividing before multiplying lands on the start of a frame, so this is a sample of the first
    // channel. It guarantees the full-scale peak that the test looks for, and its sign shows that
    // magnitudes are compared.
    samples[frames / 3 * static_cast<std::size_t>(channels)] = -1.0f;
    return samples;
}

TEST(AudioWaveformService, ReadsTheLevelsEveryInterleavedSampleGivesForEachKindOfSound) {
    testing::TemporaryFolder folder;
    struct Case {
        const char* name;
        av::AudioSampleEncoding encoding;
        int rate, channels;
    };
    for (const Case& c : {Case{"s16-stereo.wav", av::AudioSampleEncoding::int16, 48000, 2},
                          Case{"s24-mono.wav", av::AudioSampleEncoding::int24, 44100, 1},
                          Case{"s32-stereo.wav", av::AudioSampleEncoding::int32, 48000, 2},
                          Case{"float-six.wav", av::AudioSampleEncoding::float32, 48000, 6},
                          Case{"float-mono.caf", av::AudioSampleEncoding::float32, 22050, 1}}) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        const auto type = std::string(c.name).ends_with(".caf") ? av::AudioFileType::caf : av::AudioFileType::wav;
        const std::vector<float> samples = varyingSound(c.channels, c.rate, 3.1);
        av::AudioFileWriter writer(path, {type, c.encoding, c.rate, c.channels});
        // The writer counts frames, not samples, hence the division by the channel count.
        writer.write(samples.data(), static_cast<std::int64_t>(samples.size()) / c.channels);
        writer.close();
        const AudioWaveform w = AudioWaveformService::decodeWaveform(path, {});
        // Compared exactly, not within a tolerance: the service has to reach the same floats as
        // the plain reading of the file.
        EXPECT_EQ(w.levels[0], testing::plainWaveformLevels(path));
        // Keeps the comparison from passing on two equally silent results.
        EXPECT_GT(*std::max_element(w.levels[0].begin(), w.levels[0].end()), 0.99f);
    }
    SCOPED_TRACE("AAC in a movie");
    test::GeneratedMediaFiles media;
    const std::string movie = media.movie("sound.mp4");
    EXPECT_EQ(AudioWaveformService::decodeWaveform(movie, {}).levels[0], testing::plainWaveformLevels(movie));
}

TEST(AudioWaveformService, GivesUpADecodeStillRunningSixtySecondsAfterReadingBegan) {
    testing::TemporaryFolder folder;
    const auto wav = writeTone(folder / "long.wav", 2, 0.5f, 0.5f);
    // Every look at the clock is 20 virtual seconds later: the third buffer comes at the limit.
    double virtualTime = 0;
    int looks = 0;
    // The first look returns 20 and sets the deadline at 80. The looks for the buffers return 40,
    // 60 and 80, and reaching the deadline already counts as too late, which makes 4 looks. The
    // file has to be long enough to give three buffers.
    auto clock = [&] {
        ++looks;
        return virtualTime += 20;
    };
    EXPECT_EQ(messageOf([&] { AudioWaveformService::decodeWaveform(wav, {}, clock); }), kWaveformTimeoutMessage);
    EXPECT_EQ(looks, 4) << "the deadline, then one look per buffer until it has passed";
    EXPECT_NO_THROW(AudioWaveformService::decodeWaveform(wav, {}, [] { return 5.0; })) << "a still clock never runs out";
}

// A service over files in a temporary folder, whose decoder the test steers: each file's bins
// come from `levels` (so many seconds at 400 bins a second), and a gate can hold a decode.
struct Service {
    test::ScopedMainQueue queue;
    testing::TemporaryFolder folder;
    std::map<std::string, float> levels;
    // The length given to each made-up waveform, and through it the size in memory; no decode
    // takes this long.
    double seconds = 1;
    // Left null, decodes run straight through. A test that sets it must do so before it starts a
    // request.
    std::shared_ptr<dispatch::test::Gate> gate;
    // Atomic, as the decoder writes these while the test's own thread may be reading them.
    std::atomic<int> decodes{0};
    std::atomic<bool> sawCancellation{false};
    std::function<void(const std::filesystem::path&)> whileDecoding;
    // Files whose decode stalls, as a read from a hung disk would, until it is told to stop; the
    // gate (open wide) counts the stalls that began.
    std::set<std::string> stalling;
    std::shared_ptr<dispatch::test::Gate> stalls = [] {
        auto g = std::make_shared<dispatch::test::Gate>();
        g->openWide();
        return g;
    }();
    // Declared after everything its decoder uses, because members are destroyed in reverse order
    // and the service then goes first. Files are told apart by name alone.
    AudioWaveformService service{[this](const std::filesystem::path& file, const dispatch::CancellationToken& token) {
        ++decodes;
        if (stalling.count(file.filename().string())) {
            stalls->pass();
            std::mutex mutex;
            std::condition_variable stopped;
            // The callback takes the mutex before it notifies, so the notice cannot slip in
            // between the waiter's check of the token and its sleep. A token cancelled earlier is
            // caught by the predicate, which is tested before the first wait.
            dispatch::CancellationRegistration woken = token.onCancel([&] {
                std::lock_guard lock(mutex);
                stopped.notify_all();
            });
            std::unique_lock lock(mutex);
            stopped.wait(lock, [&] { return token.isCancelled(); });
            sawCancellation = true;
            throw dispatch::Cancelled();
        }
        // The gate comes before the look at the token, so a test can cancel while the decode is
        // held and have it noticed on release.
        if (gate) gate->pass();
        if (token.isCancelled()) {
            sawCancellation = true;
            throw dispatch::Cancelled();
        }
        // Runs while the service is still waiting for this decode, which lets a test change the
        // file in the middle of a read.
        if (whileDecoding) whileDecoding(file);
        const auto bins = static_cast<std::size_t>(seconds * 400);
        // A name that was never registered reads as level 0, since the map's operator[] adds a
        // zero.
        return AudioWaveform::fromBins(std::vector<float>(bins, levels[file.filename().string()]), 400, seconds);
    }};

    std::filesystem::path file(const std::string& name, float level = 0.5f) {
        levels[name] = level;
        return folder.write(name, name);
    }
    // Keeps the request handle beside its result, so a test can cancel after starting. An empty
    // result means that no answer has come yet, which differs from a cancelled one.
    struct Pending {
        std::optional<AudioWaveformService::Result> result;
        AudioWaveformService::Request request;
    };
    std::shared_ptr<Pending> start(const std::filesystem::path& file) {
        auto pending = std::make_shared<Pending>();
        pending->request = service.waveform(file, [pending](AudioWaveformService::Result r) { pending->result = std::move(r); });
        return pending;
    }
    // Runs the queue and waits for more work in turn until all requests have an answer. If the
    // wait reports that no work is coming, it gives up and leaves the open results empty instead
    // of looping for ever.
    void finish(const std::vector<std::shared_ptr<Pending>>& all) {
        auto open = [&] { return std::any_of(all.begin(), all.end(), [](const auto& p) { return !p->result; }); };
        while (open()) {
            queue->runUntilIdle();
            if (open() && !queue->waitForWork()) break;
        }
        queue->runUntilIdle();
    }
    AudioWaveformService::Result request(const std::filesystem::path& file) {
        auto pending = start(file);
        finish({pending});
        // A request that was never answered reads as cancelled, so a check for a value fails in
        // the test instead of reading an empty optional.
        return pending->result.value_or(AudioWaveformService::Result::cancelled());
    }
};

TEST(AudioWaveformService, SharesOneDecodeAmongOverlappingRequestsAndAnswersLaterOnesFromTheCache) {
    Service s;
    const auto a = s.file("a");
    auto first = s.start(a), second = s.start(a);
    s.finish({first, second});
    EXPECT_EQ(s.decodes, 1);
    ASSERT_TRUE(first->result->hasValue());
    // fromBins gives each waveform a new id, so equal ids prove that both requests got the result
    // of one decode.
    EXPECT_EQ(first->result->value()->id, second->result->value()->id);
    EXPECT_EQ(s.service.cachedCount(), 1u);
    EXPECT_EQ(s.request(a).value()->id, first->result->value()->id) << "cached";
    EXPECT_EQ(s.decodes, 1);
}

TEST(AudioWaveformService, KnowsAFileByItsIdentitySoOneRecordedAgainUnderItsNameIsReadAnew) {
    Service s;
    // From the fixture this test uses just the main queue; the files and the service under test
    // are its own.
    testing::TemporaryFolder folder;
    AudioWaveformService real;  // the real decoder and identity
    auto result = [&](const std::filesystem::path& file) {
        std::optional<AudioWaveformService::Result> r;
        real.waveform(file, [&](AudioWaveformService::Result x) { r = std::move(x); });
        while (!r && s.queue->waitForWork()) s.queue->runUntilIdle();
        s.queue->runUntilIdle();
        return r.value_or(AudioWaveformService::Result::cancelled());
    };
    const auto take = writeTone(folder / "take.wav", 1, 0.25f, 0.25f);
    const auto before = result(take);
    ASSERT_TRUE(before.hasValue()) << before.errorMessage();
    EXPECT_NEAR(before.value()->peakLevel(0, 1), 0.25, 0.01);
    EXPECT_EQ(result(take).value()->id, before.value()->id) << "the same version comes from the cache";

    const auto recorded = std::filesystem::last_write_time(take);
    std::filesystem::remove(take);
    writeTone(take, 1, 0.75f, 0.75f);  // recorded again: same name, same size
    // The time is moved by hand, because two quick writes could carry the same timestamp, and the
    // size is the same in both takes.
    std::filesystem::last_write_time(take, recorded + std::chrono::seconds(2));
    const auto after = result(take);
    ASSERT_TRUE(after.hasValue()) << after.errorMessage();
    EXPECT_NE(after.value()->id, before.value()->id);
    EXPECT_NEAR(after.value()->peakLevel(0, 1), 0.75, 0.01) << "the new take is drawn, not the old one";
    // Three requests, two decodes: the second request was answered from the cache.
    EXPECT_EQ(real.decodeCount(), 2);

    const std::string key = AudioWaveformService::cacheKey(take);
    // Renaming keeps the old file in existence, so the new one cannot be given its inode number.
    // With name, size and modification time made equal, the inode is the one difference left for
    // the key.
    std::filesystem::rename(take, folder / "moved.wav");
    writeTone(take, 1, 0.75f, 0.75f);
    std::filesystem::last_write_time(take, std::filesystem::last_write_time(folder / "moved.wav"));
    EXPECT_NE(AudioWaveformService::cacheKey(take), key) << "another file in its place: another inode";
    EXPECT_EQ(messageOf(result(folder / "missing.wav")), kWaveformUnreadableMessage);
}

TEST(AudioWaveformService, RefusesAResultWhenTheFileChangedWhileItWasRead) {
    Service s;
    const auto a = s.file("a");
    // Shifts the modification time during the decode, so the file's identity at the end no longer
    // matches the one the request began with.
    s.whileDecoding = [](const std::filesystem::path& file) {
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    };
    EXPECT_EQ(messageOf(s.request(a)), kWaveformChangedMessage);
    EXPECT_EQ(s.service.cachedCount(), 0u);
    s.whileDecoding = nullptr;
    EXPECT_TRUE(s.request(a).hasValue()) << "the next request reads the new version";
    EXPECT_EQ(s.decodes, 2);
    EXPECT_TRUE(s.service.isCached(a));
}

TEST(AudioWaveformService, KeepsWithinItsBudgetByGivingUpTheLeastRecentlyUsed) {
    Service s;
    s.seconds = 3600;  // 1,440,000 bins, 2,880,004 values: 11,520,016 bytes
    const auto a = s.file("a"), b = s.file("b"), c = s.file("c");
    s.request(a);
    s.request(b);
    // Two waveforms of 11,520,016 bytes fit together, so the budget is at least this sum and, by
    // the check below, less than three of them.
    EXPECT_EQ(s.service.cachedBytes(), 23040032u);
    s.request(a);  // a is now more recent than b
    s.request(c);
    EXPECT_EQ(s.service.cachedCount(), 2u) << "34,560,048 bytes would pass the budget";
    EXPECT_TRUE(s.service.isCached(a));
    EXPECT_FALSE(s.service.isCached(b));
    EXPECT_TRUE(s.service.isCached(c));

    Service t;
    t.seconds = 7200;  // 2,880,000 bins: 23,040,016 bytes
    const auto d = t.file("d"), e = t.file("e");
    t.request(d);
    // Together the two would take 46,080,032 bytes. The newer one stays, although it fills most of
    // the budget by itself.
    t.request(e);
    EXPECT_EQ(t.service.cachedCount(), 1u);
    EXPECT_TRUE(t.service.isCached(e)) << "the second two-hour waveform pushes the first out";
    EXPECT_EQ(t.service.cachedBytes(), 23040016u);
}

TEST(AudioWaveformService, ACancelledRequestLeavesTheDecodeToTheOthersAndTheLastOneStopsIt) {
    Service s;
    s.gate = std::make_shared<dispatch::test::Gate>();
    const auto a = s.file("a");
    auto given = s.start(a), kept = s.start(a);
    // Waits until the decode is held at the gate, so the cancellation meets a decode that is
    // running and not one still queued.
    ASSERT_TRUE(s.gate->waitEntered(1));
    given->request.cancel();
    s.gate->openWide();
    s.finish({given, kept});
    EXPECT_TRUE(given->result->isCancelled());
    ASSERT_TRUE(kept->result->hasValue());
    EXPECT_TRUE(s.service.isCached(a)) << "the one that stayed stores the waveform";
    EXPECT_FALSE(s.sawCancellation);

    Service t;
    t.gate = std::make_shared<dispatch::test::Gate>();
    const auto b = t.file("b");
    auto only = t.start(b);
    ASSERT_TRUE(t.gate->waitEntered(1));
    only->request.cancel();
    // Checked before the gate opens: the service drops the flight without waiting for the decoder
    // to notice.
    EXPECT_EQ(t.service.flightCount(), 0u) << "the flight is gone at once";
    t.gate->openWide();
    t.finish({only});
    EXPECT_TRUE(only->result->isCancelled());
    // The stopped decode hands its end back once it has seen the cancellation.
    while (!t.sawCancellation) {
        ASSERT_TRUE(t.queue->waitForWork()) << "the decode never ended";
        t.queue->runUntilIdle();
    }
    EXPECT_FALSE(t.service.isCached(b));
    // The gate is still wide open, so this decode passes it unhindered, and its fresh token is not
    // affected by the earlier cancellation.
    EXPECT_TRUE(t.request(b).hasValue()) << "the next request decodes again";
    EXPECT_EQ(t.decodes, 2);
}

TEST(AudioWaveformService, GivesUpADecodeThatStallsAtItsTimeLimitSoThatTheNextOneRuns) {
    Service s;
    s.stalling = {"stuck"};
    const auto stuck = s.file("stuck"), next = s.file("next");
    // Both are requested up front, so the second has to wait behind the stalled one.
    auto held = s.start(stuck), waiting = s.start(next);
    ASSERT_TRUE(s.stalls->waitEntered(1));
    s.queue->runUntilIdle();  // the decode's start reaches the service: its time limit runs from here
    // This is the queue's virtual time: the test stops one second short of the limit, then steps
    // exactly onto it, which already counts as timed out.
    s.queue->advance(AudioWaveformService::kDecodeTimeLimit - 1);
    EXPECT_FALSE(held->result) << "still within its time";
    EXPECT_FALSE(waiting->result) << "decodes run one at a time";
    s.queue->advance(1);
    ASSERT_TRUE(held->result);
    EXPECT_EQ(messageOf(*held->result), kWaveformTimeoutMessage);
    s.finish({waiting});
    ASSERT_TRUE(waiting->result->hasValue()) << "the stalled decode no longer holds the next one";
    EXPECT_TRUE(s.sawCancellation) << "the stalled decode was told to stop";
    EXPECT_FALSE(s.service.isCached(stuck));
    EXPECT_TRUE(s.service.isCached(next));
    EXPECT_EQ(s.service.flightCount(), 0u);
}

TEST(AudioWaveformService, OverviewLevelsAre640PeaksOfTheClipsSourceAndABadRangeFailsBeforeReading) {
    Service s;
    s.seconds = 10;
    const auto a = s.file("a", 0.8f);
    std::optional<AudioWaveformService::LevelsResult> levels;
    // At half speed the 4 s clip plays the source from 2 to 4 s, 800 bins for 640 slices. The
    // made-up waveform is flat, so each slice peaks at 0.8.
    s.service.overviewLevels(a, {2, 4, 0.5}, [&](AudioWaveformService::LevelsResult r) { levels = std::move(r); });
    while (!levels && s.queue->waitForWork()) s.queue->runUntilIdle();
    ASSERT_TRUE(levels && levels->hasValue());
    EXPECT_EQ(levels->value(), std::vector<float>(640, 0.8f));

    for (const AudioSourceSlice& bad : {AudioSourceSlice{0, 4, 0.0}, AudioSourceSlice{-1, 4, {}}, AudioSourceSlice{0, 0, {}},
                                        AudioSourceSlice{0, 4, kInf}, AudioSourceSlice{kNaN, 4, {}}}) {
        levels.reset();
        s.service.overviewLevels(a, bad, [&](AudioWaveformService::LevelsResult r) { levels = std::move(r); });
        // Running the queue until it is idle is enough here, with no waiting for work, because a
        // bad range is answered without a decode. The answer still has to come through the
        // callback.
        s.queue->runUntilIdle();
        ASSERT_TRUE(levels);
        EXPECT_EQ(levels->errorMessage(), kWaveformRangeMessage);
    }
    EXPECT_EQ(s.decodes, 1) << "nothing was read for the bad ranges";
}

}  // namespace
}  // namespace kavri
