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


/* Voice denoising in frames of 480 samples of one channel (10 ms at 48 kHz) on the 16-bit scale
 * (full scale ±32768.0). kv_voice_create returns a new denoiser, or NULL when the denoiser cannot
 * be prepared (its 480-sample frame size is confirmed once per process) or memory ran out.
 * kv_voice_process denoises `count` input samples into `output` and returns the frame's speech
 * probability in [0, 1]; it returns -1 without touching the denoiser when a pointer is NULL, the
 * count is not 480 or a sample is not finite or beyond ±32768.0, and -1 when the result is not
 * finite. The output lags the input by exactly one frame. One handle per channel, used by one
 * thread at a time; kv_voice_destroy accepts NULL. */
typedef struct kv_voice kv_voice;
kv_voice* kv_voice_create(void);
float kv_voice_process(kv_voice* handle, float* output, const float* input, size_t count);
void kv_voice_destroy(kv_voice* handle);

#ifdef __cplusplus
}
#endif

#endif
