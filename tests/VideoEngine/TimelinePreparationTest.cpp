/*
 * Generates small movies, pictures and sounds on disk, builds a project around them, runs prepare
 * on it and checks either the prepared timeline or the exact text of the StudioError it throws.
 * GeneratedTimeline supplies the mixed picture, sound and adjustment case, while SoundTimeline
 * holds one clip whose sound is under test. RecordingProcessedSound is passed to prepare as the
 * source of processed sound and keeps the requests it receives, so the tests can compare what was
 * asked for with what was placed. The table-driven tests build a new timeline for each case,
 * because the edits change clips and sometimes the files themselves. Installed effect kernels
 * outlast a single timeline, so the test that replaces them puts the earlier set back.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Effects/EffectKernelRegistry.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "VideoEngine/TimelineVideoCompositor.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "support/MediaRemux.hpp"
#include "support/MovieAssetFixture.hpp"

namespace kavri::videoengine {
namespace {

// A small picture file, which the preparation reads the header of.
void writeStill(const std::string& path) {
    imaging::writeImage(imaging::testing::rampImage(8, 4), imaging::ImageContext{}, path, {});
}

// A 2 s movie with sound, a photo over its second half and an adjustment layer in its middle.
struct GeneratedTimeline {
    // Owned by the fixture because the asset paths point into it: the files have to be there while
    // prepare opens them, and some tests remove or overwrite them between construction and that
    // call.
    testing::TempFolder folder;
    StudioProject project;
    GeneratedTimeline() {
        const MediaAsset movie = testing::writeMovieAsset(folder, "clip.mp4", 64, 32, 60, /*withSound=*/true);
        writeStill(folder.file("still.png"));

        project.workspace = Workspace::video;
        project.canvasWidth = 64;
        project.canvasHeight = 32;
        MediaAsset photo;
        photo.name = "still.png";
        photo.path = folder.file("still.png");
        photo.kind = MediaKind::image;
        project.assets = {movie, photo};
        // The three clips overlap so that the set of visible layers changes every half second: the
        // movie covers 0 to 2 s, the photo 1 to 2 s and the adjustment layer 0.5 to 1.5 s. Tests
        // address them by this index order, so a new clip belongs at the end.
        project.clips = {clip("movie", movie.id, 0, 0, 2), clip("photo", photo.id, 1, 1, 1), adjustment()};
        // A one second fade gives the audio mix a ramp that can be sampled midway.
        project.clips.mutableAt(0).fadeIn = 1;
    }
    static TimelineClip clip(const char* name, Uuid asset, int track, double start, double duration) {
        TimelineClip c;
        c.name = name;
        c.assetID = asset;
        c.track = track;
        c.start = start;
        c.duration = duration;
        return c;
    }
    static TimelineClip adjustment() {
        // The random asset ID matches nothing in the project's assets. An adjustment layer has no
        // media of its own, and preparation has to accept it without looking for a file.
        TimelineClip c = clip("adjust", Uuid::random(), 2, 0.5, 1);
        c.isAdjustmentLayer = true;
        c.mediaRole = TimelineMediaRole::video;
        return c;
    }
};

TEST(TimelinePreparation, MakesPictureSoundAndInstructionsFromGeneratedMedia) {
    GeneratedTimeline timeline;
    const PreparedTimeline prepared = prepare(timeline.project);
    ASSERT_TRUE(prepared.videoComposition);
    const av::VideoComposition& video = *prepared.videoComposition;
    EXPECT_EQ(video.customVideoCompositorClass.name, TimelineVideoCompositor::compositorClass().name);
    EXPECT_EQ(video.renderWidth, 64);
    EXPECT_EQ(video.frameDuration, av::MediaTime(1, 30));
    EXPECT_EQ(video.colorProperties, av::ColorTags::rec709());
    EXPECT_EQ(prepared.composition->duration(), av::MediaTime::fromSeconds(2));
    // The movie is the only source path expected: the photo is carried as a still on its layer
    // instead of as a file in the composition.
    EXPECT_EQ(prepared.composition->sourcePaths(), std::vector<std::string>{timeline.folder.file("clip.mp4")});

    ASSERT_EQ(prepared.layers.size(), 3u);
    // The layers come back in order of clip start (0, 0.5, 1 s), which differs from the order of
    // the clips in the project, so the adjustment layer sits at index 1 and the photo at index 2.
    const av::TrackID movie = prepared.layers[0].trackID, adjust = prepared.layers[1].trackID,
                      photo = prepared.layers[2].trackID;
    EXPECT_TRUE(prepared.layers[2].stillAsset);
    struct Case {
        double time;
        std::vector<av::TrackID> tracks;
    };
    // The clip edges at 0, 0.5, 1, 1.5 and 2 s cut the timeline into four stretches with a
    // constant set of layers, and there is one instruction for each stretch.
    ASSERT_EQ(video.instructions.size(), 4u);
    // The sample times are the midpoints of the four stretches, so no lookup depends on which side
    // of an edge a boundary time falls. The track IDs are expected from the lowest timeline track
    // to the highest: at 1.25 s that is movie (0), photo (1), adjustment (2), although the
    // adjustment layer starts before the photo.
    for (const Case& c : {Case{0.25, {movie}}, Case{0.75, {movie, adjust}}, Case{1.25, {movie, photo, adjust}},
                          Case{1.75, {movie, photo}}}) {
        SCOPED_TRACE(c.time);
        auto instruction = video.instructionAt(av::MediaTime::fromSeconds(c.time));
        ASSERT_NE(instruction, nullptr);
        EXPECT_EQ(instruction->requiredSourceTrackIDs(), c.tracks);
    }

    ASSERT_EQ(prepared.audioMix.inputParameters.size(), 1u);
    EXPECT_NEAR(prepared.audioMix.inputParameters[0].volumeAt(0.5), 0.5, 1e-6);  // halfway through the fade-in
    // The fade ended at 1 s, so the volume is back to full here.
    EXPECT_NEAR(prepared.audioMix.inputParameters[0].volumeAt(1.5), 1.0, 1e-6);
}

TEST(TimelinePreparation, ReadsAssetTimesFromTheFilesOwnStart) {
    // The same movie as a broadcast TS ten hours in: the clip from its start shows its first frames.
    GeneratedTimeline timeline;
    const std::string late = timeline.folder.file("late.ts");
    // The shift of 36001 s makes the file's own clock start far from zero. A clip time taken
    // directly as a file time would then point long before the first frame.
    testing::remuxMovie(timeline.folder.file("clip.mp4"), late, testing::RemuxOptions::into("mpegts").shiftedBy(av::MediaTime(36001, 1)));
    timeline.project.assets.mutableAt(0).path = late;
    // Only the movie clip remains, cut to 1.5 s so that it ends well inside the 2 s source.
    timeline.project.clips = {GeneratedTimeline::clip("movie", timeline.project.assets[0].id, 0, 0, 1.5)};
    const PreparedTimeline prepared = prepare(timeline.project);
    const av::MediaInfo info = av::probeMedia(late);
    const av::CompositionTrack* track = prepared.composition->track(prepared.layers.at(0).trackID);
    ASSERT_NE(track, nullptr);
    const av::CompositionSegment* first = nullptr;
    // The track may open with an empty segment when the picture begins later than the file does,
    // so the search stops at the first segment that carries media.
    for (const av::CompositionSegment& s : track->segments())
        if (!s.isEmpty()) {
            first = &s;
            break;
        }
    ASSERT_NE(first, nullptr);
    // The source range is in the file's own clock, while the target is relative to the start of
    // the whole file. If the picture began 0.1 s after the file's start, the first frame would be
    // expected at 0.1 s on the timeline, which keeps picture and sound in step.
    EXPECT_EQ(first->sourceRange.start, info.videoTracks[0].timeRange.start);
    EXPECT_EQ(first->target.start, info.videoTracks[0].timeRange.start - info.startTime);
}

TEST(TimelinePreparation, TagsTheVideoCompositionForHDR) {
    GeneratedTimeline timeline;
    timeline.project.colorSettings = ProjectColorSettings{VideoColorMode::hlg, ImagePreviewProfile::displayP3};
    const PreparedTimeline prepared = prepare(timeline.project);
    EXPECT_EQ(prepared.videoComposition->colorProperties, av::ColorTags::hlg());
    // The colour mode has to arrive in two places: the composition's tags and the instruction the
    // compositor receives. Instructions are held through a base type, hence the cast before the
    // mode can be read.
    const auto* instruction = dynamic_cast<const VideoRenderInstruction*>(prepared.videoComposition->instructions[0].get());
    ASSERT_NE(instruction, nullptr);
    EXPECT_EQ(instruction->colorMode(), VideoColorMode::hlg);
}

TEST(TimelinePreparation, RefusesClipsWhoseMediaCannotPlay) {
    struct Case {
        const char* why;
        std::function<void(GeneratedTimeline&)> edit;
        std::string expected;
    };
    // The trim case asks for source time 0.5 to 2.5 s of a 2 s movie and is reported under the
    // clip's name. The other two concern the file, so their messages carry the file name: one file
    // is gone, the other exists but holds plain text.
    const Case cases[] = {
        {"trim past the source end", [](GeneratedTimeline& t) { t.project.clips.mutableAt(0).sourceIn = 0.5; },
         std::string(kTrimBeyondSourceMessagePrefix) + "movie"},
        {"file moved away",
         [](GeneratedTimeline& t) { std::filesystem::remove(t.folder.file("clip.mp4")); },
         std::string(kMissingFileMessagePrefix) + "clip.mp4"},
        {"not a movie", [](GeneratedTimeline& t) { std::ofstream(t.folder.file("clip.mp4"), std::ios::trunc) << "text"; },
         std::string(kUnreadableVideoMessagePrefix) + "clip.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GeneratedTimeline timeline;
        c.edit(timeline);
        try {
            prepare(timeline.project);
            // Reached only when prepare returns normally; without it a timeline that was wrongly
            // accepted would pass unnoticed.
            ADD_FAILURE() << "prepared";
        } catch (const StudioError& e) {
            EXPECT_EQ(e.message(), c.expected);
        }
    }
}

// A mask whose one component is an automatic people matte.
LayerMask automaticMask(bool maskEnabled = true, bool componentEnabled = true) {
    MaskComponent people;
    people.automaticVideo = VideoAutomaticMask{};
    if (!componentEnabled) people.isEnabled = false;
    LayerMask mask;
    mask.isEnabled = maskEnabled;
    mask.components = {people};
    return mask;
}

TEST(TimelinePreparation, RefusesAutomaticMattesOnLayersWithoutFramesOfTheirOwnBeforeAnyFrame) {
    struct Case {
        const char* why;
        std::size_t clip;  // 0 movie, 1 photo, 2 adjustment layer
        std::function<void(TimelineClip&)> edit;
        std::string expected;  // empty: prepared
    };
    const Case cases[] = {
        {"adjustment layer", 2, [](TimelineClip& c) { c.masks = std::vector<LayerMask>{automaticMask()}; },
         kAutomaticMaskOnAdjustmentMessage},
        {"photo", 1, [](TimelineClip& c) { c.masks = std::vector<LayerMask>{automaticMask()}; }, kAutomaticMaskOnPhotoMessage},
        {"photo, through a colour node's mask", 1,
         [](TimelineClip& c) {
             // A mask can also hang on a colour node, so the check has to look beyond the clip's
             // own mask list. The graph is created first because the clip's colorGraph is
             // optional, and index 1 relies on the starting graph having at least two nodes.
             c.colorGraph = VideoColorGraph::startingFromClipCorrection(Adjustments{}, false);
             c.colorGraph->nodes[1].mask = automaticMask();
         },
         kAutomaticMaskOnPhotoMessage},
        {"photo, mask switched off", 1, [](TimelineClip& c) { c.masks = std::vector<LayerMask>{automaticMask(false)}; }, ""},
        {"photo, component switched off", 1,
         [](TimelineClip& c) { c.masks = std::vector<LayerMask>{automaticMask(true, false)}; }, ""},
        {"movie", 0, [](TimelineClip& c) { c.masks = std::vector<LayerMask>{automaticMask()}; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GeneratedTimeline timeline;
        c.edit(timeline.project.clips.mutableAt(c.clip));
        // Stays empty when prepare succeeds, so the single comparison after the try block covers
        // both the accepted and the refused cases.
        std::string message;
        try {
            const PreparedTimeline prepared = prepare(timeline.project);
            if (c.clip == 0) {
                // The movie starts first and is therefore the front layer. The assertion guards
                // the front() call below it.
                ASSERT_FALSE(prepared.layers.empty());
                EXPECT_EQ(prepared.layers.front().automaticComponents.size(), 1u) << "the movie's layer carries its matte";
            }
        } catch (const StudioError& e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.expected);
    }
}

TEST(TimelinePreparation, FailsWithTheRendererCheckWhenAnEffectsKernelIsMissing) {
    GeneratedTimeline timeline;
    timeline.project.clips.mutableAt(1).effects = CowList<EditorEffect>{EditorEffect(EffectKind::neonLine)};
    // Preparing once with the normal kernels shows that the neon effect on the photo is acceptable
    // by itself, so the later failure can only come from the missing kernel.
    EXPECT_NO_THROW(prepare(timeline.project));
    // The predicate reports every kernel except luminousSegment as present. The call returns the
    // registry that was installed before, which is kept for restoring.
    const auto previous = installEffectKernels(
        std::make_shared<EffectKernelRegistry>([](EffectKernel k) { return k != EffectKernel::luminousSegment; }));
    std::string message;
    try {
        prepare(timeline.project);
    } catch (const StudioError& e) {
        message = e.message();
    }
    // Restored before the check, so that later tests find the usual kernels whether or not the
    // message matches.
    installEffectKernels(previous);
    EXPECT_EQ(message, "네온 효과를 초기화할 수 없습니다.");
}

// Renders every request as silence of the expected length (or `shortBy` frames less) into a WAV
// file of its own, and keeps the requests.
struct RecordingProcessedSound final : ProcessedSoundSource {
    struct Lease final : ProcessedSoundLease {
        std::string file;
        // Returns a reference to the lease's own string, so the path is valid only while the lease
        // is alive.
        const std::string& path() const override { return file; }
    };
    // Held by reference: the timeline that owns the folder has to outlive this object's use.
    const testing::TempFolder& folder;
    std::int64_t shortBy = 0;
    std::vector<ProcessedSoundRequest> requests;
    explicit RecordingProcessedSound(const testing::TempFolder& f) : folder(f) {}

    std::shared_ptr<const ProcessedSoundLease> renderedSoundLease(const ProcessedSoundRequest& request,
                                                                  const dispatch::CancellationToken&) override {
        // Recorded before the file name is built, so the count gives the first file number 1 and
        // no two requests share a file.
        requests.push_back(request);
        auto lease = std::make_shared<Lease>();
        lease->file = folder.file("processed-" + std::to_string(requests.size()) + ".wav");
        av::AudioFileWriter writer(lease->file, av::AudioFileFormat{.type = av::AudioFileType::wav});
        // The buffer holds two floats per frame, whereas the writer is given the number of frames.
        // A request for 192,000 frames therefore needs 384,000 floats.
        const std::vector<float> silence(2 * std::size_t(request.expectedFrames - shortBy), 0.0f);
        writer.write(silence.data(), request.expectedFrames - shortBy);
        // Closed before the lease is handed out, so the file is complete when the caller opens it.
        writer.close();
        return lease;
    }
};

// One clip of a 21 s movie with sound, alone on the timeline.
struct SoundTimeline {
    testing::TempFolder folder;
    StudioProject project;
    SoundTimeline() {
        // 630 frames at 30 per second make 21 s, enough for the cases that read source time up to
        // 20 s.
        const MediaAsset movie = testing::writeMovieAsset(folder, "long.mp4", 32, 16, 630, /*withSound=*/true);
        project.workspace = Workspace::video;
        project.canvasWidth = 32;
        project.canvasHeight = 16;
        project.assets = {movie};
        project.clips = {GeneratedTimeline::clip("voice", movie.id, 0, 0, 4)};
    }
};

TEST(TimelinePreparation, PlacesProcessedSoundOnWholeSamplesFromOneRenderPerProcessingRange) {
    struct Case {
        const char* why;
        std::function<void(TimelineClip&)> edit;
        double renderedIn, renderedDuration;  // source seconds asked of the render
        std::int64_t expectedFrames;
        double meterStart, meterEnd;
    };
    // Five seconds of timeline at double rate consume ten seconds of source, from 10 to 20 s.
    const auto twiceAsFast = [](TimelineClip& c) {
        c.playbackRate = 2;
        c.sourceIn = 10;
        c.duration = 5;
        c.start = 20;
    };
    // Expected frames follow from the time on the timeline at 48,000 per second, not from the
    // source time: 4 s gives 192,000, and 10 s of source played in 5 s gives 240,000. The meter
    // range follows the clip's start and duration.
    const Case cases[] = {
        {"louder lows at normal speed: the audible part alone",
         [](TimelineClip& c) {
             c.audioEffects = ClipAudioSettings{};
             c.audioEffects->lowGain = 6;
             c.sourceIn = 1;
             c.start = 2;
         },
         1, 4, 192'000, 2, 6},
        {"twice as fast", twiceAsFast, 10, 10, 240'000, 20, 25},
        {"a piece trimmed inside its stored processing range asks for the same render",
         [&](TimelineClip& c) {
             twiceAsFast(c);
             // The stored range covers source 10 to 20 s, and the trimmed piece needs only 12 to
             // 16 s of it. The request must still name the whole range, so that pieces cut from
             // one clip can share a render; this piece begins (12 - 10) / 2 = 1 s into it. The
             // meter nevertheless shows only the audible 21 to 23 s.
             c.audioProcessingRange = AudioProcessingRange{c.assetID, 10, 10};
             c.sourceIn = 12;
             c.duration = 2;
             c.start = 21;
         },
         10, 10, 240'000, 21, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SoundTimeline timeline;
        c.edit(timeline.project.clips.mutableAt(0));
        auto sound = std::make_shared<RecordingProcessedSound>(timeline.folder);
        const PreparedTimeline prepared = prepare(timeline.project, {}, sound);
        ASSERT_EQ(sound->requests.size(), 1u);
        const ProcessedSoundRequest& asked = sound->requests[0];
        EXPECT_EQ(asked.sourcePath, timeline.project.assets[0].path);
        EXPECT_NEAR(asked.sourceRange.start.seconds(), c.renderedIn, 1e-6);
        EXPECT_NEAR(asked.sourceRange.duration.seconds(), c.renderedDuration, 1e-6);
        EXPECT_EQ(asked.expectedFrames, c.expectedFrames);
        EXPECT_TRUE(asked.preservesPitch);
        // The prepared timeline keeps the lease itself, since the rendered file is needed for
        // longer than the call to prepare.
        EXPECT_EQ(prepared.audioCacheLeases.size(), 1u);
        ASSERT_EQ(prepared.meterTracks.size(), 1u);
        EXPECT_NEAR(prepared.meterTracks[0].start, c.meterStart, 1e-9);
        EXPECT_NEAR(prepared.meterTracks[0].end, c.meterEnd, 1e-9);
        EXPECT_EQ(prepared.meterTracks[0].name, "voice");
    }
}

TEST(TimelinePreparation, PlaysUnprocessedSoundStraightFromItsSource) {
    SoundTimeline timeline;
    TimelineClip& clip = timeline.project.clips.mutableAt(0);
    clip.audioEffects = ClipAudioSettings{};  // present but neutral
    auto sound = std::make_shared<RecordingProcessedSound>(timeline.folder);
    const PreparedTimeline prepared = prepare(timeline.project, {}, sound);
    // Having audio settings is not enough to cause a render; their values have to change the
    // sound. A renderer is supplied here so that an unwanted request would be recorded.
    EXPECT_TRUE(sound->requests.empty());
    EXPECT_TRUE(prepared.audioCacheLeases.empty());
    ASSERT_EQ(prepared.meterTracks.size(), 1u);
    EXPECT_NEAR(prepared.meterTracks[0].end, 4, 1e-6);
    EXPECT_EQ(prepared.audioMix.inputParameters.size(), 1u);
}

TEST(TimelinePreparation, PadsSoundThatEndsBeforeThePictureWithASilentInputAfterTheClips) {
    SoundTimeline timeline;  // sound until 4 s
    writeStill(timeline.folder.file("still.png"));
    MediaAsset photo;
    photo.name = "still.png";
    photo.path = timeline.folder.file("still.png");
    photo.kind = MediaKind::image;
    timeline.project.assets.push_back(photo);
    // The photo runs from 2 to 6 s, which leaves the last two seconds with picture but no sound.
    timeline.project.clips.push_back(GeneratedTimeline::clip("photo", photo.id, 1, 2, 4));
    const PreparedTimeline prepared = prepare(timeline.project);
    const auto sound = prepared.composition->tracks(av::MediaType::audio);
    ASSERT_EQ(sound.size(), 2u);
    // The padding track spans the full 6 s of the timeline, not just the gap from 4 to 6 s.
    EXPECT_EQ(sound[1]->duration(), av::MediaTime::fromSeconds(6));
    ASSERT_EQ(prepared.audioMix.inputParameters.size(), 2u);
    // Mix parameters are matched to tracks by ID, with the clip's sound first and the silent input
    // after it.
    EXPECT_EQ(prepared.audioMix.inputParameters[0].trackID(), sound[0]->trackID());
    EXPECT_NEAR(prepared.audioMix.inputParameters[0].volumeAt(1), 1, 1e-6);
    EXPECT_EQ(prepared.audioMix.inputParameters[1].trackID(), sound[1]->trackID());
    EXPECT_EQ(prepared.audioMix.inputParameters[1].volumeAt(5), 0);
    // The padding belongs to no clip, so it must not appear as a meter.
    EXPECT_EQ(prepared.meterTracks.size(), 1u);
}

TEST(TimelinePreparation, RefusesSoundThatCannotBeProcessedOrRead) {
    struct Case {
        const char* why;
        std::function<void(SoundTimeline&, RecordingProcessedSound&)> edit;
        bool withRenderer;
        std::string expected;
    };
    // Double speed is the simplest edit that makes processed sound necessary, and so brings the
    // renderer into play.
    const auto faster = [](SoundTimeline& t, RecordingProcessedSound&) { t.project.clips.mutableAt(0).playbackRate = 2; };
    const Case cases[] = {
        {"no renderer for processed sound in this build", faster, false, std::string(kProcessedSoundMessagePrefix) + "voice"},
        {"a render shorter than asked",
         [&](SoundTimeline& t, RecordingProcessedSound& s) {
             faster(t, s);
             // The clip lasts 4 s, so 192,000 frames are asked for and 187,200 delivered, a
             // shortfall of 0.1 s. The message names the source file, not the clip.
             s.shortBy = 4800;
         },
         true, std::string(kProcessedSliceMessagePrefix) + "long.mp4"},
        {"the sound half of a linked pair on a file without sound",
         [](SoundTimeline& t, RecordingProcessedSound&) {
             const MediaAsset mute = testing::writeMovieAsset(t.folder, "mute.mp4", 32, 16, 30, /*withSound=*/false);
             t.project.assets.push_back(mute);
             TimelineClip& c = t.project.clips.mutableAt(0);
             c.assetID = mute.id;
             // The silent movie has 30 frames, which is 1 s. The clip is shortened to match, so
             // that the missing sound is the reason for the refusal and not a trim past the end.
             c.duration = 1;
             c.mediaRole = TimelineMediaRole::audio;
         },
         true, std::string(kUnreadableSoundMessagePrefix) + "mute.mp4"},
        {"a sound file that cannot be read",
         [](SoundTimeline& t, RecordingProcessedSound&) {
             MediaAsset voice;
             voice.name = "voice.wav";
             voice.path = t.folder.file("voice.wav");
             voice.kind = MediaKind::audio;
             std::ofstream(t.folder.file("voice.wav")) << "not a sound";
             t.project.assets.push_back(voice);
             t.project.clips.mutableAt(0).assetID = voice.id;
         },
         true, std::string(kUnreadableSoundMessagePrefix) + "voice.wav"},
        {"the sound half of a linked pair on a movie that cannot be read",
         [](SoundTimeline& t, RecordingProcessedSound&) {
             std::ofstream(t.folder.file("long.mp4"), std::ios::trunc) << "text";
             // With the audio role the clip stands for sound alone, so a broken movie file is
             // reported as unreadable sound, unlike the unreadable video reported for the same
             // damage to a picture clip.
             t.project.clips.mutableAt(0).mediaRole = TimelineMediaRole::audio;
         },
         true, std::string(kUnreadableSoundMessagePrefix) + "long.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SoundTimeline timeline;
        auto sound = std::make_shared<RecordingProcessedSound>(timeline.folder);
        c.edit(timeline, *sound);
        try {
            // Passing null stands for a build that has no renderer. The sound object exists in any
            // case, because the edits take it as an argument.
            prepare(timeline.project, {}, c.withRenderer ? sound : nullptr);
            ADD_FAILURE() << "prepared";
        } catch (const StudioError& e) {
            EXPECT_EQ(e.message(), c.expected);
        }
    }
}

}  // namespace
}  // namespace kavri::videoengine
