#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "Platform/AV/Player.hpp"
#include "Platform/AV/PlayerItem.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreMediaFiles.hpp"
#include "Store/TimelinePreviewScheduler.hpp"
#include "VideoEngine/VideoRenderInstruction.hpp"
#include "support/ActingAsOrdinaryUser.hpp"
#include "support/MediaRemux.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri {
namespace {

namespace fs = std::filesystem;

// An editor store on the application's preview scheduler and a real player. The scheduler's
// preparations wait until the test runs them on its own thread.
struct HeldPreviewEditor {
    testing::ScopedAppFolders app;
    testing::TempFolder folder;
    MemoryUserDefaults defaults;
    std::vector<std::function<void()>> held;
    std::shared_ptr<av::Player> player = std::make_shared<av::Player>();
    std::unique_ptr<StudioStore> store;

    void open(const StudioProject& project) {
        StudioStore::Options options;
        options.services.videoPreviewScheduler = std::make_shared<TimelinePreviewScheduler>(
            player, nullptr, [this](std::function<void()> job) { held.push_back(std::move(job)); });
        options.defaults = &defaults;
        options.recoveryDirectory = folder.file("Recovery");
        options.restoresLastSession = false;
        store = std::make_unique<StudioStore>(std::move(options));
        store->project = project;
        store->showingHome = false;
    }

    // Runs the newest preparation (the user's rights bound during it when `asUser`) and shows it.
    void preview(dispatch::ManualMainQueue& queue, bool asUser = false) {
        queue.advance(1);  // past the least interval between preparations
        queue.runUntilIdle();
        ASSERT_FALSE(held.empty());
        auto job = std::move(held.back());
        held.clear();
        {
            std::optional<testing::ActingAsOrdinaryUser> user;
            if (asUser) user.emplace();
            job();
        }
        queue.runUntilIdle();
    }
};

// Two 1 s clips at 0 s: "m" of the movie m.mp4 on V1 and "b" on V2, of the movie b.mp4 or, given
// a picture's name, of that picture.
struct TwoClipEditor : HeldPreviewEditor {
    MediaAsset online, other;
    TimelineClip m, b;

    explicit TwoClipEditor(const std::string& picture = {}) {
        online = testing::writeMovieAsset(folder, "m.mp4", 32, 16, 30, false);
        other = picture.empty() ? testing::writeMovieAsset(folder, "b.mp4", 32, 16, 30, false) : writePicture(picture);
        m = testing::timelineClip(online.id, 0, 0, 1);
        m.name = "m";
        b = testing::timelineClip(other.id, 1, 0, 1);
        b.name = "b";
        StudioProject project;
        project.workspace = Workspace::video;
        project.canvasWidth = 32;
        project.canvasHeight = 16;
        project.assets = {online, other};
        project.clips = {m, b};
        open(project);
    }

    MediaAsset writePicture(const std::string& name) {
        MediaAsset picture;
        picture.name = name;
        picture.path = folder.file(name);
        picture.width = 6;
        picture.height = 4;
        imaging::ImageWriteOptions written;
        if (name.ends_with(".jpg")) written.format = imaging::ImageFileFormat::jpeg;
        imaging::writeImage(imaging::testing::rampImage(6, 4), imaging::ImageContext{}, picture.path, written);
        return picture;
    }

    // An edit of the online clip, then its preview.
    void fadeOnlineClip(dispatch::ManualMainQueue& queue, double opacity, bool asUser = false) {
        StudioProject edited = *store->project;
        edited.clips.mutableAt(0).opacity = opacity;
        store->project = edited;
        store->refreshPreview();
        preview(queue, asUser);
    }
    // The clips the shown player item draws.
    std::set<Uuid> drawnClips() const {
        std::set<Uuid> ids;
        const auto item = player->currentItem();
        if (!item) return ids;
        const std::optional<av::VideoComposition> video = item->videoComposition();
        if (!video) return ids;
        for (const auto& instruction : video->instructions)
            if (const auto* timeline = dynamic_cast<const videoengine::VideoRenderInstruction*>(instruction.get()))
                for (const videoengine::VideoRenderLayer& layer : timeline->layers()) ids.insert(layer.clip.id);
        return ids;
    }
};

// Every state of a file that cannot serve its clip: the preview leaves that clip out with the
// reader's own reason, the alert says it once however many edits follow, the monitor's list has
// it; the export refuses the timeline with the file's message and writes nothing.
TEST(StudioStoreOfflineMedia, LeavesOutTheClipsOfAFileThatCannotServeThemSaysWhyOnceAndExportRefuses) {
    struct Case {
        const char* why;
        std::function<void(TwoClipEditor&)> spoil;
        std::string reason;   // the preview's, on the monitor line and in the alert
        std::string refusal;  // the export's
        bool asUser = false;
        std::string picture{};  // b is a clip of this picture instead of b.mp4
    };
    const auto replace = [](const TwoClipEditor& e, std::string_view bytes) {
        std::ofstream(e.other.path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    };
    const std::string unreadable = "영상 트랙을 읽을 수 없습니다: b.mp4";
    const std::string unreadablePicture = "사진 파일을 읽을 수 없습니다: b.png";
    // The ordinary user reaches the application's folders, the media folder and the other file,
    // not this one.
    const auto withholdFromTheUser = [](TwoClipEditor& e) {
        ::chmod(e.app.root().c_str(), 0755);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(e.app.root()))
            if (entry.is_directory()) ::chmod(entry.path().c_str(), 0755);
        ::chmod(e.folder.file("").c_str(), 0755);
        ::chmod(e.online.path.c_str(), 0644);
        ::chmod(e.other.path.c_str(), 0);
    };
    const Case cases[] = {
        {"missing", [](TwoClipEditor& e) { fs::remove(e.other.path); }, "원본 파일이 이동되었거나 없습니다: b.mp4",
         "원본 파일이 이동되었거나 없습니다: b.mp4"},
        {"0 bytes", [&](TwoClipEditor& e) { replace(e, ""); }, unreadable + " · 미디어 파일을 열 수 없습니다.", unreadable},
        {"1 byte", [&](TwoClipEditor& e) { replace(e, "x"); }, unreadable + " · 지원하지 않는 미디어 형식입니다.", unreadable},
        {"a damaged header",
         [&](TwoClipEditor& e) { replace(e, std::string("\0\0\0\x18" "ftypisom\0\0\x02\0isomiso2", 24) + std::string(2000, '\xff')); },
         unreadable + " · 미디어 파일이 손상되었습니다.", unreadable},
        {"unreadable to the user", withholdFromTheUser, unreadable + " · 읽을 권한이 없습니다.", unreadable, true},
        {"shorter than the clip's range",
         [](TwoClipEditor& e) {
             fs::remove(e.other.path);
             testing::writeMovieAsset(e.folder, "b.mp4", 32, 16, 10, false);
         },
         "클립의 트림 범위가 원본 길이를 벗어납니다: b", "클립의 트림 범위가 원본 길이를 벗어납니다: b"},
        {"sound where the picture was",
         [](TwoClipEditor& e) {
             fs::remove(e.other.path);
             testing::writeToneFile(e.other.path, testing::ToneFileOptions{});
         },
         unreadable + " · 영상 트랙이 없습니다.", unreadable},
        {"a picture of 1 byte", [&](TwoClipEditor& e) { replace(e, "x"); }, unreadablePicture + " · 사진을 읽지 못했습니다.",
         unreadablePicture, false, "b.png"},
        {"a picture whose header is damaged",
         [&](TwoClipEditor& e) { replace(e, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, '\xff')); },
         unreadablePicture + " · 사진을 읽지 못했습니다.", unreadablePicture, false, "b.png"},
        {"a picture unreadable to the user", withholdFromTheUser, unreadablePicture + " · 읽을 권한이 없습니다.",
         unreadablePicture, true, "b.png"},
        {"a JPEG whose header reads but whose pixels are cut short",
         [&](TwoClipEditor& e) {
             std::ifstream in(e.other.path, std::ios::binary);
             const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             // Cut halfway through the coded pixels, after the start of scan: the header stays whole.
             const std::size_t scan = whole.rfind("\xFF\xDA");
             ASSERT_NE(scan, std::string::npos);
             replace(e, std::string_view(whole).substr(0, scan + (whole.size() - scan) / 2));
         },
         "사진 파일을 읽을 수 없습니다: b.jpg · 사진을 읽지 못했습니다.", "사진 파일을 읽을 수 없습니다: b.jpg", false, "b.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        test::ScopedMainQueue queue;
        TwoClipEditor e(c.picture);
        c.spoil(e);

        e.store->refreshPreview();
        e.preview(*queue, c.asUser);
        EXPECT_EQ(*e.store->error, std::optional<std::string>(c.reason));
        EXPECT_EQ(*e.store->offlinePreviewClips, (std::vector<videoengine::OfflineClip>{{e.b.id, e.other.id, c.reason}}));
        EXPECT_EQ(e.drawnClips(), std::set<Uuid>{e.m.id}) << "the monitor draws the other clip";
        EXPECT_FALSE(*e.store->isRendering);
        e.store->error = std::nullopt;  // the user closes the alert
        for (double opacity : {0.8, 0.6}) {
            e.fadeOnlineClip(*queue, opacity, c.asUser);
            EXPECT_EQ(*e.store->error, std::nullopt) << "no alert after an edit";
            EXPECT_EQ(e.drawnClips(), std::set<Uuid>{e.m.id});
            EXPECT_EQ(e.store->offlinePreviewClips->size(), 1u);
        }

        const fs::path out = fs::path(e.folder.file("out")) / "out.mp4";
        fs::create_directory(out.parent_path());
        ::chmod(out.parent_path().c_str(), 0777);
        ExportSettings settings;
        settings.video.codec = VideoExportCodec::h264;
        {
            std::optional<testing::ActingAsOrdinaryUser> user;
            if (c.asUser) {
                user.emplace();
                ASSERT_TRUE(user->permissionsBind()) << "could not give up the superuser's rights";
            }
            e.store->exportTo(out, settings);
            while (*e.store->isBusy && queue->waitForWork()) queue->runUntilIdle();
            queue->runUntilIdle();
        }
        EXPECT_EQ(*e.store->error, std::optional<std::string>(c.refusal));
        EXPECT_FALSE(fs::exists(out));
    }
}

// A deleted clip of an offline file that comes back by undo or redo is no news: the alert named
// the file once this session. Only a preview that read the file again forgets it, so a file that
// came back and went away again is said again.
TEST(StudioStoreOfflineMedia, SaysAnOfflineFileOnceThroughDeletesUndoAndRedoOfItsClip) {
    test::ScopedMainQueue queue;
    TwoClipEditor e;
    const std::string away = e.folder.file("b moved.mp4");
    fs::rename(e.other.path, away);
    const std::string said = "원본 파일이 이동되었거나 없습니다: b.mp4";
    struct Step {
        const char* why;
        std::function<void()> act;
        std::optional<std::string> alert;
        bool offlineListed;
    };
    const Step steps[] = {
        {"the opening", [&] { e.store->refreshPreview(); }, said, true},
        {"its clip deleted", [&] { e.store->deleteClip(e.b.id); }, std::nullopt, false},
        {"undo brings it back", [&] { e.store->applyUndoRedo(false); }, std::nullopt, true},
        {"redo deletes it again", [&] { e.store->applyUndoRedo(true); }, std::nullopt, false},
        {"undo once more", [&] { e.store->applyUndoRedo(false); }, std::nullopt, true},
        {"the file is back", [&] { fs::rename(away, e.other.path); e.store->refreshPreview(); }, std::nullopt, false},
        {"gone once more", [&] { fs::rename(e.other.path, away); e.store->refreshPreview(); }, said, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        step.act();
        e.preview(*queue);
        EXPECT_EQ(*e.store->error, step.alert);
        EXPECT_EQ(!e.store->offlinePreviewClips->empty(), step.offlineListed);
        EXPECT_TRUE(e.drawnClips().count(e.m.id));
        e.store->error = std::nullopt;  // the user closes the alert
    }
}


// The status line's saved notice names the media a save left offline; a file read again leaves it
// at once, without waiting for the next save.
TEST(StudioStoreOfflineMedia, TheSavedNoticeStopsNamingAFileOnceItReadsAgain) {
    test::ScopedMainQueue queue;
    TwoClipEditor e;
    e.store->offlineMedia = std::vector<Uuid>{e.online.id, e.other.id};
    e.store->status = std::string("자동 저장됨 · 원본을 찾지 못한 미디어는 오프라인으로 두었습니다: m.mp4 외 1개");
    adoptMediaFilesReadableAgain(*e.store, {e.online});
    EXPECT_EQ(*e.store->status, "자동 저장됨 · 원본을 찾지 못한 미디어는 오프라인으로 두었습니다: b.mp4");
    EXPECT_EQ(*e.store->offlineMedia, std::vector<Uuid>{e.other.id});
    adoptMediaFilesReadableAgain(*e.store, {e.other});
    EXPECT_EQ(*e.store->status, "자동 저장됨");
    EXPECT_TRUE(e.store->offlineMedia->empty());
}

// Four one-second stills of four colours on V1.
struct FourStills : HeldPreviewEditor {
    std::vector<MediaAsset> stills;
    static constexpr std::array<std::array<float, 3>, 4> kColours{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}};

    FourStills() {
        StudioProject project;
        project.workspace = Workspace::video;
        project.canvasWidth = 32;
        project.canvasHeight = 16;
        for (std::size_t i = 0; i < kColours.size(); ++i) {
            MediaAsset still;
            still.name = "s" + std::to_string(i) + ".png";
            still.path = folder.file(still.name);
            still.width = 8;
            still.height = 4;
            const auto [r, g, b] = kColours[i];
            imaging::writeImage(imaging::testing::makeImage(8, 4, [&](int, int) { return imaging::Color{r, g, b, 1}; }),
                                imaging::ImageContext{}, still.path, {});
            stills.push_back(still);
            project.assets.push_back(still);
            project.clips.push_back(testing::timelineClip(still.id, 0, double(i), 1));
        }
        open(project);
    }

    // The colour the monitor shows in the middle of still i, as 0-255 BGR at the canvas centre.
    std::array<int, 3> shownAt(dispatch::ManualMainQueue& queue, std::size_t i) {
        bool done = false;
        player->seek(av::MediaTime::fromSeconds(double(i) + 0.5), av::MediaTime::zero(), av::MediaTime::zero(),
                     [&](bool) { done = true; });
        while (!done && queue.waitForWork()) queue.runUntilIdle();
        const std::optional<av::PresentedFrame> frame = player->newestPresentedFrame();
        if (!frame) return {-1, -1, -1};
        const std::uint8_t* p = frame->buffer.row(0, frame->buffer.height() / 2) + frame->buffer.width() / 2 * 4;
        return {p[2], p[1], p[0]};
    }
    void expectEachStillShowsItsOwnColour(dispatch::ManualMainQueue& queue, std::optional<std::size_t> leftOut) {
        for (std::size_t i = 0; i < stills.size(); ++i) {
            SCOPED_TRACE("still " + std::to_string(i));
            const std::array<int, 3> shown = shownAt(queue, i);
            const auto [r, g, b] = leftOut == i ? std::array<float, 3>{0, 0, 0} : kColours[i];
            EXPECT_NEAR(shown[0], 255 * r, 8);
            EXPECT_NEAR(shown[1], 255 * g, 8);
            EXPECT_NEAR(shown[2], 255 * b, 8);
        }
    }
};

// A still's picture is its own. One still's file taken away leaves only its time black once a
// preparation has seen it go; drawn before any has, that frame fails. Either way, once the file is
// back and read again, every still shows its own picture, without reopening the project; another
// picture under the same name is drawn as it now is, also by the renderer that drew the old one.
TEST(StudioStoreOfflineMedia, EveryStillShowsItsOwnPictureWhenAFileGoesAwayAndComesBack) {
    for (const bool preparedWhileAway : {true, false}) {
        SCOPED_TRACE(preparedWhileAway ? "prepared while away" : "drawn while away, before any preparation");
        test::ScopedMainQueue queue;
        FourStills e;
        e.store->refreshPreview();
        e.preview(*queue);
        e.expectEachStillShowsItsOwnColour(*queue, std::nullopt);

        const std::string away = e.folder.file("away.png");
        fs::rename(e.stills[1].path, away);
        if (preparedWhileAway) {
            e.store->refreshPreview();
            e.preview(*queue);
            ASSERT_EQ(e.store->offlinePreviewClips->size(), 1u);
            e.expectEachStillShowsItsOwnColour(*queue, 1);
        } else {
            e.shownAt(*queue, 1);
            e.shownAt(*queue, 2);
        }

        fs::rename(away, e.stills[1].path);
        adoptMediaFilesReadableAgain(*e.store, {e.stills[1]});  // what the window's activation reads
        e.preview(*queue);
        EXPECT_TRUE(e.store->offlinePreviewClips->empty());
        e.expectEachStillShowsItsOwnColour(*queue, std::nullopt);

        e.shownAt(*queue, 2);
        imaging::writeImage(imaging::testing::makeImage(8, 4, [](int, int) { return imaging::Color{1, 1, 0, 1}; }),
                            imaging::ImageContext{}, e.stills[2].path, {});
        const std::array<int, 3> replaced = e.shownAt(*queue, 2);
        EXPECT_NEAR(replaced[0], 255, 8);
        EXPECT_NEAR(replaced[1], 255, 8);
        EXPECT_NEAR(replaced[2], 0, 8) << "the old picture is still drawn";
    }
}

}  // namespace
}  // namespace kavri
