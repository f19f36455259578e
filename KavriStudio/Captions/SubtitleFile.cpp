/*
 * Loads a subtitle file, turns read errors into a message for the user, checks the encoding and
 * hands the text to the cue parser.
 */
#include "Captions/SubtitleFile.hpp"

#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

std::vector<SubtitleCue> readSubtitleFile(const std::string& path) {
    Bytes bytes;
    try {
        bytes = readRegularFile(path, std::int64_t(kMaxSubtitleBytes), kSubtitleTooLargeMessage);
    } catch (const PosixError&) {
        throw StudioError(std::string(kUnreadableDocumentMessage));
    }
    // A view into `bytes`, which must stay alive until parsing is done.
    std::string_view text(reinterpret_cast<const char*>(bytes.data.data()), bytes.data.size());
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!unicodeScalars(text)) throw StudioError(kSubtitleEncodingMessage);
    return SubtitleCue::parse(text);
}

}  // namespace kavri
