/*
 * Tests the readability check for captions in its two places: the sheet that lists every caption
 * with its problems and fits the ticked ones, and the notice shown under the inspector's caption.
 * All of them but the notice's own test start from withCaptions(), whose captions differ in the
 * one property each is checked for. Sheet puts the view on the shared PanelHarness and collects
 * the ids it reports after a fit. Ticks decide whether the fit may run; once it has, the rows are
 * rebuilt from the changed project, so rows are looked up again by name after each step.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "Views/Captions/CaptionAppearanceInspectorView.hpp"
#include "Views/Captions/CaptionReadabilityView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "support/RunMainQueue.hpp"
#include "support/ScopedAppFolders.hpp"

namespace kavri::test {
namespace {

// A 1920 × 1080 video project with four captions on track 1: a readable one, one of size 16 that
// the fit enlarges, one on two lines and one shown half a second.
StudioProject withCaptions() {
    StudioProject p = videoProject();
    p.canvasWidth = 1920;
    p.canvasHeight = 1080;
    // One picture asset serves all four captions; they differ only in text, times and size.
    MediaAsset picture = assetOf(MediaKind::image, "자막.png");
    picture.purpose = MediaAssetPurpose::captionRender;
    p.assets.push_back(picture);
    const auto caption = [&](const char* text, double start, double duration, double size) {
        TimelineClip c;
        c.assetID = picture.id;
        c.name = Text(text);
        c.track = 1;
        c.start = start;
        c.duration = duration;
        c.mediaRole = TimelineMediaRole::video;
        CaptionStyle style;
        style.text = Text(text);
        style.size = size;
        c.caption = style;
        return c;
    };
    // The order matters: two tests count back from the end, where size() - 3 is the caption of
    // size 16.
    p.clips.push_back(caption("읽기 좋은 자막", 0, 2, 52));
    p.clips.push_back(caption("작은 글씨", 2, 2, 16));
    p.clips.push_back(caption("두 줄\n자막", 4, 2, 52));
    p.clips.push_back(caption("짧은 자막", 6, 0.5, 52));
    return p;
}

// The sheet pointer is set by show(), and everything that reads the view needs that call first.
// Each set in applied is one report from the sheet, so its length counts the fits that succeeded.
struct Sheet : PanelHarness {
    kavri::testing::ScopedAppFolders folders;
    std::vector<std::set<Uuid>> applied;
    CaptionReadabilityView* sheet = nullptr;

    void show(std::optional<Uuid> initial, StudioProject project = withCaptions()) {
        open(std::move(project), "자막", [this, initial](std::shared_ptr<StudioStore> s) {
            sheet = new CaptionReadabilityView(s, initial, [this](const std::set<Uuid>& ids) { applied.push_back(ids); });
            return sheet;
        });
    }
    Uuid clipNamed(const std::string& name) const {
        for (const TimelineClip& clip : store->project->clips)
            if (clip.name == name) return clip.id;
        return {};
    }
    // Returns a reference, so an unknown name has to throw; the test then fails with that name.
    const CaptionReadabilityView::Row& row(const std::string& name) const {
        for (const auto& r : sheet->rows())
            if (r.clip.name == name) return r;
        throw std::runtime_error(name);
    }
    QPushButton* button(const QString& name) const { return sheet->findChild<QPushButton*>(name); }
};

TEST(CaptionReadabilityView, ListsEveryCaptionWithItsIssues) {
    Sheet h;
    h.show(std::nullopt);
    ASSERT_EQ(h.sheet->rows().size(), 4u);
    EXPECT_TRUE(h.row("읽기 좋은 자막").report->issues.empty());
    EXPECT_FALSE(h.row("읽기 좋은 자막").changes);
    EXPECT_EQ(h.row("작은 글씨").report->summary(), "글자 크기 16.0 · 최소 24");
    EXPECT_TRUE(h.row("작은 글씨").changes);
    // Only the beginning is compared, since rfind() at position 0 works as "starts with" and the
    // summary may name more problems after this one.
    EXPECT_EQ(h.row("두 줄\n자막").report->summary().rfind("여러 줄 · 문장을 나눠 주세요", 0), 0u);
    EXPECT_EQ(h.row("두 줄\n자막").fitFailure, "여러 줄 자막은 문장을 나눠 주세요.");
    // Shown for 0.5 s, which is below the minimum of 0.8.
    EXPECT_EQ(h.row("짧은 자막").report->summary(), "표시 0.50초 · 0.8초 미만");

    QStringList summaries;
    for (QLabel* label : h.sheet->findChildren<QLabel*>(QStringLiteral("summary"))) summaries << label->text();
    EXPECT_TRUE(summaries.contains(QStringLiteral("문제 없음")));
    EXPECT_TRUE(summaries.contains(QStringLiteral("글자 크기 16.0 · 최소 24")));
}

TEST(CaptionReadabilityView, AppliesTheFitOnlyWhenEveryTickedCaptionCanBeFitted) {
    Sheet h;
    h.show(std::nullopt);
    QPushButton* fit = h.button(QStringLiteral("크기·위치 맞춤"));
    ASSERT_NE(fit, nullptr);
    EXPECT_FALSE(fit->isEnabled()) << "nothing ticked";
    h.sheet->setTicked(h.clipNamed("읽기 좋은 자막"), true);
    EXPECT_FALSE(h.sheet->canApply()) << "a readable caption needs no change";
    h.sheet->setTicked(h.clipNamed("작은 글씨"), true);
    // One ticked caption that changes is enough, even beside a readable one that needs nothing. A
    // single failing caption, added next, is enough to block again.
    EXPECT_TRUE(fit->isEnabled());
    h.sheet->setTicked(h.clipNamed("두 줄\n자막"), true);
    EXPECT_FALSE(fit->isEnabled()) << "a ticked caption whose fit fails blocks the fit";
    bool shown = false;
    for (QLabel* label : h.sheet->findChildren<QLabel*>(QStringLiteral("fitFailure")))
        shown = shown || (label->isVisibleTo(h.sheet) && label->text() == QStringLiteral("여러 줄 자막은 문장을 나눠 주세요."));
    EXPECT_TRUE(shown);
    h.sheet->setTicked(h.clipNamed("두 줄\n자막"), false);

    // Taken before the click, so the check below shows that the whole fit is a single undo step.
    const std::size_t undo = h.undoCount();
    fit->click();
    runMainQueueUntil([&] { return !h.sheet->isApplying(); });  // the pictures are drawn on worker threads
    ASSERT_EQ(h.applied.size(), 1u) << h.sheet->failure().value_or("");
    // The readable caption was ticked too, but only the one that really changed is reported.
    EXPECT_EQ(h.applied[0], std::set<Uuid>{h.clipNamed("작은 글씨")});
    // Searched for after the fit, so the pointer leads into the project as it is now.
    const TimelineClip* fitted = nullptr;
    for (const TimelineClip& clip : h.store->project->clips)
        if (clip.name == "작은 글씨") fitted = &clip;
    ASSERT_NE(fitted, nullptr);
    // 16 is raised just to the minimum of 24 that the summary named.
    EXPECT_NEAR(fitted->caption->size, 24, 1e-9);
    EXPECT_EQ(h.undoCount(), undo + 1);
    EXPECT_FALSE(h.sheet->isApplying());
    EXPECT_TRUE(h.row("작은 글씨").report->issues.empty()) << "the rows are rebuilt after the fit";
}

TEST(CaptionReadabilityView, TicksTheInitialCaptionOnlyWhenItIsOne) {
    {
        Sheet h;
        const StudioProject project = withCaptions();
        // The id comes from the same project object that is shown, so it is certain to be found
        // there. It belongs to a clip, and still nothing is ticked.
        h.show(project.clips[0].id, project);  // the interview clip, not a caption
        EXPECT_TRUE(h.sheet->selection().empty());
    }
    Sheet h;
    const StudioProject project = withCaptions();
    const Uuid small = project.clips[project.clips.size() - 3].id;
    h.show(small, project);
    EXPECT_EQ(h.sheet->selection(), std::set<Uuid>{small});
    // With one of four ticked, toggling ticks the rest. Only when all are ticked does it clear
    // them, and the button's text changes to say so.
    h.sheet->toggleAll();
    EXPECT_EQ(h.sheet->selection().size(), 4u);
    EXPECT_EQ(h.button(QStringLiteral("toggleAll"))->text(), QStringLiteral("선택 해제"));
    h.sheet->toggleAll();
    EXPECT_TRUE(h.sheet->selection().empty());
}

TEST(CaptionReadabilityView, FollowsDocumentChangesAndClosesForAnotherProject) {
    Sheet h;
    StudioProject project = withCaptions();
    const Uuid small = project.clips[project.clips.size() - 3].id;
    h.show(small, project);
    project.clips.mutableAt(project.clips.size() - 3).caption.reset();
    // The assignment alone updates the sheet. The row goes, and so does its tick, so a later fit
    // cannot name a clip that is no longer a caption.
    h.store->project = project;  // another panel turned the caption into a plain clip
    EXPECT_EQ(h.sheet->rows().size(), 3u);
    EXPECT_TRUE(h.sheet->selection().empty());

    // Shown again first, so that being invisible at the end can only come from the change of
    // project. The session id is replaced before the project is.
    h.sheet->show();
    h.store->session = Uuid::random();
    h.store->project = withCaptions();
    EXPECT_FALSE(h.sheet->isVisible());
}

TEST(CaptionReadabilityNotice, NamesTheProblemsOfTheEditedStyle) {
    CaptionStyle twoLines;
    twoLines.text = Text("첫 줄\n둘째 줄");
    // Two lines shown for 0.5 s break two rules, and the summary joins both with a slash.
    const auto report = CaptionReadabilityNoticeView::report(twoLines, 0.5, 1920, 1080);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->summary(), "여러 줄 · 문장을 나눠 주세요 / 표시 0.50초 · 0.8초 미만");

    CaptionReadabilityNoticeView notice;
    notice.show(twoLines, 0.5, 1920, 1080);
    EXPECT_FALSE(notice.isHidden());
    CaptionStyle fine;
    fine.text = Text("한 줄");
    notice.show(fine, 3, 1920, 1080);
    EXPECT_TRUE(notice.isHidden());
    // Being hidden has two meanings: the style has no problem, or, as with size 500, it could not
    // be checked at all.
    fine.size = 500;
    notice.show(fine, 3, 1920, 1080);
    EXPECT_TRUE(notice.isHidden()) << "a style failing its check shows nothing";
}

TEST(CaptionReadabilityNotice, ShowsUnderTheInspectorsCaptionWithTheCheckButton) {
    PanelHarness h;
    kavri::testing::ScopedAppFolders folders;
    h.open(withCaptions(), "자막");
    for (const TimelineClip& clip : h.store->project->clips)
        if (clip.name == "작은 글씨") h.store->selectClip(clip.id);
    QApplication::processEvents();
    CaptionReadabilityNoticeView* notice = nullptr;
    // The inspector may hold more than one notice, so the visible one is taken. The button is
    // found the same way.
    for (auto* n : h.panel->findChildren<CaptionReadabilityNoticeView*>(QStringLiteral("CaptionReadabilityNotice")))
        if (n->isVisibleTo(h.panel.get())) notice = n;
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("글자 크기 16.0 · 최소 24"));
    QPushButton* check = nullptr;
    for (QPushButton* b : h.panel->findChildren<QPushButton*>(QStringLiteral("가독성 검사…")))
        if (b->isVisibleTo(h.panel.get())) check = b;
    ASSERT_NE(check, nullptr);
    check->click();
    auto* sheet = h.panel->window()->findChild<CaptionReadabilityView*>(QStringLiteral("CaptionReadabilityView"));
    ASSERT_NE(sheet, nullptr) << "the sheet opens over the window";
    // The first star reads the store's property, the second the optional clip id inside it.
    EXPECT_EQ(sheet->selection(), std::set<Uuid>{**h.store->selectedClip}) << "with the selected caption ticked";
    EXPECT_EQ(sheet->rows().size(), 4u);
    sheet->close();
}

}  // namespace
}  // namespace kavri::test
