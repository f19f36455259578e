#include "Audio/AudioWaveformService.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "Platform/AV/SampleReader.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {

namespace {

struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stamp(const std::filesystem::path& file) {
    std::error_code error;
    FileStamp s{std::filesystem::file_size(file, error), std::filesystem::last_write_time(file, error)};
    if (error) throw UserFacingError(kWaveformUnreadableMessage);
    return s;
}

}  // namespace

AudioWaveformService::AudioWaveformService(Decoder decoder, std::size_t memoryBudget)
    : decoder_(decoder ? std::move(decoder) : Decoder(decodeWaveform)), budget_(memoryBudget) {}

AudioWaveformService& AudioWaveformService::shared() {
    static AudioWaveformService* service = new AudioWaveformService();  // lives as long as the process
    return *service;
}

AudioWaveform AudioWaveformService::decodeWaveform(const std::filesystem::path& file) {
    FileStamp before = stamp(file);
    std::vector<float> bins;
    double duration = 0;
    try {
        av::SampleReaderOptions options;
        options.sampleRate = 48000;
        options.channelCount = 2;
        av::SampleReader reader(file.string(), options);
        const double samplesPerBin = options.sampleRate / kBinsPerSecond;
        std::int64_t frame = 0;
        while (auto buffer = reader.nextBuffer()) {
            for (std::int64_t i = 0; i < buffer->frameCount; ++i, ++frame) {
                auto bin = static_cast<std::size_t>(static_cast<double>(frame) / samplesPerBin);
                if (bin >= bins.size()) bins.resize(bin + 1, 0.0f);
                float left = std::abs(buffer->samples[2 * i]);
                float right = std::abs(buffer->samples[2 * i + 1]);
                bins[bin] = std::max({bins[bin], left, right});
            }
        }
        duration = static_cast<double>(frame) / options.sampleRate;
    } catch (const std::exception&) {
        // The media layer's own (English) text stays out of the interface.
        throw UserFacingError(kWaveformUnreadableMessage);
    }
    if (!(stamp(file) == before)) throw UserFacingError(kWaveformChangedMessage);
    return AudioWaveform::fromBins(std::move(bins), kBinsPerSecond, duration);
}

void AudioWaveformService::waveform(const std::filesystem::path& file, std::function<void(Result)> done) {
    std::string key = file.lexically_normal().string();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first != key) continue;
        cache_.splice(cache_.begin(), cache_, it);
        auto waveform = it->second;
        dispatch::MainQueue::shared()->post([done = std::move(done), waveform] { done(Result::success(waveform)); });
        return;
    }
    auto& waiters = waiting_[key];
    waiters.push_back(std::move(done));
    if (waiters.size() > 1) return;  // a decode of this file is already on its way
    ++decodes_;
    std::weak_ptr<AudioWaveformService*> life = life_;
    queue_.async([life, key, decoder = decoder_, file] {
        Result result = Result::capture([&] {
            auto waveform = std::make_shared<AudioWaveform>(decoder(file));
            waveform->id = Uuid::random();
            return std::shared_ptr<const AudioWaveform>(std::move(waveform));
        });
        dispatch::MainQueue::shared()->post([life, key, result = std::move(result)]() mutable {
            if (auto self = life.lock()) (*self)->finish(key, std::move(result));
        });
    });
}

void AudioWaveformService::finish(const std::string& key, Result result) {
    std::vector<std::function<void(Result)>> waiters = std::move(waiting_[key]);
    waiting_.erase(key);
    if (result.hasValue()) {
        std::shared_ptr<const AudioWaveform> waveform = result.value();
        cache_.emplace_front(key, waveform);
        cachedBytes_ += waveform->memoryBytes();
        // The newest entry stays even when it alone exceeds the budget.
        while (cachedBytes_ > budget_ && cache_.size() > 1) {
            cachedBytes_ -= cache_.back().second->memoryBytes();
            cache_.pop_back();
        }
    }
    for (auto& waiter : waiters) waiter(result);
}

}  // namespace kavri
