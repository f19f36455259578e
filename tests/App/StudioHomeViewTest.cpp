/*
 * Checks the home screen against a real store: the recent projects it lists, the buttons that
 * start or open a project, and the rows that switch workspace. The tests change the store after
 * the view exists and expect the widgets to follow, then click widgets and expect the store to
 * change. Leaving the home screen is read from the store's showingHome flag, not from the view's
 * own visibility.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "App/StudioHomeView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "WidgetHarness.hpp"

namespace kavri::test {
namespace {

// Builds entries for listing only; no project files are written at their paths. Entry 0 gets 80
// extra characters so that one name is too long for its row, and the workspaces alternate: image
// for even numbers, audio for odd ones.
std::vector<RecentProject> recents(const ViewHarness& h, int count) {
    std::vector<RecentProject> list;
    for (int i = 0; i < count; ++i) {
        RecentProject r;
        r.projectID = Uuid::random();
        r.name = "프로젝트 " + std::to_string(i) + (i == 0 ? std::string(80, 'x') : std::string());
        r.workspace = i % 2 ? Workspace::audio : Workspace::image;
        r.url = (h.app.folders().home / ("p" + std::to_string(i) + ".kavri")).string();
        list.push_back(r);
    }
    return list;
}

// isVisibleTo tells whether a label would show if the view were shown, so this works on a view
// that was never shown and still skips labels that are hidden inside it.
bool showsText(const QWidget& view, const QString& text) {
    for (QLabel* l : view.findChildren<QLabel*>())
        if (l->isVisibleTo(&view) && l->text() == text) return true;
    return false;
}

TEST(StudioHomeView, ListsAtMostFiveRecentProjectsInTheStoresOrderAndNoHeadingWithoutAny) {
    ViewHarness h;
    StudioHomeView home(h.store);
    EXPECT_TRUE(home.recentRows().empty());
    EXPECT_FALSE(showsText(home, QStringLiteral("최근 프로젝트")));

    h.store->recentProjects = recents(h, 7);
    // The rows are fetched again after the store changes, because the list has to be rebuilt from
    // the new entries. Of the seven entries 0 to 4 remain, in the store's order.
    std::vector<QWidget*> rows = home.recentRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(showsText(home, QStringLiteral("최근 프로젝트")));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RecentProject& r = h.store->recentProjects->at(i);
        EXPECT_EQ(rows[i]->accessibleName().toStdString(), r.name.str());
        EXPECT_EQ(rows[i]->toolTip().toStdString(), r.url);  // the full path, even for a long name
    }
    home.resize(900, 700);
    EXPECT_LE(rows[0]->sizeHint().height(), 30);  // a long name stays on one line

    h.store->recentProjects = std::vector<RecentProject>{};
    EXPECT_TRUE(home.recentRows().empty());
    EXPECT_FALSE(showsText(home, QStringLiteral("최근 프로젝트")));
}

TEST(StudioHomeView, OpensARecentProjectAndLeavesTheHomeScreen) {
    ViewHarness h;
    // The project has to exist on disk here, because the click opens it from the entry's path.
    auto document = h.writeProject("여행.kavri", "여행");
    RecentProject r;
    r.name = "여행";
    r.workspace = Workspace::video;
    r.url = document.string();
    h.store->recentProjects = {r};
    StudioHomeView home(h.store);
    // The cast is unchecked, so it relies on each row being a QAbstractButton.
    static_cast<QAbstractButton*>(home.recentRows().front())->click();
    EXPECT_EQ(h.store->project->name, "여행");
    EXPECT_FALSE(*h.store->showingHome);
}

TEST(StudioHomeView, ShowsTheBrandAndVersionAndStartsOrOpensProjects) {
    ViewHarness h;
    StudioHomeView home(h.store);
    EXPECT_TRUE(showsText(home, QStringLiteral("KAVRI Studio")));
    QString version = QCoreApplication::applicationVersion();
    EXPECT_TRUE(showsText(home, version.isEmpty() ? QStringLiteral("0.8.0") : version));
    EXPECT_EQ(home.openButton()->text(), QStringLiteral("프로젝트 열기…"));
    EXPECT_EQ(home.openButton()->secondaryText(), QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText));

    home.newProjectButton()->click();
    EXPECT_TRUE(*h.store->showingNewProject);

    // The answer is set before the click, as the button asks the test interface for a file
    // straight away. The interface also records each request, which shows that the panel was asked
    // for exactly once.
    h.interface->openChoice = {h.writeProject("편집.kavri", "편집")};
    home.openButton()->click();
    ASSERT_EQ(h.interface->openPanels.size(), 1u);
    EXPECT_EQ(h.store->project->name, "편집");
}

TEST(StudioHomeView, EveryWorkspaceRowSwitchesAndLeavesTheHomeScreenTheCurrentOneToo) {
    const std::vector<std::pair<Workspace, QString>> expected{{Workspace::video, QStringLiteral("Edit")},
                                                              {Workspace::motion, QStringLiteral("Effect")},
                                                              {Workspace::image, QStringLiteral("이미지 편집")},
                                                              {Workspace::raw, QStringLiteral("색보정")},
                                                              {Workspace::audio, QStringLiteral("오디오")}};
    ViewHarness h;
    StudioHomeView home(h.store);
    home.resize(1200, 800);
    home.show();
    ASSERT_EQ(home.workspaceRows().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].second.toStdString());
        auto* row = static_cast<QAbstractButton*>(home.workspaceRows()[i]);
        EXPECT_EQ(row->text(), expected[i].second);
        // Raised again on each pass, since the click of the pass before lowered it and the check
        // below would otherwise prove nothing.
        h.store->showingHome = true;
        EXPECT_EQ(row->width(), 400);
        // A real mouse click at a position, unlike click(), goes through hit handling: x 200 is
        // half of the 400 width, so the row must react away from its text too.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 39));  // the empty middle of the row
        EXPECT_EQ(h.store->project->workspace, expected[i].first);
        EXPECT_FALSE(*h.store->showingHome);
    }
    // The loop ended on the last row, audio, so this click changes no workspace. It must lower the
    // flag all the same, which fails if leaving depends on the workspace changing.
    h.store->showingHome = true;
    static_cast<QAbstractButton*>(home.workspaceRows()[4])->click();  // already the audio workspace
    EXPECT_FALSE(*h.store->showingHome);
}

}  // namespace
}  // namespace kavri::test
