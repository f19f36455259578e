/*
 * Checks how a time in a source is turned into the start and end of the frame shown there.
 * sourceFrameBounds does the arithmetic on a list of sample timings, readSourceFrameBounds takes
 * the timings from a file, and resolveSourceFrame delivers the answer through the main queue. The
 * tests go through these layers in that order, so a failure in the first test explains failures
 * further down. Times count from the start of the file's own content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Media/SourceFrameResolver.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaRemux.hpp"
#include "support/StudioErrorText.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(SourceFrameResolver, ResolvesTimesToTheFrameShownThere) {
    using T = std::vector<SourceSampleTiming>;
    const T regular{{0.08, 0.04, 1}, {0.00, 0.04, 1}, {0.04, 0.04, 1}};  // stored in decode order
    struct Case { T timings; double duration; double time; SourceFrameBounds expected; const char* why; };
    // Samples are cleaned before the search. With a duration of 0.1, a sample at 0.04 lasting 0.5
    // is cut to end at 0.1, and one from -0.02 to 0.02 becomes 0 to 0.02. Of three samples
    // starting at 0 the one lasting 0.04 wins, so 0.03 lies inside it. In the last case only 0 to
    // 0.04 survives, and 0.05 therefore falls back to it as the last frame. A time 1e-12 below a
    // boundary counts as on it, which absorbs rounding.
    for (const Case& c : {
             Case{regular, 0.12, 0.05, {0.04, 0.08}, "inside a frame"},
             Case{regular, 0.12, 0.04, {0.04, 0.08}, "on a boundary: the later frame"},
             Case{regular, 0.12, 0.08 - 1e-12, {0.08, 0.12}, "a hair below a boundary"},
             Case{regular, 0.12, -3, {0.00, 0.04}, "negative time is the start"},
             Case{regular, 0.12, 9, {0.08, 0.12}, "past the end is the last frame"},
             Case{T{{0.04, 0.04, 1}, {0.08, 0.04, 1}}, 0.12, 0, {0.04, 0.08}, "before the first frame"},
             Case{T{{0, 0.02, 1}, {0, 0.04, 1}, {0, nan, 1}, {0.04, 0.04, 1}}, 0.08, 0.03, {0, 0.04}, "equal starts keep the longest"},
             Case{T{{0, nan, 1}, {0.05, -1, 1}}, 0.09, 0.06, {0.05, 0.09}, "no duration: up to the next start or the end"},
             Case{T{{0, 0.04, 1}, {0.04, 0.5, 1}}, 0.1, 0.06, {0.04, 0.1}, "ends are cut at the duration"},
             Case{T{{-0.08, 0.04, 1}, {-0.02, 0.04, 1}, {0.02, 0.04, 1}}, 0.1, 0, {0, 0.02}, "frames before 0 are cut or gone"},
             Case{T{{0, 0.04, 1}, {0.1, 0.04, 1}, {0.04, 0.04, 0}, {inf, 0.04, 1}}, 0.1, 0.05, {0, 0.04}, "empty, late and endless samples are dropped"},
         }) {
        SCOPED_TRACE(c.why);
        const SourceFrameBounds bounds = sourceFrameBounds(c.timings, c.duration, c.time);
        EXPECT_NEAR(bounds.start, c.expected.start, 1e-12);
        EXPECT_NEAR(bounds.end, c.expected.end, 1e-12);
    }
}

TEST(SourceFrameResolver, RefusesBadTimesAndSourcesWithoutFrames) {
    const std::vector<SourceSampleTiming> one{{0, 0.04, 1}};
    struct Case { std::vector<SourceSampleTiming> timings; double duration; double time; const char* expected; };
    // The first four cases fail on their numbers: a duration that is zero, negative or infinite,
    // and a time that is NaN. The last two have good numbers but no frame to show, since the list
    // is empty or its only sample starts at 2, after the duration of 1.
    for (const Case& c : {Case{one, 0, 0, "원본 시간을 확인하세요."}, Case{one, -1, 0, "원본 시간을 확인하세요."},
                          Case{one, inf, 0, "원본 시간을 확인하세요."}, Case{one, 1, nan, "원본 시간을 확인하세요."},
                          Case{{}, 1, 0, "현재 위치의 원본 프레임을 찾을 수 없습니다."},
                          Case{{{2, 0.04, 1}}, 1, 0, "현재 위치의 원본 프레임을 찾을 수 없습니다."}}) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(testing::studioErrorText([&] { sourceFrameBounds(c.timings, c.duration, c.time); }), c.expected);
    }
    // The path doesn't exist, so getting the message about the time proves the order of the
    // checks.
    EXPECT_EQ(testing::studioErrorText([] { readSourceFrameBounds("/no/such/file.mov", nan, 1); }), "원본 시간을 확인하세요.")
        << "checked before the file is opened";
}

TEST(SourceFrameResolver, PutsInAndOutMarksOfAGeneratedMovieOnExactFrameStarts) {
    testing::TempFolder folder;
    av::MovieWriterSettings s;
    s.width = 64;
    s.height = 32;
    // Frames last 0.04 s, so expected starts are multiples of that: 0.5 lies in frame 12, which
    // starts at 0.48, and 1.999 in frame 49, which starts at 1.96.
    s.frameDuration = av::MediaTime(1, 25);
    const std::string movie = folder.file("marks.mp4");
    testing::writeIndexMovie(movie, s, 50);  // 2 s
    // The same movie as a TS ten hours in: times count from the file's own start.
    const std::string late = folder.file("marks.ts");
    testing::remuxMovie(movie, late, testing::RemuxOptions::into("mpegts").shiftedBy(av::MediaTime(36001, 1)));

    struct Case { double time; double start; };
    for (const std::string& path : {movie, late}) {
        // A caller that knows where the file's clock starts (the monitor's item does) hands it over.
        const double fileStart = av::probeMedia(path).startTime.seconds();
        for (const Case& c : {Case{0, 0}, Case{0.5, 0.48}, Case{0.52, 0.52}, Case{1.999, 1.96}, Case{5, 1.96}, Case{-1, 0}}) {
            SCOPED_TRACE(path + " " + std::to_string(c.time));
            // The first call has to find the file's start itself and the second is given it. Both
            // must agree, for the shifted TS as well as for the MP4.
            for (const SourceFrameBounds& bounds :
                 {readSourceFrameBounds(path, c.time, 2.0), readSourceFrameBounds(path, c.time, 2.0, {}, fileStart)}) {
                EXPECT_NEAR(bounds.start, c.start, 1e-6);
                EXPECT_NEAR(bounds.end, c.start + 0.04, 1e-6);
            }
        }
    }

    const std::string wav = folder.file("tone.wav");
    {
        // The writer is closed and gone before the file is read back. It holds 4800 samples at
        // 48000 per second, 0.1 s of sound and no picture.
        av::AudioFileWriter writer(wav, {av::AudioFileType::wav, av::AudioSampleEncoding::int16, 48000, 1});
        const std::vector<float> samples = testing::tone(0, 4800, 1, 48000);
        writer.write(samples.data(), 4800);
        writer.close();
    }
    // A file without video has its own message, distinct from the one for a position without a
    // frame.
    EXPECT_EQ(testing::studioErrorText([&] { readSourceFrameBounds(wav, 0.05, 0.1); }), "영상 프레임을 찾을 수 없습니다.");
}

TEST(SourceFrameResolver, HandsTheFrameBackOnTheMainQueue) {
    // The queue is set up before the work starts, because the answer is delivered through it.
    test::ScopedMainQueue queue;
    testing::TempFolder folder;
    av::MovieWriterSettings s;
    s.width = 32;
    s.height = 32;
    s.frameDuration = av::MediaTime(1, 10);
    const std::string movie = folder.file("ten.mp4");
    testing::writeIndexMovie(movie, s, 10);
    std::optional<SourceFrameBounds> answer;
    // The duration comes before the time here, the reverse of readSourceFrameBounds. Both are
    // doubles, so swapping them would still compile.
    auto task = resolveSourceFrame(movie, 1.0, 0.35, std::nullopt, [&](dispatch::Outcome<SourceFrameBounds> outcome) {
        answer = outcome.value();
    });
    // The wait lasts until something has been queued, and the callback then runs on this thread
    // when the queue is drained. Draining at once could find the queue empty and leave answer
    // unset.
    queue->waitForWork();
    queue->runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_NEAR(answer->start, 0.3, 1e-6);
    EXPECT_NEAR(answer->end, 0.4, 1e-6);
}

}  // namespace
}  // namespace kavri
