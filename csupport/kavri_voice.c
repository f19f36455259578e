/* The voice denoiser behind kv_voice_*: the Speex preprocessor's spectral noise suppression, whose
 * overlap-add output follows its input by one frame, with its speech probability. */
#include "kavri_studio.h"

#include <math.h>
#include <pthread.h>
#include <stdlib.h>

#include <speex/speex_preprocess.h>

/* Each handle owns one preprocessor state, and a frame passes through it as 16-bit integers
   between the float input and output. The same two numbers set up the probe and every handle, so
   the probe tests the configuration that is really used. */
enum { kFrame = 480, kRate = 48000 };

struct kv_voice {
    SpeexPreprocessState* state;
};

/* pthread_once also makes the flag written by probe visible to every thread that returns from it.
   A failed probe is not repeated, so creation then keeps returning NULL for the life of the
   process. */
static pthread_once_t probeOnce = PTHREAD_ONCE_INIT;
static int frameConfirmed = 0;

/* Confirms once that the preprocessor takes 480-sample frames at 48 kHz and runs one. */
static void probe(void) {
    SpeexPreprocessState* state = speex_preprocess_state_init(kFrame, kRate);
    if (!state) return;
    spx_int16_t silence[kFrame] = {0};
    speex_preprocess_run(state, silence);
    frameConfirmed = 1;
    speex_preprocess_state_destroy(state);
}

kv_voice* kv_voice_create(void) {
    if (pthread_once(&probeOnce, probe) != 0 || !frameConfirmed) return NULL;
    kv_voice* handle = (kv_voice*)malloc(sizeof(kv_voice));
    if (!handle) return NULL;
    handle->state = speex_preprocess_state_init(kFrame, kRate);
    if (!handle->state) {
        free(handle);
        return NULL;
    }
    int on = 1;
    speex_preprocess_ctl(handle->state, SPEEX_PREPROCESS_SET_DENOISE, &on);
    return handle;
}

float kv_voice_process(kv_voice* handle, float* output, const float* input, size_t count) {
    if (!handle || !output || !input || count != kFrame || !handle->state) return -1.0f;
    for (size_t i = 0; i < kFrame; ++i)
        if (!isfinite(input[i]) || fabsf(input[i]) > 32768.0f) return -1.0f;
    spx_int16_t frame[kFrame];
    for (size_t i = 0; i < kFrame; ++i) {
        float v = roundf(input[i]);
        /* 32768 passes the range check but does not fit 16 bits, so it becomes 32767; -32768 fits
           as it is. */
        if (v > 32767.0f) v = 32767.0f;
        frame[i] = (spx_int16_t)v;
    }
    /* Works in place: frame holds the denoised samples afterwards. Since input was copied
       beforehand, output may be the same buffer. */
    speex_preprocess_run(handle->state, frame);
    spx_int32_t percent = 0;
    speex_preprocess_ctl(handle->state, SPEEX_PREPROCESS_GET_PROB, &percent);
    /* The library reports whole percent, so 87 becomes 0.87. */
    const float probability = (float)percent / 100.0f;
    if (!isfinite(probability)) return -1.0f;
    for (size_t i = 0; i < kFrame; ++i) output[i] = (float)frame[i];
    return probability < 0 ? 0 : (probability > 1 ? 1 : probability);
}

void kv_voice_destroy(kv_voice* handle) {
    if (!handle) return;
    if (handle->state) speex_preprocess_state_destroy(handle->state);
    free(handle);
}
