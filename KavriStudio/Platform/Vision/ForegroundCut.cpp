#include "Platform/Vision/ForegroundCut.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Platform/Foundation/Log.hpp"

namespace kavri::vision {

std::vector<std::uint8_t> grabCutForeground(const std::vector<std::uint8_t>& rgb, int width, int height, int rectX, int rectY,
                                            int rectWidth, int rectHeight, int iterations) {
    if (width < 2 || height < 2 || rgb.size() != std::size_t(width) * height * 3 || rectX < 0 || rectY < 0 || rectWidth < 1 ||
        rectHeight < 1 || rectX + rectWidth > width || rectY + rectHeight > height)
        return {};
    cv::Mat picture(height, width, CV_8UC3, const_cast<std::uint8_t*>(rgb.data()));
    cv::Mat labels(height, width, CV_8UC1, cv::Scalar(cv::GC_BGD));
    cv::Mat background, foreground;
    try {
        cv::grabCut(picture, labels, cv::Rect(rectX, rectY, rectWidth, rectHeight), background, foreground, iterations,
                    cv::GC_INIT_WITH_RECT);
    } catch (const cv::Exception& e) {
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

}  // namespace kavri::vision
