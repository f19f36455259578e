#include "Masks/SubjectMaskEngine.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <memory>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnPersonSegmentation.hpp"
#include "Masks/MaskRaster.hpp"
#include "Platform/Dispatch/ThreadPool.hpp"
#include "Platform/Vision/ForegroundCut.hpp"
#include "Platform/Vision/MatteRefinement.hpp"

namespace kavri {

namespace {

constexpr double kMinimumCutShare = 0.01;
constexpr double kMaximumCutShare = 0.90;
// GrabCut's colour models need few pixels, and its cut costs more than in proportion to them: it
// runs on a copy of at most this many pixels, and the refinement moves the enlarged cut's edges
// onto the working picture's.
constexpr double kCutPixels = 30'000;
// Mean colours closer than this (8-bit levels) do not tell a subject from its surroundings.
constexpr double kMinimumColourDistance = 24;
// Neighbours closer than this (8-bit levels per channel) belong to the same smooth background.
constexpr int kBackgroundStep = 3;

double shareAtLeastHalf(const std::vector<std::uint8_t>& matte) {
    if (matte.empty()) return 0;
    return double(std::count_if(matte.begin(), matte.end(), [](std::uint8_t v) { return v >= 128; })) / double(matte.size());
}

OwnRGBA8 reduced(const OwnRGBA8& picture, int width, int height) {
    if (picture.width == width && picture.height == height) return picture;
    return {width, height,
            OwnImageResampling::resampleBytes(picture.bytes, picture.width, picture.height, 4, width, height,
                                              OwnImageResampling::Filter::triangle)};
}

// Whether the cut's foreground differs in mean colour from the rest: GrabCut keeps the whole
// rectangle of an even picture, which has no subject.
bool standsOut(const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& cut) {
    double sums[2][3] = {}, counts[2] = {};
    for (std::size_t i = 0; i < cut.size(); ++i) {
        const int side = cut[i] ? 1 : 0;
        counts[side] += 1;
        for (int c = 0; c < 3; ++c) sums[side][c] += rgb[i * 3 + c];
    }
    if (counts[0] == 0 || counts[1] == 0) return false;
    double distance = 0;
    for (int c = 0; c < 3; ++c) {
        const double d = sums[1][c] / counts[1] - sums[0][c] / counts[0];
        distance += d * d;
    }
    return std::sqrt(distance) >= kMinimumColourDistance;
}

// Bounds a cut to what is not background: the pixels joined to the picture's edge by smooth
// colour steps are dropped (a cut that spilled into the sky around a rocket keeps the rocket),
// holes the subject encloses are filled again, and only the largest part and parts of at least a
// quarter of its size stay.
void boundCut(const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& cut, int w, int h) {
    const std::vector<std::uint8_t> background = vision::edgeConnectedBackground(rgb, w, h, kBackgroundStep);
    std::vector<float> kept(cut.size(), 0.0f);
    for (std::size_t i = 0; i < cut.size(); ++i)
        if (cut[i] && (background.empty() || !background[i])) kept[i] = 1;

    // Holes: the parts of the rest that do not reach the picture's edge.
    std::vector<float> rest(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) rest[i] = 1.0f - kept[i];
    const vision::MatteRegions gaps = vision::matteRegions(rest, w, h);
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (const int g = gaps.labels[i]; g > 0) {
            const vision::MatteRegion& r = gaps.regions[std::size_t(g - 1)];
            if (r.minX > 0 && r.minY > 0 && r.maxX < w - 1 && r.maxY < h - 1) kept[i] = 1;
        }

    const vision::MatteRegions parts = vision::matteRegions(kept, w, h);
    std::size_t largest = 0;
    for (const vision::MatteRegion& r : parts.regions) largest = std::max(largest, r.area);
    for (std::size_t i = 0; i < cut.size(); ++i) {
        const int part = parts.labels[i];
        cut[i] = part > 0 && parts.regions[std::size_t(part - 1)].area * 4 >= largest ? 255 : 0;
    }
}

// The working picture reduced to the size GrabCut cuts at, as RGB bytes.
struct SmallPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

SmallPicture smallPicture(const OwnRGBA8& working) {
    const double s = std::min(1.0, std::sqrt(kCutPixels / (double(working.width) * double(working.height))));
    const int w = std::max(2, int(std::lround(working.width * s))), h = std::max(2, int(std::lround(working.height * s)));
    return {w, h, ownDropAlpha(reduced(working, w, h).bytes, w, h)};
}

// GrabCut of the middle of the small picture, bounded as above: 255 inside; empty where nothing
// stands out (or the cut was given up).
std::vector<std::uint8_t> smallCut(const SmallPicture& small, const std::atomic<bool>* stop) {
    const int w = small.width, h = small.height;
    const int mx = std::max(1, w / 10), my = std::max(1, h / 10);
    std::vector<std::uint8_t> cut = vision::grabCutForeground(small.rgb, w, h, mx, my, w - 2 * mx, h - 2 * my, 4, stop);
    if (cut.empty()) return {};
    boundCut(small.rgb, cut, w, h);
    if (!standsOut(small.rgb, cut)) return {};
    return cut;
}

// The small cut scaled back up to the working picture, its edges moved onto the picture's.
std::vector<std::uint8_t> enlargedCut(const std::vector<std::uint8_t>& cut, int w, int h, const OwnRGBA8& working) {
    if (cut.empty()) return {};
    std::vector<float> soft(cut.size());
    for (std::size_t i = 0; i < cut.size(); ++i) soft[i] = cut[i] ? 1.0f : 0.0f;
    std::vector<float> up = OwnImageResampling::resampleFloats(soft, w, h, working.width, working.height);
    const double enlargement = double(std::max(working.width, working.height)) / double(std::max(w, h));
    if (enlargement >= 1.5)
        vision::refineMatte(up, ownDropAlpha(working.bytes, working.width, working.height), working.width, working.height,
                            vision::matteRefinementRadius(enlargement));
    std::vector<std::uint8_t> matte(up.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, matte.size(), 65536), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i < r.end(); ++i) matte[i] = subjectMatteLevel(up[i]);
    });
    return matte;
}

// GrabCut is most of the time of a picture with nobody in it, on one core, while the people
// search keeps the others busy: once the detector has looked and found nobody sure, the cut is
// started beside the rest of the search on the shared pool, and given up between its rounds if
// someone is kept after all. Started at once beside the detector, it took a core from the search
// of every picture with someone sure in it (a fifth of the time of a 2560-pixel photograph of
// people on four cores, bench_StudioStoreSubjectMask). Whichever thread claims it first makes it;
// the search's thread otherwise waits for it, so a busy pool never holds it back.
class CutAhead {
public:
    explicit CutAhead(SmallPicture small) : small_(std::move(small)), result_(made_.get_future()) {}

    void make() {
        if (claimed_.exchange(true)) return;
        try {
            made_.set_value(smallCut(small_, &stop_));
        } catch (...) {
            made_.set_exception(std::current_exception());
        }
    }
    void giveUp() { stop_ = true; }
    bool givenUp() const { return stop_; }
    std::vector<std::uint8_t> cut() {
        make();
        return result_.get();
    }
    const SmallPicture& picture() const { return small_; }

private:
    const SmallPicture small_;
    std::atomic<bool> stop_{false}, claimed_{false};
    std::promise<std::vector<std::uint8_t>> made_;
    std::future<std::vector<std::uint8_t>> result_;
};

}  // namespace

SubjectMaskError::SubjectMaskError(Case c)
    : UserFacingError(c == Case::noSubject ? "피사체를 찾지 못했습니다. 브러시나 그라디언트로 영역을 직접 선택해 주세요."
                                           : "자동 선택용 마스크 이미지를 만들지 못했습니다."),
      case_(c) {}

SubjectMaskWorkingSize subjectMaskWorkingSize(int width, int height, int maxDimension) {
    const double target = std::clamp(maxDimension, 1024, 2048);
    const double s = target / double(std::max(width, height));
    if (s >= 1) return {width, height};
    return {std::max(int(std::floor(s * width)), 1), std::max(int(std::floor(s * height)), 1)};
}

OwnRGBA8 subjectMaskWorkingPicture(const OwnRGBA8& picture, int maxDimension) {
    const SubjectMaskWorkingSize size = subjectMaskWorkingSize(picture.width, picture.height, maxDimension);
    return reduced(picture, size.width, size.height);
}

SubjectMaskWorkingSize peopleDecisionSize(int width, int height, bool largerAsFrame) {
    if (height == kPeopleDecisionRows || (height > kPeopleDecisionRows && !largerAsFrame)) return {width, height};
    const int frameWidth = std::max(int(std::lround(double(width) * kPeopleDecisionRows / height)), 1);
    const SubjectMaskWorkingSize frame = subjectMaskWorkingSize(frameWidth, kPeopleDecisionRows, kPeopleDecisionSide);
    // A picture of more rows is decided at its frame, which is smaller.
    if (height > kPeopleDecisionRows) return frame;
    // A picture whose frame is analysed no larger (its working size already reduced) stays as it is.
    if (frame.width <= width || frame.height <= height) return {width, height};
    return frame;
}

OwnPersonMask subjectMaskPeople(OwnAIEngine& engine, const OwnRGBA8& working, const dispatch::CancellationToken& cancellation,
                                const std::function<void(bool)>& looked, const OwnPeopleRule& rule, bool largerAsFrame) {
    const int w = working.width, h = working.height;
    const SubjectMaskWorkingSize decided = peopleDecisionSize(w, h, largerAsFrame);
    const int dw = decided.width, dh = decided.height;
    if (dw == w && dh == h) return ownPersonMask(engine, working, cancellation, looked, nullptr, rule);
    // The frame of the picture, then its working size, as the video matte reduces a frame.
    const int frameWidth = std::max(int(std::lround(double(w) * kPeopleDecisionRows / h)), 1);
    const OwnRGBA8 frame = reduced(working, frameWidth, kPeopleDecisionRows);
    OwnPersonMask mask = ownPersonMask(engine, reduced(frame, dw, dh), cancellation, looked, nullptr, rule);
    cancellation.throwIfCancelled();
    std::vector<float> values = OwnImageResampling::resampleFloats(mask.values, dw, dh, w, h);
    for (float& v : values) v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    mask.width = w, mask.height = h, mask.values = std::move(values);
    const double sx = double(w) / dw, sy = double(h) / dh;
    const auto scaled = [&](OwnPersonBox& b) { b.x0 *= sx, b.x1 *= sx, b.y0 *= sy, b.y1 *= sy; };
    for (OwnPersonBox& b : mask.found) scaled(b);
    for (OwnPersonMask::Weighed& weighed : mask.weighed) scaled(weighed.box);
    return mask;
}

SubjectMaskEngine::SubjectMaskEngine(std::shared_ptr<OwnAIEngine> models) : models_(std::move(models)) {}

std::vector<std::uint8_t> SubjectMaskEngine::subjectMatte(const OwnRGBA8& working, const dispatch::CancellationToken& cancellation) {
    return matteOf(working, true, cancellation);
}

std::vector<std::uint8_t> SubjectMaskEngine::frameSubjectMatte(const OwnRGBA8& working, const dispatch::CancellationToken& cancellation) {
    return matteOf(working, false, cancellation);
}

std::vector<std::uint8_t> SubjectMaskEngine::matteOf(const OwnRGBA8& working, bool photo, const dispatch::CancellationToken& cancellation) {
    const auto ahead = std::make_shared<CutAhead>(smallPicture(working));
    OwnPersonMask people;
    try {
        // Someone surely in view is most often kept: the cut is then not needed, and is not started.
        // Otherwise it is made beside the rest of the search.
        const std::function<void(bool)> looked = [&](bool sure) {
            if (sure) ahead->giveUp();
            else dispatch::ThreadPool::shared().async([ahead] { ahead->make(); });
        };
        people = photo ? subjectMaskPeople(*models_, working, cancellation, looked) : ownPersonMask(*models_, working, cancellation, looked);
    } catch (...) {
        ahead->giveUp();
        throw;
    }
    if (people.people > 0) {
        ahead->giveUp();
        std::vector<std::uint8_t> matte(people.values.size());
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, matte.size(), 65536), [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t i = r.begin(); i < r.end(); ++i) matte[i] = subjectMatteLevel(people.values[i]);
        });
        return matte;
    }
    cancellation.throwIfCancelled();
    // A cut given up for someone who was then not kept is made again, from the start.
    const auto cutting = ahead->givenUp() ? std::make_shared<CutAhead>(smallPicture(working)) : ahead;
    const std::vector<std::uint8_t> matte = enlargedCut(cutting->cut(), cutting->picture().width, cutting->picture().height, working);
    cancellation.throwIfCancelled();
    const double share = shareAtLeastHalf(matte);
    if (share < kMinimumCutShare || share > kMaximumCutShare) throw SubjectMaskError(SubjectMaskError::Case::noSubject);
    return matte;
}

MaskComponent SubjectMaskEngine::generate(imaging::Bitmap picture, SubjectMaskSelection selection, int maxDimension,
                                          const dispatch::CancellationToken& cancellation) {
    cancellation.throwIfCancelled();
    OwnRGBA8 full;
    try {
        full = ownReadRGBA8(std::move(picture));
    } catch (const OwnAIError&) {
        throw SubjectMaskError(SubjectMaskError::Case::cannotRender);
    }
    const SubjectMaskWorkingSize size = subjectMaskWorkingSize(full.width, full.height, maxDimension);
    OwnRGBA8 working = size.width == full.width && size.height == full.height ? std::move(full) : subjectMaskWorkingPicture(full, maxDimension);
    cancellation.throwIfCancelled();
    std::vector<std::uint8_t> matte = subjectMatte(working, cancellation);
    cancellation.throwIfCancelled();
    if (selection == SubjectMaskSelection::background)
        for (std::uint8_t& v : matte) v = std::uint8_t(255 - v);
    MaskRaster raster = MaskRaster::fromMatte(matte, working.width, working.height, selection);
    cancellation.throwIfCancelled();
    MaskComponent c;
    c.tool = MaskTool::brush;
    c.operation = MaskOperation::add;
    c.radius = 0.05;
    c.hardness = 0.6;
    c.opacity = 1;
    c.raster = std::move(raster);
    c.label = Text(selection == SubjectMaskSelection::subject ? "피사체" : "배경");
    return c;
}

}  // namespace kavri
