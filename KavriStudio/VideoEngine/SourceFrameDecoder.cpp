/*
 * Decodes one frame of a video asset into a picture in the video working space. The track is
 * probed first, because its codec, alpha and transfer function choose the pixel format the reader
 * is opened with. The requested time is then checked against the track's duration and moved into
 * the track's own time before the frame is read. Sizes are checked twice, on the track and on the
 * decoded buffer, and cancellation is polled between the costly steps.
 */
#include "VideoEngine/SourceFrameDecoder.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "VideoEngine/TimelineFrameRenderer.hpp"
#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri {

using videoengine::kVideoWorkingColorSpace;

namespace {

constexpr const char* kRequestMessage = "영상 프레임의 시간과 크기를 확인하세요.";
constexpr const char* kSizeMessage = "원본 프레임은 한 변 8192픽셀, 6400만 화소까지 사용할 수 있습니다.";
constexpr const char* kRangeMessage = "선택한 위치가 원본 영상의 범위를 벗어납니다.";
constexpr const char* kTransformMessage = "원본 영상의 방향 정보를 읽을 수 없습니다.";
constexpr const char* kNoTrackMessage = "영상 트랙을 찾을 수 없습니다.";

bool isProRes(const std::string& codec) {
    static constexpr std::array<const char*, 6> codes{"ap4h", "ap4x", "apcn", "apch", "apcs", "apco"};
    return std::ranges::any_of(codes, [&](const char* c) { return codec == c; });
}

// The decoder's output for the rule's choice: the working pictures take 16-bit floats, which keep
// every bit of 16-bit and 10-bit material alike.
av::PixelFormat readerFormat(SourceFramePixelFormat format) {
    return format == SourceFramePixelFormat::bgra8 ? av::PixelFormat::bgra8 : av::PixelFormat::rgbaHalf;
}

// The stored format of the track, as the output rule reads it.
SourceFormatDescription formatDescription(const av::VideoTrackInfo& track) {
    SourceFormatDescription d;
    d.codec = track.codec;
    d.hasAlpha = track.hasAlpha;
    // The depth is derived from the alpha flag alone, so here the 32-bit rule in
    // sourceFramePixelFormat follows alpha.
    d.depth = track.hasAlpha ? 32 : 24;
    d.transfer = track.colorTags.transfer;
    return d;
}

}  // namespace

void validateSourceFrameSize(double width, double height) {
    // The pixel limit is tighter than the side limit: 8192 x 8192 is 67,108,864 pixels and is
    // refused, while 8000 x 8000 just passes. NaN and infinity are turned away before the
    // comparisons.
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0) || width > kSourceFrameMaximumSide ||
        height > kSourceFrameMaximumSide || width * height > kSourceFrameMaximumPixels)
        throw StudioError(kSizeMessage);
}

SourceFramePixelFormat sourceFramePixelFormat(const std::vector<SourceFormatDescription>& descriptions) {
    // The order of the tests matters within a description: HEVC with alpha gets 16 bits from the
    // first test and never reaches the codec test at the end. A description that no test matches
    // leaves the choice to the next one, and an empty list ends at bgra8.
    for (const SourceFormatDescription& d : descriptions) {
        if (d.hasAlpha || d.depth == 32) return SourceFramePixelFormat::argb64;
        if (isProRes(d.codec)) return SourceFramePixelFormat::argb64;
        if (d.transfer == av::TransferFunction::pq || d.transfer == av::TransferFunction::hlg)
            return SourceFramePixelFormat::yuv420Biplanar10;
        if (d.codec == "hvc1" || d.codec == "dvh1") return SourceFramePixelFormat::yuv420Biplanar10;
    }
    return SourceFramePixelFormat::bgra8;
}

imaging::Image decodeSourceFrame(const MediaAsset& asset, double time, VideoColorMode colorMode, int largestSide,
                                 const dispatch::CancellationToken& token) {
    // Checked before the file is touched. The finite test is needed on its own, as NaN would pass
    // the test for a negative time.
    if (asset.kind != MediaKind::video || !std::isfinite(time) || time < 0 || largestSide < 1 ||
        largestSide > kSourceFrameMaximumSide)
        throw StudioError(kRequestMessage);
    token.throwIfCancelled();

    // The track's format decides the decoder's output, so its stored format is read first.
    const av::MediaInfo info = av::probeMedia(asset.path);
    if (info.videoTracks.empty()) throw StudioError(kNoTrackMessage);
    av::FrameReaderOptions options;
    options.pixelFormat = readerFormat(sourceFramePixelFormat({formatDescription(info.videoTracks.front())}));
    options.appliesPreferredTrackTransform = true;
    options.maximumSize = largestSide;
    // The reader gets its own copy of the token to poll, so a cancel can also interrupt work
    // inside the reader.
    av::FrameReader reader(asset.path, options, [token] { return token.isCancelled(); });
    const av::VideoTrackInfo& track = reader.track();
    const double duration = track.timeRange.duration.seconds();
    // The microsecond of tolerance admits a time that rounding has pushed just past the end; the
    // clamp below brings it back into range.
    if (!std::isfinite(duration) || !(duration > 0) || time > duration + 0.000001) throw StudioError(kRangeMessage);
    validateSourceFrameSize(track.width, track.height);
    const AffineTransform& t = track.preferredTransform;
    for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty})
        if (!std::isfinite(v)) throw StudioError(kTransformMessage);

    token.throwIfCancelled();
    // The last frame starts before the end: a time at the very end shows it.
    const double start = track.timeRange.start.seconds();
    // Half a frame before the end falls inside the last frame: a duration of 10 s with 0.04 s
    // frames gives 9.98, so a request for 10 reads at 9.98. With a frame duration of 0 this is the
    // full duration.
    const double last = std::max(0.0, duration - std::max(track.frameDuration.seconds(), 0.0) / 2);
    // The caller's time counts from the start of the track, while the reader wants media time:
    // time 2 in a track that starts at 0.5 is read at 2.5.
    const double at = (std::isfinite(start) ? start : 0) + std::min(time, std::isfinite(last) ? last : duration);
    const av::VideoFrame frame = reader.frameAt(av::MediaTime::fromSeconds(at, 1'000'000'000));
    token.throwIfCancelled();
    const av::PixelBuffer& buffer = frame.buffer;
    validateSourceFrameSize(buffer.width(), buffer.height());
    // frameBitmap gets the buffer only if the reader delivered the format it was asked for.
    if (buffer.format() != options.pixelFormat) throw StudioError("원본 영상의 색상 형식을 디코딩할 수 없습니다.");
    const imaging::Bitmap bitmap = videoengine::frameBitmap(buffer);
    const imaging::ImageContext context(kVideoWorkingColorSpace);
    imaging::Image picture = context.image(bitmap);
    // The decision rests on the decoded buffer's own colour tags, not on those from the probe; for
    // other colour modes the HDR values pass through untouched.
    if (colorMode == VideoColorMode::rec709 && videoengine::isHighDynamicRange(buffer.colorTags))
        picture = videoengine::toneMappedToStandardRange(picture, buffer.colorTags.transfer);
    token.throwIfCancelled();
    return picture;
}

}  // namespace kavri
