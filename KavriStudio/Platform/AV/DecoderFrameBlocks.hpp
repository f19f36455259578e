#pragma once
// Private to the AV module's implementation files, as FFmpegSupport.hpp is.

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kavri::av::ffmpeg {

// A video decoder opened after this decodes pictures of a huge page (2 MB) and more into blocks
// of whole huge pages, one block a picture, reused as the decoder's own pool reuses its buffers:
// the decoder's and the converter's passes over the pictures then miss the address cache far
// less. Smaller pictures, palettes and hardware frames take the decoder's own buffers. Call
// before avcodec_open2, for a decoder on one thread; the context's `opaque` is taken.
void decodeIntoHugePageBlocks(AVCodecContext* ctx);
// Lets the blocks' bookkeeping go, after the context is freed (`getBuffer` and `opaque` as the
// context had them); blocks still held by frames go when their frames do.
void freeDecoderFrameBlocks(int (*getBuffer)(AVCodecContext*, AVFrame*, int), void* opaque);

}  // namespace kavri::av::ffmpeg
