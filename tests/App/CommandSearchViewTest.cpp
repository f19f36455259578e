/*
 * Drives the command search palette through its text field and keys and checks what it lists,
 * highlights and reports. Most cases use the Palette fixture, which hosts the search view alone
 * over a store with one photo and collects the commands it reports. The last two go through the
 * real windows, where a store flag opens and closes the palette. Typing and store changes take
 * effect at once, so the queue is run only for a chosen command, which waits until the palette has
 * closed, and for the start of the window system.
 */
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "App/CommandSearchView.hpp"
#include "App/StudioView.hpp"
#include "App/StudioWindowView.hpp"
#include "Views/Model/ColorManagementView.hpp"
#include "Store/StudioStoreCommandContext.hpp"
#include "WidgetHarness.hpp"

namespace kavri::test {
namespace {

using Commands = std::vector<StudioCommand>;

// The view is declared last so that it is destroyed first, while the store and the list its
// callback writes to still exist. The callback captures this, so a Palette has to stay where it
// was built.
struct Palette {
    ViewHarness h;
    std::vector<StudioCommand> chosen;
    std::unique_ptr<CommandSearchView> view;

    // The workspace is switched before the project is copied, so the photo and its layer are added
    // to the project the switch left. The commands offered depend on the store's context, hence a
    // real, selected layer.
    explicit Palette(Workspace workspace) {
        h.store->switchWorkspace(workspace);
        StudioProject p = *h.store->project;
        MediaAsset photo;
        photo.kind = MediaKind::image;
        photo.name = Text("a.jpg");
        ImageLayer layer;
        layer.assetID = photo.id;
        p.assets = {photo};
        p.layers = {layer};
        h.store->project = p;
        h.store->selectedLayer = layer.id;
        view = std::make_unique<CommandSearchView>(h.store, [this](StudioCommand c) { chosen.push_back(c); });
        view->show();
    }
    // Inserts at the cursor rather than replacing the text, so a second call continues the query;
    // cases that need a fresh query use setText.
    void type(const QString& text) { view->searchField()->insert(text); }
    void key(Qt::Key k) { QTest::keyClick(view->searchField(), k); }
};

TEST(CommandSearchView, AnEmptyQueryListsTheAvailableCommandsWithTheFirstHighlighted) {
    Palette p(Workspace::raw);
    // Asks the search function directly with the same store, so the case holds whatever the list
    // contains; only the title of the first row is pinned.
    Commands expected = searchCommands("", commandContext(*p.h.store));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(p.view->results(), expected);
    EXPECT_EQ(p.view->highlightedCommand(), expected.front());
    EXPECT_EQ(p.view->rows().front()->text(), QStringLiteral("색상 조정"));
    EXPECT_TRUE(p.view->rows().front()->isChecked());
    EXPECT_FALSE(p.view->emptyLabel()->isVisible());
}

TEST(CommandSearchView, RanksTitleMatchesFirstAndMovesTheHighlightWithoutWrapping) {
    Palette p(Workspace::raw);
    p.type(QStringLiteral("사진"));
    ASSERT_EQ(p.view->results(), (Commands{StudioCommand::crop, StudioCommand::presets, StudioCommand::importMedia}));
    EXPECT_EQ(p.view->highlightedCommand(), StudioCommand::crop);
    p.key(Qt::Key_Up);
    EXPECT_EQ(p.view->highlightedCommand(), StudioCommand::crop) << "Up from the first stays";
    p.key(Qt::Key_Down);
    EXPECT_EQ(p.view->highlightedCommand(), StudioCommand::presets);
    p.key(Qt::Key_Down);
    // The highlight is already on the third and last result here, so this press tests the lower
    // end.
    p.key(Qt::Key_Down);
    EXPECT_EQ(p.view->highlightedCommand(), StudioCommand::importMedia) << "Down on the last stays";
    p.key(Qt::Key_Return);
    EXPECT_EQ(p.chosen, Commands{StudioCommand::importMedia});

    // The fixture's callback only records the command and closes nothing, so the same view goes on
    // taking text after Return.
    p.type(QStringLiteral(" 크롭"));
    EXPECT_EQ(p.view->highlightedCommand(), StudioCommand::crop) << "typing highlights the first result again";
}

TEST(CommandSearchView, WithoutResultsSaysSoAndReturnAndArrowsDoNothing) {
    Palette p(Workspace::video);
    p.type(QStringLiteral("자르기"));
    EXPECT_TRUE(p.view->results().empty());
    EXPECT_TRUE(p.view->emptyLabel()->isVisible());
    p.key(Qt::Key_Down);
    p.key(Qt::Key_Return);
    EXPECT_TRUE(p.chosen.empty());
    EXPECT_EQ(p.view->highlightedCommand(), std::nullopt);
}

TEST(CommandSearchView, ArrowKeysGoToTheInputMethodWhileASyllableIsComposed) {
    Palette p(Workspace::image);
    // Preedit text only: the syllable is still being composed and has not entered the field's
    // text.
    QInputMethodEvent composing(QStringLiteral("ㅅ"), {});
    QApplication::sendEvent(p.view->searchField(), &composing);
    EXPECT_FALSE(p.view->handleArrowKey(Qt::Key_Down));
    EXPECT_EQ(p.view->highlightedCommand(), p.view->results().front());
    // An event with a commit string and no preedit text ends the composition, so the arrow belongs
    // to the palette again.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("사"));
    QApplication::sendEvent(p.view->searchField(), &committed);
    EXPECT_TRUE(p.view->handleArrowKey(Qt::Key_Down));
    EXPECT_EQ(p.view->highlightedCommand(), p.view->results().at(1));
}

TEST(CommandSearchView, AnUnavailableHighlightFallsBackAndUnsupportedCommandsShowTheirReason) {
    Palette p(Workspace::image);
    // Leaves the first row, as a fallback to the first result could not be seen from there.
    p.key(Qt::Key_Down);
    StudioCommand second = *p.view->highlightedCommand();
    EXPECT_NE(second, p.view->results().front());
    p.h.store->isBusy = true;
    EXPECT_EQ(p.view->highlightedCommand(), p.view->results().front()) << "the busy store dropped the highlight";

    p.h.store->isBusy = false;
    p.h.store->switchWorkspace(Workspace::video);
    p.view->searchField()->setText(QStringLiteral("멀티캠"));
    EXPECT_TRUE(p.view->results().empty());
    // A match that the workspace refuses is kept apart from the results but still gets a row,
    // disabled and with a tooltip.
    EXPECT_EQ(p.view->unsupportedResults(), Commands{StudioCommand::multicam});
    EXPECT_FALSE(p.view->emptyLabel()->isVisible()) << "the refused command is the one row";
    std::vector<QAbstractButton*> rows = p.view->rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0]->isEnabled());
    EXPECT_FALSE(rows[0]->toolTip().isEmpty());
    QTest::mouseClick(rows[0], Qt::LeftButton);
    EXPECT_TRUE(p.chosen.empty());
}

TEST(CommandSearchView, TheWindowOpensItFromTheFlagAndPerformsTheChoiceAfterClosing) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.resize(1440, 930);
    view.show();
    h.store->switchWorkspace(Workspace::video);
    h.store->showingCommandSearch = true;
    // Setting the flag builds the palette at once, without a run of the queue.
    ASSERT_NE(view.commandSearch(), nullptr);
    view.commandSearch()->searchField()->setText(QStringLiteral("SCOPE"));
    EXPECT_EQ(view.commandSearch()->results(), Commands{}) << "scopes need a video clip";
    view.commandSearch()->searchField()->setText(QStringLiteral("ｃｏｌｏｒ"));
    ASSERT_EQ(view.commandSearch()->results(), Commands{StudioCommand::colorSettings}) << "full-width letters fold";
    QTest::keyClick(view.commandSearch()->searchField(), Qt::Key_Return);
    EXPECT_FALSE(*h.store->showingCommandSearch);
    EXPECT_EQ(view.commandSearch(), nullptr);
    EXPECT_FALSE(*h.store->showingColorSettings) << "the command waits for the palette to close";
    h.queue->runUntilIdle();
    EXPECT_TRUE(*h.store->showingColorSettings);
    ASSERT_NE(view.colorSettings(), nullptr) << "the window shows the colour management sheet";
    view.colorSettings()->accept();
    EXPECT_FALSE(*h.store->showingColorSettings);

    // The palette is fetched through the window after each opening, as the one before is gone once
    // the flag turns false.
    h.store->showingCommandSearch = true;
    QTest::keyClick(view.commandSearch()->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(*h.store->showingCommandSearch);
    h.store->showingCommandSearch = true;
    view.commandSearch()->closeButton()->click();
    EXPECT_FALSE(*h.store->showingCommandSearch);
}

TEST(CommandSearchView, TheWindowsKeyOpensItEvenOnTheHomeScreen) {
    testing::ScopedAppFolders app;
    ScopedMainQueue queue;
    // Declared before the system, which reaches it through a pointer in the options, so that it
    // outlives the system.
    MemoryUserDefaults defaults;
    StudioWindowSystem::Options options;
    options.settings.base = app.folders().applicationSupport / "Window Sessions";
    options.settings.projectRoot = app.folders().home / "Projects";
    options.settings.defaults = &defaults;
    options.playEntrance = false;
    StudioWindowSystem system(options);
    // A no-op, so that a request to quit cannot end the test process.
    system.quitApplication = [] {};
    system.start();
    queue->runUntilIdle();
    StudioWindowView& window = *system.mainWindow();
    QAction* search = window.menuAction(QStringLiteral("명령 검색…"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    ASSERT_TRUE(*window.store().showingHome);
    // Triggers the action itself; no key press is sent, and the shortcut is only compared as a
    // value above.
    search->trigger();
    EXPECT_TRUE(*window.store().showingCommandSearch);
    ASSERT_NE(window.content()->commandSearch(), nullptr);
    EXPECT_EQ(window.content()->commandSearch()->results(), (Commands{StudioCommand::colorSettings, StudioCommand::importMedia}));
}

}  // namespace
}  // namespace kavri::test
