/*
 * Tests the layer panel in its two forms, a list of photo layers and a list of timeline clips
 * grouped by track, together with renaming, drag and drop, menus and the editors opened from it.
 * Widgets are clicked or panel methods called, and the outcome is read from the store's project,
 * the rows and the undo count. PanelFixture supplies the photo project and ClipFixture a timeline
 * whose clips each test adds. Rows can be replaced when the project changes, so the tests look
 * them up again after an edit.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "Views/Captions/CaptionAppearanceInspectorView.hpp"
#include "Views/Inspector/InspectorPanel.hpp"
#include "Views/Layers/AppliedLayerEditsPanel.hpp"
#include "Views/Layers/LayerPanel.hpp"
#include "Views/Layers/LayerStyleEditor.hpp"
#include "Views/Photo/PhotoTextEditor.hpp"
#include "Platform/Interface/ContinuousSlider.hpp"
#include "Store/EditorTransport.hpp"
#include "Views/Timeline/TimelineTrackControlView.hpp"
#include "Views/Photo/PhotoClipboardHarness.hpp"
#include "Platform/Interface/WidgetLookup.hpp"
#include "support/RunMainQueue.hpp"
#include "support/ScopedAppFolders.hpp"

namespace kavri::test {
namespace {

// The photo layers A, B, C and the text layer T (bottom to top) in a panel inside the window.
struct PanelFixture {
    // Must stay above the panel: members are initialised in order, and the panel is built from
    // this harness's store and window.
    PhotoClipboardHarness h;
    // The window is the panel's Qt parent and deletes it, so the fixture holds a plain pointer.
    LayerPanel* panel = new LayerPanel(h.store, h.window.get());
    PanelFixture() {
        panel->resize(360, 400);
        panel->show();
        h.window->activateWindow();
    }
    StudioStore& s() { return *h.store; }
    // Joins the layer names from bottom to top and puts hidden layers in parentheses, so a hidden
    // B gives A(B)CT.
    std::string stack() const {
        std::string out;
        for (const ImageLayer& l : h.store->project->layers) out += l.isVisible ? std::string(l.name) : "(" + l.name + ")";
        return out;
    }
    // Reads the rows from top to bottom, the reverse of stack(). Names come from the project
    // through the row's layer id, so this checks the order of the rows and not their label text.
    QStringList shownNames() const {
        QStringList names;
        for (QWidget* row : panel->rows()) names << h.layer(Uuid::parse(row->property("layerID").toString().toStdString()).value()).name.c_str();
        return names;
    }
    // A button of the rows shown now (rows taken down wait hidden for their deletion).
    QToolButton* button(const QString& accessibleName) const {
        for (QWidget* row : panel->rows())
            if (auto* found = PhotoClipboardHarness::named<QToolButton>(*row, accessibleName)) return found;
        return nullptr;
    }
    QWidget* nameArea(const Uuid& id) const { return panel->row(id)->findChild<QWidget*>("nameArea"); }
    QLabel* nameLabel(const Uuid& id) const { return panel->row(id)->findChild<QLabel*>("name"); }
    // Separators become a dash, which lets one list comparison cover the grouping as well as the
    // items.
    static QStringList menuTexts(const QMenu& menu) {
        QStringList texts;
        for (QAction* a : menu.actions()) texts << (a->isSeparator() ? QStringLiteral("—") : a->text());
        return texts;
    }
    // Gives null when no item has exactly this text.
    static QAction* item(const QMenu& menu, const QString& text) {
        for (QAction* a : menu.actions())
            if (a->text() == text) return a;
        return nullptr;
    }
};

TEST(LayerPanel, ListsTheLayersTopMostFirstWithTheirControls) {
    PanelFixture f;
    {
        // The project is copied, changed and assigned back whole, so the panel sees a single
        // change.
        StudioProject p = *f.s().project;
        // The percentage is cut, not rounded: 0.755 must read 75%, where rounding would give 76%.
        p.layers.mutableAt(1).opacity = 0.755;
        f.s().project = std::move(p);
    }
    EXPECT_EQ(f.shownNames(), (QStringList{"T", "C", "B", "A"}));
    // The top layer cannot go up and the bottom one cannot go down; the opposite directions stay
    // enabled.
    EXPECT_FALSE(f.button("T 레이어 올리기")->isEnabled());
    EXPECT_TRUE(f.button("T 레이어 내리기")->isEnabled());
    EXPECT_TRUE(f.button("A 레이어 올리기")->isEnabled());
    EXPECT_FALSE(f.button("A 레이어 내리기")->isEnabled());
    EXPECT_EQ(f.panel->row(f.h.b)->findChild<QLabel*>("opacity")->text(), "75%");
    EXPECT_EQ(f.panel->row(f.h.a)->findChild<QLabel*>("opacity")->text(), "100%");
    // Only the text layer has the text button.
    ASSERT_NE(f.button("T 텍스트 편집"), nullptr);
    EXPECT_TRUE(f.button("T 텍스트 편집")->isEnabled());
    EXPECT_EQ(f.button("A 텍스트 편집"), nullptr);
    EXPECT_FALSE(f.panel->emptyLabel()->isVisibleTo(f.panel));
    EXPECT_TRUE(f.panel->deleteButton()->isEnabled());
    EXPECT_FALSE(f.panel->adjustmentLayerButton()->isVisibleTo(f.panel));
    EXPECT_TRUE(f.panel->importButton()->isVisibleTo(f.panel));

    // An edit of what the rows do not show keeps them; a new name makes them anew.
    QWidget* before = f.panel->row(f.h.a);
    f.s().setActiveAdjustment(AdjustmentField::exposure, 0.3);
    // Pointer identity is the test: the same widget means the row was kept and merely refreshed.
    EXPECT_EQ(f.panel->row(f.h.a), before);
    f.s().renameLayerOrClip(f.h.a, "바닥", false);
    // The old row still waits for its deletion, so a new row cannot reuse its address and pass for
    // the old one.
    EXPECT_NE(f.panel->row(f.h.a), before);
    EXPECT_EQ(f.panel->row(f.h.a)->findChild<QLabel*>("name")->text(), "바닥");

    StudioProject empty = *f.s().project;
    empty.layers = {};
    f.s().project = std::move(empty);
    // The selected layer went away with the others, so the selection is brought in line before the
    // delete button is checked.
    f.s().reconcileSelection();
    EXPECT_TRUE(f.panel->rows().empty());
    EXPECT_TRUE(f.panel->emptyLabel()->isVisibleTo(f.panel));
    EXPECT_EQ(f.panel->emptyLabel()->text(), "레이어 없음");
    EXPECT_FALSE(f.panel->deleteButton()->isEnabled());
}

TEST(LayerPanel, RowControlsRunTheLayerCommandsAsOneStepEach) {
    // One user action and the stack expected after it, in the notation of stack().
    struct Case {
        const char* why;
        std::function<void(PanelFixture&)> act;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"hide", [](PanelFixture& f) { QTest::mouseClick(f.button("B 표시 또는 숨기기"), Qt::LeftButton); }, "A(B)CT"},
        {"up", [](PanelFixture& f) { QTest::mouseClick(f.button("A 레이어 올리기"), Qt::LeftButton); }, "BACT"},
        {"down", [](PanelFixture& f) { QTest::mouseClick(f.button("C 레이어 내리기"), Qt::LeftButton); }, "ACBT"},
        {"row delete", [](PanelFixture& f) { QTest::mouseClick(f.button("B 레이어 삭제"), Qt::LeftButton); }, "ACT"},
        {"toolbar delete of the selected layer",
         [](PanelFixture& f) { QTest::mouseClick(f.panel->deleteButton(), Qt::LeftButton); }, "BCT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new fixture per case, so every action starts from ABCT with the bottom layer A
        // selected.
        PanelFixture f;
        const std::size_t steps = f.h.undoCount();
        c.act(f);
        EXPECT_EQ(f.stack(), c.after);
        EXPECT_EQ(f.h.undoCount(), steps + 1);
        // One undo must bring back the whole starting order, which shows that the single step held
        // the complete change.
        f.s().applyUndoRedo(false);
        EXPECT_EQ(f.stack(), "ABCT");
    }

    // The hidden layer shows the crossed eye; a click on the name area selects without a step.
    PanelFixture f;
    f.s().toggleImageLayerVisibility(f.h.b);
    EXPECT_FALSE(f.button("B 표시 또는 숨기기")->property("shown").toBool());
    const std::size_t steps = f.h.undoCount();
    QTest::mouseClick(f.nameArea(f.h.c), Qt::LeftButton);
    EXPECT_EQ(*f.s().selectedLayer, f.h.c);
    EXPECT_EQ(f.nameArea(f.h.c)->property("selected").toBool(), true);
    EXPECT_EQ(f.nameArea(f.h.a)->property("selected").toBool(), false);
    // Selecting is not an edit and must leave the undo history alone.
    EXPECT_EQ(f.h.undoCount(), steps);
}

TEST(LayerPanel, ADroppedLayerPayloadMovesThatLayerAboveTheRow) {
    PanelFixture f;
    // The prefix tells the panel's own payload from other dropped text; the layer id follows it.
    EXPECT_EQ(LayerPanel::dragText(f.h.a), QString("kavri-layer:") + QString::fromStdString(f.h.a.toString()));
    // A leaves the bottom and lands directly above C, so ABCT becomes BCAT.
    f.panel->dropText(LayerPanel::dragText(f.h.a), f.h.c);
    EXPECT_EQ(f.stack(), "BCAT");
    // Three payloads that must be ignored: a different prefix, the right prefix without a valid
    // id, and a valid id behind a prefix in capitals, which shows that the prefix is matched by
    // case.
    for (const QString& text : {QString("layer:") + QString::fromStdString(f.h.b.toString()), QString("kavri-layer:nonsense"),
                                LayerPanel::dragText(f.h.b).toLower().replace("kavri-layer:", "KAVRI-LAYER:")}) {
        SCOPED_TRACE(text.toStdString());
        f.panel->dropText(text, f.h.text);
        EXPECT_EQ(f.stack(), "BCAT");
    }

    // Through the row's own drop handling, applied once the drop has finished.
    QMimeData mime;
    mime.setText(LayerPanel::dragText(f.h.text));
    QWidget* target = f.panel->row(f.h.b);
    // The events are built and sent by hand, since a real drag would need the platform's own drag
    // loop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The move is queued and not made inside the drop handler, so the event loop has to run before
    // the order changes.
    QApplication::processEvents();
    // T lands directly above B, which turns BCAT into BTCA.
    EXPECT_EQ(f.stack(), "BTCA");
}

TEST(LayerPanel, RenameCommitsOnReturnAndKeepsTheNameOnEscapeOrBlanks) {
    struct Case {
        const char* why;
        QString typed;
        Qt::Key key;
        std::string expected;
        std::size_t newSteps;
    };
    const Case cases[] = {
        {"Return", "하늘", Qt::Key_Return, "하늘", 1},
        {"Escape", "하늘", Qt::Key_Escape, "B", 0},
        {"blanks", "   ", Qt::Key_Return, "B", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PanelFixture f;
        const std::size_t steps = f.h.undoCount();
        // A double click on the name label itself starts a rename; elsewhere in the name area it
        // does something else.
        QTest::mouseDClick(f.nameLabel(f.h.b), Qt::LeftButton);
        // The later lines use the open editor, so the case stops here if the rename did not start.
        ASSERT_EQ(f.panel->editingNameID(), f.h.b);
        EXPECT_EQ(*f.s().selectedLayer, f.h.b);
        QLineEdit* field = f.panel->nameEditor();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "B");
        EXPECT_EQ(field->placeholderText(), "레이어 이름");
        field->selectAll();
        field->insert(c.typed);  // typed over the selected name (the key helper knows only ASCII)
        QTest::keyClick(field, c.key);
        // Each key closes the editor, also when the name is kept.
        EXPECT_EQ(f.panel->editingNameID(), std::nullopt);
        EXPECT_EQ(f.panel->nameEditor(), nullptr);
        EXPECT_EQ(f.h.layer(f.h.b).name, c.expected);
        // Escape and a blank name must record no step at all, not a step that changes nothing.
        EXPECT_EQ(f.h.undoCount(), steps + c.newSteps);
        EXPECT_EQ(f.nameLabel(f.h.b)->text().toStdString(), c.expected);
    }
}

TEST(LayerPanel, AnOpenRenameIsCommittedBeforeAnotherRenameOrALayerCommand) {
    PanelFixture f;
    // The last argument tells a layer from a clip; false means a layer.
    f.panel->startRename(f.h.a, "A", false);
    f.panel->nameEditor()->setText("바다");
    // No Return was pressed for A: starting the next rename is what commits the first.
    f.panel->startRename(f.h.b, "B", false);
    EXPECT_EQ(f.h.layer(f.h.a).name, "바다");
    EXPECT_EQ(f.panel->editingNameID(), f.h.b);

    f.panel->nameEditor()->setText("산");
    // The command runs after the open rename is committed. B becomes 산 first, then C rises above
    // T, so both changes show in the stack.
    QTest::mouseClick(f.button("C 레이어 올리기"), Qt::LeftButton);
    EXPECT_EQ(f.h.layer(f.h.b).name, "산");
    EXPECT_EQ(f.stack(), "바다산TC");
    EXPECT_EQ(f.panel->editingNameID(), std::nullopt);

    // Another project in the window drops the rename without committing it.
    f.panel->startRename(f.h.a, "바다", false);
    f.panel->nameEditor()->setText("강");
    // The session id changes before the project is assigned. The project is an equal copy with the
    // same layer ids, so the new session is what marks it as another one.
    f.s().session = Uuid::random();
    f.s().project = *f.s().project;
    EXPECT_EQ(f.panel->editingNameID(), std::nullopt);
    // The typed 강 must not reach a layer that merely has the same id in the new session.
    EXPECT_EQ(f.h.layer(f.h.a).name, "바다");
}

TEST(LayerPanel, TheRowMenuHoldsTheLayerItemsAndTheClipboardItemsOfItsLayer) {
    PanelFixture f;
    // The menu is owned here although the panel is its Qt parent. It is declared after the fixture
    // and so destroyed before it, which leaves the panel nothing to delete twice.
    std::unique_ptr<QMenu> menu(f.panel->makeRowMenu(f.h.a, f.panel));
    EXPECT_EQ(PanelFixture::menuTexts(*menu),
              (QStringList{"이름 변경", "레이어 복제", "레이어 스타일…", "보정 복사", "보정 붙여넣기", "보정 초기화", "—",
                           "맨 앞으로", "맨 뒤로", "숨기기", "—", "레이어 삭제"}));
    EXPECT_TRUE(PanelFixture::item(*menu, "레이어 스타일…")->isEnabled());

    // The clipboard items act on the row's layer, not on the selected one.
    f.s().selectedLayer = f.h.c;
    PanelFixture::item(*menu, "보정 복사")->trigger();
    ASSERT_TRUE(f.s().photoAdjustmentClipboard->has_value());
    EXPECT_EQ((*f.s().photoAdjustmentClipboard)->sourceName, "A");

    std::unique_ptr<QMenu> text(f.panel->makeRowMenu(f.h.text, f.panel));
    EXPECT_EQ(PanelFixture::menuTexts(*text).front(), "텍스트 편집…");
    EXPECT_TRUE(text->actions().front()->isEnabled());

    const std::size_t steps = f.h.undoCount();
    // The menu was built while A was at the bottom. Its actions work from the layer's id and not
    // its position, so the same menu serves the steps below.
    PanelFixture::item(*menu, "맨 앞으로")->trigger();
    EXPECT_EQ(f.stack(), "BCTA");
    EXPECT_EQ(f.h.undoCount(), steps + 1);
    PanelFixture::item(*menu, "맨 앞으로")->trigger();  // already the top-most: nothing recorded
    EXPECT_EQ(f.h.undoCount(), steps + 1);
    PanelFixture::item(*menu, "맨 뒤로")->trigger();
    EXPECT_EQ(f.stack(), "ABCT");
    PanelFixture::item(*menu, "숨기기")->trigger();
    EXPECT_EQ(f.stack(), "(A)BCT");
    // A menu's labels are set when it is made, so the changed item is looked for in a new one.
    std::unique_ptr<QMenu> hidden(f.panel->makeRowMenu(f.h.a, f.panel));
    ASSERT_NE(PanelFixture::item(*hidden, "표시"), nullptr);
    // The copy goes directly above its source and is hidden like it.
    PanelFixture::item(*menu, "레이어 복제")->trigger();
    EXPECT_EQ(f.stack(), "(A)(A 복사)BCT");
    PanelFixture::item(*menu, "레이어 삭제")->trigger();
    EXPECT_EQ(f.stack(), "(A 복사)BCT");
    PanelFixture::item(*menu, "이름 변경")->trigger();  // the layer is gone: nothing to rename
    // Five steps: to the front, to the back, hide, duplicate and delete. The repeated move to the
    // front and the rename of the deleted layer add none.
    EXPECT_EQ(f.h.undoCount(), steps + 5);
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

// A timeline project in the panel: the clips are given per test, the assets are one movie and one
// sound file.
struct ClipFixture {
    PhotoClipboardHarness h;
    MediaAsset movie, sound;
    LayerPanel* panel = nullptr;
    // Replaces the harness's photo project before the panel is made, so the panel starts on an
    // empty timeline in the given workspace.
    explicit ClipFixture(Workspace workspace = Workspace::video) {
        movie.kind = MediaKind::video;
        movie.duration = 60;
        sound.kind = MediaKind::audio;
        sound.duration = 60;
        StudioProject p;
        p.workspace = workspace;
        p.assets = {movie, sound};
        h.store->project = std::move(p);
        h.store->reconcileSelection();  // the photo layer selected by the harness is gone
        panel = new LayerPanel(h.store, h.window.get());
        panel->resize(360, 500);
        panel->show();
    }
    StudioStore& s() { return *h.store; }
    // Adds a clip to the caller's project copy, which reaches the store when the caller assigns
    // it. A null asset gives the clip a random asset id that no asset has. The returned reference
    // points into the list, so callers read the id or change the clip before adding another.
    TimelineClip& add(StudioProject& p, const MediaAsset* asset, std::int64_t track, double start, double duration,
                      const char* name) {
        TimelineClip clip;
        clip.assetID = asset ? asset->id : Uuid::random();
        clip.track = track;
        clip.start = start;
        clip.duration = duration;
        clip.name = Text(name);
        p.clips.push_back(clip);
        return p.clips.mutableAt(p.clips.size() - 1);
    }
    // Lane headers as "V1", clip rows by name.
    QStringList entries() const {
        QStringList out;
        for (QWidget* r : panel->rows()) {
            if (r->objectName() == "laneHeader") out << static_cast<QLabel*>(r)->text();
            else if (auto* name = r->findChild<QLabel*>("name")) out << name->text();
        }
        return out;
    }
    // By name: the slider has no meta-object of its own to be found by type.
    ContinuousSlider* level(const Uuid& clip) const {
        // A row without a level slider gives null here, which the test with keyframes relies on.
        return static_cast<ContinuousSlider*>(panel->clipRow(clip)->findChild<QWidget*>("level"));
    }
};

TEST(LayerPanelClipList, GroupsTheClipsByTrackVideoFirstAndByStart) {
    ClipFixture f;
    StudioProject p = *f.s().project;
    f.add(p, &f.sound, 0, 0, 2, "소리");
    f.add(p, &f.movie, 1, 4, 1, "위 트랙");
    f.add(p, &f.movie, 0, 3, 1, "둘째");
    f.add(p, &f.movie, 0, 1.5, 2.25, "첫째");
    f.add(p, &f.movie, 0, 3, 1, "같은 시작");
    f.add(p, nullptr, 1, 0, 1, "자료 없음");  // no asset and no role: a picture clip
    f.s().project = std::move(p);
    // Track 0 is shown as V1 and track 1 as V2. Within V1 the clip at 1.5 comes first, and the two
    // that start at 3 keep the order in which they were added.
    EXPECT_EQ(f.entries(), (QStringList{"V1", "첫째", "둘째", "같은 시작", "V2", "자료 없음", "위 트랙", "A1", "소리"}));
    EXPECT_FALSE(f.panel->emptyLabel()->isVisibleTo(f.panel));
    EXPECT_FALSE(f.panel->deleteButton()->isVisibleTo(f.panel));
    EXPECT_TRUE(f.panel->adjustmentLayerButton()->isVisibleTo(f.panel));

    const CowList<TimelineClip>& clips = f.s().project->clips;
    // The range runs from start to end, not start to duration: 1.5 plus 2.25 gives 3.75.
    EXPECT_EQ(f.panel->clipRow(clips[3].id)->findChild<QLabel*>("clipRange")->text(), "1.50–3.75초");
    EXPECT_EQ(f.panel->clipRow(clips[5].id)->findChild<QLabel*>("clipSymbol")->property("symbol").toString(), "film");
    EXPECT_EQ(f.panel->clipRow(clips[0].id)->findChild<QLabel*>("clipSymbol")->property("symbol").toString(), "waveform");

    // The audio workspace lists only the sound; without any clip the list says so.
    f.s().project = [&] {
        StudioProject audio = *f.s().project;
        audio.workspace = Workspace::audio;
        return audio;
    }();
    // The picture clips are still in the project; the workspace alone hides them, and their lane
    // headers go too.
    EXPECT_EQ(f.entries(), (QStringList{"A1", "소리"}));
    StudioProject none = *f.s().project;
    none.clips = {};
    f.s().project = std::move(none);
    EXPECT_TRUE(f.entries().isEmpty());
    EXPECT_TRUE(f.panel->emptyLabel()->isVisibleTo(f.panel));
    EXPECT_EQ(f.panel->emptyLabel()->text(), "클립 없음");
}

TEST(LayerPanelClipList, SelectingAClipMovesAPlayheadOutsideItToItsStart) {
    ClipFixture f;
    StudioProject p = *f.s().project;
    // Covers 2 up to but not including 5, where the next clip begins.
    const Uuid clip = f.add(p, &f.movie, 0, 2, 3, "장면").id;
    f.add(p, &f.movie, 0, 5, 10, "다음");
    f.s().project = std::move(p);
    struct Case {
        double playhead;
        double expected;
        const char* why;
    };
    for (const Case& c : {Case{3, 3, "inside stays"}, Case{5, 2, "the exact end is outside"}, Case{1, 2, "before"}}) {
        SCOPED_TRACE(c.why);
        // Cleared each time so that selectClip makes a new selection and not a repeat of the last
        // one.
        f.s().selectedClip = std::nullopt;
        f.s().editorTransport().seek(c.playhead, true);
        f.panel->selectClip(clip);
        EXPECT_EQ(*f.s().selectedClip, clip);
        EXPECT_EQ(*f.s().selectedAsset, f.movie.id);
        // A playhead at 3 stays, while 5 and 1 both go to the clip's start at 2.
        EXPECT_DOUBLE_EQ(*f.s().playheadTime, c.expected);
    }
    // An id that no clip has leaves the selection as it was.
    f.panel->selectClip(Uuid::random());
    EXPECT_EQ(*f.s().selectedClip, clip);
}

TEST(LayerPanelClipList, TheSelectedClipHasItsTrackAndLevelAndADragIsOneStep) {
    ClipFixture f;
    StudioProject p = *f.s().project;
    const Uuid picture = f.add(p, &f.movie, 0, 0, 4, "장면").id;
    const Uuid sound = f.add(p, &f.sound, 0, 0, 4, "소리").id;
    TimelineClip& moving = f.add(p, &f.movie, 1, 0, 4, "움직임");
    // A single keyframe is enough to replace the level slider with a marker, since the opacity
    // then comes from the keyframes.
    moving.keyframes = {MotionKeyframe{}};
    const Uuid keyed = moving.id;
    // Index 1 is the sound clip. 1.999 must read 199%, so this percentage is cut and not rounded
    // as well.
    p.clips.mutableAt(1).volume = 1.999;
    f.s().project = std::move(p);

    f.panel->selectClip(sound);
    ASSERT_NE(f.level(sound), nullptr);
    // The level of a sound clip is its volume, up to 2; that of a picture clip is its opacity, up
    // to 1.
    EXPECT_EQ(f.level(sound)->upper(), 2);
    EXPECT_EQ(f.panel->clipRow(sound)->findChild<QLabel*>("levelPercent")->text(), "199%");
    EXPECT_NE(descendantOfType<TimelineTrackControlView>(f.panel->clipRow(sound)), nullptr);
    EXPECT_EQ(descendantOfType<TimelineTrackControlView>(f.panel->clipRow(picture)), nullptr) << "only the selected clip";

    f.panel->selectClip(keyed);
    EXPECT_EQ(f.level(keyed), nullptr);
    QWidget* marker = f.panel->clipRow(keyed)->findChild<QWidget*>("keyframedOpacity");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->toolTip(), "클립 키프레임으로 조절");

    f.panel->selectClip(picture);
    // Fetched after the selection, which changes the controls that the rows hold.
    ContinuousSlider* slider = f.level(picture);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->upper(), 1);
    const std::size_t steps = f.h.undoCount();
    // The callbacks are called as a drag would call them: begin, two values, end. The begin and
    // end must enclose the values, or they would not count as one step.
    slider->onEditingChanged(true);
    slider->onValue(0.7);
    slider->onValue(0.4);
    // Replacing the row now would delete the slider under the pointer and break off the drag.
    EXPECT_EQ(f.level(picture), slider) << "the rows stay while the level is dragged";
    EXPECT_EQ(f.panel->clipRow(picture)->findChild<QLabel*>("levelPercent")->text(), "40%");
    slider->onEditingChanged(false);
    EXPECT_EQ(f.h.undoCount(), steps + 1);
    EXPECT_DOUBLE_EQ(f.s().project->clips[0].opacity, 0.4);
    f.s().applyUndoRedo(false);
    EXPECT_DOUBLE_EQ(f.s().project->clips[0].opacity, 1);
    EXPECT_EQ(f.panel->clipRow(picture)->findChild<QLabel*>("levelPercent")->text(), "100%");
}

TEST(LayerPanelClipList, AClipIsRenamedThroughThePanelsRenameFlow) {
    ClipFixture f;
    StudioProject p = *f.s().project;
    const Uuid clip = f.add(p, &f.movie, 0, 0, 4, "장면").id;
    f.s().project = std::move(p);
    // True makes this a clip rename, which also changes the placeholder and selects the clip.
    f.panel->startRename(clip, "장면", true);
    ASSERT_NE(f.panel->nameEditor(), nullptr);
    EXPECT_EQ(f.panel->nameEditor()->placeholderText(), "클립 이름");
    EXPECT_EQ(*f.s().selectedClip, clip);
    f.panel->nameEditor()->setText("  오프닝 ");
    QTest::keyClick(f.panel->nameEditor(), Qt::Key_Return);
    // Spaces around the typed name are removed before it is stored.
    EXPECT_EQ(f.s().project->clips[0].name, "오프닝");
    EXPECT_EQ(f.entries(), (QStringList{"V1", "오프닝"}));
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

TEST(LayerPanelSheets, TheRowsOpenTheStyleEditorAndTheToolbarTheTextEditorForANewText) {
    PanelFixture f;
    // A double click on a photo layer's name area selects it and opens its style editor.
    f.panel->styleAction(f.h.b);
    EXPECT_EQ(*f.s().selectedLayer, std::optional<Uuid>(f.h.b));
    auto* style = descendantOfType<LayerStyleEditor>(f.h.window.get());
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(style->isVisible());
    // The first sheet is still open, so the request for another layer is refused with null.
    EXPECT_EQ(f.panel->openStyleEditor(f.h.c), nullptr) << "one sheet at a time";
    style->doneButton()->click();
    // Runs the sheet's pending deletion, so that the closed editor no longer blocks the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The toolbar's text button adds a new text: the editor starts empty.
    f.panel->textLayerButton()->click();
    auto* added = descendantOfType<PhotoTextEditor>(f.h.window.get());
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->style().text.empty());
    // There is nothing to apply while the text is empty.
    EXPECT_FALSE(added->applyButton()->isEnabled());
    added->closeButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every text action of a row brings its layer into the inspector's caption tab instead of a sheet;
// there its look is edited live, one undo step for a burst of typing, and drawn again.
TEST(LayerPanelSheets, TheTextActionsEditTheTextLayerInTheInspectorsCaptionTab) {
    // Declared before the fixture so that the folders outlive it; the edit below writes a picture
    // file.
    kavri::testing::ScopedAppFolders appFolders;
    PanelFixture f;
    auto* inspector = new InspectorPanel(f.h.store, false, f.h.window.get());
    // Placed to the right of the panel, which is 360 wide, so the two do not overlap.
    inspector->setGeometry(400, 0, 330, 600);
    inspector->show();
    // Looks for the page that is visible now and is called again after each change, since hidden
    // pages may also be in the tree.
    auto captionPage = [&]() -> CaptionAppearanceInspectorView* {
        for (auto* view : descendantsOfType<CaptionAppearanceInspectorView>(inspector))
            if (view->isVisibleTo(inspector)) return view;
        return nullptr;
    };
    // Aims at the centre of the opacity label, away from the name label, where a double click
    // would start a rename.
    auto doubleClickBesideTheName = [&] {
        QLabel* opacity = f.panel->row(f.h.text)->findChild<QLabel*>("opacity");
        QTest::mouseDClick(f.nameArea(f.h.text), Qt::LeftButton, {}, opacity->geometry().center());
    };
    struct Road { const char* why; std::function<void()> take; };
    const Road roads[] = {
        {"the row's text button", [&] { f.button("T 텍스트 편집")->click(); }},
        {"a double click beside the name", doubleClickBesideTheName},
        {"the menu's first item", [&] {
             std::unique_ptr<QMenu> menu(f.panel->makeRowMenu(f.h.text, f.panel));
             ASSERT_EQ(menu->actions().front()->text(), QStringLiteral("텍스트 편집…"));
             menu->actions().front()->trigger();
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.why);
        // Another tab and another layer are chosen first, so each road has to change both itself.
        f.s().inspectorTab = std::string("색상");
        f.s().selectImageLayer(f.h.a);
        QApplication::processEvents();
        road.take();
        QApplication::processEvents();
        EXPECT_EQ(*f.s().selectedLayer, std::optional<Uuid>(f.h.text));
        EXPECT_EQ(*f.s().inspectorTab, "자막");
        EXPECT_EQ(descendantOfType<PhotoTextEditor>(f.h.window.get()), nullptr) << "no sheet";
        ASSERT_NE(captionPage(), nullptr);
        EXPECT_EQ(captionPage()->mode(), CaptionAppearanceInspectorView::Mode::editing);
    }

    auto* words = PhotoClipboardHarness::named<QPlainTextEdit>(*inspector, QStringLiteral("텍스트 내용"));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->toPlainText(), QStringLiteral("제목"));
    // The id is kept by value because the layer gets a new picture during the edit.
    const Uuid oldPicture = f.h.layer(f.h.text).assetID;
    const std::size_t steps = f.h.undoCount();
    words->setFocus();
    words->moveCursor(QTextCursor::End);
    // Two separate insertions stand for a burst of typing; they must end up in one undo step.
    words->insertPlainText(QStringLiteral(" 하나"));
    words->insertPlainText(QStringLiteral("둘"));
    EXPECT_EQ(f.h.layer(f.h.text).textRecipe->text, "제목 하나둘") << "applied at once";
    // The layer's name follows its text while the text is edited.
    EXPECT_EQ(f.h.layer(f.h.text).name, "제목 하나둘");

    CaptionAppearanceInspectorView& page = *captionPage();
    // The edit closes after a pause in typing. The queue's clock is moved forward by that delay,
    // so the test does not wait for it.
    f.h.queue->advance(CaptionInspectorSession::kFinishDelay);  // the pause after the last key
    // Closing the edit and drawing the new picture finish separately, so the wait covers both
    // before the undo count and the picture are read.
    runMainQueueUntil([&] { return !page.editSession().ownsEdit() && !page.editSession().isRefreshing(); });
    EXPECT_EQ(page.failureText(), "");
    EXPECT_EQ(f.h.undoCount(), steps + 1) << "one step for the burst";
    const ImageLayer& drawn = f.h.layer(f.h.text);
    EXPECT_NE(drawn.assetID, oldPicture) << "the layer shows its new picture";
    const MediaAsset* picture = f.s().project->asset(drawn.assetID);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->purpose, MediaAssetPurpose::textRender);
    // The asset must have a real file behind it, not just an entry in the project.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(picture->path)));

    // One undo takes back the text, the name and the picture together; otherwise the layer could
    // show a picture of other words.
    f.s().applyUndoRedo(false);
    EXPECT_EQ(f.h.layer(f.h.text).textRecipe->text, "제목");
    EXPECT_EQ(f.h.layer(f.h.text).name, "T");
    EXPECT_EQ(f.h.layer(f.h.text).assetID, oldPicture) << "the old picture with the old text";
}

TEST(LayerPanelSheets, EveryLayerRowHasItsAppliedEditsBelowIt) {
    PanelFixture f;
    AppliedLayerEditsPanel* a = f.panel->appliedEdits(f.h.a);
    ASSERT_NE(a, nullptr);
    // Layer A comes from the harness with two edits, an exposure and a colour temperature; B has
    // none and so keeps its panel hidden.
    ASSERT_EQ(a->edits().size(), 2u);
    EXPECT_EQ(a->edits()[0].title, "노출");
    EXPECT_EQ(a->edits()[1].value, "5200 K");
    EXPECT_TRUE(a->isVisibleTo(f.panel));
    EXPECT_FALSE(f.panel->appliedEdits(f.h.b)->isVisibleTo(f.panel)) << "nothing applied: nothing shown";
    // The adjustment goes to the selected layer, so B is selected before it is set.
    f.s().selectImageLayer(f.h.b);
    f.s().setActiveAdjustment(AdjustmentField::exposure, 0.3);
    EXPECT_TRUE(f.panel->appliedEdits(f.h.b)->isVisibleTo(f.panel));
}

}  // namespace
}  // namespace kavri::test
