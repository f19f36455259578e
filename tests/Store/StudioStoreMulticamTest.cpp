/*
 * Checks switching a multicam cut from one camera angle to another through a request that captures
 * the document as it was. A switch has to pass two gates: the request must still match the open
 * document, and the camera files on disk must still match the signatures stored in the clip's
 * reference. Each refusal is told apart by its error text and must leave the project and the undo
 * count as they were. A fresh store and fresh files are made for each case, so one edit cannot
 * leak into the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "StoreHarness.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri::test {
namespace {

// Two synchronised camera files (offsets 2 and -1.5 s) and a 5 s cut of camera A from source 12 s,
// whose reference holds both files' signatures as they are on disk.
struct MulticamStore {
    // The harness has to stay the first member: the two file members below are initialised by
    // write, which uses its folder, and members are initialised in the order they are declared.
    StoreHarness h;
    std::filesystem::path fileA = write("a.mov");
    std::filesystem::path fileB = write("b.mov");
    Uuid a, b, clipID;

    MulticamStore() {
        StudioProject p;
        p.name = "멀티캠";
        p.workspace = Workspace::video;
        MediaAsset cameraA = camera("카메라 A", fileA);
        MediaAsset cameraB = camera("카메라 B", fileB);
        a = cameraA.id;
        b = cameraB.id;
        p.assets = {cameraA, cameraB};
        TimelineClip cut = makeClip(cameraA, 0, 5, "카메라 A");
        cut.sourceIn = 12;
        cut.mediaRole = TimelineMediaRole::video;
        MulticamClipReference reference;
        reference.sessionID = Uuid::random();
        // The signatures are taken here from files already written, so any later change on disk
        // makes them differ.
        reference.angles = {angle(cameraA, 2, fileA), angle(cameraB, -1.5, fileB)};
        cut.multicam = reference;
        clipID = cut.id;
        p.clips = {cut};
        h.open(p);
    }
    std::filesystem::path write(const char* name) {
        std::filesystem::path path = h.folder / name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its signature is read.
        std::ofstream(path) << "camera " << name;
        return path;
    }
    static MediaAsset camera(const char* name, const std::filesystem::path& file) {
        MediaAsset asset = makeAsset(MediaKind::video, 1920, 1080, name);
        asset.path = file.string();
        return asset;
    }
    static MulticamReferenceAngle angle(const MediaAsset& asset, double offset, const std::filesystem::path& file) {
        return {asset.id, offset, 0, 60, 60, 1920, 1080, MulticamFileSignature::ofFile(file.string(), asset.name)};
    }
    StudioStore& store() { return *h.store; }
    const TimelineClip& clip() { return store().project->clips[0]; }
    // Captures session, revision, workspace and clip at the moment of the call. A test for a stale
    // request must therefore take it before editing the store, and a test for anything else must
    // take it afterwards.
    MulticamAngleChangeRequest request() {
        return {store().session, store().documentMutationRevision, store().project->workspace, clip()};
    }
    // Puts a changed clip into the project without a history step.
    void replaceClip(const std::function<void(TimelineClip&)>& edit) {
        // The project is copied, edited and assigned back as a whole, so the store sees one new
        // value.
        StudioProject p = *store().project;
        edit(p.clips.mutableAt(0));
        store().project = p;
    }
};

TEST(StudioStoreMulticam, SwitchesTheCutAsOneUndoStepAndSelectsIt) {
    MulticamStore m;
    StudioStore& s = m.store();
    // With the selection cleared first, the clip and asset found selected below can only come from
    // the switch.
    s.selectedClip = std::nullopt;
    m.h.settle();
    m.store().changeMulticamAngle(m.request(), m.b);
    EXPECT_EQ(m.clip().assetID, m.b);
    // The source time follows the offsets of the two angles: 12 - 2 + (-1.5) = 8.5, so both
    // cameras show the same moment.
    EXPECT_DOUBLE_EQ(m.clip().sourceIn, 8.5);
    EXPECT_EQ(m.clip().name, "카메라 B");
    EXPECT_EQ(m.h.undoCount(Workspace::video), 1u);
    EXPECT_EQ(*s.selectedClip, std::optional<Uuid>(m.clipID));
    EXPECT_EQ(*s.selectedAsset, std::optional<Uuid>(m.b));
    EXPECT_EQ(m.h.count("pause"), 1);
    EXPECT_TRUE(*s.isDirty);
    EXPECT_EQ(s.project->modified, Date(m.h.clockSeconds));

    EXPECT_EQ(testing::studioErrorText([&] { s.changeMulticamAngle(m.request(), m.b); }), "(no error)")
        << "the angle on screen changes nothing";
    EXPECT_EQ(m.h.undoCount(Workspace::video), 1u);

    // Passing false undoes, which brings back both the asset and its source time of 12.
    s.applyUndoRedo(false);
    EXPECT_EQ(m.clip().assetID, m.a);
    EXPECT_DOUBLE_EQ(m.clip().sourceIn, 12);
}

TEST(StudioStoreMulticam, RefusesARequestTheDocumentNoLongerMatches) {
    using Edit = std::function<void(MulticamStore&, MulticamAngleChangeRequest&)>;
    struct Case {
        Edit edit;
        const char* why;
    };
    // The first three rows change the store after the request was taken; the other four change the
    // request itself. All must end in the same stale message.
    const Case cases[] = {
        {[](MulticamStore& m, auto&) { m.replaceClip([](TimelineClip& c) { c.start = 1; }); }, "the clip moved"},
        {[](MulticamStore& m, auto&) { m.store().isBusy = true; }, "a long task runs"},
        {[](MulticamStore& m, auto&) { m.store().showingHome = true; }, "the home screen is open"},
        {[](MulticamStore&, auto& r) { r.documentSession = Uuid::random(); }, "another document"},
        {[](MulticamStore&, auto& r) { r.workspace = Workspace::motion; }, "another workspace"},
        {[](MulticamStore&, auto& r) { r.clip.name = "다른 이름"; }, "the clip differs"},
        {[](MulticamStore&, auto& r) { r.clip.id = Uuid::random(); }, "the clip is gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MulticamStore m;
        MulticamAngleChangeRequest request = m.request();
        c.edit(m, request);
        const StudioProject before = *m.store().project;
        EXPECT_EQ(testing::studioErrorText([&] { m.store().changeMulticamAngle(request, m.b); }),
                  kMulticamAngleRequestStaleMessage);
        EXPECT_EQ(*m.store().project, before);
        EXPECT_EQ(m.h.undoCount(Workspace::video), 0u);
    }
}

TEST(StudioStoreMulticam, ChecksBothSourceFilesAgainstTheirSignatures) {
    struct Case {
        std::function<void(MulticamStore&)> edit;
        std::string message;
        const char* why;
    };
    const Case cases[] = {
        {[](MulticamStore& m) {
             // Only the modification time moves, by one second. The contents and size stay the
             // same, and the file still counts as changed.
             std::filesystem::last_write_time(m.fileB, std::filesystem::last_write_time(m.fileB) + std::chrono::seconds(1));
         },
         kMulticamAngleSourceChangedMessage, "the target file was touched"},
        {[](MulticamStore& m) { std::ofstream(m.fileA, std::ios::app) << "more"; }, kMulticamAngleSourceChangedMessage,
         "the current file grew"},
        {[](MulticamStore& m) { m.replaceClip([](TimelineClip& c) { c.multicam->angles[1].fileSignature.reset(); }); },
         kMulticamAngleNoSignatureMessage, "made without a signature"},
        {[](MulticamStore& m) { std::filesystem::remove(m.fileB); }, std::string(kMulticamSourceUnreadablePrefix) + "카메라 B",
         "the target file is gone"},
    };
    // The edit runs before the request is made, so the request matches the document and the
    // refusal comes from the file checks rather than from staleness.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MulticamStore m;
        c.edit(m);
        const StudioProject before = *m.store().project;
        EXPECT_EQ(testing::studioErrorText([&] { m.store().changeMulticamAngle(m.request(), m.b); }), c.message);
        EXPECT_EQ(*m.store().project, before);
        EXPECT_EQ(m.h.undoCount(Workspace::video), 0u);
    }
}

TEST(StudioStoreMulticam, PassesTheSwitchedClipsRefusalOn) {
    MulticamStore m;
    // Layer tracking on the clip is enough to refuse the switch even though request and files both
    // match. The error reaches the caller unchanged and the clip stays on camera A.
    m.replaceClip([](TimelineClip& c) { c.layerTracking = LayerTracking{}; });
    EXPECT_EQ(testing::studioErrorText([&] { m.store().changeMulticamAngle(m.request(), m.b); }),
              kMulticamAngleDependentsMessage);
    EXPECT_EQ(m.clip().assetID, m.a);
}

}  // namespace
}  // namespace kavri::test
