/*
 * Exercises the import of media into a project as a function from one project value to another. A
 * test builds assets in memory, passes them with the ids of rendered assets to bring back and an
 * optional target folder, and inspects the returned project, selection, count and failure texts.
 * The workspace decides whether an asset becomes a layer, clips or just an asset. A file that
 * fails is reported by name and leaves nothing behind, while the other files of the batch still go
 * in. The last test covers the placement helpers for linked clips and the photo canvas directly.
 */
#include <gtest/gtest.h>

#include "Model/ProjectValidation.hpp"
#include "Store/MediaImportTransaction.hpp"
#include "ImageEngine/ImageEngine.hpp"
#include "Timeline/ImportPlacement.hpp"

namespace kavri {
namespace {

// Builds an asset without touching the disk; the path is only made up from the name. Leaving out
// the sound argument stores an empty optional, which is a different state from false.
MediaAsset assetOf(const char* name, MediaKind kind, int width = 0, int height = 0, double duration = 0,
                   std::optional<bool> sound = std::nullopt) {
    MediaAsset asset;
    asset.name = name;
    asset.path = std::string("/media/") + name;
    asset.kind = kind;
    asset.width = width;
    asset.height = height;
    asset.duration = duration;
    asset.hasAudio = sound;
    return asset;
}

MediaAsset photo(const char* name, int width = 400, int height = 300) { return assetOf(name, MediaKind::image, width, height); }
// The picture size is fixed because these tests look at duration and sound only. The default of 4
// s is the figure used in the range calculations further down.
MediaAsset video(const char* name, bool sound, double duration = 4) {
    return assetOf(name, MediaKind::video, 64, 32, duration, sound);
}
MediaAsset sound(const char* name, double duration = 3) { return assetOf(name, MediaKind::audio, 0, 0, duration, true); }

StudioProject projectIn(Workspace workspace) {
    StudioProject project;
    project.workspace = workspace;
    return project;
}

TEST(MediaImportTransaction, AnEmptyBatchChangesNothing) {
    const StudioProject project = projectIn(Workspace::video);
    const MediaImportResult result = applyMediaImportTransaction(project, {}, {}, std::nullopt);
    // Compares the whole project value, so even a changed default or a touched canvas would show
    // up here.
    EXPECT_EQ(result.project, project);
    EXPECT_FALSE(result.selectedAsset || result.selectedClip || result.selectedLayer);
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(result.failures.empty());
}

TEST(MediaImportTransaction, MakesLayersAndClipsByWorkspace) {
    struct Case { Workspace workspace; MediaAsset asset; std::size_t layers; std::size_t clips; const char* why; };
    for (const Case& c : {
             // A video with sound makes two clips, one for the picture and one for the sound,
             // while a photo makes at most one clip plus its layer. In the audio workspace only
             // sound is placed, so the same kind of video gives one clip there, or none when it is
             // silent. Video and sound get clips even in the photo and RAW workspaces.
             Case{Workspace::image, photo("p.jpg"), 1, 0, "a photo becomes a layer"},
             Case{Workspace::raw, assetOf("r.dng", MediaKind::raw, 6000, 4000), 1, 0, "a RAW file too"},
             Case{Workspace::video, photo("p.jpg"), 1, 1, "a photo is a layer and a clip while editing video"},
             Case{Workspace::motion, photo("p.jpg"), 1, 1, "motion edits video too"},
             Case{Workspace::audio, photo("p.jpg"), 0, 0, "only an asset in the audio workspace"},
             Case{Workspace::audio, video("silent.mov", false), 0, 0, "a silent video has no sound to place"},
             Case{Workspace::audio, video("talk.mov", true), 0, 1, "only the sound of a video"},
             Case{Workspace::image, video("v.mov", true), 0, 2, "video gets its clips in the photo workspace"},
             Case{Workspace::raw, sound("s.wav"), 0, 1, "sound gets its clip in the RAW workspace"},
         }) {
        SCOPED_TRACE(c.why);
        const MediaImportResult result = applyMediaImportTransaction(projectIn(c.workspace), {c.asset}, {}, std::nullopt);
        // The text after << is evaluated only when the assertion fails, so front() is never called
        // on an empty list.
        ASSERT_TRUE(result.failures.empty()) << result.failures.front();
        EXPECT_EQ(result.count, 1);
        ASSERT_EQ(result.project.assets.size(), 1u);
        EXPECT_EQ(result.project.assets[0].purpose, MediaAssetPurpose::media);
        // The Case holds a copy of the asset with the same id, so the id can be matched against
        // the result.
        EXPECT_EQ(result.selectedAsset, c.asset.id);
        EXPECT_EQ(result.project.layers.size(), c.layers);
        EXPECT_EQ(result.project.clips.size(), c.clips);
        EXPECT_EQ(result.selectedLayer.has_value(), c.layers > 0);
        if (c.layers) { EXPECT_EQ(result.selectedLayer, result.project.layers[0].id); }
        // For a video with sound this is the first clip of the pair, not the last one added.
        if (c.clips) { EXPECT_EQ(result.selectedClip, result.project.clips[0].id); }
        else EXPECT_FALSE(result.selectedClip);
    }
}

TEST(MediaImportTransaction, TheFirstPhotoSetsTheCanvasAndTheLayerTakesImportDefaults) {
    const MediaAsset first = photo("first.jpg", 1200, 800);
    // The second photo is 10 x 10 on purpose: if the last photo decided the canvas, the result
    // would be 10 x 10 and not 1200 x 800.
    const MediaImportResult result =
        applyMediaImportTransaction(projectIn(Workspace::image), {first, photo("second.jpg", 10, 10)}, {}, std::nullopt);
    ASSERT_TRUE(result.project.imageCanvas);
    EXPECT_EQ(*result.project.imageCanvas, (ImageCanvas{1200, 800})) << "only the first photo decides";
    const ImageLayer& layer = result.project.layers[0];
    ImageLayer expected = importedPhotoLayer(first);
    // A new layer gets an id of its own, so the id is copied across before comparing. The equality
    // then covers the remaining fields without listing them.
    expected.id = layer.id;
    EXPECT_EQ(layer, expected);
    EXPECT_EQ(layer.name, "first.jpg");
    EXPECT_TRUE(layer.isVisible);
    EXPECT_EQ(layer.opacity, 1);
    EXPECT_EQ(layer.adjustments, Adjustments{});
    EXPECT_EQ(result.selectedLayer, result.project.layers[1].id) << "the last photo's layer is selected";
}

TEST(MediaImportTransaction, PlacesEachAssetAfterTheEarlierOnesAndTheSoundOnAFreeTrack) {
    // a.mov lasts 4 s and fills 0 to 4, so b.mov starts at 4 and ends at 6 after its 2 s. The
    // sound file then starts at 6 on the same audio track. A later asset must therefore see the
    // clips placed for the earlier ones in the same batch.
    const MediaImportResult result = applyMediaImportTransaction(
        projectIn(Workspace::video), {video("a.mov", true, 4), video("b.mov", true, 2), sound("s.wav", 3)}, {}, std::nullopt);
    ASSERT_TRUE(result.failures.empty()) << result.failures.front();
    const auto& clips = result.project.clips;
    // Two videos with two clips each and one sound file give five clips. The check must stop the
    // test here, because the loop below indexes a table of five entries by clip position.
    ASSERT_EQ(clips.size(), 5u);
    struct Expected { TimelineMediaRole role; int track; double start; };
    const Expected expected[] = {{TimelineMediaRole::video, 0, 0}, {TimelineMediaRole::audio, 0, 0},
                                 {TimelineMediaRole::video, 0, 4}, {TimelineMediaRole::audio, 0, 4},
                                 {TimelineMediaRole::audio, 0, 6}};  // after the sound on A1
    for (std::size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.project.mediaRole(clips[i]), expected[i].role);
        EXPECT_EQ(clips[i].track, expected[i].track);
        EXPECT_DOUBLE_EQ(clips[i].start, expected[i].start);
    }
    // The picture and the sound of one video share a link id, which ties the two clips together.
    EXPECT_EQ(clips[0].linkID, clips[1].linkID);
    // The selection follows the last asset of the batch, here the sound file.
    EXPECT_EQ(result.selectedClip, clips[4].id);
    EXPECT_EQ(result.count, 3);
}

TEST(MediaImportTransaction, AFailingFileLeavesNoTraceAndTheOthersAreAdded) {
    const MediaAsset good = photo("good.jpg");
    const MediaImportResult sized =
        applyMediaImportTransaction(projectIn(Workspace::image), {good, photo("flat.jpg", 0, 300)}, {}, std::nullopt);
    EXPECT_EQ(sized.count, 1);
    EXPECT_EQ(sized.failures, (std::vector<std::string>{"flat.jpg: 사진 크기를 확인할 수 없습니다."}));
    EXPECT_EQ(sized.project.assets.size(), 1u);
    EXPECT_EQ(sized.selectedAsset, good.id);
    EXPECT_EQ(sized.selectedLayer, sized.project.layers[0].id);

    StudioProject crowded = projectIn(Workspace::video);
    const MediaAsset filler = sound("filler.wav", 100);
    crowded.assets.push_back(filler);
    // A 100 s clip covers every audio track while the video tracks stay empty. The picture of
    // talk.mov could be placed, but its sound cannot, and that one failure has to undo the whole
    // file.
    for (int track = 0; track < kTracksPerRole; ++track) {
        TimelineClip clip;
        clip.assetID = filler.id;
        clip.track = track;
        clip.duration = 100;
        clip.mediaRole = TimelineMediaRole::audio;
        crowded.clips.push_back(clip);
    }
    const MediaImportResult full = applyMediaImportTransaction(crowded, {video("talk.mov", true)}, {}, std::nullopt);
    EXPECT_EQ(full.failures, (std::vector<std::string>{"talk.mov: 오디오를 배치할 빈 트랙이 없습니다."}));
    EXPECT_EQ(full.project, crowded) << "not even the asset is added";
    EXPECT_EQ(full.count, 0);
}

TEST(MediaImportTransaction, PutsAssetsInTheTargetFolderOnlyWhenItExistsAndBringsRenderedAssetsBack) {
    MediaBin bin;
    bin.name = "Shots";
    StudioProject project = projectIn(Workspace::audio);
    project.mediaBins = CowList<MediaBin>{bin};
    MediaAsset rendered = photo("caption.png");
    rendered.purpose = MediaAssetPurpose::captionRender;
    // Goes in before the import, so this asset sits at index 0 and the newly added one at index 1
    // in the checks below.
    project.assets.push_back(rendered);

    struct Case { std::optional<Uuid> target; std::optional<Uuid> expected; const char* why; };
    for (const Case& c : {Case{bin.id, bin.id, "an existing folder"},
                          Case{Uuid::random(), std::nullopt, "a folder that does not exist"},
                          Case{std::nullopt, std::nullopt, "the top level"}}) {
        SCOPED_TRACE(c.why);
        const MediaAsset added = sound("s.wav");
        const MediaImportResult result =
            applyMediaImportTransaction(project, {added}, {Uuid::random(), rendered.id}, c.target);
        EXPECT_EQ(result.count, 2) << "an unknown id is ignored";
        // Bringing an asset back means its purpose turns from a caption render into ordinary
        // media. The asset stays where it was in the list.
        EXPECT_EQ(result.project.assets[0].purpose, MediaAssetPurpose::media);
        EXPECT_EQ(result.project.assets[0].binID, c.expected);
        EXPECT_EQ(result.project.assets[1].binID, c.expected);
        // When a batch has both kinds, the new asset wins the selection over the one brought back.
        EXPECT_EQ(result.selectedAsset, added.id);
    }
    // With no new files, the asset brought back becomes the selected one, and nothing is put on
    // the timeline for it.
    const MediaImportResult onlyBack = applyMediaImportTransaction(project, {}, {rendered.id}, bin.id);
    EXPECT_EQ(onlyBack.selectedAsset, rendered.id);
    EXPECT_TRUE(onlyBack.project.clips.empty());
}

TEST(MediaImportTransaction, AnInvalidProjectRefusesNewAssetsButStillBringsRenderedOnesBack) {
    StudioProject broken = projectIn(Workspace::image);
    broken.frameRate = 0;  // a photo import may adopt its size as the canvas, never a frame rate
    std::string message;
    // The expected text is taken from validate itself, so this test keeps working when the wording
    // changes. If validate accepted the project, message would stay empty and the assertion below
    // would stop the test.
    try {
        validate(broken);
    } catch (const StudioError& e) {
        message = e.what();
    }
    ASSERT_FALSE(message.empty());
    MediaAsset rendered = photo("text.png");
    rendered.purpose = MediaAssetPurpose::textRender;
    broken.assets.push_back(rendered);
    const MediaImportResult result =
        applyMediaImportTransaction(broken, {photo("a.jpg"), sound("b.wav")}, {rendered.id}, std::nullopt);
    // The fault lies in the project and not in a file, so both files report the same message
    // behind their own names. The count of 1 is the rendered asset alone.
    EXPECT_EQ(result.failures, (std::vector<std::string>{"a.jpg: " + message, "b.wav: " + message}));
    EXPECT_EQ(result.count, 1);
    EXPECT_EQ(result.project.assets.size(), 1u);
}

TEST(ImportPlacement, ChecksLinkedClipsAgainstTheirSourceAndAdoptsOnlyTheFirstCanvas) {
    StudioProject project = projectIn(Workspace::video);
    const MediaAsset clipSource = video("v.mov", true, 4);
    project.assets.push_back(clipSource);
    // The call in the loop header runs once, before the first push_back, so the clips added in the
    // body cannot affect the placement.
    for (const TimelineClip& clip : placeAudioOnFreeTrack(project, clipSource)) project.clips.push_back(clip);
    EXPECT_NO_THROW(validateLinkedSourceRanges(project));
    struct Case { double sourceIn; double rate; bool fits; };
    // The source lasts 4 s and so does the clip, so the source is long enough when sourceIn + 4 *
    // rate is at most 4. That gives 4 for the untouched clip, 4.5 for an offset of 0.5, 6 for a
    // rate of 1.5 and 2 for a rate of 0.5. Only the first and the last fit.
    for (const Case& c : {Case{0, 1, true}, Case{0.5, 1, false}, Case{0, 1.5, false}, Case{0, 0.5, true}}) {
        SCOPED_TRACE(c.sourceIn + c.rate);
        StudioProject changed = project;
        changed.clips.mutableAt(0).sourceIn = c.sourceIn;
        changed.clips.mutableAt(0).playbackRate = c.rate;
        if (c.fits) { EXPECT_NO_THROW(validateLinkedSourceRanges(changed)); }
        else EXPECT_THROW(validateLinkedSourceRanges(changed), StudioError);
    }

    struct Canvas { int width; int height; bool layers; bool adopted; };
    // A width of 20000 is too large and a width of 0 is no size, so neither is adopted. A size of
    // 50 x 40 is good, but only for a project without layers; with a layer present the canvas is
    // left unset.
    for (const Canvas& c : {Canvas{20000, 10, false, false}, Canvas{0, 10, false, false}, Canvas{50, 40, true, false},
                            Canvas{50, 40, false, true}}) {
        SCOPED_TRACE(c.width);
        StudioProject photos = projectIn(Workspace::image);
        if (c.layers) photos.layers.push_back(ImageLayer{});
        adoptPhotoCanvasSize(photos, photo("p.jpg", c.width, c.height));
        EXPECT_EQ(photos.imageCanvas.has_value(), c.adopted);
    }
}

}  // namespace
}  // namespace kavri
