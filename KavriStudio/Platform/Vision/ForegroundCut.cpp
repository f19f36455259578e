#include "Platform/Vision/VisionModuleParts.hpp"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Platform/Foundation/Log.hpp"

namespace kavri::vision::detail {

namespace {
constexpr std::uint64_t kCutSeed = 0x2545F4914F6CDD1DULL;
// A picture whose sides are both at least twice this is first cut halved; the cut at its own size
// then takes at most kRoundsAtFullSize rounds.
constexpr int kLeastHalvedSide = 48;
constexpr int kRoundsAtFullSize = 2;
}

std::vector<std::uint8_t> grabCutForeground(const std::vector<std::uint8_t>& rgb, int width, int height, int rectX, int rectY,
                                            int rectWidth, int rectHeight, int iterations, const std::atomic<bool>* stop) {
    if (width < 2 || height < 2 || rgb.size() != std::size_t(width) * height * 3 || rectX < 0 || rectY < 0 || rectWidth < 1 ||
        rectHeight < 1 || rectX + rectWidth > width || rectY + rectHeight > height)
        return {};
    cv::Mat picture(height, width, CV_8UC3, const_cast<std::uint8_t*>(rgb.data()));
    cv::Mat labels(height, width, CV_8UC1);
    // One round at a time, the colour models carried from round to round as GrabCut carries them
    // itself; a round that moves fewer than one pixel in kSettledShare has settled the cut.
    constexpr int kSettledShare = 1000;
    const cv::Rect rect(rectX, rectY, rectWidth, rectHeight);
    // The colour models start from k-means seeded by OpenCV's generator of the calling thread: from
    // a fixed state, a picture gets the same cut on whichever thread and however often it is cut.
    cv::RNG& generator = cv::theRNG();
    const std::uint64_t callersState = generator.state;
    const auto stopped = [&] { return stop && stop->load(); };
    // The rounds of a cut set up in `l`: false when given up before one of them.
    const auto rounds = [&](const cv::Mat& p, cv::Mat& l, const cv::Rect& r, cv::Mat& background, cv::Mat& foreground, int most) {
        cv::Mat before;
        for (int round = 0; round < std::max(most, 1); ++round) {
            if (stopped()) return false;
            if (round > 0) l.copyTo(before);
            cv::grabCut(p, l, r, background, foreground, 1, cv::GC_EVAL);
            if (round > 0) {
                const cv::Mat wasForeground = (before & 1) != 0, isForeground = (l & 1) != 0;
                if (std::size_t(cv::countNonZero(wasForeground != isForeground)) * kSettledShare < std::size_t(l.total())) break;
            }
        }
        return true;
    };
    // A cut of `p` set up from the rectangle `r`, from the generator's fixed state, and its rounds.
    const auto fromRectangle = [&](const cv::Mat& p, cv::Mat& l, const cv::Rect& r, cv::Mat& background, cv::Mat& foreground) {
        generator.state = kCutSeed;
        l.setTo(cv::GC_BGD);
        cv::grabCut(p, l, r, background, foreground, 0, cv::GC_INIT_WITH_RECT);
        return rounds(p, l, r, background, foreground, iterations);
    };
    try {
        // The colour models are set up from the rectangle first and every round then runs as one
        // evaluation: the same rounds as a first call that also cuts, with a point between the
        // set-up and the first cut where a cut no longer needed stops.
        if (stopped()) return {};
        cv::Mat background, foreground;
        bool done = true, fromHalf = false;
        if (width >= 2 * kLeastHalvedSide && height >= 2 * kLeastHalvedSide) {
            // A round costs more than in proportion to the pixels, and the first rounds from the
            // rectangle move most of the cut: they run on the picture halved, and the cut at its
            // size starts from their answer, the colour models learnt again from it.
            cv::Mat half, halfLabels(height / 2, width / 2, CV_8UC1);
            cv::resize(picture, half, halfLabels.size(), 0, 0, cv::INTER_AREA);
            const cv::Rect halfRect(rectX / 2, rectY / 2, std::max(1, rectWidth / 2), std::max(1, rectHeight / 2));
            done = fromRectangle(half, halfLabels, halfRect, background, foreground);
            if (done) {
                cv::Mat guess;
                cv::resize(halfLabels, guess, labels.size(), 0, 0, cv::INTER_NEAREST);
                labels.setTo(cv::GC_PR_BGD);
                labels.setTo(cv::GC_PR_FGD, (guess & 1) != 0);
                cv::Mat outside(labels.size(), CV_8UC1, cv::Scalar(255));
                outside(rect).setTo(0);
                labels.setTo(cv::GC_BGD, outside);
                // A halved cut without any foreground gives the models nothing to learn the
                // subject from: the cut is then made at its own size from the rectangle.
                fromHalf = cv::countNonZero(labels == cv::GC_PR_FGD) > 0;
            }
            if (fromHalf) {
                done = !stopped();
                if (done) {
                    cv::grabCut(picture, labels, rect, background, foreground, 0, cv::GC_INIT_WITH_MASK);
                    done = rounds(picture, labels, rect, background, foreground, kRoundsAtFullSize);
                }
            }
        }
        if (done && !fromHalf) done = fromRectangle(picture, labels, rect, background, foreground);
        generator.state = callersState;
        if (!done) return {};
    } catch (const cv::Exception& e) {
        generator.state = callersState;
        logError("vision", std::string("GrabCut failed: ") + e.what());
        return {};
    }
    std::vector<std::uint8_t> mask(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = labels.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x)
            mask[std::size_t(y) * width + x] = (row[x] == cv::GC_FGD || row[x] == cv::GC_PR_FGD) ? 255 : 0;
    }
    return mask;
}

std::vector<std::uint8_t> edgeConnectedBackground(const std::vector<std::uint8_t>& rgb, int width, int height, int tolerance) {
    if (width < 1 || height < 1 || rgb.size() != std::size_t(width) * height * 3) return {};
    cv::Mat picture(height, width, CV_8UC3, const_cast<std::uint8_t*>(rgb.data()));
    cv::Mat smooth;
    cv::GaussianBlur(picture, smooth, cv::Size(3, 3), 0);
    // floodFill's mask is one pixel larger on every side; filled pixels become 255.
    cv::Mat mask(height + 2, width + 2, CV_8U, cv::Scalar(0));
    const cv::Scalar step(tolerance, tolerance, tolerance);
    const int flags = 8 | cv::FLOODFILL_MASK_ONLY | (255 << 8);
    auto seed = [&](int x, int y) {
        if (mask.at<std::uint8_t>(y + 1, x + 1) == 0) cv::floodFill(smooth, mask, cv::Point(x, y), cv::Scalar(), nullptr, step, step, flags);
    };
    try {
        for (int x = 0; x < width; ++x) seed(x, 0), seed(x, height - 1);
        for (int y = 0; y < height; ++y) seed(0, y), seed(width - 1, y);
    } catch (const cv::Exception& e) {
        logError("vision", std::string("background fill failed: ") + e.what());
        return {};
    }
    std::vector<std::uint8_t> background(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) std::copy_n(mask.ptr<std::uint8_t>(y + 1) + 1, width, &background[std::size_t(y) * width]);
    return background;
}

}  // namespace kavri::vision::detail
