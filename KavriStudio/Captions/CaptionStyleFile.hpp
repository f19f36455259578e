#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Captions/CaptionStyle.hpp"
#include "Platform/Foundation/Bytes.hpp"

namespace kavri {

// One named caption look as a file ".kavricaptionstyle" that users pass on: a small UTF-8 JSON
// object {"format", "version", "name", "appearance"}, pretty-printed with sorted keys. A file is
// outside input: reading bounds its size, refuses any key the format does not define at every
// level, then decodes and checks the record. Failures are StudioError with Korean messages.
struct CaptionStyleFile {
    std::string format = kFormat;
    std::int64_t version = kVersion;
    Text name;
    CaptionAppearance appearance;

    friend bool operator==(const CaptionStyleFile&, const CaptionStyleFile&) = default;

    // Format and version, the name as saved styles check it, the appearance, and a font family
    // that names no file or address (no "/", "\" or ":").
    void validate() const;
    // The whole content of the file; refused above kMaximumBytes.
    std::string encoded() const;
    // Checks the location and the item standing there (a regular file or nothing), then replaces
    // the file atomically.
    void writeExport(const std::string& location) const;
    // Checks and decodes the content of a file.
    static CaptionStyleFile read(std::string_view bytes);
    // A local path (or "file://" URL) without NUL whose extension is kExtension in any case;
    // returns the path.
    static std::string checkURL(const std::string& location);
    // The file name offered for a style's name: no control characters and no "/", "\" or ":"
    // (each becomes "-"), no blanks or full stops at the ends, at most 180 bytes before the
    // extension, "자막 스타일" when nothing is left. Never fails.
    static std::string fileName(std::string_view styleName);
    // The object `value` holds when all its keys are among `allowed`; missing keys are no concern.
    static const Json& jsonObject(const Json* value, std::initializer_list<std::string_view> allowed);

    static constexpr const char* kFormat = "com.kavri.caption-style";
    static constexpr std::int64_t kVersion = 1;
    static constexpr const char* kExtension = "kavricaptionstyle";
    static constexpr std::size_t kMaximumBytes = 65'536;
    static constexpr std::size_t kMaximumBaseNameBytes = 180;
    static constexpr const char* kDefaultBaseName = "자막 스타일";
};

void to_json(Json& j, const CaptionStyleFile& v);
void from_json(const Json& j, CaptionStyleFile& v);

inline constexpr const char* kCaptionStyleFileTooLargeMessage = "자막 스타일 파일이 너무 큽니다.";
inline constexpr const char* kCaptionStyleFileFormatMessage = "자막 스타일 파일의 형식이 올바르지 않습니다.";
inline constexpr const char* kCaptionStyleFileVersionMessage = "지원하지 않는 자막 스타일 파일입니다.";
inline constexpr const char* kCaptionStyleFileFontMessage = "글꼴 파일이나 주소가 포함된 스타일은 가져올 수 없습니다.";
inline constexpr const char* kCaptionStyleFileLocationMessage = "KAVRI 자막 스타일 파일을 선택하세요.";
inline constexpr const char* kCaptionStyleFileDestinationMessage = "일반 파일로 저장할 위치를 선택하세요.";
inline constexpr const char* kCaptionStyleFileWriteMessage = "자막 스타일 파일을 저장하지 못했습니다.";

}  // namespace kavri
