#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/dnn.hpp>

#include <mutex>

#include <tbb/task_arena.h>

#include "Platform/Foundation/Log.hpp"
#include "Platform/Vision/VisionModuleParts.hpp"

namespace kavri::vision::detail {

namespace {

class OpenCvNetwork final : public NetworkRun {
public:
    explicit OpenCvNetwork(cv::dnn::Net net) : net_(std::move(net)) {}

    std::map<std::string, Tensor> run(const std::map<std::string, Tensor>& inputs,
                                      const std::vector<std::string>& outputNames) override {
        std::lock_guard lock(mutex_);
        // The pass is shared out among the cores while the lock is held: isolated, the thread waiting
        // for its parts takes no other task meanwhile (one that would ask for this network again).
        return tbb::this_task_arena::isolate([&] { return locked(inputs, outputNames); });
    }

    std::vector<std::string> outputNames() override {
        std::lock_guard lock(mutex_);
        return net_.getUnconnectedOutLayersNames();
    }

private:
    std::map<std::string, Tensor> locked(const std::map<std::string, Tensor>& inputs, const std::vector<std::string>& outputNames) {
        try {
            for (const auto& [name, tensor] : inputs) {
                if (tensor.elementCount() == 0 || tensor.elementCount() != tensor.values.size())
                    throw ModelError(ModelError::Kind::invalid, "input " + name + " does not fill its shape");
                cv::Mat blob(int(tensor.shape.size()), tensor.shape.data(), CV_32F, const_cast<float*>(tensor.values.data()));
                net_.setInput(blob.clone(), name);
            }
            std::vector<cv::Mat> blobs;
            net_.forward(blobs, outputNames);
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

    cv::dnn::Net net_;  // keeps intermediate blobs: one pass at a time
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<NetworkRun> readNetwork(const std::uint8_t* bytes, std::size_t size, const std::string& where) {
    // Refusals reach the caller as ModelError (and our log); OpenCV's own log would repeat them.
    static const bool quiet = (cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT), true);
    (void)quiet;
    try {
        cv::dnn::Net net = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(bytes), size);
        if (net.empty()) throw ModelError(ModelError::Kind::invalid, where + ": empty network");
        net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        return std::make_unique<OpenCvNetwork>(std::move(net));
    } catch (const cv::Exception& e) {
        throw ModelError(ModelError::Kind::invalid, where + ": " + e.what());
    }
}

}  // namespace kavri::vision::detail
