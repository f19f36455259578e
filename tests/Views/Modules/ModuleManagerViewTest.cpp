/*
 * Drives the module manager sheet through its own buttons and fields over a harness that holds the
 * store and the module manager. Each test acts, lets pending work finish where there is some, and
 * then reads the message line, the enabled states and the list. Together they cover the checks
 * before a download, key registration, and one module's path from installation through use to
 * removal.
 */
#include "Views/Modules/ModuleManagerView.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "Modules/ModuleStoreHarness.hpp"
#include "Platform/Interface/StudioPalette.hpp"

namespace kavri::test {
namespace {

// Takes the palette role in which a label draws its text; the tests use it to tell a warning from
// a plain notice.
QColor textColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

TEST(ModuleManagerView, StartsEmptyAndChecksTheAddressBeforeDownloading) {
    ModuleStoreHarness h;
    h.openProject(Workspace::image);
    ModuleManagerView sheet(h.store, *h.manager);
    sheet.show();
    ASSERT_NE(sheet.emptyLabel(), nullptr);
    EXPECT_EQ(sheet.emptyLabel()->text(), QStringLiteral("설치한 리소스 없음"));
    EXPECT_FALSE(sheet.keysRow()->isVisible()) << "the key group starts collapsed";
    EXPECT_FALSE(sheet.progressRow()->isVisible());

    EXPECT_FALSE(sheet.downloadButton()->isEnabled());
    // Any text enables the button, even blanks. The address is judged only on the click, which
    // answers with a warning in orange.
    sheet.addressField()->setText(QStringLiteral("   "));
    EXPECT_TRUE(sheet.downloadButton()->isEnabled());
    sheet.downloadButton()->click();
    EXPECT_EQ(sheet.messageLabel()->text(), QStringLiteral("모듈 주소를 확인하세요."));
    EXPECT_EQ(textColour(sheet.messageLabel()), QColor(255, 149, 0));
    EXPECT_EQ(sheet.addressField()->text(), QStringLiteral("   ")) << "the field keeps its text";

    // This address passes the check that the blanks failed, so the click gets as far as the keys
    // and stops there. The manager is not busy afterwards, so no download began.
    sheet.addressField()->setText(QStringLiteral("https://modules.example.test/a.kavrimodule"));
    sheet.downloadButton()->click();
    EXPECT_EQ(sheet.messageLabel()->text(), QString::fromUtf8(kModuleNoKeysMessage)) << "no key registered yet";
    EXPECT_FALSE(*h.manager->busy);
}

TEST(ModuleManagerView, RegistersKeysAndKeepsWhatWasTypedWhenRefused) {
    ModuleStoreHarness h;
    h.openProject(Workspace::image);
    ModuleManagerView sheet(h.store, *h.manager);
    sheet.show();
    sheet.keysToggle()->click();
    EXPECT_TRUE(sheet.keysRow()->isVisible());
    // The two attempts differ only in the capital S, so it is the name that gets refused and not
    // the key.
    sheet.keyNameField()->setText(QStringLiteral("Studio"));
    sheet.publicKeyField()->setText(QString::fromStdString(h.key.publicBase64()));
    sheet.registerKeyButton()->click();
    EXPECT_EQ(sheet.messageLabel()->text(), QString::fromUtf8(kModuleKeyMessage));
    EXPECT_EQ(sheet.keyNameField()->text(), QStringLiteral("Studio"));
    EXPECT_FALSE(sheet.publicKeyField()->text().isEmpty());

    // Only the name is typed again: the key field still holds the text from the refused attempt.
    // Success then empties both fields.
    sheet.keyNameField()->setText(QStringLiteral("studio"));
    sheet.registerKeyButton()->click();
    EXPECT_TRUE(sheet.keyNameField()->text().isEmpty());
    EXPECT_TRUE(sheet.publicKeyField()->text().isEmpty());
    EXPECT_EQ(h.manager->trustedKeys().size(), 1u);
}

TEST(ModuleManagerView, ListsAnInstalledModuleAndFollowsTheWorkspaceAndBusyState) {
    ModuleStoreHarness h;
    h.openProject(Workspace::image);
    // The preset is applied to the selected layer, and its exposure is read back from that layer
    // below.
    h.store->selectedLayer = h.store->project->layers[0].id;
    h.store->showingHome = false;
    ModuleManagerView sheet(h.store, *h.manager);
    sheet.show();

    sheet.installFileButton()->click();
    EXPECT_FALSE(*h.manager->busy);

    // The call returns with the installation still pending, so the busy state can be seen only
    // before settle runs it to the end.
    h.manager->install(h.archive("looks", "1.0.0", sampleModuleFiles(), {Workspace::image, Workspace::audio}).string(), false);
    EXPECT_TRUE(sheet.progressRow()->isVisible());
    EXPECT_FALSE(sheet.installFileButton()->isEnabled());
    EXPECT_FALSE(sheet.registerKeyButton()->isEnabled());
    h.settle();
    EXPECT_FALSE(sheet.progressRow()->isVisible());
    EXPECT_EQ(sheet.emptyLabel(), nullptr);
    EXPECT_EQ(sheet.messageLabel()->text(), QStringLiteral("모듈 looks 설치됨"));
    EXPECT_EQ(textColour(sheet.messageLabel()), StudioPalette::grey(0.7));

    // The sample files are used by position: 0 is the image preset, 1 the audio preset, 2 the LUT
    // and 3 the picture.
    const auto resources = sampleModuleFiles();
    QPushButton* preset = sheet.applyButton("looks", resources[0].path);
    QPushButton* sound = sheet.applyButton("looks", resources[1].path);
    QPushButton* picture = sheet.applyButton("looks", resources[3].path);
    // The lookups give null for a resource that is not listed, so they are checked before any
    // button is used.
    ASSERT_TRUE(preset && sound && picture);
    EXPECT_EQ(preset->text(), QStringLiteral("적용"));
    EXPECT_EQ(picture->text(), QStringLiteral("미디어에 추가"));
    EXPECT_TRUE(preset->isEnabled());
    const QString lutSize = QStringLiteral("%1바이트").arg(resources[2].content.size());
    const auto labels = sheet.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == lutSize; }))
        << "the declared size of the LUT";
    EXPECT_FALSE(sound->isEnabled()) << "no audio preset in the photo workspace";

    preset->click();
    EXPECT_EQ(h.store->project->layers[0].adjustments.exposure, 0.5);

    // The same button pointers are used after the switch, so the sheet has to update its buttons
    // in place and not rebuild them. Both are disabled here even though the module is declared for
    // the audio workspace too.
    h.store->switchWorkspace(Workspace::audio);
    EXPECT_FALSE(preset->isEnabled());
    EXPECT_FALSE(picture->isEnabled());

    QToolButton* more = sheet.moduleMenuButton("looks");
    ASSERT_NE(more, nullptr);
    // Takes the last entry of the menu as the removal and triggers it without opening the menu.
    QAction* remove = more->menu()->actions().back();
    EXPECT_EQ(remove->text(), QStringLiteral("삭제"));
    remove->trigger();
    h.settle();
    // The empty label is null while a module is listed and has to be fetched anew once the list is
    // empty again.
    ASSERT_NE(sheet.emptyLabel(), nullptr);
    EXPECT_EQ(sheet.messageLabel()->text(), QStringLiteral("삭제됨"));
}

}  // namespace
}  // namespace kavri::test
