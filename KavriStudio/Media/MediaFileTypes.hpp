#pragma once

#include <string>
#include <vector>

namespace kavri {

// One choice of a file chooser's type list: its name and the file-name extensions it shows
// (lower case, without the dot).
struct FileTypeGroup {
    std::string name;
    std::vector<std::string> extensions;
    friend bool operator==(const FileTypeGroup&, const FileTypeGroup&) = default;
};

// The file names the media import reads, by kind, lower case. Pictures and RAW are told apart
// by these lists; movies and sound are the usual names of the containers the media reader opens.
const std::vector<std::string>& movieFileExtensions();
const std::vector<std::string>& pictureFileExtensions();
const std::vector<std::string>& rawFileExtensions();
const std::vector<std::string>& soundFileExtensions();

// The media import chooser's type choices: every kind together first, then 영상, 사진, RAW and
// 오디오 alone. The import reads by content, so the chooser still offers every file besides.
std::vector<FileTypeGroup> mediaImportFileTypeGroups();

}  // namespace kavri
