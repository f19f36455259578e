#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// A 3D look-up table read from a ".cube" text file: `size` entries per axis, red varying
// fastest, then green, then blue; inputs between `minimum` and `maximum` span the table.
struct LutCube {
    static constexpr int kMinSize = 2;
    static constexpr int kMaxSize = 64;
    static constexpr std::size_t kMaxEntries = 262'144;          // 64³
    static constexpr std::int64_t kFileSizeLimit = 25'165'824;    // files of this size or more are refused

    int size = 0;
    std::vector<std::array<float, 3>> table;  // size³ output colours
    std::array<double, 3> minimum{0, 0, 0};
    std::array<double, 3> maximum{1, 1, 1};

    // The output colour of the table cell (r, g, b).
    const std::array<float, 3>& at(int r, int g, int b) const {
        return table[std::size_t(r) + std::size_t(size) * (std::size_t(g) + std::size_t(size) * std::size_t(b))];
    }
};

inline constexpr const char* kLutTooLargeMessage = "LUT 파일이 너무 큽니다. 64³ 이하의 3D .cube 파일을 사용하세요.";
inline constexpr const char* kLutUnreadableMessage = "LUT 파일을 읽을 수 없습니다.";
inline constexpr const char* kLutNotUTF8Message = "LUT 파일은 UTF-8 텍스트여야 합니다.";
inline constexpr const char* kLut1DMessage = "1D LUT는 아직 지원하지 않습니다. 3D .cube 파일을 사용하세요.";
inline constexpr const char* kLutSizeMessage = "LUT 크기는 2–64여야 합니다.";
inline constexpr const char* kLutDomainMessage = "LUT 입력 범위가 잘못되었습니다.";
inline constexpr const char* kLutDataMessage = "LUT에 지원하지 않는 데이터가 있습니다.";
inline constexpr const char* kLutTooManyEntriesMessage = "LUT 데이터가 너무 많습니다.";
inline constexpr const char* kLutMismatchMessage = "LUT 크기와 색상 데이터가 일치하지 않습니다.";

// Parses the text of a ".cube" file; throws StudioError with the message of the first rule that
// fails. Keywords are case-sensitive, "#" starts a comment, TITLE lines are skipped; words that
// are not numbers are ignored on data and domain lines. The table never grows past 64³ entries.
LutCube parseCube(std::string_view text);

// Reads a ".cube" file named by a document: a regular file below the size limit, UTF-8, then
// parsed. Unreadable files are refused with kLutUnreadableMessage (StudioError).
LutCube readCubeFile(const std::string& path);

// The picture with the table applied to its sRGB-encoded colour (the extended encoding, so values
// outside 0…1 keep the slope of the edge cells instead of being clipped); alpha is kept. The
// table is shared, not copied.
imaging::Image applyCube(std::shared_ptr<const LutCube> cube, const imaging::Image& image);

}  // namespace kavri
