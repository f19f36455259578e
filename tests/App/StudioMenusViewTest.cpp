/*
 * Fills the view and production menus from a store, triggers their entries and checks what changed
 * in the store, the saved defaults and the panel layout. Menus are filled on demand, so after a
 * state change they are filled again before their titles, check marks or enabled states are read.
 * Later tests cover the tools row, which carries both menus and the workspace's own buttons, and
 * the studio view, which presents the module manager when the store's flag is raised.
 */
#include <gtest/gtest.h>

#include <QMenu>

#include "App/StudioMenusView.hpp"
#include "WidgetHarness.hpp"

namespace kavri::test {
namespace {

// Lists the top level in order, with a dash for each separator, so one comparison covers the
// entries, their order and their grouping. Submenus appear by title only.
QStringList titles(const QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return out;
}

// Searches depth first and returns the first match, looking into a submenu right after its own
// entry. In the image workspace the histogram title occurs twice, at the top level and in the
// panel submenu; the top level one comes first and is the one returned.
QAction* find(const QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions()) {
        if (a->text() == title) return a;
        if (a->menu())
            if (QAction* inner = find(*a->menu(), title)) return inner;
    }
    return nullptr;
}

// Gives null both when the title is missing and when the entry has no submenu; callers that
// dereference the result expect it to be there.
QMenu* submenu(const QMenu& menu, const QString& title) {
    QAction* a = find(menu, title);
    return a ? a->menu() : nullptr;
}

// One menu over one store, reused for several fills. Action pointers taken before a fill should
// not be used after it, so the tests look entries up again each time.
struct MenuHarness {
    ViewHarness h;
    QMenu menu;
    void open(Workspace workspace, std::optional<ProjectColorSettings> settings = std::nullopt) {
        h.store->switchWorkspace(workspace);
        // The project is copied, changed and assigned as a whole, so the store sees one new value.
        // Leaving out the settings clears them, which selects the workspace's default signal.
        StudioProject p = *h.store->project;
        p.colorSettings = settings;
        h.store->project = p;
        fill();
    }
    void fill() { StudioMenus::fillViewMenu(menu, *h.store); }
};

TEST(StudioMenus, NamesTheColourSignalByWorkspaceAndSettings) {
    struct Case { Workspace workspace; std::optional<ProjectColorSettings> settings; const char* title; };
    const ProjectColorSettings hlgSRGB{VideoColorMode::hlg, ImagePreviewProfile::sRGB};
    // The same settings read differently by workspace: video, motion and audio name the video
    // mode, image and raw the preview profile. So HLG with sRGB gives "HDR · HLG" in audio but
    // "SDR · sRGB" in raw. Without settings the names are Rec.709 for video and Display P3 for
    // image.
    for (const Case& c : {Case{Workspace::video, std::nullopt, "SDR · Rec.709"},
                          Case{Workspace::image, std::nullopt, "SDR · Display P3"},
                          Case{Workspace::audio, hlgSRGB, "HDR · HLG"},
                          Case{Workspace::raw, hlgSRGB, "SDR · sRGB"},
                          Case{Workspace::motion, ProjectColorSettings{VideoColorMode::pq, ImagePreviewProfile::rec709}, "HDR · PQ"},
                          Case{Workspace::image, ProjectColorSettings{VideoColorMode::pq, ImagePreviewProfile::rec709}, "SDR · Rec.709"}}) {
        SCOPED_TRACE(c.title);
        MenuHarness m;
        m.open(c.workspace, c.settings);
        ASSERT_FALSE(m.menu.actions().isEmpty());
        EXPECT_EQ(m.menu.actions().front()->text(), QString::fromUtf8(c.title));
        // The signal's name is also an entry of its own, which opens the colour settings.
        m.menu.actions().front()->trigger();
        EXPECT_TRUE(*m.h.store->showingColorSettings);
    }
}

TEST(StudioMenus, OffersTheEntriesAndPanelsOfEachWorkspace) {
    struct Case { Workspace workspace; QStringList top; QStringList panels; };
    const QString sep = QStringLiteral("—");
    // Image has neither the audio meter nor the program monitor but adds the histogram. Video and
    // motion add the node entry, which is listed even though no clip is selected, and only video
    // has the AI editing panel.
    for (const Case& c : {
             Case{Workspace::audio, {"SDR · Rec.709", "스코프", sep, "패널 함께 보기", "패널", "오디오 미터", "프로그램 모니터", "작업 공간 배치 저장"},
                  {"미디어", "조정", "레이어"}},
             Case{Workspace::image, {"SDR · Display P3", "스코프", "히스토그램", sep, "패널 함께 보기", "패널", "작업 공간 배치 저장"},
                  {"미디어", "조정", "레이어", "마스크", "컨트롤", "히스토그램"}},
             Case{Workspace::video, {"SDR · Rec.709", "노드 열기", "스코프", sep, "패널 함께 보기", "패널", "오디오 미터", "프로그램 모니터", "작업 공간 배치 저장"},
                  {"미디어", "조정", "마스크", "컨트롤", "AI 편집", "노드", "효과"}},
             Case{Workspace::motion, {"SDR · Rec.709", "노드 열기", "스코프", sep, "패널 함께 보기", "패널", "오디오 미터", "프로그램 모니터", "작업 공간 배치 저장"},
                  {"미디어", "조정", "마스크", "컨트롤", "노드", "효과"}}}) {
        SCOPED_TRACE(std::string(toString(c.workspace)));
        MenuHarness m;
        m.open(c.workspace);
        EXPECT_EQ(titles(m.menu), c.top);
        EXPECT_EQ(titles(*submenu(m.menu, "패널")), c.panels);
        for (QAction* a : m.menu.actions()) EXPECT_TRUE(a->shortcut().isEmpty());
    }
}

TEST(StudioMenus, TogglesWriteTheStoreAndTheSettings) {
    MenuHarness m;
    m.open(Workspace::video);
    // Starts from a known value and fills again so the check mark shows it. The entry is the
    // inverse of the flag: showing panels together is checked while focusedPanels is false, and
    // triggering it makes the flag true.
    m.h.store->setFocusedPanels(false);
    m.fill();
    ASSERT_TRUE(find(m.menu, "패널 함께 보기")->isChecked());
    find(m.menu, "패널 함께 보기")->trigger();
    EXPECT_TRUE(*m.h.store->focusedPanels);
    EXPECT_EQ(m.h.defaults.get<bool>(StudioStore::kFocusedPanelsKey), true);
    m.fill();
    find(m.menu, "패널 함께 보기")->trigger();
    EXPECT_EQ(m.h.defaults.get<bool>(StudioStore::kFocusedPanelsKey), false);

    EXPECT_TRUE(find(m.menu, "오디오 미터")->isChecked()) << "the meter shows when nothing is stored";
    find(m.menu, "오디오 미터")->trigger();
    EXPECT_EQ(m.h.defaults.get<bool>(StudioMenus::kAudioMeterKey), false);

    find(m.menu, "스코프")->trigger();
    EXPECT_TRUE(*m.h.store->scopesVisible);
    // This entry sits inside the program monitor submenu and is reached through the recursive
    // search.
    find(m.menu, "세로 보기")->trigger();
    EXPECT_EQ(*m.h.store->monitorPlacement, MonitorPlacement::portrait);
    EXPECT_EQ(titles(*submenu(m.menu, "프로그램 모니터")), (QStringList{"분리", "세로 보기", "붙이기"}));
    find(m.menu, "미디어")->trigger();
    EXPECT_FALSE(*m.h.store->libraryVisible);
    find(m.menu, "효과")->trigger();
    EXPECT_TRUE(m.h.store->creativePanelLayout->state(CreativePanelKind::effectLibrary).visible);
    find(m.menu, "작업 공간 배치 저장")->trigger();
    EXPECT_EQ(*m.h.store->status, "패널 표시·위치·크기를 저장했습니다");
}

TEST(StudioMenus, TheHistogramEntryShowsThePanelFloatingThenHidesIt) {
    MenuHarness m;
    m.open(Workspace::image);
    find(m.menu, "히스토그램")->trigger();
    CreativePanelState state = m.h.store->creativePanelLayout->state(CreativePanelKind::histogram);
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(state.placement, TimelinePlacement::floating);
    EXPECT_TRUE(*m.h.store->photoHistogramVisible);
    // Filled again so the entry is read with the panel now showing. Hiding it then clears only its
    // visibility; the floating placement is kept for the next time.
    m.fill();
    find(m.menu, "히스토그램")->trigger();
    EXPECT_FALSE(m.h.store->creativePanelLayout->state(CreativePanelKind::histogram).visible);
    EXPECT_EQ(m.h.store->creativePanelLayout->state(CreativePanelKind::histogram).placement, TimelinePlacement::floating);
    EXPECT_FALSE(*m.h.store->photoHistogramVisible);
}

TEST(StudioMenus, TheNodeEntryNeedsAVideoClipAndOpensThenClosesTheGraphPanel) {
    MenuHarness m;
    m.open(Workspace::video);
    QAction* nodes = find(m.menu, "노드 열기");
    ASSERT_NE(nodes, nullptr);
    EXPECT_FALSE(nodes->isEnabled()) << "no clip selected";

    StudioProject p = *m.h.store->project;
    // A clip has its media kind through the asset it points to, so one asset of each kind is
    // needed to tell the two selections apart.
    MediaAsset movie;
    movie.kind = MediaKind::video;
    MediaAsset sound;
    sound.kind = MediaKind::audio;
    TimelineClip clip;
    clip.assetID = movie.id;
    clip.duration = 2;
    TimelineClip voice;
    voice.assetID = sound.id;
    voice.duration = 2;
    p.assets = {movie, sound};
    p.clips = {clip, voice};
    m.h.store->project = p;
    // With a selection present, the entry can now be disabled only because of the clip's kind, not
    // because nothing is selected.
    m.h.store->selectedClip = voice.id;
    m.fill();
    EXPECT_FALSE(find(m.menu, "노드 열기")->isEnabled()) << "an audio clip has no colour graph";

    m.h.store->selectedClip = clip.id;
    m.fill();
    ASSERT_TRUE(find(m.menu, "노드 열기")->isEnabled());
    find(m.menu, "노드 열기")->trigger();
    // Opening the panel also gives the clip a graph if it had none, so there is something to edit.
    EXPECT_TRUE(m.h.store->selectedTimelineClip()->colorGraph.has_value());
    m.fill();
    // While the panel is open the same entry carries the closing title, which is why it is looked
    // up under another name after the fill.
    QAction* close = find(m.menu, "노드 닫기");
    ASSERT_NE(close, nullptr);
    close->trigger();
    CreativePanelState state = m.h.store->creativePanelLayout->state(CreativePanelKind::colorNodes);
    EXPECT_FALSE(state.visible);
    EXPECT_EQ(state.placement, TimelinePlacement::floating) << "the place stays in the layout";
    m.fill();
    find(m.menu, "노드 열기")->trigger();
    EXPECT_TRUE(m.h.store->isColorNodesPanelFloating()) << "opening again shows it floating";
}

TEST(StudioMenus, TheProductionMenuListsItsEntriesByWorkspaceAndOpensTheModuleManager) {
    struct Case { Workspace workspace; QStringList entries; };
    for (const Case& c : {Case{Workspace::motion, {"로컬 AI…", "모듈…"}},
                          Case{Workspace::video, {"로컬 AI…", "AI 편집…", "Premiere MOGRT…", "모듈…"}},
                          Case{Workspace::raw, {"로컬 AI…", "모듈…"}}}) {
        SCOPED_TRACE(std::string(toString(c.workspace)));
        ViewHarness h;
        h.store->switchWorkspace(c.workspace);
        QMenu menu;
        StudioMenus::fillProductionMenu(menu, *h.store);
        EXPECT_EQ(titles(menu), c.entries);
        for (QAction* a : menu.actions()) {
            // These two are not triggered in the loop: the module entry follows below it and the
            // Premiere entry has a test of its own. Any title without a branch reaches the failure
            // at the end, so a new entry cannot pass unchecked.
            if (a->text() == QStringLiteral("모듈…") || a->text() == QStringLiteral("Premiere MOGRT…")) continue;
            if (a->text() == QStringLiteral("AI 편집…")) {
                ASSERT_TRUE(a->isEnabled());
                a->trigger();
                EXPECT_TRUE(h.store->creativePanelLayout->state(CreativePanelKind::aiEditing).visible);
                continue;
            }
            if (a->text() == QStringLiteral("로컬 AI…")) {
                ASSERT_TRUE(a->isEnabled());
                a->trigger();
                EXPECT_TRUE(*h.store->showingLocalAI);
                continue;
            }
            ADD_FAILURE() << "an entry this test does not know: " << a->text().toStdString();
        }
        // The module entry closes each of the three lists, so it can be taken from the back.
        QAction* modules = menu.actions().back();
        ASSERT_TRUE(modules->isEnabled());
        modules->trigger();
        EXPECT_TRUE(*h.store->showingModuleManager);
    }
}

}  // namespace
}  // namespace kavri::test

#include "App/StudioToolsRowView.hpp"
#include "Platform/Interface/StudioButtons.hpp"

#include <QToolButton>

namespace kavri::test {
namespace {

TEST(StudioMenus, TheToolsRowOffersTheSearchAndBothMenusFilledWhenTheyOpen) {
    ViewHarness h;
    h.store->switchWorkspace(Workspace::image);
    StudioToolsRowView row(h.store, nullptr);
    row.resize(1440, StudioToolsRowView::kHeight);
    row.show();
    EXPECT_EQ(row.viewMenuButton()->accessibleName(), QStringLiteral("보기"));
    EXPECT_EQ(row.productionMenuButton()->toolTip(), QStringLiteral("AI · 모듈 · 연결"));
    EXPECT_GT(row.productionMenuButton()->x(), row.viewMenuButton()->x());
    EXPECT_GT(row.commandSearchButton()->x(), row.tabs().back()->x());

    row.commandSearchButton()->click();
    EXPECT_TRUE(*h.store->showingCommandSearch);

    h.store->switchWorkspace(Workspace::audio);
    QMenu* view = row.viewMenuButton()->menu();
    ASSERT_NE(view, nullptr);
    // Emitting the signal fills the menu without popping it up. The row was built in the image
    // workspace, so a menu filled at that time would start with Display P3 and lack the audio
    // meter.
    view->aboutToShow();  // as opening it does
    EXPECT_NE(find(*view, "오디오 미터"), nullptr) << "the entries follow the workspace when the menu opens";
    EXPECT_EQ(view->actions().front()->text(), QStringLiteral("SDR · Rec.709"));
}

TEST(StudioMenus, TheToolsRowShowsCardNewsInPhotoWorkspacesAndCaptionsInVideo) {
    ViewHarness h;
    StudioToolsRowView row(h.store, nullptr);
    row.resize(1440, StudioToolsRowView::kHeight);
    row.show();
    struct Case { Workspace workspace; bool cardNews; bool caption; };
    // isVisible also depends on the parents being shown, so the row must be on screen for these
    // checks. Motion and audio offer neither button.
    for (const Case& c : {Case{Workspace::image, true, false}, Case{Workspace::video, false, true},
                          Case{Workspace::raw, true, false}, Case{Workspace::motion, false, false},
                          Case{Workspace::audio, false, false}}) {
        SCOPED_TRACE(toString(c.workspace));
        h.store->switchWorkspace(c.workspace);
        EXPECT_EQ(row.cardNewsButton()->isVisible(), c.cardNews);
        EXPECT_EQ(row.captionButton()->isVisible(), c.caption);
    }
    // The loop ended in audio, where the caption button is hidden, so the video workspace is
    // chosen again before the click.
    h.store->switchWorkspace(Workspace::video);
    EXPECT_EQ(row.captionButton()->text(), QStringLiteral("자막"));
    EXPECT_EQ(row.captionButton()->toolTip(), QStringLiteral("자막 추가 · SRT · VTT · MOGRT"));
    EXPECT_TRUE(row.captionButton()->isEnabled());
    EXPECT_LT(row.captionButton()->x(), row.viewMenuButton()->x());
    row.captionButton()->click();
    EXPECT_EQ(*h.store->inspectorTab, "자막") << "the caption inspector opens";
    EXPECT_EQ(*h.store->navigationCategory, EditorNavigationCategory::adjustments);

    h.store->switchWorkspace(Workspace::image);
    EXPECT_EQ(row.cardNewsButton()->text(), QStringLiteral("카드뉴스"));
    EXPECT_TRUE(row.cardNewsButton()->isEnabled());
    EXPECT_EQ(row.cardNewsButton()->toolTip(), QStringLiteral("캐러셀 디자인 · 페이지 편집 · PNG 내보내기"));
    // Enabled and visible are separate states: the caption button is hidden in the image
    // workspace, yet it can still be checked that being busy leaves it enabled.
    h.store->isBusy = true;
    EXPECT_FALSE(row.cardNewsButton()->isEnabled()) << "nothing opens while an export or import runs";
    EXPECT_TRUE(row.captionButton()->isEnabled());
    h.store->isBusy = false;
    EXPECT_TRUE(row.cardNewsButton()->isEnabled());
    EXPECT_GT(row.cardNewsButton()->x(), row.tabs().back()->x());
}

}  // namespace
}  // namespace kavri::test

#include "App/StudioView.hpp"
#include "Views/Modules/ModuleManagerView.hpp"

namespace kavri::test {
namespace {

// The menu knows only the store: its entry raises a flag, the view answers by presenting the
// dialog, and rejecting the dialog must lower the flag again. Were it left raised, the store would
// still report an open manager.
TEST(StudioMenus, TheModuleEntryPresentsTheModuleManagerOverTheWindow) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.show();
    h.store->switchWorkspace(Workspace::audio);
    QMenu menu;
    StudioMenus::fillProductionMenu(menu, *h.store);
    menu.actions().back()->trigger();
    ASSERT_NE(view.moduleManager(), nullptr);
    EXPECT_EQ(view.moduleManager()->windowTitle(), QStringLiteral("모듈"));
    view.moduleManager()->reject();
    EXPECT_FALSE(*h.store->showingModuleManager) << "closing the sheet lowers the flag";
}

}  // namespace
}  // namespace kavri::test
