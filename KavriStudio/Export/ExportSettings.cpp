/*
 * Turns the user's export choices into concrete values, checks them and stores them. outputSize
 * and the two effective functions resolve choices left to the project, and validate judges those
 * resolved values, so a setting can be valid for one project and refused for another. outputSize
 * itself does not reject anything, so validate has to pass before its result is used for an
 * export. The JSON functions at the end define the stored form that loadLast and saveLast rely on.
 */
#include "Export/ExportSettings.hpp"

#include <cmath>
#include <limits>

#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri {

av::MovieContainer defaultContainer(VideoExportCodec codec) {
    switch (codec) {
        case VideoExportCodec::proRes422: return av::MovieContainer::mov;
        case VideoExportCodec::aac: return av::MovieContainer::m4a;
        default: return av::MovieContainer::mp4;
    }
}

// Goes through the container, so a codec's extension cannot disagree with the file type chosen for
// it.
std::string fileExtension(VideoExportCodec codec) { return fileExtension(defaultContainer(codec)); }

std::string fileExtension(av::MovieContainer container) {
    switch (container) {
        case av::MovieContainer::mov: return "mov";
        case av::MovieContainer::m4a: return "m4a";
        default: return "mp4";
    }
}

std::string fileExtension(ImageExportFormat format) {
    switch (format) {
        case ImageExportFormat::png: return "png";
        case ImageExportFormat::tiff: return "tif";
        default: return "jpg";
    }
}

// Only these two codecs depend on an encoder being present; the others are reported as available
// without asking.
bool isAvailable(VideoExportCodec codec) {
    switch (codec) {
        case VideoExportCodec::hevc: return av::canEncode(av::VideoCodec::hevc);
        case VideoExportCodec::proRes422: return av::canEncode(av::VideoCodec::proRes422);
        default: return true;
    }
}

namespace {

// Truncation toward zero of a finite product that fits; anything else counts as 0.
std::int64_t evenFloor(double value) {
    // The bound lies just under 2^53, where a double still holds every whole number and the cast
    // is in range.
    if (!std::isfinite(value) || std::abs(value) >= 9.0e15) return 0;
    // Halving first makes the result even: 803 becomes 401.5, then 401, then 802.
    return 2 * static_cast<std::int64_t>(value / 2);
}

bool validSide(std::int64_t v) { return v >= 16 && v <= 8192 && v % 2 == 0; }

}  // namespace

VideoExportSettings::PixelSize VideoExportSettings::outputSize(const StudioProject& project) const {
    // A custom size overrides the preset and is returned as entered, odd or out of range; validate
    // refuses it later.
    if (customSize) return {customSize->width, customSize->height};
    const std::int64_t w = project.canvasWidth, h = project.canvasHeight;
    if (resolution == VideoExportResolution::project) return {w, h};
    double longSide = 1280, shortSide = 720;
    if (resolution == VideoExportResolution::hd1080) longSide = 1920, shortSide = 1080;
    if (resolution == VideoExportResolution::uhd4K) longSide = 3840, shortSide = 2160;
    // The box is turned to match a portrait canvas; a square one uses the landscape box, so 1440
    // by 1440 at hd1080 scales by 0.75 to 1080 by 1080.
    const bool portrait = w < h;
    const double boxW = portrait ? shortSide : longSide, boxH = portrait ? longSide : shortSide;
    const double W = static_cast<double>(w), H = static_cast<double>(h);
    // The smaller ratio fits the whole picture in the box: 3840 by 1606 at hd1080 scales by 0.5 to
    // 1920 by 803, then to 1920 by 802.
    double s = std::min(boxW / W, boxH / H);
    // Only an explicit false stops enlarging; an unset choice allows it. 960 by 540 at hd1080
    // becomes 1920 by 1080, or stays as it is when false.
    if (allowUpscale == false && s >= 1) s = 1;
    return {std::max<std::int64_t>(2, evenFloor(s * W)), std::max<std::int64_t>(2, evenFloor(s * H))};
}

double VideoExportSettings::effectiveFrameRate(const StudioProject& project) const {
    // A rate of 0 stands for the project's own.
    return frameRate == 0 ? static_cast<double>(project.frameRate) : frameRate;
}

VideoColorMode VideoExportSettings::effectiveColorMode(const StudioProject& project) const {
    if (colorMode) return *colorMode;
    return effectiveColorSettings(project.colorSettings).videoColorMode;
}

// Throws at the first problem, so the order decides which message the user sees: codec, then the
// numeric values, then the sound-only rule, then signal and size.
void VideoExportSettings::validate(const StudioProject& project) const {
    const PixelSize size = outputSize(project);
    const double rate = effectiveFrameRate(project);
    if (!isAvailable(codec)) throw StudioError(kCodecUnavailableMessage);
    const bool audioRate = audioSampleRate == 44100 || audioSampleRate == 48000;
    const bool channels = audioChannels == 1 || audioChannels == 2;
    bool kbps = false;
    for (std::int64_t k : {64, 96, 128, 192, 256, 320}) kbps = kbps || audioBitRateKbps == k;
    // Mono is limited to 192 kbps. The frame rate and video bit rate are checked for a sound-only
    // export as well.
    if (!(std::isfinite(rate) && rate >= 1 && rate <= 120 && std::isfinite(bitRateMbps) && bitRateMbps >= 0.2 &&
          bitRateMbps <= 200 && audioRate && channels && kbps && !(audioChannels == 1 && audioBitRateKbps > 192)))
        throw StudioError(kVideoValuesMessage);
    if (codec == VideoExportCodec::aac) {
        if (!includeAudio) throw StudioError(kM4ANeedsAudioMessage);
        // A sound file has no picture, so an unusable canvas size or an HDR signal must not stop
        // it.
        return;
    }
    const VideoColorMode signal = effectiveColorMode(project);
    // Any signal other than rec709 needs both HEVC and a working 10-bit encoder.
    if (signal != VideoColorMode::rec709) {
        if (codec != VideoExportCodec::hevc) throw StudioError(kHDRNeedsHEVCMessage);
        if (!videoengine::isHEVCMain10Available()) throw StudioError(kNoMain10Message);
    }
    if (!validSide(size.width) || !validSide(size.height))
        throw StudioError(customSize ? kCustomSizeMessage : kPresetSizeMessage);
}

std::optional<std::int64_t> VideoExportSettings::estimatedByteCount(double seconds) const {
    // ProRes gets no estimate, since the size is worked out from the chosen bit rates.
    if (codec == VideoExportCodec::proRes422 || !std::isfinite(seconds) || seconds <= 0) return std::nullopt;
    double bitsPerSecond = 0;
    if (codec != VideoExportCodec::aac) {
        bitsPerSecond = bitRateMbps * 1'000'000;
        if (!std::isfinite(bitsPerSecond) || bitsPerSecond <= 0) return std::nullopt;
    }
    // A sound-only file counts its sound whatever includeAudio says. 60 s at 10 Mbps with 192 kbps
    // sound is 60 * 10,192,000 / 8 = 76,440,000 bytes.
    if (codec == VideoExportCodec::aac || includeAudio) bitsPerSecond += static_cast<double>(audioBitRateKbps) * 1000;
    const double bytes = std::round(seconds * bitsPerSecond * 0.125);
    // The bound is 2^63; converting a double that large to int64 would be undefined.
    if (!std::isfinite(bytes) || bytes < 0 || bytes >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(bytes);
}

ExportSettings ExportSettings::loadLast(const UserDefaults& defaults) {
    // Default settings stand in when nothing is stored under the key.
    return defaults.get<ExportSettings>(kDefaultsKey).value_or(ExportSettings{});
}

void ExportSettings::saveLast(UserDefaults& defaults) const {
    try {
        defaults.set(kDefaultsKey, *this);
    } catch (const JsonEncodingError&) {
        // A value that cannot be written (a NaN typed into a field) leaves the last one stored.
    }
}

void to_json(Json& j, const VideoExportCustomSize& v) {
    j = Json::object();
    json::put(j, "width", v.width);
    json::put(j, "height", v.height);
}

void from_json(const Json& j, VideoExportCustomSize& v) {
    json::requireObject(j);
    v.width = json::required<std::int64_t>(j, "width");
    v.height = json::required<std::int64_t>(j, "height");
}

void to_json(Json& j, const VideoExportSettings& v) {
    j = Json::object();
    json::put(j, "codec", v.codec);
    json::put(j, "colorMode", v.colorMode);
    json::put(j, "resolution", v.resolution);
    json::put(j, "customSize", v.customSize);
    json::put(j, "allowUpscale", v.allowUpscale);
    json::put(j, "frameRate", v.frameRate);
    json::put(j, "bitRateMbps", v.bitRateMbps);
    json::put(j, "includeAudio", v.includeAudio);
    json::put(j, "audioSampleRate", v.audioSampleRate);
    json::put(j, "audioChannels", v.audioChannels);
    json::put(j, "audioBitRateKbps", v.audioBitRateKbps);
}

// The keys must match those written by to_json, or settings saved earlier no longer load.
// colorMode, customSize and allowUpscale may be absent, which keeps "not chosen" apart from a
// chosen value; the rest are required.
void from_json(const Json& j, VideoExportSettings& v) {
    json::requireObject(j);
    v.codec = json::required<VideoExportCodec>(j, "codec");
    v.colorMode = json::optional<VideoColorMode>(j, "colorMode");
    v.resolution = json::required<VideoExportResolution>(j, "resolution");
    v.customSize = json::optional<VideoExportCustomSize>(j, "customSize");
    v.allowUpscale = json::optional<bool>(j, "allowUpscale");
    v.frameRate = json::required<double>(j, "frameRate");
    v.bitRateMbps = json::required<double>(j, "bitRateMbps");
    v.includeAudio = json::required<bool>(j, "includeAudio");
    v.audioSampleRate = json::required<std::int64_t>(j, "audioSampleRate");
    v.audioChannels = json::required<std::int64_t>(j, "audioChannels");
    v.audioBitRateKbps = json::required<std::int64_t>(j, "audioBitRateKbps");
}

void to_json(Json& j, const ExportSettings& v) {
    j = Json::object();
    json::put(j, "image", v.image);
    json::put(j, "video", v.video);
}

void from_json(const Json& j, ExportSettings& v) {
    json::requireObject(j);
    v.image = json::required<ImageExportSettings>(j, "image");
    v.video = json::required<VideoExportSettings>(j, "video");
}

}  // namespace kavri
