#pragma once

// The picture analysis done with OpenCV and dlib. Those libraries and the ones they bring
// (protobuf, BLAS, LAPACK, OpenMP …) cost a large share of the application's start, so they live
// in a module of their own (libkavri_vision.so beside the platform library), loaded the first time
// a picture is analysed; the static (fuzz) build links them in.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/ModuleLoader.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Vision/FaceLandmarks.hpp"
#include "Platform/Vision/MatteRefinement.hpp"
#include "Platform/Vision/NeuralNetwork.hpp"
#include "Platform/Vision/PlanarTracker.hpp"

namespace kavri::vision::detail {

// A network read by the module; run and outputNames as NeuralNetwork's (passes may be started at once).
class NetworkRun {
public:
    virtual ~NetworkRun() = default;
    virtual std::map<std::string, Tensor> run(const std::map<std::string, Tensor>& inputs,
                                              const std::vector<std::string>& outputNames) = 0;
    virtual std::vector<std::string> outputNames() = 0;
};

// One region followed through frames; what PlanarTracker's functions of the same names do.
class TrackerRun {
public:
    virtual ~TrackerRun() = default;
    virtual TrackerObservation firstObservation() const = 0;
    virtual std::optional<TrackerObservation> track(const imaging::Bitmap& frame) = 0;
    virtual void narrowTo(const std::vector<Point>& outline) = 0;
    virtual double blurredBy() = 0;
};

// The module's entry points; each does what the public function of the same name does.
struct VisionLibrary {
    std::vector<FaceObservation> (*detectFaces)(const std::string& modelPath, const imaging::Bitmap& picture,
                                                const FaceDetectionOptions& options);
    std::vector<std::uint8_t> (*grabCutForeground)(const std::vector<std::uint8_t>& rgb, int width, int height, int rectX,
                                                   int rectY, int rectWidth, int rectHeight, int iterations,
                                                   const std::atomic<bool>* stop);
    std::vector<std::uint8_t> (*edgeConnectedBackground)(const std::vector<std::uint8_t>& rgb, int width, int height,
                                                         int tolerance);
    void (*refineMatte)(std::vector<float>& matte, const std::vector<std::uint8_t>& rgb, int width, int height, int radius);
    MatteRegions (*matteRegions)(const std::vector<float>& values, int width, int height, float threshold);
    // An ONNX network from its bytes (digest checked already), on OpenCV's module alone when
    // `general`; ModelError invalid when it does not read.
    std::unique_ptr<NetworkRun> (*readNetwork)(const std::uint8_t* bytes, std::size_t size, const std::string& where, bool general);
    std::unique_ptr<TrackerRun> (*startTracker)(TrackerModel model, const imaging::Bitmap& firstFrame,
                                                const std::array<Point, 4>& corners, BoxUse use);
};

// Loads the module on the first call (any thread); StudioError when it cannot be loaded.
const VisionLibrary& visionLibrary();

}  // namespace kavri::vision::detail

// The module's one exported symbol (weak in the shared build: see ModuleLoader.hpp).
extern "C" KAVRI_MODULE_ENTRY_POINT const kavri::vision::detail::VisionLibrary* kavriVisionLibrary();
