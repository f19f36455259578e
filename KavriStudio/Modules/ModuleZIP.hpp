#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

// Stops the extractions of one installation: cancel() may come from any thread, any number of
// times; a running extraction sees it at its next chunk and ends with dispatch::Cancelled.
class ModuleProcessCancellation {
public:
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_{false};
};

// The strict reader of module archives. It parses the ZIP structures itself and accepts a small,
// regular subset: one disk, 1 to 1,024 entries, stored or deflated, no encryption, no links, no
// executable files, safe and unique names, "manifest.json", "signature.json" and "resources/…"
// only, local headers that agree with the central directory. Every refusal is StudioError
// kModuleArchiveMessage and does not say which rule failed.
namespace ModuleZIP {

inline constexpr std::int64_t kArchiveByteLimit = 134'217'728;      // 128 MiB
inline constexpr std::int64_t kEntryByteLimit = 67'108'864;         // uncompressed, 64 MiB
inline constexpr std::int64_t kTotalByteLimit = 536'870'912;        // uncompressed, 512 MiB
inline constexpr std::size_t kEntryCountLimit = 1'024;
inline constexpr double kExtractionSeconds = 30;

// One accepted file entry: its name as stored and its declared uncompressed size, with where its
// data lies in the archive.
struct Entry {
    std::string path;
    std::int64_t bytes = 0;
    std::int64_t compressedBytes = 0;
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    std::uint32_t crc32 = 0;
    std::int64_t dataOffset = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// The accepted file entries in central-directory order (directory entries are checked and left
// out). Throws the archive message, PosixError when the file cannot be read, or dispatch::Cancelled.
std::vector<Entry> entries(const std::filesystem::path& archive, const dispatch::CancellationToken& cancellation = {});

// The same list read from the archive's bytes (the fuzz target's entry point).
std::vector<Entry> entriesOfBytes(std::string_view archive, const dispatch::CancellationToken& cancellation = {});

// Writes the entry's bytes into a new file `destination` (its folders are made), checking the
// size and CRC as it streams. Throws the archive message (wrong length or checksum, damaged data,
// destination taken, more than kExtractionSeconds), PosixError, or dispatch::Cancelled. A partly
// written destination is left for the caller's staging folder to discard.
void extract(const Entry& entry, const std::filesystem::path& archive, const std::filesystem::path& destination,
             ModuleProcessCancellation& cancellation, const dispatch::CancellationToken& token = {});

// The path rule of archive names and resource paths: 1 to 512 UTF-8 bytes; not starting with "/";
// no "\", ":", NUL, "*", "?", "[", "]" or line break; no piece ".", ".." or starting with "."; an
// empty piece only as a single trailing "/".
bool isSafePath(std::string_view path);

// The unsigned little-endian integer of `count` bytes at `offset`; the archive message when the
// bytes lie outside `data`.
std::uint64_t readLittleEndian(std::string_view data, std::int64_t offset, std::int64_t count);

}  // namespace ModuleZIP

}  // namespace kavri
