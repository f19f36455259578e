/*
 * Reads WAV, RF64/BW64 and CAF files as interleaved floats, and writes WAV or CAF from them. The
 * reader's constructor identifies the container, walks its chunks up to the sample data and
 * records layout, offset and frame count; seek and read then work purely from those fields. The
 * writer puts down a provisional header, appends samples while counting frames, and rewrites the
 * header in close(). Callers who need to know that the file reached the disk must call close()
 * themselves, because the destructor swallows its errors.
 */
#include "Platform/AV/AudioFile.hpp"

#include "Platform/AV/MediaError.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

namespace kavri::av {
namespace {

// Header chunks (fmt, desc) larger than this are not audio headers.
constexpr std::uint64_t kMaxHeaderChunk = 1 << 16;
// Bounds the scratch buffer raw_ however many frames a caller asks for: eight channels of int24
// take 4096 * 8 * 3 = 98304 bytes.
constexpr std::int64_t kFramesPerPass = 4096;
// Written bytes are handed to the disk in steps of this size while the file grows, so that the
// fsync of close() finds little left to write.
constexpr std::int64_t kWritebackStep = 4 << 20;

// These helpers assemble values byte by byte, so they need neither alignment nor a particular
// machine byte order. Bytes 44 AC 00 00 give 0xAC44 = 44100 in le32. The top byte is widened to
// unsigned first, because shifting it as an int could reach the sign bit.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t be32(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
std::uint64_t be64(const std::uint8_t* p) { return (std::uint64_t(be32(p)) << 32) | be32(p + 4); }
std::uint64_t le64(const std::uint8_t* p) { return (std::uint64_t(le32(p + 4)) << 32) | le32(p); }

void putLe16(std::uint8_t* p, std::uint16_t v) { p[0] = v & 0xff; p[1] = v >> 8; }
void putLe32(std::uint8_t* p, std::uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xff; }
void putBe32(std::uint8_t* p, std::uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (v >> (24 - 8 * i)) & 0xff; }
void putBe64(std::uint8_t* p, std::uint64_t v) { putBe32(p, static_cast<std::uint32_t>(v >> 32)); putBe32(p + 4, static_cast<std::uint32_t>(v)); }

// The speakers of the usual layouts for 1 to 8 channels (front left, right, centre, LFE, back,
// side), as written in an extensible WAV header; more channels are left unassigned.
std::uint32_t channelMask(int channels) {
    constexpr std::uint32_t kMasks[] = {0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
    return channels >= 1 && channels <= 8 ? kMasks[channels - 1] : 0;
}

int bitsOf(AudioSampleEncoding e) {
    switch (e) {
    case AudioSampleEncoding::int16: return 16;
    case AudioSampleEncoding::int24: return 24;
    case AudioSampleEncoding::int32: return 32;
    case AudioSampleEncoding::float32: return 32;
    }
    return 32;
}

// Yields 0 when fstat fails, so callers must allow for a size smaller than the current offset.
std::int64_t fileSize(std::FILE* f) {
    struct stat info {};
    if (::fstat(fileno(f), &info) != 0) return 0;
    return info.st_size;
}

// A short read at the end of the file and a read error both count as failure.
bool readExactly(std::FILE* f, void* into, std::size_t n) { return std::fread(into, 1, n, f) == n; }

[[noreturn]] void damaged(const std::string& why) { throw MediaError(MediaErrorKind::damaged, why); }

// One sample of the given layout as a float.
float decodeSample(const std::uint8_t* p, int bits, bool isFloat, bool bigEndian) {
    // Eight bytes hold the widest sample, a 64-bit float. Reversing big-endian input here lets
    // everything below assume little-endian order.
    std::uint8_t b[8];
    const int bytes = bits / 8;
    for (int i = 0; i < bytes; ++i) b[i] = bigEndian ? p[bytes - 1 - i] : p[i];
    if (isFloat) {
        if (bits == 64) {
            std::uint64_t v = 0;
            for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
            return static_cast<float>(std::bit_cast<double>(v));
        }
        return std::bit_cast<float>(le32(b));
    }
    switch (bits) {
    // Unsigned with its middle at 128: 0 gives -1.0, 128 gives 0 and 255 gives 127/128.
    case 8: return (static_cast<int>(b[0]) - 128) / 128.0f;  // 8-bit WAV is unsigned
    case 16: return static_cast<std::int16_t>(le16(b)) / 32768.0f;
    case 24: {
        std::int32_t v = b[0] | (b[1] << 8) | (b[2] << 16);
        // Extends the sign of a 24-bit value by hand. FF FF FF reads as 16777215, and subtracting
        // 16777216 gives -1.
        if (v & 0x800000) v -= 0x1000000;
        return static_cast<float>(v) / 8388608.0f;
    }
    default: return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(le32(b))) / 2147483648.0);
    }
}

// 32-bit floats in this machine's byte order, which read as they are.
bool storesNativeFloats(int bits, bool isFloat, bool bigEndian) {
    return isFloat && bits == 32 && bigEndian == (std::endian::native == std::endian::big);
}

void encodeSample(float x, AudioSampleEncoding e, std::uint8_t* p) {
    // Scales, rounds and clamps to the signed range. At a scale of 32768, 0.5 becomes 16384, -1.0
    // becomes -32768 and 1.0 is held at 32767 instead of wrapping. NaN becomes silence, since
    // converting it to an integer would be undefined.
    auto quantise = [x](double scale) {
        const double v = std::nearbyint(static_cast<double>(std::isnan(x) ? 0.0f : x) * scale);
        return static_cast<std::int64_t>(std::clamp(v, -scale, scale - 1));
    };
    switch (e) {
    case AudioSampleEncoding::int16: putLe16(p, static_cast<std::uint16_t>(quantise(32768.0))); break;
    case AudioSampleEncoding::int24: {
        const auto v = static_cast<std::uint32_t>(quantise(8388608.0));
        p[0] = v & 0xff; p[1] = (v >> 8) & 0xff; p[2] = (v >> 16) & 0xff;
        break;
    }
    case AudioSampleEncoding::int32: putLe32(p, static_cast<std::uint32_t>(quantise(2147483648.0))); break;
    // Floats are stored bit for bit, so values beyond ±1 and NaN are kept.
    case AudioSampleEncoding::float32: putLe32(p, std::bit_cast<std::uint32_t>(x)); break;
    }
}

}  // namespace

AudioFileReader::AudioFileReader(const std::string& path) {
    struct stat info {};
    // Checked before opening because fopen can open a directory for reading on Linux and would
    // block on a pipe without a writer.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) throw MediaError(MediaErrorKind::cannotOpen, path);
    file_ = std::fopen(path.c_str(), "rbe");
    if (!file_) throw MediaError(MediaErrorKind::cannotOpen, path);
    try {
        std::uint8_t magic[4] = {};
        if (!readExactly(file_, magic, 4)) throw MediaError(MediaErrorKind::unsupportedFormat, path);
        // RF64 (and BW64, its broadcast twin) is WAV with 64-bit sizes for files past 4 GB.
        if (std::memcmp(magic, "RIFF", 4) == 0) parseWav(false);
        else if (std::memcmp(magic, "RF64", 4) == 0 || std::memcmp(magic, "BW64", 4) == 0) parseWav(true);
        else if (std::memcmp(magic, "caff", 4) == 0) parseCaf();
        else throw MediaError(MediaErrorKind::unsupportedFormat, path);
        // Parsing leaves the file position wherever the chunk walk ended; this moves it to the
        // first frame and sets position_ to match.
        seek(0);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the file has to be closed
        // here.
        std::fclose(file_);
        throw;
    }
}

AudioFileReader::~AudioFileReader() {
    if (file_) std::fclose(file_);
}

void AudioFileReader::parseWav(bool sizesIn64Bits) {
    format_.type = AudioFileType::wav;
    std::uint8_t head[8];
    // The first four of these bytes are the overall RIFF size, which is not used; lengths come
    // from the chunks and the real file size.
    if (!readExactly(file_, head, 8) || std::memcmp(head + 4, "WAVE", 4) != 0) damaged("no WAVE header");
    bool haveFormat = false;
    std::optional<std::uint64_t> dataSize;  // from the ds64 chunk of an RF64 file
    const std::int64_t size = fileSize(file_);
    // Each chunk has a four-byte id and a 32-bit little-endian length. The walk stops at "data",
    // so later chunks are never read, and unknown ones are skipped by the seek at the bottom.
    for (;;) {
        std::uint8_t chunk[8];
        if (!readExactly(file_, chunk, 8)) damaged("no data chunk");
        const std::uint32_t length = le32(chunk + 4);
        const std::int64_t start = std::ftell(file_);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Sixteen bytes cover the fields read below, and the upper limit keeps a bad length
            // from causing a huge allocation.
            if (length < 16 || length > kMaxHeaderChunk) damaged("fmt size");
            std::vector<std::uint8_t> fmt(length);
            if (!readExactly(file_, fmt.data(), length)) damaged("fmt cut short");
            std::uint16_t tag = le16(fmt.data());
            if (tag == 0xFFFE && length >= 40) tag = le16(fmt.data() + 24);  // extensible: the sub-format GUID
            format_.channelCount = le16(fmt.data() + 2);
            format_.sampleRate = static_cast<int>(le32(fmt.data() + 4));
            bitsPerSample_ = le16(fmt.data() + 14);
            isFloat_ = tag == 3;
            if (tag != 1 && tag != 3) throw MediaError(MediaErrorKind::unsupportedFormat, "compressed WAV");
            haveFormat = true;
        } else if (std::memcmp(chunk, "ds64", 4) == 0 && sizesIn64Bits) {
            if (length < 24 || length > kMaxHeaderChunk) damaged("ds64 size");
            std::uint8_t ds64[24];
            if (!readExactly(file_, ds64, 24)) damaged("ds64 cut short");
            // The 64-bit data size follows the 64-bit RIFF size, hence offset 8.
            dataSize = le64(ds64 + 8);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The frame size comes from fmt, so the data chunk cannot be measured without it.
            if (!haveFormat) damaged("data before fmt");
            if (sizesIn64Bits && !dataSize) damaged("RF64 without ds64");
            dataOffset_ = start;
            const std::int64_t available = size - start;
            // A 32-bit length of all ones means that the real size is in ds64. Without ds64, in a
            // plain RIFF file, the data is taken to run to the end of the file. Any other length
            // is capped by what the file holds: 2000 stated bytes with 956 present give 956 / 4 =
            // 239 stereo 16-bit frames.
            const std::uint64_t stated = length == 0xFFFFFFFFu && dataSize ? *dataSize : length;
            const std::int64_t declared = length == 0xFFFFFFFFu && !dataSize ? available
                : static_cast<std::int64_t>(std::min<std::uint64_t>(stated, static_cast<std::uint64_t>(std::max<std::int64_t>(available, 0))));
            bytesPerFrame_ = format_.channelCount * (bitsPerSample_ / 8);
            if (bytesPerFrame_ <= 0) damaged("frame size");
            frameCount_ = declared / bytesPerFrame_;
            break;
        }
        // Measured from the chunk's start, so it does not matter how much of the chunk was read.
        // Odd lengths carry a pad byte. Seeking past the end succeeds, and the next header read
        // then reports the missing data chunk.
        if (std::fseek(file_, start + length + (length & 1), SEEK_SET) != 0) damaged("chunk");
    }
    // Rejects depths such as 12 bits, which the whole-byte division above would have rounded down.
    // A sample rate too large for int has turned negative by now and fails the test for less than
    // 1.
    const bool bitsOk = isFloat_ ? (bitsPerSample_ == 32 || bitsPerSample_ == 64)
                                 : (bitsPerSample_ == 8 || bitsPerSample_ == 16 || bitsPerSample_ == 24 || bitsPerSample_ == 32);
    if (!bitsOk || format_.channelCount < 1 || format_.channelCount > 64 || format_.sampleRate < 1)
        throw MediaError(MediaErrorKind::unsupportedFormat, "WAV layout");
    // This is the nearest encoding the writer offers, not always the stored one: 8-bit files
    // report int16 and 64-bit floats report float32. Decoding goes by bitsPerSample_ and isFloat_.
    format_.encoding = isFloat_ ? AudioSampleEncoding::float32
        : bitsPerSample_ == 24 ? AudioSampleEncoding::int24
        : bitsPerSample_ == 32 ? AudioSampleEncoding::int32 : AudioSampleEncoding::int16;
}

void AudioFileReader::parseCaf() {
    format_.type = AudioFileType::caf;
    std::uint8_t head[4];
    // Takes the two version bytes, which must be 0 and 1, along with two flag bytes that are
    // ignored.
    if (!readExactly(file_, head, 4) || head[0] != 0 || head[1] != 1) damaged("CAF version");
    bool haveFormat = false;
    const std::int64_t size = fileSize(file_);
    for (;;) {
        // CAF chunk headers have a four-byte type and a 64-bit big-endian length, and chunks are
        // not padded.
        std::uint8_t chunk[12];
        if (!readExactly(file_, chunk, 12)) damaged("no data chunk");
        const std::int64_t length = static_cast<std::int64_t>(be64(chunk + 4));
        const std::int64_t start = std::ftell(file_);
        if (std::memcmp(chunk, "desc", 4) == 0) {
            if (length != 32) damaged("desc size");
            std::uint8_t d[32];
            if (!readExactly(file_, d, 32)) damaged("desc cut short");
            const double rate = std::bit_cast<double>(be64(d));
            if (std::memcmp(d + 8, "lpcm", 4) != 0) throw MediaError(MediaErrorKind::unsupportedFormat, "compressed CAF");
            const std::uint32_t flags = be32(d + 12);
            // Bit 0 marks floats and bit 1 marks little-endian samples; with bit 1 clear the
            // samples are big-endian.
            isFloat_ = flags & 1;
            bigEndian_ = !(flags & 2);
            bytesPerFrame_ = static_cast<int>(be32(d + 16));
            const std::uint32_t framesPerPacket = be32(d + 20);
            format_.channelCount = static_cast<int>(be32(d + 24));
            bitsPerSample_ = static_cast<int>(be32(d + 28));
            // The rate test is written as a negated range so that NaN fails as well. Requiring at
            // least one channel, at least 8 bits and a matching frame size also ensures that
            // bytesPerFrame_ is not zero when the data chunk divides by it.
            if (!(rate >= 1 && rate <= 1e6) || framesPerPacket != 1 || format_.channelCount < 1 || format_.channelCount > 64
                || bitsPerSample_ < 8 || bitsPerSample_ > 64 || bytesPerFrame_ != format_.channelCount * (bitsPerSample_ / 8))
                throw MediaError(MediaErrorKind::unsupportedFormat, "CAF layout");
            format_.sampleRate = static_cast<int>(std::lround(rate));
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) damaged("data before desc");
            dataOffset_ = start + 4;  // after the edit count
            const std::int64_t available = std::max<std::int64_t>(0, size - dataOffset_);
            // A negative length means the data runs to the end of the file. Otherwise the length
            // includes the four-byte edit count: 404 stated bytes are 400 bytes of samples, or 100
            // frames of four bytes. A length below 4 goes negative here and is raised to 0 on the
            // next line.
            const std::int64_t declared = length < 0 ? available : std::min(length - 4, available);
            frameCount_ = std::max<std::int64_t>(0, declared) / bytesPerFrame_;
            break;
        }
        // Compared as a difference: a length near 2^63 must not overflow the sum.
        if (length < 0 || length > size - start || std::fseek(file_, start + length, SEEK_SET) != 0) damaged("chunk");
    }
    // Narrower than the range accepted in desc: 8-bit integers, for example, pass there and are
    // refused here.
    const bool bitsOk = isFloat_ ? (bitsPerSample_ == 32 || bitsPerSample_ == 64)
                                 : (bitsPerSample_ == 16 || bitsPerSample_ == 24 || bitsPerSample_ == 32);
    if (!bitsOk) throw MediaError(MediaErrorKind::unsupportedFormat, "CAF sample size");
    format_.encoding = isFloat_ ? AudioSampleEncoding::float32
        : bitsPerSample_ == 24 ? AudioSampleEncoding::int24
        : bitsPerSample_ == 32 ? AudioSampleEncoding::int32 : AudioSampleEncoding::int16;
}

void AudioFileReader::seek(std::int64_t frame) {
    // The position just past the last frame is allowed; a read from there returns 0.
    if (frame < 0 || frame > frameCount_) throw MediaError(MediaErrorKind::invalidArgument, "audio file position");
    if (std::fseek(file_, dataOffset_ + frame * bytesPerFrame_, SEEK_SET) != 0) damaged("seek");
    position_ = frame;
}

// Returns the frames delivered, which is fewer than asked for at the end of the data. The buffer
// must hold frames * channels floats. Asking for 10000 with 9000 left runs passes of 4096, 4096
// and 808 and returns 9000.
std::int64_t AudioFileReader::read(float* out, std::int64_t frames) {
    std::int64_t done = 0;
    const int channels = format_.channelCount;
    const int bytes = bitsPerSample_ / 8;
    while (done < frames && position_ < frameCount_) {
        const std::int64_t n = std::min({frames - done, frameCount_ - position_, kFramesPerPass});
        // The frame size must also be exactly four bytes per channel, because the file bytes land
        // in the output array unchanged.
        if (storesNativeFloats(bitsPerSample_, isFloat_, bigEndian_) && bytesPerFrame_ == channels * 4) {
            // Stored as this machine holds floats: read straight into place.
            if (!readExactly(file_, out + done * channels, static_cast<std::size_t>(n * bytesPerFrame_))) damaged("samples cut short");
            done += n;
            position_ += n;
            continue;
        }
        raw_.resize(static_cast<std::size_t>(n * bytesPerFrame_));
        // frameCount_ was capped by the file size at opening, so a short read here means that the
        // file has shrunk or the read failed.
        if (!readExactly(file_, raw_.data(), raw_.size())) damaged("samples cut short");
        for (std::int64_t i = 0; i < n * channels; ++i)
            out[done * channels + i] = decodeSample(raw_.data() + i * bytes, bitsPerSample_, isFloat_, bigEndian_);
        done += n;
        position_ += n;
    }
    return done;
}

AudioFileWriter::AudioFileWriter(const std::string& path, const AudioFileFormat& format) : path_(path), format_(format) {
    const bool ok = format.sampleRate >= 1 && format.sampleRate <= 1000000 && format.channelCount >= 1
        && format.channelCount <= 64;
    if (!ok) throw MediaError(MediaErrorKind::invalidArgument, "audio file format");
    // O_EXCL makes creation fail if the path already exists, so an existing file is not
    // overwritten and can be reported as destinationExists.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw MediaError(errno == EEXIST ? MediaErrorKind::destinationExists : MediaErrorKind::writeFailed, path);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        throw MediaError(MediaErrorKind::writeFailed, path);
    }
    finishHeader();  // a placeholder header of the right size, completed by close()
}

AudioFileWriter::~AudioFileWriter() {
    try {
        // An exception leaving a destructor would end the program. After an explicit close() this
        // call does nothing.
        close();
    } catch (...) {
    }
}

void AudioFileWriter::write(const float* interleaved, std::int64_t frames) {
    if (!file_) throw MediaError(MediaErrorKind::invalidArgument, "audio file closed");
    const int bytes = bitsOf(format_.encoding) / 8;
    const int channels = format_.channelCount;
    for (std::int64_t done = 0; done < frames;) {
        // Samples go out in passes to keep raw_ small. frames_ grows after each successful pass,
        // since both the header and the writeback position are computed from it.
        const std::int64_t n = std::min(frames - done, kFramesPerPass);
        const std::size_t size = static_cast<std::size_t>(n * channels * bytes);
        if (format_.encoding == AudioSampleEncoding::float32 && std::endian::native == std::endian::little) {
            // Little-endian floats are what this machine holds: written as they are.
            if (std::fwrite(interleaved + done * channels, 1, size, file_) != size) throw MediaError(MediaErrorKind::writeFailed, path_);
            done += n;
            frames_ += n;
            continue;
        }
        raw_.resize(size);
        for (std::int64_t i = 0; i < n * channels; ++i) encodeSample(interleaved[done * channels + i], format_.encoding, raw_.data() + i * bytes);
        if (std::fwrite(raw_.data(), 1, raw_.size(), file_) != raw_.size()) throw MediaError(MediaErrorKind::writeFailed, path_);
        done += n;
        frames_ += n;
    }
    if (format_.type == AudioFileType::wav && frames_ * channels * bytes > 0xFFFFFFF0LL)
        throw MediaError(MediaErrorKind::writeFailed, "WAV larger than 4 GB");
    startWriteback();
}

// Starts the disk write of what has been written since the last step, without waiting for it.
// Only a head start for close(): its fsync still waits for every byte and reports any failure.
void AudioFileWriter::startWriteback() {
    const std::int64_t end = headerBytes_ + frames_ * format_.channelCount * (bitsOf(format_.encoding) / 8);
    // Small writes collect until a full step is pending. For 16-bit stereo, 4 MiB is 1048576
    // frames.
    if (end - writebackFrom_ < kWritebackStep) return;
    // Samples may still sit in the stdio buffer, where sync_file_range cannot see them, so they
    // are passed to the kernel first.
    if (std::fflush(file_) != 0) throw MediaError(MediaErrorKind::writeFailed, path_);
    // The result is dropped on purpose, as this is only a hint.
    static_cast<void>(::sync_file_range(fileno(file_), writebackFrom_, end - writebackFrom_, SYNC_FILE_RANGE_WRITE));
    writebackFrom_ = end;
}

// Writes the header for the frames written so far at the start of the file.
void AudioFileWriter::finishHeader() {
    // Runs once at creation with no frames and again from close(). The header's length depends
    // only on the format, which is what allows the second one to replace the first without
    // touching any samples.
    const int bits = bitsOf(format_.encoding);
    const std::uint32_t bytesPerFrame = static_cast<std::uint32_t>(format_.channelCount * bits / 8);
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames_) * bytesPerFrame;
    std::vector<std::uint8_t> h;
    if (format_.type == AudioFileType::wav) {
        // More than two channels take the extensible header, whose mask says which speaker each feeds.
        const bool extensible = format_.channelCount > 2;
        const std::uint32_t fmtBytes = extensible ? 40 : 16;
        const std::uint16_t tag = format_.encoding == AudioSampleEncoding::float32 ? 3 : 1;
        // 20 bytes lead up to the fmt body and 8 more are the data chunk's header: 44 bytes in the
        // plain form, 68 in the extensible one.
        h.assign(20 + fmtBytes + 8, 0);
        std::memcpy(h.data(), "RIFF", 4);
        // The RIFF size leaves out its own first eight bytes but counts the pad byte, unlike the
        // data size below. Three mono int24 frames are 9 bytes: the data size is 9 and the RIFF
        // size is 36 + 9 + 1 = 46.
        putLe32(h.data() + 4, static_cast<std::uint32_t>(20 + fmtBytes + dataBytes + (dataBytes & 1)));
        std::memcpy(h.data() + 8, "WAVEfmt ", 8);
        putLe32(h.data() + 16, fmtBytes);
        std::uint8_t* fmt = h.data() + 20;
        putLe16(fmt, extensible ? 0xFFFE : tag);
        putLe16(fmt + 2, static_cast<std::uint16_t>(format_.channelCount));
        putLe32(fmt + 4, static_cast<std::uint32_t>(format_.sampleRate));
        putLe32(fmt + 8, static_cast<std::uint32_t>(format_.sampleRate) * bytesPerFrame);
        putLe16(fmt + 12, static_cast<std::uint16_t>(bytesPerFrame));
        putLe16(fmt + 14, static_cast<std::uint16_t>(bits));
        if (extensible) {
            static constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            // Counts the extension bytes after this field: 2 for valid bits, 4 for the speaker
            // mask and 16 for the GUID.
            putLe16(fmt + 16, 22);
            putLe16(fmt + 18, static_cast<std::uint16_t>(bits));
            putLe32(fmt + 20, channelMask(format_.channelCount));
            putLe16(fmt + 24, tag);  // the sub-format GUID starts with the plain format tag
            std::memcpy(fmt + 26, kGuidTail, sizeof kGuidTail);
        }
        std::memcpy(fmt + fmtBytes, "data", 4);
        putLe32(fmt + fmtBytes + 4, static_cast<std::uint32_t>(dataBytes));
    } else {
        // File header, desc chunk header and body, data chunk header, then the edit count: 68
        // bytes. Zero filling supplies the fields that are not set below.
        h.assign(8 + 12 + 32 + 12 + 4, 0);
        std::memcpy(h.data(), "caff", 4);
        h[5] = 1;  // version 1, no flags
        std::memcpy(h.data() + 8, "desc", 4);
        putBe64(h.data() + 12, 32);
        putBe64(h.data() + 20, std::bit_cast<std::uint64_t>(static_cast<double>(format_.sampleRate)));
        std::memcpy(h.data() + 28, "lpcm", 4);
        putBe32(h.data() + 32, (format_.encoding == AudioSampleEncoding::float32 ? 1u : 0u) | 2u);  // little-endian samples
        putBe32(h.data() + 36, bytesPerFrame);
        // One frame per packet, as uncompressed audio requires; parseCaf accepts nothing else.
        putBe32(h.data() + 40, 1);
        putBe32(h.data() + 44, static_cast<std::uint32_t>(format_.channelCount));
        putBe32(h.data() + 48, static_cast<std::uint32_t>(bits));
        std::memcpy(h.data() + 52, "data", 4);
        // The chunk length includes the four-byte edit count, which parseCaf subtracts again.
        putBe64(h.data() + 56, dataBytes + 4);
        // edit count 0 follows
    }
    headerBytes_ = static_cast<std::int64_t>(h.size());
    // Returning to the end matters: the next write() must append after the header or the existing
    // samples.
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file_) != h.size()
        || std::fseek(file_, 0, SEEK_END) != 0)
        throw MediaError(MediaErrorKind::writeFailed, path_);
}

void AudioFileWriter::close() {
    if (!file_) return;
    // finishHeader() writes through file_, so the member is cleared only after it has run. Each
    // way out leaves file_ null, which makes a second close() harmless and prevents a double
    // fclose.
    std::FILE* f = file_;
    try {
        const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames_) * format_.channelCount * (bitsOf(format_.encoding) / 8);
        // Written while the position is still at the end of the samples. frames_ does not change,
        // so the data size excludes the pad.
        if (format_.type == AudioFileType::wav && (dataBytes & 1) && std::fputc(0, f) == EOF)  // chunks are padded to even sizes
            throw MediaError(MediaErrorKind::writeFailed, path_);
        finishHeader();
    } catch (...) {
        std::fclose(f);
        file_ = nullptr;
        throw;
    }
    file_ = nullptr;
    // fflush passes the stdio buffer to the kernel and fsync waits for the disk, so the order
    // matters: the other way round, the last buffered bytes would not be covered.
    if (std::fflush(f) != 0 || ::fsync(fileno(f)) != 0) {
        std::fclose(f);
        throw MediaError(MediaErrorKind::writeFailed, path_);
    }
    if (std::fclose(f) != 0) throw MediaError(MediaErrorKind::writeFailed, path_);
}

}  // namespace kavri::av
