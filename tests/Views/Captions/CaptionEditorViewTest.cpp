#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Captions/SubtitleCue.hpp"
#include "Captions/SubtitleFile.hpp"
#include "Store/StudioStore.hpp"
#include "Platform/Interface/ContinuousSlider.hpp"
#include "Views/Captions/CaptionEditorView.hpp"
#include "support/ContinuousSliderPointer.hpp"
#include "support/RunMainQueue.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

namespace fs = std::filesystem;

// Answers the store's file panels without showing any. Whatever a test last put into openChoice or
// saveChoice is the user's choice; left alone, they give an empty list and nullopt. The options of
// each open panel are recorded, so a test can count the panels and read the file types offered.
struct FileInterface : StoreInterfaceServices {
    std::vector<fs::path> openChoice;
    std::optional<fs::path> saveChoice;
    std::vector<OpenPanelOptions> openPanels;
    std::vector<fs::path> runOpenPanel(const OpenPanelOptions& options) override {
        openPanels.push_back(options);
        return openChoice;
    }
    std::optional<fs::path> runSavePanel(const SavePanelOptions&) override { return saveChoice; }
};

// A movie clip on track 0 of a small canvas, so that pictures are quick to draw.
StudioProject movieProject(int width = 320, int height = 180) {
    StudioProject p;
    p.workspace = Workspace::video;
    p.canvasWidth = width;
    p.canvasHeight = height;
    p.frameRate = 30;
    MediaAsset movie;
    movie.kind = MediaKind::video;
    movie.name = Text("a.mov");
    movie.path = Text("/media/a.mov");
    movie.width = width;
    movie.height = height;
    // Times are in seconds. At 600 the clip outlasts the longest import that succeeds in these
    // tests, whose 500th cue ends at 499.75.
    movie.duration = 600;
    p.assets = {movie};
    TimelineClip clip;
    // The project already holds a copy of the asset with this same id, so the clip finds it there.
    clip.assetID = movie.id;
    clip.name = Text("인터뷰");
    clip.duration = 600;
    clip.mediaRole = TimelineMediaRole::video;
    p.clips = {clip};
    return p;
}

// Members are destroyed from the bottom up: the view goes first, then the harness's hold on the
// store, and only later the defaults, which the store knows by a plain pointer. Keep that order
// when adding members.
struct EditorHarness {
    kavri::testing::ScopedAppFolders folders;
    testing::TemporaryFolder files;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<FileInterface> interface = std::make_shared<FileInterface>();
    std::shared_ptr<StudioStore> store;
    std::unique_ptr<CaptionEditorView> view;
    int mogrtOpened = 0;

    // Makes the given project the only starting state: the last session is not restored, defaults
    // live in memory and recovery files go into the temporary folder. The project is set after the
    // store exists, and the home screen is turned off.
    explicit EditorHarness(StudioProject project = movieProject()) {
        StudioStore::Options options;
        options.services.interface = interface;
        options.defaults = &defaults;
        options.recoveryDirectory = files / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        store->project = std::move(project);
        store->showingHome = false;
    }
    // Builds the view from the store as it is now, so playhead and draft must be in place before
    // the call. Processing events after show() lets the first layout and queued updates run before
    // a test looks at buttons or sizes.
    CaptionEditorView& open(CaptionEditorCompanions companions = {}) {
        view = std::make_unique<CaptionEditorView>(store, [this] { ++mogrtOpened; }, std::move(companions));
        view->show();
        QApplication::processEvents();
        return *view;
    }
    // Searches by object name and skips hidden buttons, so nullptr means no such button is on
    // show. isVisibleTo() asks about visibility relative to the sheet, which also gives a useful
    // answer when the sheet itself is hidden.
    QPushButton* button(const QString& name) const {
        for (QPushButton* b : view->findChildren<QPushButton*>(name))
            if (b->isVisibleTo(view.get())) return b;
        return nullptr;
    }
    // Looks the action up in the menu without popping it up; tests then trigger it directly. The
    // match is on the object name, not on the displayed text.
    QAction* entry(const QString& name) const {
        for (QAction* a : view->fileMenu()->actions())
            if (a->objectName() == name) return a;
        return nullptr;
    }
    // Keeps the order in which findChildren() walks the widgets. Several tests use one index for
    // both rows() and captions(), so the rows have to be created in caption order.
    std::vector<QAbstractButton*> rows() const {
        std::vector<QAbstractButton*> out;
        for (QAbstractButton* b : view->findChildren<QAbstractButton*>(QStringLiteral("captionRow")))
            if (b->isVisibleTo(view.get())) out.push_back(b);
        return out;
    }
    // Returns its own vector, so a list taken before an action can be compared with one taken
    // after it.
    std::vector<TimelineClip> captions() const { return store->captionClips(); }
    // Runs the main queue first, because that is where an apply or import finishes, and Qt's
    // events second, for the widget updates this causes. A refused or stopped job also ends the
    // wait, so callers look at failure() or at the captions to learn how it went.
    void settle() {
        runMainQueueUntil([&] { return !view->isApplying(); });
        QApplication::processEvents();
    }
    // Imports a file of these bytes through the file menu and waits for the pictures.
    void importBytes(const std::string& name, const std::string& bytes) {
        // The choice has to be set before the trigger, since the entry asks the open panel while
        // it runs.
        interface->openChoice = {files.write(name, bytes)};
        entry(QStringLiteral("SRT · VTT 가져오기…"))->trigger();
        settle();
    }
};

// Builds SRT text with one cue a second, each 0.75 s long, so no two overlap. For i = 2 it writes
// number 3, the range from 2 to 2.75 s and the text "자막 3".
std::string manyCues(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(i + 1) + "\n" + SubtitleCue::formatTime(i, false) + " --> " +
                SubtitleCue::formatTime(i + 0.75, false) + "\n자막 " + std::to_string(i + 1) + "\n\n";
    return text;
}

TEST(CaptionEditor, StartsANewCaptionAtThePlayheadAndAppliesOnlyWithTextAndTimes) {
    EditorHarness h;
    // 90,000 s is 25 hours. The draft's start is held at 24 × 3600 = 86,400.
    h.store->playheadTime = 90000.0;
    CaptionEditorView& view = h.open();
    EXPECT_TRUE(h.rows().empty());
    ASSERT_NE(h.button(QStringLiteral("newCaption")), nullptr);
    EXPECT_EQ(h.button(QStringLiteral("newCaption"))->text(), QStringLiteral("새 자막"));
    EXPECT_EQ(view.draft().start, 86400) << "a playhead past a day starts the caption at 24 hours";
    EXPECT_EQ(view.draft().duration, 3);
    EXPECT_EQ(view.draft().style.size, 52);
    EXPECT_FALSE(h.button(QStringLiteral("적용"))->isEnabled()) << "no text yet";
    for (const char* entry : {"SRT 내보내기…", "VTT 내보내기…", "가독성 검사…", "자막 이동…", "자막 삭제…"})
        EXPECT_FALSE(h.entry(QString::fromUtf8(entry))->isEnabled()) << entry << " without captions";
    EXPECT_TRUE(h.entry(QStringLiteral("SRT · VTT 가져오기…"))->isEnabled());
    EXPECT_TRUE(h.entry(QStringLiteral("MOGRT 템플릿…"))->isEnabled());

    struct Case { const char* text; double start, duration; bool enabled; const char* why; };
    // Each case sets all three fields, so none depends on the one before it. The refused ones each
    // break a single condition while the other two hold, and the last meets them all, which ties
    // every refusal to its own cause. The blank text is not empty: it is white space around a line
    // break.
    for (const Case& c : {Case{" \n ", 1, 2, false, "blank text"}, Case{"글", 1, 0, false, "no length"},
                          Case{"글", -0.1, 2, false, "before zero"}, Case{"글", 1, 2, true, "text and times"}}) {
        SCOPED_TRACE(c.why);
        view.setText(c.text);
        view.setStart(c.start);
        view.setDuration(c.duration);
        EXPECT_EQ(h.button(QStringLiteral("적용"))->isEnabled(), c.enabled);
    }
}

TEST(CaptionEditor, AppliesTheDraftThenEditsTheCaptionItMadeAndDeletesItKeepingTheTimes) {
    EditorHarness h;
    h.store->playheadTime = 1.5;
    CaptionEditorView& view = h.open();
    auto* text = view.findChild<QPlainTextEdit*>(QStringLiteral("captionText"));
    ASSERT_NE(text, nullptr);
    // The text goes into the widget instead of through setText(), so this also covers the way from
    // typing to the draft.
    text->setPlainText(QStringLiteral("첫 자막"));
    h.button(QStringLiteral("적용"))->click();
    // Nothing has run the main queue since the click, so the job cannot have finished yet and its
    // running state can be seen.
    EXPECT_TRUE(view.isApplying()) << "the pictures are drawn while the sheet waits";
    EXPECT_NE(h.button(QStringLiteral("중단")), nullptr);
    h.settle();
    ASSERT_EQ(h.captions().size(), 1u) << view.failure().value_or("");
    // A copy, because the next apply changes the clip in the store and its id is compared
    // afterwards.
    const TimelineClip made = h.captions()[0];
    EXPECT_EQ(view.draft().selected, made.id) << "the draft now edits the caption it made";
    ASSERT_EQ(h.rows().size(), 1u);
    // The playhead at 1.5 gives the start, and the default length of 3 gives the end, 4.5.
    EXPECT_EQ(h.rows()[0]->accessibleDescription(), QStringLiteral("1.50–4.50"));
    // The button's title follows the selection: it read "새 자막" while the draft had no caption, and
    // offers the next caption now that one is selected.
    EXPECT_EQ(h.button(QStringLiteral("newCaption"))->text(), QStringLiteral("다음 자막"));

    text->setPlainText(QStringLiteral("고친 자막"));
    h.button(QStringLiteral("적용"))->click();
    h.settle();
    ASSERT_EQ(h.captions().size(), 1u) << "a second apply replaces the caption";
    EXPECT_EQ(h.captions()[0].id, made.id);
    EXPECT_EQ(h.captions()[0].caption->text, "고친 자막");

    h.button(QStringLiteral("newCaption"))->click();  // "다음 자막"
    EXPECT_EQ(view.draft().start, 4.5) << "the next caption starts where the selected one ends";
    EXPECT_EQ(view.draft().style.text, "");
    EXPECT_EQ(view.draft().duration, 3);

    // The previous step left the draft without a caption, so the caption is selected again to give
    // the delete button something to act on.
    view.selectCaption(h.captions()[0]);
    ASSERT_NE(h.button(QStringLiteral("삭제")), nullptr);
    // Deleting has no pictures to draw. Its effect is there when the click returns, so no settle()
    // follows.
    h.button(QStringLiteral("삭제"))->click();
    EXPECT_TRUE(h.captions().empty());
    EXPECT_FALSE(view.draft().selected);
    EXPECT_EQ(view.draft().style.text, "");
    EXPECT_EQ(view.draft().start, 1.5) << "start and length stay for a new caption in the same place";
    EXPECT_EQ(view.draft().duration, 3);
}

// Each file either yields exactly the expected cues or leaves the project equal to what it was,
// with a message that names the reason.
TEST(CaptionEditor, ImportsTheSubtitleFilesPeopleBringWholeOrNotAtAll) {
    struct Expected { double start, end; const char* text; };
    struct Case {
        const char* why;
        const char* name;
        std::string bytes;
        std::vector<Expected> cues;  // empty: refused
        // Null for the files that are accepted; read only when cues is empty.
        const char* failure;
    };
    // Bytes that are not UTF-8 are written as escapes. The byte-order mark stands in a literal of
    // its own because a hex escape takes in every hex digit after it, so a following "1" would
    // become part of it. The cues are expected in order of start: 5, 1, 2 in the file become 1, 2,
    // 5, and the overlap of 1–3 with 2–4 is kept. In the WebVTT case the header, note and cue
    // settings are dropped while the voice tag stays in the text. 501 cues are one more than the
    // 500 a later test imports.
    const Case cases[] = {
        {"ISO-8859-1 bytes", "latin.srt", "1\n00:00:01,000 --> 00:00:02,000\ncaf\xE9 cr\xE8me\n", {}, kSubtitleEncodingMessage},
        {"CP949 bytes", "korean.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\n\xBE\xC8\xB3\xE7\xC7\xCF\xBC\xBC\xBF\xE4\r\n", {},
         kSubtitleEncodingMessage},
        {"a UTF-8 byte-order mark and CRLF line ends", "bom.srt",
         "\xEF\xBB\xBF" "1\r\n00:00:01,000 --> 00:00:02,500\r\n첫 줄\r\n둘째 줄\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n셋째\r\n",
         {{1, 2.5, "첫 줄\n둘째 줄"}, {3, 4, "셋째"}}, nullptr},
        {"extra blank lines and spaces, a comma or a dot", "loose.srt",
         "\n\n\n1\n  00:00:01.000   -->   00:00:02,000  \n   들여쓴 자막   \n\n\n\n2\n00:00:03,250 --> 00:00:04.750\n 둘 \n\n\n",
         {{1, 2, "들여쓴 자막"}, {3.25, 4.75, "둘"}}, nullptr},
        {"reversed and overlapping cues", "order.srt",
         "1\n00:00:05,000 --> 00:00:07,000\n셋\n\n2\n00:00:01,000 --> 00:00:03,000\n하나\n\n3\n00:00:02,000 --> 00:00:04,000\n둘\n",
         {{1, 3, "하나"}, {2, 4, "둘"}, {5, 7, "셋"}}, nullptr},
        {"WebVTT with a header block, a note and cue settings", "talk.vtt",
         "WEBVTT - 인터뷰\nKind: captions\nLanguage: ko\n\nNOTE 번역 메모\n\nintro\n00:01.000 --> 00:02.000 align:start position:10%\n"
         "<v 화자>안녕하세요</v>\n\n00:02.500 --> 00:03.000 line:0\n둘째\n",
         {{1, 2, "<v 화자>안녕하세요</v>"}, {2.5, 3, "둘째"}}, nullptr},
        {"501 cues", "many.srt", manyCues(501), {}, kSubtitleCountMessage},
        {"2,000,001 bytes", "big.srt", "1\n00:00:01,000 --> 00:00:02,000\n" + std::string(2'000'001, 'a'), {},
         kSubtitleTooLargeMessage},
        {"a timing line that cannot be read", "broken.srt", "1\n00:00:01,000 --> 언젠가\n글\n", {}, kSubtitleTimeMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new harness for every file, so the count of one open panel and the comparison with the
        // untouched project hold for each case alone.
        EditorHarness h;
        CaptionEditorView& view = h.open();
        const StudioProject before = *h.store->project;
        h.importBytes(c.name, c.bytes);
        ASSERT_EQ(h.interface->openPanels.size(), 1u);
        EXPECT_EQ(h.interface->openPanels[0].allowedContentTypes.back(), "text/plain") << "SRT, WebVTT, then plain text";
        if (c.cues.empty()) {
            EXPECT_EQ(view.failure(), std::optional<std::string>(c.failure));
            EXPECT_EQ(*h.store->project, before) << "nothing imported";
            // A refused file has no captions to compare, and the checks below would fail on it.
            continue;
        }
        ASSERT_FALSE(view.failure()) << *view.failure();
        const std::vector<TimelineClip> captions = h.captions();
        ASSERT_EQ(captions.size(), c.cues.size());
        for (std::size_t i = 0; i < captions.size(); ++i) {
            EXPECT_DOUBLE_EQ(captions[i].start, c.cues[i].start);
            // A clip stores its length and not its end, so the end is summed again, 1 + 1.5 = 2.5
            // for the first cue of the byte-order mark case, and compared with room for rounding.
            EXPECT_DOUBLE_EQ(captions[i].start + captions[i].duration, c.cues[i].end);
            EXPECT_EQ(captions[i].caption->text, c.cues[i].text);
        }
        EXPECT_EQ(view.draft().selected, captions.front().id) << "the draft edits the first imported caption";
    }
}

TEST(CaptionEditor, A500CueImportRunsBehindTheSheetStopsOnRequestAndExportsBackToTheSameCues) {
    // 500 pictures are drawn here, so the canvas is a quarter of the usual area.
    EditorHarness h(movieProject(160, 90));
    CaptionEditorView& view = h.open();
    const StudioProject before = *h.store->project;
    const fs::path file = h.files.write("긴 자막.srt", manyCues(500));

    h.interface->openChoice = {file};
    h.entry(QStringLiteral("SRT · VTT 가져오기…"))->trigger();
    EXPECT_TRUE(view.isApplying()) << "the import returns before its pictures are drawn";
    EXPECT_FALSE(h.button(QStringLiteral("적용"))->isEnabled());
    // Waits until something has reached the main queue and runs it, so that the stop falls into an
    // import under way and not before its first step.
    h.queue->waitForWork();
    h.queue->runUntilIdle();
    h.button(QStringLiteral("중단"))->click();
    h.settle();
    EXPECT_FALSE(view.failure()) << "a stop shows no message";
    // The whole project is compared, so pictures left behind as assets would be noticed as well as
    // clips.
    EXPECT_EQ(*h.store->project, before) << "a stopped import adds nothing";

    // This second run passes the path straight to the view, without menu or panel, and shows that
    // an earlier stop does not carry over into a new import.
    view.importSubtitleFile(file.string());
    h.settle();
    ASSERT_EQ(h.captions().size(), 500u) << view.failure().value_or("");
    EXPECT_EQ(h.rows().size(), 500u);

    // Each export asks for its path when triggered, so saveChoice is changed between the two. The
    // files are read back right after the triggers, with no settle() in between.
    h.interface->saveChoice = h.files / "나감.srt";
    ASSERT_TRUE(h.entry(QStringLiteral("SRT 내보내기…"))->isEnabled());
    h.entry(QStringLiteral("SRT 내보내기…"))->trigger();
    h.interface->saveChoice = h.files / "나감.vtt";
    h.entry(QStringLiteral("VTT 내보내기…"))->trigger();
    // Cues are compared and not bytes, so the two formats may differ in layout as long as times
    // and texts agree.
    const std::vector<SubtitleCue> original = readSubtitleFile(file.string());
    EXPECT_EQ(readSubtitleFile((h.files / "나감.srt").string()), original) << "exported SRT reads back the same";
    EXPECT_EQ(readSubtitleFile((h.files / "나감.vtt").string()), original) << "exported WebVTT reads back the same";
}

TEST(CaptionEditor, TakesTheInspectorsDraftAndHandsItBackWhenClosed) {
    EditorHarness h;
    CaptionEditorDraft draft;
    draft.style.text = Text("인스펙터 초안");
    draft.start = 2;
    draft.duration = 1.25;
    // Done before open(), since the view takes its first draft from the store when it is built.
    h.store->openCaptionEditor(draft);
    CaptionEditorView& view = h.open();
    EXPECT_EQ(view.draft(), draft);
    view.setText("고친 초안");
    h.button(QStringLiteral("닫기"))->click();
    // No window presents the sheet in this test, so the flag is cleared by hand before the store
    // is asked for the draft.
    h.store->showingCaptionEditor = false;
    const std::optional<CaptionEditorDraft> back = h.store->returnedCaptionEditorDraft();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->style.text, "고친 초안") << "returned even though it was never applied";
}

TEST(CaptionEditor, TheTemplateEntryClosesTheSheetFirstAndMissingSheetsStayOff) {
    EditorHarness h;
    CaptionEditorView& view = h.open();
    // open() was called with empty companions. The button for a sheet without a callback stays in
    // place but is disabled.
    EXPECT_FALSE(h.button(QStringLiteral("자동 자막…"))->isEnabled()) << "no speech panel in this window";
    h.entry(QStringLiteral("MOGRT 템플릿…"))->trigger();
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(h.mogrtOpened, 1);

    // With the companion sheets present, their entries work and report back into the draft.
    EditorHarness g;
    std::vector<bool> trackTools;
    bool transcribed = false;
    CaptionEditorCompanions companions;
    // Calls committed before it returns, so the view gets its answer while it is still inside its
    // own call. The bool tells the two uses apart: true for moving captions, false for deleting
    // them.
    companions.editTrack = [&](QWidget*, bool moves, std::optional<std::int64_t>, auto committed) {
        trackTools.push_back(moves);
        committed({});
    };
    companions.transcribe = [&](QWidget*, const CaptionStyle&, std::function<void()> closed) {
        transcribed = true;
        closed();
    };
    g.open(std::move(companions));
    EXPECT_TRUE(g.button(QStringLiteral("자동 자막…"))->isEnabled());
    g.button(QStringLiteral("자동 자막…"))->click();
    EXPECT_TRUE(transcribed);
    // The move and delete entries are disabled without captions, so one is made first.
    g.view->setText("글");
    g.button(QStringLiteral("적용"))->click();
    g.settle();
    g.entry(QStringLiteral("자막 이동…"))->trigger();
    g.entry(QStringLiteral("자막 삭제…"))->trigger();
    // One call for each entry, in the order of the triggers.
    EXPECT_EQ(trackTools, (std::vector<bool>{true, false}));
}

TEST(CaptionEditor, GivesTheDraftsLookToChosenCaptionsWhichKeepTheirTextAndAnotherProjectClosesTheSheet) {
    EditorHarness h;
    CaptionEditorView& view = h.open();
    h.importBytes("three.srt", "1\n00:00:01,000 --> 00:00:02,000\n하나\n\n2\n00:00:03,000 --> 00:00:04,000\n둘\n\n"
                               "3\n00:00:05,000 --> 00:00:06,000\n셋\n");
    ASSERT_EQ(h.captions().size(), 3u);
    const std::vector<TimelineClip> before = h.captions();
    // The import left its first caption selected. Dropping that selection makes the draft a new
    // caption, so the look below belongs to none of the three.
    view.startNewCaption(std::nullopt);
    CaptionStyle look = view.draft().style;
    look.size = 90;
    look.background = true;
    view.setStyle(look);
    const CaptionEditorDraft draft = view.draft();
    // The middle caption is left out on purpose as the one to compare with: its whole clip,
    // picture included, has to stay equal.
    view.applyStyleToCaptions({before[0].id, before[2].id});
    EXPECT_TRUE(view.isApplying());
    h.settle();
    ASSERT_FALSE(view.failure()) << *view.failure();
    const std::vector<TimelineClip> after = h.captions();
    EXPECT_EQ(after[0].caption->size, 90);
    EXPECT_EQ(after[0].caption->text, "하나") << "each caption keeps its own text";
    EXPECT_NE(after[0].assetID, before[0].assetID) << "with a new picture";
    EXPECT_EQ(after[1], before[1]) << "a caption not chosen stays";
    EXPECT_EQ(after[2].caption->text, "셋");
    EXPECT_EQ(view.draft(), draft) << "the draft does not change";

    // The session changes before the project, so anyone told about the new project already finds
    // another session id and can tell this from an ordinary edit.
    h.store->session = Uuid::random();  // what opening another project does
    h.store->project = movieProject();
    QApplication::processEvents();
    EXPECT_FALSE(view.isVisible()) << "another project closes the sheet";
}

TEST(CaptionEditor, ASliderDragChangesTheDraftAndNotTheProject) {
    EditorHarness h;
    CaptionEditorView& view = h.open();
    // Setting up the harness assigned the project, so the flag is cleared here; if it is set
    // later, the drag did it.
    h.store->isDirty = false;
    const StudioProject before = *h.store->project;
    ContinuousSlider* size = nullptr;  // the font's, the first of the sliders so named
    // More than one slider can carry this name. The test on size keeps the first one that is
    // visible.
    for (ContinuousSlider* slider : view.findChildren<ContinuousSlider*>())
        if (!size && slider->accessibleName() == QStringLiteral("크기") && slider->isVisibleTo(&view)) size = slider;
    ASSERT_NE(size, nullptr);
    ASSERT_EQ(size->value(), view.draft().style.size);
    // The thumb needs room to travel: with a track no wider than the thumb, the drag below could
    // not reach different values.
    ASSERT_GT(size->width(), 2 * ContinuousSlider::kThumbRadius);
    // Drags from the value 80 to 120. The result is compared within 3, because it comes from a
    // pointer position and need not hit the value exactly.
    dragSlider(size, {80, 120});
    EXPECT_NEAR(view.draft().style.size, 120, 3);
    EXPECT_FALSE(*h.store->isDirty) << "the window shows no unsaved change";
    // No edit may be left open either, since it could still end up as an undo step later.
    EXPECT_FALSE(h.store->editing);
    EXPECT_EQ(*h.store->project, before);
    EXPECT_TRUE(h.store->workspaceHistory.undo[Workspace::video].empty()) << "no undo step";
}

TEST(CaptionEditor, SelectingACaptionMarksItsRowWithoutMovingTheList) {
    EditorHarness h;
    CaptionEditorView& view = h.open();
    h.importBytes("many.srt", manyCues(60));
    ASSERT_EQ(h.rows().size(), 60u) << view.failure().value_or("");
    // The scroll bar's maximum is right only after the new rows are laid out, and the next steps
    // depend on it.
    QApplication::processEvents();  // the new rows' layout
    auto* list = view.findChild<QScrollArea*>(QStringLiteral("captionList"));
    ASSERT_NE(list, nullptr);
    // Halfway down, a jump to the top and a jump to the bottom would both change the value.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const int scrolled = list->verticalScrollBar()->value();
    // If the list did not scroll, the position would be 0 before and after, and the test would
    // prove nothing.
    ASSERT_GT(scrolled, 0);
    QAbstractButton* row = nullptr;
    for (QAbstractButton* candidate : h.rows()) {
        // The row's rectangle in the viewport's coordinates. Only a row wholly inside is taken,
        // because a list might have reason to scroll for one that is cut off.
        const QRect shown(candidate->mapTo(list->viewport(), QPoint(0, 0)), candidate->size());
        if (!row && list->viewport()->rect().contains(shown)) row = candidate;
    }
    ASSERT_NE(row, nullptr) << "a row in full view";
    // Pointers taken before the click. Equal pointers afterwards mean that the widgets were kept
    // and not built again.
    const std::vector<QAbstractButton*> rows = h.rows();
    row->click();
    QApplication::processEvents();
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled) << "the list stays where it was";
    EXPECT_EQ(h.rows(), rows) << "the rows are the same rows, only marked";
    // The row's place in the list is also its caption's place in captions().
    const auto index = std::size_t(std::ranges::find(rows, row) - rows.begin());
    EXPECT_EQ(view.draft().selected, h.captions()[index].id);
}

TEST(CaptionEditor, AnAppliedEditRebuildsTheRowsWithoutMovingTheList) {
    EditorHarness h;
    CaptionEditorView& view = h.open();
    h.importBytes("many.srt", manyCues(60));
    ASSERT_EQ(h.rows().size(), 60u) << view.failure().value_or("");
    QApplication::processEvents();
    auto* list = view.findChild<QScrollArea*>(QStringLiteral("captionList"));
    ASSERT_NE(list, nullptr);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const int scrolled = list->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    std::size_t index = 0;
    const std::vector<QAbstractButton*> rows = h.rows();
    // Index 0 doubles as "not found", so the loop goes on past the first row, and the assertion
    // after it rejects a search without result.
    for (std::size_t i = 0; i < rows.size() && index == 0; ++i) {
        const QRect shown(rows[i]->mapTo(list->viewport(), QPoint(0, 0)), rows[i]->size());
        if (list->viewport()->rect().contains(shown)) index = i;
    }
    ASSERT_GT(index, 0u) << "a row in full view below the first";
    rows[index]->click();
    QApplication::processEvents();

    view.setText("고쳐 쓴 자막");
    view.applyDraft();
    h.settle();
    QApplication::processEvents();
    ASSERT_EQ(h.rows().size(), 60u);
    // The old pointers are only compared here, never followed, as their widgets may be gone.
    EXPECT_NE(h.rows(), rows) << "the edited text makes the rows again";
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled) << "the list stays where it was";
    // Only the text was edited and not the start, so the caption keeps its place and the same
    // index finds its new row.
    QAbstractButton* edited = h.rows()[index];
    const QRect shown(edited->mapTo(list->viewport(), QPoint(0, 0)), edited->size());
    EXPECT_TRUE(list->viewport()->rect().contains(shown)) << "the edited row stays in view";
}

// Every row is as tall as its text at the row's own width, with its time line under the text:
// cues of every length from one character to more than two lines, given as one line or as two.
TEST(CaptionEditor, EveryRowOfTheListShowsItsTimeLineUnderItsText) {
    EditorHarness h;
    CaptionEditorView& view = h.open();
    const QString sentence = QStringLiteral("Captions that wrap 자막이 한 줄로 길게 이어지다가 접힙니다");
    std::vector<std::string> texts;
    for (qsizetype n = 1; n <= sentence.size(); ++n) {
        const QString prefix = sentence.left(n).trimmed();
        // A prefix that ends in a space is trimmed to the same text as the one before it, so
        // "Captions" occurs twice; that only adds a second row of equal height.
        if (!prefix.isEmpty()) texts.push_back(prefix.toStdString());
    }
    texts.push_back("첫째 줄\n둘째 줄");
    std::string srt;
    // Cue i runs from i + 0.2 to i + 0.8, so order by start is order of texts and rows[i] shows
    // texts[i].
    for (std::size_t i = 0; i < texts.size(); ++i)
        srt += std::to_string(i + 1) + "\n" + SubtitleCue::formatTime(double(i) + 0.2, false) + " --> " +
               SubtitleCue::formatTime(double(i) + 0.8, false) + "\n" + texts[i] + "\n\n";
    h.importBytes("lengths.srt", srt);
    ASSERT_EQ(h.rows().size(), texts.size()) << view.failure().value_or("");
    QApplication::processEvents();
    const std::vector<QAbstractButton*> rows = h.rows();
    // The first text is the single letter "C", which cannot wrap, so its row gives the height of
    // one line of text plus the time line.
    const int oneLineRow = rows.front()->height();
    bool someWrap = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        QAbstractButton* row = rows[i];
        ASSERT_TRUE(row->hasHeightForWidth());
        // A smaller height would cut off the time line, and a larger one would leave a gap under
        // it.
        EXPECT_EQ(row->height(), row->heightForWidth(row->width())) << "the text and the time line";
        EXPECT_GE(row->height(), oneLineRow);
        // Remembers whether any text wrapped. Without one, the height checks would say nothing
        // about wrapped rows.
        someWrap = someWrap || row->height() > oneLineRow;
    }
    EXPECT_TRUE(someWrap) << "the longer cues take two lines";
    // The last text has its own line break, and the one before it is the full sentence, which
    // wraps.
    EXPECT_EQ(rows.back()->height(), rows[rows.size() - 2]->height()) << "two lines, given or wrapped, are as tall";
}

TEST(CaptionEditor, ADoubleClickOnARowOpensTheCaptionInTheInspector) {
    EditorHarness h;
    CaptionEditorView& view = h.open();
    view.setText("두 번 눌러 열기");
    view.applyDraft();
    h.settle();
    ASSERT_EQ(h.rows().size(), 1u);
    // Selection and tab are first set to something else, so both checks below pass only if the
    // double click sets them.
    h.store->selectedClip = std::nullopt;
    h.store->inspectorTab = std::string("색상");
    QAbstractButton* row = h.rows()[0];
    QTest::mouseDClick(row, Qt::LeftButton);
    EXPECT_EQ(*h.store->selectedClip, h.captions()[0].id);
    EXPECT_EQ(*h.store->inspectorTab, "자막");
    EXPECT_FALSE(view.isVisible()) << "the sheet closes for the inspector";
}

}  // namespace
}  // namespace kavri::test
