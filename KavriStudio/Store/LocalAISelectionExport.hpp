#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LocalAI/LocalAIRecords.hpp"
#include "Masks/LayerMask.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "Model/MediaAsset.hpp"
#include "Model/StudioProject.hpp"
#include "Model/TimelineClip.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

inline constexpr const char* kPhotoSelectionTargetMessage = "사진 레이어와 마스크를 선택하세요.";
inline constexpr const char* kVideoSelectionTargetMessage = "영상 클립과 사용할 마스크를 선택하세요.";
inline constexpr const char* kSelectionChangedMessage = "편집 대상이 변경되었습니다. 마스크를 다시 선택해 주세요.";

// Writes a photo layer's picture and mask as the input of a local inpaint job: a new folder
// "사진 선택-<UUID>" inside `folder` holding "source.png" (the photo at full size, without the
// layer's edits, Display P3) and "mask.png" (the mask evaluated over the edited layer at most 1536
// on a side, scaled to the size of source.png, 8-bit grey, soft values kept). The folder is removed
// on any failure. Throws StudioError, the image engine's and writer's errors, the file system's
// error and dispatch::Cancelled.
LocalAISelectionInput exportLocalAIPhotoSelection(const StudioProject& project, const Uuid& layerID, const LayerMask& mask,
                                                  const MediaAsset& asset, const std::filesystem::path& folder,
                                                  const dispatch::CancellationToken& token = {});

// The source range of a video selection, from the playhead on: at most 3 s of source, at most
// 12 frames per second, at most 36 frames.
struct LocalAIVideoRange {
    double fps = 12;
    double rate = 1;
    double localOffset = 0;
    double start = 0;     // source seconds of the first frame
    double duration = 0;  // source seconds
    int frameCount = 1;

    double sourceTime(int frame) const { return start + frame / fps; }
    double maskTime(const TimelineClip& clip, int frame) const;
};
LocalAIVideoRange localAIVideoRange(const TimelineClip& clip, double playheadTime, double projectFrameRate);

// What a video selection export works from, captured on the main thread.
struct LocalAIVideoExport {
    TimelineClip clip;
    LayerMask mask;
    MediaAsset asset;
    std::string sourceID;
    LocalAIVideoRange range;
    std::filesystem::path folder;
    std::shared_ptr<VideoAutomaticMaskCancellation> cancellation = std::make_shared<VideoAutomaticMaskCancellation>();
    std::function<void(double)> progress;  // fraction of frames done, called on the export's thread
};

// Writes one mask picture per frame of the range, "mask_0000.png" on, into a new folder
// "영상 선택 <UUID>" inside the export's folder: the mask evaluated over the frame decoded upright at
// most 1536 on a side (shapes at their mask time, automatic mattes of the frame), 8-bit grey. The
// first frame must select something. The folder is removed on any failure. Returns the record
// and the folder.
std::pair<LocalAISelectionInput, std::filesystem::path> exportLocalAIVideoSelection(const LocalAIVideoExport& job,
                                                                                     const dispatch::CancellationToken& token = {});

}  // namespace kavri
