/*
 * Checks a timeline clip's context menu: which entries it lists, which are enabled, and what they
 * do to the store. Small sequences feed a harness that fills a QMenu without showing it; the tests
 * then find entries by title and trigger their actions. A menu belongs to the document as it was
 * when filled, so the tests fill a new one after an edit, except where a stale menu is the point.
 * The attribute clipboard is shared beyond a single store, so the test using it empties it before
 * and after.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/TimelineClipClipboard.hpp"
#include "Views/Timeline/TimelineClipContextMenuView.hpp"
#include "TimelinePanelHarness.hpp"

namespace kavri::test {
namespace {

// A picture clip on V3 labelled teal, linked to its sound on A1, and an adjustment layer on V1.
struct MenuSequence {
    // Initializers run in the order of declaration: the fixture, the asset and the link id must
    // come before the clips that use them.
    TimelineFixture f{30};
    Uuid video = f.asset(MediaKind::video, 30);
    Uuid link = Uuid::random();
    // Tracks count from 0, so 2 is V3; this clip and the sound below form a group because they
    // carry the same link id.
    Uuid picture = f.clip(video, TimelineMediaRole::video, 2, 0, 4, 0, link);
    Uuid sound = f.clip(video, TimelineMediaRole::audio, 0, 0, 4, 0, link);
    Uuid layer = f.clip(video, TimelineMediaRole::video, 0, 5, 2);
    MenuSequence() {
        f.edit(picture).labelColor = TimelineClipLabel::teal;
        f.edit(sound).labelColor = TimelineClipLabel::teal;
        // The layer is built on the same video asset as the others, so this flag alone is what
        // makes it an adjustment layer without media.
        f.edit(layer).isAdjustmentLayer = true;
    }
};

// Titles of a menu's entries in order; a divider reads "—".
std::vector<QString> titles(const QMenu& menu) {
    std::vector<QString> out;
    for (QAction* a : menu.actions()) out.push_back(a->isSeparator() ? QStringLiteral("—") : a->text());
    return out;
}

// Returns the first action with this title. A missing title is recorded as a test failure and
// yields a static empty action, so a caller can read or trigger the result without a null check.
QAction* entry(const QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions())
        if (a->text() == title) return a;
    ADD_FAILURE() << "no entry " << title.toStdString();
    static QAction none;
    return &none;
}

// The entry must open a submenu, as a plain action's menu() is null.
QMenu& submenu(const QMenu& menu, const QString& title) { return *entry(menu, title)->menu(); }

// QIcon has no comparison of its own, so both icons are drawn at 16 × 16 and compared pixel by
// pixel.
bool sameIcon(const QIcon& a, const QIcon& b) { return a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage(); }

struct MenuHarness : PanelHarness {
    using PanelHarness::PanelHarness;
    int speedRequests = 0;
    // The menu the panel fills for a clip box's secondary click.
    std::unique_ptr<QMenu> menuFor(const Uuid& clipID) {
        auto menu = std::make_unique<QMenu>();
        lanes().fillClipMenu(*menu, clip(clipID));
        return menu;
    }
    // Fills the menu directly instead of through the panel, so the speed entry calls the counter
    // given here. The callback holds this harness, so the menu must not be triggered after the
    // harness is gone.
    std::unique_ptr<QMenu> menuWithSpeedProbe(const Uuid& clipID) {
        auto menu = std::make_unique<QMenu>();
        TimelineClipContextMenu::fill(*menu, store, clip(clipID), [this] { ++speedRequests; });
        return menu;
    }
};

TEST(TimelineClipContextMenu, ListsAPictureClipsEntriesInOrderWithTheirEnabledStates) {
    MenuSequence s;
    MenuHarness h(s.f.project);
    auto menu = h.menuFor(s.picture);
    const std::vector<QString> expected{
        "이름 변경…", "끝에 복제", "속성 복사", "속성 붙여넣기", "속도 / 지속 시간…", "—",
        "라벨", "사용", "트랙 이동", "—",
        "연결 해제 · Ctrl+L", "오디오 분리", "—",
        "모션…", "컨트롤…", "효과 추가…", "마스크…", "미디어에서 보기", "—",
        "간격 삭제", "삭제"};
    EXPECT_EQ(titles(*menu), expected);
    EXPECT_FALSE(entry(*menu, "속성 붙여넣기")->isEnabled()) << "nothing copied yet";
    EXPECT_TRUE(entry(*menu, "미디어에서 보기")->isEnabled());

    QMenu& tracks = submenu(*menu, "트랙 이동");
    ASSERT_EQ(tracks.actions().size(), 16);
    EXPECT_EQ(tracks.actions()[0]->text(), "V1");
    EXPECT_EQ(tracks.actions()[15]->text(), "V16");
    // The submenu holds nothing but the 16 tracks, so an action's index is also its track index.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(tracks.actions()[i]->isEnabled(), i != 2) << "V3 is where it lies";

    QMenu& labels = submenu(*menu, "라벨");
    // The default label and a divider come first, which leaves 16 entries after them.
    ASSERT_EQ(labels.actions().size(), 18);
    EXPECT_EQ(labels.actions()[0]->text(), "기본");
    EXPECT_TRUE(sameIcon(labels.actions()[0]->icon(), symbolIcon("circle")));
    EXPECT_TRUE(labels.actions()[1]->isSeparator());
    QAction* teal = entry(labels, "청록");
    // The last argument sets the check mark; the clip is labelled teal, so the checked variant has
    // to match and the plain one must not.
    EXPECT_TRUE(sameIcon(teal->icon(), clipLabelMarkIcon({0.18, 0.43, 0.43}, true)));
    EXPECT_FALSE(sameIcon(teal->icon(), clipLabelMarkIcon({0.18, 0.43, 0.43}, false)));
    // The mark is tinted with the label's colour (left of the check, inside the circle).
    QColor tint = clipLabelMarkIcon({0.18, 0.43, 0.43}, false).pixmap(32, 32).toImage().pixelColor(8, 16);
    // The tolerance covers 8-bit colour: 0.18 × 255 = 45.9 is stored as 46, which reads back as
    // 0.1804.
    EXPECT_NEAR(tint.redF(), 0.18, 0.02);
    EXPECT_NEAR(tint.blueF(), 0.43, 0.02);
}

TEST(TimelineClipContextMenu, ASoundClipHasNoPictureEntriesAndAudioTracks) {
    MenuSequence s;
    MenuHarness h(s.f.project);
    auto menu = h.menuFor(s.sound);
    for (const char* absent : {"모션…", "컨트롤…", "효과 추가…", "마스크…", "앵글"})
        for (const QString& t : titles(*menu)) EXPECT_NE(t, QString::fromUtf8(absent));
    QMenu& tracks = submenu(*menu, "트랙 이동");
    EXPECT_EQ(tracks.actions()[0]->text(), "A1");
    // The sound already lies on A1, so that move is disabled just as V3 is for the picture.
    EXPECT_FALSE(tracks.actions()[0]->isEnabled());
    EXPECT_EQ(tracks.actions()[15]->text(), "A16");
}

TEST(TimelineClipContextMenu, DisablesWhatTheClipOrTheStoreDoesNotAllow) {
    MenuSequence s;
    MenuHarness h(s.f.project);
    auto layerMenu = h.menuFor(s.layer);
    EXPECT_FALSE(entry(*layerMenu, "미디어에서 보기")->isEnabled()) << "an adjustment layer has no media";
    // The layer has no link, so the title offers linking and not unlinking. The expected state
    // comes from the store, which ties the menu to the store's own rule.
    EXPECT_EQ(entry(*layerMenu, "연결 · Ctrl+L")->isEnabled(), h.store->canToggleClipLink(h.clip(s.layer)));

    // Set before the menu is filled; the entries that open a submenu must be disabled too.
    h.store->isBusy = true;
    auto busy = h.menuFor(s.picture);
    for (QAction* a : busy->actions())
        if (!a->isSeparator()) { EXPECT_FALSE(a->isEnabled()) << a->text().toStdString(); }
}

TEST(TimelineClipContextMenu, EntriesActOnTheClipAsOneUndoStepEach) {
    MenuSequence s;
    // The clip starts switched off, so the first trigger below has a visible change to make.
    s.f.edit(s.picture).isEnabled = false;
    MenuHarness h(s.f.project);
    // Each edit below is compared with ++steps, so an entry that recorded no step or two would
    // fail at once.
    std::size_t steps = h.undoSteps();

    auto menu = h.menuFor(s.picture);
    EXPECT_TRUE(sameIcon(entry(*menu, "사용")->icon(), symbolIcon("square")));
    entry(*menu, "사용")->trigger();
    // An absent value counts as enabled, so switching the clip on may store true or nothing.
    EXPECT_TRUE(h.clip(s.picture).isEnabled.value_or(true));
    EXPECT_EQ(h.undoSteps(), ++steps);

    menu = h.menuFor(s.picture);
    EXPECT_TRUE(sameIcon(entry(*menu, "사용")->icon(), symbolIcon("checkmark")));
    entry(submenu(*menu, "라벨"), "보라")->trigger();
    EXPECT_EQ(h.clip(s.sound).labelColor, TimelineClipLabel::violet) << "the linked sound takes the label too";
    EXPECT_EQ(h.undoSteps(), ++steps);

    menu = h.menuFor(s.picture);
    // Index 4 is V5, whose track number is 4.
    submenu(*menu, "트랙 이동").actions()[4]->trigger();
    EXPECT_EQ(h.clip(s.picture).track, 4);
    EXPECT_EQ(h.undoSteps(), ++steps);

    menu = h.menuWithSpeedProbe(s.picture);
    // No step is counted here; the check after deleting would fail if asking for the speed sheet
    // had recorded one.
    entry(*menu, "속도 / 지속 시간…")->trigger();
    EXPECT_EQ(h.speedRequests, 1);

    menu = h.menuFor(s.picture);
    entry(*menu, "삭제")->trigger();
    EXPECT_EQ(findClip(h.store->project->clips, s.picture), nullptr);
    EXPECT_EQ(findClip(h.store->project->clips, s.sound), nullptr) << "the link group goes together";
    EXPECT_EQ(h.undoSteps(), ++steps);
}

TEST(TimelineClipContextMenu, PastingFollowsWhatTheSharedClipboardCarries) {
    MenuSequence s;
    MenuHarness h(s.f.project);
    // Emptied first, as an earlier test in the same process may have left attributes behind.
    TimelineClipClipboard::shared().value = std::nullopt;
    auto menu = h.menuFor(s.picture);
    entry(*menu, "속성 복사")->trigger();
    ASSERT_TRUE(TimelineClipClipboard::shared().value->has_value());
    // Copying also selects the clip it was started from.
    EXPECT_EQ(*h.store->selectedClip, std::optional<Uuid>(s.picture));

    // Filled after the copy and for another clip, since pasting is offered wherever the shared
    // clipboard has something to give.
    menu = h.menuFor(s.layer);
    QMenu& paste = submenu(*menu, "속성 붙여넣기");
    EXPECT_TRUE(entry(*menu, "속성 붙여넣기")->isEnabled());
    EXPECT_EQ(paste.actions()[0]->text(), "전체 속성");
    const std::set<TimelineAttributeGroup> carried = (*TimelineClipClipboard::shared().value)->availableGroups();
    for (std::size_t i = 0; i < std::size(kAllAttributeGroups); ++i) {
        // The groups start at index 2, after the entry for all attributes and the action that
        // follows it.
        QAction* a = paste.actions()[static_cast<qsizetype>(i) + 2];
        EXPECT_EQ(a->text().toStdString(), attributeGroupTitle(kAllAttributeGroups[i]));
        EXPECT_EQ(a->isEnabled(), carried.count(kAllAttributeGroups[i]) > 0);
    }
    // Leaves nothing behind for tests that expect an empty clipboard.
    TimelineClipClipboard::shared().value = std::nullopt;
}

// The picture clip as a multicam cut showing the second of three angles; the third angle's asset
// has left the project, and no angle carries a file signature.
struct MulticamMenuSequence : MenuSequence {
    // Base members are built first, so video is asset 0 and this one is asset 1, which the names
    // below rely on.
    Uuid second = f.asset(MediaKind::video, 30);
    MulticamMenuSequence() {
        f.project.assets.mutableAt(0).name = "카메라 A";
        f.project.assets.mutableAt(1).name = "카메라 B";
        MulticamClipReference reference;
        reference.sessionID = Uuid::random();
        for (const Uuid& asset : {video, second, Uuid::random()})
            reference.angles.push_back({asset, 0, 0, 30, 30, 1920, 1080, std::nullopt});
        // The cut shows the second angle because its clip now points at that angle's asset.
        f.edit(picture).assetID = second;
        f.edit(picture).multicam = reference;
        f.edit(sound).multicam = reference;
    }
};

TEST(TimelineClipContextMenu, AMulticamCutOffersOneEntryPerAngle) {
    MulticamMenuSequence s;
    MenuHarness h(s.f.project);
    auto menu = h.menuFor(s.picture);
    const std::vector<QString> all = titles(*menu);
    ASSERT_GE(all.size(), 7u);
    EXPECT_EQ(all[4], "속도 / 지속 시간…");
    // The angle entry sits between the speed entry and the first divider, moving that divider from
    // index 5 to 6.
    EXPECT_EQ(all[5], "앵글");
    EXPECT_EQ(all[6], "—");

    QMenu& angles = submenu(*menu, "앵글");
    EXPECT_EQ(titles(angles), (std::vector<QString>{"1 · 카메라 A", "2 · 카메라 B", "3 · 원본 없음"}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const bool onScreen = i == 1;
        // Only the angle on screen is disabled. The third stays enabled although its source is
        // missing.
        EXPECT_EQ(angles.actions()[i]->isEnabled(), !onScreen);
        EXPECT_TRUE(sameIcon(angles.actions()[i]->icon(), symbolIcon(onScreen ? "checkmark" : "film")));
    }

    auto soundMenu = h.menuFor(s.sound);
    for (const QString& t : titles(*soundMenu)) EXPECT_NE(t, "앵글") << "a sound clip has no angles";
}

TEST(TimelineClipContextMenu, AnAngleEntryShowsTheSwitchsRefusalInTheStore) {
    MulticamMenuSequence s;
    MenuHarness h(s.f.project);
    auto menu = h.menuFor(s.picture);
    // The first angle's asset is in the project but has no file signature, so the switch is
    // refused and the reason lands in the store's error.
    submenu(*menu, "앵글").actions()[0]->trigger();
    EXPECT_EQ(*h.store->error, std::optional<std::string>(kMulticamAngleNoSignatureMessage));

    menu = h.menuFor(s.picture);
    // The label changes while the menu is still held, so its entries now refer to an older
    // document.
    h.store->setClipLabel(TimelineClipLabel::violet, s.picture);
    // Cleared so that the message read below can only come from the second trigger.
    h.store->error = std::nullopt;
    submenu(*menu, "앵글").actions()[0]->trigger();
    // The signature is still missing, so this message also shows that staleness is tested before
    // the signature.
    EXPECT_EQ(*h.store->error, std::optional<std::string>(kMulticamAngleRequestStaleMessage))
        << "the entries belong to the document as it was when the menu opened";
    // Neither refusal has switched the angle.
    EXPECT_EQ(h.clip(s.picture).assetID, s.second);
}

TEST(TimelineClipContextMenu, TheMotionEntryShowsTheMotionPresetsOfTheClip) {
    MenuSequence s;
    MenuHarness h(s.f.project);
    // Starts on another page, so the change to the presets page can be seen.
    h.store->motionEditorPage = std::string("키프레임");
    auto menu = h.menuFor(s.picture);
    entry(*menu, "모션…")->trigger();
    EXPECT_EQ(*h.store->selectedClip, std::optional<Uuid>(s.picture));
    EXPECT_EQ(*h.store->motionEditorPage, "프리셋");
    EXPECT_EQ(*h.store->effectLibraryPage, "모션");
}

}  // namespace
}  // namespace kavri::test
