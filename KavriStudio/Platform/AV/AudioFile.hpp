#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kavri::av {

enum class AudioFileType : std::uint8_t { wav, caf };
enum class AudioSampleEncoding : std::uint8_t { int16, int24, int32, float32 };

struct AudioFileFormat {
    AudioFileType type = AudioFileType::caf;
    AudioSampleEncoding encoding = AudioSampleEncoding::float32;
    int sampleRate = 48000;
    int channelCount = 2;

    friend bool operator==(const AudioFileFormat&, const AudioFileFormat&) = default;
};

// Reads linear PCM from WAV (8/16/24/32-bit integer, 32/64-bit float, extensible headers and
// RF64 included) and CAF files as float samples. Integers are scaled by 1/2^(bits-1), so what
// AudioFileWriter wrote reads back exactly. A file cut short reads as the whole frames it holds.
class AudioFileReader {
public:
    explicit AudioFileReader(const std::string& path);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // The stored format; the encoding is the nearest of ours (8-bit reads as int16, 64-bit float as float32).
    const AudioFileFormat& format() const { return format_; }
    std::int64_t frameCount() const { return frameCount_; }
    std::int64_t position() const { return position_; }
    void seek(std::int64_t frame);
    // Reads up to frames frames, interleaved; returns how many were read (0 at the end).
    std::int64_t read(float* interleaved, std::int64_t frames);

private:
    void parseWav(bool sizesIn64Bits);
    void parseCaf();

    std::FILE* file_ = nullptr;
    AudioFileFormat format_;
    int bitsPerSample_ = 0;
    bool isFloat_ = false;
    bool bigEndian_ = false;
    int bytesPerFrame_ = 0;
    std::int64_t dataOffset_ = 0;
    std::int64_t frameCount_ = 0;
    std::int64_t position_ = 0;
    std::vector<std::uint8_t> raw_;
};

// Writes linear PCM to a new WAV or CAF file (never over an existing one). The header is
// completed by close(); a writer destroyed without close() closes its file the same way. WAV
// files of more than two channels carry the speakers of the usual layout (5.1 for six, 7.1 for eight).
class AudioFileWriter {
public:
    AudioFileWriter(const std::string& path, const AudioFileFormat& format);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    void write(const float* interleaved, std::int64_t frames);
    std::int64_t framesWritten() const { return frames_; }
    void close();

private:
    void finishHeader();
    void startWriteback();

    std::FILE* file_ = nullptr;
    std::string path_;
    AudioFileFormat format_;
    std::int64_t frames_ = 0;
    std::int64_t headerBytes_ = 0;
    std::int64_t writebackFrom_ = 0;  // the first byte whose disk write has not been started
    std::vector<std::uint8_t> raw_;
};

}  // namespace kavri::av
