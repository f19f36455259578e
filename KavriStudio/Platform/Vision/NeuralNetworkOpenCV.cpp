#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/dnn.hpp>

#include <memory>
#include <vector>

#include <tbb/task_arena.h>

#include "Platform/Foundation/Log.hpp"
#include "Platform/Vision/NetworkCopies.hpp"
#include "Platform/Vision/VisionModuleParts.hpp"

namespace kavri::vision::detail {

namespace {

// ModelError invalid when the bytes do not read as a network.
cv::dnn::Net readOpenCvNet(const std::vector<char>& bytes, const std::string& where) {
    try {
        cv::dnn::Net net = cv::dnn::readNetFromONNX(bytes.data(), bytes.size());
        if (net.empty()) throw ModelError(ModelError::Kind::invalid, where + ": empty network");
        net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        return net;
    } catch (const cv::Exception& e) {
        throw ModelError(ModelError::Kind::invalid, where + ": " + e.what());
    } catch (const std::exception& e) {
        // The importer's own containers refuse sizes a file states (std::length_error, std::bad_alloc).
        throw ModelError(ModelError::Kind::invalid, where + ": " + e.what());
    }
}

class OpenCvNetwork final : public NetworkRun {
public:
    OpenCvNetwork(cv::dnn::Net net, std::vector<char> bytes, std::string where)
        : bytes_(std::move(bytes)), where_(std::move(where)), copies_(std::make_unique<cv::dnn::Net>(std::move(net))) {}

    std::map<std::string, Tensor> run(const std::map<std::string, Tensor>& inputs,
                                      const std::vector<std::string>& outputNames) override {
        Copies::Held copy(copies_, [&] { return another(); });
        // The pass is shared out among the cores while the copy is held: isolated, the thread
        // waiting for its parts takes no other task meanwhile (one that could wait for a copy).
        return tbb::this_task_arena::isolate([&] { return pass(*copy, inputs, outputNames); });
    }

    std::vector<std::string> outputNames() override {
        Copies::Held copy(copies_, [&] { return another(); });
        return (*copy).getUnconnectedOutLayersNames();
    }

private:
    using Copies = NetworkCopies<cv::dnn::Net>;

    std::unique_ptr<cv::dnn::Net> another() const { return std::make_unique<cv::dnn::Net>(readOpenCvNet(bytes_, where_)); }

    static std::map<std::string, Tensor> pass(cv::dnn::Net& net, const std::map<std::string, Tensor>& inputs,
                                              const std::vector<std::string>& outputNames) {
        try {
            for (const auto& [name, tensor] : inputs) {
                if (tensor.elementCount() == 0 || tensor.elementCount() != tensor.values.size())
                    throw ModelError(ModelError::Kind::invalid, "input " + name + " does not fill its shape");
                cv::Mat blob(int(tensor.shape.size()), tensor.shape.data(), CV_32F, const_cast<float*>(tensor.values.data()));
                net.setInput(blob.clone(), name);
            }
            std::vector<cv::Mat> blobs;
            net.forward(blobs, outputNames);
            std::map<std::string, Tensor> result;
            for (std::size_t i = 0; i < outputNames.size() && i < blobs.size(); ++i) {
                cv::Mat m = blobs[i].isContinuous() ? blobs[i] : blobs[i].clone();
                if (m.depth() != CV_32F) m.convertTo(m, CV_32F);
                Tensor t;
                for (int d = 0; d < m.dims; ++d) t.shape.push_back(m.size[d]);
                t.values.assign(m.ptr<float>(), m.ptr<float>() + m.total() * m.channels());
                result[outputNames[i]] = std::move(t);
            }
            if (result.size() != outputNames.size()) throw ModelError(ModelError::Kind::invalid, "missing outputs");
            return result;
        } catch (const cv::Exception& e) {
            logError("vision", std::string("model pass failed: ") + e.what());
            throw ModelError(ModelError::Kind::invalid, e.what());
        }
    }

    const std::vector<char> bytes_;  // the model's file, read again for each further copy
    const std::string where_;
    Copies copies_;
};

}  // namespace

std::unique_ptr<NetworkRun> readNetwork(const std::uint8_t* bytes, std::size_t size, const std::string& where, bool general) {
    // A graph beyond what our reader takes may still be one OpenCV reads; a malformed file is
    // given to neither engine (OpenCV's importer trusts the sizes a file states).
    std::shared_ptr<const OnnxGraphRecord> graph;
    try {
        graph = std::make_shared<const OnnxGraphRecord>(OnnxGraphRecord::parse(bytes, size));
    } catch (const OnnxGraphMalformed& e) {
        throw ModelError(ModelError::Kind::invalid, where + ": malformed model file: " + e.what());
    } catch (const OnnxGraphError&) {
    }
    if (graph && !general)
        if (std::unique_ptr<NetworkRun> fast = readXnnpackNetwork(std::move(graph), bytes, size, where)) return fast;
    return readOpenCvNetwork(bytes, size, where);
}

std::unique_ptr<NetworkRun> readOpenCvNetwork(const std::uint8_t* bytes, std::size_t size, const std::string& where) {
    // Refusals reach the caller as ModelError (and our log); OpenCV's own log would repeat them.
    static const bool quiet = (cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT), true);
    (void)quiet;
    std::vector<char> file(reinterpret_cast<const char*>(bytes), reinterpret_cast<const char*>(bytes) + size);
    cv::dnn::Net net = readOpenCvNet(file, where);
    return std::make_unique<OpenCvNetwork>(std::move(net), std::move(file), where);
}

}  // namespace kavri::vision::detail
