/*
 * Drives the mask panel as a user would, through its menus, rows, fields and buttons, and compares
 * the widgets shown with the masks stored in the project. MaskPanelHarness fills the store, opens
 * the panel on it and offers lookups that skip hidden widgets. After a change to the store or a
 * simulated input, settle() has to run before the outcome is read, since the panel catches up
 * through queued work. The automatic selection services are one shared object, so a test that
 * replaces them keeps a copy and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "App/CreativePanelHeaderView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Views/Masks/MaskContextMenuView.hpp"
#include "Views/Masks/MaskPanel.hpp"
#include "Views/Masks/RangeMaskControlsView.hpp"
#include "LocalAI/OwnAIEngine.hpp"
#include "Store/StudioStoreOwnAIFaceMask.hpp"
#include "Store/StudioStoreSubjectMask.hpp"
#include "support/OnnxModelBuilder.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

// The two points are the same for each tool: these tests look at rows and stored values, not at
// the geometry.
MaskComponent shape(MaskTool tool) {
    MaskComponent c;
    c.tool = tool;
    c.points = {{0.2, 0.2}, {0.6, 0.7}};
    return c;
}

// The image workspace with layer "배경" selected; it holds masks "하늘" (two components) and "땅".
struct MaskPanelHarness : PanelHarness {
    // Kept as members so that tests can refer to the ids. They are the starting values and don't
    // follow later edits; stored() reads the current ones.
    LayerMask sky, ground;
    MaskPanelHarness(bool withMasks = true, bool selectLayer = true) {
        // The store receives project and selection before the panel is opened, so the panel's
        // first build already sees them.
        StudioProject p = photoProject(Workspace::image);
        sky.name = Text("하늘");
        sky.components = {shape(MaskTool::linear), shape(MaskTool::radial)};
        ground.name = Text("땅");
        if (withMasks) p.layers.mutableAt(0).masks = CowList<LayerMask>{sky, ground};
        store->project = p;
        if (selectLayer) store->selectedLayer = p.layers[0].id;
        // Set even when withMasks is false. The selected id then matches no mask in the project,
        // and the panel has to cope with that.
        store->selectedMask = sky.id;
        open(p, "마스크", [](std::shared_ptr<StudioStore> s) { return new MaskPanel(s); });
        settle();
    }
    // Valid only while the harness holds the MaskPanel it opened. A test that puts another widget
    // into panel must not call this.
    MaskPanel& mask() { return *static_cast<MaskPanel*>(panel.get()); }
    void settle() {
        // Queued tasks can post Qt events and event handlers can queue further tasks, so the two
        // are drained in turn several times. One round could leave a follow-up update pending.
        for (int i = 0; i < 4; ++i) {
            queue->runUntilIdle();
            QApplication::processEvents();
        }
    }
    template <class W = QWidget>
    W* named(const QString& objectName) const {
        // Hidden widgets stay in the object tree, so the name alone doesn't show that something is
        // on display. A null result means absent or hidden alike. With several matches the first
        // visible one is returned, which is why rows sharing a name are searched by another
        // property.
        for (W* w : panel->findChildren<W*>(objectName))
            if (w->isVisibleTo(panel.get())) return w;
        return nullptr;
    }
    int visibleCount(const QString& objectName) const {
        int n = 0;
        // The visibility test counts as 0 or 1, so the sum is the number of visible matches.
        for (QWidget* w : panel->findChildren<QWidget*>(objectName)) n += w->isVisibleTo(panel.get());
        return n;
    }
    // Returns a copy of the mask as it is now, from the first layer whatever layer is selected.
    // Call it again after an edit, as an earlier result doesn't change.
    LayerMask stored(std::size_t i) const { return (*store->project->layers[0].masks)[i]; }
};

// A child of a type without its own meta-object, found by its dynamic type.
template <class W>
W* childOf(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<W*>(w); found && w->isVisibleTo(root)) return found;
    return nullptr;
}

// Separators become "—", so one comparison covers the entries, their order and their grouping.
std::vector<QString> actionTexts(const QMenu& menu) {
    std::vector<QString> out;
    for (QAction* a : menu.actions()) out.push_back(a->isSeparator() ? QStringLiteral("—") : a->text());
    return out;
}

TEST(MaskPanelView, WithoutMasksOnlyTheHeaderAndTheNewMaskMenuShow) {
    // The same bare panel is expected whether no layer is selected or the selected layer has no
    // masks.
    for (bool selectLayer : {false, true}) {
        SCOPED_TRACE(selectLayer);
        MaskPanelHarness h(false, selectLayer);
        ASSERT_NE(h.named<QToolButton>("maskShowAllButton"), nullptr);
        EXPECT_FALSE(h.named<QToolButton>("maskShowAllButton")->isEnabled());
        EXPECT_NE(h.named<QPushButton>("newMaskMenu"), nullptr);
        for (const char* absent : {"maskList", "maskSettingsSection", "maskLocalAdjustments", "maskFinishButton"})
            EXPECT_EQ(h.named(absent), nullptr) << absent;
    }
}

TEST(MaskPanelView, ListsMasksWithTheSelectedMasksComponentsAndEditsThroughTheRows) {
    MaskPanelHarness h;
    EXPECT_EQ(h.visibleCount("maskRow"), 2);
    EXPECT_EQ(h.visibleCount("maskComponentRow"), 2);
    EXPECT_NE(h.named("maskAddSubtractRow"), nullptr);
    // Two mask rows and two component rows give 170 + 110 + 35 = 315, more than the limit, so the
    // list is 280 high and scrolls.
    EXPECT_EQ(h.named<QScrollArea>("maskList")->height(), 85 * 2 + 55 * 2 + 35 > 280 ? 280 : 85 * 2 + 55 * 2 + 35);
    EXPECT_EQ(h.named<QToolButton>("maskShowAllButton")->property("symbol").toString(), "eye");
    EXPECT_FALSE(h.named<QPushButton>("maskFinishButton")->isEnabled());

    // The amount field shows percent and clamps entries.
    h.type(QStringLiteral("양"), QStringLiteral("250"));
    h.settle();
    // 250 % is clamped to 100 %, stored as 1. The density was 1 already, so this entry adds no
    // undo step and the following 40 accounts for the single one counted below.
    EXPECT_EQ(h.stored(0).density, 1);
    h.type(QStringLiteral("양"), QStringLiteral("40"));
    h.settle();
    EXPECT_DOUBLE_EQ(h.stored(0).density, 0.4);
    EXPECT_EQ(h.undoCount(), 1u) << "250 left the stored 1 as it was";

    // "마스크 전체 페더" stops at 15 %.
    h.type(QStringLiteral("마스크 전체 페더"), QStringLiteral("20"));
    h.settle();
    // The field takes percent and the mask stores a fraction: 20 is cut to 15 and saved as 0.15.
    EXPECT_DOUBLE_EQ(h.stored(0).feather, 0.15);

    // Selecting the other mask through its row.
    QWidget* groundRow = nullptr;
    // The select buttons share one object name, so the accessible name, which is the mask's name,
    // tells them apart.
    for (QWidget* w : h.panel->findChildren<QWidget*>("maskSelectButton"))
        if (w->accessibleName() == "땅") groundRow = w;
    ASSERT_NE(groundRow, nullptr);
    QTest::mouseClick(groundRow, Qt::LeftButton);
    h.settle();
    EXPECT_EQ(*h.store->selectedMask, h.ground.id);
    // "땅" has no components, and those of "하늘" are no longer listed once it loses the selection.
    // The height drops to 170 + 35 = 205, under the limit.
    EXPECT_EQ(h.visibleCount("maskComponentRow"), 0);
    EXPECT_EQ(h.named<QScrollArea>("maskList")->height(), 205);
}

TEST(MaskPanelView, TheSelectionMenuOffersFourToolsAndShowsMissingEnginesDisabled) {
    MaskPanelHarness h;
    QMenu menu;
    // The operation and the new-mask flag given here are what the entries pass on when triggered:
    // subtract, into the mask already selected.
    h.mask().fillSelectionMenu(menu, MaskOperation::subtract, false);
    EXPECT_EQ(actionTexts(menu), (std::vector<QString>{"피사체 선택", "배경 선택", "카브리 AI", "—", "브러시", "선형", "방사형",
                                                       "사각형", "—", "색상 범위", "밝기 범위"}));
    for (QAction* a : menu.actions()) {
        // An entry that can't run stays listed but disabled, and its tooltip has to give a reason.
        if (a->text() == "피사체 선택" || a->text() == "색상 범위") {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
            EXPECT_FALSE(a->toolTip().isEmpty());
        }
    }
    // A tool from the "빼기" menu draws a subtracting component into the selected mask.
    for (QAction* a : menu.actions())
        if (a->text() == "방사형") a->trigger();
    h.settle();
    EXPECT_EQ(*h.store->maskTool, MaskTool::radial);
    EXPECT_EQ(*h.store->maskOperation, MaskOperation::subtract);
    EXPECT_TRUE(*h.store->maskEditingEnabled);
    // Choosing the tool arms it without touching the project, so the two masks of the harness are
    // still the only ones.
    EXPECT_EQ(h.store->project->layers[0].masks->size(), 2u) << "no new mask";
    EXPECT_NE(h.named("maskToolBlock"), nullptr);
    EXPECT_EQ(h.named<QLabel>("maskToolSummary")->text(), "방사형 · 빼기");
    EXPECT_TRUE(h.named<QPushButton>("maskFinishButton")->isEnabled());

    // Finishing ends the editing mode and also hides the overlay; both flags are checked because
    // they are separate in the store.
    QTest::mouseClick(h.named<QPushButton>("maskFinishButton"), Qt::LeftButton);
    h.settle();
    EXPECT_FALSE(*h.store->maskEditingEnabled);
    EXPECT_FALSE(*h.store->showMaskOverlay);
}

TEST(MaskPanelView, TheFacePartsOfTheOnDeviceModelRunFromAllThreeMenusWithTheirOperation) {
    MaskPanelHarness h;
    MaskSelectionServices& services = MaskSelectionServices::shared();
    // A full copy, since services refers to the shared object itself and the lines below overwrite
    // its members.
    const MaskSelectionServices saved = services;
    // Finds the submenu by its visible text and returns null when it isn't there, so callers
    // assert before they use it.
    auto aiMenu = [](QMenu& menu) -> QMenu* {
        for (QAction* a : menu.actions())
            if (a->text() == "카브리 AI") return a->menu();
        return nullptr;
    };

    // Without a model the five parts are listed, disabled, with the reason.
    services.facePart = nullptr;
    QMenu plain;
    h.mask().fillSelectionMenu(plain, MaskOperation::add, true);
    ASSERT_NE(aiMenu(plain), nullptr);
    EXPECT_EQ(actionTexts(*aiMenu(plain)), (std::vector<QString>{"인물", "얼굴 피부", "눈썹", "눈", "입술"}));
    for (QAction* a : aiMenu(plain)->actions()) {
        EXPECT_FALSE(a->isEnabled());
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(kAutomaticSelectionUnavailable));
    }

    struct Call { OwnAIRegion region; MaskOperation operation; bool newMask; };
    std::vector<Call> calls;
    MaskSelectionServices::Completion pending;
    services.facePart = [&](StudioStore&, OwnAIRegion region, MaskOperation operation, bool newMask, dispatch::CancellationToken,
                            MaskSelectionServices::Completion done) {
        calls.push_back({region, operation, newMask});
        pending = std::move(done);
    };
    struct Caller { const char* button; MaskOperation operation; bool newMask; OwnAIRegion pick; const char* label; const char* failure; };
    // One row per menu that offers the parts. The "빼기" menu must pass subtract, and only the
    // new-mask menu sets newMask. The first row ends in a failure, the other two succeed.
    for (const Caller& c : {Caller{"newMaskMenu", MaskOperation::add, true, OwnAIRegion::lips, "입술", "입술을 찾지 못했습니다."},
                            Caller{"maskAddMenu", MaskOperation::add, false, OwnAIRegion::skin, "얼굴 피부", nullptr},
                            Caller{"maskSubtractMenu", MaskOperation::subtract, false, OwnAIRegion::eyes, "눈", nullptr}}) {
        SCOPED_TRACE(c.button);
        auto* button = h.named<QPushButton>(c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->menu(), nullptr);
        // Sends the signal that opening the menu would send, so its entries can be brought up to
        // date and read without a popup on screen.
        QMetaObject::invokeMethod(button->menu(), "aboutToShow");
        QMenu* ai = aiMenu(*button->menu());
        ASSERT_NE(ai, nullptr);
        for (QAction* a : ai->actions()) {
            EXPECT_TRUE(a->isEnabled());
            if (a->text() == QString::fromUtf8(c.label)) a->trigger();
        }
        h.settle();
        // Stops here when the entry didn't reach the service, as calls.back() on an empty vector
        // is undefined.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().region, c.pick);
        EXPECT_EQ(calls.back().operation, c.operation);
        EXPECT_EQ(calls.back().newMask, c.newMask);
        // While it runs: the progress row, the menus blocked, "끝내기" open.
        EXPECT_TRUE(h.mask().automaticWorking());
        EXPECT_NE(h.named("maskAutomaticProgress"), nullptr);
        EXPECT_FALSE(h.named<QPushButton>("newMaskMenu")->isEnabled());
        EXPECT_FALSE(h.named("maskAddSubtractRow")->isEnabled());
        // Finishing is possible while a selection runs, although no tool is being edited.
        EXPECT_TRUE(h.named<QPushButton>("maskFinishButton")->isEnabled());

        // Cleared before the completion runs, so the check below sees what this completion
        // reported and not an error left by an earlier row.
        h.store->error = std::nullopt;
        // Ends the job. A text means failure and must arrive in the store's error unchanged;
        // nullopt means success and must leave the error empty.
        pending(c.failure ? std::optional<std::string>(c.failure) : std::nullopt);
        h.settle();
        EXPECT_FALSE(h.mask().automaticWorking());
        EXPECT_EQ(h.named("maskAutomaticProgress"), nullptr);
        EXPECT_TRUE(h.named<QPushButton>("newMaskMenu")->isEnabled());
        EXPECT_EQ(*h.store->error, c.failure ? std::optional<std::string>(c.failure) : std::nullopt);
    }
    // Three menus, three calls: no trigger reached the service twice.
    EXPECT_EQ(calls.size(), 3u);
    services = saved;
}

TEST(MaskPanelView, TheAutomaticEntriesSayWhatTheyReallyDo) {
    MaskPanelHarness h;
    MaskSelectionServices& services = MaskSelectionServices::shared();
    const MaskSelectionServices saved = services;
    // Having a function set is what enables the entries. The bodies stay empty because nothing is
    // triggered here, only labels and tooltips are read.
    services.subject = [](StudioStore&, SubjectMaskSelection, MaskOperation, bool, dispatch::CancellationToken,
                          MaskSelectionServices::Completion) {};
    services.facePart = [](StudioStore&, OwnAIRegion, MaskOperation, bool, dispatch::CancellationToken,
                           MaskSelectionServices::Completion) {};
    QMenu menu;
    h.mask().fillSelectionMenu(menu, MaskOperation::add, true);
    QMenu* ai = nullptr;
    for (QAction* a : menu.actions()) {
        if (a->text() == "피사체 선택" || a->text() == "배경 선택") {
            SCOPED_TRACE(a->text().toStdString());
            EXPECT_TRUE(a->isEnabled());
            EXPECT_EQ(a->toolTip(), QString::fromUtf8(kSubjectSelectionHelp));
            EXPECT_TRUE(a->toolTip().contains("GrabCut")) << "anything but people is a guess in the middle";
        }
        if (a->text() == "카브리 AI") ai = a->menu();
    }
    ASSERT_NE(ai, nullptr);
    const QString faceParts = QString::fromStdString(ownFacePartsHelp());
    // Either wording is accepted: the help must mention a face mesh or landmarks.
    EXPECT_TRUE(faceParts.contains(QStringLiteral("얼굴 메시")) || faceParts.contains(QStringLiteral("특징점")))
        << "the shipped models draw outlines, not a trained part segmentation";
    EXPECT_EQ(ai->menuAction()->toolTip(), faceParts);
    // The submenu and each part inside it carry the same help, so the explanation shows at both
    // levels.
    for (QAction* a : ai->actions()) EXPECT_EQ(a->toolTip(), faceParts) << a->text().toStdString();
    services = saved;
}

// The models can be installed, removed or damaged while a window is open: each time the entries
// are offered they ask again, and a disabled entry names the model it lacks and how to install it.
TEST(MaskPanelView, TheAutomaticEntriesAskForTheirModelsEachTimeTheyAreOfferedAndSayWhichIsLacking) {
    MaskPanelHarness h;
    MaskSelectionServices& services = MaskSelectionServices::shared();
    const MaskSelectionServices saved = services;
    services.subject = [](StudioStore&, SubjectMaskSelection, MaskOperation, bool, dispatch::CancellationToken,
                          MaskSelectionServices::Completion) {};
    services.facePart = [](StudioStore&, OwnAIRegion, MaskOperation, bool, dispatch::CancellationToken,
                           MaskSelectionServices::Completion) {};
    // As the application installs them.
    services.subjectUnavailable = subjectMaskUnavailableReason;
    // These functions give the reason for a disabled entry. The stubs above are set throughout, so
    // whether the entries are enabled depends on the model files alone.
    services.facePartsUnavailable = ownFacePartsUnavailableReason;
    testing::TemporaryFolder models;
    const std::filesystem::path segmentation =
        testing::writeStandInPeopleModels(models.path(), testing::pixelMixSegmentationGraph(0, 0, 0));
    const std::filesystem::path pose = models.path() / "people_detection.onnx";
    // The original bytes are kept so that later cases can put back the files that earlier ones
    // removed or damaged.
    const std::string segmentationBytes = testing::readFileText(segmentation), poseBytes = testing::readFileText(pose);
    // Points the shared model input at the temporary folder. This is state beyond the services, so
    // it is reset separately at the end.
    OwnAIInput::shared().useModelFolder(models.path());
    const QString install = QStringLiteral(" scripts/install-models.sh 또는 make deps로 설치하세요.");
    struct Case {
        const char* why;
        std::function<void()> change;
        QString reason;  // empty: the entries are offered
    };
    // The cases build on each other and can't be reordered: each change starts from the files the
    // previous one left. The damaged detector comes on top of the missing segmentation network, so
    // that reason names both faults and gives the install hint once. The next case restores the
    // network and deletes the detector, and the last brings the detector back.
    const Case cases[] = {
        {"installed", [] {}, {}},
        {"no segmentation network", [&] { std::filesystem::remove(segmentation); }, "인물 분할 모델이 설치되어 있지 않습니다." + install},
        {"a damaged people detector besides",
         [&] { std::ofstream(pose, std::ios::binary) << "damaged"; },
         "인물 분할 모델이 설치되어 있지 않습니다. 사람 감지 모델 파일이 손상되었습니다." + install},
        {"only the people detector missing",
         [&] {
             // The temporary stream closes at the end of the statement, so the bytes are on disk
             // before the menu looks for them.
             std::ofstream(segmentation, std::ios::binary) << segmentationBytes;
             std::filesystem::remove(pose);
         },
         "사람 감지 모델이 설치되어 있지 않습니다." + install},
        {"installed again", [&] { std::ofstream(pose, std::ios::binary) << poseBytes; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        c.change();
        // A new menu for each case, filled after the change, so its state comes from asking again
        // and not from an earlier answer.
        QMenu menu;
        h.mask().fillSelectionMenu(menu, MaskOperation::add, true);
        QMenu* ai = nullptr;
        for (QAction* a : menu.actions()) {
            if (a->text() == "피사체 선택" || a->text() == "배경 선택") {
                EXPECT_EQ(a->isEnabled(), c.reason.isEmpty()) << a->text().toStdString();
                // The whole text is compared, which fixes the order of the reasons and the single
                // hint at the end.
                EXPECT_EQ(a->toolTip(), c.reason.isEmpty() ? QString::fromUtf8(kSubjectSelectionHelp) : c.reason);
            }
            if (a->text() == "카브리 AI") ai = a->menu();
        }
        ASSERT_NE(ai, nullptr);
        // The face parts stand on the same person models: they name those, not a face-parts model.
        EXPECT_EQ(ai->menuAction()->toolTip(), c.reason.isEmpty() ? QString::fromStdString(ownFacePartsHelp()) : c.reason);
        for (QAction* a : ai->actions()) {
            EXPECT_EQ(a->isEnabled(), c.reason.isEmpty()) << a->text().toStdString();
            EXPECT_EQ(a->toolTip(), ai->menuAction()->toolTip());
        }
    }
    // Drops the temporary folder from the shared input before the folder object goes out of scope.
    OwnAIInput::shared().useModelFolder(std::nullopt);
    services = saved;
}

TEST(MaskPanelView, TheListScrollsToTheSelectedMask) {
    MaskPanelHarness h;
    // Works on a copy and assigns it back whole, so the panel sees the five added masks as one
    // change.
    StudioProject p = *h.store->project;
    LayerMask last;
    for (int i = 1; i <= 5; ++i) {
        // A fresh mask each round, so each gets its own id; the row is looked up by that id below.
        last = LayerMask{};
        last.name = Text("AI 부위 " + std::to_string(i));
        p.layers.mutableAt(0).masks->push_back(last);
    }
    h.store->project = p;
    h.store->selectedMask = last.id;
    h.settle();
    auto* list = h.named<QScrollArea>("maskList");
    ASSERT_NE(list, nullptr);
    // Seven mask rows at 85 each come to 595, far beyond the 280 the list may take, so the last
    // row can't be in view unless the list has scrolled.
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    QWidget* row = nullptr;
    for (QWidget* w : list->findChildren<QWidget*>("maskRow"))
        if (w->property("maskID").toString() == QString::fromStdString(last.id.toString())) row = w;
    ASSERT_NE(row, nullptr);
    // The row's position is translated into viewport coordinates, which take the scroll offset
    // into account; its own geometry would be relative to its parent.
    const QRect shown(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
    EXPECT_TRUE(list->viewport()->rect().contains(shown)) << "the selected mask, added last, is in view";
}

TEST(MaskPanelView, ContextMenuAndRenameSheetActOnTheRowsMask) {
    MaskPanelHarness h;
    // The test owns the menu. It is declared after the harness and so destroyed first, while the
    // panel passed to make still exists.
    std::unique_ptr<QMenu> menu(MaskContextMenu::make(h.store, h.sky.id, h.sky.components[0].id, h.panel.get()));
    ASSERT_NE(menu, nullptr);
    QAction* duplicate = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "선택 영역 복제") duplicate = a;
    ASSERT_NE(duplicate, nullptr);
    duplicate->trigger();
    h.settle();
    // The copy joins the same mask, 2 + 1 = 3, and the list shows it without a new selection.
    EXPECT_EQ(h.stored(0).components.size(), 3u);
    EXPECT_EQ(h.visibleCount("maskComponentRow"), 3);

    // Without a component id the target is the mask itself, so the sheet starts from the mask's
    // name.
    const std::optional<MaskMenuTarget> target = maskMenuTarget(*h.store, h.sky.id, std::nullopt);
    ASSERT_TRUE(target);
    MaskRenameSheet* sheet = MaskRenameSheet::present(h.store, *target, h.panel.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->field()->text(), "하늘");
    sheet->field()->setText(QStringLiteral("  맑은 하늘 "));
    sheet->apply();
    sheet->close();
    h.settle();
    // The spaces around the entry are trimmed, the one between the words stays.
    EXPECT_EQ(h.stored(0).name, Text("맑은 하늘"));

    // Another layer selected: no menu at all.
    h.store->selectedLayer = h.store->project->layers[1].id;
    h.settle();
    // The id of "하늘" still exists, but in the first layer. The lookup goes by the selected layer,
    // so it finds nothing to act on.
    EXPECT_EQ(MaskContextMenu::make(h.store, h.sky.id, std::nullopt, h.panel.get()), nullptr);
}

TEST(MaskPanelView, BothHostsShowThePanelAndClosingTheLastOneEndsEditing) {
    MaskPanelHarness h;
    // Replaces the harness's MaskPanel with the inspector, so from here the panel is reached by
    // childOf and no longer by mask().
    h.panel.reset(new InspectorPanel(h.store));
    h.panel->resize(330, 1400);
    h.panel->show();
    h.settle();
    EXPECT_NE(childOf<MaskPanel>(h.panel.get()), nullptr) << "the inspector's mask tab hosts the panel";
    EXPECT_TRUE(hasCreativePanelBody(CreativePanelKind::masks));
    // Made without a parent, so the test owns this body and can destroy it below to imitate the
    // closing panel.
    std::unique_ptr<QWidget> creative(makeCreativePanelBody(h.store, CreativePanelKind::masks, nullptr));
    bool hosted = false;
    // Unlike childOf this ignores visibility, because the body is never shown.
    for (QWidget* w : creative->findChildren<QWidget*>()) hosted = hosted || dynamic_cast<MaskPanel*>(w);
    EXPECT_TRUE(hosted) << "the masks creative panel hosts it too";

    h.store->showCreativePanel(CreativePanelKind::masks);
    h.store->activateMaskTool(MaskTool::brush, MaskOperation::add, false);
    // Moving the inspector to another tab takes away one of the two hosts. Editing has to survive
    // that as long as the creative panel is open.
    h.store->inspectorTab = std::string("색상");
    h.settle();
    EXPECT_TRUE(*h.store->maskEditingEnabled) << "the creative panel still shows masks";
    // The second host goes as well, both in the store's record of open panels and as a widget.
    // With none left, editing and overlay must end by themselves, without the finish button.
    h.store->hideCreativePanel(CreativePanelKind::masks);
    creative.reset();
    h.settle();
    EXPECT_FALSE(*h.store->maskEditingEnabled);
    EXPECT_FALSE(*h.store->showMaskOverlay);
}

TEST(MaskPanelView, RangeComponentsGetTheRangeControlsInPlaceOfTheFeather) {
    MaskPanelHarness h;
    MaskComponent colour, luminance;
    colour.colorRange = ColorRangeMask{};
    luminance.luminanceRange = LuminanceRangeMask{};
    // Replaces the components of the selected mask "하늘". The copies keep their ids, so colour.id
    // and luminance.id can select them afterwards.
    h.store->updateSelectedLayerMask([&](LayerMask& m) { m.components = {colour, luminance}; });
    h.store->selectMaskComponent(colour.id);
    h.settle();
    auto* range = childOf<RangeMaskControls>(h.panel.get());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(h.find<StudioNumberField>(QStringLiteral("페더")), nullptr) << "no feather row for a range";
    ASSERT_NE(range->samplingButton(), nullptr);
    EXPECT_FALSE(range->samplingButton()->isEnabled()) << "no colour picking on this system yet";

    h.type(QStringLiteral("채도 최솟값"), QStringLiteral("150"));
    h.settle();
    const ColorRangeMask stored = *h.stored(0).components[0].colorRange;
    // 150 % is clamped to 1. The minimum may reach the maximum but not pass it, so both end at 1.
    EXPECT_EQ(stored.saturationMin, 1);
    EXPECT_EQ(stored.saturationMax, 1);
    h.type(QStringLiteral("색상 폭 ±"), QStringLiteral("200"));
    h.settle();
    // The width is in degrees to either side of the hue, and 180 each way already covers the full
    // circle, so 200 is cut to 180.
    EXPECT_EQ(h.stored(0).components[0].colorRange->hueWidth, 180);

    // Selecting the other component must swap the controls: the brightness fields appear and the
    // saturation fields are gone.
    h.store->selectMaskComponent(luminance.id);
    h.settle();
    EXPECT_NE(h.find<StudioNumberField>(QStringLiteral("밝기 범위 최솟값")), nullptr);
    EXPECT_EQ(h.find<StudioNumberField>(QStringLiteral("채도 최솟값")), nullptr);
}

}  // namespace
}  // namespace kavri::test
