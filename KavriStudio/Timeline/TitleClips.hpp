#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Model/StudioProject.hpp"

namespace kavri {

// Title clips: typed text on a video track, shown through an image asset (purpose captionRender)
// rendered from the clip's caption. Points of the picture are fractions from its top-left corner.

inline constexpr const char* kTitleWorkspaceMessage = "영상 작업에서 문자를 넣으세요.";
inline constexpr const char* kTitlePositionMessage = "문자를 놓을 위치를 확인하세요.";
inline constexpr const char* kTitleNoTrackMessage = "문자를 놓을 빈 영상 트랙이 없습니다.";
inline constexpr const char* kTitleProjectChangedMessage = "프로젝트가 바뀌었습니다. 다시 클릭하세요.";
// The title picture folder could not be made (the file system refused).
inline constexpr const char* kTitleFolderMessage = "문자 그림 폴더를 만들 수 없습니다.";

inline constexpr const char* kTitlePlaceholderText = "텍스트";
inline constexpr const char* kTitleMediaFolderName = "Title Media";
inline constexpr const char* kTitlePictureName = "문자.png";
inline constexpr double kTitleDuration = 5;
inline constexpr std::int64_t kTitleTrackCount = 16;

// The playhead on the frame grid (a rate below 1 counts as 1), never negative.
double titleStartTime(double playhead, std::int64_t frameRate);

// The new title's look, centred on the click: type size 96, its last baseline at the click.
CaptionStyle titleStyle(double x, double y);

// The first video track, searched from the one above the highest non-title picture clip up to
// 15 and then from 0, on which no picture clip (titles included) overlaps start…end; audio never
// blocks a track. None when every track is taken.
std::optional<std::int64_t> freeTitleTrack(const StudioProject& project, double start, double end);

// The new title's picture asset and clip.
MediaAsset makeTitleAsset(const std::string& picturePath, std::int64_t canvasWidth, std::int64_t canvasHeight);
TimelineClip makeTitleClip(const MediaAsset& asset, const CaptionStyle& style, std::int64_t track, double start);

// The topmost title playing at `time` whose text block lies under the point: within 0.3 of the
// picture's width of the text's centre, and from the last baseline (plus 0.03) up by 1.3 line
// heights per line (plus 0.03).
std::optional<Uuid> titleClipAt(const StudioProject& project, double time, double x, double y);

// The name of the picture made when typing ends: "문자-" and eight characters of a new UUID.
std::string titleRepaintFileName();

}  // namespace kavri
