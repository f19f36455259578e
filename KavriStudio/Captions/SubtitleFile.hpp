#pragma once

#include <string>
#include <vector>

#include "Captions/SubtitleCue.hpp"

namespace kavri {

inline constexpr const char* kSubtitleEncodingMessage = "UTF-8 SRT 또는 VTT 파일을 선택하세요.";

// The cues of an SRT or WebVTT file the user chose: read whole up to 2,000,000 bytes, decoded as
// UTF-8 (a leading byte-order mark is dropped) and parsed. Every failure is a StudioError with a
// Korean reason; nothing is taken from a file that fails.
std::vector<SubtitleCue> readSubtitleFile(const std::string& path);

}  // namespace kavri
