#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ImageEngine/ImageExportSettings.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/AV/MovieWriter.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

namespace kavri {

enum class VideoExportCodec { h264, hevc, proRes422, aac };
KAVRI_ENUM(VideoExportCodec, {VideoExportCodec::h264, "h264"}, {VideoExportCodec::hevc, "hevc"},
           {VideoExportCodec::proRes422, "proRes422"}, {VideoExportCodec::aac, "aac"})

enum class VideoExportResolution { project, hd720, hd1080, uhd4K };
KAVRI_ENUM(VideoExportResolution, {VideoExportResolution::project, "project"}, {VideoExportResolution::hd720, "hd720"},
           {VideoExportResolution::hd1080, "hd1080"}, {VideoExportResolution::uhd4K, "uhd4K"})

// The one table of containers and file extensions that save panels, export-all names and the
// movie writer follow. An H.264 movie may also go into a QuickTime container ("mov").
av::MovieContainer defaultContainer(VideoExportCodec codec);
std::string fileExtension(VideoExportCodec codec);
std::string fileExtension(ImageExportFormat format);
std::string fileExtension(av::MovieContainer container);

// Whether this machine can encode the codec: H.264 and AAC always; HEVC and ProRes 422 when
// their encoder opens (probed once per process).
bool isAvailable(VideoExportCodec codec);

struct VideoExportCustomSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const VideoExportCustomSize&, const VideoExportCustomSize&) = default;
};

// How a movie or a sound-only file is written.
struct VideoExportSettings {
    VideoExportCodec codec = VideoExportCodec::h264;
    std::optional<VideoColorMode> colorMode;  // absent: the project's signal
    VideoExportResolution resolution = VideoExportResolution::project;
    std::optional<VideoExportCustomSize> customSize;  // overrides resolution when present
    std::optional<bool> allowUpscale;                 // absent counts as true
    double frameRate = 0;                             // 0: the project's rate
    double bitRateMbps = 20;
    bool includeAudio = true;
    std::int64_t audioSampleRate = 48000;
    std::int64_t audioChannels = 2;
    std::int64_t audioBitRateKbps = 192;

    struct PixelSize {
        std::int64_t width = 0;
        std::int64_t height = 0;
        friend bool operator==(const PixelSize&, const PixelSize&) = default;
    };

    // Custom size as typed; the project canvas; or a preset box turned for portrait canvases,
    // fitted, never enlarged when allowUpscale is false, sides rounded down to even (at least 2).
    PixelSize outputSize(const StudioProject& project) const;
    // The rate written: frameRate, or the project's when it is 0.
    double effectiveFrameRate(const StudioProject& project) const;
    // The signal written: colorMode, else the project's, else rec709.
    VideoColorMode effectiveColorMode(const StudioProject& project) const;
    // Throws StudioError with the first failing check's message.
    void validate(const StudioProject& project) const;
    // Bytes of a file of `seconds`; none for ProRes, a duration that is not positive, or a value
    // that does not fit.
    std::optional<std::int64_t> estimatedByteCount(double seconds) const;

    friend bool operator==(const VideoExportSettings&, const VideoExportSettings&) = default;
};

struct ExportSettings {
    ImageExportSettings image;
    VideoExportSettings video;

    static constexpr const char* kDefaultsKey = "KAVRI.ExportSettings.v1";
    // The remembered settings, or the defaults when nothing decodes as a whole.
    static ExportSettings loadLast(const UserDefaults& defaults);
    void saveLast(UserDefaults& defaults) const;

    friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

void to_json(Json& j, const VideoExportCustomSize& v);
void from_json(const Json& j, VideoExportCustomSize& v);
void to_json(Json& j, const VideoExportSettings& v);
void from_json(const Json& j, VideoExportSettings& v);
void to_json(Json& j, const ExportSettings& v);
void from_json(const Json& j, ExportSettings& v);

inline constexpr const char* kCodecUnavailableMessage = "이 Mac에서 선택한 코덱을 사용할 수 없습니다.";
inline constexpr const char* kVideoValuesMessage =
    "영상 프레임률·비트레이트·오디오 설정을 확인하세요. 모노 AAC는 최대 192 kbps를 사용합니다.";
inline constexpr const char* kM4ANeedsAudioMessage = "M4A 출력에는 오디오가 필요합니다.";
inline constexpr const char* kHDRNeedsHEVCMessage = "HDR HLG/PQ 출력은 HEVC Main10 · MP4를 선택하세요.";
inline constexpr const char* kNoMain10Message =
    "이 Mac에서 HEVC Main10 HDR 인코더를 사용할 수 없습니다. SDR Rec.709를 선택하세요.";
inline constexpr const char* kCustomSizeMessage = "직접 입력한 출력 크기는 가로·세로 16~8192의 짝수 픽셀이어야 합니다.";
inline constexpr const char* kPresetSizeMessage =
    "영상 출력의 각 변은 16~8192의 짝수 픽셀이어야 합니다. HD 크기를 선택하거나 프로젝트 크기를 조정하세요.";

}  // namespace kavri
