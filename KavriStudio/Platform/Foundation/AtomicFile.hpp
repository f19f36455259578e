#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "Platform/Foundation/Bytes.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {

// Replaces (or creates) the file in one step: the bytes go to a hidden temporary file in the same
// folder, which is flushed to disk, renamed over the destination, and the folder is flushed too.
// On failure the temporary file is removed and an existing file is left as it was; the error is
// a PosixError. A replaced file keeps its permission bits; the folder must exist already. A
// destination that is a symbolic link (or a chain of them) replaces the file the link names and
// keeps the link; a link to nothing creates its target.
void writeFileAtomically(const std::filesystem::path& destination, std::string_view bytes);
inline void writeFileAtomically(const std::filesystem::path& destination, const Bytes& bytes) {
    writeFileAtomically(destination, bytes.view());
}

// The destination name already exists, so the move was refused (errno EEXIST).
class NameTakenError : public PosixError {
public:
    explicit NameTakenError(const std::filesystem::path& destination);
};

// Moves a file or folder to a new name in one step, unless that name is taken: then nothing moves
// and NameTakenError is thrown. Other failures are PosixError (EXDEV across file systems).
// Where the file system refuses the no-replace rename (network and FUSE homes), a file is linked
// to the new name and unlinked from the old one; where it cannot link either (and for folders),
// the name is checked just before a plain rename, which leaves a short race with other writers.
void moveUnlessTaken(const std::filesystem::path& from, const std::filesystem::path& to);

// The system calls the move above is made of, each answering as the C call does (0, or -1 and errno),
// so that tests can stand in for a file system that refuses one of them.
struct MoveCalls {
    int (*renameNoReplace)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);

    static MoveCalls system();
};
void moveUnlessTaken(const std::filesystem::path& from, const std::filesystem::path& to, const MoveCalls& calls);

// Swaps two existing paths (files or folders) in one atomic step; PosixError when it cannot.
void exchangePaths(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace kavri
