/* The C functions KAVRI Studio exports. */
#ifndef KAVRI_STUDIO_H
#define KAVRI_STUDIO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Resamples an 8-bit RGBA picture whose colour is sRGB-encoded and premultiplied by alpha to another
 * size, filtering in linear light with straight alpha weighting. A stride of 0 means width × 4;
 * rows follow each other top to bottom. Returns 1 when the destination holds the result, 0 when a
 * size, stride or length is out of range, the buffers overlap, memory ran out or resampling failed
 * (a refusal touches nothing; a failed resampling may leave the destination partly written).
 * Keeps no state: calls on different buffers may run at the same time. */
int32_t kavri_resize_rgba8_srgb_premultiplied(const uint8_t* source, size_t sourceLength, int32_t sourceWidth,
                                              int32_t sourceHeight, int32_t sourceStride, uint8_t* destination,
                                              size_t destinationLength, int32_t destinationWidth,
                                              int32_t destinationHeight, int32_t destinationStride);

#ifdef __cplusplus
}
#endif

#endif
