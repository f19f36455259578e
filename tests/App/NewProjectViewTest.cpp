/*
 * Drives the new project sheet through a StudioView: setting the store's showingNewProject flag
 * puts the sheet up, and once a project is created the flag is off and the sheet gone. The tests
 * type, press keys and click in the sheet, then read the outcome from the store, so they cover the
 * way from widget to store as well.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "App/NewProjectView.hpp"
#include "App/StudioView.hpp"
#include "WidgetHarness.hpp"

namespace kavri::test {
namespace {

// A window's view over the store, with the sheet asked for.
struct Sheet {
    // Declared before the view: members are built in this order and destroyed in reverse, so the
    // view finds h.store ready and is gone before the harness.
    ViewHarness h;
    StudioView view{h.store, nullptr};
    Sheet() {
        view.show();
        // The tests ask for the sheet right after this, without running a queue, so it has to
        // appear during the assignment itself.
        h.store->showingNewProject = true;
    }
    NewProjectView* sheet() const { return view.newProjectSheet(); }
};

TEST(NewProjectView, StartsWithTheDefaultNameFocusedAndTheEditWorkspace) {
    Sheet s;
    NewProjectView* sheet = s.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("새 프로젝트"));
    EXPECT_EQ(sheet->focusWidget(), sheet->nameField());
    EXPECT_EQ(sheet->workspacePicker()->currentText(), QStringLiteral("Edit"));
    QStringList choices;
    for (int i = 0; i < sheet->workspacePicker()->count(); ++i) choices << sheet->workspacePicker()->itemText(i);
    EXPECT_EQ(choices, (QStringList{"Edit", "Effect", "이미지 편집", "색보정", "오디오"}));
    EXPECT_TRUE(sheet->createButton()->isEnabled());
}

TEST(NewProjectView, RefusesABlankNameAndCreatesTheProjectWithTheTrimmedName) {
    Sheet s;
    ViewHarness& h = s.h;
    NewProjectView* sheet = s.sheet();
    ASSERT_NE(sheet, nullptr);

    sheet->nameField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);  // Return does nothing then
    EXPECT_EQ(h.store->project->name, "새 프로젝트");
    EXPECT_TRUE(sheet->isVisible());

    sheet->nameField()->setText(QStringLiteral("  여름 캠프 "));
    // Index 2 is the third choice, "이미지 편집", which the store records as Workspace::image.
    sheet->workspacePicker()->setCurrentIndex(2);
    EXPECT_TRUE(sheet->createButton()->isEnabled());
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(h.store->project->name, "여름 캠프");
    EXPECT_EQ(h.store->project->workspace, Workspace::image);
    EXPECT_FALSE(*h.store->showingHome);
    EXPECT_FALSE(*h.store->showingNewProject);
    EXPECT_EQ(s.sheet(), nullptr);
}

TEST(NewProjectView, CancelClosesWithoutCreatingAndARefusedSwitchKeepsTheSheetOpen) {
    Sheet s;
    ViewHarness& h = s.h;
    const Uuid before = h.store->project->id;

    QTest::keyClick(s.sheet(), Qt::Key_Escape);
    EXPECT_FALSE(*h.store->showingNewProject);
    // The id is compared, not the name, because a newly created project could carry the same
    // default name.
    EXPECT_EQ(h.store->project->id, before);

    // Unsaved changes: the store asks, and "취소" keeps the current project and the sheet.
    StudioProject edited = *h.store->project;
    edited.name = "편집 중";
    h.store->applyDocumentEdit(std::move(edited));
    // Queued before the click, since the alert is answered while click() runs and the result is
    // read straight after.
    h.interface->answers = {1};
    h.store->showingNewProject = true;
    NewProjectView* sheet = s.sheet();
    sheet->nameField()->setText(QStringLiteral("다음"));
    sheet->createButton()->click();
    EXPECT_EQ(h.interface->alerts.size(), 1u);
    EXPECT_EQ(h.store->project->name, "편집 중");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->isCreating());
    // After a refusal the user must be able to try again: the button is enabled and the typed name
    // kept.
    EXPECT_TRUE(sheet->createButton()->isEnabled());
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("다음"));
}

}  // namespace
}  // namespace kavri::test
