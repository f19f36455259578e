/*
 * Holds the vectorised time stretcher to a scalar reference, offset for offset and sample for
 * sample. plainStretch() overlap-adds windowed input frames and places each new frame where it
 * best matches the one before; stretch() drives the real TimeStretcher with the same input and
 * collects the same results. The tests compare the similarity sums first, then whole stretches of
 * generated music, then stretches read from and written to a file, and last the refusal of values
 * that are not finite. The first three repeat their comparisons on each vector target, since float
 * rounding depends on the order of the additions.
 */
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <random>
#include <vector>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Timeline/TimeStretch.hpp"
#include "Timeline/TimeStretchSearch.hpp"
#include "support/TemporaryFolder.hpp"
#include "support/AudioFileChannels.hpp"

namespace kavri {
namespace {

// The stretcher as it was written before its search scored many candidates in one pass: one
// candidate at a time, each sum a loop of its own. The stretcher must choose the same offsets and
// give the same samples, bit for bit.
float plainDot(const float* a, const float* b, int n) {
    // Float addition rounds, so the order of the additions is part of the result. Eight running
    // sums take the products in turn and are then added pairwise as a tree; what is left over goes
    // into the total one by one. With n = 15, samples 0 to 7 pass through the eight sums and 8 to
    // 14 straight into the total; with n = 0 the result is 0.
    float partial[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int l = 0; l < 8; ++l) partial[l] += a[i + l] * b[i + l];
    float sum = ((partial[0] + partial[1]) + (partial[2] + partial[3])) + ((partial[4] + partial[5]) + (partial[6] + partial[7]));
    for (; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

struct Stretched {
    std::vector<float> left, right;
    // Offsets count from the start of a frame's search window, so kTolerance stands for the
    // nominal place and not 0.
    std::vector<int> offsets;
};

Stretched plainStretch(double rate, std::int64_t outputFrames, const std::vector<float>& inLeft, const std::vector<float>& inRight) {
    constexpr int kFrame = TimeStretcher::kFrameLength, kTol = TimeStretcher::kTolerance, kSearch = TimeStretcher::kSearchLength;
    constexpr int kStep = 8, kSpan = 8;
    // The hop shrinks as the rate grows: rate 3 gives 341 and rate 10 gives 102. At rate 2 and
    // below the cap of 512 holds, and the lower limit of 32 keeps the loop below advancing at
    // extreme rates.
    const int hop = std::min(512, std::max(32, static_cast<int>(std::floor(1024 / std::max(rate, 1.0)))));
    const int overlap = kFrame - hop;
    std::vector<float> window(kFrame), sumL(kFrame), sumR(kFrame), sumW(kFrame), sl(kSearch), sr(kSearch), pl(kFrame), pr(kFrame);
    // The half-sample shift makes the window symmetric and keeps its end weights above zero, so
    // the division by sumW further down never divides by zero.
    for (int i = 0; i < kFrame; ++i) window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / kFrame));
    const auto count = static_cast<std::int64_t>(inLeft.size());
    bool hasPrevious = false;
    Stretched out;
    // The first frame ends one hop after output time 0. Frames that lie wholly or partly before
    // time 0 still fill the sums, so the first output samples get the full overlap.
    for (std::int64_t position = hop - kFrame; position < outputFrames; position += hop) {
        const double centre = rate * static_cast<double>(position + kFrame / 2);
        // The middle of the output frame maps to rate times its time in the input. Starting kTol
        // early makes offset kTol the nominal place, with 0 and 2 * kTol as the ends of the search
        // range.
        const auto start = static_cast<std::int64_t>(std::llround(centre - kFrame / 2)) - kTol;
        for (int i = 0; i < kSearch; ++i) {
            const std::int64_t f = start + i;
            sl[i] = f >= 0 && f < count ? inLeft[f] : 0.0f;
            sr[i] = f >= 0 && f < count ? inRight[f] : 0.0f;
        }
        // The first frame has nothing to match and keeps this nominal offset, as does a frame
        // whose predecessor has a silent tail.
        int c = kTol;
        if (hasPrevious) {
            const int n = overlap / kStep;
            std::vector<float> ctl(n), ctr(n), cl(kSearch / kStep), cr(kSearch / kStep);
            // From hop on, the previous segment covers the same output time as the first overlap
            // samples of this frame. The coarse search looks at every eighth sample of it.
            for (int j = 0; j < n; ++j) ctl[j] = pl[hop + j * kStep], ctr[j] = pr[hop + j * kStep];
            const double coarseTail = double(plainDot(ctl.data(), ctl.data(), n)) + double(plainDot(ctr.data(), ctr.data(), n));
            const double tail = double(plainDot(pl.data() + hop, pl.data() + hop, overlap)) +
                                double(plainDot(pr.data() + hop, pr.data() + hop, overlap));
            for (int m = 0; m < kSearch / kStep; ++m) cl[m] = sl[m * kStep], cr[m] = sr[m * kStep];
            // Normalised correlation over both channels, less a penalty that grows from 0 at the
            // nominal offset to 0.002 at either end, so near ties go to the smaller shift. A
            // coarse call needs k to be a multiple of kStep, because it indexes the thinned arrays
            // with k / kStep.
            auto score = [&](int k, bool fine) {
                const int len = fine ? overlap : n;
                const float* l = fine ? sl.data() + k : cl.data() + k / kStep;
                const float* r = fine ? sr.data() + k : cr.data() + k / kStep;
                const float* tl = fine ? pl.data() + hop : ctl.data();
                const float* tr = fine ? pr.data() + hop : ctr.data();
                const double p = double(plainDot(tl, l, len)) + double(plainDot(tr, r, len));
                const double e = double(plainDot(l, l, len)) + double(plainDot(r, r, len));
                const double t = fine ? tail : coarseTail;
                // Silence has no direction to compare and would divide by zero. The value -2 lies
                // below any real score, which stays near -1 at worst.
                if (e <= 1e-18 || t <= 1e-18) return -2.0;
                return p / std::sqrt(t * e) - 0.002 * std::abs(k - kTol) / kTol;
            };
            if (coarseTail > 1e-18) {
                int best = kTol;
                // Scoring the nominal offset first, with a strict comparison in the loop, lets it
                // win ties; among other equal candidates the lowest offset wins.
                double bestScore = score(kTol, false);
                for (int k = 0; k <= 2 * kTol; k += kStep)
                    if (const double s = score(k, false); s > bestScore) bestScore = s, best = k;
                const int coarse = best;
                bestScore = score(coarse, true);
                // The fine pass scores each single offset within kSpan of the coarse winner, cut
                // to the search range, on all overlap samples. The winner's own fine score is the
                // one to beat, because coarse and fine scores are not comparable.
                for (int k = std::max(coarse - kSpan, 0); k <= std::min(coarse + kSpan, 2 * kTol); ++k) {
                    const double s = score(k, true);
                    if (s != -2.0 && s > bestScore) bestScore = s, best = k;
                }
                c = best;
            }
        }
        for (int i = 0; i < kFrame; ++i) {
            sumL[i] += sl[c + i] * window[i];
            sumR[i] += sr[c + i] * window[i];
            sumW[i] += window[i];
        }
        // Index i stands for output time position + i. The lower limit drops times before 0 and
        // the upper one cuts the last hop at outputFrames; when from is not below to, the frame
        // gives no output.
        const std::int64_t from = std::max<std::int64_t>(0, -position), to = std::min<std::int64_t>(hop, outputFrames - position);
        for (std::int64_t i = from; i < to; ++i) {
            out.left.push_back(sumL[i] / sumW[i]);
            out.right.push_back(sumR[i] / sumW[i]);
        }
        if (to > from) out.offsets.push_back(c);  // the stretcher tells the offset of frames that give output
        // Moves the unfinished part of the sums to the front for the next frame and clears the
        // last hop entries. Copying forwards is correct here because the destination starts before
        // the source.
        for (auto* v : {&sumL, &sumR, &sumW}) {
            std::copy(v->begin() + hop, v->end(), v->begin());
            std::fill(v->begin() + overlap, v->end(), 0.0f);
        }
        // Keeps the chosen segment without its window, since the next search compares raw input
        // samples.
        std::copy(sl.begin() + c, sl.begin() + c + kFrame, pl.begin());
        std::copy(sr.begin() + c, sr.begin() + c + kFrame, pr.begin());
        hasPrevious = true;
    }
    return out;
}

Stretched stretch(double rate, std::int64_t outputFrames, const std::vector<float>& inLeft, const std::vector<float>& inRight) {
    const auto count = static_cast<std::int64_t>(inLeft.size());
    TimeStretcher stretcher(rate, outputFrames, [&](std::int64_t start, std::int64_t n, float* l, float* r) {
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t f = start + i;
            l[i] = f >= 0 && f < count ? inLeft[f] : 0.0f;
            r[i] = f >= 0 && f < count ? inRight[f] : 0.0f;
        }
    });
    Stretched out;
    std::vector<float> l(stretcher.hop()), r(stretcher.hop());
    // A return of 0 ends the stretch. The last block can be shorter than a hop, so the code takes
    // n samples from the buffers and not their whole length. lastOffset() is read before the
    // following call replaces it.
    while (int n = stretcher.next(l.data(), r.data())) {
        out.offsets.push_back(stretcher.lastOffset());
        out.left.insert(out.left.end(), l.begin(), l.begin() + n);
        out.right.insert(out.right.end(), r.begin(), r.begin() + n);
    }
    return out;
}

// Runs the checks once for every vector width this machine has and the library was built for.
template <class F>
void onEveryVectorWidth(F check) {
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        SCOPED_TRACE(hwy::TargetName(target));
        // Limits the library's dispatch to this one target. The setting is global, so the call
        // with 0 after the loop must run to give later tests the normal choice back; a failed
        // ASSERT inside check() leaves just the lambda and does not skip it.
        hwy::SetSupportedTargetsForTest(target);
        check();
    }
    hwy::SetSupportedTargetsForTest(0);
}

// Chords that change, with noise, a silent stretch and a click: material on which the search
// has real choices, flat stretches and near ties.
void music(std::int64_t frames, std::vector<float>& left, std::vector<float>& right, unsigned seed) {
    // A fixed seed repeats the same noise, so the samples written to a file can be compared with
    // the ones kept in memory.
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, 0.01f);
    left.resize(static_cast<std::size_t>(frames));
    right.resize(static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 48000;
        // The root climbs a semitone every 9000 frames, 110 Hz up to six semitones higher, and
        // then starts again.
        const double root = 110.0 * std::pow(2.0, static_cast<double>((i / 9000) % 7) / 12);
        const double v = 0.2 * std::sin(2 * M_PI * root * t) + 0.15 * std::sin(2 * M_PI * root * 1.5 * t) +
                         0.1 * std::sin(2 * M_PI * root * 2.01 * t);
        // Starts at the middle and lasts 6000 frames, or to the end of a short input: with 1500
        // frames, 750 to 1499 are silent.
        const bool silent = i >= frames / 2 && i < frames / 2 + 6000;
        left[i] = silent ? 0.0f : static_cast<float>(v) + noise(random);
        right[i] = silent ? 0.0f : static_cast<float>(0.8 * v) + noise(random);
    }
    // Set after the loop so that it replaces the sample made there. A third of the way in lies
    // before the silent part.
    left[static_cast<std::size_t>(frames / 3)] = 1.0f;
}

TEST(TimeStretchSearch, ScoresEveryCandidateAsTheOneAtATimeLoopDoes) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1, 1);
    // The longest reads are 1366 samples from candidate 96, which end at 1462 and stay inside the
    // 1600.
    std::vector<float> tl(1400), tr(1400), l(1600), r(1600);
    for (auto* v : {&tl, &tr, &l, &r})
        for (float& x : *v) x = value(random);
    // Lengths around the lanes of eight and the real grids (170 coarse, 1366 fine samples);
    // candidate counts around the pairs the widest kernels take.
    onEveryVectorWidth([&] {
        for (int n : {0, 1, 7, 8, 9, 15, 170, 1366}) {
            for (int count : {1, 2, 3, 17, 97}) {
                SCOPED_TRACE(::testing::Message() << n << " samples, " << count << " candidates");
                // Each candidate owns four sums: left match, right match, left energy, right
                // energy. The fill of -1 exposes entries that are never written, also for n = 0,
                // where the sums must come out as 0.
                std::vector<float> sums(static_cast<std::size_t>(4 * count), -1.0f);
                stretchSimilaritySums(tl.data(), tr.data(), l.data(), r.data(), n, count, sums.data());
                for (int j = 0; j < count; ++j) {
                    EXPECT_EQ(sums[4 * j], plainDot(tl.data(), l.data() + j, n));
                    EXPECT_EQ(sums[4 * j + 1], plainDot(tr.data(), r.data() + j, n));
                    EXPECT_EQ(sums[4 * j + 2], plainDot(l.data() + j, l.data() + j, n));
                    EXPECT_EQ(sums[4 * j + 3], plainDot(r.data() + j, r.data() + j, n));
                }
                EXPECT_EQ(stretchDot(tl.data(), l.data(), n), plainDot(tl.data(), l.data(), n));
            }
        }
    });
}

TEST(TimeStretchSearch, StretchesExactlyAsTheOneCandidateAtATimeSearch) {
    struct Case {
        double rate;
        std::int64_t inputFrames;
        std::int64_t outputFrames;
    };
    // Every hop size the rates give (512 for slowing down, 682 at 150 %, down to 102 at 10×), an
    // input shorter than one frame, and output longer than the input (the tail reads zeros).
    for (const Case& c : {Case{1.5, 96000, 64000}, Case{0.5, 30000, 60000}, Case{0.1, 4000, 40000}, Case{2, 96000, 48000},
                          Case{10, 200000, 20000}, Case{1.25, 1500, 1200}, Case{3, 48000, 20000}}) {
        SCOPED_TRACE(::testing::Message() << "rate " << c.rate << ", " << c.inputFrames << " frames in");
        std::vector<float> left, right;
        music(c.inputFrames, left, right, static_cast<unsigned>(c.inputFrames));
        // Computed once outside the loop over targets, as the reference does not depend on them.
        const Stretched expected = plainStretch(c.rate, c.outputFrames, left, right);
        // Not every choice was the nominal one: the search had work to do.
        EXPECT_TRUE(std::any_of(expected.offsets.begin(), expected.offsets.end(), [](int o) { return o != TimeStretcher::kTolerance; }));
        onEveryVectorWidth([&] {
            const Stretched got = stretch(c.rate, c.outputFrames, left, right);
            // Stops this target's comparison early when the length is wrong, instead of printing
            // two long vectors that differ.
            ASSERT_EQ(got.left.size(), static_cast<std::size_t>(c.outputFrames));
            EXPECT_EQ(got.offsets, expected.offsets);
            EXPECT_EQ(got.left, expected.left);
            EXPECT_EQ(got.right, expected.right);
        });
    }
}

// Reads, seeks and block boundaries of the file path: windows before, across and after the file's
// ends and across the reader's cached block give the file's frames and zeros around them, and a
// whole render from the file is the plain stretch of its samples, bit for bit, on every width.
TEST(TimeStretchSearch, RendersAFileExactlyAsThePlainStretchOfItsSamples) {
    testing::TemporaryFolder folder;
    const std::int64_t frames = 150'001;  // odd, and more than two of the reader's blocks
    std::vector<float> left, right;
    music(frames, left, right, 11);
    const auto source = folder / "music.caf";
    {
        // The block ends the writer's life after close(), so the file is complete before a reader
        // opens it.
        av::AudioFileWriter writer(source.string(), av::AudioFileFormat{});
        std::vector<float> interleaved(static_cast<std::size_t>(2 * frames));
        for (std::int64_t i = 0; i < frames; ++i) interleaved[2 * i] = left[i], interleaved[2 * i + 1] = right[i];
        writer.write(interleaved.data(), frames);
        writer.close();
    }
    // Counts across targets, since the lambda runs once for each of them and a repeated name would
    // reuse an earlier output file.
    int renders = 0;
    onEveryVectorWidth([&] {
        av::AudioFileReader input(source.string());
        StereoWindowReader reader(input);
        struct Window {
            std::int64_t start, count;
        };
        // One reader serves these windows in jumping order, so frames kept from an earlier window
        // must not show up in a later one. The first ends at -2184, wholly before the file; the
        // empty one must write nothing.
        for (const Window& w : {Window{-5000, 2816}, Window{-1000, 2817}, Window{0, 1}, Window{65000, 2816}, Window{3, 7},
                                Window{frames - 1000, 2816}, Window{frames + 10, 2816}, Window{-3, 0}, Window{64000, 65536}}) {
            SCOPED_TRACE(::testing::Message() << "window at " << w.start << ", " << w.count << " frames");
            // The extra element holds a marker that shows a write past the requested count.
            std::vector<float> l(static_cast<std::size_t>(w.count) + 1, -7.0f), r(l);
            reader.window(w.start, w.count, l.data(), r.data());
            for (std::int64_t i = 0; i < w.count; ++i) {
                const std::int64_t f = w.start + i;
                ASSERT_EQ(l[i], f >= 0 && f < frames ? left[f] : 0.0f) << i;
                ASSERT_EQ(r[i], f >= 0 && f < frames ? right[f] : 0.0f) << i;
            }
            EXPECT_EQ(l[w.count], -7.0f);  // nothing past the window
        }
        for (const double rate : {0.5, 1.5, 3.0}) {
            SCOPED_TRACE(::testing::Message() << "rate " << rate);
            const auto target = folder / ("out-" + std::to_string(renders++) + ".caf");
            av::AudioFileReader from(source.string());
            renderTimeStretchedAudio(from, target, std::nullopt, rate);
            av::AudioFileReader back(target.string());
            const std::vector<std::vector<float>> got = kavri::testing::readChannels(back, back.frameCount());
            // The reference takes the length the render wrote and the samples in memory, so the
            // file must carry them without loss for the bits to agree.
            const Stretched expected = plainStretch(rate, back.frameCount(), left, right);
            EXPECT_EQ(got.at(0), expected.left);
            EXPECT_EQ(got.at(1), expected.right);
        }
    });
}

// A sample that is not finite spoils every frame it falls in; the render says so instead of
// writing it, wherever in a hop it lands.
TEST(TimeStretchSearch, RefusesOutputThatIsNotFinite) {
    for (const float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        for (const std::int64_t at : {std::int64_t{0}, std::int64_t{5000}, std::int64_t{20011}}) {
            SCOPED_TRACE(::testing::Message() << bad << " at " << at);
            // The bad value sits in the right channel alone; the left stays a finite sine. At rate
            // 1.5 the 40000 output frames reach about input frame 60000, so all three places are
            // read.
            TimeStretcher stretcher(1.5, 40000, [&](std::int64_t start, std::int64_t count, float* l, float* r) {
                for (std::int64_t i = 0; i < count; ++i) {
                    l[i] = 0.1f * std::sin(0.05f * static_cast<float>(start + i));
                    r[i] = start + i == at ? bad : l[i];
                }
            });
            std::vector<float> l(stretcher.hop()), r(stretcher.hop());
            std::string message;
            try {
                // Blocks handed out before the exception must be finite too, so the stretcher has
                // to check a block before it returns it.
                while (const int n = stretcher.next(l.data(), r.data()))
                    for (int i = 0; i < n; ++i) ASSERT_TRUE(std::isfinite(r[i]));
            } catch (const StudioError& e) {
                message = e.what();
            }
            EXPECT_EQ(message, kStretchValueMessage);
        }
    }
}

}  // namespace
}  // namespace kavri
