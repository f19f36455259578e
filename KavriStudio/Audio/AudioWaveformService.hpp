#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Audio/AudioWaveform.hpp"
#include "Platform/Dispatch/Outcome.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"

namespace kavri {

// The application's one source of waveforms: decodes a file's sound once (one decode at a time,
// off the main thread), shares that decode among every request made meanwhile, and keeps the
// results within a memory budget, least recently used first out. Answers on the main queue.
class AudioWaveformService {
public:
    using Result = dispatch::Outcome<std::shared_ptr<const AudioWaveform>>;
    using Decoder = std::function<AudioWaveform(const std::filesystem::path&)>;

    static constexpr std::size_t kMemoryBudget = 33554432;
    static constexpr double kBinsPerSecond = 200;

    // The decoder reads a file's peaks (default: decodeWaveform); tests give their own.
    explicit AudioWaveformService(Decoder decoder = {}, std::size_t memoryBudget = kMemoryBudget);
    static AudioWaveformService& shared();

    // Calls `done` on the main queue with the waveform of the file or the reason it failed.
    void waveform(const std::filesystem::path& file, std::function<void(Result)> done);
    std::size_t cachedBytes() const { return cachedBytes_; }
    int decodeCount() const { return decodes_; }

    // Reads a file's sound through the media layer and measures its peaks; throws a
    // UserFacingError when the file cannot be read or changes while it is read.
    static AudioWaveform decodeWaveform(const std::filesystem::path& file);

private:
    void finish(const std::string& key, Result result);

    Decoder decoder_;
    std::size_t budget_;
    dispatch::SerialQueue queue_{"app.kavri.waveforms"};
    std::map<std::string, std::vector<std::function<void(Result)>>> waiting_;
    std::list<std::pair<std::string, std::shared_ptr<const AudioWaveform>>> cache_;  // most recent first
    std::size_t cachedBytes_ = 0;
    int decodes_ = 0;
    std::shared_ptr<AudioWaveformService*> life_ = std::make_shared<AudioWaveformService*>(this);
};

inline constexpr const char* kWaveformUnreadableMessage = "오디오 파형을 읽을 수 없습니다.";
inline constexpr const char* kWaveformChangedMessage = "파형을 읽는 동안 파일이 바뀌었습니다.";

}  // namespace kavri
