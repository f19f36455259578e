/*
 * Checks how photo adjustments are copied, pasted and reset between layers through the store. A
 * copy fills the store's clipboard; a paste then goes straight to one layer, or through a request
 * that is made first and later applied to several chosen layers. The tests read the outcome from
 * the layers, the undo stack, the status text and the error. A refusal must leave the project
 * alone, and is either silent or reported through the error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Model/SchemaVersion.hpp"
#include "Store/StoreHarness.hpp"

namespace kavri::test {
namespace {

// Put into the status before an action, so that finding it afterwards proves the action wrote no
// message of its own.
constexpr const char* kStatus = "준비";

// Three photos "A", "B", "C", a text layer "T" and a layer on a video; "A" is selected.
struct PhotoClipboardFixture : StoreHarness {
    // Layers are looked up by id, because a test may replace or edit the project between two
    // checks.
    Uuid a, b, c, text, onVideo;

    // Appends to the project from makePhotoProject, whose first two layers become a and b; the ids
    // below are read by position, so the order of the push_back calls matters. The title uses the
    // first photo's asset, so its text recipe alone marks it as a text layer.
    PhotoClipboardFixture() {
        StudioProject p = makePhotoProject();
        MediaAsset third = makeAsset(MediaKind::raw, 600, 400, "c.dng");
        MediaAsset movie = makeAsset(MediaKind::video, 640, 360, "m.mov");
        p.assets.push_back(third);
        p.assets.push_back(movie);
        p.layers.push_back(makeLayer(third, "C"));
        ImageLayer title = makeLayer(p.assets[0], "T");
        CaptionStyle words;
        words.text = "제목";
        title.textRecipe = words;
        p.layers.push_back(title);
        p.layers.push_back(makeLayer(movie, "V"));
        // Gives "A" values in different groups, so a paste or reset of one group can be told from
        // one of all groups.
        Adjustments& source = p.layers.mutableAt(0).adjustments;
        source.exposure = 1.2;
        source.temperature = 5000;
        source.localDetail = LocalDetailSettings{0.1, 0.2, 0.3};
        a = p.layers[0].id;
        b = p.layers[1].id;
        c = p.layers[2].id;
        text = p.layers[3].id;
        onVideo = p.layers[4].id;
        open(p);
        store->selectedLayer = a;
        store->status = std::string(kStatus);
    }
    // Returns a reference into the project the store holds now, so don't keep it across an edit.
    // An unknown id throws, which fails the test instead of reading a wrong layer.
    const ImageLayer& layer(const Uuid& id) const {
        for (const ImageLayer& l : store->project->layers)
            if (l.id == id) return l;
        throw std::logic_error("no layer");
    }
    // Hides the harness's function of the same name and asks it about the workspace the project is
    // in at that moment.
    std::size_t undoCount() const { return StoreHarness::undoCount(store->project->workspace); }
};

TEST(StudioStorePhotoAdjustments, CopyTakesTheLayersValuesAndPastingThemBackChangesNothing) {
    PhotoClipboardFixture f;
    // Without an id the copy takes the selected layer, here "A".
    f.store->copyPhotoAdjustments(std::nullopt);
    ASSERT_TRUE(f.store->photoAdjustmentClipboard->has_value());
    EXPECT_EQ((*f.store->photoAdjustmentClipboard)->sourceName, "A");
    EXPECT_EQ((*f.store->photoAdjustmentClipboard)->adjustments, f.layer(f.a).adjustments);
    EXPECT_EQ(*f.store->status, "보정 복사됨");
    EXPECT_EQ(f.count("endTextEditing"), 1) << "a value being typed is committed first";

    // The copy has just written its own message, so the marker is put back before the paste.
    f.store->status = std::string(kStatus);
    const std::uint64_t revision = f.store->documentMutationRevision;
    // The result is true although nothing changes: it says the paste was accepted. The undo count
    // and revision show that no edit was made.
    EXPECT_TRUE(f.store->pastePhotoAdjustments(f.a, allPhotoAdjustmentGroups()));
    EXPECT_EQ(f.undoCount(), 0u);
    EXPECT_EQ(f.store->documentMutationRevision, revision);
    EXPECT_EQ(*f.store->status, kStatus);
}

TEST(StudioStorePhotoAdjustments, PastingAllGroupsCopiesEveryValueAndGroupsOnlyTheirs) {
    PhotoClipboardFixture f;
    f.store->copyPhotoAdjustments(f.a);
    EXPECT_TRUE(f.store->pastePhotoAdjustments(f.b, allPhotoAdjustmentGroups()));
    EXPECT_EQ(f.layer(f.b).adjustments, f.layer(f.a).adjustments);
    EXPECT_EQ(*f.store->status, "보정 적용됨");
    EXPECT_EQ(f.undoCount(), 1u);

    // A paste without an id goes to the selected layer, so "C" is selected first.
    f.store->selectedLayer = f.c;
    EXPECT_TRUE(f.store->pastePhotoAdjustments(std::nullopt, {PhotoAdjustmentGroup::whiteBalance}));
    // Temperature belongs to the white balance group and comes across; the exposure of 1.2 on the
    // clipboard stays behind.
    EXPECT_EQ(f.layer(f.c).adjustments.temperature, 5000);
    EXPECT_EQ(f.layer(f.c).adjustments.exposure, 0) << "tone was not chosen";
    EXPECT_EQ(f.undoCount(), 2u);
}

TEST(StudioStorePhotoAdjustments, PasteOntoSeveralPhotosIsOneUndoStep) {
    PhotoClipboardFixture f;
    f.store->copyPhotoAdjustments(std::nullopt);
    const StudioProject before = *f.store->project;
    auto request = f.store->makePhotoAdjustmentPasteRequest(std::nullopt);
    ASSERT_TRUE(request);
    // "A" already has the exposure of 1.2, so two layers change while the message counts three.
    EXPECT_TRUE(f.store->pastePhotoAdjustments(*request, {f.a, f.b, f.c}, {PhotoAdjustmentGroup::tone}));
    EXPECT_EQ(*f.store->status, "3개 보정 적용됨") << "every photo asked for counts, also the unchanged source";
    EXPECT_EQ(f.layer(f.b).adjustments.exposure, 1.2);
    EXPECT_EQ(f.layer(f.c).adjustments.exposure, 1.2);
    EXPECT_EQ(f.undoCount(), 1u);
    // The argument false asks for undo. A single call must bring back both "B" and "C", which
    // comparing the whole layer list proves.
    f.store->applyUndoRedo(false);
    EXPECT_EQ(*f.store->error, std::nullopt);
    EXPECT_EQ(f.store->project->layers, before.layers);
}

TEST(StudioStorePhotoAdjustments, RefusalsLeaveProjectClipboardAndStatusAlone) {
    PhotoClipboardFixture f;
    // Each case must return false. An empty error stands for a silent refusal, a message for one
    // that is reported to the user.
    struct Case {
        const char* why;
        std::function<bool(StudioStore&)> run;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"nothing copied", [](StudioStore& s) { return s.pastePhotoAdjustments(std::nullopt, allPhotoAdjustmentGroups()); },
         std::nullopt},
        {"no group", [&](StudioStore& s) { return s.resetPhotoAdjustments(f.b, {}); }, std::nullopt},
        {"a text layer with a photo", [&](StudioStore& s) {
             // The clipboard is handed over directly, so the store's own stays empty as the loop
             // expects. "B" alone would be a valid target; the text layer beside it makes the
             // whole call fail, and "B" must not change either.
             return s.applyPhotoAdjustmentClipboard(PhotoAdjustmentClipboard{"X", Adjustments{}}, {f.b, f.text},
                                                    allPhotoAdjustmentGroups());
         },
         kPhotoAdjustmentTargetsMessage},
        {"reset of a layer on video", [&](StudioStore& s) { return s.resetPhotoAdjustments(f.onVideo, {PhotoAdjustmentGroup::tone}); },
         kPhotoAdjustmentTargetsMessage},
    };
    const StudioProject before = *f.store->project;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Clears what an earlier case reported, so each case is judged by its own error.
        f.store->error = std::nullopt;
        EXPECT_FALSE(c.run(*f.store));
        EXPECT_EQ(*f.store->error, c.error);
        EXPECT_EQ(*f.store->project, before);
        EXPECT_EQ(*f.store->status, kStatus);
        EXPECT_FALSE(f.store->photoAdjustmentClipboard->has_value());
    }
    f.store->copyPhotoAdjustments(f.text);
    EXPECT_FALSE(f.store->photoAdjustmentClipboard->has_value()) << "a text layer is no photo";
    // "A" is still selected and is a photo, so the empty clipboard is what prevents the request.
    EXPECT_FALSE(f.store->makePhotoAdjustmentPasteRequest(std::nullopt)) << "nothing to paste";
}

TEST(StudioStorePhotoAdjustments, NothingHappensInTheTimelineWorkspacesOrWhileBusy) {
    PhotoClipboardFixture f;
    f.store->copyPhotoAdjustments(f.a);
    f.store->status = std::string(kStatus);
    // The source name "X" belongs to no layer, so a copy that went through by mistake would show
    // up as a changed name.
    f.store->photoAdjustmentClipboard = PhotoAdjustmentClipboard{"X", Adjustments{}};
    const StudioProject photos = *f.store->project;
    StudioProject video = photos;
    video.workspace = Workspace::video;
    // Tries the two conditions apart: first the video workspace while idle, then the photo
    // workspace while busy. The layers are the same in both.
    for (bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy" : "video workspace");
        f.store->project = busy ? photos : video;
        f.store->isBusy = busy;
        f.store->copyPhotoAdjustments(f.b);
        EXPECT_EQ((*f.store->photoAdjustmentClipboard)->sourceName, "X");
        EXPECT_FALSE(f.store->pastePhotoAdjustments(f.b, allPhotoAdjustmentGroups()));
        // "A" has values to lose, so a reset that ran would change the layers compared below.
        EXPECT_FALSE(f.store->resetPhotoAdjustments(f.a, allPhotoAdjustmentGroups()));
        EXPECT_FALSE(f.store->makePhotoAdjustmentPasteRequest(f.a));
        EXPECT_EQ(f.store->project->layers, photos.layers);
        EXPECT_EQ(*f.store->error, std::nullopt);
        EXPECT_EQ(*f.store->status, kStatus);
    }
}

TEST(StudioStorePhotoAdjustments, ResetSetsTheGroupsBackToNeutralAndKeepsTheClipboard) {
    PhotoClipboardFixture f;
    f.store->copyPhotoAdjustments(f.a);
    EXPECT_TRUE(f.store->resetPhotoAdjustments(f.a, {PhotoAdjustmentGroup::tone}));
    // Exposure is back at its neutral value, while temperature and local detail, which are not in
    // the tone group, stay.
    Adjustments expected;
    expected.temperature = 5000;
    expected.localDetail = LocalDetailSettings{0.1, 0.2, 0.3};
    EXPECT_EQ(f.layer(f.a).adjustments, expected);
    EXPECT_TRUE(f.store->resetPhotoAdjustments(f.a, allPhotoAdjustmentGroups()));
    EXPECT_EQ(f.layer(f.a).adjustments, Adjustments{});
    // Local detail must be absent after a full reset, not present with zeros.
    EXPECT_FALSE(f.layer(f.a).adjustments.localDetail);
    // The clipboard holds its own copy of the values, so resetting the layer it came from does not
    // reach it.
    EXPECT_EQ((*f.store->photoAdjustmentClipboard)->adjustments.exposure, 1.2);
    EXPECT_EQ(f.undoCount(), 2u);
}

TEST(StudioStorePhotoAdjustments, TheClipboardOutlivesTheProjectItWasCopiedFrom) {
    PhotoClipboardFixture f;
    f.store->copyPhotoAdjustments(f.a);
    StudioProject other = makePhotoProject();
    // Opening replaces the project but not the store, and the clipboard lives in the store.
    f.open(other);
    EXPECT_TRUE(f.store->pastePhotoAdjustments(other.layers[1].id, allPhotoAdjustmentGroups()));
    EXPECT_EQ(f.store->project->layers[1].adjustments.exposure, 1.2);
}

TEST(StudioStorePhotoAdjustments, PastingAColourRecipeRaisesTheSchemaVersion) {
    PhotoClipboardFixture f;
    Adjustments withRecipe;
    OwnColorRecipe recipe;
    recipe.controls = {0.2f, 0, 0, 0, 0};
    // Three curves of 33 samples each.
    recipe.curves.assign(3, std::vector<float>(33, 0.0f));
    withRecipe.ownColor = recipe;
    f.store->photoAdjustmentClipboard = PhotoAdjustmentClipboard{"R", withRecipe};
    // The final check for a version above 1 means something only if the project starts at 1.
    ASSERT_EQ(f.store->project->schemaVersion, 1);
    EXPECT_TRUE(f.store->pastePhotoAdjustments(f.b, {PhotoAdjustmentGroup::color}));
    EXPECT_EQ(f.layer(f.b).adjustments.ownColor, recipe);
    EXPECT_EQ(f.store->project->schemaVersion, requiredSchemaVersion(*f.store->project));
    EXPECT_GT(f.store->project->schemaVersion, 1);
}

TEST(StudioStorePhotoAdjustments, AnUnreadableLUTChangesNoPhoto) {
    PhotoClipboardFixture f;
    const std::filesystem::path lut = f.folder / "look.cube";
    {
        // The inner block closes the stream, so the file is completely written before the store is
        // asked to use it.
        std::ofstream out(lut);
        out << "LUT_3D_SIZE 2\n";
        // Size 2 needs 2 × 2 × 2 = 8 rows. The bits of i give the three columns, the first
        // changing fastest: i = 1 writes "1 0 0" and i = 6 writes "0 1 1".
        for (int i = 0; i < 8; ++i) out << (i & 1) << " " << ((i >> 1) & 1) << " " << ((i >> 2) & 1) << "\n";
    }
    Adjustments look;
    look.lutPath = lut.string();
    // A value that needs no file; the comparison at the end shows that it is not pasted on its own
    // when the LUT fails.
    look.vignette = 0.4;
    f.store->photoAdjustmentClipboard = PhotoAdjustmentClipboard{"L", look};
    auto request = f.store->makePhotoAdjustmentPasteRequest(f.a);
    ASSERT_TRUE(request);
    // The file goes after the request was made, so the failure has to be noticed at the time of
    // pasting.
    std::filesystem::remove(lut);
    const StudioProject before = *f.store->project;
    EXPECT_FALSE(f.store->pastePhotoAdjustments(*request, {f.a, f.b}, {PhotoAdjustmentGroup::look}));
    EXPECT_EQ(*f.store->error, std::optional<std::string>("LUT 파일을 읽을 수 없습니다."));
    EXPECT_EQ(*f.store->project, before);
}

TEST(StudioStorePhotoAdjustments, ARequestFreezesTheClipboardAndGoesStaleWithAnyEdit) {
    PhotoClipboardFixture f;
    f.store->copyPhotoAdjustments(f.a);
    auto request = f.store->makePhotoAdjustmentPasteRequest(f.b);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->initialTargetIDs, std::set<Uuid>{f.b});
    // The request offers the three photos in layer order and leaves out the text layer and the
    // layer on video; "B" is merely the initial choice.
    EXPECT_EQ(request->targets, (std::vector<PhotoAdjustmentPasteTarget>{{f.a, "A"}, {f.b, "B"}, {f.c, "C"}}));
    EXPECT_TRUE(request->isCurrent(*f.store));

    f.store->copyPhotoAdjustments(f.c);  // a later copy does not change what the request pastes
    // "C" has an exposure of 0, so the 1.2 found on "B" further down must come from the frozen
    // clipboard. This refused call edits nothing, which keeps the request usable for the next one.
    EXPECT_FALSE(f.store->pastePhotoAdjustments(*request, {f.b, f.text}, allPhotoAdjustmentGroups()))
        << "a layer the request does not offer";
    EXPECT_EQ(*f.store->error, std::nullopt);
    EXPECT_TRUE(f.store->pastePhotoAdjustments(*request, {f.b}, allPhotoAdjustmentGroups()));
    EXPECT_EQ(f.layer(f.b).adjustments.exposure, 1.2);

    // The paste above edited the project, so a new request is made to start from a current one.
    auto stale = f.store->makePhotoAdjustmentPasteRequest(f.b);
    ASSERT_TRUE(stale);
    // Changes neither an adjustment nor the target layer, yet it is enough to make the request
    // stale.
    f.store->applyProjectEdit([&](StudioProject& p) { p.layers.mutableAt(2).opacity = 0.3; });
    EXPECT_FALSE(stale->isCurrent(*f.store)) << "an edit of another layer";
    EXPECT_FALSE(f.store->pastePhotoAdjustments(*stale, {f.b}, {PhotoAdjustmentGroup::tone}));
    EXPECT_EQ(*f.store->error, std::optional<std::string>(kPhotoAdjustmentStaleRequestMessage));
}

}  // namespace
}  // namespace kavri::test
