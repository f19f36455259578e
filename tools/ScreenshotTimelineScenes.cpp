/*
 * Builds a sequence of eight clips over two generated sounds and two movies that have no file,
 * then appends the steps that show it fitted and zoomed in. The sequence goes straight into the
 * store, and later steps change the tool, zoom and scroll position or write levels into the audio
 * meter. The clip order in the project matters, since the first step selects a clip by its index.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QScrollBar>

#include "Views/Audio/TimelineAudioMeterPanel.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Timeline/TimelineLanesView.hpp"

namespace kavri::screenshots {

namespace {

// A sound with phrases and pauses, so that the waveforms have a shape worth looking at.
std::string writeSpeechLikeSound(const std::filesystem::path& file, double seconds, double pace) {
    // The caller has just removed this folder, so it is made again before the file is opened. A
    // folder that already exists is no error.
    std::filesystem::create_directories(file.parent_path());
    const int rate = 48000;
    // One channel, so 60 seconds at 48000 make 2,880,000 samples.
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // The negative half of the sine is cut to zero and becomes the pause. At a pace of 1.7
        // phrases and pauses last about 1.85 seconds each, at 0.35 about 9. The second factor
        // drifts slowly between 0.15 and 0.95, so that the phrases differ in height.
        double phrase = std::max(0.0, std::sin(t * pace)) * (0.55 + 0.4 * std::sin(t * 0.31));
        // The envelope can reach 1.52 after the gain and is held at 0.95, which keeps the 220 Hz
        // tone inside the range of -1 to 1 that 16-bit samples can hold.
        samples[i] = static_cast<float>(std::min(phrase * 1.6, 0.95) * std::sin(t * 2 * M_PI * 220));
    }
    av::AudioFileWriter writer(file.string(), {av::AudioFileType::wav, av::AudioSampleEncoding::int16, rate, 1});
    writer.write(samples.data(), static_cast<std::int64_t>(samples.size()));
    // Closed before the path is handed out, so that no reader meets a half-written file.
    writer.close();
    return file.string();
}

MediaAsset asset(const char* name, MediaKind kind, double duration, std::string path) {
    MediaAsset a;
    a.name = name;
    a.kind = kind;
    a.duration = duration;
    a.width = kind == MediaKind::audio ? 0 : 1920;
    a.height = kind == MediaKind::audio ? 0 : 1080;
    a.path = std::move(path);
    return a;
}

// Times are in seconds: start is the place in the sequence, in the place in the source. The
// asset's duration is not checked here, so in plus duration has to stay within it.
TimelineClip clip(const MediaAsset& a, TimelineMediaRole role, int track, double start, double duration, double in) {
    TimelineClip c;
    c.assetID = a.id;
    c.name = a.name;
    c.mediaRole = role;
    c.track = track;
    c.start = start;
    c.duration = duration;
    c.sourceIn = in;
    return c;
}

StudioProject sequence(const StudioProject& base) {
    // A folder of this run's own (the screenshot run points the caches into its scratch folder).
    const char* cache = std::getenv("XDG_CACHE_HOME");
    auto folder = (cache ? std::filesystem::path(cache) : std::filesystem::temp_directory_path()) / "kavri-screenshot-media";
    // Must come before the sounds are written below, as it would delete them too. It also clears
    // what an earlier run left in the same folder.
    std::filesystem::remove_all(folder);
    StudioProject p = base;
    p.name = "브랜드 필름 1차 편집";
    // The path is just a name: no movie is written for this asset or the next one.
    MediaAsset interview = asset("인터뷰_A캠.mov", MediaKind::video, 90, (folder / "interview.mov").string());
    MediaAsset drone = asset("B롤_드론.mp4", MediaKind::video, 40, (folder / "drone.mp4").string());
    MediaAsset voice = asset("인터뷰_A캠 오디오.wav", MediaKind::audio, 60,
                             writeSpeechLikeSound(folder / "voice.wav", 60, 1.7));
    MediaAsset music = asset("배경음악_잔잔한.wav", MediaKind::audio, 60,
                             writeSpeechLikeSound(folder / "music.wav", 60, 0.35));
    p.assets = {interview, drone, voice, music};

    // A picture clip and its sound carry the same link id. Both members of a pair also need equal
    // start, duration and source offset, as in 19, 14 and 30 for the second pair, or picture and
    // sound would drift apart.
    Uuid firstLink = Uuid::random();
    Uuid secondLink = Uuid::random();
    std::vector<TimelineClip> clips;
    // The clips on the first video track meet without gaps: 0 to 12, 12 to 19 and 19 to 33.
    TimelineClip a = clip(interview, TimelineMediaRole::video, 0, 0, 12, 4);
    a.linkID = firstLink;
    TimelineClip b = clip(drone, TimelineMediaRole::video, 0, 12, 7, 2);
    b.labelColor = TimelineClipLabel::teal;
    TimelineClip c = clip(interview, TimelineMediaRole::video, 0, 19, 14, 30);
    c.linkID = secondLink;
    c.labelColor = TimelineClipLabel::coral;
    // Key times count from the head of the clip, so these two fall at 20 and 22 in the sequence.
    // The first keeps its default scale, and the picture grows to 1.2 by the second.
    c.keyframes.resize(2);
    c.keyframes[0].time = 1;
    c.keyframes[1].time = 3;
    c.keyframes[1].scale = 1.2;
    TimelineClip overlay = clip(drone, TimelineMediaRole::video, 1, 5, 5, 20);
    overlay.name = "로고 오버레이";
    overlay.labelColor = TimelineClipLabel::violet;
    TimelineClip aSound = clip(voice, TimelineMediaRole::audio, 0, 0, 12, 4);
    aSound.linkID = firstLink;
    TimelineClip cSound = clip(voice, TimelineMediaRole::audio, 0, 19, 14, 30);
    cSound.linkID = secondLink;
    cSound.fadeOut = 2;
    // Runs from 0 to 33 and so ends together with the last interview clip. The fades take 7 of
    // those seconds and do not overlap.
    TimelineClip bed = clip(music, TimelineMediaRole::audio, 1, 0, 33, 0);
    bed.volume = 0.6;
    bed.fadeIn = 3;
    bed.fadeOut = 4;
    TimelineClip muted = clip(drone, TimelineMediaRole::video, 2, 26, 5, 8);
    muted.name = "대체 컷 (끔)";
    muted.isEnabled = false;
    // The third entry has to stay the coral interview clip, because the scene selects index 2.
    p.clips = {a, b, c, overlay, aSound, cSound, bed, muted};
    return p;
}

}  // namespace

void addTimelineScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        store.error = std::nullopt;  // an alert left by an earlier scene would cover the shot
        store.switchWorkspace(Workspace::video);
        // Put in place without a commit: the clips name movies that only exist as names here, and
        // an autosave would look for them.
        store.project = sequence(*store.project);
        store.timelineBottomHeight = 400;
        store.selectedClip = store.project->clips[2].id;  // the coral interview clip and its sound
        // Inside the selected clip, 2.5 seconds after its head and between its two keys.
        store.playheadTime = 21.5;
        store.timelineTool = TimelineTool::selection;
        // Counted up rather than set to a fixed number, so the value differs from the one before,
        // whatever that was.
        store.timelineFitRevision = *store.timelineFitRevision + 1;
    });
    steps.push_back([] {});  // the waveforms are read meanwhile
    steps.push_back([] {
        // The meter column as it looks mid-playback of the selected clip's sound on A1.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* meter = dynamic_cast<TimelineAudioMeterPanel*>(widget)) {
                // Lane 0 matches the track of the sound linked to the selected clip. The values
                // are written directly before the shot, with no step between that could replace
                // them.
                meter->meter().lane = 0;
                meter->meter().clipName = std::string("인터뷰");
                meter->meter().display = AudioMeterDisplay{-9, -13, -17, -21, -4.2, -7.5, false, false, 2};
            }
    });
    steps.push_back(shot("editor-video-timeline.png"));
    steps.push_back([&store] {
        // The zoom is raised before scrolling: a scroll bar limits its value to its range, and a
        // range that is too short would cut the 2550 asked for below.
        store.timelineZoom = 3.0;
        store.timelineTool = TimelineTool::ripple;
        // Around the selected clip's head and the playhead.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* lanes = dynamic_cast<TimelineLanesView*>(widget)) lanes->horizontalScrollBar()->setValue(17 * 150);
    });
    steps.push_back(shot("editor-video-timeline-zoomed.png"));
    // Puts the tool back; the zoom, the timeline height and the sequence stay as they are.
    steps.push_back([&store] { store.timelineTool = TimelineTool::selection; });
}

}  // namespace kavri::screenshots
