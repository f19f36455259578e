#pragma once
// Private to the AV module's implementation files: the one place that names FFmpeg types.
// Public AV headers never include it.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "Platform/Foundation/AffineTransform.hpp"
#include "Platform/AV/ColorTags.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaTime.hpp"
#include "Platform/AV/PixelBuffer.hpp"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kavri::av::ffmpeg {

struct FormatInputDeleter { void operator()(AVFormatContext* c) const { avformat_close_input(&c); } };
// Frees a codec context and whatever its callbacks keep (a decoder's picture blocks).
void freeCodecContext(AVCodecContext* c);
struct CodecContextDeleter { void operator()(AVCodecContext* c) const { freeCodecContext(c); } };
struct FrameDeleter { void operator()(AVFrame* f) const { av_frame_free(&f); } };
struct PacketDeleter { void operator()(AVPacket* p) const { av_packet_free(&p); } };
struct SwsDeleter { void operator()(SwsContext* s) const { sws_freeContext(s); } };
struct SwrDeleter { void operator()(SwrContext* s) const { swr_free(&s); } };

using InputPtr = std::unique_ptr<AVFormatContext, FormatInputDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

FramePtr makeFrame();
PacketPtr makePacket();

std::string errorText(int code);
// The errno an FFmpeg code carries (AVERROR(ENOSPC) gives ENOSPC), or 0 for FFmpeg's own codes.
int systemErrorOf(int code);
// FFmpeg and the encoders log only errors (set once for the process).
void quietLogs();

// Opens a local regular file through the "file" protocol with only the container demuxers we
// read (MP4/MOV family, Matroska, AVI, WAV, CAF, AIFF, MP3, FLAC, Ogg, ADTS, MPEG-TS/PS, MXF),
// so playlists, concat lists, image sequences and network streams are refused; stream info read.
InputPtr openInput(const std::string& path);

// True when the file stops inside one of its container's fixed-size packets (an MPEG-TS cut
// short): its last times are then where the file was cut, not where the media ends.
bool endsInsidePacket(AVFormatContext* input);
// True when the container's index places a sample of a track past the file's last byte: a file
// whose index came first (an MP4 written for streaming) and whose data was cut short, as a
// download stopped halfway leaves it.
bool indexRunsPastEnd(AVFormatContext* input);

// Puts an input that openInput opened, and whose packets were read since, back where reading
// started after the open, for the packets of `stream`: the same packets with the same times, as
// a fresh open gives them. Only containers whose index lists every sample (the MP4/MOV family)
// can; false, and the input left anywhere, for the others.
bool rewindToFirstSample(AVFormatContext* input, AVStream* stream);

// The stream index of the n-th video or audio stream (attached pictures skipped), or -1.
int nthStream(const AVFormatContext* input, AVMediaType type, int n);
// Opens a decoder for a stream; frame threads when asked.
CodecPtr openDecoder(const AVStream* stream, bool threaded);

// Sends the decoder the next packet of `stream`, or the end-of-stream flush once demuxing ends
// (`demuxEnded` is set then). A damaged packet (any failure but a lack of memory) is skipped, as
// players do; the frames around it still decode. With `flushAgain`, a call after the end sends
// the flush again.
void feedDecoder(AVFormatContext* input, const AVStream* stream, AVCodecContext* decoder, AVPacket* packet,
                 bool& demuxEnded, bool flushAgain);
// Sends one packet already read; a damaged packet is skipped as feedDecoder skips it.
void sendPacket(AVCodecContext* decoder, const AVPacket* packet);
// The next decoded frame: returns 0, AVERROR(EAGAIN) or AVERROR_EOF. A damaged packet that the
// decoder reports here rather than to send_packet (frame threads report late, above all while
// draining) is skipped the same way; other failures throw.
int receiveFrame(AVCodecContext* decoder, AVFrame* frame);

MediaTime toMediaTime(std::int64_t timestamp, AVRational timeBase);
// Rounds down onto the stream's time base (so a time inside a frame names that frame).
std::int64_t toTimestamp(const MediaTime& time, AVRational timeBase);

// The number a decoder or demuxer stored in an enum field from the file. It is read as an int:
// a file can hold numbers the enum does not name, and those must not be loaded as the enum.
template <class Enum>
int storedNumber(const Enum& field) {
    static_assert(sizeof(Enum) == sizeof(int));
    int number;
    std::memcpy(&number, &field, sizeof number);
    return number;
}

// Colour tags from the stored numbers (primaries, transfer, matrix, range); unknown ones stay unspecified.
ColorTags colorTagsOf(int primaries, int transfer, int matrix, int range);
// The stored matrix when the converters know it, else unspecified.
int knownMatrix(int matrix);
AVColorPrimaries toAV(ColorPrimaries);
AVColorTransferCharacteristic toAV(TransferFunction);
AVColorSpace toAV(YCbCrMatrix);
AVColorRange toAV(ColorRange);

// The stream's display matrix as a track transform: identity when absent, and when it does more
// than turn or mirror the picture (a scaled or skewed matrix would make pictures of any size).
AffineTransform transformOf(const AVStream* stream);
void setTransform(AVStream* stream, const AffineTransform& transform);

// Converts and scales pictures between our buffers and FFmpeg frames, keeping one scaler
// for as long as sizes and formats stay the same. Conversions run on several threads.
class PixelConverter {
public:
    // Into a frame whose format and size are set and whose buffers are allocated; target gives the
    // matrix and range used when the source is RGB.
    void toFrame(const PixelBuffer& source, AVFrame* destination, const ColorTags& target);
    // A buffer of the format and size from a decoded frame; the frame's colour tags go along.
    // `reuse`, when nobody else holds it and it has that format and size, is written over rather
    // than a new buffer taken (whose pages the system would clear first).
    PixelBuffer fromFrame(const AVFrame* source, PixelFormat format, int width, int height, PixelBuffer reuse = {});

private:
    SwsContext* scaler(int sw, int sh, AVPixelFormat sf, int dw, int dh, AVPixelFormat df, int srcMatrix,
                       bool srcFull, int dstMatrix, bool dstFull);
    SwsPtr sws_;
    struct Key {
        int sw, sh, sf, dw, dh, df, srcMatrix, dstMatrix;
        bool srcFull, dstFull;
        bool operator==(const Key&) const = default;
    };
    Key key_{};
    std::vector<std::uint16_t> scratch_;
};

}  // namespace kavri::av::ffmpeg
