/*
 * Changes the length of stereo audio without changing its pitch, by overlap-adding windowed frames
 * taken from near the place the rate assigns them. renderTimeStretchedAudio() checks rate and
 * format, then pulls runs of samples from next() until it returns 0 and writes them out. Each pass
 * of next() fetches a search window through the source callback, lets chooseOffset() pick the
 * best-fitting frame in it, adds that frame to a ring of running sums and gives out the part that
 * is finished. The ring, the previous window and the position carry over between calls, so output
 * only runs forward.
 */
#include "Timeline/TimeStretch.hpp"

#include <algorithm>
#include <cmath>

#include "Model/AudioProcessingRange.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Timeline/TimeStretchSearch.hpp"

namespace kavri {
namespace {

// One search window is 2,816 frames, so one block read from the file can serve many windows in a
// row.
constexpr std::int64_t kReaderBlock = 65536;
constexpr int kCoarseStep = 8;
constexpr int kRefineSpan = 8;
// A candidate at either end of the tolerance loses 0.002 of its score, so among nearly equal
// matches the one closest to the nominal position wins.
constexpr double kPositionPenalty = 0.002;
// Below this energy the quotient in score() would divide by almost nothing and rank noise.
constexpr double kEnergyFloor = 1e-18;
// A normalised correlation less the penalty does not fall below about -1.002, so a silent
// candidate ranks under every scored one.
constexpr double kSilentScore = -2;
constexpr int kRingMask = TimeStretcher::kFrameLength - 1;
static_assert((TimeStretcher::kFrameLength & kRingMask) == 0, "the sums' ring is a power of two long");

float dot(const float* a, const float* b, int n) { return stretchDot(a, b, n); }

}  // namespace

StereoWindowReader::StereoWindowReader(av::AudioFileReader& input, dispatch::CancellationToken token)
    : input_(input),
      token_(std::move(token)),
      block_(static_cast<std::size_t>(kReaderBlock) * 2),
      left_(static_cast<std::size_t>(kReaderBlock)),
      right_(static_cast<std::size_t>(kReaderBlock)) {}

void StereoWindowReader::window(std::int64_t start, std::int64_t count, float* left, float* right) {
    // Both ends are clamped so that lo <= hi even when the window misses the file: start -500 with
    // count 300 gives lo = hi = -200, the first two fills zero all 300 samples, and nothing is
    // read.
    const std::int64_t lo = std::min(std::max<std::int64_t>(start, 0), start + count);
    const std::int64_t hi = std::max(lo, std::min(start + count, input_.frameCount()));
    // Zeros before the file's start and after its end; the frames between come from the block.
    std::fill(left, left + (lo - start), 0.0f);
    std::fill(right, right + (lo - start), 0.0f);
    std::fill(left + (hi - start), left + count, 0.0f);
    std::fill(right + (hi - start), right + count, 0.0f);
    if (lo >= hi) return;
    // The new block starts at lo, so windows that move forward in small steps keep hitting it. A
    // window that begins before the block reloads it too.
    if (lo < cachedStart_ || cachedStart_ + cachedCount_ < hi) {
        token_.throwIfCancelled();
        input_.seek(lo);
        cachedStart_ = lo;
        cachedCount_ = input_.read(block_.data(), kReaderBlock);
        stretchDeinterleave(block_.data(), cachedCount_, left_.data(), right_.data());
    }
    // A short read leaves fewer frames than the window needs; copying anyway would hand out
    // samples left from an earlier block.
    if (cachedStart_ + cachedCount_ < hi) throw StudioError(kStretchReadMessage);
    std::copy_n(left_.data() + (lo - cachedStart_), hi - lo, left + (lo - start));
    std::copy_n(right_.data() + (lo - cachedStart_), hi - lo, right + (lo - start));
}

// The hop is 512 up to rate 2 and then shrinks, 256 at rate 4 and 102 at rate 10, so that one hop
// never skips more than 1,024 input samples within that range. Starting at hop - 2048 gives the
// first output samples their full set of overlapping frames. Later members are sized from hop_ and
// overlap_, so the declaration order in the class matters.
TimeStretcher::TimeStretcher(double rate, std::int64_t outputFrames, WindowSource source)
    : rate_(rate),
      outputFrames_(outputFrames),
      source_(std::move(source)),
      hop_(std::min(512, std::max(32, static_cast<int>(std::floor(1024 / std::max(rate, 1.0)))))),
      overlap_(kFrameLength - hop_),
      position_(hop_ - kFrameLength),
      window_(kFrameLength),
      sumLeft_(kFrameLength),
      sumRight_(kFrameLength),
      sumWindow_(kFrameLength),
      searchLeft_(kSearchLength),
      searchRight_(kSearchLength),
      previousSearchLeft_(kSearchLength),
      previousSearchRight_(kSearchLength),
      coarseLeft_(kSearchLength / kCoarseStep),
      coarseRight_(kSearchLength / kCoarseStep),
      coarseTailLeft_(overlap_ / kCoarseStep),
      coarseTailRight_(overlap_ / kCoarseStep) {
    // The half-sample shift keeps every weight above 0; with plain i the first would be 0 and
    // next() relies on positive window sums.
    for (int i = 0; i < kFrameLength; ++i)
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / kFrameLength));
}

// Similarity of candidates first, first + stride, … (count of them) with the previous frame's
// tail on a grid of `stride`, less the position penalty, into scores_; silent candidates score -2.
void TimeStretcher::score(int first, int count, int stride) {
    // The coarse grid reads the decimated copies, so that both grids are contiguous.
    const bool fine = stride == 1;
    const int n = fine ? overlap_ : overlap_ / kCoarseStep;
    // In the decimated copies one step is eight samples, so candidate j of the coarse pass starts
    // at sample 8j of the search window.
    const float* l = fine ? searchLeft_.data() + first : coarseLeft_.data() + first / kCoarseStep;
    const float* r = fine ? searchRight_.data() + first : coarseRight_.data() + first / kCoarseStep;
    // The previous frame from hop_ on is what the new frame's first overlap_ samples will be added
    // to, so that is the stretch to match.
    const float* tl = fine ? previousLeft() + hop_ : coarseTailLeft_.data();
    const float* tr = fine ? previousRight() + hop_ : coarseTailRight_.data();
    sums_.resize(static_cast<std::size_t>(4 * count));
    scores_.resize(static_cast<std::size_t>(count));
    stretchSimilaritySums(tl, tr, l, r, n, count, sums_.data());
    // Both energies are set by chooseOffset() before it calls this.
    const double t = fine ? tailEnergy_ : coarseTailEnergy_;
    for (int j = 0; j < count; ++j) {
        const float* s = sums_.data() + 4 * j;
        // The channels are added before scoring, so one offset serves both and the stereo image
        // does not shift.
        const double p = double(s[0]) + double(s[1]);
        const double e = double(s[2]) + double(s[3]);
        const int k = first + j * stride;
        scores_[static_cast<std::size_t>(j)] = e <= kEnergyFloor || t <= kEnergyFloor
            ? kSilentScore
            : p / std::sqrt(t * e) - kPositionPenalty * std::abs(k - kTolerance) / kTolerance;
    }
}

// Searches in two passes: 97 candidates eight samples apart on decimated audio, then at most 17
// neighbours of the winner at full resolution. The first frame and a silent tail have nothing to
// match and take the nominal offset.
int TimeStretcher::chooseOffset() {
    if (!hasPrevious_) return kTolerance;
    // The coarse grid: every eighth sample of the search window and of the previous frame's tail.
    const int n = overlap_ / kCoarseStep;
    const float* tailLeft = previousLeft() + hop_;
    const float* tailRight = previousRight() + hop_;
    for (int j = 0; j < n; ++j) {
        coarseTailLeft_[j] = tailLeft[j * kCoarseStep];
        coarseTailRight_[j] = tailRight[j * kCoarseStep];
    }
    coarseTailEnergy_ = double(dot(coarseTailLeft_.data(), coarseTailLeft_.data(), n)) +
                        double(dot(coarseTailRight_.data(), coarseTailRight_.data(), n));
    if (coarseTailEnergy_ <= kEnergyFloor) return kTolerance;
    tailEnergy_ = double(dot(tailLeft, tailLeft, overlap_)) + double(dot(tailRight, tailRight, overlap_));
    for (int m = 0; m < kSearchLength / kCoarseStep; ++m) {
        coarseLeft_[m] = searchLeft_[m * kCoarseStep];
        coarseRight_[m] = searchRight_[m * kCoarseStep];
    }
    // Every candidate of a grid is scored in one pass; the choice goes through them in order.
    int best = kTolerance;
    score(0, 2 * kTolerance / kCoarseStep + 1, kCoarseStep);
    // Starting from the nominal candidate and requiring a strictly higher score keeps the nominal
    // position on ties.
    double bestScore = scores_[kTolerance / kCoarseStep];
    for (int k = 0; k <= 2 * kTolerance; k += kCoarseStep) {
        const double s = scores_[static_cast<std::size_t>(k / kCoarseStep)];
        if (s > bestScore) {
            bestScore = s;
            best = k;
        }
    }
    const int coarse = best;
    // A coarse winner of 384 is refined over 376 to 392, one of 0 only over 0 to 8, so the frame
    // stays inside the search window.
    const int from = std::max(coarse - kRefineSpan, 0);
    const int to = std::min(coarse + kRefineSpan, 2 * kTolerance);
    score(from, to - from + 1, 1);
    // The winner is scored again on the fine grid, because a coarse score comes from other sums
    // and cannot be compared with fine ones.
    bestScore = scores_[static_cast<std::size_t>(coarse - from)];
    for (int k = from; k <= to; ++k) {
        const double s = scores_[static_cast<std::size_t>(k - from)];
        if (s == kSilentScore) continue;
        if (s > bestScore) {
            bestScore = s;
            best = k;
        }
    }
    return best;
}

// Frames whose hop lies wholly before output 0 are summed without giving anything out, so the
// first call can loop several times: three such frames pass at hop 512.
int TimeStretcher::next(float* left, float* right) {
    while (position_ < outputFrames_) {
        // The rate maps the middle of the frame, not its start: at rate 2 and position 0 the
        // centre is 2048 and the nominal start 1024.
        const double centre = rate_ * static_cast<double>(position_ + kFrameLength / 2);
        const auto nominal = static_cast<std::int64_t>(std::llround(centre - kFrameLength / 2));
        source_(nominal - kTolerance, kSearchLength, searchLeft_.data(), searchRight_.data());
        const int c = chooseOffset();
        lastOffset_ = c;
        // The sums are a ring: sample i of the current frame is at (head_ + i) mod kFrameLength.
        const int toEnd = kFrameLength - head_;
        // The frame is added in two parts, up to the end of the ring and then from its beginning;
        // with head_ at 0 the second part is empty.
        stretchOverlapAdd(searchLeft_.data() + c, searchRight_.data() + c, window_.data(), toEnd, sumLeft_.data() + head_,
                          sumRight_.data() + head_, sumWindow_.data() + head_);
        stretchOverlapAdd(searchLeft_.data() + c + toEnd, searchRight_.data() + c + toEnd, window_.data() + toEnd, head_,
                          sumLeft_.data(), sumRight_.data(), sumWindow_.data());
        // a skips samples before output 0 and b cuts the last run at the requested length. At hop
        // 102 the first run comes at position -8: a is 8, b is 102, and 94 samples go out.
        const int a = static_cast<int>(std::max<std::int64_t>(0, -position_));
        const int b = static_cast<int>(std::min<std::int64_t>(hop_, outputFrames_ - position_));
        const int emitted = std::max(b - a, 0);
        if (emitted > 0) {
            const int at = (head_ + a) & kRingMask;
            const int first = std::min(emitted, kFrameLength - at);
            bool ok = stretchNormalise(sumLeft_.data() + at, sumRight_.data() + at, sumWindow_.data() + at, first, left, right);
            // The call stands before && so that it runs even after a fault in the first part; the
            // loop below reads its results.
            ok = stretchNormalise(sumLeft_.data(), sumRight_.data(), sumWindow_.data(), emitted - first, left + first,
                                  right + first) && ok;
            // The first fault in order of the samples says what went wrong.
            for (int i = 0; !ok && i < emitted; ++i) {
                // Written as a negated comparison so that a NaN window sum is caught as well.
                if (!(sumWindow_[static_cast<std::size_t>((at + i) & kRingMask)] > 0)) throw StudioError(kStretchJoinMessage);
                if (!std::isfinite(left[i]) || !std::isfinite(right[i])) throw StudioError(kStretchValueMessage);
            }
        }
        // The hop of sums just given out becomes the end of the next frame, which starts empty.
        for (int i = 0; i < hop_; ++i) {
            const auto slot = static_cast<std::size_t>((head_ + i) & kRingMask);
            sumLeft_[slot] = sumRight_[slot] = sumWindow_[slot] = 0.0f;
        }
        head_ = (head_ + hop_) & kRingMask;
        // This frame's search window becomes the previous one; the next frame reads into the other.
        std::swap(searchLeft_, previousSearchLeft_);
        std::swap(searchRight_, previousSearchRight_);
        // Valid only together with the swap above, since previousLeft() and previousRight() apply
        // it to the swapped buffers.
        previousOffset_ = c;
        hasPrevious_ = true;
        position_ += hop_;
        if (emitted > 0) return emitted;
    }
    return 0;
}

void renderTimeStretchedAudio(av::AudioFileReader& input, const std::filesystem::path& output,
                              std::optional<std::int64_t> expectedFrames, double rate,
                              dispatch::CancellationToken token) {
    const bool rateOK = std::isfinite(rate) && rate >= kAudioMinSpeed && rate <= kAudioMaxSpeed;
    if (!rateOK || input.format().channelCount != 2 || input.format().sampleRate != kAudioProcessingSampleRate)
        throw StudioError(kStretchFormatMessage);
    const std::int64_t frames = speedAdjustedFrameCount(input.frameCount(), expectedFrames, rate);
    // The stretcher's callback holds this reader by reference, so the reader has to outlive it.
    StereoWindowReader reader(input, token);
    TimeStretcher stretcher(rate, frames, [&](std::int64_t start, std::int64_t count, float* l, float* r) {
        reader.window(start, count, l, r);
    });
    av::AudioFileWriter writer(output.string(), av::AudioFileFormat{});
    // One hop is the most that next() writes in a call.
    std::vector<float> left(stretcher.hop()), right(stretcher.hop()), interleaved(2 * stretcher.hop());
    std::int64_t written = 0;
    while (true) {
        token.throwIfCancelled();
        const int n = stretcher.next(left.data(), right.data());
        if (n == 0) break;
        stretchInterleave(left.data(), right.data(), n, interleaved.data());
        writer.write(interleaved.data(), n);
        written += n;
    }
    writer.close();
    // Compared after closing, so a wrong length is reported even though the file has been written.
    if (written != frames) throw StudioError(kStretchLengthMessage);
    token.throwIfCancelled();
}

}  // namespace kavri
