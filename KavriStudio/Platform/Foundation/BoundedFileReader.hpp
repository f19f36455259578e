#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "Platform/Foundation/Bytes.hpp"

namespace kavri {

// The message of a location that does not name a readable regular file.
inline constexpr std::string_view kUnreadableDocumentMessage = "문서 파일을 읽을 수 없습니다.";

// Reads a small regular file whole, refusing it with `tooLargeMessage` (a StudioError) when its
// reported size or the bytes actually read pass `limit` (a negative limit refuses everything).
// `location` is a path (absolute or relative) or a "file://" URL text; any other scheme (text
// starting "name:", so a relative path with a colon in its first part needs "./"), a NUL byte in
// the path, or something other than a regular file gives StudioError "문서 파일을 읽을 수
// 없습니다.", the scheme without touching the file system. A failing open or fstat throws
// PosixError with errno; a failing read, PosixError with its errno. Symbolic links are followed;
// a named pipe is refused without waiting for a writer.
Bytes readRegularFile(const std::string& location, std::int64_t limit, const std::string& tooLargeMessage);

// The read call used on the descriptor; ::read unless a caller substitutes one.
using DescriptorRead = std::function<ssize_t(int fd, void* buffer, std::size_t count)>;

// The same bounded read over a descriptor the caller opened (and still owns): fstat, the regular
// file and size checks, then reads of at most 1 MiB until end of file.
Bytes readRegularDescriptor(int fd, std::int64_t limit, const std::string& tooLargeMessage,
                            const DescriptorRead& read = nullptr);

// The file-system path named by a location (a plain path, or a "file://" URL with an empty or
// "localhost" host, percent-decoded); StudioError "문서 파일을 읽을 수 없습니다." otherwise.
std::string filePathOfLocation(std::string_view location);

// True when any byte of the UTF-8 text satisfies the predicate; stops at the first hit.
bool utf8Contains(std::string_view text, const std::function<bool(std::uint8_t)>& predicate);

// True when any Unicode scalar of the UTF-8 text satisfies the predicate; stops at the first hit.
// A byte that does not start a well-formed sequence of one to four bytes reads as U+FFFD.
bool scalarContains(std::string_view text, const std::function<bool(char32_t)>& predicate);

}  // namespace kavri
