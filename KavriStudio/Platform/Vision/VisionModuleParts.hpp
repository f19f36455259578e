#pragma once

// Inside the vision module: the functions its table holds (VisionLibrary.hpp says what each does).

#include "Platform/Vision/OnnxGraph.hpp"
#include "Platform/Vision/VisionLibrary.hpp"

namespace kavri::vision::detail {

std::vector<FaceObservation> detectFaces(const std::string& modelPath, const imaging::Bitmap& picture,
                                         const FaceDetectionOptions& options);
std::vector<std::uint8_t> grabCutForeground(const std::vector<std::uint8_t>& rgb, int width, int height, int rectX, int rectY,
                                            int rectWidth, int rectHeight, int iterations, const std::atomic<bool>* stop);
std::vector<std::uint8_t> edgeConnectedBackground(const std::vector<std::uint8_t>& rgb, int width, int height, int tolerance);
void refineMatte(std::vector<float>& matte, const std::vector<std::uint8_t>& rgb, int width, int height, int radius);
MatteRegions matteRegions(const std::vector<float>& values, int width, int height, float threshold);
// ModelError invalid, before either engine sees it, when OnnxGraphRecord finds the bytes malformed.
std::unique_ptr<NetworkRun> readNetwork(const std::uint8_t* bytes, std::size_t size, const std::string& where, bool general);
// The engines readNetwork chooses between: XNNPACK's kernels where they take every operator of
// the graph read from those bytes (null where they do not), OpenCV's DNN module for any graph it reads.
std::unique_ptr<NetworkRun> readXnnpackNetwork(std::shared_ptr<const OnnxGraphRecord> graph, const std::uint8_t* bytes,
                                               std::size_t size, const std::string& where);
std::unique_ptr<NetworkRun> readOpenCvNetwork(const std::uint8_t* bytes, std::size_t size, const std::string& where);
std::unique_ptr<TrackerRun> startTracker(TrackerModel model, const imaging::Bitmap& firstFrame,
                                         const std::array<Point, 4>& corners, BoxUse use);

}  // namespace kavri::vision::detail
