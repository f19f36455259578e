#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "Captions/CaptionStyle.hpp"
#include "Platform/Dispatch/Outcome.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

class StudioStore;
struct StudioProject;

inline constexpr const char* kPhotoTextWorkspaceMessage = "이미지 작업에서 텍스트를 추가하세요.";
inline constexpr const char* kPhotoTextSaveFirstMessage = "프로젝트 저장을 완료한 뒤 텍스트를 적용하세요.";
inline constexpr const char* kPhotoTextLayerMessage = "수정할 텍스트 레이어를 선택하세요.";
inline constexpr const char* kPhotoTextFolderMessage = "텍스트 폴더를 만들 수 없습니다.";
inline constexpr const char* kPhotoTextChangedMessage = "프로젝트가 변경되었습니다. 다시 적용하세요.";

// The pixel size a text picture is rendered at for a photo canvas: the longer side at most 2048
// pixels, a smaller canvas at its own size (halves round away from zero, each side at least 1).
struct PhotoTextPixelSize {
    int width = 1;
    int height = 1;
    friend bool operator==(const PhotoTextPixelSize&, const PhotoTextPixelSize&) = default;
};
PhotoTextPixelSize photoTextPixelSize(double canvasWidth, double canvasHeight);

// The photo canvas a text covers: the project's image canvas when set, else its frame size.
std::pair<double, double> photoTextCanvasSize(const StudioProject& project);

// The layer name of a text: line feeds become spaces, cut to its first 40 characters.
std::string photoTextLayerName(const std::string& text);

// The folder a new text picture is written into: "Text Media/<new UUID>" under the application
// support folder.
std::filesystem::path newPhotoTextFolder();

// One apply of the photo text editor: renders the style into "텍스트.png" in a folder of its own,
// adds the picture as a text asset and creates (no layer id) or updates (the id of a text layer)
// the text layer as one undo step, then selects it. The outcome, on the main thread, is the
// layer's id, an error with its Korean message, or cancelled (no message). Every failure or
// cancellation after the folder was made removes the folder again. Destroying or cancelling the
// handle cancels the apply.
class PhotoTextApply {
public:
    using Completion = std::function<void(dispatch::Outcome<Uuid>)>;
    // The store must outlive the apply. The completion may run before start returns (a failure
    // found at once).
    static std::shared_ptr<PhotoTextApply> start(StudioStore& store, CaptionStyle style, std::optional<Uuid> layerID,
                                                 Completion done);
    ~PhotoTextApply();
    void cancel();
    bool isRunning() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace kavri
