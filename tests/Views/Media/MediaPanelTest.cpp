/*
 * Exercises the media panel against a real store: listing, searching and sorting, folders, offline
 * marks, row layout, lazy rows and thumbnails, the photo culling sheet and reordering by drag. A
 * test builds a project, opens it in a MediaViewHarness and then reads the panel's widgets back.
 * File checks, preview preparation and thumbnails finish later on a queue, so tests wait for them
 * with settleUntil or by advancing that queue before they look. The offline marks come from two
 * sources, the panel's own file check and the clips the timeline preview had to leave out.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QMouseEvent>
#include <QToolButton>

#include <fstream>

#include "Platform/AV/Player.hpp"
#include "Platform/AV/PlayerItem.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Store/TimelinePreviewScheduler.hpp"
#include "VideoEngine/VideoRenderInstruction.hpp"
#include "PointerInput.hpp"
#include "Views/Media/MediaDragSourceView.hpp"
#include "Views/Media/MediaPanel.hpp"
#include "Views/Media/MediaSidebarView.hpp"
#include "MediaViewHarness.hpp"
#include "support/MediaRemux.hpp"
#include "support/MovieAssetFixture.hpp"

namespace kavri::test {
namespace {

// Only rows already built are listed. A long library builds its rows as it is scrolled, so this
// gives the complete order only for short lists.
std::vector<std::string> rowNames(const MediaPanel& panel) {
    std::vector<std::string> names;
    for (const MediaRowView* row : panel.rows()) names.push_back(row->asset().name);
    return names;
}

// The cast is unchecked: each folder row has to be a QAbstractButton, which the folder test also
// relies on to click one.
std::vector<QString> folderNames(const MediaPanel& panel) {
    std::vector<QString> names;
    for (const QWidget* row : panel.folderRows()) names.push_back(static_cast<const QAbstractButton*>(row)->text());
    return names;
}

// A 32 × 16 timeline of a 1 s clip of each movie at 0 s, the first on V1, the second on V2.
StudioProject twoClipTimeline(const MediaAsset& first, const MediaAsset& second) {
    StudioProject p;
    p.workspace = Workspace::video;
    p.canvasWidth = 32;
    p.canvasHeight = 16;
    p.assets = {first, second};
    // Both clips cover the same second on different tracks, so a preview that can read both files
    // draws two layers and one that loses a file draws one. The one second is also the length a
    // replaced file has to cover.
    p.clips = {testing::timelineClip(first.id, 0, 0, 1), testing::timelineClip(second.id, 1, 0, 1)};
    return p;
}

// A library of five files: three at the top level, two in "촬영" (one of them in its subfolder).
struct Library : MediaViewHarness {
    MediaBin shoot;
    MediaBin day;
    // Destroyed before the MediaViewHarness base, so the panel goes while the harness still holds
    // the store.
    std::unique_ptr<MediaPanel> panel;
    Library() {
        shoot.name = "촬영";
        day.name = "1일차";
        day.parentID = shoot.id;
        StudioProject p;
        p.workspace = Workspace::video;
        p.mediaBins = CowList<MediaBin>{shoot, day};
        // Clip 10 stands before Clip 2, so manual order and name order give different lists. The
        // tests with this library write no files under /m; they read names and order, not
        // pictures.
        p.assets = {assetNamed("Clip 10.mov", MediaKind::video, "/m/clip10.mov"),
                    assetNamed("Clip 2.mov", MediaKind::video, "/m/clip2.mov"),
                    assetNamed("tone.wav", MediaKind::audio, "/m/tone.wav"),
                    assetNamed("still.png", MediaKind::image, "/m/still.png", shoot.id),
                    assetNamed("raw.dng", MediaKind::raw, "/m/raw.dng", day.id)};
        open(p);
        panel = std::make_unique<MediaPanel>(store);
        panel->resize(260, 600);
    }
};

// Expected lines are worked out from the metrics of the running font, because pixel widths differ
// between systems. A name gets at most two lines: it breaks after a space or underscore where one
// fits, else between characters, and the extension stays attached to some of its stem.
TEST(MediaNameLines, BreaksBetweenWordsThenCharactersKeepsTheExtensionWholeAndCutsTheMiddleOfLongNames) {
    const QFont font = studioFont(12);
    const QFontMetrics metrics(font);
    const QString name = QStringLiteral("배경음악_잔잔한.wav");
    const int fits = metrics.horizontalAdvance(name) + 2;
    // Just short of the whole name: the bare split would leave "v" alone on the second line.
    const int tight = metrics.horizontalAdvance(QStringLiteral("배경음악_잔잔한.wa")) + 1;
    const QString words = QStringLiteral("여름 휴가_바닷가 영상.mp4");
    // Enough for the first word, the second and the beginning of the third. The break still falls
    // back to the last word end, after the underscore.
    const int twoWords = metrics.horizontalAdvance(QStringLiteral("여름 휴가_바닷")) + 1;
    const QString oneWord = QStringLiteral("여름휴가바닷가영상.mp4");
    const int narrow = metrics.horizontalAdvance(QStringLiteral("여름휴가바닷")) + 1;
    // Beside the offline mark: room for the stem, not for its extension.
    const QString stem = QStringLiteral("tomove.mp4");
    const int besideMark = metrics.horizontalAdvance(QStringLiteral("tomove.m"));
    // The rest of a name on the last line: whole when it fits, else its end gives way to "…"
    // before the extension.
    const auto cutBeforeExtension = [&](const QString& stem, const QString& extension, int width) {
        // Mirrors the rule for the last line: the extension's width is taken off first and the
        // stem is elided into what remains, so the ellipsis can never eat the extension.
        if (metrics.horizontalAdvance(stem + extension) <= width) return stem + extension;
        return metrics.elidedText(stem, Qt::ElideRight, width - metrics.horizontalAdvance(extension)) + extension;
    };
    struct Case { QString name; int width; QStringList expected; const char* why; };
    const Case cases[] = {
        {name, fits, {name}, "fits on one line"},
        {name, tight, {QStringLiteral("배경음악_"), QStringLiteral("잔잔한.wav")}, "the extension stays with its word"},
        {stem, besideMark, {QStringLiteral("tomov"), QStringLiteral("e.mp4")},
         "one word too wide: broken between its characters, never before the bare extension"},
        {words, twoWords, {QStringLiteral("여름 휴가_"), cutBeforeExtension(QStringLiteral("바닷가 영상"), QStringLiteral(".mp4"), twoWords)},
         "breaks after the last word that fits"},
        {oneWord, narrow, {QStringLiteral("여름휴가바닷"), cutBeforeExtension(QStringLiteral("가영상"), QStringLiteral(".mp4"), narrow)},
         "no word break fits: the characters that fit, then the rest with its extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(mediaNameLines(c.name, font, c.width), c.expected);
    }
    const QString longName = QStringLiteral("아주_긴_이름의_여행_영상_파일_처음부터_끝까지_전부_담은_원본_클립.mov");
    // Measured without the underscore after the third word. That word with its underscore is
    // therefore slightly too wide, and the first line ends after the second.
    const int column = metrics.horizontalAdvance(QStringLiteral("아주_긴_이름의"));
    const QStringList lines = mediaNameLines(longName, font, column);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("아주_긴_")) << "never inside a word";
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(".mov"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("…")));
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), column);
}

// The count reads as one number when nothing narrows the list, and as shown of total as soon as a
// filter or search is set, the total being the whole library. A search of two spaces still counts
// as a search: it lists the same three rows as the top level but reads 3 / 5 and hides the
// folders. A search for a folder's name also finds raw.dng, which lies one level deeper.
TEST(MediaPanel, ListsFiltersSearchesAndSortsTheLibrary) {
    struct Case {
        const char* why;
        MediaLibraryFilter filter;
        QString search;
        bool byName;
        bool inShoot;
        std::vector<std::string> rows;
        QString count;
        std::vector<QString> folders;
    };
    for (const Case& c : std::vector<Case>{
             {"the top level in manual order counts the whole library", MediaLibraryFilter::all, "", false, false,
              {"Clip 10.mov", "Clip 2.mov", "tone.wav"}, "5개 미디어", {"촬영"}},
             {"by name, digit runs by value", MediaLibraryFilter::all, "", true, false,
              {"Clip 2.mov", "Clip 10.mov", "tone.wav"}, "5개 미디어", {"촬영"}},
             {"video only", MediaLibraryFilter::video, "", false, false, {"Clip 10.mov", "Clip 2.mov"}, "2 / 5개 미디어",
              {"촬영"}},
             {"photos inside a folder", MediaLibraryFilter::photos, "", false, true, {"still.png"}, "1 / 5개 미디어",
              {"1일차"}},
             {"a folder name finds its files and its subfolders' files", MediaLibraryFilter::all, "촬영", false, false,
              {"still.png", "raw.dng"}, "2 / 5개 미디어", {}},
             {"a search of spaces lists the folder but hides folder rows", MediaLibraryFilter::all, "  ", false, false,
              {"Clip 10.mov", "Clip 2.mov", "tone.wav"}, "3 / 5개 미디어", {}},
         }) {
        SCOPED_TRACE(c.why);
        Library l;
        if (c.inShoot) l.panel->openFolder(l.shoot.id);
        l.panel->setFilter(c.filter);
        l.panel->searchField()->setText(c.search);  // as typed
        l.panel->setSortByName(c.byName);
        EXPECT_EQ(rowNames(*l.panel), c.rows);
        EXPECT_EQ(l.panel->countLabel()->text(), c.count);
        EXPECT_EQ(folderNames(*l.panel), c.folders);
        EXPECT_EQ(l.panel->filterButton()->toolTip(),
                  QStringLiteral("미디어 필터 · ") + QString::fromUtf8(std::string(title(c.filter)).c_str()));
    }
}

TEST(MediaPanel, WalksCreatesRenamesAndReleasesFolders) {
    Library l;
    EXPECT_EQ(l.panel->folderTitle()->text(), QStringLiteral("미디어"));
    EXPECT_FALSE(l.panel->backButton()->isEnabled());
    static_cast<QAbstractButton*>(l.panel->folderRows()[0])->click();
    EXPECT_EQ(l.panel->folderTitle()->text(), QStringLiteral("촬영"));
    EXPECT_EQ(rowNames(*l.panel), std::vector<std::string>{"still.png"});
    EXPECT_TRUE(l.panel->backButton()->isEnabled());

    // Answers are used up in order: the first prompt gets a name with spaces around it, which are
    // trimmed to B롤, and the second gets nullopt, a cancelled prompt that creates no folder.
    l.prompts->answers = {std::string("  B롤 "), std::nullopt};
    l.panel->createFolder();  // inside the shown folder
    l.panel->createFolder();  // cancelled
    EXPECT_EQ(l.prompts->titles, (std::vector<std::string>{"새 폴더", "새 폴더"}));
    EXPECT_EQ(folderNames(*l.panel), (std::vector<QString>{"1일차", "B롤"}));

    l.prompts->answers = {std::string("2일차")};
    l.panel->renameFolder(l.day.id);
    EXPECT_EQ(folderNames(*l.panel), (std::vector<QString>{"2일차", "B롤"}));

    l.panel->releaseFolder(l.shoot.id);  // the shown folder goes: back to the top level
    EXPECT_EQ(l.panel->currentBin(), std::nullopt);
    EXPECT_EQ(l.panel->folderTitle()->text(), QStringLiteral("미디어"));
    EXPECT_EQ(folderNames(*l.panel), (std::vector<QString>{"2일차", "B롤"})) << "its subfolders move up";
    // still.png lay in the released folder and moves up with the subfolders; releasing a folder
    // drops no file.
    EXPECT_EQ(rowNames(*l.panel), (std::vector<std::string>{"Clip 10.mov", "Clip 2.mov", "tone.wav", "still.png"}));

    // One undo takes back the whole release. Only 촬영 is listed at the top again, so both
    // subfolders have gone back under it.
    l.store->applyUndoRedo(false);
    EXPECT_EQ(folderNames(*l.panel), (std::vector<QString>{"촬영"})) << "undo brings the folder back";
}

// In a photo workspace no timeline preview reads the files, so the check itself tells a file
// that cannot serve its asset: missing, damaged or of another kind, all marked alike.
TEST(MediaPanel, MarksFilesThatCannotBeReadAsOffline) {
    MediaViewHarness h;
    testing::TempFolder media;
    const MediaAsset movie = testing::writeMovieAsset(media, "movie.mp4", 32, 16, 30, false);
    MediaAsset damaged = testing::writeMovieAsset(media, "damaged.mp4", 32, 16, 30, false);
    // Leaves one byte in place of the movie: the file exists and opens, so a mere test for
    // existence would pass it.
    std::ofstream(damaged.path, std::ios::trunc) << "x";
    MediaAsset picture = assetNamed("here.png", MediaKind::image, media.file("here.png"));
    imaging::writeImage(imaging::testing::rampImage(6, 4), imaging::ImageContext{}, picture.path, {});
    const MediaAsset notAPicture = assetNamed("text.png", MediaKind::image, h.folder.write("text.png", "x").string());
    const MediaAsset gone = assetNamed("gone.mov", MediaKind::video, media.file("gone.mov"));
    StudioProject p;
    p.workspace = Workspace::image;
    p.assets = {picture, gone, movie, damaged, notAPicture};
    h.open(p);
    MediaPanel panel(h.store);
    panel.raiseFileCheckRevision();
    // The check finishes later, so the marks are read only once it has ended.
    ASSERT_TRUE(h.settleUntil([&] { return !panel.isCheckingFiles(); }));
    ASSERT_EQ(panel.rows().size(), 5u);
    std::vector<std::string> marked;
    for (const MediaRowView* row : panel.rows())
        if (row->isOffline()) marked.push_back(row->asset().name);
    EXPECT_EQ(marked, (std::vector<std::string>{"gone.mov", "damaged.mp4", "text.png"}));
    EXPECT_EQ(panel.rows()[1]->detailLabel()->text(), QStringLiteral("12.5초"));
    // The file written above is 6 × 4, so this size comes from the asset's record and not from the
    // file; likewise the missing movie can still give a duration.
    EXPECT_EQ(panel.rows()[0]->detailLabel()->text(), QStringLiteral("6000 × 4000"));

    panel.setFilter(MediaLibraryFilter::offline);
    ASSERT_TRUE(h.settleUntil([&] { return !panel.isCheckingFiles(); }));
    EXPECT_EQ(rowNames(panel), (std::vector<std::string>{"gone.mov", "damaged.mp4", "text.png"}));

    // Files are put back at the paths the project already names. The returned assets are dropped,
    // so the rows keep their own assets and only the check's answer changes.
    testing::writeMovieAsset(media, "gone.mov", 32, 16, 30, false);
    std::filesystem::remove(damaged.path);
    testing::writeMovieAsset(media, "damaged.mp4", 32, 16, 30, false);
    panel.raiseFileCheckRevision();
    ASSERT_TRUE(h.settleUntil([&] { return !panel.isCheckingFiles(); }));
    EXPECT_EQ(rowNames(panel), std::vector<std::string>{"text.png"}) << "the movies came back";
}

// A file that is there but cannot serve its clip (damaged, too short) is no better than a missing
// one: once the timeline preview has left its clip out, its row is marked and the offline filter
// lists it; a good file in its place clears the mark with the next preview.
TEST(MediaPanel, MarksAFileThePreviewCouldNotReadAsOffline) {
    auto player = std::make_shared<av::Player>();
    MediaViewHarness h(std::make_shared<TimelinePreviewScheduler>(player, nullptr));
    testing::TempFolder media;
    const MediaAsset good = testing::writeMovieAsset(media, "good.mp4", 32, 16, 30, false);
    MediaAsset damaged = testing::writeMovieAsset(media, "damaged.mp4", 32, 16, 30, false);
    std::ofstream(damaged.path, std::ios::trunc) << "x";
    h.open(twoClipTimeline(good, damaged));
    MediaPanel panel(h.store);
    panel.raiseFileCheckRevision();
    h.store->refreshPreview();
    h.queue->advance(1);  // past the preview's least interval between preparations
    // Both have to be over, as either can still change the marks.
    ASSERT_TRUE(h.settleUntil([&] { return !panel.isCheckingFiles() && !*h.store->isRendering; }));
    ASSERT_EQ(panel.rows().size(), 2u);
    EXPECT_FALSE(panel.rows()[0]->isOffline());
    EXPECT_TRUE(panel.rows()[1]->isOffline()) << "readable, but not a movie";
    panel.setFilter(MediaLibraryFilter::offline);
    ASSERT_TRUE(h.settleUntil([&] { return !panel.isCheckingFiles(); }));
    EXPECT_EQ(rowNames(panel), std::vector<std::string>{"damaged.mp4"});

    std::filesystem::remove(damaged.path);
    testing::writeMovieAsset(media, "damaged.mp4", 32, 16, 30, false);
    StudioProject faded = *h.store->project;
    faded.clips.mutableAt(0).opacity = 0.5;
    h.store->project = faded;
    h.store->refreshPreview();
    // The preview reads the file again, and the check that follows it finds the file good too.
    for (int round = 0; round < 3; ++round) {
        h.queue->advance(1);
        ASSERT_TRUE(h.settleUntil([&] { return !*h.store->isRendering && !panel.isCheckingFiles(); }));
    }
    EXPECT_TRUE(h.store->offlinePreviewClips->empty());
    // The offline filter is still on, so an empty list means that no file is marked.
    EXPECT_TRUE(rowNames(panel).empty()) << "a good file in its place";
}

// A file moved away and put back, or replaced by another, is read again the next time the window
// becomes active: the preview is prepared again and draws its clip, the mark clears, the cell
// asks for its picture again and the row gives the file's own duration, also where the file is
// now too short for the clip, which stays out.
TEST(MediaPanel, AFilePutBackIsReadAgainWhenTheWindowBecomesActive) {
    auto player = std::make_shared<av::Player>();
    MediaViewHarness h(std::make_shared<TimelinePreviewScheduler>(player, nullptr));
    testing::TempFolder media;
    const MediaAsset stays = testing::writeMovieAsset(media, "stays.mp4", 32, 16, 30, false);
    // 90 frames make the 3.0 s that the row shows once the file is back, far more than the clip's
    // one second.
    const MediaAsset moved = testing::writeMovieAsset(media, "moved.mp4", 32, 16, 90, false);
    const std::string away = media.file("moved away.mp4");
    // Moved away before the project opens, so the first preview and the first check already miss
    // it.
    std::filesystem::rename(moved.path, away);
    h.open(twoClipTimeline(stays, moved));
    MediaPanel panel(h.store);
    panel.resize(260, 400);
    panel.show();
    // Gives the most layers found in one instruction of the current composition: 2 when both clips
    // are drawn, 1 when one is left out, 0 when there is no item or composition yet. Instructions
    // of other types are passed over by the cast.
    const auto drawnLayers = [&] {
        std::size_t most = 0;
        const auto item = player->currentItem();
        const std::optional<av::VideoComposition> video = item ? item->videoComposition() : std::nullopt;
        if (!video) return most;
        for (const auto& instruction : video->instructions)
            if (const auto* timeline = dynamic_cast<const videoengine::VideoRenderInstruction*>(instruction.get()))
                most = std::max(most, timeline->layers().size());
        return most;
    };
    // The window comes to the front; the checks, the previews and the cell's picture finish, in
    // whatever order they hand each other on.
    const auto activate = [&] {
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        // The three kinds of work that can start one another: file checks, previews and the
        // changed file's thumbnail.
        const auto busy = [&] {
            return panel.isCheckingFiles() || *h.store->isRendering || panel.rows()[1]->thumbnail()->isLoading();
        };
        // At least two rounds are run even when nothing is busy, because work may only be queued
        // after the first pass; 20 is the limit, so work that never ends fails at the assertion
        // after the loop and does not hang.
        for (int round = 0; round < 20 && (round < 2 || busy()); ++round) {
            h.queue->advance(1);  // past the preview's least interval between preparations
            h.queue->runUntilIdle();
            panel.grab();  // the cells on screen ask for their pictures
            if (busy()) h.queue->waitForWork();
            h.queue->runUntilIdle();
        }
        // Inside a lambda an ASSERT leaves the lambda only, so the test goes on and later checks
        // may fail as well.
        ASSERT_FALSE(busy());
        panel.grab();
        ASSERT_TRUE(h.settleUntil([&] { return !panel.rows()[1]->thumbnail()->isLoading(); }));
    };
    h.store->refreshPreview();
    activate();
    ASSERT_EQ(panel.rows().size(), 2u);
    EXPECT_TRUE(panel.rows()[1]->isOffline());
    EXPECT_EQ(drawnLayers(), 1u);
    EXPECT_TRUE(panel.rows()[1]->thumbnail()->image().isNull());
    h.store->error = std::nullopt;  // the user closes the alert

    struct Step {
        const char* why;
        std::function<void()> act;
        // Whether the new file can serve its clip. It decides the mark, the number of layers, the
        // offline clips and the alert together.
        bool drawn;
        QString detail;                      // the row's, when the list gives one
        std::optional<std::int64_t> shown{};  // the picture the monitor shows at 0.5 s
    };
    // Another movie under the same name: frames `first`… over `frames`, at its own size.
    const auto replaceWith = [&](int width, int height, std::int64_t frames, std::int64_t first) {
        std::filesystem::remove(moved.path);
        av::MovieWriterSettings settings;
        settings.width = width;
        settings.height = height;
        av::MovieSource source;
        source.frameCount = frames;
        // Each frame carries its index plus first, which readIndex gets back from the shown
        // picture. With 30 frames a second, 0.5 s is frame 15, so first = 500 shows 515 and first
        // = 300 shows 315.
        source.frameAt = [=](std::int64_t i) { return testing::indexFrame(first + i, width, height); };
        av::writeMovie(moved.path, settings, source);
    };
    // Returns the index of the presented frame, or -1 when none was presented. Zero tolerance on
    // both sides makes the seek exact; a looser one could stop at a neighbouring frame with
    // another index.
    const auto shownAt = [&](double t) -> std::int64_t {
        bool done = false;
        player->seek(av::MediaTime::fromSeconds(t), av::MediaTime::zero(), av::MediaTime::zero(), [&](bool) { done = true; });
        while (!done && h.queue->waitForWork()) h.queue->runUntilIdle();
        const auto frame = player->newestPresentedFrame();
        return frame ? testing::readIndex(frame->buffer) : -1;
    };
    // The steps build on each other. The first uses up the file at away, and each later one
    // removes what the step before left at the moved path. The 15-frame file lasts 0.5 s against a
    // clip of 1 s, so it is readable, gives a duration and a picture, and is still left out. The
    // sound file gives no detail to check, and the 16 × 8 movie shows that a different size alone
    // does not keep a clip out.
    const Step steps[] = {
        {"put back", [&] { std::filesystem::rename(away, moved.path); }, true, QStringLiteral("3.0초")},
        {"replaced by a shorter file than its clip",
         [&] {
             std::filesystem::remove(moved.path);
             testing::writeMovieAsset(media, "moved.mp4", 32, 16, 15, false);
         },
         false, QStringLiteral("0.5초")},
        {"the whole file again",
         [&] {
             std::filesystem::remove(moved.path);
             testing::writeMovieAsset(media, "moved.mp4", 32, 16, 90, false);
         },
         true, QStringLiteral("3.0초"), 15},
        {"replaced by a longer movie of other pictures", [&] { replaceWith(32, 16, 120, 500); }, true,
         QStringLiteral("4.0초"), 515},
        {"replaced by a sound file",
         [&] {
             std::filesystem::remove(moved.path);
             testing::writeToneFile(moved.path, testing::ToneFileOptions{});
         },
         false, QString()},
        {"replaced by a smaller movie that covers its clip", [&] { replaceWith(16, 8, 60, 300); }, true,
         QStringLiteral("2.0초"), 315},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        step.act();
        activate();
        const MediaRowView& row = *panel.rows()[1];
        EXPECT_EQ(row.isOffline(), !step.drawn);
        EXPECT_EQ(drawnLayers(), step.drawn ? 2u : 1u) << "the monitor draws the clip";
        EXPECT_EQ(h.store->offlinePreviewClips->empty(), step.drawn);
        if (!step.detail.isEmpty()) {
            EXPECT_FALSE(row.thumbnail()->image().isNull()) << "the cell asked for the picture again";
            EXPECT_EQ(row.detailLabel()->text(), step.detail);
        }
        if (step.shown) {
            EXPECT_EQ(shownAt(0.5), *step.shown) << "the monitor shows another picture";
        }
        EXPECT_EQ(h.store->error->has_value(), !step.drawn) << "a file that cannot serve its clip is said once";
        // Cleared after each step, so the next one sees only an alert of its own.
        h.store->error = std::nullopt;
    }

    // A file that reads but still cannot serve its clip: activations with nothing changed on disk
    // read nothing again and prepare nothing.
    std::filesystem::remove(moved.path);
    testing::writeMovieAsset(media, "moved.mp4", 32, 16, 15, false);
    activate();
    ASSERT_FALSE(h.store->offlinePreviewClips->empty());
    int preparations = 0;
    Connection counted = h.store->isRendering.subscribe([&](bool rendering) { preparations += rendering ? 1 : 0; });
    // Zeroed after subscribing, so a call made during the subscription itself is not counted.
    preparations = 0;
    // Each activation runs at least two rounds and advances the queue by a second in both, past
    // the interval between preparations, so one that was asked for would have started by now.
    for (int activation = 0; activation < 3; ++activation) activate();
    EXPECT_EQ(preparations, 0) << "the preview was prepared again with nothing changed";
    EXPECT_FALSE(h.store->offlinePreviewClips->empty());
}

// The list at its default width leaves a name about 55 pixels beside the offline mark: a name
// too wide for one line takes the second before anything is cut, and a row that still cuts it
// gives the whole name, as typed, in its tooltip (asked of the drag layer, which covers the row).
// Beside the offline mark a name has little room; where that would break it inside a word or cut
// it, the mark goes to the detail line and the name takes the whole width.
TEST(MediaPanel, OfflineRowsAtTheDefaultWidthShowTheNameOnItsTwoLines) {
    MediaViewHarness h;
    // Where the offline mark stands. On the detail line it leaves the name the whole width of the
    // texts.
    enum class Mark { besideTheTexts, onTheDetailLine };
    // `shown`: the lines of a name shown whole; empty where the name is cut.
    struct Case { QString name; QStringList shown; Mark mark; const char* why; };
    const Case cases[] = {
        {QStringLiteral("a.mp4"), {QStringLiteral("a.mp4")}, Mark::besideTheTexts, "short: one line beside the mark"},
        {QStringLiteral("tomove.mp4"), {QStringLiteral("tomove.mp4")}, Mark::onTheDetailLine,
         "one word too wide beside the mark: the mark moves and the word stays whole"},
        {QStringLiteral("clipB.mp4"), {QStringLiteral("clipB.mp4")}, Mark::onTheDetailLine, "the same for another word"},
        {QStringLiteral("가족 여행영상.mp4"), {QStringLiteral("가족 여행영상.mp4")}, Mark::onTheDetailLine,
         "two words cut beside the mark: whole on one line of the whole width"},
        {QStringLiteral("제주도 가족 여행 브이로그 최종 편집본.mp4"), {}, Mark::onTheDetailLine,
         "long Korean name: broken after a word, then cut"},
        {QStringLiteral("DJI0001longflightoverthecoastline2.mov"), {}, Mark::onTheDetailLine,
         "long name without spaces: no width shows it whole, so a full first line, then cut"},
        {QStringLiteral("<b>굵게 강조한 아주 긴 이름의 원본 파일</b>.mov"), {}, Mark::onTheDetailLine,
         "a long name that looks like markup: its tooltip shows it as typed"},
    };
    StudioProject p;
    p.workspace = Workspace::video;
    // All assets share one path in a folder that is never made, so every row turns offline.
    for (const Case& c : cases)
        p.assets.push_back(assetNamed(c.name.toStdString(), MediaKind::video, (h.folder / "moved away" / "file").string()));
    h.open(p);
    MediaSidebarView sidebar(h.store, new QWidget);
    sidebar.resize(900, 600);
    sidebar.show();
    ASSERT_EQ(sidebar.panel()->width(), static_cast<int>(MediaSidebarView::kDefaultWidth));
    MediaPanel& panel = *sidebar.panel();
    panel.raiseFileCheckRevision();
    ASSERT_TRUE(h.settleUntil([&] { return !panel.isCheckingFiles(); }));
    // Lets the layout settle after the marks have appeared, since the geometry is read below.
    QApplication::processEvents();
    ASSERT_EQ(panel.rows().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.why);
        MediaRowView& row = *panel.rows()[i];
        ASSERT_TRUE(row.isOffline());
        const MediaNameLabel& label = *row.nameLabel();
        const QStringList lines = label.shownLines();
        SCOPED_TRACE(lines.join(u'|').toStdString());
        const QFontMetrics metrics(label.font());
        const QString extension = c.name.mid(c.name.lastIndexOf(u'.'));
        ASSERT_FALSE(lines.isEmpty());
        ASSERT_LE(lines.size(), 2);
        for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), label.width());
        EXPECT_TRUE(c.name.startsWith(lines.front())) << "the first line is the name's beginning, whole";
        EXPECT_TRUE(lines.back().endsWith(extension)) << "the extension stays in view";
        EXPECT_NE(lines.back(), extension) << "the extension never stands alone";
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(lines, c.shown);
        } else {
            EXPECT_EQ(lines.size(), 2) << "both lines are used before the name is cut";
            EXPECT_TRUE(lines.back().contains(u'…'));
        }

        const QRect mark = row.offlineMark()->geometry();
        ASSERT_TRUE(row.offlineMark()->isVisible());
        EXPECT_TRUE(row.rect().contains(mark)) << "the mark stays in view";
        // The rectangles are compared directly, so mark, name and detail have to share the row as
        // their parent.
        EXPECT_FALSE(mark.intersects(label.geometry()));
        EXPECT_FALSE(mark.intersects(row.detailLabel()->geometry()));
        if (c.mark == Mark::besideTheTexts) {
            EXPECT_GT(mark.left(), label.geometry().right()) << "right of the name";
            EXPECT_GT(mark.left(), row.detailLabel()->geometry().right()) << "and of the detail";
        } else {
            EXPECT_GT(mark.top(), label.geometry().bottom()) << "under the name";
            EXPECT_GT(mark.left(), row.detailLabel()->geometry().right()) << "at the end of the detail line";
            // Both right edges are counted alike, so the difference is the gap of 10 plus the
            // mark: the detail gives up that width and the name does not.
            EXPECT_EQ(label.geometry().right(), row.detailLabel()->geometry().right() + 10 + mark.width())
                << "the name has the whole width of the texts";
        }

        QHelpEvent help(QEvent::ToolTip, QPoint(20, 20), row.dragLayer()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(row.dragLayer(), &help);
        const QString dragTip = QString::fromUtf8(MediaDragSourceView::kToolTip);
        // Turning the tip from HTML to plain text gives the name back as typed only if its markup
        // was escaped; an unescaped bold tag would vanish here.
        EXPECT_EQ(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(),
                  c.shown.isEmpty() ? c.name + u'\n' + dragTip : dragTip)
            << "the whole name, as typed, above the drag layer's own tip when the row cuts it";
        QToolTip::hideText();
    }
}

// A list long enough for a scroll bar gives its rows the width a short one gives them, so that a
// name shown whole in a short list ("walkers1080.mp4", just narrower than the row's texts) is not
// broken inside its word once the bar shows, offline or not.
TEST(MediaPanel, RowsKeepTheirNamesWholeWhenTheListGetsAScrollBar) {
    const QStringList names{QStringLiteral("walkers1080.mp4"), QStringLiteral("tomove.mp4"), QStringLiteral("여행 영상.mp4")};
    struct Shown {
        bool bar = false;
        std::vector<int> rowWidths;
        std::vector<QStringList> lines;
    };
    // Builds a fresh store and sidebar for each list and returns copied values, because the panel
    // and its rows are gone when the lambda ends.
    const auto show = [&](int count, bool offline) {
        MediaViewHarness h;
        testing::TempFolder media;
        const MediaAsset movie = testing::writeMovieAsset(media, "movie.mp4", 32, 16, 30, false);
        StudioProject p;
        p.workspace = Workspace::video;
        for (int i = 0; i < count; ++i) {
            // Each row is a copy of one real movie under a new id, so online rows have a readable
            // file; offline ones only get a path that leads nowhere.
            MediaAsset asset = movie;
            asset.id = Uuid::random();
            // Names repeat every three rows, so rows 0 to 2 carry the same names in the short list
            // and in the long one and can be compared.
            asset.name = names[i % names.size()].toStdString();
            if (offline) asset.path = (h.folder / "moved away" / "file").string();
            p.assets.push_back(asset);
        }
        h.open(p);
        MediaSidebarView sidebar(h.store, new QWidget);
        sidebar.resize(900, 600);
        sidebar.show();
        MediaPanel& panel = *sidebar.panel();
        panel.raiseFileCheckRevision();
        EXPECT_TRUE(h.settleUntil([&] { return !panel.isCheckingFiles(); }));
        QApplication::processEvents();
        Shown shown;
        shown.bar = panel.scrollArea()->verticalScrollBar()->isVisible();
        for (qsizetype i = 0; i < names.size(); ++i) {
            EXPECT_EQ(panel.rows()[i]->isOffline(), offline);
            shown.rowWidths.push_back(panel.rows()[i]->width());
            shown.lines.push_back(panel.rows()[i]->nameLabel()->shownLines());
        }
        return shown;
    };
    for (bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline rows" : "rows");
        const Shown short_ = show(3, offline);
        const Shown long_ = show(30, offline);
        ASSERT_FALSE(short_.bar);
        ASSERT_TRUE(long_.bar);
        EXPECT_EQ(long_.rowWidths, short_.rowWidths);
        EXPECT_EQ(long_.lines, short_.lines);
        EXPECT_EQ(long_.lines[0], QStringList{names[0]}) << "whole on one line";
    }
}

TEST(MediaPanel, AsksForThumbnailsOnlyForTheRowsInView) {
    MediaViewHarness h;
    StudioProject p;
    p.workspace = Workspace::image;
    // 40 pictures and one sound make 41 rows, the number that the checks below count with.
    for (int i = 0; i < 40; ++i) p.assets.push_back(assetNamed("사진 " + std::to_string(i), MediaKind::image, "/m/" + std::to_string(i)));
    p.assets.push_back(assetNamed("소리", MediaKind::audio, "/m/sound.wav"));
    h.open(p);
    MediaPanel panel(h.store);
    panel.resize(260, 400);
    panel.show();
    // Painting is what makes the cells in view ask for their pictures.
    panel.repaint();
    QApplication::processEvents();
    const std::size_t built = panel.rows().size();
    EXPECT_GT(built, 6u) << "the visible rows and a screen below them";
    EXPECT_LT(built, 41u) << "rows far below are not built";
    EXPECT_TRUE(panel.rows().front()->thumbnail()->isLoading());
    EXPECT_FALSE(panel.rows()[built - 1]->thumbnail()->isLoading()) << "below the visible rows";
    QScrollBar& bar = *panel.scrollArea()->verticalScrollBar();
    // More than 1800 pixels of scroll range while rows are still missing, so the range is worked
    // out from the whole list and not from the built rows.
    EXPECT_GT(bar.maximum(), 30 * 60) << "the unbuilt rows keep their room";
    // Each jump to the end may build only some of the missing rows, so it is repeated; the limit
    // of 20 makes a list that stops growing fail at the next assertion and not loop on.
    for (int round = 0; round < 20 && panel.rows().size() < 41; ++round) {
        bar.setValue(bar.maximum());
        QApplication::processEvents();
    }
    ASSERT_EQ(panel.rows().size(), 41u) << "scrolling down builds the rest";
    EXPECT_EQ(panel.rows().back()->asset().name, "소리");
    panel.rows().back()->thumbnail()->loadThumbnail();
    EXPECT_FALSE(panel.rows().back()->thumbnail()->isLoading()) << "sound has no picture";
}

TEST(MediaPanel, PhotoCullingButtonOpensTheCullingSheetInThePhotoWorkspaces) {
    MediaViewHarness h;
    StudioProject p;
    p.workspace = Workspace::image;
    MediaAsset caption = assetNamed("자막", MediaKind::image, "/m/caption.png");
    caption.purpose = MediaAssetPurpose::captionRender;
    p.assets = {caption};
    h.open(p);
    QWidget window;
    auto* panel = new MediaPanel(h.store, &window);
    const QPushButton& button = *panel->cullingButton();
    EXPECT_FALSE(button.isHidden());
    EXPECT_EQ(button.text(), QStringLiteral("사진 셀렉"));
    EXPECT_FALSE(button.isEnabled()) << "no culling window is supplied yet";

    std::vector<PhotoCullingSession> opened;
    // The maker is shared by all panels and captures opened by reference. Forget takes it back,
    // and as it is declared after opened it runs before that list is destroyed, even when an
    // ASSERT leaves the test early.
    MediaPanel::setCullingSheetMaker([&](std::shared_ptr<StudioStore>, const PhotoCullingSession& culling, QWidget* parent) {
        opened.push_back(culling);
        return new QWidget(parent, Qt::Window);
    });
    struct Forget {
        ~Forget() { MediaPanel::setCullingSheetMaker(nullptr); }
    } forget;
    // Setting the project again makes the panel look afresh; with a maker in place the only reason
    // left to stay disabled is that the sole picture is a rendered caption.
    h.store->project = p;
    EXPECT_FALSE(button.isEnabled()) << "a rendered caption is no photo to cull";

    const MediaAsset still = assetNamed("still.jpg", MediaKind::image, "/m/still.jpg");
    const MediaAsset raw = assetNamed("raw.dng", MediaKind::raw, "/m/raw.dng");
    p.assets = {caption, still, raw};
    h.store->project = p;
    EXPECT_TRUE(button.isEnabled());
    h.store->isBusy = true;
    EXPECT_FALSE(button.isEnabled());
    h.store->isBusy = false;

    // The sheet starts at the selected asset, here the raw file and not the first photo.
    h.store->selectedAsset = raw.id;
    panel->openPhotoCulling();
    ASSERT_TRUE(panel->photoCullingSession().has_value());
    EXPECT_EQ(panel->photoCullingSession()->initialAssetID, raw.id);
    ASSERT_NE(panel->cullingSheet(), nullptr);
    // The maker returned a plain window, so the panel itself made it modal.
    EXPECT_EQ(panel->cullingSheet()->windowModality(), Qt::WindowModal);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], *panel->photoCullingSession());

    // Dismissing the sheet forgets the session; so does a change of workspace.
    delete panel->cullingSheet();
    EXPECT_EQ(panel->photoCullingSession(), std::nullopt);
    panel->openPhotoCulling();
    // Turns null when the sheet is deleted, so it can be asked further down whether the panel has
    // destroyed it or only hidden it.
    QPointer<QWidget> sheet = panel->cullingSheet();
    p.workspace = Workspace::raw;
    h.store->project = p;
    // A widget let go with deleteLater is destroyed only by an event loop or by sending these
    // events explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel->photoCullingSession(), std::nullopt);
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
    EXPECT_FALSE(button.isHidden());

    p.workspace = Workspace::video;
    h.store->project = p;
    EXPECT_TRUE(button.isHidden()) << "no culling where the timeline is";
}

TEST(MediaPanel, RowsCarryTheirPayloadAndReorderByDragging) {
    Library l;
    l.panel->setSortByName(true);
    l.panel->show();
    QApplication::processEvents();
    ASSERT_EQ(rowNames(*l.panel), (std::vector<std::string>{"Clip 2.mov", "Clip 10.mov", "tone.wav"}));
    MediaRowView* first = l.panel->rows()[0];
    MediaRowView* last = l.panel->rows()[2];
    EXPECT_EQ(first->dragLayer()->configuration().payload, l.store->timelinePayload(first->asset(), std::nullopt));
    EXPECT_TRUE(first->dragLayer()->configuration().openSource) << "a video in a timeline workspace opens as a source";

    // Drag "Clip 2" below "tone.wav".
    MediaDragSourceView& layer = *first->dragLayer();
    // Three pixels above the lower edge of the last row, hence in its lower half, which means
    // after it. The way through global coordinates is needed because the events go to the first
    // row's layer, where this point lies outside.
    const QPoint below = layer.mapFromGlobal(last->dragLayer()->mapToGlobal(QPoint(20, last->height() - 3)));
    sendPointer(layer, QEvent::MouseButtonPress, {20, 10});
    sendPointer(layer, QEvent::MouseMove, below);
    sendPointer(layer, QEvent::MouseButtonRelease, below);
    EXPECT_FALSE(l.panel->sortByName()) << "a moved row shows the manual order";
    EXPECT_EQ(rowNames(*l.panel), (std::vector<std::string>{"Clip 10.mov", "tone.wav", "Clip 2.mov"}));
    std::vector<std::string> library;
    for (const MediaAsset& a : l.store->project->assets) library.push_back(a.name);
    // The files inside folders keep their places behind the moved row, which lands directly after
    // tone.wav and not at the end of the library.
    EXPECT_EQ(library, (std::vector<std::string>{"Clip 10.mov", "tone.wav", "Clip 2.mov", "still.png", "raw.dng"}));

    // A click selects.
    MediaRowView* tone = l.panel->rows()[1];
    sendPointer(*tone->dragLayer(), QEvent::MouseButtonPress, {20, 10});
    sendPointer(*tone->dragLayer(), QEvent::MouseButtonRelease, {20, 10});
    EXPECT_EQ(*l.store->selectedAsset, tone->asset().id);
}

}  // namespace
}  // namespace kavri::test
