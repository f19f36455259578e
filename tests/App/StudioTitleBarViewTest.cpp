/*
 * Sends key and mouse events to the title bar and checks its tie to the store in both directions:
 * typing in the name field edits the project, and changes in the store show in the widgets. Each
 * test builds a fresh TitleBar fixture, which starts in the editor with a project named "Demo" and
 * the cursor after its last letter. The effects are read back from the store as the project, its
 * modified date, the dirty flag and the undo history. Requests for file panels and reveals end up
 * in the harness, which records them for the tests to read.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "App/StudioTitleBarView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "WidgetHarness.hpp"

namespace kavri::test {
namespace {

// The harness is declared before the bar because the bar is built from its store, and members are
// destroyed in reverse order, so the store's owner outlives the widget.
struct TitleBar {
    ViewHarness h;
    StudioTitleBarView bar{h.store};

    TitleBar() {
        // The bar already exists here, so it has to pick the new name up from the store. Setting
        // the project this way adds no undo step and leaves it not dirty; the counts in the tests
        // start from that.
        StudioProject project = *h.store->project;
        project.name = "Demo";
        h.store->project = project;
        // The name field is hidden on the home screen, so the editor must be showing before the
        // field can take keys.
        h.store->showingHome = false;
        bar.resize(1200, 44);
        bar.show();
        bar.nameField()->setFocus();
        // Moves the cursor to the end without selecting, so that typing "A" gives "DemoA" and does
        // not replace or precede the name.
        bar.nameField()->end(false);
    }
    // Undo history is kept per workspace, so this counts the steps of the project's current one. A
    // workspace without an entry has recorded nothing and counts as 0; find() keeps the lookup
    // from adding an entry.
    std::size_t undoSteps() const {
        auto it = h.store->workspaceHistory.undo.find(h.store->project->workspace);
        return it == h.store->workspaceHistory.undo.end() ? 0 : it->second.size();
    }
};

TEST(StudioTitleBarView, EachTypedCharacterIsOneDocumentEditAndUndoRestoresTheName) {
    TitleBar t;
    Date before = t.h.store->project->modified;
    EXPECT_FALSE(t.bar.unsavedMark()->isVisible());
    QTest::keyClicks(t.bar.nameField(), QStringLiteral("A"));
    EXPECT_EQ(t.h.store->project->name, "DemoA");
    EXPECT_NE(t.h.store->project->modified, before);
    EXPECT_TRUE(*t.h.store->isDirty);
    EXPECT_TRUE(t.bar.unsavedMark()->isVisible());
    EXPECT_EQ(t.bar.unsavedMark()->accessibleName(), QStringLiteral("저장되지 않은 변경"));
    EXPECT_EQ(t.undoSteps(), 1u);

    // Keys sent in one call are still not merged: one step from before plus "b" and "c" makes
    // three.
    QTest::keyClicks(t.bar.nameField(), QStringLiteral("bc"));
    EXPECT_EQ(t.undoSteps(), 3u);
    // Passing false to applyUndoRedo undoes. From "DemoAbc", three calls walk back one letter at a
    // time, and the field must follow each time although nobody types in it.
    for (const char* name : {"DemoAb", "DemoA", "Demo"}) {
        t.h.store->applyUndoRedo(false);
        EXPECT_EQ(t.h.store->project->name, name);
        EXPECT_EQ(t.bar.nameField()->text().toStdString(), name);  // a rename from elsewhere shows at once
    }
}

TEST(StudioTitleBarView, RefusesAnEmptyNameAndShowsTheNameAgainWhenEditingEnds) {
    TitleBar t;
    for (int i = 0; i < 4; ++i) QTest::keyClick(t.bar.nameField(), Qt::Key_Backspace);
    EXPECT_EQ(t.bar.nameField()->text(), QString());
    EXPECT_EQ(t.h.store->project->name, "D");  // "Dem", "De", "D" were taken; "" was not
    // A name of blanks counts as empty: the field now holds two spaces and the project keeps "D".
    QTest::keyClicks(t.bar.nameField(), QStringLiteral("  "));
    EXPECT_EQ(t.h.store->project->name, "D");
    // clear() changes the text from code, which does not emit textEdited, so the field is empty
    // without any edit having been offered to the project. Return then makes the field fall back
    // to the project's name.
    t.bar.nameField()->clear();
    QTest::keyClick(t.bar.nameField(), Qt::Key_Return);  // editing ends
    EXPECT_EQ(t.bar.nameField()->text(), QStringLiteral("D"));
}

TEST(StudioTitleBarView, TheSameNameAgainChangesNothing) {
    TitleBar t;
    Date before = t.h.store->project->modified;
    // The signal is emitted by hand because no single key press leaves the text as it was.
    Q_EMIT t.bar.nameField()->textEdited(QStringLiteral("Demo"));  // a write without a change
    EXPECT_EQ(t.h.store->project->modified, before);
    EXPECT_FALSE(*t.h.store->isDirty);
    EXPECT_EQ(t.undoSteps(), 0u);
}

TEST(StudioTitleBarView, TheNameFieldFitsItsNameUpToALimitSoTheMarkSitsBesideIt) {
    TitleBar t;
    int narrow = t.bar.nameField()->width();
    QTest::keyClicks(t.bar.nameField(), QStringLiteral(" Trailer 2"));
    EXPECT_GT(t.bar.nameField()->width(), narrow);
    // The field is at least as wide as its text, so a name below the limit is not cut off.
    EXPECT_GE(t.bar.nameField()->width(), t.bar.nameField()->fontMetrics().horizontalAdvance(t.bar.nameField()->text()));
    QTest::keyClicks(t.bar.nameField(), QString(80, QLatin1Char('x')));
    EXPECT_EQ(t.bar.nameField()->width(), StudioTitleBarView::kNameWidthLimit);
    // Moving the mark is left to the layout, which runs from the event loop, so positions are read
    // only after events are processed.
    QApplication::processEvents();
    EXPECT_LE(t.bar.unsavedMark()->x() - t.bar.nameField()->geometry().right(), 8);
}

TEST(StudioTitleBarView, ShowsOnlyTheBrandAndFileButtonsOnTheHomeScreen) {
    TitleBar t;
    EXPECT_TRUE(t.bar.nameField()->isVisible());
    // Makes the project dirty first; otherwise the mark would be hidden anyway and its check would
    // prove nothing.
    t.h.store->isDirty = true;
    t.h.store->showingHome = true;
    EXPECT_FALSE(t.bar.nameField()->isVisible());
    EXPECT_FALSE(t.bar.unsavedMark()->isVisible());
    EXPECT_TRUE(t.bar.openButton()->isVisible());
    EXPECT_TRUE(t.bar.saveButton()->isVisible());
    // The shortcut text differs between platforms, so the expected tooltip is built from the same
    // standard key at run time.
    EXPECT_EQ(t.bar.openButton()->toolTip(),
              QStringLiteral("프로젝트 열기 ") + QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText));
}

TEST(StudioTitleBarView, TheOpenMenuOffersNewRecentAndTheProjectFolderOnlyOnceSaved) {
    TitleBar t;
    auto titles = [](QMenu* menu) {
        QStringList list;
        // Separators have no title of their own, so a dash stands for them and their position can
        // be compared too.
        for (QAction* a : menu->actions()) list << (a->isSeparator() ? QStringLiteral("—") : a->text());
        return list;
    };
    // The menu is made without a parent, so the unique_ptr is what deletes it.
    std::unique_ptr<QMenu> menu(t.bar.makeOpenMenu(nullptr));
    EXPECT_EQ(titles(menu.get()), (QStringList{"새 프로젝트…", "—", "프로젝트 폴더 보기"}));
    EXPECT_FALSE(menu->actions().back()->isEnabled());

    RecentProject r;
    r.name = "여행";
    r.url = "/tmp/여행.kavri";
    t.h.store->recentProjects = {r};
    t.h.store->saveURL = std::filesystem::path("/tmp/Demo.kavri");
    // The menu has to be made again to show the new recent project and the saved location.
    menu.reset(t.bar.makeOpenMenu(nullptr));
    EXPECT_EQ(titles(menu.get()), (QStringList{"새 프로젝트…", "여행", "—", "프로젝트 폴더 보기"}));
    menu->actions().back()->trigger();
    EXPECT_EQ(t.h.interface->revealed, std::vector<std::filesystem::path>{"/tmp/Demo.kavri"});
    menu->actions().front()->trigger();
    EXPECT_TRUE(*t.h.store->showingNewProject);
}

TEST(StudioTitleBarView, TheFiveButtonsStandInOrderWithTheirNamesAndKeys) {
    TitleBar t;
    auto keys = [](QKeySequence sequence) { return sequence.toString(QKeySequence::NativeText); };
    struct Case { StudioToolbarButton* button; const char* name; QString toolTip; };
    const Case cases[] = {
        {t.bar.openButton(), "프로젝트 열기", QStringLiteral("프로젝트 열기 ") + keys(QKeySequence::Open)},
        {t.bar.importButton(), "미디어 가져오기", QStringLiteral("미디어 가져오기 ") + keys(QKeySequence(Qt::CTRL | Qt::Key_I))},
        {t.bar.saveButton(), "프로젝트 저장", QStringLiteral("프로젝트 저장 ") + keys(QKeySequence::Save)},
        {t.bar.settingsButton(), "설정", QStringLiteral("설정 · 단축키")},
        {t.bar.searchButton(), "명령 검색", QStringLiteral("명령 검색 · ") + keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P))},
    };
    // Starts at -1 so that a first button at x = 0 still counts as further right.
    int left = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.button, nullptr);
        EXPECT_EQ(c.button->accessibleName(), QString::fromUtf8(c.name));
        EXPECT_EQ(c.button->toolTip(), c.toolTip);
        EXPECT_TRUE(c.button->isVisible());
        // x() is relative to a button's direct parent, so positions are mapped to the bar before
        // they are compared.
        EXPECT_GT(c.button->mapTo(&t.bar, QPoint(0, 0)).x(), left) << "left to right in the table's order";
        left = c.button->mapTo(&t.bar, QPoint(0, 0)).x();
    }
    // Neither a busy store nor the home screen may disable or hide one of the five.
    t.h.store->isBusy = true;
    t.h.store->showingHome = true;
    for (const Case& c : cases) EXPECT_TRUE(c.button->isEnabled() && c.button->isVisible()) << c.name;
}

TEST(StudioTitleBarView, ImportSettingsAndSearchOpenTheirPanels) {
    TitleBar t;
    QTest::mouseClick(t.bar.importButton(), Qt::LeftButton);
    ASSERT_EQ(t.h.interface->openPanels.size(), 1u) << "the media chooser, with no bin as the target";
    EXPECT_TRUE(t.h.neighbours->imports.empty()) << "a cancelled chooser imports nothing";

    int settingsOpened = 0;
    QTest::mouseClick(t.bar.settingsButton(), Qt::LeftButton);  // no window to ask yet: nothing
    // The count of 1 below also shows that the earlier click was dropped, not kept until a handler
    // was set.
    t.bar.openSettings = [&settingsOpened] { ++settingsOpened; };
    QTest::mouseClick(t.bar.settingsButton(), Qt::LeftButton);
    EXPECT_EQ(settingsOpened, 1);

    EXPECT_FALSE(*t.h.store->showingCommandSearch);
    QTest::mouseClick(t.bar.searchButton(), Qt::LeftButton);
    EXPECT_TRUE(*t.h.store->showingCommandSearch);
}

}  // namespace
}  // namespace kavri::test
