/*
 * Keeps the import extension lists and builds the file chooser's groups from them. Each list is a
 * function-local static, built on its first call and handed out by const reference, so callers
 * share one copy. The group builder copies those lists, so an extension added to one reaches both
 * its own group and the combined group.
 */
#include "Media/MediaFileTypes.hpp"

namespace kavri {

const std::vector<std::string>& movieFileExtensions() {
    static const std::vector<std::string> extensions = {"mov", "mp4", "m4v", "3gp", "3g2", "mkv", "webm", "avi",
                                                        "mts", "m2ts", "ts", "mpg", "mpeg", "mxf", "ogv"};
    return extensions;
}

const std::vector<std::string>& pictureFileExtensions() {
    // The picture types the image engine reads and their common spellings.
    static const std::vector<std::string> extensions = {"jpg", "jpeg", "jpe", "png", "tif", "tiff", "heic", "heif", "gif",
                                                        "bmp", "webp", "jp2", "exr", "tga", "avif", "hdr", "psd"};
    return extensions;
}

const std::vector<std::string>& rawFileExtensions() {
    static const std::vector<std::string> extensions = {"dng", "arw", "cr2", "cr3", "nef", "nrw",
                                                        "raf", "rw2", "orf", "pef", "srw"};
    return extensions;
}

const std::vector<std::string>& soundFileExtensions() {
    static const std::vector<std::string> extensions = {"wav", "w64", "aif", "aiff", "aifc", "caf", "mp3",
                                                        "m4a", "aac", "flac", "ogg", "oga", "opus", "mka"};
    return extensions;
}

std::vector<FileTypeGroup> mediaImportFileTypeGroups() {
    std::vector<FileTypeGroup> kinds = {{"영상", movieFileExtensions()},
                                        {"사진", pictureFileExtensions()},
                                        {"RAW", rawFileExtensions()},
                                        {"오디오", soundFileExtensions()}};
    FileTypeGroup all{"지원하는 모든 미디어", {}};
    // Lists are joined in order with no duplicate check, so an extension placed in two of them
    // would appear twice here.
    for (const FileTypeGroup& kind : kinds)
        all.extensions.insert(all.extensions.end(), kind.extensions.begin(), kind.extensions.end());
    // Goes in front only after the loop: inserted earlier, the combined group would itself be
    // visited and appended to itself.
    kinds.insert(kinds.begin(), std::move(all));
    return kinds;
}

}  // namespace kavri
