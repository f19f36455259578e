#pragma once

#include <string>
#include <string_view>

namespace kavri {

// `message` followed by the words of fileSystemMessage for the operating-system failure that
// caused it ("문자 그림 폴더를 만들 수 없습니다. 저장 공간이 부족합니다. …"); `message` alone when
// there is no cause (0) or none users can act on.
std::string messageWithCause(std::string_view message, int errnoValue);

// The cause said after a file's name when this user may not read the file.
inline constexpr const char* kNoReadPermissionMessage = "읽을 권한이 없습니다.";

}  // namespace kavri
