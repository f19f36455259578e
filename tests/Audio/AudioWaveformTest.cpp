#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Audio/AudioWaveformService.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

TEST(AudioWaveform, FindsThePeakOfAnySpanFromThePyramid) {
    std::vector<float> bins(1000, 0.1f);
    bins[333] = 0.9f;
    bins[700] = 0.6f;
    AudioWaveform w = AudioWaveform::fromBins(bins, 100, 10);
    struct Case {
        double from, to, peak;
        const char* why;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{0, 10, 0.9, "the whole source"}, Case{3.34, 6.9, 0.1, "between the peaks"},
                          Case{3.33, 3.331, 0.9, "inside one bin"}, Case{6.5, 100, 0.6, "past the end is cut off"},
                          Case{5, 5, 0, "empty"}, Case{6, 5, 0, "reversed"}, Case{-2, 0, 0, "before the start"},
                          Case{10, 12, 0, "after the end"}, Case{0, inf, 0, "not finite"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(w.peakLevel(c.from, c.to), c.peak, 1e-6);
    }
    for (double from = 0; from < 10; from += 0.37) {
        double to = from + 1.3;
        float expected = 0;
        for (auto i = static_cast<std::size_t>(std::floor(from * 100)); i < std::min<std::size_t>(1000, std::ceil(to * 100)); ++i)
            expected = std::max(expected, bins[i]);
        EXPECT_FLOAT_EQ(static_cast<float>(w.peakLevel(from, to)), expected) << from;
    }
}

struct Decodes {
    test::ScopedMainQueue queue;
    int count = 0;
    AudioWaveformService service{[this](const std::filesystem::path& file) {
                                     ++count;
                                     if (file.filename() == "bad") throw std::runtime_error("English library text");
                                     return AudioWaveform::fromBins(std::vector<float>(1000, 0.5f), 100, 10);
                                 },
                                 3 * AudioWaveform::fromBins(std::vector<float>(1000, 0.5f), 100, 10).memoryBytes()};
    AudioWaveformService::Result request(const std::filesystem::path& file) {
        std::optional<AudioWaveformService::Result> result;
        service.waveform(file, [&](AudioWaveformService::Result r) { result = std::move(r); });
        while (!result) queue->runUntilIdle();
        return *result;
    }
};

TEST(AudioWaveformService, SharesOneDecodeAmongRequestsAndKeepsResultsWithinItsBudget) {
    Decodes d;
    std::vector<AudioWaveformService::Result> results;
    d.service.waveform("/a", [&](AudioWaveformService::Result r) { results.push_back(std::move(r)); });
    d.service.waveform("/a", [&](AudioWaveformService::Result r) { results.push_back(std::move(r)); });
    while (results.size() < 2) d.queue->runUntilIdle();
    EXPECT_EQ(d.service.decodeCount(), 1);
    EXPECT_EQ(results[0].value()->id, results[1].value()->id);

    EXPECT_EQ(d.request("/a").value()->id, results[0].value()->id) << "cached";
    EXPECT_EQ(d.service.decodeCount(), 1);
    for (const char* file : {"/b", "/c", "/d"}) d.request(file);
    EXPECT_LE(d.service.cachedBytes(), 3 * results[0].value()->memoryBytes());
    d.request("/a");
    EXPECT_EQ(d.service.decodeCount(), 5) << "the least recently used was evicted and is read again";
}

TEST(AudioWaveformService, ReadsASoundFileAndRefusesOneItCannotRead) {
    test::ScopedMainQueue queue;
    testing::TemporaryFolder folder;
    auto wav = folder / "tone.wav";
    {
        std::vector<float> samples(48000);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i < 24000 ? 0.25f : 0.75f) * std::sin(i * 0.05f);
        av::AudioFileWriter(wav.string(), {av::AudioFileType::wav, av::AudioSampleEncoding::float32, 48000, 1})
            .write(samples.data(), static_cast<std::int64_t>(samples.size()));
    }
    AudioWaveform w = AudioWaveformService::decodeWaveform(wav);
    EXPECT_NEAR(w.duration, 1, 1e-3);
    EXPECT_NEAR(w.peakLevel(0, 0.45), 0.25, 0.01);
    EXPECT_NEAR(w.peakLevel(0.55, 1), 0.75, 0.01);

    auto text = folder.write("notes.txt", "not a sound");
    try {
        AudioWaveformService::decodeWaveform(text);
        FAIL() << "a text file has no sound";
    } catch (const UserFacingError& e) {
        EXPECT_STREQ(e.what(), kWaveformUnreadableMessage);
    }
}

}  // namespace
}  // namespace kavri
