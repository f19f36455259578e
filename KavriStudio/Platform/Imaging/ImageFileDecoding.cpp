#include "Platform/Imaging/ImageFileDecoding.hpp"

#include <sys/mman.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <type_traits>

#include "Platform/Foundation/HalfFloat.hpp"
#include "Platform/Imaging/GeometryFilters.hpp"
#include "Platform/Imaging/ImageNode.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

namespace kavri::imaging::detail {

namespace {

// Rows converted per band: enough for every core to take a share, small beside the result.
constexpr int kBandRows = 64;
// Threads converting bands at full size (the reading one among them): a few keep up with the
// decoder, and more would only spin between its bands. Shrinking takes every core.
constexpr int kConvertingThreads = 4;

#if defined(__x86_64__) && defined(__GNUC__)
// One pixel of 8-bit RGB as opaque working RGBA. Each code's table entry holds its share of the
// three outputs (its curve value times its column of the matrix, alpha 1 in the red entry), so a
// pixel is (red + green) + blue: the same products added in the scalar order, hence the bits of
// the scalar conversion. Fillers are -0, which adds nothing to any value, -0 included.
[[gnu::target("avx,f16c")]] inline __m128 shareSum(const float* shares, const std::uint8_t* p) {
    return _mm_add_ps(_mm_add_ps(_mm_loadu_ps(shares + size_t(p[0]) * 4), _mm_loadu_ps(shares + (256 + size_t(p[1])) * 4)),
                      _mm_loadu_ps(shares + (512 + size_t(p[2])) * 4));
}

// n pixels to working values, each rounded to half and back (the values a half-float result of
// them holds), two pixels at a time.
[[gnu::target("avx,f16c")]] void opaqueRGB8ThroughHalfF16C(const std::uint8_t* src, int n, const float* shares, float* out) {
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const std::uint8_t* p = src + size_t(i) * 3;
        __m256 two = _mm256_insertf128_ps(_mm256_castps128_ps256(shareSum(shares, p)), shareSum(shares, p + 3), 1);
        _mm256_storeu_ps(out + size_t(i) * 4, _mm256_cvtph_ps(_mm256_cvtps_ph(two, _MM_FROUND_TO_NEAREST_INT)));
    }
    if (i < n) _mm_storeu_ps(out + size_t(i) * 4, _mm_cvtph_ps(_mm_cvtps_ph(shareSum(shares, src + size_t(i) * 3), _MM_FROUND_TO_NEAREST_INT)));
}
#endif

// Large results are faulted in 2 MB at a time rather than 4 KB.
void adviseHugePages(void* data, size_t bytes) {
    constexpr std::uintptr_t kPage = 4096;
    auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end > begin + (1u << 21)) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

int bytesPerSample(SampleType t) { return t == SampleType::uint8 ? 1 : t == SampleType::uint16 ? 2 : 4; }

struct Matrix3f {
    float m[9];
    explicit Matrix3f(const ColorMatrix3& c) { for (int i = 0; i < 9; ++i) m[i] = float(c.m[i]); }
    bool isIdentity() const {
        for (int i = 0; i < 9; ++i)
            if (std::abs(m[i] - (i % 4 == 0 ? 1.0f : 0.0f)) > 1e-7f) return false;
        return true;
    }
};

// One row of stored samples → premultiplied working colour. Integer samples of opaque or
// straight pixels go through a table of the transfer; the rest decode per value.
class RowConverter {
public:
    RowConverter(const SourceFormat& f, std::span<const std::uint8_t> profile, ColorSpace workingSpace)
        : format_(f), transfer_(transferFunction(f.encodedSpace)),
          matrix_(conversionMatrix(f.encodedSpace, workingSpace)) {
        if (f.channels >= 3) icc_ = ICCConversion::make(profile, workingSpace);
        // A matrix-shaper profile is its curves and a matrix: tables and the matrix do its work.
        if (icc_ && icc_->isMatrixShaper()) {
            shaper_ = std::move(icc_);
            matrix_ = Matrix3f(shaper_->toWorking());
        }
        identity_ = matrix_.isIdentity();
        if (f.sample == SampleType::uint8) scale_ = 1.0f / 255.0f;
        if (f.sample == SampleType::uint16) scale_ = 1.0f / 65535.0f;
        if (f.sample != SampleType::float32 && !icc_) {
            size_t size = f.sample == SampleType::uint8 ? 256 : 65536;
            for (int c = 0; c < (shaper_ ? 3 : 1); ++c) {
                tables_[c].resize(size);
                for (size_t i = 0; i < size; ++i) tables_[c][i] = linearize(c, float(double(i) / double(size - 1)));
            }
            if (!shaper_) tables_[1] = tables_[2] = tables_[0];
        }
        // Opaque 8-bit RGB: each code's share of the outputs (see opaqueRGB8ThroughHalfF16C).
        if (f.sample == SampleType::uint8 && f.channels == 3 && !tables_[0].empty()) {
            shares_.assign(3 * 256 * 4, -0.0f);
            for (int c = 0; c < 3; ++c)
                for (int code = 0; code < 256; ++code) {
                    float* share = shares_.data() + (size_t(c) * 256 + size_t(code)) * 4;
                    float v = tables_[c][size_t(code)];
                    for (int out = 0; out < 3; ++out) share[out] = identity_ ? (out == c ? v : -0.0f) : matrix_.m[out * 3 + c] * v;
                    if (c == 0) share[3] = 1.0f;
                }
        }
    }

    // Whether 8-bit RGB goes through the code tables alone (no profile converting whole rows).
    bool readsCodesByTable() const { return !shares_.empty(); }

    // n pixels to the working values a half-float result of them holds: convert()'s rounded to
    // half and back, bit for bit.
    void convertThroughHalves(const std::uint8_t* src, int n, Color* out) const {
#if defined(__x86_64__) && defined(__GNUC__)
        if (!shares_.empty() && kavri::hasF16C()) return opaqueRGB8ThroughHalfF16C(src, n, shares_.data(), &out[0].r);
#endif
        constexpr int kChunk = 256;
        std::uint16_t halves[kChunk * 4];
        for (int done = 0; done < n; done += kChunk) {
            int count = std::min(kChunk, n - done);
            Color* o = out + done;
            convert(src + size_t(done) * size_t(format_.channels), count, o);
            floatsToHalves(&o[0].r, halves, size_t(count) * 4);
            halvesToFloats(halves, &o[0].r, size_t(count) * 4);
        }
    }

    void convert(const std::uint8_t* src, int n, Color* out) const {
        switch (format_.sample) {
        case SampleType::uint8: convertSamples(reinterpret_cast<const std::uint8_t*>(src), n, out); break;
        case SampleType::uint16: convertSamples(reinterpret_cast<const std::uint16_t*>(src), n, out); break;
        case SampleType::float32: convertSamples(reinterpret_cast<const float*>(src), n, out); break;
        }
    }

private:
    float linearize(int channel, float encoded) const {
        return shaper_ ? shaper_->linearize(channel, encoded) : decodeTransfer(transfer_, encoded);
    }

    template <class T>
    void convertSamples(const T* src, int n, Color* out) const {
        const int ch = format_.channels;
        const bool hasAlpha = ch == 2 || ch == 4;
        const int colour = ch >= 3 ? 3 : 1;
        const bool useTable = !tables_[0].empty();
        if constexpr (std::is_integral_v<T>)
            if (useTable && ch == 3 && !identity_) return convertOpaqueRGB(src, n, out);
        for (int i = 0; i < n; ++i) {
            const T* p = src + size_t(i) * size_t(ch);
            float a = hasAlpha ? float(p[ch - 1]) * scale_ : 1.0f;
            float v[3];
            if (useTable && (!format_.premultipliedAlpha || a >= 1.0f)) {
                for (int c = 0; c < colour; ++c) v[c] = tables_[c][size_t(p[c])];
            } else {
                // Premultiplied samples are divided by alpha before the curve.
                float k = format_.premultipliedAlpha ? (a > 0 ? 1.0f / a : 0.0f) : 1.0f;
                for (int c = 0; c < colour; ++c) {
                    float e = float(p[c]) * scale_ * k;
                    v[c] = icc_ ? e : linearize(c, e);
                }
            }
            if (colour == 1) v[1] = v[2] = v[0];
            out[i] = Color{v[0], v[1], v[2], a};
        }
        if (icc_) {
            icc_->apply(&out[0].r, size_t(n));
        } else if (!identity_) {
            const float* m = matrix_.m;
            for (int i = 0; i < n; ++i) {
                Color& c = out[i];
                float r = m[0] * c.r + m[1] * c.g + m[2] * c.b, g = m[3] * c.r + m[4] * c.g + m[5] * c.b,
                      b = m[6] * c.r + m[7] * c.g + m[8] * c.b;
                c.r = r; c.g = g; c.b = b;
            }
        }
        if (hasAlpha)
            for (int i = 0; i < n; ++i) out[i] = premultiplied(out[i]);
    }

    // The common case (JPEG, opaque PNG and TIFF) in one pass: tables, then the matrix.
    template <class T>
    void convertOpaqueRGB(const T* src, int n, Color* out) const {
        const float* m = matrix_.m;
        const float *tr = tables_[0].data(), *tg = tables_[1].data(), *tb = tables_[2].data();
        for (int i = 0; i < n; ++i) {
            const T* p = src + size_t(i) * 3;
            float r = tr[p[0]], g = tg[p[1]], b = tb[p[2]];
            out[i] = Color{m[0] * r + m[1] * g + m[2] * b, m[3] * r + m[4] * g + m[5] * b, m[6] * r + m[7] * g + m[8] * b, 1.0f};
        }
    }

    SourceFormat format_;
    TransferFunction transfer_;
    Matrix3f matrix_;
    bool identity_ = false;
    float scale_ = 1.0f;
    std::vector<float> tables_[3];
    std::vector<float> shares_;  // 3 channels × 256 codes × RGBA
    std::shared_ptr<const ICCConversion> icc_;     // converts whole rows
    std::shared_ptr<const ICCConversion> shaper_;  // its curves and matrix are used instead
};

// The result's pixels, written row block by row block in stored orientation and placed where
// the orientation puts them. Stored (x, y) lands at base + x·stepX + y·stepY.
class OrientedDestination {
public:
    OrientedDestination(int storedWidth, int storedHeight, int orientation, bool half)
        : width_(storedWidth) {
        bool turned = orientation >= 5;
        PixelRect rect{0, 0, turned ? storedHeight : storedWidth, turned ? storedWidth : storedHeight};
        if (half) {
            half_ = std::make_shared<HalfPixels>(rect);
            adviseHugePages(half_->values.get(), size_t(rect.area()) * 8);
        } else full_ = std::make_shared<WorkingPixels>(rect);
        AffineTransform t = orientationTransform(orientation, storedWidth, storedHeight);
        long long w = rect.width;
        long long ox = std::llround(t.a * 0.5 + t.c * 0.5 + t.tx - 0.5), oy = std::llround(t.b * 0.5 + t.d * 0.5 + t.ty - 0.5);
        base_ = oy * w + ox;
        stepX_ = std::llround(t.a) + std::llround(t.b) * w;
        stepY_ = std::llround(t.c) + std::llround(t.d) * w;
    }

    // Rows keep their order and direction in the result (orientations 1 to 4).
    bool keepsRows() const { return std::abs(stepX_) == 1; }

    // Stored row y (width_ pixels), when keepsRows(); the pixels may be reordered in place.
    void writeRow(int y, Color* row) {
        if (stepX_ < 0) std::reverse(row, row + width_);
        long long first = stepX_ < 0 ? index(width_ - 1, y) : index(0, y);
        store(first, row, width_);
    }

    // Rows [y0, y0 + count) of the stored picture, each width_ pixels. A stored column is a
    // run of the result when the picture is turned, so columns are gathered and written as runs.
    void write(int y0, int count, const Color* rows) {
        if (keepsRows()) {
            tbb::parallel_for(0, count, [&](int r) {
                std::vector<Color> row(rows + size_t(r) * width_, rows + size_t(r + 1) * width_);
                writeRow(y0 + r, row.data());
            });
            return;
        }
        tbb::parallel_for(tbb::blocked_range<int>(0, width_, 64), [&](const tbb::blocked_range<int>& xs) {
            std::vector<Color> run(static_cast<size_t>(count));
            for (int x = xs.begin(); x < xs.end(); ++x) {
                for (int r = 0; r < count; ++r) run[size_t(stepY_ < 0 ? count - 1 - r : r)] = rows[size_t(r) * width_ + x];
                store(stepY_ < 0 ? index(x, y0 + count - 1) : index(x, y0), run.data(), count);
            }
        });
    }

    Image image() && {
        if (half_) return imageFromHalfPixels(std::move(half_));
        return Image::fromPixels(std::shared_ptr<const WorkingPixels>(std::move(full_)));
    }

private:
    long long index(int x, int y) const { return base_ + x * stepX_ + y * stepY_; }
    // n pixels at consecutive places of the result from index i.
    void store(long long i, const Color* pixels, int n) {
        if (half_) floatsToHalves(&pixels[0].r, half_->values.get() + size_t(i) * 4, size_t(n) * 4);
        else std::copy(pixels, pixels + n, full_->pixels.data() + i);
    }

    int width_;
    long long base_ = 0, stepX_ = 1, stepY_ = 0;
    std::shared_ptr<HalfPixels> half_;
    std::shared_ptr<WorkingPixels> full_;
};

// 8-bit RGB rows kept as the decoder gave them, upright (3 bytes a pixel where the working result
// takes 8), converted whenever they are read to exactly the values the half-float result would hold.
Image imageOfStoredRows(std::shared_ptr<const std::uint8_t[]> rows, int width, int height,
                        std::shared_ptr<const RowConverter> converter) {
    auto node = std::make_shared<ImageNode>();
    node->kind = ImageNode::Kind::point;
    node->extent = Rect{0, 0, double(width), double(height)};
    // The renderer clips spans to the extent, so every span read here lies inside the rows.
    node->span = [rows = std::move(rows), width, converter = std::move(converter)](Color* out, const Color* const*, int x, int y, int n) {
        converter->convertThroughHalves(rows.get() + (size_t(y) * size_t(width) + size_t(x)) * 3, n, out);
    };
    return Image(std::move(node));
}

// Separable Lanczos-3 shrinking fed with consecutive bands of rows: each row is shrunk along x
// as it arrives, and each output row is made as soon as the rows under its taps are in.
class StreamingShrink {
public:
    StreamingShrink(int inWidth, int inHeight, int outWidth, int outHeight, OrientedDestination& out)
        : inW_(inWidth), inH_(inHeight), outW_(outWidth), outH_(outHeight), out_(out),
          xTaps_(lanczosTaps(0, outWidth, 0, double(inWidth) / outWidth)),
          yTaps_(lanczosTaps(0, outHeight, 0, double(inHeight) / outHeight)) {
        size_t longest = 0;
        for (const LanczosTaps& t : yTaps_) longest = std::max(longest, t.w.size());
        ringRows_ = kBandRows + int(longest) + 2;
        ring_.resize(size_t(ringRows_) * outW_);
        block_.resize(size_t(kBandRows + longest + 2) * outW_);
    }

    // Stored row y, as it arrives (rows of one band in any order, from many threads).
    void addRow(int y, const Color* row) { shrinkRow(row, ringRow(y)); }

    // Makes every output row whose input rows have all arrived, given rows [0, available).
    void emit(int available) {
        int first = next_;
        while (next_ < outH_ && std::min(lastRow(next_), inH_ - 1) < available) ++next_;
        if (next_ == first) return;
        tbb::parallel_for(first, next_, [&](int j) { shrinkColumn(j, block_.data() + size_t(j - first) * outW_); });
        out_.write(first, next_ - first, block_.data());
    }

private:
    int lastRow(int j) const { return yTaps_[j].first + int(yTaps_[j].w.size()) - 1; }
    Color* ringRow(int y) { return ring_.data() + size_t(y % ringRows_) * outW_; }

    void shrinkRow(const Color* in, Color* out) const {
        for (int i = 0; i < outW_; ++i) {
            const LanczosTaps& t = xTaps_[i];
            Color s;
            for (size_t k = 0; k < t.w.size(); ++k) s = s + in[std::clamp(t.first + int(k), 0, inW_ - 1)] * t.w[k];
            out[i] = s;
        }
    }

    void shrinkColumn(int j, Color* out) {
        const LanczosTaps& t = yTaps_[j];
        std::fill(out, out + outW_, Color{});
        for (size_t k = 0; k < t.w.size(); ++k) {
            const Color* row = ringRow(std::clamp(t.first + int(k), 0, inH_ - 1));
            float w = t.w[k];
            for (int i = 0; i < outW_; ++i) out[i] = out[i] + row[i] * w;
        }
        for (int i = 0; i < outW_; ++i) out[i].a = std::clamp(out[i].a, 0.0f, 1.0f);
    }

    int inW_, inH_, outW_, outH_;
    OrientedDestination& out_;
    std::vector<LanczosTaps> xTaps_, yTaps_;
    int ringRows_ = 0;
    std::vector<Color> ring_, block_;
    int next_ = 0;
};

}  // namespace

void refuse(ImageFileError::Reason reason) {
    switch (reason) {
    case ImageFileError::Reason::unreadable: throw ImageFileError(reason, "사진을 읽지 못했습니다.");
    case ImageFileError::Reason::tooLarge: throw ImageFileError(reason, "사진 크기가 지원 범위를 넘습니다.");
    case ImageFileError::Reason::notRaw: throw ImageFileError(reason, "RAW 센서 파일이 아닙니다.");
    case ImageFileError::Reason::developmentFailed: throw ImageFileError(reason, "RAW 현상에 실패했습니다.");
    case ImageFileError::Reason::uncreatable:
    case ImageFileError::Reason::unwritable: throw ImageFileError(reason, "사진을 저장하지 못했습니다.");
    }
    throw ImageFileError(reason, "사진을 읽지 못했습니다.");
}

size_t SourceFormat::bytesPerRow() const { return size_t(width) * size_t(channels) * size_t(bytesPerSample(sample)); }

void checkPixelCount(long long w, long long h, const ImageReadOptions& options) {
    if (w <= 0 || h <= 0) refuse(ImageFileError::Reason::unreadable);
    if (w > options.maxPixelCount / h) refuse(ImageFileError::Reason::tooLarge);
}

DecodedImage decodeRows(const SourceFormat& f, const RowReader& read, ImageMetadata metadata, const ImageReadOptions& options) {
    checkPixelCount(f.width, f.height, options);
    if (f.channels < 1 || f.channels > 4) refuse(ImageFileError::Reason::unreadable);
    int fullW = f.fullWidth > 0 ? f.fullWidth : f.width, fullH = f.fullHeight > 0 ? f.fullHeight : f.height;
    int outW = f.width, outH = f.height;
    if (options.maxPixelSize && *options.maxPixelSize > 0 && std::max(fullW, fullH) > *options.maxPixelSize) {
        double s = double(*options.maxPixelSize) / std::max(fullW, fullH);
        outW = std::clamp(int(std::lround(fullW * s)), 1, f.width);
        outH = std::clamp(int(std::lround(fullH * s)), 1, f.height);
    }
    bool half = f.sample == SampleType::uint8;
    long long resultBytes = (long long)outW * outH * (half ? 8 : 16);
    if (resultBytes > options.maxByteCount) refuse(ImageFileError::Reason::tooLarge);

    RowConverter converter(f, metadata.iccProfile, options.workingSpace);
    int orientation = options.applyOrientation ? std::clamp(metadata.orientation, 1, 8) : 1;
    size_t rowBytes = f.bytesPerRow();
    // 8-bit RGB at its stored size whose rows stay rows left to right (upright or flipped top to
    // bottom) is kept as decoded: the decoder writes straight into the result and nothing is
    // converted until the picture is drawn.
    const bool flipped = orientation == 4;
    if (f.channels == 3 && f.sample == SampleType::uint8 && outW == f.width && outH == f.height && (orientation == 1 || flipped) &&
        converter.readsCodesByTable()) {
        std::shared_ptr<std::uint8_t[]> rows = takePictureBlock(rowBytes * size_t(f.height));
        adviseHugePages(rows.get(), rowBytes * size_t(f.height));
        for (int y0 = 0; y0 < f.height; y0 += kBandRows) {
            int count = std::min(kBandRows, f.height - y0);
            if (!flipped) {
                read(y0, count, rows.get() + size_t(y0) * rowBytes);
                continue;
            }
            for (int y = y0; y < y0 + count; ++y) read(y, 1, rows.get() + size_t(f.height - 1 - y) * rowBytes);
        }
        return {imageOfStoredRows(std::move(rows), f.width, f.height, std::make_shared<const RowConverter>(std::move(converter))),
                std::move(metadata)};
    }
    OrientedDestination destination(outW, outH, orientation, half);
    std::optional<StreamingShrink> shrink;
    if (outW != f.width || outH != f.height) shrink.emplace(f.width, f.height, outW, outH, destination);

    std::vector<std::uint8_t> stored[2] = {std::vector<std::uint8_t>(rowBytes * kBandRows), std::vector<std::uint8_t>(rowBytes * kBandRows)};
    std::vector<Color> converted(destination.keepsRows() || shrink ? 0 : size_t(f.width) * kBandRows);
    tbb::enumerable_thread_specific<std::vector<Color>> scratch([&] { return std::vector<Color>(size_t(f.width)); });
    // Each row is converted in a scratch row that stays in cache, then shrunk or stored at once.
    auto process = [&](int y0, int count, const std::uint8_t* rows) {
        tbb::parallel_for(0, count, [&](int r) {
            const std::uint8_t* stored = rows + size_t(r) * rowBytes;
            if (!converted.empty()) return converter.convert(stored, f.width, converted.data() + size_t(r) * f.width);
            std::vector<Color>& row = scratch.local();
            converter.convert(stored, f.width, row.data());
            if (shrink) shrink->addRow(y0 + r, row.data());
            else destination.writeRow(y0 + r, row.data());
        });
        if (shrink) shrink->emit(y0 + count);
        else if (!converted.empty()) destination.write(y0, count, converted.data());
    };
    // The decoder reads the next band while the previous one is converted on the other cores.
    int firstCount = std::min(kBandRows, f.height);
    read(0, firstCount, stored[0].data());
    // Never more threads than the process may run on (asking for more only makes TBB complain).
    tbb::task_arena converters(shrink ? tbb::task_arena::automatic
                                      : std::min(kConvertingThreads, tbb::this_task_arena::max_concurrency()));
    tbb::task_group converting;
    for (int y0 = 0, current = 0; y0 < f.height; y0 += kBandRows, current ^= 1) {
        int count = std::min(kBandRows, f.height - y0);
        const std::uint8_t* rows = stored[current].data();
        converters.execute([&] { converting.run([&process, y0, count, rows] { process(y0, count, rows); }); });
        int next = y0 + count;
        try {
            if (next < f.height) read(next, std::min(kBandRows, f.height - next), stored[current ^ 1].data());
        } catch (...) {
            converters.execute([&] { converting.wait(); });
            throw;
        }
        converters.execute([&] { converting.wait(); });
    }
    return {std::move(destination).image(), std::move(metadata)};
}

}  // namespace kavri::imaging::detail
