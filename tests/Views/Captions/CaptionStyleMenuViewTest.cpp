/*
 * Tests the caption style menu and the three views for saving, managing and applying styles. Menu
 * plays the owner of a style: the menu view reads and writes it through callbacks, while saved
 * styles live in the in-memory defaults that every preset library here shares. File panels and
 * alerts go to RecordingPanels, so a test sets the chosen path beforehand and reads the messages
 * afterwards. A style saved behind the menu's back shows up only after reloadPresets(), and a new
 * protect callback needs another make().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <fstream>

#include "Platform/Foundation/BoundedFileReader.hpp"

#include "Views/Captions/CaptionStyleMenuView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"

namespace kavri::test {
namespace {

namespace fs = std::filesystem;

// Answers panels from the fields a test sets and keeps what was asked. An unset saveChoice means
// the user cancelled. Alerts return index 0 at once, so nothing waits for a click.
struct RecordingPanels : StoreInterfaceServices {
    std::vector<fs::path> openChoice;
    std::optional<fs::path> saveChoice;
    std::vector<SavePanelOptions> savePanels;
    std::vector<AlertRequest> alerts;
    std::vector<fs::path> runOpenPanel(const OpenPanelOptions&) override { return openChoice; }
    std::optional<fs::path> runSavePanel(const SavePanelOptions& o) override {
        savePanels.push_back(o);
        return saveChoice;
    }
    std::optional<std::size_t> runAlert(const AlertRequest& r) override {
        alerts.push_back(r);
        return 0;
    }
};

// The store keeps a plain pointer to defaults, so defaults is declared above it and outlives it;
// the window, declared later still, goes before both.
struct Menu {
    testing::TemporaryFolder folder;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<RecordingPanels> panels = std::make_shared<RecordingPanels>();
    std::shared_ptr<StudioStore> store;
    std::unique_ptr<QWidget> window;
    CaptionStyleMenuView* menu = nullptr;
    CaptionStyle style;
    int applyRequests = 0;
    bool hasCaptions = false;
    std::function<void(const std::string&)> protect;  // none: the project's rule

    Menu() {
        StudioStore::Options options;
        options.services.interface = panels;
        options.defaults = &defaults;
        options.recoveryDirectory = folder / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        store->project = videoProject();
        style.text = Text("자막 문장");
        style.size = 64;
        make();
    }
    // Builds the window and the menu again. Style and hasCaptions are read through this object at
    // each call, so a test can change them at any time; protect is handed over here and needs a
    // new make(). The menu view is a child of the window and is deleted with it.
    void make() {
        window = std::make_unique<QWidget>();
        menu = new CaptionStyleMenuView(store, {[this] { return style; }, [this](const CaptionStyle& s) { style = s; },
                                                [this] { return hasCaptions; }, [this] { ++applyRequests; }, protect},
                                        window.get());
        window->show();
    }
    QStringList entries(QMenu* m) const {
        QStringList titles;
        // Separators appear as a dash, so a comparison of titles covers the grouping too.
        for (QAction* a : m->actions()) titles << (a->isSeparator() ? QStringLiteral("—") : a->text());
        return titles;
    }
    QStringList entries() const {
        // Sends the signal a real opening would send, so the entries and their enabled states are
        // brought up to date without showing the menu.
        Q_EMIT menu->menuOfEntries()->aboutToShow();
        return entries(menu->menuOfEntries());
    }
    QAction* entry(const QString& title) const {
        Q_EMIT menu->menuOfEntries()->aboutToShow();
        for (QAction* a : menu->menuOfEntries()->actions())
            if (a->text() == title) return a;
        return nullptr;
    }
    // A new library over the same defaults, so it sees what the views have saved through theirs.
    CaptionAppearancePresetLibrary library() { return CaptionAppearancePresetLibrary(defaults); }
};

TEST(CaptionStyleMenu, ListsSavedStylesAboveItsEntries) {
    Menu h;
    EXPECT_EQ(h.entries(), (QStringList{QStringLiteral("스타일 저장…"), QStringLiteral("여러 자막에 적용…"), QStringLiteral("—"),
                                        QStringLiteral("스타일 가져오기…"), QStringLiteral("스타일 내보내기"),
                                        QStringLiteral("스타일 관리…")}));
    EXPECT_FALSE(h.entry(QStringLiteral("여러 자막에 적용…"))->isEnabled()) << "no caption clip";
    QMenu* exports = h.entry(QStringLiteral("스타일 내보내기"))->menu();
    EXPECT_EQ(h.entries(exports), QStringList{QStringLiteral("현재 스타일…")});

    // Saved through another library object, which the menu is not told about; hence the
    // reloadPresets() below.
    h.library().save("노란 자막", CaptionAppearance::of(h.style));
    h.hasCaptions = true;
    h.menu->reloadPresets();
    EXPECT_EQ(h.entries().mid(0, 3), (QStringList{QStringLiteral("노란 자막"), QStringLiteral("—"), QStringLiteral("스타일 저장…")}));
    EXPECT_TRUE(h.entry(QStringLiteral("여러 자막에 적용…"))->isEnabled());
    h.entry(QStringLiteral("여러 자막에 적용…"))->trigger();
    EXPECT_EQ(h.applyRequests, 1);
    // Fetched again, because the export submenu has to list the saved style now.
    exports = h.entry(QStringLiteral("스타일 내보내기"))->menu();
    EXPECT_EQ(h.entries(exports), (QStringList{QStringLiteral("현재 스타일…"), QStringLiteral("—"), QStringLiteral("노란 자막")}));
}

TEST(CaptionStyleMenu, AppliesASavedLookAndKeepsTheText) {
    Menu h;
    // Leaves position and typography at their defaults, while the current style gets both.
    // Applying has to clear them, not just skip what the saved look does not set.
    CaptionAppearance plain;
    plain.size = 40;
    h.style.positionX = 0.3;
    CaptionTypography bold;
    bold.weight = CaptionTypographyWeight::bold;
    h.style.typography = bold;
    h.library().save("기본 & 굵게", plain);
    h.menu->reloadPresets();
    // Qt takes a single & in an action's text as the mark of a shortcut letter, so the name's & is
    // doubled in the menu.
    ASSERT_NE(h.entry(QStringLiteral("기본 && 굵게")), nullptr) << "a name's & is no shortcut mark";
    h.entry(QStringLiteral("기본 && 굵게"))->trigger();
    EXPECT_EQ(h.style.text, "자막 문장");
    EXPECT_EQ(CaptionAppearance::of(h.style), plain) << "position and typography cleared too";
}

TEST(CaptionStyleMenu, SavesTheCurrentLookUnderAName) {
    Menu h;
    auto* dialog = static_cast<CaptionStyleSaveView*>(h.menu->openSaveDialog());
    // The spaces around the name are trimmed on saving. That is why the trimmed name counts as a
    // duplicate when it is typed again below.
    dialog->setName(QStringLiteral("  큰 자막 "));
    dialog->save();
    ASSERT_EQ(h.library().load().size(), 1u);
    EXPECT_EQ(h.library().load()[0].name, "큰 자막");
    EXPECT_EQ(h.library().load()[0].appearance, CaptionAppearance::of(h.style));

    auto* again = static_cast<CaptionStyleSaveView*>(h.menu->openSaveDialog());
    again->setName(QStringLiteral("큰 자막"));
    again->save();
    EXPECT_EQ(again->failure(), kCaptionPresetDuplicateMessage);
    EXPECT_TRUE(again->isVisible()) << "the dialog stays open with the typed name";
}

TEST(CaptionStyleMenu, ImportsAStyleFileOnlyWhenTheUserSavesIt) {
    Menu h;
    CaptionStyleFile file;
    file.name = Text("받은 스타일");
    file.appearance.size = 90;
    const fs::path path = h.folder / "받은.kavricaptionstyle";
    file.writeExport(path.string());
    h.panels->openChoice = {path};

    auto* dialog = static_cast<CaptionStyleSaveView*>(h.menu->importStyle());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("이름"))->text(), QStringLiteral("받은 스타일"));
    // Turning the dialog down leaves both sides alone: nothing in the library, and the owner's
    // size still 64.
    dialog->reject();
    EXPECT_TRUE(h.library().load().empty());
    EXPECT_EQ(h.style.size, 64);

    dialog = static_cast<CaptionStyleSaveView*>(h.menu->importStyle());
    dialog->save();
    EXPECT_EQ(h.library().load().size(), 1u);
    EXPECT_EQ(h.style.size, 90) << "the saved import is applied";
    EXPECT_EQ(h.style.text, "자막 문장");
    EXPECT_TRUE(h.panels->alerts.empty());
}

TEST(CaptionStyleMenu, ShowsTheReadersMessageForAHostileFile) {
    struct Case {
        std::string name;
        std::string content;
        std::string message;
    };
    // One file for each refusal: content that is no JSON, 70,000 bytes, which is over the size
    // limit, and a file with another extension.
    for (const Case& c : {Case{"bad.kavricaptionstyle", "{ not json", kCaptionStyleFileFormatMessage},
                          Case{"huge.kavricaptionstyle", std::string(70'000, ' '), kCaptionStyleFileTooLargeMessage},
                          Case{"style.txt", "{}", kCaptionStyleFileLocationMessage}}) {
        SCOPED_TRACE(c.name);
        Menu h;
        const fs::path path = h.folder / c.name;
        std::ofstream(path) << c.content;
        h.panels->openChoice = {path};
        EXPECT_EQ(h.menu->importStyle(), nullptr);
        ASSERT_EQ(h.panels->alerts.size(), 1u);
        EXPECT_EQ(h.panels->alerts[0].message, "자막 스타일");
        EXPECT_EQ(h.panels->alerts[0].informativeText, c.message);
        EXPECT_TRUE(h.library().load().empty());
    }
    Menu h;
    h.panels->openChoice = {h.folder / "missing.kavricaptionstyle"};
    h.menu->importStyle();
    ASSERT_EQ(h.panels->alerts.size(), 1u);
    // A file that does not exist fails while being opened, before its content can matter, and gets
    // the general message for unreadable documents.
    EXPECT_EQ(h.panels->alerts[0].informativeText, kUnreadableDocumentMessage) << "never the system's English text";
}

TEST(CaptionStyleMenu, ExportsTheCurrentStyleUnderTheTypedFileName) {
    Menu h;
    h.panels->saveChoice = h.folder / "  여름 자막 .kavricaptionstyle";
    // The first action of the submenu exports the current style; saved ones come after the
    // separator.
    h.entry(QStringLiteral("스타일 내보내기"))->menu()->actions().front()->trigger();
    ASSERT_EQ(h.panels->savePanels.size(), 1u);
    EXPECT_EQ(h.panels->savePanels[0].proposedName, "자막 스타일.kavricaptionstyle");
    // Opened at the path exactly as chosen, spaces included: only the name stored inside the file
    // is trimmed, not the file name.
    std::ifstream in(*h.panels->saveChoice);
    const CaptionStyleFile written = CaptionStyleFile::read(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(written.name, "여름 자막") << "the typed base name, trimmed";
    EXPECT_EQ(written.appearance, CaptionAppearance::of(h.style));

    h.panels->saveChoice.reset();
    h.menu->exportStyle("x", CaptionAppearance::of(h.style), true);
    EXPECT_TRUE(h.panels->alerts.empty()) << "a cancelled panel shows nothing";
}

TEST(CaptionStyleMenu, WritesNothingWhereTheOwnerRefuses) {
    Menu h;
    h.protect = [](const std::string&) { throw StudioError("프로젝트 파일 위에 저장할 수 없습니다."); };
    // The menu built by the constructor was given an empty protect, so it is made again to receive
    // this one.
    h.make();
    h.panels->saveChoice = h.folder / "막힌.kavricaptionstyle";
    h.menu->exportStyle("막힌", CaptionAppearance::of(h.style), false);
    // The refusal leaves no file at the chosen path, and its own text is what the alert shows.
    EXPECT_FALSE(fs::exists(*h.panels->saveChoice));
    ASSERT_EQ(h.panels->alerts.size(), 1u);
    EXPECT_EQ(h.panels->alerts[0].informativeText, "프로젝트 파일 위에 저장할 수 없습니다.");
}

TEST(CaptionStyleManager, RenamesReplacesAndDeletesSavedStyles) {
    MemoryUserDefaults defaults;
    CaptionAppearancePresetLibrary library(defaults);
    CaptionAppearance old;
    old.size = 30;
    const SavedCaptionAppearance saved = library.save("원래", old);
    CaptionAppearance current;
    current.size = 70;
    CaptionStyleManagerView manager(current, library);
    ASSERT_EQ(manager.presets().size(), 1u);
    EXPECT_FALSE(manager.selected());
    // Selecting a style also puts its name into the edit field, which rename() reads.
    manager.select(saved.id);
    EXPECT_EQ(manager.name(), QStringLiteral("원래"));

    manager.setName(QStringLiteral("새 이름"));
    manager.rename();
    EXPECT_EQ(library.load()[0].name, "새 이름");
    EXPECT_EQ(library.load()[0].appearance, old) << "renaming keeps the look";

    // Takes over the look only. Name and id stay, so whatever refers to the style by id still
    // finds it.
    manager.replaceWithCurrent();
    EXPECT_EQ(library.load()[0].name, "새 이름");
    EXPECT_EQ(library.load()[0].id, saved.id);
    EXPECT_EQ(library.load()[0].appearance, current);

    manager.remove();
    EXPECT_TRUE(library.load().empty());
    // After removal the manager points at nothing, and the name field is emptied with it.
    EXPECT_FALSE(manager.selected());
    EXPECT_EQ(manager.name(), QString());
}

TEST(CaptionStyleTargets, TicksCaptionsAndHandsThemToTheOwner) {
    std::vector<TimelineClip> captions(3);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        // Starts are 0, 1.5 and 3, each 2.25 long, so the middle caption's label reads 1.50–3.75.
        captions[i].start = 1.5 * double(i);
        captions[i].duration = 2.25;
        CaptionStyle s;
        s.text = Text("자막 " + std::to_string(i));
        captions[i].caption = s;
    }
    std::vector<std::set<Uuid>> applied;
    CaptionStyleTargetsView view(captions, captions[1].id, [&](const std::set<Uuid>& ids) { applied.push_back(ids); });
    EXPECT_EQ(view.selected(), std::set<Uuid>{captions[1].id});
    // Ticks all three, then takes the first away, which leaves 2 in the count and the last two ids
    // for apply().
    view.selectAll();
    view.setTicked(captions[0].id, false);
    EXPECT_EQ(view.selected().size(), 2u);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("count"))->text(), QStringLiteral("2개"));
    view.apply();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], (std::set<Uuid>{captions[1].id, captions[2].id}));
    bool range = false;
    for (QLabel* label : view.findChildren<QLabel*>()) range = range || label->text() == QStringLiteral("1.50–3.75");
    EXPECT_TRUE(range);

    // With no captions the given id matches none and is not ticked. The callback is empty, and the
    // disabled button keeps a click from calling it.
    CaptionStyleTargetsView empty({}, Uuid::random(), {});
    EXPECT_TRUE(empty.selected().empty());
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("count"))->text(), QStringLiteral("0개"));
    EXPECT_FALSE(empty.findChild<QPushButton*>(QStringLiteral("적용"))->isEnabled());
}

}  // namespace
}  // namespace kavri::test
