/*
 * Tests the preset panel together with a real store: film looks, saved presets with their library
 * file, and the AI colour request that gives the selected layer a recipe. Dialogs are replaced by
 * scripted answers. Panel actions change the project or the library, and replaced widgets are
 * deleted later, so tests let those deletions run and then look widgets up again. An AI colour
 * result arrives after the click returns, so its tests must also run the main queue. Where exact
 * output numbers matter, a tiny ONNX network takes the place of the application's models.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <fstream>

#include "Color/RepresentativeFilmLooks.hpp"
#include "LocalAI/OwnAIEngine.hpp"
#include "Views/Photo/PhotoPresetsPanel.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Store/StudioStore.hpp"
#include "support/ContinuousSliderPointer.hpp"
#include "support/OnnxModelBuilder.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

// Answers text prompts and open panels from its members instead of showing dialogs, and records
// each request so a test can check the texts and options. Both answers stay in force until a test
// changes them, and the text answer starts out empty.
struct PromptingInterface : StoreInterfaceServices {
    std::optional<std::string> answer;
    std::vector<std::pair<std::string, std::string>> prompts;
    std::vector<std::filesystem::path> openChoice;
    std::vector<OpenPanelOptions> openPanels;
    std::optional<std::string> runTextPrompt(const std::string& title, const std::string& initial) override {
        prompts.emplace_back(title, initial);
        return answer;
    }
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelOptions& options) override {
        openPanels.push_back(options);
        return openChoice;
    }
};

// Fills controls and curves to their full sizes with zeros, so recipes from here differ only in
// strength.
OwnColorRecipe recipe(double strength) {
    OwnColorRecipe r;
    r.controls.assign(OwnColorRecipe::kControlCount, 0.0f);
    r.curves.assign(OwnColorRecipe::kCurveCount, std::vector<float>(OwnColorRecipe::kCurveLength, 0.0f));
    r.strength = strength;
    return r;
}

// A photo project of a photo layer "A" (with its own LUT) and a text layer "T", in the image
// workspace, with the application folders in a temporary folder.
struct PresetsHarness {
    // Declared first, so the redirected application folders are in place before the store or panel
    // can ask for one, and are restored only after both members are gone.
    testing::ScopedAppFolders folders;
    testing::TemporaryFolder files;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<PromptingInterface> interface = std::make_shared<PromptingInterface>();
    std::shared_ptr<StudioStore> store;
    // Declared after the store, so the panel is destroyed before the harness releases the store
    // and the defaults.
    std::unique_ptr<PhotoPresetsPanel> panel;
    Uuid a, text;

    PresetsHarness() {
        StudioStore::Options options;
        options.services.interface = interface;
        options.defaults = &defaults;
        options.recoveryDirectory = files / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        StudioProject p;
        p.workspace = Workspace::image;
        MediaAsset asset;
        asset.name = Text("A.jpg");
        asset.path = Text("/media/A.jpg");
        asset.width = 400;
        asset.height = 300;
        p.assets.push_back(asset);
        ImageLayer photo;
        photo.assetID = asset.id;
        photo.name = Text("A");
        // A path of the layer's own, which later checks use to see that presets and AI colour
        // leave the LUT alone.
        photo.adjustments.lutPath = Text("/luts/Mine.cube");
        ImageLayer title = photo;
        // The title starts as a copy of the photo layer, id included. Without a fresh id, `a` and
        // `text` would name the same layer and selecting one could not be told from selecting the
        // other.
        title.id = Uuid::random();
        title.name = Text("T");
        CaptionStyle words;
        words.text = "제목";
        title.textRecipe = words;
        p.layers.push_back(photo);
        p.layers.push_back(title);
        a = photo.id;
        text = title.id;
        store->project = std::move(p);
        store->showingHome = false;
        store->selectedLayer = a;
    }

    // Takes the saved presets as an argument and writes nothing to disk, so the library file does
    // not exist until the panel itself saves.
    void show(std::vector<SavedPhotoPreset> saved = {}) {
        panel = std::make_unique<PhotoPresetsPanel>(store, std::move(saved));
        panel->resize(300, 900);
        panel->show();
    }
    // Lets the replaced content go.
    void settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Reads the first layer, photo "A", whatever is selected, so tests can select the text layer
    // and still check the photo.
    const Adjustments& adjustments() const { return store->project->layers[0].adjustments; }
    std::size_t undoCount() const {
        auto it = store->workspaceHistory.undo.find(store->project->workspace);
        return it == store->workspaceHistory.undo.end() ? 0 : it->second.size();
    }
    // Visibility is asked relative to the panel, so a match inside a hidden block is skipped. Null
    // therefore means absent or hidden, and the tests use it to check that a block is not shown.
    template <class W = QWidget>
    W* visible(const QString& objectName) const {
        for (W* w : panel->findChildren<W*>(objectName))
            if (w->isVisibleTo(panel.get())) return w;
        return nullptr;
    }
    // Keeps duplicates and the order of the child widgets, which the tests compare with the order
    // of the library.
    QStringList savedRows() const {
        QStringList names;
        for (QAbstractButton* row : panel->findChildren<QAbstractButton*>(QStringLiteral("savedPreset")))
            if (row->isVisibleTo(panel.get())) names << row->text();
        return names;
    }
    QAbstractButton* button(const QString& text) const {
        for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
            if (b->text() == text && b->isVisibleTo(panel.get())) return b;
        return nullptr;
    }
};

SavedPhotoPreset preset(const char* name, double exposure) {
    SavedPhotoPreset p;
    p.name = Text(name);
    p.adjustments.exposure = exposure;
    return p;
}

TEST(PhotoPresetsPanel, ListsTheFilmLooksThenTheSavedPresetsInLibraryOrder) {
    PresetsHarness h;
    // Set before the panel exists, so the mark on the row must come from the state the panel reads
    // while it is built.
    h.store->updateColorTargetAdjustments([](Adjustments& x) { x.look = Text("golden-200"); });
    // Two presets share a name on purpose: names are not unique, and both rows must appear in
    // their places.
    h.show({preset("맑음", 0.2), preset("Night", -1), preset("맑음", 0.4)});

    QStringList looks, marked;
    for (const RepresentativeFilmLooks::Recipe& recipe : RepresentativeFilmLooks::recipes()) {
        // Each film look row carries its recipe's id as object name, so changing an id in the
        // recipe table also changes how the row is found.
        auto* row = h.visible<QAbstractButton>(toQString(recipe.id));
        ASSERT_NE(row, nullptr) << recipe.id;
        looks << row->text();
        EXPECT_EQ(row->toolTip(), toQString(recipe.subtitle));
        if (row->property("current").toBool()) marked << toQString(recipe.id);
    }
    EXPECT_EQ(looks, (QStringList{"버터크림", "밀크 필름", "포트레이트 400", "골든 200", "비비드 슬라이드", "클래식 크롬",
                                  "소프트 시네마", "틸 앤 오렌지", "페이드 폴라", "실버 모노"}));
    EXPECT_EQ(marked, QStringList{"golden-200"});
    EXPECT_NE(h.visible<QLabel>(QStringLiteral("savedCaption")), nullptr);
    EXPECT_EQ(h.visible<QLabel>(QStringLiteral("savedCaption"))->text(), QStringLiteral("내 프리셋"));
    EXPECT_EQ(h.savedRows(), (QStringList{"맑음", "Night", "맑음"}));

    QMenu* manage = nullptr;
    for (QToolButton* b : h.panel->findChildren<QToolButton*>())
        if (b->accessibleName() == QStringLiteral("프리셋 관리")) manage = b->menu();
    ASSERT_NE(manage, nullptr);
    QStringList items;
    for (QAction* item : manage->actions()) items << item->text();
    EXPECT_EQ(items, (QStringList{"현재 조정 저장…", "프리셋 가져오기…", "프리셋 파일 저장…"}));
}

TEST(PhotoPresetsPanel, FilmLooksApplyAndTheRemoveButtonNeedsALook) {
    PresetsHarness h;
    h.show();
    EXPECT_EQ(h.visible<QLabel>(QStringLiteral("savedCaption")), nullptr) << "no saved presets, no caption";
    ASSERT_NE(h.button(QStringLiteral("필름 제거")), nullptr);
    EXPECT_FALSE(h.button(QStringLiteral("필름 제거"))->isEnabled());

    h.visible<QAbstractButton>(QStringLiteral("silver-mono"))->click();
    h.settle();
    EXPECT_EQ(h.adjustments().look, "silver-mono");
    // The row is looked up again, because the content that was clicked may have been replaced and
    // deleted by now.
    EXPECT_TRUE(h.visible<QAbstractButton>(QStringLiteral("silver-mono"))->property("current").toBool());
    ASSERT_TRUE(h.button(QStringLiteral("필름 제거"))->isEnabled());
    h.button(QStringLiteral("필름 제거"))->click();
    h.settle();
    EXPECT_EQ(h.adjustments().look, "none");
    // Applying a look and removing it are separate edits, one undo step each.
    EXPECT_EQ(h.undoCount(), 2u);
}

TEST(PhotoPresetsPanel, ASavedPresetAppliesWholeInOneUndoStepAndKeepsTheLayersLut) {
    PresetsHarness h;
    // This edit may add an undo step of its own, so the baseline count is taken further down, just
    // before the first click.
    h.store->updateColorTargetAdjustments([](Adjustments& x) { x.ownColor = recipe(0.5); });
    SavedPhotoPreset bright = preset("Bright", 1.25);
    // A path different from the layer's own, so the check can tell keeping the LUT from copying
    // the preset's.
    bright.adjustments.lutPath = Text("/elsewhere/Theirs.cube");
    // An exposure of 30 lies outside the accepted range. Clicking this preset must set the error
    // and change neither the adjustments nor the undo history.
    SavedPhotoPreset broken = preset("Broken", 30);
    h.show({bright, broken});
    const std::size_t before = h.undoCount();

    h.button(QStringLiteral("Bright"))->click();
    h.settle();
    EXPECT_EQ(h.adjustments().exposure, 1.25);
    EXPECT_FALSE(h.adjustments().ownColor.has_value()) << "the preset has no recipe, so the target loses its own";
    EXPECT_EQ(h.adjustments().lutPath, std::optional<Text>(Text("/luts/Mine.cube")));
    EXPECT_EQ(h.undoCount(), before + 1);

    h.button(QStringLiteral("Broken"))->click();
    EXPECT_EQ(*h.store->error, std::optional<std::string>("프리셋의 보정 값이 올바르지 않습니다."));
    EXPECT_EQ(h.adjustments().exposure, 1.25);
    EXPECT_EQ(h.undoCount(), before + 1);
}

TEST(PhotoPresetsPanel, SavingTheCurrentAdjustmentsAsksForANameAndWritesTheLibrary) {
    PresetsHarness h;
    h.store->updateColorTargetAdjustments([](Adjustments& x) { x.temperature = 5100; });
    h.show({preset("First", 0)});

    // Blanks and a line break alone count as no name, so the prompt is shown but neither the list
    // nor the file changes.
    h.interface->answer = "   \n";
    h.panel->saveCurrentAdjustments();
    ASSERT_EQ(h.interface->prompts.size(), 1u);
    EXPECT_EQ(h.interface->prompts[0], (std::pair<std::string, std::string>{"프리셋 이름", "새 프리셋"}));
    EXPECT_EQ(h.panel->saved().size(), 1u) << "blank answer: nothing saved";
    EXPECT_FALSE(std::filesystem::exists(SavedPhotoPreset::libraryPath()));

    h.interface->answer = "  노을 \n";
    h.panel->saveCurrentAdjustments();
    h.settle();
    ASSERT_EQ(h.panel->saved().size(), 2u);
    // The name is stored without the blanks and line break around it.
    EXPECT_EQ(h.panel->saved()[1].name, Text("노을"));
    EXPECT_EQ(h.panel->saved()[1].adjustments, h.adjustments());
    // Reads the file back, so both the list in memory and the library on disk are known to hold
    // the new preset.
    EXPECT_EQ(SavedPhotoPreset::loadLibrary(), h.panel->saved());
    EXPECT_EQ(h.savedRows(), (QStringList{"First", "노을"}));
}

TEST(PhotoPresetsPanel, ImportingIsAllOrNothing) {
    PresetsHarness h;
    h.show({preset("Kept", 0)});
    Adjustments warm;
    warm.temperature = 7000;
    Adjustments wild;
    wild.contrast = 9;
    // A preset takes its name from the file name without the last extension, so "Warm.light.json"
    // becomes "Warm.light".
    const auto good1 = h.files.write("Warm.light.json", json::encode(warm).dump());
    const auto good2 = h.files.write("둘.json", json::encode(Adjustments{}).dump());
    const auto bad = h.files.write("Wild.json", json::encode(wild).dump());

    // The bad file sits between two good ones. An import that added presets one by one would have
    // kept the first before reaching it, and the list would hold two presets instead of one.
    h.interface->openChoice = {good1, bad, good2};
    h.panel->importPresetFiles();
    ASSERT_EQ(h.interface->openPanels.size(), 1u);
    EXPECT_EQ(h.interface->openPanels[0].allowedExtensions, std::vector<std::string>{"json"});
    EXPECT_TRUE(h.interface->openPanels[0].allowsMultipleSelection);
    EXPECT_EQ(*h.store->error, std::optional<std::string>("프리셋의 보정 값이 올바르지 않습니다."));
    EXPECT_EQ(h.panel->saved().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(SavedPhotoPreset::libraryPath()));

    h.interface->openChoice = {good1, good2};
    h.panel->importPresetFiles();
    h.settle();
    EXPECT_EQ(h.savedRows(), (QStringList{"Kept", "Warm.light", "둘"}));
    EXPECT_EQ(h.panel->saved()[1].adjustments, warm);
    // Imported presets get ids of their own; deletion goes by id, so equal ids would make the two
    // impossible to tell apart.
    EXPECT_NE(h.panel->saved()[1].id, h.panel->saved()[2].id);
    EXPECT_EQ(SavedPhotoPreset::loadLibrary().size(), 3u);
}

TEST(PhotoPresetsPanel, DeletingFromTheRowMenuRemovesThePresetAndTheLastTakesTheCaption) {
    PresetsHarness h;
    SavedPhotoPreset one = preset("One", 0), two = preset("Two", 0);
    h.show({one, two});
    // Builds the row's menu without showing it, so its action can be triggered directly.
    QMenu* menu = h.panel->makePresetMenu(one.id, h.panel.get());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("삭제"));
    menu->actions()[0]->trigger();
    h.settle();
    EXPECT_EQ(h.savedRows(), QStringList{"Two"});
    // Compares with the original value, so the remaining preset must come through the rewrite of
    // the library unchanged.
    EXPECT_EQ(SavedPhotoPreset::loadLibrary(), std::vector<SavedPhotoPreset>{two});

    h.panel->deletePreset(two.id);
    h.settle();
    EXPECT_TRUE(h.savedRows().isEmpty());
    EXPECT_EQ(h.visible<QLabel>(QStringLiteral("savedCaption")), nullptr);
    // The menu is a child of the panel. Deleting it here removes it from its parent, so the panel
    // does not delete it a second time.
    delete menu;
}

TEST(PhotoPresetsPanel, AFailedLibraryWriteKeepsThePanelsList) {
    PresetsHarness h;
    // A file where the library's folder should be.
    const std::filesystem::path folder = SavedPhotoPreset::libraryPath().parent_path();
    // Creates only the folder above the library's folder, which leaves the folder's own name free
    // for a plain file. With that file in the way, the library can't be written.
    std::filesystem::create_directories(folder.parent_path());
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // there before the panel tries to save.
    std::ofstream(folder) << "in the way";
    h.show({preset("One", 0)});
    // Asks for an empty list. Because writing fails, the call returns false and the panel still
    // shows "One", so the list changes only after a successful write.
    EXPECT_FALSE(h.panel->replacePresets({}));
    EXPECT_EQ(*h.store->error, std::optional<std::string>("프리셋 보관함을 저장하지 못했습니다."));
    EXPECT_EQ(h.savedRows(), QStringList{"One"});
}

TEST(PhotoPresetsPanel, TheAIColourBlockShowsInPhotoWorkspacesWithTheRecipesStrength) {
    PresetsHarness h;
    h.show();
    ASSERT_NE(h.visible(QStringLiteral("ownColor")), nullptr);
    EXPECT_TRUE(h.visible<QAbstractButton>(QStringLiteral("ownColorStart"))->isEnabled());
    EXPECT_EQ(h.visible(QStringLiteral("ownColorRemove")), nullptr) << "no recipe";
    EXPECT_EQ(h.visible(QStringLiteral("ownColorStrength")), nullptr);

    h.store->updateColorTargetAdjustments([](Adjustments& x) { x.ownColor = recipe(0.999); });
    h.settle();
    ASSERT_NE(h.visible<QLabel>(QStringLiteral("ownColorStrength")), nullptr);
    // The percentage is cut off, not rounded: 0.999 gives 99, and 0.555 below gives 55.
    EXPECT_EQ(h.visible<QLabel>(QStringLiteral("ownColorStrength"))->text(), QStringLiteral("99%"));
    // No settle() is needed after this call, as the label already on screen must show the new
    // strength at once.
    h.store->setOwnColorStrength(0.555);
    EXPECT_EQ(h.visible<QLabel>(QStringLiteral("ownColorStrength"))->text(), QStringLiteral("55%"));
    // In floating point 0.29 × 100 is slightly below 29, so plain truncation would show 28. The
    // label has to allow for that error and still read 29.
    h.store->setOwnColorStrength(0.29);
    EXPECT_EQ(h.visible<QLabel>(QStringLiteral("ownColorStrength"))->text(), QStringLiteral("29%"));

    // A drag of the strength is one undo step.
    const std::size_t before = h.undoCount();
    ContinuousSlider* slider = nullptr;
    // The slider is found by its accessible name. The cast gives null for a widget of another
    // type, which the assertion below catches.
    for (QWidget* w : h.panel->findChildren<QWidget*>())
        if (w->accessibleName() == QStringLiteral("강도") && w->isVisibleTo(h.panel.get())) slider = dynamic_cast<ContinuousSlider*>(w);
    ASSERT_NE(slider, nullptr);
    dragSlider(slider, {0.5, 0.6, 0.7});
    EXPECT_NEAR(h.adjustments().ownColor->strength, 0.7, 0.02);
    EXPECT_EQ(h.undoCount(), before + 1);

    h.visible<QAbstractButton>(QStringLiteral("ownColorRemove"))->click();
    h.settle();
    EXPECT_FALSE(h.adjustments().ownColor.has_value());
    EXPECT_EQ(h.visible(QStringLiteral("ownColorStrength")), nullptr);

    // Works on a copy and assigns it back as a whole, so the panel sees a single change of project
    // that also switches the workspace.
    StudioProject video = *h.store->project;
    video.workspace = Workspace::video;
    h.store->project = video;
    h.settle();
    EXPECT_EQ(h.visible(QStringLiteral("ownColor")), nullptr) << "timeline workspaces have no AI colour";
}

// Layer A's picture is a warm, dark scene written as a real PNG file.
void giveTheLayerAWarmDarkPicture(PresetsHarness& h) {
    const std::filesystem::path file = h.files / "warm.png";
    imaging::Bitmap b;
    b.width = 400, b.height = 300, b.format = imaging::PixelFormat::rgba8, b.premultiplied = true;
    // Four bytes per pixel. The sides are widened to size_t before they are multiplied, so the
    // product is not computed in int.
    b.data.resize(std::size_t(b.width) * std::size_t(b.height) * 4);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            // Rises from 40 at the top left to just under 120 at the bottom right, so the picture
            // is dark but not flat.
            const double v = 40 + 60.0 * x / b.width + 20.0 * y / b.height;
            std::uint8_t* px = b.row(y) + x * 4;
            // Red stays at about 1.35 times green and blue at 0.7 times, which makes the cast warm
            // all over. The largest red is below 120 × 1.35 = 162, so the narrowing to a byte
            // never overflows.
            px[0] = std::uint8_t(v * 1.35), px[1] = std::uint8_t(v), px[2] = std::uint8_t(v * 0.7), px[3] = 255;
        }
    imaging::ImageContext context;
    imaging::writeImage(context.image(b), context, file.string(), {});
    StudioProject p = *h.store->project;
    // Only the path changes. The text layer uses the same asset, but the recipe is checked on the
    // photo layer.
    p.assets.mutableAt(0).path = Text(file.string());
    h.store->project = p;
}

// Runs the main queue until the panel's AI colour request has ended.
void finishOwnColor(PresetsHarness& h) {
    // Gives up after 1000 rounds, or earlier when waitForWork() returns false, so a request that
    // never ends fails the caller's checks instead of hanging the test run.
    for (int round = 0; round < 1000 && h.panel->ownColorWorking(); ++round) {
        h.queue->runUntilIdle();
        if (h.panel->ownColorWorking() && !h.queue->waitForWork()) break;
    }
    // Deletes the widgets replaced when the request ended, so lookups afterwards find the current
    // ones.
    h.settle();
}

TEST(PhotoPresetsPanel, TheAIColourButtonEstimatesARecipeInOneUndoStep) {
    PresetsHarness h;
    giveTheLayerAWarmDarkPicture(h);
    h.show();
    auto* start = h.visible<QAbstractButton>(QStringLiteral("ownColorStart"));
    ASSERT_NE(start, nullptr);
    // No model folder is set in this test, and the help text must then say that the estimate does
    // not come from a trained AI model.
    EXPECT_TRUE(start->toolTip().contains(QStringLiteral("학습된 AI 모델이 아닌"))) << "the help text says what it is";
    const Adjustments before = h.adjustments();
    const std::size_t undoBefore = h.undoCount();
    start->click();
    // Holds before the main queue has run, so the click itself marks the request as started and
    // the result can only follow later.
    EXPECT_TRUE(h.panel->ownColorWorking());
    h.settle();
    EXPECT_NE(h.visible(QStringLiteral("ownColorProgress")), nullptr);
    EXPECT_FALSE(h.visible<QAbstractButton>(QStringLiteral("ownColorStart"))->isEnabled()) << "one request at a time";
    finishOwnColor(h);
    EXPECT_FALSE(h.panel->ownColorWorking());
    EXPECT_EQ(*h.store->error, std::nullopt);
    ASSERT_TRUE(h.adjustments().ownColor.has_value());
    // Refers into the store's current project, so it is read only before the undo below replaces
    // that state.
    const OwnColorRecipe& r = *h.adjustments().ownColor;
    EXPECT_LT(r.controls[1], -0.05f) << "the warm cast is cooled";
    EXPECT_GT(r.controls[0], 0.2f) << "the dark picture is brightened";
    EXPECT_EQ(r.strength, 1.0);
    EXPECT_EQ(h.adjustments().lutPath, before.lutPath) << "only the recipe changes";
    EXPECT_EQ(h.undoCount(), undoBefore + 1);
    EXPECT_EQ(h.visible(QStringLiteral("ownColorProgress")), nullptr);
    EXPECT_NE(h.visible(QStringLiteral("ownColorStrength")), nullptr);

    // False asks for undo.
    h.store->applyUndoRedo(false);
    EXPECT_FALSE(h.adjustments().ownColor.has_value()) << "one undo takes the whole recipe away";
}

// A tiny colour network with the application's interface: "controls" = statistics × W + b, where
// W takes half of the valid-sample fraction (index 440) into the exposure; "curves" a fixed
// curve set reshaped to 1 × 3 × 33; "gate" from the thumbnail's mean red plus `gate`.
struct ColourNetwork {
    std::vector<float> controls;   // the five biases
    float gate = 1;                // 0 closes the gate for a dark picture
    // The shape is a parameter so that a case can ask for {5}: the same five numbers without the
    // leading dimension, an answer the application must reject.
    std::vector<std::int64_t> controlsShape{1, 5};
};

// Builds three independent branches. Controls depend on one statistic plus the biases, curves on
// nothing but their bias, and the gate on one channel's mean, so each expected output can be
// worked out by hand.
testing::OnnxGraph colourNetwork(const ColourNetwork& n, const std::vector<float>& curves) {
    testing::OnnxGraph g;
    g.inputs = {{"thumbnail", {1, 9, 64, 64}, {}}, {"statistics", {1, 441}, {}}};
    g.outputs = {{"controls", n.controlsShape, {}}, {"curves", {1, 3, 33}, {}}, {"gate", {1, 1}, {}}};
    // Weights as output × input (Gemm with transB), the layout OpenCV's importer reads.
    std::vector<float> w(5 * 441, 0.0f);
    // Rows are outputs and columns are inputs, so index 440 is row 0, column 440: only the first
    // control sees the valid-sample fraction. With a fraction of 1 and a bias of 0.1, it becomes
    // 0.5 × 1 + 0.1 = 0.6.
    w[440] = 0.5f;
    std::vector<float> gateWeights(9, 0.0f);
    // The gate is 0.5 × the mean of channel 0 plus its bias, so the bias alone decides between
    // open and closed for a dark picture.
    gateWeights[0] = 0.5f;
    // The "wk" weights are all zero, so the curves come out exactly as passed in, whatever the
    // statistics are.
    g.initializers = {{"wc", {5, 441}, w},
                      {"bc", {5}, n.controls},
                      {"wk", {99, 441}, std::vector<float>(99 * 441, 0.0f)},
                      {"bk", {99}, curves},
                      {"wg", {1, 9}, gateWeights},
                      {"bg", {1}, {n.gate}}};
    // Reshape takes its target shape as an integer tensor input, so these are kept apart from the
    // float weights.
    g.integerInitializers = {{"curveShape", {3}, {1, 3, 33}},
                             {"controlsShape", {std::int64_t(n.controlsShape.size())}, n.controlsShape}};
    const testing::OnnxAttribute transposed = testing::OnnxAttribute::ofInt("transB", 1);
    // Pooling turns 1 × 9 × 64 × 64 into 1 × 9 × 1 × 1, and Flatten turns that into the 1 × 9
    // matrix that Gemm needs. Node inputs and outputs are joined by name, so a renamed tensor must
    // be changed at both ends.
    g.nodes = {{"Gemm", {"statistics", "wc", "bc"}, {"flatControls"}, {transposed}},
               {"Reshape", {"flatControls", "controlsShape"}, {"controls"}, {}},
               {"Gemm", {"statistics", "wk", "bk"}, {"flatCurves"}, {transposed}},
               {"Reshape", {"flatCurves", "curveShape"}, {"curves"}, {}},
               {"GlobalAveragePool", {"thumbnail"}, {"pooled"}, {}},
               {"Flatten", {"pooled"}, {"means"}, {testing::OnnxAttribute::ofInt("axis", 1)}},
               {"Gemm", {"means", "wg", "bg"}, {"gate"}, {transposed}}};
    return g;
}

// The application's models replaced by a folder holding only that colour network, while it lives.
struct InstalledColourNetwork {
    // Removed after the destructor body below has run, so the shared input stops using the folder
    // before its files go.
    testing::TemporaryFolder folder;
    // The model folder is set on an object shared by the whole process. Only one of these should
    // live at a time, since the destructor resets the folder to none instead of restoring an
    // earlier one.
    explicit InstalledColourNetwork(const testing::OnnxGraph& network) {
        testing::writeOnnxModelWithManifest(folder.path(), OwnAIEngine::kColorModel, "colour.onnx", network);
        OwnAIInput::shared().useModelFolder(folder.path());
    }
    ~InstalledColourNetwork() { OwnAIInput::shared().useModelFolder(std::nullopt); }
};

TEST(PhotoPresetsPanel, TheAIColourButtonRunsAnInstalledColourNetworkAndChecksItsAnswer) {
    // A gentle S-shaped red curve and the opposite blue one, inside the recipe's slope limits.
    std::vector<float> curves(99, 0.0f);
    // One full sine wave over 33 points: 0.02 at j = 8, about 0 at 16 and -0.02 at 24. The three
    // curves lie one after another, so blue starts at 2 × 33 = 66 and green, from 33 to 65, stays
    // zero.
    for (int j = 0; j <= 32; ++j) {
        curves[std::size_t(j)] = 0.02f * float(std::sin(M_PI * j / 16.0));
        curves[std::size_t(66 + j)] = -curves[std::size_t(j)];
    }
    // In floating point the sine at the end of the wave is a tiny number instead of 0, so both
    // ends of each curve are set to exactly 0.
    curves[32] = curves[98] = 0, curves[0] = curves[66] = 0;
    struct Case {
        const char* why;
        ColourNetwork network;
        std::optional<std::vector<float>> controls;  // the recipe's, none when it is refused
        std::optional<std::string> error;
    };
    // The first case expects 0.5 + 0.1 = 0.6 for the exposure. The last reaches 0.5 + 0.6 = 1.1,
    // which is past the limit although its bias alone is only 0.6. A case without expected
    // controls must name an error, because the loop reads it unchecked.
    const Case cases[] = {
        {"the network's answer becomes the recipe", {{0.1f, 0.1f, -0.05f, 0.2f, 0.3f}}, std::vector<float>{0.6f, 0.1f, -0.05f, 0.2f, 0.3f}, {}},
        {"a closed gate leaves the photo as it is", {{0.1f, 0.1f, -0.05f, 0.2f, 0.3f}, 0}, std::vector<float>(5, 0.0f), {}},
        {"controls of another shape", {{0.1f, 0.1f, -0.05f, 0.2f, 0.3f}, 1, {5}}, {}, std::string("카브리 AI 모델 형식을 읽을 수 없습니다.")},
        {"an exposure beyond the limit is refused, not clamped", {{0.6f, 0, 0, 0, 0}}, {}, std::string("AI 색감 설정을 읽을 수 없습니다.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PresetsHarness h;
        // Installed before the panel is shown, as the start button's help text must already name
        // the model. Being declared after the harness, it is undone first at the end of each
        // round.
        InstalledColourNetwork installed(colourNetwork(c.network, curves));
        giveTheLayerAWarmDarkPicture(h);
        h.show();
        auto* start = h.visible<QAbstractButton>(QStringLiteral("ownColorStart"));
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE(start->toolTip().contains(QStringLiteral("KavriColorV3"))) << "the help text names the installed model";
        start->click();
        finishOwnColor(h);
        // A refused answer leaves the layer without a recipe and sets the error, so there are no
        // numbers to compare.
        if (!c.controls) {
            EXPECT_FALSE(h.adjustments().ownColor.has_value());
            EXPECT_EQ(h.store->error->value_or(""), *c.error);
            continue;
        }
        EXPECT_EQ(*h.store->error, std::nullopt);
        ASSERT_TRUE(h.adjustments().ownColor.has_value());
        const OwnColorRecipe& r = *h.adjustments().ownColor;
        for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(r.controls[k], (*c.controls)[k], 1e-5) << k;
        // Only the closed-gate case expects an exposure of 0, so that value tells whether the
        // curves should be present or flat.
        const bool open = (*c.controls)[0] != 0;
        // Point 8 is the peak of the wave: 0.02 for red here, and -0.02 for blue at 66 + 8 = 74.
        EXPECT_NEAR(r.curves[0][8], open ? curves[8] : 0, 1e-6);
        EXPECT_NEAR(r.curves[2][8], open ? curves[74] : 0, 1e-6);
        EXPECT_EQ(r.curves[1], std::vector<float>(33, 0.0f));
        // Holds for the closed gate too: that case still stores a recipe at full strength, only
        // with zero controls and curves.
        EXPECT_EQ(r.strength, 1.0);
    }
}

TEST(PhotoPresetsPanel, TheAIColourRequestEndsQuietlyOnALayerChangeAndReportsAMissingPicture) {
    PresetsHarness h;
    giveTheLayerAWarmDarkPicture(h);
    h.show();
    h.visible<QAbstractButton>(QStringLiteral("ownColorStart"))->click();
    // The queue has not run since the click, so the request is still under way when the selection
    // changes.
    h.store->selectedLayer = h.text;
    EXPECT_FALSE(h.panel->ownColorWorking()) << "another layer cancels at once";
    h.settle();
    EXPECT_EQ(h.visible(QStringLiteral("ownColorProgress")), nullptr);
    EXPECT_FALSE(h.visible<QAbstractButton>(QStringLiteral("ownColorStart"))->isEnabled()) << "a text layer has no AI colour";
    // (That the cancelled run's late answer changes nothing is the store's own test.)
    h.queue->runUntilIdle();
    EXPECT_FALSE(h.adjustments().ownColor.has_value());
    EXPECT_EQ(*h.store->error, std::nullopt);

    // A layer edited while the picture is analysed keeps its edit and gets no recipe.
    h.store->selectedLayer = h.a;
    h.settle();
    h.visible<QAbstractButton>(QStringLiteral("ownColorStart"))->click();
    // Replaces the project while the request is running. When the result arrives the layer is no
    // longer the one that was analysed, so the result is dropped without an error and the opacity
    // of 0.5 stays.
    StudioProject faded = *h.store->project;
    faded.layers.mutableAt(0).opacity = 0.5;
    h.store->project = faded;
    finishOwnColor(h);
    EXPECT_FALSE(h.adjustments().ownColor.has_value());
    EXPECT_EQ(h.store->project->layers[0].opacity, 0.5);
    EXPECT_EQ(*h.store->error, std::nullopt);

    StudioProject p = *h.store->project;
    // No such file was ever written, so reading the picture fails. Unlike the two cases above,
    // this must be reported, and the message names the asset, "A.jpg", instead of the path.
    p.assets.mutableAt(0).path = Text((h.files / "gone.png").string());
    h.store->project = p;
    h.settle();
    h.visible<QAbstractButton>(QStringLiteral("ownColorStart"))->click();
    finishOwnColor(h);
    EXPECT_FALSE(h.adjustments().ownColor.has_value());
    ASSERT_TRUE(h.store->error->has_value());
    EXPECT_EQ(h.store->error->value(), "원본 파일을 찾지 못했습니다: A.jpg");
}

}  // namespace
}  // namespace kavri::test
