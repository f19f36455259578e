#pragma once

#include <filesystem>
#include <memory>

#include "ImageEngine/ImageEngine.hpp"
#include "ImageEngine/ImageExportSettings.hpp"
#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri {

// Writes the finished picture of a photo project to one JPEG, PNG or TIFF file: the layers at
// full canvas resolution, resampled to the output size, flattened onto the matte where the
// format or the settings ask, encoded into a hidden ".kavri-image-<UUID>.tmp" beside the
// destination and moved in under its name only if the name is still free. Never writes over an
// existing file or a media file of the project; a failed export leaves no file behind.
class ImageExportService {
public:
    explicit ImageExportService(std::shared_ptr<ImageEngine> engine) : engine_(std::move(engine)) {}

    // Synchronous; throws StudioError with the Korean message of the step that failed.
    void exportProject(const StudioProject& project, const std::filesystem::path& destination,
                       const ImageExportSettings& settings);

private:
    std::shared_ptr<ImageEngine> engine_;
};

// The colour space a picture is encoded in, and whose ICC profile it embeds, for a profile choice.
imaging::ColorSpace colorSpaceOf(ExportColorProfile profile);

inline constexpr const char* kExportNameTakenMessage = "같은 이름의 파일이 있습니다. 새 이름으로 내보내세요.";
inline constexpr const char* kExportOverMediaMessage = "원본 미디어를 덮어쓸 수 없습니다.";
inline constexpr const char* kExportExtensionMessage = "파일 확장자와 선택한 이미지 형식이 다릅니다.";
inline constexpr const char* kExportRenderFailedMessage = "이미지 렌더링에 실패했습니다.";
inline constexpr const char* kExportFileUncreatableMessage = "이미지 출력 파일을 만들 수 없습니다.";
inline constexpr const char* kExportEncodingFailedMessage = "이미지 인코딩에 실패했습니다.";
inline constexpr const char* kExportMoveFailedMessage = "내보낸 이미지를 저장 위치로 옮기지 못했습니다.";

}  // namespace kavri
