/*
 * Reads ZIP archives in two separate steps: listing, which checks the whole directory before it
 * returns anything, and extraction of one listed entry. Listing maps the file, finds the end
 * record from the back, then walks the central directory and compares each record with its local
 * header. The resulting entries carry sizes, checksum and data offset, which extraction uses to
 * stream the content without parsing headers again. Extraction opens the archive anew, so the file
 * must stay unchanged between the two steps. Numbers from the archive go through one
 * bounds-checked reader.
 */
#include "Modules/ModuleZIP.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "Modules/ResourceModuleFormat.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/RawInflater.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri::ModuleZIP {
namespace {

// The signatures are written as little-endian reads give them: the bytes 50 4B 05 06 become
// 0x06054B50.
constexpr std::uint32_t kEndOfCentralDirectory = 0x06054B50;
constexpr std::uint32_t kCentralHeader = 0x02014B50;
constexpr std::uint32_t kLocalHeader = 0x04034B50;
constexpr std::int64_t kEndRecordBytes = 22;
// The comment length is a 16-bit field, which bounds how far back the end record can start.
constexpr std::int64_t kCommentLimit = 65'535;
constexpr std::size_t kChunk = 65'536;

// Being noreturn, it may end a function that otherwise returns a value, as in findEndRecord.
[[noreturn]] void refuse() { throw StudioError(kModuleArchiveMessage); }

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The file's descriptor, closed on every way out.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor number twice, the second time perhaps after another
    // file had received it.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// The archive mapped read-only; the size is checked before anything is read.
class MappedArchive {
public:
    // O_NONBLOCK keeps the open from waiting on a FIFO; the regular-file test below then refuses
    // it. If the constructor throws after this point, the already built file_ member still closes
    // the descriptor.
    explicit MappedArchive(const std::filesystem::path& path) : file_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        if (file_.fd < 0) throwPosixError("open " + path.string());
        struct stat info {};
        if (::fstat(file_.fd, &info) != 0) throwPosixError("stat " + path.string());
        if (!S_ISREG(info.st_mode) || info.st_size < kEndRecordBytes || info.st_size > kArchiveByteLimit) refuse();
        size_ = static_cast<std::size_t>(info.st_size);
        void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file_.fd, 0);
        // mmap reports failure with MAP_FAILED, not null, so data_ is set after this test and the
        // destructor can rely on null meaning "not mapped".
        if (mapped == MAP_FAILED) throwPosixError("map " + path.string());
        data_ = static_cast<const char*>(mapped);
    }
    ~MappedArchive() {
        if (data_) ::munmap(const_cast<char*>(data_), size_);
    }
    MappedArchive(const MappedArchive&) = delete;
    MappedArchive& operator=(const MappedArchive&) = delete;
    // The view is valid only while this object lives.
    std::string_view bytes() const { return {data_, size_}; }

private:
    Descriptor file_;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Searches backwards from the last place a record fits. The signature alone is not enough, since
// the same bytes may occur inside a comment: the stated comment must also reach exactly to the end
// of the file. In a 1,000-byte archive without a comment the record is at 978, and 0 + 22 equals
// 1,000 − 978.
std::int64_t findEndRecord(std::string_view data) {
    const auto length = static_cast<std::int64_t>(data.size());
    const std::int64_t lowest = std::max<std::int64_t>(0, length - kEndRecordBytes - kCommentLimit);
    for (std::int64_t position = length - kEndRecordBytes; position >= lowest; --position) {
        if (readLittleEndian(data, position, 4) != kEndOfCentralDirectory) continue;
        const auto comment = static_cast<std::int64_t>(readLittleEndian(data, position + 20, 2));
        if (comment + kEndRecordBytes == length - position) return position;
    }
    refuse();
}

bool isAcceptedFileName(const std::string& name) {
    return name == "manifest.json" || name == "signature.json" || name.starts_with("resources/");
}

}  // namespace

std::uint64_t readLittleEndian(std::string_view data, std::int64_t offset, std::int64_t count) {
    // Subtracting count from the size, in signed arithmetic, avoids an overflowing sum and handles
    // short data: 4 bytes wanted from 3 gives −1, so even offset 0 is refused.
    if (offset < 0 || count <= 0 || count > 8 || offset > static_cast<std::int64_t>(data.size()) - count) refuse();
    std::uint64_t value = 0;
    // The first byte is the lowest: 50 4B 01 02 gives 0x02014B50. The cast to unsigned char
    // prevents sign extension of bytes from 0x80 up.
    for (std::int64_t i = 0; i < count; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[static_cast<std::size_t>(offset + i)])) << (8 * i);
    return value;
}

bool isSafePath(std::string_view path) {
    if (path.empty() || path.size() > 512 || path.front() == '/') return false;
    for (char c : path)
        if (c == '\\' || c == ':' || c == '\0' || c == '*' || c == '?' || c == '[' || c == ']') return false;
    const auto scalars = unicodeScalars(path);
    if (!scalars || std::any_of(scalars->begin(), scalars->end(), isLineBreak)) return false;
    std::size_t start = 0;
    // Checks the path piece by piece. "resources/a/" ends with an empty last piece and passes;
    // "a//b" has an empty piece in the middle and fails.
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view piece = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        const bool last = slash == std::string_view::npos;
        if (piece.empty() && !last) return false;
        if (!piece.empty() && piece.front() == '.') return false;  // also "." and ".."
        if (last) break;
        start = slash + 1;
    }
    return true;
}

std::vector<Entry> entries(const std::filesystem::path& archive, const dispatch::CancellationToken& cancellation) {
    // The mapping may end with this function because each Entry owns a copy of its name and
    // otherwise holds plain numbers.
    MappedArchive mapped(archive);
    return entriesOfBytes(mapped.bytes(), cancellation);
}

std::vector<Entry> entriesOfBytes(std::string_view data, const dispatch::CancellationToken& cancellation) {
    const auto length = static_cast<std::int64_t>(data.size());
    // Repeated here because callers can pass bytes that never went through MappedArchive.
    if (length < kEndRecordBytes || length > kArchiveByteLimit) refuse();
    const std::int64_t end = findEndRecord(data);
    // Fields of at most four bytes fit in a signed 64-bit value, so the sums of offsets and
    // lengths below neither wrap nor turn negative.
    const auto le = [&](std::int64_t at, std::int64_t count) { return static_cast<std::int64_t>(readLittleEndian(data, at, count)); };
    const std::int64_t total = le(end + 10, 2);
    // Both disk numbers must be zero, and the entry count for this disk must equal the overall
    // count.
    if (le(end + 4, 2) != 0 || le(end + 6, 2) != 0 || total < 1 || total > static_cast<std::int64_t>(kEntryCountLimit) ||
        le(end + 8, 2) != total)
        refuse();
    const std::int64_t directoryOffset = le(end + 16, 4);
    // The directory must end exactly where the end record begins, for example 900 + 78 = 978,
    // leaving no unexplained bytes between them.
    if (directoryOffset + le(end + 12, 4) != end) refuse();

    std::vector<Entry> list;
    std::set<std::string> seen;
    std::int64_t sum = 0;
    std::int64_t p = directoryOffset;
    for (std::int64_t index = 0; index < total; ++index) {
        cancellation.throwIfCancelled();
        if (le(p, 4) != kCentralHeader) refuse();
        const std::int64_t flags = le(p + 8, 2);
        const std::int64_t method = le(p + 10, 2);
        const std::int64_t crc = le(p + 16, 4);
        const std::int64_t compressed = le(p + 20, 4);
        const std::int64_t uncompressed = le(p + 24, 4);
        const std::int64_t nameLength = le(p + 28, 2);
        const std::int64_t extraLength = le(p + 30, 2);
        const std::int64_t commentLength = le(p + 32, 2);
        const auto external = static_cast<std::uint32_t>(le(p + 38, 4));
        const std::int64_t local = le(p + 42, 4);
        // Bit 0 of the flags marks encryption. The ZIP64 placeholder 0xFFFFFFFF in a size field
        // exceeds both size limits, so such entries are refused here too.
        if ((flags & 1) != 0 || (method != 0 && method != 8) || uncompressed > kEntryByteLimit ||
            compressed > kArchiveByteLimit || nameLength < 1 || nameLength > 512)
            refuse();
        // 46 is the fixed part of a central record; the name, extra field and comment follow it.
        const std::int64_t next = p + 46 + nameLength + extraLength + commentLength;
        if (next > end) refuse();
        const std::string name(data.substr(static_cast<std::size_t>(p + 46), static_cast<std::size_t>(nameLength)));
        if (!unicodeScalars(name) || !isSafePath(name)) refuse();
        // Unique ignoring case and spelling, as a case-insensitive file system would see them.
        if (!seen.insert(foldedForSearch(name)).second) refuse();
        // The upper 16 bits hold the Unix mode when the writer stored one. 0x81A40000 gives
        // 0x8000, a regular file; 0x4000 is a directory and 0 means no type was given. A symbolic
        // link (0xA000) is refused.
        const std::uint32_t type = (external >> 16) & 0xF000;
        const bool directory = name.ends_with("/");
        if (type != 0 && type != 0x8000 && type != 0x4000) refuse();
        // The mask covers the three execute bits (octal 111) after the shift by 16. Mode 0755 is
        // refused for a file and 0644 passes; directories need these bits to be entered.
        if ((external & 0x00490000) != 0 && !directory) refuse();
        if (le(p + 34, 2) != 0) refuse();

        if (le(local, 4) != kLocalHeader || le(local + 8, 2) != method || le(local + 6, 2) != flags ||
            le(local + 26, 2) != nameLength)
            refuse();
        const std::int64_t nameEnd = local + 30 + nameLength;
        // The local extra field has its own length, which may differ from the central one, so the
        // data offset must be computed from the local header.
        const std::int64_t dataStart = nameEnd + le(local + 28, 2);
        // Header and data must lie before the directory, so directory bytes cannot serve as an
        // entry's content.
        if (nameEnd > directoryOffset || dataStart + compressed > directoryOffset) refuse();
        if (data.substr(static_cast<std::size_t>(local + 30), static_cast<std::size_t>(nameLength)) != name) refuse();

        if (directory) {
            if (uncompressed != 0 || !name.starts_with("resources/")) refuse();
        } else {
            if (!isAcceptedFileName(name)) refuse();
            // A stored entry's data is its content.
            if (method == 0 && compressed != uncompressed) refuse();
            sum += uncompressed;
            if (sum > kTotalByteLimit) refuse();
            list.push_back(Entry{name, uncompressed, compressed, static_cast<std::uint16_t>(method),
                                 static_cast<std::uint32_t>(crc), dataStart});
        }
        p = next;
    }
    // The counted records must fill the directory completely, and directories alone do not make an
    // archive.
    if (p != end || list.empty()) refuse();
    const auto named = [&](std::string_view n) {
        return std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.path == n; });
    };
    // The manifest is required, while a missing signature is accepted at this stage. Both sizes
    // are bounded here, before either entry is extracted.
    const auto manifest = named("manifest.json");
    if (manifest == list.end() || manifest->bytes > static_cast<std::int64_t>(kModuleManifestLimit)) refuse();
    const auto signature = named("signature.json");
    if (signature != list.end() && signature->bytes > static_cast<std::int64_t>(kModuleSignatureLimit)) refuse();
    return list;
}

void extract(const Entry& entry, const std::filesystem::path& archive, const std::filesystem::path& destination,
             ModuleProcessCancellation& cancellation, const dispatch::CancellationToken& token) {
    const auto checkCancelled = [&] {
        token.throwIfCancelled();
        if (cancellation.isCancelled()) throw dispatch::Cancelled();
    };
    checkCancelled();
    // Entry is a plain struct that a caller can fill in itself, so its numbers are checked again.
    if (entry.bytes < 0 || entry.bytes > kEntryByteLimit || entry.compressedBytes < 0 || entry.dataOffset < 0) refuse();
    std::filesystem::create_directories(destination.parent_path());
    Descriptor source(::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (source.fd < 0) throwPosixError("open " + archive.string());
    // O_EXCL makes an existing destination an error, so nothing is overwritten. A failed open here
    // gives the archive message, whereas a failed open of the source gives a PosixError.
    Descriptor target(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (target.fd < 0) refuse();

    const auto started = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> input(kChunk), output(kChunk);
    std::int64_t readSoFar = 0, written = 0;
    std::uint32_t crc = 0;
    RawInflater inflater;
    bool finished = false;
    const auto write = [&](const std::uint8_t* bytes, std::size_t size) {
        // Tested before writing, so the destination never grows past the declared size, however
        // far the data would inflate.
        if (written + static_cast<std::int64_t>(size) > entry.bytes) refuse();
        std::size_t done = 0;
        while (done < size) {
            // write may take fewer bytes than offered; the loop continues with the rest.
            const ssize_t n = ::write(target.fd, bytes + done, size - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                throwPosixError("write " + destination.string());
            }
            done += static_cast<std::size_t>(n);
        }
        // The checksum runs over the uncompressed content, chunk by chunk, for both methods.
        crc = crc32Update(crc, bytes, size);
        written += static_cast<std::int64_t>(size);
    };
    while (!finished) {
        checkCancelled();
        if (std::chrono::steady_clock::now() - started > std::chrono::duration<double>(kExtractionSeconds)) refuse();
        const std::int64_t remaining = entry.compressedBytes - readSoFar;
        // An empty stored entry leaves here on the first pass with zero bytes and a zero CRC,
        // which the final check compares with the entry.
        if (remaining <= 0) break;
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(remaining, kChunk));
        const ssize_t got = ::pread(source.fd, input.data(), want, entry.dataOffset + readSoFar);
        if (got < 0) {
            // readSoFar has not moved, so the same range is read again, after another look at
            // cancellation and time.
            if (errno == EINTR) continue;
            throwPosixError("read " + archive.string());
        }
        if (got == 0) refuse();  // the archive ends early
        readSoFar += got;
        if (entry.method == 0) {
            write(input.data(), static_cast<std::size_t>(got));
            continue;
        }
        std::size_t offset = 0;
        // One input chunk can inflate to more than the output buffer holds, so the loop goes on
        // after the input is used up and stops when a step neither consumes nor produces.
        while (offset < static_cast<std::size_t>(got) || !finished) {
            checkCancelled();
            const RawInflater::Step step =
                inflater.inflate(input.data() + offset, static_cast<std::size_t>(got) - offset, output.data(), output.size());
            if (step.failed) refuse();
            offset += step.consumed;
            write(output.data(), step.produced);
            if (step.finished) finished = true;
            if (step.consumed == 0 && step.produced == 0) break;  // needs more input
        }
        if (finished && offset != static_cast<std::size_t>(got)) refuse();  // data after the stream's end
    }
    // Running out of input before the deflate stream's own end mark means truncated data, even if
    // the byte count happens to match.
    if (entry.method == 8 && !finished) refuse();
    // readSoFar also catches a stream that ends early with whole chunks of its compressed data
    // still unread.
    if (written != entry.bytes || readSoFar != entry.compressedBytes || crc != entry.crc32) refuse();
}

}  // namespace kavri::ModuleZIP
