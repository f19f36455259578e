#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Model/MediaAsset.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/LruCache.hpp"

namespace kavri {

namespace av {
class FrameReader;
}

// A small picture of a photo, RAW file or video frame: 8-bit RGBA, premultiplied, sRGB, rows
// top to bottom without padding. Copies share the pixels.
struct Thumbnail {
    int width = 0;
    int height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> rgba;
    friend bool operator==(const Thumbnail&, const Thumbnail&) = default;
};

// The one thumbnail maker of the application. All decoding and caching runs one job at a time
// on its worker; finished pictures are kept in memory (256 entries, 32 MiB), keyed by file,
// kind, modification date, size, requested size and time.
class ThumbnailService {
public:
    static ThumbnailService& shared();
    ThumbnailService();
    ~ThumbnailService();

    // A picture whose longer side is at most maxPixelSize (never enlarged), of the photo or RAW
    // file, or of the video frame shown at `time` seconds. The outcome comes to the main queue;
    // destroying the task drops a job still waiting on the worker.
    dispatch::Task<Thumbnail> thumbnail(const MediaAsset& asset, int maxPixelSize, double time,
                                        std::function<void(dispatch::Outcome<Thumbnail>)> completion);

    // The work of one request; blocks. Only for the worker and for measuring.
    Thumbnail make(const MediaAsset& asset, int maxPixelSize, double time, const dispatch::CancellationToken& token);

private:
    Thumbnail still(const MediaAsset& asset, const std::string& path, int maxPixelSize);
    Thumbnail videoFrame(const std::string& path, const std::string& decoderKey, int maxPixelSize, double time);

    dispatch::SerialQueue worker_{"app.kavri.thumbnail"};
    LruCache<std::string, Thumbnail> cache_;
    // Open decoders by file version and size, so that frames of one video do not reopen it
    // (worker only); the oldest is closed first.
    std::map<std::string, std::unique_ptr<av::FrameReader>> readers_;
    std::vector<std::string> readerOrder_;
};

inline constexpr int kMaxThumbnailSize = 4096;
inline constexpr double kMaxThumbnailTime = 86400;
inline constexpr int kMaxThumbnailSourceSide = 8192;
inline constexpr std::size_t kThumbnailCacheCount = 256;
inline constexpr std::size_t kThumbnailCacheBytes = 32 * 1024 * 1024;
// Pixels a RAW file may develop to for a thumbnail.
inline constexpr long long kThumbnailRawPixelBudget = 67108864;

inline constexpr const char* kThumbnailSizeMessage = "썸네일 크기는 1~4096픽셀이어야 합니다.";
inline constexpr const char* kThumbnailTimeMessage = "썸네일 영상 구간이 올바르지 않습니다.";
inline constexpr const char* kThumbnailAudioMessage = "오디오 파일에는 이미지 썸네일이 없습니다.";
inline constexpr const char* kThumbnailPastEndMessage = "썸네일 영상 구간이 원본 길이를 벗어났습니다.";
inline constexpr const char* kThumbnailSourceSizeMessage = "썸네일 원본 크기가 지원 범위를 벗어났습니다.";

}  // namespace kavri
