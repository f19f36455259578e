#pragma once
// A convolution of one group (every output channel reads every input channel), for the fast
// runner's plans: images with their channels last, the kernel's taps reached through a table of
// pointers made once, since a plan's values never move. Each output is the bias, then every
// tap's channels added in order by fused multiply-adds, clamped to [lo, hi]: the sums the
// library's kernels form, in their order, so the two give the same bits.

#include <cstddef>
#include <vector>

namespace kavri::vision::detail {

struct DenseConvolutionShape {
    std::size_t batch = 1, height = 1, width = 1, channels = 1;  // the input
    std::size_t outputs = 1, outHeight = 1, outWidth = 1;
    std::size_t kernelHeight = 1, kernelWidth = 1;
    std::size_t strideY = 1, strideX = 1, dilationY = 1, dilationX = 1;
    std::size_t top = 0, left = 0;  // the padding before the first row and column
};

class DenseConvolution {
public:
    // Whether the processor runs the kernel (256-bit vectors with fused multiply-add).
    static bool available();

    // `weights`: outputs × kernel rows × kernel columns × channels; `bias`: one per output. The
    // input and output are read and written where they lie, channels last.
    DenseConvolution(const DenseConvolutionShape& shape, const float* weights, const float* bias, float lo, float hi,
                     const float* input, float* output);

    // The outputs, on all cores.
    void run() const;

private:
    DenseConvolutionShape shape_;
    std::size_t taps_ = 1, columns_ = 16, blocks_ = 0, rowBlocks_ = 0, packedBlock_ = 0;
    float lo_, hi_;
    std::vector<float> packed_;           // per block of 16 outputs (8 for a narrow one): their biases, then each tap's channels × 16 (8)
    std::vector<float> zero_;             // the padding: a pixel of zeros
    std::vector<const float*> pointers_;  // per block of 4 output pixels, per tap, the 4 pixels' channels
    float* output_;
};

}  // namespace kavri::vision::detail
