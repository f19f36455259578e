#include "VideoEngine/ProcessedSound.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/SampleReader.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Timeline/SpeedAudioRender.hpp"

namespace kavri::videoengine {
namespace {

// A rendered file, deleted when its last holder lets go.
struct FileLease final : ProcessedSoundLease {
    std::string file;
    explicit FileLease(std::string f) : file(std::move(f)) {}
    ~FileLease() override {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    const std::string& path() const override { return file; }
};

void emptyFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) std::filesystem::remove_all(entry.path(), ignored);
}

// The folder exists, belongs to this user, is private and empty.
void makePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        ::chmod(folder.c_str(), 0700) != 0)
        throw StudioError("배속 오디오 작업 폴더를 만들 수 없습니다.");
    emptyFolder(folder);
}

}  // namespace

std::shared_ptr<const ProcessedSoundLease> UnavailableProcessedSound::renderedSoundLease(
    const ProcessedSoundRequest& request, const dispatch::CancellationToken&) {
    throw StudioError(kProcessedSoundMessagePrefix + request.clipName);
}

SpeedProcessedSound::SpeedProcessedSound(std::filesystem::path folder) : folder_(std::move(folder)) {
    makePrivateFolder(folder_);
}

SpeedProcessedSound::~SpeedProcessedSound() {
    emptyFolder(folder_);
    std::error_code ignored;
    std::filesystem::remove(folder_, ignored);
}

std::shared_ptr<const ProcessedSoundLease> SpeedProcessedSound::renderedSoundLease(const ProcessedSoundRequest& request,
                                                                                   const dispatch::CancellationToken& token) {
    if (request.settings.isEnabled && !request.settings.isNeutral()) throw StudioError(kProcessedSoundMessagePrefix + request.clipName);
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(rendered_, [](const auto& entry) { return entry.second.expired(); });
        for (const auto& [done, lease] : rendered_)
            if (done == request)
                if (auto held = lease.lock()) return held;
        number = nextFile_++;
    }
    token.throwIfCancelled();

    // The source interval as the 48 kHz stereo file the speed render reads.
    const std::filesystem::path decoded = folder_ / ("source-" + std::to_string(number) + ".caf");
    const FileLease decodedLease(decoded.string());
    try {
        av::SampleReaderOptions options;
        options.timeRange = request.sourceRange;
        av::SampleReader reader(request.sourcePath, options, [&token] { return token.isCancelled(); });
        av::AudioFileWriter writer(decoded.string(), av::AudioFileFormat{});
        while (auto buffer = reader.nextBuffer()) {
            token.throwIfCancelled();
            writer.write(buffer->samples.data(), buffer->frameCount);
        }
        writer.close();
    } catch (const av::MediaError&) {
        token.throwIfCancelled();
        throw StudioError(kUnreadableSourceSoundMessagePrefix + request.clipName);
    }

    const std::filesystem::path rendered = folder_ / ("sound-" + std::to_string(number) + ".caf");
    auto lease = std::make_shared<const FileLease>(rendered.string());
    std::optional<std::int64_t> expected;
    if (request.expectedFrames > 0) expected = request.expectedFrames;
    renderPitchPreservedSpeedAudio(decoded, request.preservesPitch, rendered, expected, request.rate, token);

    std::lock_guard lock(mutex_);
    rendered_.emplace_back(request, lease);
    return lease;
}

std::shared_ptr<SpeedProcessedSound> SpeedProcessedSound::application() {
    static const std::shared_ptr<SpeedProcessedSound> shared = [] {
        const std::filesystem::path parent = AppFolders::current().caches / "Processed Sound";
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(parent, ignored)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
            const long pid = std::strtol(name.c_str(), nullptr, 10);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ignored);
        }
        try {
            return std::make_shared<SpeedProcessedSound>(parent / std::to_string(::getpid()));
        } catch (const StudioError&) {
            return std::shared_ptr<SpeedProcessedSound>();  // such sound is then refused with its clip's name
        }
    }();
    return shared;
}

}  // namespace kavri::videoengine
