/*
 * Tests the effect catalogue and the library panel that holds it as one of its pages. The
 * catalogue's filter, query and open categories decide which tiles show, and applying a tile adds
 * an effect to the clip it was built for, then reports the new id through a callback. The library
 * keeps its page in the store, so choosing one can also move the inspector. Widgets are rebuilt
 * after changes, so the tests let events settle before they look at tiles.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Views/Effects/EffectCatalogPanel.hpp"
#include "Views/Effects/EffectLibraryPanel.hpp"
#include "Views/Effects/EffectsPanel.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Views/Media/EffectDragSourceView.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/WidgetLookup.hpp"

namespace kavri::test {
namespace {

// Opens the catalogue with a callback that records the id of each effect it adds, so a test can
// tell an applied effect from a refused one. The callback points back into the harness, which
// therefore has to outlive the panel.
struct CatalogHarness : PanelHarness {
    std::vector<Uuid> applied;
    void openCatalog(StudioProject project) {
        open(std::move(project), "효과", [this](std::shared_ptr<StudioStore> s) {
            return new EffectCatalogPanel(s, [this](const Uuid& id) { applied.push_back(id); });
        });
        QApplication::processEvents();
    }
    EffectCatalogPanel& catalog() const { return *static_cast<EffectCatalogPanel*>(panel.get()); }
    // Lists the titles of the tiles on show, in the order the widget tree gives them. Tiles of a
    // closed category or another filter are skipped by the visibility check.
    std::vector<QString> shownItems() const {
        std::vector<QString> names;
        for (auto* w : panel->findChildren<QWidget*>())
            if (auto* source = dynamic_cast<EffectDragSourceView*>(w); source && w->isVisibleTo(panel.get()))
                names.push_back(source->configuration().title);
        return names;
    }
    // Returns an empty text when no such message shows.
    QString emptyMessage() const {
        for (auto* label : panel->findChildren<QLabel*>(QStringLiteral("catalogEmpty")))
            if (label->isVisibleTo(panel.get())) return label->text();
        return {};
    }
    // Handling the first round can post new events, such as those of a rebuild; the second round
    // takes these.
    void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

QString titleOf(EffectRecipe r) { return toQString(title(r)); }

// Looks at QPushButton only, so a tool button with the same text does not count.
bool showsButton(const PanelHarness& h, const QString& text) {
    for (auto* b : h.panel->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisibleTo(h.panel.get())) return true;
    return false;
}

TEST(EffectCatalogPanel, RecommendationsSearchAndCategoriesFollowTheQuery) {
    CatalogHarness h;
    h.openCatalog(videoProject());
    EXPECT_EQ(h.catalog().filter(), EffectLibraryFilter::recommended);
    std::vector<QString> recipes;
    // The recommended page is expected to follow the order of this table, so the test needs no
    // list of its own.
    for (const auto& [recipe, raw] : kEffectRecipeRawValues) recipes.push_back(titleOf(recipe));
    EXPECT_EQ(h.shownItems(), recipes) << "the six tiles, then the three light presets";

    // Blanks do not start a search, but they do count as text to clear, so the clear button shows.
    h.catalog().setQuery("   ");
    h.settle();
    EXPECT_EQ(h.catalog().filter(), EffectLibraryFilter::recommended) << "blank text does not switch";
    EXPECT_NE(h.find<QToolButton>(QStringLiteral("효과 검색 지우기")), nullptr);

    h.catalog().setQuery("glitch");
    h.settle();
    EXPECT_EQ(h.catalog().filter(), EffectLibraryFilter::all);
    // Two recipes and one plain effect match the word.
    EXPECT_EQ(h.shownItems(), (std::vector<QString>{titleOf(EffectRecipe::rgbSplit), titleOf(EffectRecipe::digitalGlitch),
                                                    toQString(title(EffectKind::rgbGlitch))}))
        << "a search opens the categories";
    h.catalog().setFilter(EffectLibraryFilter::recommended);
    h.settle();
    EXPECT_EQ(h.catalog().query(), "glitch") << "the query stays";
    // The recommended page holds recipes only, so the plain effect drops out of the three matches.
    EXPECT_EQ(h.shownItems().size(), 2u);

    h.catalog().setQuery("");
    h.catalog().setFilter(EffectLibraryFilter::all);
    h.settle();
    EXPECT_EQ(h.shownItems().size(), 9u) << "presets shown, every category closed";
    EXPECT_NE(h.find<QToolButton>(QStringLiteral("합성 효과")), nullptr);
    // Opening one category adds its two effects to the nine presets, which makes eleven.
    h.catalog().toggleCategory("합성");
    h.settle();
    EXPECT_EQ(h.shownItems().size(), 11u) << "chroma key and neon";

    h.catalog().setQuery("zzzz");
    h.settle();
    EXPECT_EQ(h.emptyMessage(), QStringLiteral("검색 결과 없음"));
    // The query is emptied first, so that the message below is the one for an empty list and not
    // for a search without results.
    h.catalog().setQuery("");
    h.catalog().setFilter(EffectLibraryFilter::favorites);
    h.settle();
    EXPECT_EQ(h.emptyMessage(), QStringLiteral("즐겨찾기 없음"));
    h.catalog().setFilter(EffectLibraryFilter::recent);
    h.settle();
    EXPECT_EQ(h.emptyMessage(), QStringLiteral("최근 사용 없음"));
}

TEST(EffectCatalogPanel, ATileAppliesToTheTargetItWasBuiltForAndStarsMarkFavourites) {
    CatalogHarness h;
    h.openCatalog(videoProject());
    h.store->selectedClip = h.store->project->clips[0].id;
    h.settle();
    // Records the target while the first clip is selected; the same value is used again below,
    // after the selection has moved.
    const EffectPanelTarget built = currentEffectPanelTarget(*h.store);
    const std::optional<Uuid> added = h.catalog().apply(EffectRecipe::neonBlue, built);
    ASSERT_TRUE(added);
    // The callback gets the same id that apply() returns.
    EXPECT_EQ(h.applied, std::vector<Uuid>{*added});
    EXPECT_EQ(h.store->targetEffects().back().kind, EffectKind::neonLine);
    // Recent entries are text ids: the prefix recipe: and the recipe's raw name, newest at the
    // front.
    EXPECT_EQ(h.catalog().preferences().recentIDs.front(), "recipe:neonBlue") << "the store records the use";

    h.store->selectedClip = h.store->project->clips[1].id;
    // A refusal returns no id and does not call the callback, so the count stays at one.
    EXPECT_FALSE(h.catalog().apply(EffectKind::sepia, built)) << "built for another clip";
    EXPECT_EQ(h.applied.size(), 1u);

    // Plain effects and recipes share one list of favourites.
    h.catalog().toggleFavorite(EffectKind::sepia);
    h.catalog().toggleFavorite(EffectRecipe::warmBeam);
    h.catalog().setFilter(EffectLibraryFilter::favorites);
    h.settle();
    EXPECT_EQ(h.shownItems(), (std::vector<QString>{toQString(title(EffectKind::sepia)), titleOf(EffectRecipe::warmBeam)}));
    EXPECT_NE(h.find<QToolButton>(toQString(title(EffectKind::sepia)) + QStringLiteral(" 즐겨찾기 해제")), nullptr);

    // A click on a face applies through the same steps.
    h.catalog().setFilter(EffectLibraryFilter::favorites);
    h.settle();
    // The loop stops right after the click, because applying can rebuild the tiles that the
    // collected list points to.
    for (auto* w : descendantsOfType<EffectDragSourceView>(h.panel.get()))
        if (w->configuration().title == toQString(title(EffectKind::sepia)) && w->isVisibleTo(h.panel.get())) {
            QTest::mouseClick(w, Qt::LeftButton);
            break;
        }
    h.settle();
    EXPECT_EQ(h.store->targetEffects().back().kind, EffectKind::sepia);
    // The neon and this sepia; the refused try in between left no trace.
    EXPECT_EQ(h.applied.size(), 2u);
}

TEST(EffectLibraryPanel, PagesLiveInTheStoreAndTheColourPageOpensTheInspector) {
    PanelHarness h;
    h.open(videoProject(), "효과", [](std::shared_ptr<StudioStore> s) { return new EffectLibraryPanel(s); });
    QApplication::processEvents();
    auto& library = *static_cast<EffectLibraryPanel*>(h.panel.get());
    EXPECT_EQ(library.shownPage(), "효과");
    EXPECT_NE(descendantOfType<EffectCatalogPanel>(h.panel.get()), nullptr);

    // Written straight to the store, past choosePage(). shownPage() falls back to the catalogue
    // without correcting the stored text.
    h.store->effectLibraryPage = std::string("없는 페이지");
    EXPECT_EQ(library.shownPage(), "효과") << "an unknown stored page shows the catalogue";
    library.choosePage("없는 페이지");
    EXPECT_EQ(*h.store->effectLibraryPage, "없는 페이지") << "a title that is no page is ignored";

    // Choosing the colour page writes two store values: the library's own page and the inspector's
    // tab.
    library.choosePage("색상");
    QApplication::processEvents();
    EXPECT_EQ(*h.store->effectLibraryPage, "색상");
    EXPECT_EQ(*h.store->inspectorTab, "색상");
    EXPECT_TRUE(showsButton(h, QStringLiteral("색상 조정…")));

    library.choosePage("자막");
    QApplication::processEvents();
    EXPECT_EQ(library.shownPage(), "자막");
    // The project has only its movie and photo clips, so the page offers to add a first caption.
    EXPECT_TRUE(showsButton(h, QStringLiteral("자막 추가"))) << "no caption clip yet";
}

}  // namespace
}  // namespace kavri::test
