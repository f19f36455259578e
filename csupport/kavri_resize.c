/* The exported resizer on stb_image_resize.h (version 1, as Debian ships it). Version 1 keeps its
 * buffer sizes and output row offsets in 32-bit integers, so pictures whose destination or working
 * memory would pass 2^31 − 1 bytes are refused here before the library is called. Its default
 * filters are Catmull-Rom for enlarging and Mitchell for reducing. */

#include "kavri_studio.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
/* Defined before the include because the header falls back to assert() when this macro is missing.
   As a no-op, it keeps a failed internal check from aborting the host program, so the limits have
   to be enforced before stbir_resize is called. */
#define STBIR_ASSERT(x) ((void)0)
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

/* The widest row is 536870911 × 4 = 2147483644 bytes, which still fits an int; one more pixel
   would give 2^31. */
enum { kBytesPerPixel = 4, kMaxWidth = 536870911 /* 2^29 − 1 */ };

/* a × b + c, or 0 when it does not fit a size_t. */
static int checked_mul_add(size_t a, size_t b, size_t c, size_t* out) {
    size_t product;
    if (__builtin_mul_overflow(a, b, &product)) return 0;
    return !__builtin_add_overflow(product, c, out);
}

/* The bytes a picture needs (stride × (height − 1) + width × 4); 0 when it is out of range. */
static int picture_extent(int32_t width, int32_t height, int32_t stride, size_t* rowBytes, size_t* effectiveStride,
                          size_t* required) {
    if (width < 1 || width > kMaxWidth || height < 1 || stride < 0) return 0;
    *rowBytes = (size_t)width * kBytesPerPixel;
    *effectiveStride = stride == 0 ? *rowBytes : (size_t)stride;
    /* A row may carry padding but may not be shorter than its pixels, or rows would overlap each
       other. */
    if (*effectiveStride < *rowBytes) return 0;
    /* The last row needs no padding: width 3, height 2 and stride 16 require 16 × 1 + 12 = 28
       bytes, not 32. */
    return checked_mul_add(*effectiveStride, (size_t)height - 1, *rowBytes, required);
}

/* A bound of the library's working memory for one call (its filters reach two pixels each way of
 * the scaled position), in size_t; 0 when the bound does not fit. */
static int working_memory_bound(size_t inW, size_t inH, size_t outW, size_t outH, size_t* bound) {
    /* Reducing widens the filter by the scale, rounded up: 4000 to 1000 pixels gives (16000 + 999)
       / 1000 = 16 input pixels. Enlarging keeps it at 4. */
    size_t hw = outW >= inW ? 4 : (4 * inW + outW - 1) / outW; /* filter width in input pixels */
    size_t vw = outH >= inH ? 4 : (4 * inH + outH - 1) / outH;
    size_t hContributors = (outW > inW ? outW : inW) + hw + 2;
    size_t vContributors = (outH > inH ? outH : inH) + vw + 2;
    size_t parts[6];
    if (!checked_mul_add(hContributors, 8 + 6 * sizeof(float), 0, &parts[0])) return 0;
    if (!checked_mul_add(vContributors, 8 + 6 * sizeof(float), 0, &parts[1])) return 0;
    if (!checked_mul_add(inW + 2 * hw + 2, 4 * sizeof(float), 0, &parts[2])) return 0;
    if (!checked_mul_add(outW, 4 * sizeof(float), 0, &parts[3])) return 0;
    if (!checked_mul_add(outW, 4 * sizeof(float), 0, &parts[4])) return 0;
    /* The ring buffer is counted as vw + 2 rows of four floats per output pixel: 1000 pixels wide
       with vw 4 gives 16000 × 6 = 96000 bytes. */
    size_t ringRow;
    if (!checked_mul_add(outW, 4 * sizeof(float), 0, &ringRow) || !checked_mul_add(ringRow, vw + 2, 0, &parts[5])) return 0;
    size_t total = 0;
    for (int i = 0; i < 6; ++i)
        if (__builtin_add_overflow(total, parts[i], &total)) return 0;
    *bound = total;
    return 1;
}

/* Ranges are half-open, so buffers that merely touch do not overlap. Neither sum may wrap, which
   the caller has to establish first. */
static int ranges_overlap(uintptr_t a, size_t aLength, uintptr_t b, size_t bLength) {
    return a < b + bLength && b < a + aLength;
}

/* Checks sizes first, then turns the colour back to straight alpha in a temporary copy if needed,
   resizes, and premultiplies the result in place. The sRGB curve has to be undone on straight
   colour; applied to premultiplied values it would give wrong linear light for translucent pixels. */
int32_t kavri_resize_rgba8_srgb_premultiplied(const uint8_t* source, size_t sourceLength, int32_t sourceWidth,
                                              int32_t sourceHeight, int32_t sourceStride, uint8_t* destination,
                                              size_t destinationLength, int32_t destinationWidth,
                                              int32_t destinationHeight, int32_t destinationStride) {
    if (!source || !destination) return 0;
    size_t srcRow, srcStride, srcRequired, dstRow, dstStride, dstRequired;
    if (!picture_extent(sourceWidth, sourceHeight, sourceStride, &srcRow, &srcStride, &srcRequired)) return 0;
    if (sourceLength < srcRequired) return 0;
    if (!picture_extent(destinationWidth, destinationHeight, destinationStride, &dstRow, &dstStride, &dstRequired)) return 0;
    if (destinationLength < dstRequired) return 0;
    uintptr_t src = (uintptr_t)source, dst = (uintptr_t)destination;
    uintptr_t srcEnd, dstEnd;
    /* The ends themselves are not used again; computing them proves that the sums in
       ranges_overlap cannot wrap. */
    if (__builtin_add_overflow(src, srcRequired, &srcEnd) || __builtin_add_overflow(dst, dstRequired, &dstEnd)) return 0;
    if (ranges_overlap(src, srcRequired, dst, dstRequired)) return 0;
    size_t memory;
    if (dstRequired > INT_MAX || srcStride > INT_MAX ||
        !working_memory_bound((size_t)sourceWidth, (size_t)sourceHeight, (size_t)destinationWidth, (size_t)destinationHeight,
                              &memory) ||
        memory > INT_MAX)
        return 0;

    /* With alpha 255 everywhere, premultiplied and straight colour are the same, so the source can
       go to the library without a copy. One other alpha value is enough to end the scan. */
    int opaque = 1;
    for (size_t y = 0; y < (size_t)sourceHeight && opaque; ++y) {
        const uint8_t* row = source + y * srcStride;
        for (size_t x = 0; x < (size_t)sourceWidth; ++x)
            if (row[x * 4 + 3] != 255) {
                opaque = 0;
                break;
            }
    }

    const uint8_t* input = source;
    int inputStride = (int)srcStride;
    uint8_t* straight = NULL;
    if (!opaque) {
        size_t packed;
        if (!checked_mul_add(srcRow, (size_t)sourceHeight, 0, &packed)) return 0;
        straight = (uint8_t*)malloc(packed);
        if (!straight) return 0;
        for (size_t y = 0; y < (size_t)sourceHeight; ++y) {
            const uint8_t* in = source + y * srcStride;
            uint8_t* out = straight + y * srcRow;
            for (size_t x = 0; x < (size_t)sourceWidth; ++x) {
                unsigned a = in[x * 4 + 3];
                out[x * 4 + 3] = (uint8_t)a;
                for (int c = 0; c < 3; ++c) {
                    /* Alpha 0 leaves the colour at 0 and avoids dividing by zero. Otherwise the
                       division rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128
                       = 128. */
                    unsigned v = 0;
                    if (a > 0) {
                        v = ((unsigned)in[x * 4 + c] * 255u + a / 2) / a;
                        /* Colour greater than its alpha is not valid premultiplied data, but can
                           arrive: 200 at alpha 100 gives 510, which the cast would wrap without
                           this clamp. */
                        if (v > 255) v = 255;
                    }
                    out[x * 4 + c] = (uint8_t)v;
                }
            }
        }
        input = straight;
        /* The copy is packed, so its stride is the row size and not the source's stride. */
        inputStride = (int)srcRow;
    }
    /* Channel 3 is named as alpha and the flags are 0, so the library itself weights colour by
       alpha while filtering. That is why it must be given straight colour. */
    int resized = stbir_resize(input, sourceWidth, sourceHeight, inputStride, destination, destinationWidth, destinationHeight,
                               (int)dstStride, STBIR_TYPE_UINT8, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                               STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, NULL);
    /* Freed before the result is looked at, so both outcomes release the copy; for an opaque
       picture the pointer is NULL and this does nothing. */
    free(straight);
    if (!resized) return 0;

    for (size_t y = 0; y < (size_t)destinationHeight; ++y) {
        uint8_t* row = destination + y * dstStride;
        for (size_t x = 0; x < (size_t)destinationWidth; ++x) {
            unsigned a = row[x * 4 + 3];
            /* Premultiplies again with rounding: 128 at alpha 128 gives (16384 + 127) / 255 = 64.
               Alpha 255 leaves the colour unchanged and alpha 0 clears it. */
            for (int c = 0; c < 3; ++c) row[x * 4 + c] = (uint8_t)(((unsigned)row[x * 4 + c] * a + 127u) / 255u);
        }
    }
    return 1;
}
