/*
 * Renders a clip's source interval at another speed into a file and hands out a shared lease on
 * it. A request becomes a key; a live lease under that key is returned at once, otherwise the
 * interval is decoded to a temporary file, rendered to a second one and registered. The map holds
 * weak references only, so callers alone keep a render alive, and the last lease to go deletes its
 * file. The mutex covers the map but not the decoding and rendering, so different requests can
 * render side by side.
 */
#include "VideoEngine/SpeedRenderedSound.hpp"

#include <cstdio>
#include <system_error>
#include <utility>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/AV/SampleReader.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Timeline/SpeedAudioRender.hpp"
#include "VideoEngine/TimelinePreparation.hpp"

namespace kavri::videoengine {

namespace fs = std::filesystem;

// The mutex guards renders; folder and removesFolder are set during construction, before other
// threads can see the object.
struct SpeedRenderedSound::Shared {
    fs::path folder;
    bool removesFolder = false;
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<const ProcessedSoundLease>> renders;

    // Errors are swallowed through the error_code overload, as a destructor must not throw.
    ~Shared() {
        if (!removesFolder) return;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

namespace {

// A finished render; the file goes with the last lease.
class RenderedFile final : public ProcessedSoundLease {
public:
    // path_ is declared before text_ and so initialised first; text_ reads the member, not the
    // moved-from parameter. Swapping the two fields would break this.
    explicit RenderedFile(fs::path path) : path_(std::move(path)), text_(path_.string()) {}
    ~RenderedFile() override {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    const std::string& path() const override { return text_; }

private:
    fs::path path_;
    std::string text_;
};

// Equal times on different timescales, such as 1/2 and 2/4, give different keys. That costs a
// second render but never returns a wrong one.
std::string timeKey(const av::MediaTime& t) { return std::to_string(t.value) + "/" + std::to_string(t.timescale); }

// What makes two renders the same: the file's version, the interval and every render setting.
std::string renderKey(const ProcessedSoundRequest& r) {
    std::error_code error;
    const auto size = fs::file_size(r.sourcePath, error);
    const auto written = fs::last_write_time(r.sourcePath, error).time_since_epoch().count();
    char rate[64];
    // Hexadecimal notation writes the double exactly, so two rates that differ in the last bit get
    // separate keys; std::to_string would cut them to six decimals.
    std::snprintf(rate, sizeof rate, "%a", r.rate);
    // The audio settings are not part of the key, because renderedSoundLease lets only neutral
    // settings get this far. Anyone who admits other settings must add them here.
    return r.sourcePath + '\n' + std::to_string(error ? 0 : size) + ':' + std::to_string(error ? 0 : written) + '\n' +
           timeKey(r.sourceRange.start) + '+' + timeKey(r.sourceRange.duration) + '\n' + rate + (r.preservesPitch ? "p" : "v") +
           std::to_string(r.expectedFrames);
}

// The interval as 48 kHz stereo float, the form the speed render reads. Throws the clip's
// unreadable-sound message or Cancelled; leaves no file behind on failure.
void decodeInterval(const ProcessedSoundRequest& request, const fs::path& output, const dispatch::CancellationToken& token) {
    try {
        av::SampleReaderOptions options;
        options.timeRange = request.sourceRange;
        av::SampleReader reader(request.sourcePath, options, [&token] { return token.isCancelled(); });
        av::AudioFileWriter writer(output.string(), av::AudioFileFormat{});
        while (std::optional<av::AudioSampleBuffer> buffer = reader.nextBuffer()) {
            token.throwIfCancelled();
            writer.write(buffer->samples.data(), buffer->frameCount);
        }
        writer.close();
    } catch (...) {
        // Reader and writer are already destroyed when the handler runs, so the output is no
        // longer held open by this function when it is removed.
        std::error_code ignored;
        fs::remove(output, ignored);
        // Rethrows the active exception to sort it by type. Other types, such as the
        // dispatch::Cancelled from throwIfCancelled in the loop, leave unchanged.
        try {
            throw;
        } catch (const av::MediaCancelled&) {
            throw dispatch::Cancelled();
        } catch (const av::MediaError&) {
            throw StudioError(kUnreadableSoundMessagePrefix + request.clipName);
        }
    }
}

}  // namespace

SpeedRenderedSound::SpeedRenderedSound(fs::path folder) : shared_(std::make_shared<Shared>()) {
    shared_->folder = std::move(folder);
}

SpeedRenderedSound::~SpeedRenderedSound() = default;

std::shared_ptr<SpeedRenderedSound> SpeedRenderedSound::application() {
    // The static keeps one reference until the program exits, so the folder outlives every
    // timeline that borrowed this source.
    static const std::shared_ptr<SpeedRenderedSound> renders = [] {
        auto made = std::make_shared<SpeedRenderedSound>(AppFolders::current().caches / "Speed Audio" / Uuid::random().toString());
        made->shared_->removesFolder = true;
        return made;
    }();
    return renders;
}

std::shared_ptr<const ProcessedSoundLease> SpeedRenderedSound::renderedSoundLease(const ProcessedSoundRequest& request,
                                                                                  const dispatch::CancellationToken& token) {
    if (!request.settings.isNeutral()) throw StudioError(kProcessedSoundMessagePrefix + request.clipName);
    token.throwIfCancelled();
    const std::string key = renderKey(request);
    {
        std::lock_guard lock(shared_->mutex);
        // Indexing adds an empty entry for a new key, and lock() gives null for that as for an
        // expired one. An entry left behind by a failed render is swept out by a later successful
        // one.
        if (auto held = shared_->renders[key].lock()) return held;
    }

    std::error_code error;
    fs::create_directories(shared_->folder, error);
    if (error) throw StudioError(kUnreadableProcessedSoundMessagePrefix + request.clipName);
    // A fresh random name per render keeps two threads working on the same key from writing to the
    // same files.
    const std::string name = Uuid::random().toString();
    const fs::path source = shared_->folder / ("." + name + "-source.caf");
    const fs::path target = shared_->folder / (name + ".caf");
    decodeInterval(request, source, token);
    try {
        renderPitchPreservedSpeedAudio(source, request.preservesPitch, target, request.expectedFrames, request.rate, token);
    } catch (...) {
        fs::remove(source, error);
        throw;
    }
    fs::remove(source, error);
    // From here the lease owns the target file: every way out that drops the last reference
    // deletes it.
    auto lease = std::make_shared<const RenderedFile>(target);

    std::lock_guard lock(shared_->mutex);
    // Another preparation may have finished the same render meanwhile: keep one.
    if (auto held = shared_->renders[key].lock()) return held;
    // On the early return above, the local lease is the only one on the duplicate render, so its
    // file is deleted as the function exits. The lock was taken after the lease was made and is
    // therefore released before that deletion.
    shared_->renders[key] = lease;
    // Clears out keys whose leases have all gone, so the map does not grow with each render. The
    // new entry survives because lease still holds it.
    for (auto it = shared_->renders.begin(); it != shared_->renders.end();)
        it = it->second.expired() ? shared_->renders.erase(it) : std::next(it);
    return lease;
}

}  // namespace kavri::videoengine
