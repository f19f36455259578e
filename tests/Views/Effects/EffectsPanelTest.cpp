/*
 * Tests the effects panel: the rows of applied effects, their menus, the search, the parameter
 * controls and the page it opens on. EffectsHarness opens the panel on a project, selects a target
 * and finds widgets by accessible name, object name, text or dynamic type. A typical test changes
 * the store or triggers a widget, lets events run so that the panel catches up, then looks widgets
 * up again and compares them with the store. Row names contain the row's number, so moving, adding
 * or removing an effect changes the names that later lookups need.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "App/CreativePanelHeaderView.hpp"
#include "Views/Effects/EffectParameterControlsView.hpp"
#include "Views/Effects/EffectsPanel.hpp"
#include "Views/InspectorRows/ClipGeometryEffectControlsView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri::test {
namespace {

// The first visible widget of a type below `root`, by dynamic type: these views declare no
// meta-object of their own, so findChild would take any widget for them.
template <class W>
W* shownWidget(QWidget* root) {
    // Tests visibility relative to `root`, so a widget counts as shown when nothing between it and
    // `root` is hidden, even if the window itself is not on screen. `root` is not among the
    // candidates.
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<W*>(w); found && w->isVisibleTo(root)) return found;
    return nullptr;
}

// Builds the accessible name of a row's widget from its 1-based number, the title of the effect
// and a suffix for the part: " 설정" for the fold button, " 사용" for the check box, " 작업" for the
// menu button. Row 2 with " 설정" gives "2. ", then the title, then " 설정".
QString titled(std::size_t number, EffectKind kind, const char* suffix) {
    return QString::number(number) + QStringLiteral(". ") + toQString(title(kind)) + QString::fromUtf8(suffix);
}

// The effects panel over the video project's picture clip (or a photo project's first layer).
struct EffectsHarness : PanelHarness {
    // Passes a factory to open(), so the panel under test is the bare EffectsPanel. The last test
    // in the file calls open() without one to get the inspector around it.
    void openPanel(StudioProject project) {
        open(std::move(project), "효과", [](std::shared_ptr<StudioStore> s) { return new EffectsPanel(s); });
        QApplication::processEvents();
    }
    // What counts as a target depends on the workspace: a clip where there is a timeline, a layer
    // elsewhere. The events run afterwards let the panel take up the new target before a test
    // looks at it.
    void selectFirst() {
        if (usesTimeline(store->project->workspace)) store->selectedClip = store->project->clips[0].id;
        else store->selectedLayer = store->project->layers[0].id;
        QApplication::processEvents();
    }
    // The cast holds only after openPanel(). After a plain open() the root is the inspector, so
    // use shownWidget there.
    EffectsPanel& effectsPanel() const { return *static_cast<EffectsPanel*>(panel.get()); }
    // Lists the kinds in the order the store keeps them, which lets a test compare order and
    // content in one go.
    std::vector<EffectKind> kinds() const {
        std::vector<EffectKind> list;
        for (const EditorEffect& e : store->targetEffects()) list.push_back(e.kind);
        return list;
    }
    // Matches the whole text exactly, in labels first and then in buttons of any type. Hidden
    // widgets are passed over, so text left on a page that is not showing does not count.
    bool showsText(const QString& text) const {
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(panel.get())) return true;
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
            if (button->text() == text && button->isVisibleTo(panel.get())) return true;
        return false;
    }
    // Gives null when no such button is found, and also when the button has no menu.
    QMenu* menuOf(const QString& accessibleName) const {
        auto* button = find<QToolButton>(accessibleName);
        return button ? button->menu() : nullptr;
    }
    QAction* item(QMenu* menu, const char* text) const {
        // A missing menu throws, which GoogleTest reports as a failure of the test. A missing
        // entry gives nullptr instead, so the two cases stay distinct.
        if (!menu) throw std::runtime_error("no such menu");
        for (QAction* action : menu->actions())
            if (action->text() == QString::fromUtf8(text)) return action;
        return nullptr;
    }
    // Looks the menu up by name on each call, since an earlier action may have renumbered the
    // rows. Running events at the end brings the rows up to date for the next lookup.
    void choose(const QString& menuName, const char* text) {
        QMenu* menu = menuOf(menuName);
        // A failed ASSERT ends choose() but not the test that called it.
        ASSERT_NE(menu, nullptr) << menuName.toStdString();
        QAction* action = item(menu, text);
        ASSERT_NE(action, nullptr) << text;
        action->trigger();
        QApplication::processEvents();
    }
    // Null while no row is unfolded, which the tests use as the sign of a folded list.
    EffectParameterControlsView* controls() const { return shownWidget<EffectParameterControlsView>(panel.get()); }
};

TEST(EffectsPanel, WithoutATargetItOffersToFindEffects) {
    EffectsHarness h;
    h.openPanel(videoProject());
    EXPECT_TRUE(h.showsText(QStringLiteral("선택 없음")));
    EXPECT_TRUE(h.showsText(QStringLiteral("적용된 효과 없음")));
    // The button is found by its visible text here, whereas find() goes by accessible name.
    for (QPushButton* b : h.panel->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("효과 찾기")) b->click();
    EXPECT_TRUE(h.store->isCreativePanelVisible(CreativePanelKind::effectLibrary))
        << "the video workspace opens the effect library";

    EffectsHarness photo;
    photo.openPanel(photoProject(Workspace::image));
    EXPECT_TRUE(photo.showsText(QStringLiteral("선택 없음")));
    EXPECT_NE(photo.panel->findChild<QWidget*>(QStringLiteral("effectCatalogPage")), nullptr)
        << "the photo workspaces start on the catalogue page";
}

TEST(EffectsPanel, AClipWithoutEffectsShowsTheSummaryAndTheGeometry) {
    EffectsHarness h;
    h.openPanel(videoProject());
    h.selectFirst();
    EXPECT_TRUE(h.showsText(QStringLiteral("인터뷰")));
    // The summary counts enabled effects against all of them: 0/0 here, and in a later test 2/2
    // becomes 1/2 once one of two is switched off.
    EXPECT_TRUE(h.showsText(QStringLiteral("0/0")));
    EXPECT_TRUE(h.showsText(QStringLiteral("효과 추가…")));
    EXPECT_EQ(h.find<QLineEdit>(QStringLiteral("적용 효과 검색")), nullptr);
    EXPECT_NE(shownWidget<ClipGeometryEffectControlsView>(h.panel.get()), nullptr);
}

// A clip named by a long sentence (a caption's) keeps the panel at its default width: the name
// wraps instead of running past the window's edge.
TEST(EffectsPanel, ALongTargetNameWrapsWithinThePanel) {
    EffectsHarness h;
    StudioProject project = videoProject();
    // Renames the clip in a plain vector copy, which is then assigned back to the project as a
    // whole.
    std::vector<TimelineClip> clips = project.clips.toVector();
    clips[0].name = Text("자막이 아주 길어서 목록에서 두 줄을 넘기면 끝이 말줄임표로 잘려 보여야 합니다");
    project.clips = clips;
    h.openPanel(project);
    h.selectFirst();
    auto* target = h.panel->findChild<QLabel*>(QStringLiteral("effectTarget"));
    ASSERT_NE(target, nullptr);
    // The label keeps the full name as its text; any shortening is a matter of display.
    EXPECT_EQ(target->text(), toQString(project.clips[0].name.str()));
    // The minimum width hint is what could force the panel wider, so it is checked instead of the
    // current width.
    EXPECT_LE(h.panel->minimumSizeHint().width(), 300);
}

TEST(EffectsPanel, RowsShowTheTargetsEffectsAndTheAddedOneUnfolds) {
    EffectsHarness h;
    h.openPanel(videoProject());
    h.selectFirst();
    h.store->addEffect(EffectKind::sepia);
    h.store->addEffect(EffectKind::gaussianBlur);
    QApplication::processEvents();
    EXPECT_TRUE(h.showsText(QStringLiteral("2/2")));
    ASSERT_NE(h.find<QPushButton>(titled(1, EffectKind::sepia, " 설정")), nullptr);
    auto* blur = h.find<QPushButton>(titled(2, EffectKind::gaussianBlur, " 설정"));
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->accessibleDescription(), QStringLiteral("펼쳐짐")) << "the added effect is current and unfolded";
    ASSERT_NE(h.controls(), nullptr);
    EXPECT_EQ(h.controls()->accessibleName(), QStringLiteral("선택한 효과: ") + toQString(title(EffectKind::gaussianBlur)));

    blur->click();
    QApplication::processEvents();
    // Looks the button up again after events have run, since the row may have been built anew and
    // the old pointer must not be relied on.
    blur = h.find<QPushButton>(titled(2, EffectKind::gaussianBlur, " 설정"));
    EXPECT_EQ(blur->accessibleDescription(), QStringLiteral("접힘")) << "a click folds the unfolded row";
    EXPECT_EQ(h.controls(), nullptr);
    // Being current and being unfolded are separate states. Folding the row closes its controls
    // but leaves the store's selected effect alone.
    EXPECT_EQ(*h.store->selectedEffectControlID, std::optional<Uuid>(h.store->targetEffects()[1].id)) << "it stays current";
    h.find<QPushButton>(titled(1, EffectKind::sepia, " 설정"))->click();
    QApplication::processEvents();
    EXPECT_EQ(h.find<QPushButton>(titled(1, EffectKind::sepia, " 설정"))->accessibleDescription(), QStringLiteral("펼쳐짐"));

    const std::size_t steps = h.undoCount();
    h.find<QCheckBox>(titled(1, EffectKind::sepia, " 사용"))->click();
    QApplication::processEvents();
    // The check box changes the flag in the store and counts as one undo step.
    EXPECT_FALSE(h.store->targetEffects()[0].isEnabled);
    EXPECT_EQ(h.undoCount(), steps + 1);
    EXPECT_TRUE(h.showsText(QStringLiteral("1/2")));
    // Sepia was unfolded above and stays so when switched off: its controls remain on show but
    // cannot be used.
    ASSERT_NE(h.controls(), nullptr);
    EXPECT_FALSE(h.controls()->isEnabled()) << "a switched-off effect's controls are inactive";
}

TEST(EffectsPanel, TheEffectMenuMovesCopiesDuplicatesResetsAndRemoves) {
    EffectsHarness h;
    h.openPanel(videoProject());
    h.selectFirst();
    for (EffectKind k : {EffectKind::sepia, EffectKind::bloom, EffectKind::vignette}) h.store->addEffect(k);
    QApplication::processEvents();
    const QString first = titled(1, EffectKind::sepia, " 작업"), last = titled(3, EffectKind::vignette, " 작업");
    // The first effect cannot be applied earlier nor the last one later, so those entries are off
    // at the ends of the list.
    EXPECT_FALSE(h.item(h.menuOf(first), "먼저 적용")->isEnabled());
    EXPECT_TRUE(h.item(h.menuOf(first), "나중에 적용")->isEnabled());
    EXPECT_FALSE(h.item(h.menuOf(last), "나중에 적용")->isEnabled());
    EXPECT_FALSE(h.item(h.menuOf(first), "효과 붙여넣기")->isEnabled()) << "nothing copied yet";

    // Moves sepia from place 1 to 2, and bloom takes its place. The names built above are out of
    // date from here on, which is why the calls below build new ones.
    h.choose(first, "나중에 적용");
    EXPECT_EQ(h.kinds(), (std::vector<EffectKind>{EffectKind::bloom, EffectKind::sepia, EffectKind::vignette}));
    h.choose(titled(1, EffectKind::bloom, " 작업"), "복제");
    // The copy goes directly after its original and not to the end, which pushes sepia to row 3
    // and vignette to row 4.
    EXPECT_EQ(h.kinds(), (std::vector<EffectKind>{EffectKind::bloom, EffectKind::bloom, EffectKind::sepia, EffectKind::vignette}));
    EXPECT_EQ(*h.store->selectedEffectControlID, std::optional<Uuid>(h.store->targetEffects()[1].id)) << "the copy is selected";
    EXPECT_EQ(h.find<QPushButton>(titled(2, EffectKind::bloom, " 설정"))->accessibleDescription(), QStringLiteral("펼쳐짐"));
    EXPECT_NE(h.find<QPushButton>(titled(4, EffectKind::vignette, " 설정")), nullptr) << "the rows renumber";

    h.choose(titled(4, EffectKind::vignette, " 작업"), "효과 복사");
    EXPECT_TRUE(h.item(h.menuOf(titled(1, EffectKind::bloom, " 작업")), "효과 붙여넣기")->isEnabled());
    // This is the panel's own menu, not that of a row. Pasting from it appends: four effects
    // become five, with the vignette at index 4.
    h.choose(QStringLiteral("효과 작업"), "효과 붙여넣기");
    // Has to be an ASSERT, because back() and index 4 below need the fifth effect to exist.
    ASSERT_EQ(h.kinds().size(), 5u);
    EXPECT_EQ(h.kinds().back(), EffectKind::vignette);
    EXPECT_EQ(*h.store->selectedEffectControlID, std::optional<Uuid>(h.store->targetEffects()[4].id));

    // Moves the amount to 0.2 first, so that the reset has something to undo. The expected value
    // comes from a freshly made sepia effect and not from a number written here.
    h.store->setEffectParameter(EffectParameterID::amount, h.store->targetEffects()[2].id, 0.2);
    h.choose(titled(3, EffectKind::sepia, " 작업"), "초기화");
    EXPECT_EQ(h.store->targetEffects()[2].amount, EditorEffect(EffectKind::sepia).amount);
    // Counted after the reset, so the check below covers the removal alone.
    const std::size_t steps = h.undoCount();
    h.choose(titled(3, EffectKind::sepia, " 작업"), "삭제");
    EXPECT_EQ(h.kinds().size(), 4u);
    EXPECT_EQ(h.undoCount(), steps + 1);

    h.store->isBusy = true;
    QApplication::processEvents();
    QMenu* busy = h.menuOf(titled(1, EffectKind::bloom, " 작업"));
    // Copying leaves the project as it is and stays available while the store is busy; the entries
    // that would change the effects are off.
    EXPECT_TRUE(h.item(busy, "효과 복사")->isEnabled());
    for (const char* text : {"효과 붙여넣기", "복제", "초기화", "삭제"}) EXPECT_FALSE(h.item(busy, text)->isEnabled()) << text;
}

TEST(EffectsPanel, AMenuLeftOpenForAnotherClipDoesNothing) {
    EffectsHarness h;
    StudioProject p = videoProject();
    MediaAsset movie = assetOf(MediaKind::video, "c.mov");
    p.assets.push_back(movie);
    TimelineClip other;
    other.assetID = movie.id;
    other.duration = 3;
    // The project gets a copy of `other`, which keeps the same id, so other.id can still be used
    // to select the clip below.
    p.clips.push_back(other);
    h.openPanel(p);
    h.selectFirst();
    h.store->addEffect(EffectKind::sepia);
    QApplication::processEvents();
    QMenu* menu = h.menuOf(titled(1, EffectKind::sepia, " 작업"));
    ASSERT_NE(menu, nullptr);
    // Keeps the action of the first clip's menu, as if that menu were still open when the
    // selection changes. No events are run before it is triggered.
    QAction* remove = h.item(menu, "삭제");
    h.store->selectedClip = other.id;
    // The other clip gets an effect of its own. An action that removed by row number or from the
    // current target would then have something to delete and the test would notice.
    h.store->addEffect(EffectKind::bloom);
    // Taken after the bloom was added. Comparing whole projects covers both clips, so a removal
    // from either one would show.
    const StudioProject before = *h.store->project;
    remove->trigger();
    EXPECT_EQ(*h.store->project, before);
}

TEST(EffectsPanel, FindingEffectsFirstCommitsANumberBeingTypedInAnotherPanel) {
    EffectsHarness h;
    h.openPanel(videoProject());
    h.selectFirst();
    // A separate top-level window stands for the other panel, so the field with focus is not a
    // child of the effects panel.
    QWidget other;
    auto* field = new QLineEdit(&other);
    int committed = 0;
    // QLineEdit emits editingFinished when it loses focus as well as on Return, which makes it the
    // signal that a typed value has been committed.
    QObject::connect(field, &QLineEdit::editingFinished, [&] { ++committed; });
    other.show();
    // A widget has keyboard focus only in the active window, so the window has to be activated
    // before setFocus() and the hasFocus() check.
    QApplication::setActiveWindow(&other);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("12"));
    ASSERT_TRUE(field->hasFocus());
    h.effectsPanel().findEffects();
    QApplication::processEvents();
    EXPECT_FALSE(field->hasFocus());
    // Exactly one: taking the focus away must commit the number, and must not do it twice.
    EXPECT_EQ(committed, 1) << "the other panel's field committed its number";
}

TEST(EffectsPanel, TheSearchFiltersRowsAndKeepsTheirNumbers) {
    EffectsHarness h;
    h.openPanel(videoProject());
    h.selectFirst();
    for (EffectKind k : {EffectKind::sepia, EffectKind::bloom, EffectKind::gaussianBlur, EffectKind::invert})
        h.store->addEffect(k);
    QApplication::processEvents();
    EXPECT_EQ(h.find<QLineEdit>(QStringLiteral("적용 효과 검색")), nullptr) << "hidden with four effects";
    // The fifth effect brings the search field up; with four it is still absent.
    h.store->addEffect(EffectKind::directionalBlur);
    QApplication::processEvents();
    auto* search = h.find<QLineEdit>(QStringLiteral("적용 효과 검색"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("blur"));
    QApplication::processEvents();
    // "blur" matches the kinds at places 3 and 5. Their rows keep those numbers instead of
    // becoming 1 and 2, so a number still tells the place in the full list.
    EXPECT_EQ(h.find<QPushButton>(titled(1, EffectKind::sepia, " 설정")), nullptr);
    EXPECT_NE(h.find<QPushButton>(titled(3, EffectKind::gaussianBlur, " 설정")), nullptr);
    EXPECT_NE(h.find<QPushButton>(titled(5, EffectKind::directionalBlur, " 설정")), nullptr);
    // Fetches the field again, because the rows changed while it was being typed in; text and
    // field both have to survive that.
    EXPECT_EQ(h.find<QLineEdit>(QStringLiteral("적용 효과 검색"))->text(), QStringLiteral("blur")) << "typing keeps going";

    // Sets the query directly. None of the five effects matches it, so the empty result and its
    // message appear.
    h.effectsPanel().setAppliedQuery("sparkles");
    QApplication::processEvents();
    EXPECT_TRUE(h.showsText(QStringLiteral("검색 결과 없음")));
    auto* clear = h.find<QToolButton>(QStringLiteral("적용 효과 검색 지우기"));
    ASSERT_NE(clear, nullptr);
    // Clearing the search brings back rows the query had hidden, such as the first one.
    clear->click();
    QApplication::processEvents();
    EXPECT_NE(h.find<QPushButton>(titled(1, EffectKind::sepia, " 설정")), nullptr);
}

TEST(EffectsPanel, ParameterControlsWriteTheStoreAndADragIsOneStep) {
    EffectsHarness h;
    h.openPanel(videoProject());
    h.selectFirst();
    h.store->addEffect(EffectKind::gaussianBlur);
    QApplication::processEvents();
    // Title, id and limits are read from the parameter table, so the test does not repeat the
    // limits as numbers.
    const EffectParameter& radius = parameters(EffectKind::gaussianBlur)[0];
    const QString name = toQString(radius.title);
    const std::size_t steps = h.undoCount();
    h.type(name, QStringLiteral("100000"));
    // The typed 100000 ends up as the upper limit, and the correction belongs to the same undo
    // step as the entry.
    EXPECT_DOUBLE_EQ(h.store->targetEffects()[0].value(radius.id), radius.range.upperBound) << "the store clamps";
    EXPECT_EQ(h.undoCount(), steps + 1);

    const double low = radius.range.lowerBound, span = radius.range.upperBound - low;
    // Drags through 20, 40 and 60 percent of the range. The three moves must leave the last value
    // and add a single step.
    h.drag(name, {low + span * 0.2, low + span * 0.4, low + span * 0.6});
    // The slider turns pointer positions into values, so the result is compared with a tolerance
    // of 2 percent of the range.
    EXPECT_NEAR(h.store->targetEffects()[0].value(radius.id), low + span * 0.6, span * 0.02);
    EXPECT_EQ(h.undoCount(), steps + 2) << "the whole drag is one step";
    EXPECT_FALSE(h.store->editing);
    h.store->applyUndoRedo(false);
    // One undo goes back past the whole drag to the clamped value typed before it, not to an
    // intermediate position.
    EXPECT_DOUBLE_EQ(h.store->targetEffects()[0].value(radius.id), radius.range.upperBound);
}

TEST(EffectsPanel, ChangingTheClipMidDragClosesTheDragAsOneStep) {
    EffectsHarness h;
    StudioProject p = videoProject();
    p.clips.mutableAt(1).assetID = p.assets[0].id;  // a second picture clip
    h.openPanel(p);
    h.selectFirst();
    h.store->addEffect(EffectKind::gaussianBlur);
    QApplication::processEvents();
    const std::size_t steps = h.undoCount();
    const EffectParameter& radius = parameters(EffectKind::gaussianBlur)[0];
    // The slider may be destroyed when the selection changes. A QPointer becomes null in that
    // case, and the checks before the later mouse events depend on it.
    QPointer<ContinuousSlider> slider = h.find<ContinuousSlider>(toQString(radius.title));
    ASSERT_NE(slider, nullptr);
    sliderPointer(slider, QEvent::MouseButtonPress, slider->thumbCentre());
    // Moves to 10 without a release, so the gesture is still open when the clip changes.
    sliderPointer(slider, QEvent::MouseMove, sliderPosition(*slider, 10));
    ASSERT_TRUE(h.store->editing);
    h.store->selectedClip = h.store->project->clips[1].id;
    QApplication::processEvents();
    EXPECT_FALSE(h.store->editing) << "no gesture is left open";
    // The unfinished drag is closed as one step with the value it had reached, neither dropped nor
    // left to merge with later edits.
    EXPECT_EQ(h.undoCount(), steps + 1);
    // If the slider survived, it gets the rest of the gesture: a move to 15 and the release.
    // Neither may write a value or add a step.
    if (slider) sliderPointer(slider, QEvent::MouseMove, sliderPosition(*slider, 15));
    if (slider) sliderPointer(slider, QEvent::MouseButtonRelease, sliderPosition(*slider, 15));
    // Reads the first clip directly, because targetEffects() now follows the second one. The value
    // must still be near 10, not 15.
    EXPECT_NEAR(h.store->project->clips[0].effects->front().value(radius.id), 10, 0.5) << "the rest of the drag writes nothing";
    EXPECT_EQ(h.undoCount(), steps + 1);
}

TEST(EffectsPanel, EachKindShowsItsParametersDirectlyOrInTheFoldedGroup) {
    using P = EffectParameterID;
    // One row of the table: the parameters visible at once, the title of the folded group and the
    // parameters inside it. An empty list means there are none to check.
    struct Case {
        EffectKind kind;
        std::vector<P> direct;
        const char* group;  // nullptr: none
        std::vector<P> grouped;
    };
    const std::vector<Case> cases{
        {EffectKind::chromaKey, {P::keyTolerance, P::keySoftness, P::keyDespill}, nullptr, {}},
        {EffectKind::filmGrain, {P::grainAmount, P::grainSize, P::grainColor}, "세부 조절",
         {P::grainShadows, P::grainMidtones, P::grainHighlights, P::seed}},
        {EffectKind::cornerPin, {}, "좌표",
         {P::cornerTLX, P::cornerTLY, P::cornerTRX, P::cornerTRY, P::cornerBRX, P::cornerBRY, P::cornerBLX, P::cornerBLY}},
        {EffectKind::horizontalFlip, {}, nullptr, {}},
        {EffectKind::gaussianBlur, {P::radius}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.kind)));
        // A new harness for each kind keeps its effect the only one on the clip, so controls()
        // cannot find those of an earlier case.
        EffectsHarness h;
        h.openPanel(videoProject());
        h.selectFirst();
        h.store->addEffect(c.kind);
        QApplication::processEvents();
        EffectParameterControlsView* controls = h.controls();
        // Holds for a horizontal flip too: a kind without parameters still gets a controls widget.
        ASSERT_NE(controls, nullptr);
        // Finds a parameter's box by object name, which is the text form of its id. The answer is
        // false both when the box is missing and when it is hidden inside a folded group.
        auto shown = [&](P id) {
            auto* box = controls->findChild<QWidget*>(toQString(toString(id)));
            return box && box->isVisibleTo(controls);
        };
        for (P id : c.direct) EXPECT_TRUE(shown(id)) << toString(id);
        for (P id : c.grouped) EXPECT_FALSE(shown(id)) << toString(id) << " is folded away";
        // The VFX block's own groups (a chroma key's "매트 정리") are not the parameter group.
        QToolButton* disclosure = nullptr;
        for (auto* button : controls->findChildren<QToolButton*>(QStringLiteral("groupDisclosure")))
            if (!controls->vfxControls() || !controls->vfxControls()->isAncestorOf(button)) disclosure = button;
        // The parameter group must exist exactly when the case names one, so an unexpected group
        // fails as well as a missing one.
        ASSERT_EQ(disclosure != nullptr, c.group != nullptr);
        if (!disclosure) continue;
        EXPECT_EQ(disclosure->text(), QString::fromUtf8(c.group));
        disclosure->click();
        // The boxes that counted as hidden before the click have to be visible now, which shows
        // that the group really holds them.
        for (P id : c.grouped) EXPECT_TRUE(shown(id)) << toString(id);
        for (P id : {P::keyDensity, P::keyChoke}) EXPECT_FALSE(shown(id)) << "matte parameters live elsewhere";
    }
}

TEST(EffectsPanel, CropControlsCarryTheCropHelp) {
    EffectsHarness h;
    h.openPanel(photoProject(Workspace::image));
    h.selectFirst();
    h.store->addEffect(EffectKind::crop);
    QApplication::processEvents();
    EXPECT_EQ(*h.store->effectsPage, "컨트롤") << "an added effect shows the controls page";
    ASSERT_NE(h.controls(), nullptr);
    // Found by object name, like the boxes in the test above.
    auto* left = h.controls()->findChild<QWidget*>(QStringLiteral("cropLeft"));
    ASSERT_NE(left, nullptr);
    // Compares only the beginning, so the rest of the help text can change without touching this
    // test.
    EXPECT_TRUE(left->toolTip().startsWith(QStringLiteral("원본 크기를 유지하고")));
}

TEST(EffectsPanel, ChangingTheTargetClearsTheSearchAndPicksThePage) {
    EffectsHarness h;
    h.openPanel(photoProject(Workspace::image));
    h.selectFirst();
    EXPECT_EQ(*h.store->effectsPage, "효과") << "a layer without effects opens on the catalogue";
    // Adding an effect switches to the controls page, so the return to the catalogue further down
    // is a real change.
    h.store->addEffect(EffectKind::sepia);
    h.effectsPanel().setAppliedQuery("sepia");
    h.store->selectedLayer = h.store->project->layers[1].id;
    QApplication::processEvents();
    // The query belonged to the first layer's list; kept, it could hide rows of the next target.
    EXPECT_EQ(h.effectsPanel().appliedQuery(), "");
    // The second layer has no effects, so the page goes back to the catalogue. The first one still
    // has its sepia, and selecting it again opens the controls.
    EXPECT_EQ(*h.store->effectsPage, "효과");
    h.store->selectedLayer = h.store->project->layers[0].id;
    QApplication::processEvents();
    EXPECT_EQ(*h.store->effectsPage, "컨트롤");
    EXPECT_TRUE(h.showsText(QStringLiteral("배경")));
}

TEST(EffectsPanel, TheInspectorAndTheCreativePanelHostShowIt) {
    EffectsHarness photo;
    // Opened without a factory: the root is the inspector here, so the panel inside it is found
    // with shownWidget and not through effectsPanel().
    photo.open(photoProject(Workspace::image), "효과");
    QApplication::processEvents();
    EXPECT_NE(shownWidget<EffectsPanel>(photo.panel.get()), nullptr) << "the photo inspector's effects tool";

    photo.selectFirst();
    EXPECT_EQ(*photo.store->effectsPage, "효과");
    // The effect is added through the store, not the panel, and the page still has to change.
    photo.store->addEffect(EffectKind::sepia);
    QApplication::processEvents();
    EXPECT_EQ(*photo.store->effectsPage, "컨트롤");
    EXPECT_NE(photo.find<QPushButton>(titled(1, EffectKind::sepia, " 설정")), nullptr);
    photo.store->selectedLayer = photo.store->project->layers[1].id;
    QApplication::processEvents();
    EXPECT_EQ(*photo.store->effectsPage, "효과") << "the inspector's panel follows the layer too";

    EffectsHarness video;
    video.open(videoProject(), "효과");
    // A clip is selected so that the inspector has sections to show; the two checks below would
    // prove little without a target.
    video.selectFirst();
    EXPECT_EQ(shownWidget<EffectsPanel>(video.panel.get()), nullptr) << "the video inspector shows the clip's sections";
    EXPECT_EQ(shownWidget<ClipGeometryEffectControlsView>(video.panel.get()), nullptr) << "the geometry moved to the panel";

    EXPECT_TRUE(hasCreativePanelBody(CreativePanelKind::effects));
    // Created without a parent, so the unique_ptr owns it. It is declared after `video` and
    // therefore destroyed before the harness whose store it was given.
    std::unique_ptr<QWidget> body(makeCreativePanelBody(video.store, CreativePanelKind::effects, nullptr));
    EXPECT_NE(dynamic_cast<EffectsPanel*>(body.get()), nullptr) << "the effects creative panel";
}

}  // namespace
}  // namespace kavri::test
