#pragma once

#include <functional>
#include <string>

#include "Model/MediaAsset.hpp"

namespace kavri {

// The pixel size of a decoded picture (its extent).
struct PictureExtent {
    double width = 0;
    double height = 0;
};

// Decodes a picture file the way the image engine loads a source (no size limit, default RAW
// development) and gives its extent; its errors reach the caller unchanged.
using PictureDecoder = std::function<PictureExtent(const std::string& path, bool isRaw)>;

// Turns a local file into a new media asset: kind, pixel or display size, duration and sound.
// Pictures (RAW by extension, else an image by its content, else by its extension) are measured
// by `decodePicture`; everything else is probed as a movie. Blocks while it reads the file: callers run it off the main thread.
// `location` is an absolute path or a "file://" URL; a path that is not UTF-8 is refused, as no
// document could hold it. Throws StudioError with the probe's own messages, or the decoder's and
// media errors unchanged.
MediaAsset makeMediaAsset(const std::string& location, const PictureDecoder& decodePicture);

// The same with pictures measured by measurePicture.
MediaAsset makeMediaAsset(const std::string& location);

// The extent the image engine gives a decoded picture, read from the file's header: the stored
// pixel size turned by its EXIF orientation (RAW files through the RAW reader). The pixels are
// not decoded; a header beyond the decoder's pixel limit and unreadable files throw
// imaging::ImageFileError.
PictureExtent measurePicture(const std::string& path, bool isRaw);

// A new reading of a library file as its record: the file's facts (path, kind, size, duration,
// sound, purpose) from the reading; identity, name, folder, original path and culling from the
// record, and its bookmark when the reading made none.
MediaAsset refreshedAsset(const MediaAsset& record, MediaAsset reading);

// The 11 camera RAW extensions, in lower case.
bool isRawExtension(const std::string& lowerCaseExtension);

inline constexpr const char* kLocalMediaNotFoundMessage = "로컬 미디어 파일을 찾을 수 없습니다.";
inline constexpr const char* kNoDurationMessage = "지원하지 않는 파일 또는 길이가 없는 미디어입니다.";
inline constexpr const char* kUnsupportedMediaMessage = "지원하지 않는 미디어입니다.";
inline constexpr const char* kNameNotUtf8Message =
    "파일이나 폴더 이름에 읽을 수 없는 글자가 있어 가져올 수 없습니다. 이름을 바꾼 뒤 다시 가져오세요.";

}  // namespace kavri
