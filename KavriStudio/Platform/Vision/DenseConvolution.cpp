/*
 * Convolves batches of channel-last float pictures on the CPU, adding a bias to each output
 * channel and clamping the sums to lo…hi. The constructor does the preparation once: it repacks
 * weights and biases into the order the kernels read them, and tabulates for each output pixel and
 * tap the address of the input pixel it needs. run() then walks those tables in parallel and hands
 * small tiles of pixels × channels to the AVX2/FMA kernels. The input and output addresses are
 * fixed at construction, so both buffers must stay in place for as long as run() is called. Since
 * the kernels use AVX2 and FMA instructions, available() has to be true before run().
 */
#include "Platform/Vision/DenseConvolution.hpp"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include <tbb/blocked_range.h>
#include <tbb/blocked_range2d.h>
#include <tbb/parallel_for.h>

#include "Platform/Vision/ParallelLoopsForKernels.hpp"

namespace kavri::vision::detail {

namespace {

// The kernels are unrolled by hand for these sizes, and the pointer table and the packed weights
// are laid out by them, so a change here needs the kernels rewritten too.
constexpr std::size_t kRows = 4;      // output pixels a kernel call forms
constexpr std::size_t kColumns = 16;  // output channels a kernel call forms
// A convolution of at most eight outputs forms eight pixels × eight channels a call instead,
// from two blocks of four pixels: no lanes are spent on channels it does not have.
constexpr std::size_t kNarrowColumns = 8;

// Four output pixels × sixteen channels: the biases, then for each tap each channel's value of
// the four pixels times its sixteen weights, added by fused multiply-adds; clamped and stored
// for the first `rows` pixels and `columns` channels. `a` holds the four pixels' pointers per tap.
__attribute__((target("avx2,fma"))) void kernel4x16(std::size_t rows, std::size_t columns, std::size_t channels, std::size_t taps,
                                                    const float* const* a, const float* w, float* c, std::size_t stride, float lo,
                                                    float hi) {
    // A packed block begins with its biases, so the sums start from them and need no separate
    // addition at the end.
    __m256 c00 = _mm256_loadu_ps(w), c01 = _mm256_loadu_ps(w + 8);
    __m256 c10 = c00, c11 = c01, c20 = c00, c21 = c01, c30 = c00, c31 = c01;
    w += kColumns;
    // w runs on through taps and channels without being reset, which works because the constructor
    // packs the weights in just this order; a moves on by four pointers per tap.
    for (std::size_t t = 0; t < taps; ++t, a += kRows) {
        const float *a0 = a[0], *a1 = a[1], *a2 = a[2], *a3 = a[3];
        for (std::size_t k = 0; k < channels; ++k, w += kColumns) {
            const __m256 b0 = _mm256_loadu_ps(w), b1 = _mm256_loadu_ps(w + 8);
            __m256 v = _mm256_broadcast_ss(a0 + k);
            c00 = _mm256_fmadd_ps(v, b0, c00);
            c01 = _mm256_fmadd_ps(v, b1, c01);
            v = _mm256_broadcast_ss(a1 + k);
            c10 = _mm256_fmadd_ps(v, b0, c10);
            c11 = _mm256_fmadd_ps(v, b1, c11);
            v = _mm256_broadcast_ss(a2 + k);
            c20 = _mm256_fmadd_ps(v, b0, c20);
            c21 = _mm256_fmadd_ps(v, b1, c21);
            v = _mm256_broadcast_ss(a3 + k);
            c30 = _mm256_fmadd_ps(v, b0, c30);
            c31 = _mm256_fmadd_ps(v, b1, c31);
        }
    }
    // The limits apply to the finished sums, not to partial ones. With max taken first and the
    // limit as second operand, a NaN sum is stored as lo.
    const __m256 low = _mm256_set1_ps(lo), high = _mm256_set1_ps(hi);
    __m256 out[2 * kRows] = {c00, c01, c10, c11, c20, c21, c30, c31};
    for (__m256& v : out) v = _mm256_min_ps(_mm256_max_ps(v, low), high);
    for (std::size_t i = 0; i < rows; ++i, c += stride) {
        if (columns == kColumns) {
            _mm256_storeu_ps(c, out[2 * i]);
            _mm256_storeu_ps(c + 8, out[2 * i + 1]);
        } else {
            // A full store here would spill into the next pixel's first channels, which another
            // task may be writing, or past the end of the output. With 20 outputs the second block
            // stores 4 floats a pixel through this buffer.
            alignas(32) float line[kColumns];
            _mm256_store_ps(line, out[2 * i]);
            _mm256_store_ps(line + 8, out[2 * i + 1]);
            std::memcpy(c, line, columns * sizeof(float));
        }
    }
}

// Eight output pixels (the blocks `a` and `b` of four) × eight channels, as kernel4x16 forms them.
__attribute__((target("avx2,fma"))) void kernel8x8(std::size_t rows, std::size_t columns, std::size_t channels, std::size_t taps,
                                                   const float* const* a, const float* const* b, const float* w, float* c,
                                                   std::size_t stride, float lo, float hi) {
    // Eight channels fit one register, so each pixel needs a single sum, and one load of weights
    // serves all eight pixels.
    __m256 c0 = _mm256_loadu_ps(w), c1 = c0, c2 = c0, c3 = c0, c4 = c0, c5 = c0, c6 = c0, c7 = c0;
    w += kNarrowColumns;
    for (std::size_t t = 0; t < taps; ++t, a += kRows, b += kRows) {
        const float *a0 = a[0], *a1 = a[1], *a2 = a[2], *a3 = a[3], *a4 = b[0], *a5 = b[1], *a6 = b[2], *a7 = b[3];
        for (std::size_t k = 0; k < channels; ++k, w += kNarrowColumns) {
            const __m256 weights = _mm256_loadu_ps(w);
            c0 = _mm256_fmadd_ps(_mm256_broadcast_ss(a0 + k), weights, c0);
            c1 = _mm256_fmadd_ps(_mm256_broadcast_ss(a1 + k), weights, c1);
            c2 = _mm256_fmadd_ps(_mm256_broadcast_ss(a2 + k), weights, c2);
            c3 = _mm256_fmadd_ps(_mm256_broadcast_ss(a3 + k), weights, c3);
            c4 = _mm256_fmadd_ps(_mm256_broadcast_ss(a4 + k), weights, c4);
            c5 = _mm256_fmadd_ps(_mm256_broadcast_ss(a5 + k), weights, c5);
            c6 = _mm256_fmadd_ps(_mm256_broadcast_ss(a6 + k), weights, c6);
            c7 = _mm256_fmadd_ps(_mm256_broadcast_ss(a7 + k), weights, c7);
        }
    }
    const __m256 low = _mm256_set1_ps(lo), high = _mm256_set1_ps(hi);
    __m256 out[2 * kRows] = {c0, c1, c2, c3, c4, c5, c6, c7};
    for (std::size_t i = 0; i < rows; ++i, c += stride) {
        const __m256 v = _mm256_min_ps(_mm256_max_ps(out[i], low), high);
        if (columns == kNarrowColumns) {
            _mm256_storeu_ps(c, v);
        } else {
            alignas(32) float line[kNarrowColumns];
            _mm256_store_ps(line, v);
            std::memcpy(c, line, columns * sizeof(float));
        }
    }
}

}  // namespace

// Asked of the processor on the first call and remembered; the initialisation of a local static is
// thread-safe.
bool DenseConvolution::available() {
    static const bool ok = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return ok;
}

// Expects weights ordered by output, kernel row, kernel column and input channel. Weights and
// biases are copied and may be released afterwards, whereas input and output are kept as
// addresses; the input's values are read in run(), so new data can be put in the same buffer
// between runs.
DenseConvolution::DenseConvolution(const DenseConvolutionShape& shape, const float* weights, const float* bias, float lo, float hi,
                                   const float* input, float* output)
    : shape_(shape), lo_(lo), hi_(hi), output_(output) {
    const DenseConvolutionShape& s = shape_;
    taps_ = s.kernelHeight * s.kernelWidth;
    // Up to eight outputs give exactly one narrow block, which run() relies on when it passes the
    // start of packed_. Twenty outputs give two blocks of sixteen columns.
    columns_ = s.outputs <= kNarrowColumns ? kNarrowColumns : kColumns;
    blocks_ = (s.outputs + columns_ - 1) / columns_;
    packedBlock_ = columns_ + taps_ * s.channels * columns_;
    // Columns beyond the last output keep zero weights, so the kernels can compute them harmlessly
    // and leave them unstored.
    packed_.assign(blocks_ * packedBlock_, 0.0f);
    for (std::size_t b = 0; b < blocks_; ++b) {
        float* p = &packed_[b * packedBlock_];
        for (std::size_t j = 0; j < columns_ && b * columns_ + j < s.outputs; ++j) {
            const std::size_t o = b * columns_ + j;
            p[j] = bias[o];
            // Moves the output channel from the outermost place to the innermost, so that one load
            // fetches a weight for all columns. With 9 taps, 3 channels and 16 columns, output 5,
            // tap 1, channel 2 goes from index 140 to 16 + 5 × 16 + 5 = 101.
            for (std::size_t t = 0; t < taps_; ++t)
                for (std::size_t k = 0; k < s.channels; ++k) p[columns_ + (t * s.channels + k) * columns_ + j] = weights[(o * taps_ + t) * s.channels + k];
        }
    }
    // Taps that fall in the padding read this row of zeros, which spares the kernels a border
    // test. The pointer table holds its address, so it must not be reallocated later.
    zero_.assign(s.channels, 0.0f);
    const std::size_t pixels = s.batch * s.outHeight * s.outWidth;
    rowBlocks_ = (pixels + kRows - 1) / kRows;
    pointers_.resize(rowBlocks_ * taps_ * kRows);
    for (std::size_t m = 0; m < rowBlocks_; ++m)
        for (std::size_t r = 0; r < kRows; ++r) {
            // A block's missing pixels repeat its last one; only the pixels there are are stored.
            const std::size_t pixel = std::min(m * kRows + r, pixels - 1);
            // With 4 rows of 5 output pixels, pixel 27 is picture 1, row 1, column 2.
            const std::size_t n = pixel / (s.outHeight * s.outWidth), oy = pixel / s.outWidth % s.outHeight, ox = pixel % s.outWidth;
            for (std::size_t ky = 0; ky < s.kernelHeight; ++ky)
                for (std::size_t kx = 0; kx < s.kernelWidth; ++kx) {
                    // Signed arithmetic, because padding puts the first taps before the picture:
                    // row 0 with top = 1 gives −1, which unsigned numbers would wrap round.
                    const std::ptrdiff_t iy = std::ptrdiff_t(oy * s.strideY + ky * s.dilationY) - std::ptrdiff_t(s.top);
                    const std::ptrdiff_t ix = std::ptrdiff_t(ox * s.strideX + kx * s.dilationX) - std::ptrdiff_t(s.left);
                    const bool inside = iy >= 0 && ix >= 0 && iy < std::ptrdiff_t(s.height) && ix < std::ptrdiff_t(s.width);
                    // Ordered by block, then tap, then the four pixels side by side, as the
                    // kernels step through it.
                    pointers_[(m * taps_ + ky * s.kernelWidth + kx) * kRows + r] =
                        inside ? input + ((n * s.height + std::size_t(iy)) * s.width + std::size_t(ix)) * s.channels : zero_.data();
                }
        }
}

// Tasks write separate pixels or channels of the output, so they need no lock.
void DenseConvolution::run() const {
    const std::size_t pixels = shape_.batch * shape_.outHeight * shape_.outWidth;
    if (columns_ == kNarrowColumns) {
        // Pairs of blocks of four pixels; a last block alone is paired with itself, its copy's sums not stored.
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, (rowBlocks_ + 1) / 2), [&](const tbb::blocked_range<std::size_t>& r) {
            DenormalsOff off;
            for (std::size_t q = r.begin(); q < r.end(); ++q) {
                // With 18 pixels there are 5 blocks and 3 pairs; the last pair has m = 4 and
                // second = 4, and 2 rows are stored.
                const std::size_t m = 2 * q, second = std::min(m + 1, rowBlocks_ - 1);
                kernel8x8(std::min(2 * kRows, pixels - m * kRows), shape_.outputs, shape_.channels, taps_, &pointers_[m * taps_ * kRows],
                          &pointers_[second * taps_ * kRows], packed_.data(), output_ + m * kRows * shape_.outputs, shape_.outputs, lo_, hi_);
            }
        });
        return;
    }
    // Splitting over channel blocks as well as pixels leaves work to share when there are few
    // pixels but many outputs.
    tbb::parallel_for(tbb::blocked_range2d<std::size_t>(0, rowBlocks_, 0, blocks_), [&](const tbb::blocked_range2d<std::size_t>& r) {
        // As the library's kernels run.
        DenormalsOff off;
        // Each block's weights kept at hand while the pixels pass under them.
        for (std::size_t b = r.cols().begin(); b < r.cols().end(); ++b)
            for (std::size_t m = r.rows().begin(); m < r.rows().end(); ++m)
                kernel4x16(std::min(kRows, pixels - m * kRows), std::min(kColumns, shape_.outputs - b * kColumns), shape_.channels, taps_,
                           &pointers_[m * taps_ * kRows], &packed_[b * packedBlock_], output_ + m * kRows * shape_.outputs + b * kColumns,
                           shape_.outputs, lo_, hi_);
    });
}

}  // namespace kavri::vision::detail
