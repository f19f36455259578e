/*
 * Checks which projects validate() and validateSharing() accept, and which message a rejected one
 * gets. The tests start from the small valid project a Fixture builds, damage it through a
 * callback, and read the outcome with failureOf() or sharingFailureOf(), which turn a thrown error
 * into its text and a pass into "". The list from rulesInOrder() serves several tests, and its
 * sequence is itself under test: applied backwards to one project, it must always yield the
 * message of the rule broken last. Tables of Case run through expectCases() then cover the limits
 * on both sides, with a fresh Fixture per row so that changes never add up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "LocalAI/OwnAIError.hpp"
#include "Model/ProjectValidation.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri {
namespace {

// NaN makes every ordered comparison false, so a range check written as "below the minimum or
// above the maximum" would let it through. The cases using it prove that portrait values and clip
// durations reject it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A small valid project: a video with sound, a photo and a sound file; one photo layer, a picture
// clip and a sound clip; one media folder.
struct Fixture {
    StudioProject project;
    // Ids handed out while the project is built. The rules and cases use them to point clips,
    // folders and audio ranges at records that do exist, so that a broken reference is never an
    // accident.
    Uuid video, photo, sound, bin;

    // The order of the calls fixes the positions that rules use later: asset 0 is the video, 1 the
    // photo, 2 the sound file; clip 0 is the picture clip and clip 1 the sound clip. Inserting a
    // record in between would make those rules damage the wrong one.
    Fixture() {
        project.schemaVersion = 1;
        project.workspace = Workspace::video;
        video = addAsset("clip.mov", MediaKind::video, 10);
        // addAsset() does not set this flag, so it is set here by index. With it on, a later case
        // expects an audio clip cut from this video to pass, while one cut from the photo fails.
        project.assets.mutableAt(0).hasAudio = true;
        photo = addAsset("photo.jpg", MediaKind::image, 0);
        sound = addAsset("music.wav", MediaKind::audio, 60);
        MediaBin folder;
        folder.name = "폴더";
        bin = folder.id;
        project.mediaBins = CowList<MediaBin>{folder};
        // Puts one asset into the folder, so the valid project already holds a folder reference
        // that resolves.
        project.assets.mutableAt(1).binID = bin;

        ImageLayer layer;
        layer.assetID = photo;
        layer.name = "사진";
        project.layers.push_back(layer);

        project.clips.push_back(clipOn(video, TimelineMediaRole::video, 0, 5));
        project.clips.push_back(clipOn(sound, TimelineMediaRole::audio, 0, 8));
    }

    // Appends an asset and returns its id, which is the one the new MediaAsset came with, not one
    // chosen here. Sound files get a size of 0 by 0, the other kinds 1920 by 1080; the photo is
    // added with a duration of 0.
    Uuid addAsset(const char* name, MediaKind kind, double duration) {
        MediaAsset asset;
        asset.name = name;
        asset.path = std::string("/media/") + name;
        asset.kind = kind;
        asset.width = kind == MediaKind::audio ? 0 : 1920;
        asset.height = kind == MediaKind::audio ? 0 : 1080;
        asset.duration = duration;
        project.assets.push_back(asset);
        return asset.id;
    }

    // Sets just the fields that tie a clip to its media and its place in time; speed, track,
    // source start and id keep their defaults. It is static so a case can call it without a
    // fixture at hand, and the role may be std::nullopt for a clip that names none.
    static TimelineClip clipOn(const Uuid& asset, std::optional<TimelineMediaRole> role, double start, double duration) {
        TimelineClip clip;
        clip.assetID = asset;
        clip.name = "클립";
        clip.start = start;
        clip.duration = duration;
        clip.mediaRole = role;
        return clip;
    }

    // These three go through mutableAt() on each call, so an edit made after the project was
    // copied changes this fixture's project and leaves the copy as it was. The tests that keep a
    // base or a "before" copy depend on that.
    ImageLayer& layer() { return project.layers.mutableAt(0); }
    TimelineClip& pictureClip() { return project.clips.mutableAt(0); }
    TimelineClip& soundClip() { return project.clips.mutableAt(1); }
};

// The message validation throws, or "" when the project passes.
std::string failureOf(const StudioProject& project) {
    // Catching std::exception covers StudioError and OwnAIError alike. The text is copied into the
    // returned string, because what() points into the exception, which is gone once the handler
    // ends.
    try {
        validate(project);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Everything but the id stays at its default, so two masks made from one id are at fault for the
// repeated id alone.
LayerMask maskWithID(const Uuid& id) {
    LayerMask mask;
    mask.id = id;
    return mask;
}

// One way to break each rule, in the order validation checks them. Each breaks its own rule and
// no earlier one.
struct Rule {
    const char* name;
    // Has to work on a fixture that later rules have already damaged, not just on a fresh one,
    // because two tests pile the rules up from the end of the list.
    std::function<void(Fixture&)> breakIt;
    // The complete message, compared character by character.
    std::string message;
};

// The position of an entry is part of the expectation. A new rule belongs where validation reaches
// its check: placed too early or too late, it still passes when broken alone but fails in the
// tests that walk the list backwards.
std::vector<Rule> rulesInOrder() {
    return {
        {"schema version", [](Fixture& f) { f.project.schemaVersion = 5; }, "지원하지 않는 프로젝트 버전입니다: 5"},
        {"frame rate", [](Fixture& f) { f.project.frameRate = 121; }, "프로젝트 크기 또는 프레임 속도가 잘못되었습니다."},
        {"photo canvas", [](Fixture& f) { f.project.imageCanvas = ImageCanvas{0, 100}; },
         "이미지 캔버스 크기가 잘못되었습니다."},
        {"culling on a video",
         [](Fixture& f) { f.project.assets.mutableAt(0).culling = PhotoCullingMetadata{}; },
         "사진 셀렉의 별점 또는 미디어 종류가 올바르지 않습니다."},
        {"carousel without pages",
         [](Fixture& f) {
             // A new CarouselDocument already has a page, as another test writes to pages[0], so
             // the list is emptied to get from a valid count to 0, below the minimum of 1.
             CarouselDocument carousel;
             carousel.pages.clear();
             f.project.carousel = carousel;
         },
         "카드뉴스는 1장부터 30장까지 만들 수 있습니다."},
        {"duplicate layer id", [](Fixture& f) { f.project.layers.push_back(f.project.layers[0]); },
         "레이어 ID 또는 자르기 영역이 올바르지 않습니다."},
        {"linked adjustment layer",
         [](Fixture& f) {
             // The flag alone is no fault: a later case turns the same clip into an adjustment
             // layer and expects a pass. The link id is what breaks the rule.
             f.pictureClip().isAdjustmentLayer = true;
             f.pictureClip().linkID = Uuid::random();
         },
         "조정 레이어 설정이 올바르지 않습니다."},
        {"asset in a missing folder", [](Fixture& f) { f.project.assets.mutableAt(2).binID = Uuid::random(); },
         "미디어 폴더 참조가 올바르지 않습니다."},
        {"folder that is its own parent",
         [](Fixture& f) { f.project.mediaBins->mutableAt(0).parentID = f.bin; }, "미디어 폴더 계층이 올바르지 않습니다."},
        {"track state index 16",
         [](Fixture& f) { f.project.trackStates = CowList<TimelineTrackState>{{TimelineMediaRole::audio, 16, true}}; },
         "클립 ID 또는 트랙 설정이 올바르지 않습니다."},
        {"picture role on a sound file", [](Fixture& f) { f.soundClip().mediaRole = TimelineMediaRole::video; },
         "미디어와 영상·오디오 클립 종류가 맞지 않습니다."},
        {"fill opacity 2",
         [](Fixture& f) {
             ImageLayerStyles styles;
             styles.fillOpacity = 2;
             f.layer().layerStyles = styles;
         },
         "레이어 스타일의 수치 또는 색상점이 올바르지 않습니다."},
        {"retouch selection outside the picture",
         [](Fixture& f) {
             // The second corner has x = 1.5, beyond the right edge of a picture whose coordinates
             // run from 0 to 1. The first corner is in range, so the check has to look at more
             // than the first point.
             RetouchStroke stroke;
             stroke.selection = RetouchSelectionCoverage{PhotoSelectionTool::rectangle, {{0.5, 0.5}, {1.5, 0.5}}, false};
             f.layer().retouchStrokes = std::vector<RetouchStroke>{stroke};
         },
         "리터칭 선택 범위가 올바르지 않습니다."},
        {"tracking without samples", [](Fixture& f) { f.pictureClip().layerTracking = LayerTracking{}; },
         "추적 경로가 올바르지 않습니다."},
        {"multicam without angles", [](Fixture& f) { f.pictureClip().multicam = MulticamClipReference{}; },
         "멀티캠 앵글 정보가 올바르지 않습니다."},
        {"processed audio of no length",
         [](Fixture& f) { f.soundClip().audioProcessingRange = AudioProcessingRange{f.sound, 0, 0}; },
         "오디오 처리 범위가 올바르지 않습니다."},
        {"layer portrait above 1",
         [](Fixture& f) {
             PhotoFaceAdjustmentValues portrait;
             // Just past the limit; exactly 1.0 is accepted in the portrait cases further down.
             portrait.smoothing = 1.0001;
             f.layer().adjustments.portraitSettings = portrait;
         },
         "인물 보정 값이 범위를 벗어났습니다."},
        {"ducking without source clips",
         [](Fixture& f) {
             ClipAudioAutomation automation;
             // A new curve lists no source clips, which is the fault here. The ducking cases below
             // fill the list and then pass.
             automation.ducking = AudioDuckingCurve{};
             f.soundClip().audioAutomation = automation;
         },
         "덕킹 분석 정보가 올바르지 않습니다."},
        {"clip texture 2",
         [](Fixture& f) { f.pictureClip().adjustments.localDetail = LocalDetailSettings{2, 0, 0}; },
         "색보정 또는 노이즈 감소 범위가 올바르지 않습니다."},
        {"layer on a missing asset", [](Fixture& f) { f.layer().assetID = Uuid::random(); }, "미디어 참조가 잘못되었습니다."},
        {"layer mask feather 0.6",
         [](Fixture& f) {
             // In the backward tests the rule "two layer masks with one id" has already run and
             // left two masks here. Replacing the list would repair that later fault, so a mask is
             // created only when there is none, and otherwise the first one is changed in place.
             // The feather message must then win while the repeated id is still present.
             if (!f.layer().masks) f.layer().masks = std::vector<LayerMask>{LayerMask{}};
             f.layer().masks->mutableAt(0).feather = 0.6;
         },
         "마스크 좌표 또는 조정값이 올바르지 않습니다."},
        {"two clip masks with one id",
         [](Fixture& f) {
             // The id is drawn once and used twice. Calling Uuid::random() inside each
             // maskWithID() would give two different ids and a valid clip.
             const Uuid id = Uuid::random();
             f.pictureClip().masks = std::vector<LayerMask>{maskWithID(id), maskWithID(id)};
         },
         "영상 마스크 좌표 또는 ID가 올바르지 않습니다."},
        {"two layer masks with one id",
         [](Fixture& f) {
             // Repeated ids on a layer have their own message, different from the one for clip
             // masks and from the one for bad mask values, which is checked earlier.
             const Uuid id = Uuid::random();
             f.layer().masks = std::vector<LayerMask>{maskWithID(id), maskWithID(id)};
         },
         "중복된 마스크 ID가 있습니다."},
        {"liquify amount 1.5", [](Fixture& f) { f.layer().liquifyAmount = 1.5; }, "유동화 적용량이 올바르지 않습니다."},
        {"zoom transition on a layer",
         [](Fixture& f) { f.layer().effects = std::vector<EditorEffect>{EditorEffect(EffectKind::zoomTransition)}; },
         "효과의 수치 또는 ID가 올바르지 않습니다."},
        {"rate 0.05", [](Fixture& f) { f.soundClip().playbackRate = 0.05; },
         "클립 속도 또는 원본 시간 범위가 올바르지 않습니다."},
        {"clip of no duration", [](Fixture& f) { f.pictureClip().duration = 0; }, "클립 시간 또는 트랙이 잘못되었습니다."},
    };
}

TEST(ProjectValidation, AcceptsTheFixtureAndANewProject) {
    // The other tests build on this: if the undamaged fixture failed, a rule's message could no
    // longer be traced to the damage done to it. The second line shows that a default project,
    // with nothing added to it, passes as well.
    EXPECT_EQ(failureOf(Fixture().project), "");
    EXPECT_EQ(failureOf(StudioProject()), "");
}

TEST(ProjectValidation, ReportsEachRuleWithItsOwnMessage) {
    for (const Rule& rule : rulesInOrder()) {
        SCOPED_TRACE(rule.name);
        // Built anew for each rule, so the message can come from this rule's damage alone.
        Fixture f;
        rule.breakIt(f);
        EXPECT_EQ(failureOf(f.project), rule.message);
    }
}

// Breaking every rule from the last up to rule n always reports rule n: the earliest check wins.
TEST(ProjectValidation, ReportsTheEarliestBrokenRule) {
    const std::vector<Rule> rules = rulesInOrder();
    // One fixture for the whole loop, so the damage adds up. The first round breaks just the clip
    // duration; the second adds the rate of 0.05 and must report the speed message although the
    // duration is still 0; the last round adds the schema version on top of everything else and
    // must report that.
    Fixture f;
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
        SCOPED_TRACE(rule->name);
        rule->breakIt(f);
        EXPECT_EQ(failureOf(f.project), rule->message);
    }
}

// The message validateSharing throws for `project` against `base`, or "" when it passes.
std::string sharingFailureOf(const StudioProject& project, const StudioProject& base) {
    // The edited project comes first and the base second. Swapping them would test the untouched
    // project and always look like a pass in the rule loops.
    try {
        validateSharing(project, base);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Against a valid project it shares the untouched records with, the shortened check gives every
// rule's verdict, and the earliest broken rule still wins.
TEST(ProjectValidation, ValidationAgainstASharingValidProjectGivesTheFullVerdict) {
    const std::vector<Rule> rules = rulesInOrder();
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.name);
        Fixture f;
        // Has to be copied before the rule runs. The base then stays valid and shares its records
        // with f.project, and the damage exists on one side only. Copied afterwards, the base
        // would hold the fault too, and the check takes what the base holds as given.
        const StudioProject base = f.project;
        rule.breakIt(f);
        // The first comparison ties the short check to the full one, the second ties both to the
        // expected text, so the two cannot agree on a wrong message unnoticed.
        EXPECT_EQ(sharingFailureOf(f.project, base), failureOf(f.project));
        EXPECT_EQ(sharingFailureOf(f.project, base), rule.message);
    }
    Fixture f;
    // This base is kept for the whole backward loop. The project drifts further from it with each
    // rule, so the check is tried with few records changed and with many.
    const StudioProject base = f.project;
    EXPECT_EQ(sharingFailureOf(f.project, base), "");
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
        SCOPED_TRACE(rule->name);
        rule->breakIt(f);
        EXPECT_EQ(sharingFailureOf(f.project, base), rule->message);
    }
}

TEST(ProjectValidation, ValidationAgainstASharingProjectChecksWhatTheAssetsTouch) {
    // A changed asset list puts every clip back under the checks that read assets, shared or not.
    Fixture f;
    const StudioProject base = f.project;
    const Uuid soundAsset = f.soundClip().assetID;
    // Turns the sound file into an image and leaves the clip's own fields alone. The clip still
    // has the audio role, so it is now wrong purely because of a change in another record.
    for (std::size_t i = 0; i < f.project.assets.size(); ++i)
        if (f.project.assets[i].id == soundAsset) f.project.assets.mutableAt(i).kind = MediaKind::image;
    EXPECT_EQ(sharingFailureOf(f.project, base), failureOf(f.project));
    // Without this line, the comparison above would also hold if both checks let the project pass.
    EXPECT_NE(failureOf(f.project), "");

    // Checks across records see shared records too: a second copy of a shared clip repeats its id.
    Fixture g;
    const StudioProject other = g.project;
    g.project.clips.push_back(g.project.clips[0]);
    EXPECT_EQ(sharingFailureOf(g.project, other), "클립 ID 또는 트랙 설정이 올바르지 않습니다.");

    // Records shared with the base are taken as the base holds them: its fault is not looked at again.
    Fixture h;
    // Damaged before the base is taken, the reverse of the order used above, so base and project
    // hold the same zero duration. The result shows a precondition of validateSharing(): its
    // verdict equals the full one only if the base has itself passed validate().
    h.pictureClip().duration = 0;
    const StudioProject faulty = h.project;
    h.project.name = "다른 이름";
    EXPECT_EQ(sharingFailureOf(h.project, faulty), "");
    EXPECT_NE(failureOf(h.project), "");
}

TEST(ProjectValidation, DoesNotChangeTheProject) {
    Fixture f;
    // The project is made invalid on purpose, so the comparison covers the path on which
    // validate() throws.
    f.pictureClip().duration = 0;
    const StudioProject before = f.project;
    EXPECT_NE(failureOf(f.project), "");
    EXPECT_EQ(f.project, before);
}

// Unlike a Rule, a Case has no place in an order and may expect a pass, which lets a table put the
// last accepted value next to the first rejected one.
struct Case {
    const char* why;
    std::function<void(Fixture&)> change;
    std::string message;  // "" when the project must pass
};

void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each row gets its own project, so rows can be added, removed or reordered freely.
        Fixture f;
        c.change(f);
        EXPECT_EQ(failureOf(f.project), c.message);
    }
}

TEST(ProjectValidation, ChecksVersionCanvasAndCullingLimits) {
    const std::string canvas = "프로젝트 크기 또는 프레임 속도가 잘못되었습니다.";
    const std::string culling = "사진 셀렉의 별점 또는 미디어 종류가 올바르지 않습니다.";
    // Returns a callback that turns the photo, asset 1, into a rated asset of the given kind and
    // purpose. The inner lambda captures by value because it runs after this call has returned and
    // its parameters are gone. The rating is 64 bits wide so that a row can go past 32 bits: 2^32
    // + 5 is 4294967301, which would become an acceptable 5 if it were narrowed before the range
    // check.
    const auto cull = [](std::int64_t rating, MediaKind kind, std::optional<MediaAssetPurpose> purpose) {
        return [=](Fixture& f) {
            MediaAsset& asset = f.project.assets.mutableAt(1);
            asset.kind = kind;
            asset.purpose = purpose;
            asset.culling = PhotoCullingMetadata{};
            asset.culling->rating = rating;
        };
    };
    expectCases({
        {"version 0", [](Fixture& f) { f.project.schemaVersion = 0; }, "지원하지 않는 프로젝트 버전입니다: 0"},
        {"a negative version", [](Fixture& f) { f.project.schemaVersion = -3; }, "지원하지 않는 프로젝트 버전입니다: -3"},
        {"version 4", [](Fixture& f) { f.project.schemaVersion = 4; }, ""},
        {"the largest canvas",
         [](Fixture& f) {
             // The limits themselves are allowed: 16384 and 120 pass here, while 16385 in another
             // row and 121 in the rule list fail.
             f.project.canvasWidth = f.project.canvasHeight = 16384;
             f.project.frameRate = 120;
             f.project.imageCanvas = ImageCanvas{16384, 16384};
         },
         ""},
        {"a canvas too wide", [](Fixture& f) { f.project.canvasWidth = 16385; }, canvas},
        {"frame rate 0", [](Fixture& f) { f.project.frameRate = 0; }, canvas},
        {"a photo canvas too tall", [](Fixture& f) { f.project.imageCanvas = ImageCanvas{100, 16385}; },
         "이미지 캔버스 크기가 잘못되었습니다."},
        {"a raw photo rated 5", cull(5, MediaKind::raw, std::nullopt), ""},
        {"a photo rated 6", cull(6, MediaKind::image, std::nullopt), culling},
        {"a photo rated -1", cull(-1, MediaKind::image, MediaAssetPurpose::media), culling},
        {"a rating beyond 32 bits", cull(5'000'000'000, MediaKind::image, std::nullopt), culling},
        {"a rating whose low 32 bits are 5", cull((std::int64_t{1} << 32) + 5, MediaKind::raw, std::nullopt), culling},
        {"a rendered caption picture", cull(3, MediaKind::image, MediaAssetPurpose::captionRender), culling},
        {"a rendered text picture", cull(3, MediaKind::image, MediaAssetPurpose::textRender), culling},
    });
}

TEST(ProjectValidation, ChecksLayersAdjustmentLayersFoldersAndTracks) {
    const std::string hierarchy = "미디어 폴더 계층이 올바르지 않습니다.";
    // Appends folders to the fixture's own top-level folder, each as an id with an optional parent
    // id. A child may be added before its parent, as in the chain a, b, c, so the check cannot
    // depend on list order.
    const auto addFolders = [](Fixture& f, std::vector<std::pair<Uuid, std::optional<Uuid>>> folders) {
        for (const auto& [id, parent] : folders) f.project.mediaBins->push_back(MediaBin{id, "폴더", parent});
    };
    // Shared by the folder rows, which capture them by reference; that works because expectCases()
    // runs the callbacks before this test returns. In the row a to b, b to c, c to b, a walk from
    // a never comes back to a, so looking for the starting folder alone would not end it: the
    // repeat of b has to be noticed. In the row where a names c, c is never added.
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    expectCases({
        {"a crop outside the picture",
         [](Fixture& f) { f.layer().crop = ImageCrop{0.5, 0.5, 0.8, 0.8, std::nullopt}; },
         "레이어 ID 또는 자르기 영역이 올바르지 않습니다."},
        {"an adjustment layer without a role",
         [](Fixture& f) {
             f.pictureClip().isAdjustmentLayer = true;
             f.pictureClip().mediaRole.reset();
         },
         "조정 레이어 설정이 올바르지 않습니다."},
        {"an adjustment layer that does not start at source 0",
         [](Fixture& f) {
             // An adjustment layer has to start at source time 0; for an ordinary clip, a later
             // row accepts a source start of 3.
             f.pictureClip().isAdjustmentLayer = true;
             f.pictureClip().sourceIn = 1;
         },
         "조정 레이어 설정이 올바르지 않습니다."},
        {"a valid adjustment layer on no asset",
         [](Fixture& f) {
             // The asset id matches nothing, yet the project passes: an adjustment layer is exempt
             // from the check that rejects other clips with a missing asset.
             f.pictureClip().isAdjustmentLayer = true;
             f.pictureClip().assetID = Uuid::random();
         },
         ""},
        {"a deep chain of folders", [&](Fixture& f) { addFolders(f, {{a, b}, {b, c}, {c, f.bin}}); }, ""},
        {"two folders that are each other's parent", [&](Fixture& f) { addFolders(f, {{a, b}, {b, a}}); }, hierarchy},
        {"a cycle reached from a good folder", [&](Fixture& f) { addFolders(f, {{a, b}, {b, c}, {c, b}}); }, hierarchy},
        {"a folder whose parent is missing", [&](Fixture& f) { addFolders(f, {{a, c}}); }, hierarchy},
        {"two folders with one id", [&](Fixture& f) { addFolders(f, {{f.bin, std::nullopt}}); },
         "미디어 폴더 참조가 올바르지 않습니다."},
        {"two states for video track 2",
         [](Fixture& f) {
             // A track is identified by role and index together. Two states for video 2 collide,
             // while video 2 and audio 2 in the next row are different tracks.
             f.project.trackStates =
                 CowList<TimelineTrackState>{{TimelineMediaRole::video, 2, true}, {TimelineMediaRole::video, 2, true}};
         },
         "클립 ID 또는 트랙 설정이 올바르지 않습니다."},
        {"video and audio states of the same index",
         [](Fixture& f) {
             f.project.trackStates =
                 CowList<TimelineTrackState>{{TimelineMediaRole::video, 2, true}, {TimelineMediaRole::audio, 2, false}};
         },
         ""},
        {"two clips with one id", [](Fixture& f) { f.soundClip().id = f.pictureClip().id; },
         "클립 ID 또는 트랙 설정이 올바르지 않습니다."},
    });
}

TEST(ProjectValidation, ChecksClipRolesAgainstTheirMedia) {
    // The rows add a third clip starting at 20, after the fixture's clips have ended at 5 and 8,
    // so those stay as they are. An audio role needs media with sound, and a clip with no role is
    // not held to its media's kind. When the asset is missing there is no kind to compare, so the
    // reference check reports it instead.
    const std::string mismatch = "미디어와 영상·오디오 클립 종류가 맞지 않습니다.";
    expectCases({
        {"a sound clip of a photo", [](Fixture& f) { f.project.clips.push_back(Fixture::clipOn(f.photo, TimelineMediaRole::audio, 20, 1)); }, mismatch},
        {"a sound clip of a video", [](Fixture& f) { f.project.clips.push_back(Fixture::clipOn(f.video, TimelineMediaRole::audio, 20, 1)); }, ""},
        {"a picture clip of a video", [](Fixture& f) { f.project.clips.push_back(Fixture::clipOn(f.video, TimelineMediaRole::video, 20, 1)); }, ""},
        {"a clip without a role on a sound file", [](Fixture& f) { f.project.clips.push_back(Fixture::clipOn(f.sound, std::nullopt, 20, 1)); }, ""},
        {"a clip of a missing asset is left to the reference check",
         [](Fixture& f) { f.project.clips.push_back(Fixture::clipOn(Uuid::random(), TimelineMediaRole::audio, 20, 1)); },
         "미디어 참조가 잘못되었습니다."},
    });
}

TEST(ProjectValidation, ChecksAudioRangesPortraitsAndDucking) {
    const std::string range = "오디오 처리 범위가 올바르지 않습니다.";
    const std::string portrait = "인물 보정 값이 범위를 벗어났습니다.";
    const std::string ducking = "덕킹 분석 정보가 올바르지 않습니다.";
    // Sets a processed range on the sound clip, naming its own asset. The limit of 7200 seconds is
    // independent of the file: the fixture's sound lasts 60 and the row with 7200 still passes.
    const auto processed = [](double in, double duration) {
        return [=](Fixture& f) { f.soundClip().audioProcessingRange = AudioProcessingRange{f.sound, in, duration}; };
    };
    // Takes one skin value and one face shape value, so a row can push one of them out of range
    // while the other stays at an accepted 0.
    const auto layerPortrait = [](double smoothing, double liquify) {
        return [=](Fixture& f) {
            PhotoFaceAdjustmentValues values;
            values.smoothing = smoothing;
            values.liquify.smile = liquify;
            f.layer().adjustments.portraitSettings = values;
        };
    };
    // Builds a curve that differs from a default one just in its source clips. The ids need not
    // belong to clips of the project, as the row with 128 random ones passes.
    const auto duckingFrom = [](std::vector<Uuid> sources) {
        return [=](Fixture& f) {
            ClipAudioAutomation automation;
            automation.ducking = AudioDuckingCurve{};
            automation.ducking->sourceClipIDs = sources;
            f.soundClip().audioAutomation = automation;
        };
    };
    // One more than allowed. The row that passes takes the first 128, so the two rows differ by a
    // single id.
    std::vector<Uuid> many(129);
    // Without distinct ids the rows would trip the rule against naming a clip twice, and the limit
    // on the count would not be tested.
    for (Uuid& id : many) id = Uuid::random();
    const Uuid one = Uuid::random();
    expectCases({
        {"a processed range of two hours", processed(0, 7200), ""},
        {"a processed range past two hours", processed(0, 7200.5), range},
        {"a processed range before the file", processed(-1, 10), range},
        {"a layer portrait value of 1", layerPortrait(1.0, 0), ""},
        {"a layer portrait value above 1", layerPortrait(1.0001, 0), portrait},
        {"a layer portrait value that is not a number", layerPortrait(kNaN, 0), portrait},
        {"a face liquify value beyond 1", layerPortrait(0, 1.5), portrait},
        {"a clip portrait value below 0",
         [](Fixture& f) {
             f.pictureClip().adjustments.portraitSettings = PhotoFaceAdjustmentValues{};
             // Covers the lower end, and on a clip, where the rows above use a layer. The other
             // portrait values keep their defaults.
             f.pictureClip().adjustments.portraitSettings->jaw = -0.1;
         },
         portrait},
        {"ducking from 128 clips", duckingFrom(std::vector<Uuid>(many.begin(), many.begin() + 128)), ""},
        {"ducking from 129 clips", duckingFrom(many), ducking},
        {"ducking naming one clip twice", duckingFrom({one, one}), ducking},
        {"manual volume above 4",
         [](Fixture& f) {
             ClipAudioAutomation automation;
             // The keyframe sits at time 1, inside the clip's 8 seconds, so the value 4.5 is what
             // is wrong with it.
             automation.manual = {AudioGainPoint{Uuid::random(), 1, 4.5}};
             f.soundClip().audioAutomation = automation;
         },
         "볼륨 키프레임의 시간과 값을 확인하세요."},
        {"a quick motion that lasts a negative time",
         [](Fixture& f) {
             ClipQuickMotion motion;
             motion.clockDuration = -1;
             f.pictureClip().quickMotion = motion;
         },
         "시작·끝 모션의 시간·거리·곡선 값을 확인하세요."},
    });
}

TEST(ProjectValidation, PassesTheRecordsOwnErrorsThrough) {
    Fixture carousel;
    CarouselDocument document;
    // The page names a photo id that no asset has. Unlike the carousel rule in the list, the page
    // count is fine here, so the error comes from the look-up of the photo.
    document.pages[0].photoAssetIDs = {Uuid::random()};
    carousel.project.carousel = document;
    EXPECT_EQ(failureOf(carousel.project), "카드뉴스에 사용한 사진을 찾을 수 없습니다.");

    Fixture graph;
    graph.pictureClip().colorGraph = VideoColorGraph{};
    // rfind() with position 0 can match only at the start, so this tests for a prefix. The words
    // after it describe the fault inside the graph and are left open; the message is printed if
    // the test fails.
    EXPECT_EQ(failureOf(graph.project).rfind("색보정 노드: ", 0), 0u) << failureOf(graph.project);

    Fixture recipe;
    recipe.layer().adjustments.ownColor = OwnColorRecipe{};
    // Calls validate() directly, since failureOf() keeps the text and loses the type. Here the
    // type and its case are what matter, and any other exception escapes and fails the test.
    try {
        validate(recipe.project);
        ADD_FAILURE() << "an empty recipe passed";
    } catch (const OwnAIError& e) {
        EXPECT_EQ(e.errorCase(), OwnAIError::Case::invalidRecipe);
    }

    // A clip's own recipe is left to the image engine, which checks it when it applies one.
    Fixture clipRecipe;
    // The same empty recipe that was rejected on a layer just above.
    clipRecipe.pictureClip().adjustments.ownColor = OwnColorRecipe{};
    EXPECT_EQ(failureOf(clipRecipe.project), "");
}

// Validation reports these records' own messages: each record's validate() throws exactly what
// validation shows for it, and passes a valid value.
TEST(ProjectValidation, TakesTheMessagesOfTheRecordsOwnChecks) {
    // Hides the Case of the enclosing namespace inside this test. These callbacks take no Fixture:
    // they call a record's own validate() with no project around it.
    struct Case {
        const char* why;
        std::function<void()> checkInvalid;
        // Empty for tracking and multicam, so for those two the test covers the rejected value and
        // nothing more.
        std::function<void()> checkValid;
        std::string message;
    };
    // The multicam check needs a clip to be compared with. It is declared outside the table
    // because that row captures it by reference and runs inside the loop.
    const TimelineClip plainClip;
    for (const Case& c : {
             Case{"photo canvas", [] { ImageCanvas{0, 100}.validate(); }, [] { ImageCanvas{1, 16384}.validate(); },
                  "이미지 캔버스 크기가 잘못되었습니다."},
             Case{"layer styles",
                  [] {
                      ImageLayerStyles styles;
                      styles.fillOpacity = 2;
                      styles.validate();
                  },
                  [] { ImageLayerStyles().validate(); }, "레이어 스타일의 수치 또는 색상점이 올바르지 않습니다."},
             Case{"retouch selection",
                  [] {
                      RetouchSelectionCoverage{PhotoSelectionTool::rectangle, {{0.5, 0.5}, {1.5, 0.5}}, false}.validate();
                  },
                  [] { RetouchSelectionCoverage{PhotoSelectionTool::rectangle, {{0.5, 0.5}, {0.7, 0.6}}, false}.validate(); },
                  "리터칭 선택 범위가 올바르지 않습니다."},
             Case{"tracking", [] { LayerTracking().validate(); }, [] {}, "추적 경로가 올바르지 않습니다."},
             Case{"multicam", [&] { MulticamClipReference().validate(plainClip); }, [] {},
                  "멀티캠 앵글 정보가 올바르지 않습니다."},
             Case{"processed audio", [] { AudioProcessingRange{Uuid::random(), 0, 0}.validate(); },
                  [] { AudioProcessingRange{Uuid::random(), 0, 7200}.validate(); }, "오디오 처리 범위가 올바르지 않습니다."},
             Case{"quick motion",
                  [] {
                      ClipQuickMotion motion;
                      motion.clockOffset = 1;  // a motion clock needs its length too
                      motion.validate();
                  },
                  [] { ClipQuickMotion().validate(); }, "시작·끝 모션의 시간·거리·곡선 값을 확인하세요."},
         }) {
        SCOPED_TRACE(c.why);
        try {
            c.checkInvalid();
            ADD_FAILURE() << "an invalid record passed";
        } catch (const StudioError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_NO_THROW(c.checkValid());
    }
}

TEST(ProjectValidation, ChecksCaptionsWithTheLimitsOfTheirKind) {
    // The title flag has three states. Unset and false both keep the caption's lower size limit,
    // so 300 is refused; true raises it, and 300 passes.
    const auto caption = [](double size, std::optional<bool> title) {
        return [=](Fixture& f) {
            CaptionStyle style;
            style.text = "안녕하세요";
            style.size = size;
            f.pictureClip().caption = style;
            f.pictureClip().isTitle = title;
        };
    };
    // Text on a layer gets a higher limit than a caption: 300 passes without any title flag, while
    // 800 is too large here too.
    const auto textLayer = [](double size) {
        return [=](Fixture& f) {
            CaptionStyle style;
            style.text = "제목";
            style.size = size;
            f.layer().textRecipe = style;
        };
    };
    const std::string style = "자막 내용 또는 스타일을 확인하세요.";
    expectCases({
        {"a caption of size 300", caption(300, std::nullopt), style},
        {"a title of size 300", caption(300, true), ""},
        {"a caption marked not a title", caption(300, false), style},
        {"a text layer of size 300", textLayer(300), ""},
        {"a text layer of size 800", textLayer(800), style},
    });
}

TEST(ProjectValidation, ChecksColourMasksEffectsSpeedAndTiming) {
    const std::string color = "색보정 또는 노이즈 감소 범위가 올바르지 않습니다.";
    const std::string speed = "클립 속도 또는 원본 시간 범위가 올바르지 않습니다.";
    // Holds for start, duration and track. The start may be -0.0, which compares equal to 0, and
    // tracks run from 0 to 15. A NaN duration is expected to give the speed message instead,
    // because the speed check comes earlier and already needs the duration for the source span.
    const std::string timing = "클립 시간 또는 트랙이 잘못되었습니다.";
    // With onPhoto set, the picture clip is first pointed at the photo. A still has no speed to
    // change, so a rate of 1 passes and 2 fails, while the video accepts 0.5 and fails at 12.
    const auto rate = [](double r, bool onPhoto) {
        return [=](Fixture& f) {
            if (onPhoto) f.pictureClip().assetID = f.photo;
            f.pictureClip().playbackRate = r;
        };
    };
    // Adapts a change to one clip into a change to the fixture, applied to the picture clip, so
    // the rows below can name just the field they test.
    const auto clip = [](std::function<void(TimelineClip&)> change) {
        return [=](Fixture& f) { change(f.pictureClip()); };
    };
    expectCases({
        {"layer noise detail above 1",
         [](Fixture& f) { f.layer().adjustments.noiseReductionSettings = NoiseReductionSettings{true, 0.5, 0.5, 1.2}; },
         color},
        {"a switched-off noise reduction is checked too",
         [](Fixture& f) { f.layer().adjustments.noiseReductionSettings = NoiseReductionSettings{false, -0.1, 0, 0}; },
         color},
        {"clip vibrance of -1", clip([](TimelineClip& c) { c.adjustments.localDetail = LocalDetailSettings{0, 0, -1}; }), ""},
        {"a mask id shared by a layer and a clip",
         [](Fixture& f) {
             // Mask ids need to be unique among the layers and within a clip, but a layer and a
             // clip may use the same one.
             const Uuid id = Uuid::random();
             f.layer().masks = std::vector<LayerMask>{maskWithID(id)};
             f.pictureClip().masks = std::vector<LayerMask>{maskWithID(id)};
         },
         ""},
        {"one mask id on two layers",
         [](Fixture& f) {
             const Uuid id = Uuid::random();
             f.layer().masks = std::vector<LayerMask>{maskWithID(id)};
             ImageLayer second = f.project.layers[0];
             // The copy brings along the mask and also the layer's id. Without a new id, the
             // earlier check for repeated layer ids would report first and the mask ids would
             // never be compared.
             second.id = Uuid::random();
             f.project.layers.push_back(second);
         },
         "중복된 마스크 ID가 있습니다."},
        {"two components with one id in a layer mask",
         [](Fixture& f) {
             LayerMask mask;
             MaskComponent component;
             component.tool = MaskTool::radial;
             component.points = {{0.5, 0.5}, {0.6, 0.6}};
             // The tool and points are filled in with usable values, so the repeated component id
             // is the fault. It is reported as a bad mask, not as a repeated mask id, since there
             // is a single mask.
             mask.components = {component, component};
             f.layer().masks = std::vector<LayerMask>{mask};
         },
         "마스크 좌표 또는 조정값이 올바르지 않습니다."},
        {"layer mask density above 1",
         [](Fixture& f) {
             LayerMask mask;
             mask.density = 1.01;
             f.layer().masks = std::vector<LayerMask>{mask};
         },
         "마스크 좌표 또는 조정값이 올바르지 않습니다."},
        {"a zoom transition on a clip", clip([](TimelineClip& c) { c.effects = std::vector<EditorEffect>{EditorEffect(EffectKind::zoomTransition)}; }), ""},
        {"two clip effects with one id",
         clip([](TimelineClip& c) {
             EditorEffect blur(EffectKind::gaussianBlur);
             // Both entries are copies of one effect and so carry the same id; constructing two
             // effects would not show the fault.
             c.effects = std::vector<EditorEffect>{blur, blur};
         }),
         "효과의 수치 또는 ID가 올바르지 않습니다."},
        {"a liquify amount of 1", [](Fixture& f) { f.layer().liquifyAmount = 1; }, ""},
        {"a video at half speed", rate(0.5, false), ""},
        {"a video at 12 times", rate(12, false), speed},
        {"a photo at rate 1", rate(1, true), ""},
        {"a photo at rate 2", rate(2, true), speed},
        {"a caption at rate 2",
         clip([](TimelineClip& c) {
             // The clip still plays the video, for which other speeds are allowed. Being a caption
             // is what ties it to rate 1.
             c.playbackRate = 2;
             c.caption = CaptionStyle{};
             c.caption->text = "자막";
         }),
         speed},
        {"a rate whose source span overflows", clip([](TimelineClip& c) {
             c.playbackRate = 10;
             // The source span is rate times duration: 10 times 1e308 exceeds the largest double,
             // about 1.8e308, and becomes infinity. Each factor is finite by itself, so the
             // product has to be checked too.
             c.duration = 1e308;
         }), speed},
        {"a negative start", clip([](TimelineClip& c) { c.start = -0.1; }), timing},
        {"start at negative zero", clip([](TimelineClip& c) { c.start = -0.0; }), ""},
        {"track 15", clip([](TimelineClip& c) { c.track = 15; }), ""},
        {"track 16", clip([](TimelineClip& c) { c.track = 16; }), timing},
        {"track -1", clip([](TimelineClip& c) { c.track = -1; }), timing},
        {"a duration that is not a number", clip([](TimelineClip& c) { c.duration = kNaN; }), speed},
        {"a mask offset that reaches before the source",
         clip([](TimelineClip& c) {
             // The mask time starts at 1 - 2 = -1, before the beginning of the source.
             c.sourceIn = 1;
             c.maskTimeOffset = -2;
         }),
         timing},
        {"a mask offset that stays inside the source",
         clip([](TimelineClip& c) {
             // Same offset with a later source start: 3 - 2 = 1, which is still inside. A negative
             // offset is therefore fine in itself; the sum is what counts.
             c.sourceIn = 3;
             c.maskTimeOffset = -2;
         }),
         ""},
    });
}

}  // namespace
}  // namespace kavri
