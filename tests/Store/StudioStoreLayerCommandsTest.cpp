/*
 * Checks how the store's image-layer commands (delete, duplicate, move, show or hide, select)
 * affect the layer stack, the undo history, the selection and the status line. Each test opens a
 * fresh three-layer project in a harness, runs commands on the store and compares the stack as one
 * short string, so a wrong order or a lost layer can be read straight from the failure. Two tables
 * hold the commands that must change the stack and those that must leave it alone. The other tests
 * look at an open editing gesture, the selection after a delete and the identifiers of a copy.
 * Undo steps are compared with a count taken before the command, not with a fixed number.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// Three photo layers A, B, C from the bottom of the stack to the top; C is selected.
struct LayerStack {
    StoreHarness h;
    // Identifiers of the layers rather than their positions, so a test can still name a layer
    // after a delete or a reorder.
    Uuid a, b, c;
    explicit LayerStack(Workspace workspace = Workspace::image) {
        StudioProject p = makePhotoProject();
        p.workspace = workspace;
        MediaAsset third = makeAsset(MediaKind::image, 200, 200, "c.jpg");
        p.assets.push_back(third);
        p.layers.push_back(makeLayer(third, "C"));
        // Read before the project is moved into the harness below; after that move p must not be
        // used.
        a = p.layers[0].id;
        b = p.layers[1].id;
        c = p.layers[2].id;
        h.open(std::move(p));
    }
    StudioStore& s() { return *h.store; }
    // The layer names bottom to top, a hidden layer in brackets.
    std::string stack() const {
        std::string out;
        // The names run together without a separator: hiding B gives "A(B)C", and a copy of A
        // gives "AA 복사BC".
        for (const ImageLayer& l : h.store->project->layers) out += l.isVisible ? std::string(l.name) : "(" + l.name + ")";
        return out;
    }
    // Asks for the history of the workspace the project is in, so the count also holds for stacks
    // opened in a timeline workspace.
    std::size_t steps() const { return h.undoCount(h.store->project->workspace); }
    // Gives a pointer into the live project's list, or null when no layer has the id. Copy the
    // layer before a command that changes the list, as the duplicate test does.
    const ImageLayer* layer(const Uuid& id) const {
        for (const ImageLayer& l : h.store->project->layers)
            if (l.id == id) return &l;
        return nullptr;
    }
};

TEST(StudioStoreLayerCommands, EachChangeIsOneUndoStepThatUndoTakesBack) {
    struct Case {
        const char* why;
        std::function<void(LayerStack&)> run;
        std::string after;
    };
    // Positions count from the bottom. Moving A by +1 swaps it with B (BAC), and moving C by -2
    // takes it from index 2 to 0 (CAB). A drop puts the dragged layer directly above its target,
    // so C dropped on A gives ACB and not CAB.
    const std::vector<Case> cases = {
        {"delete", [](LayerStack& t) { t.s().deleteImageLayer(t.b); }, "AC"},
        {"duplicate", [](LayerStack& t) { t.s().duplicateImageLayer(t.a); }, "AA 복사BC"},
        {"one up", [](LayerStack& t) { t.s().moveImageLayer(t.a, +1); }, "BAC"},
        {"two down", [](LayerStack& t) { t.s().moveImageLayer(t.c, -2); }, "CAB"},
        {"bottom dragged onto the top", [](LayerStack& t) { t.s().moveImageLayerAbove(t.a, t.c); }, "BCA"},
        {"top dragged onto the bottom", [](LayerStack& t) { t.s().moveImageLayerAbove(t.c, t.a); }, "ACB"},
        {"hide", [](LayerStack& t) { t.s().toggleImageLayerVisibility(t.b); }, "A(B)C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LayerStack t;
        const std::size_t before = t.steps();
        c.run(t);
        EXPECT_EQ(t.stack(), c.after);
        // Exactly one more step: none would make the command impossible to undo, and two would
        // need a second undo to get back to ABC.
        EXPECT_EQ(t.steps(), before + 1);
        EXPECT_TRUE(*t.s().isDirty);
        // The stamp is compared with the harness's own clock value, so the check does not depend
        // on when the test runs.
        EXPECT_EQ(t.s().project->modified, Date(t.h.clockSeconds));
        t.s().applyUndoRedo(false);
        EXPECT_EQ(t.stack(), "ABC");
    }
}

TEST(StudioStoreLayerCommands, CommandsWithNothingToDoRecordNothingAndLeaveAnOpenGestureOpen) {
    struct Case {
        const char* why;
        Workspace workspace;
        std::function<void(LayerStack&)> run;
    };
    // An id that no layer carries. The table's lambdas capture it by reference, so it has to be
    // declared before them and outlive them.
    const Uuid stranger = Uuid::random();
    const std::vector<Case> cases = {
        {"up on the top-most", Workspace::image, [](LayerStack& t) { t.s().moveImageLayer(t.c, +1); }},
        {"down on the bottom-most", Workspace::image, [](LayerStack& t) { t.s().moveImageLayer(t.a, -1); }},
        {"dropped onto itself", Workspace::image, [](LayerStack& t) { t.s().moveImageLayerAbove(t.b, t.b); }},
        {"an unknown layer dropped", Workspace::image, [&](LayerStack& t) { t.s().moveImageLayerAbove(stranger, t.a); }},
        {"dropped onto an unknown layer", Workspace::image, [&](LayerStack& t) { t.s().moveImageLayerAbove(t.a, stranger); }},
        {"delete an unknown layer", Workspace::image, [&](LayerStack& t) { t.s().deleteImageLayer(stranger); }},
        {"duplicate an unknown layer", Workspace::image, [&](LayerStack& t) { t.s().duplicateImageLayer(stranger); }},
        {"show an unknown layer", Workspace::image, [&](LayerStack& t) { t.s().toggleImageLayerVisibility(stranger); }},
        {"delete in a timeline workspace", Workspace::audio, [](LayerStack& t) { t.s().deleteImageLayer(t.b); }},
        {"move in a timeline workspace", Workspace::video, [](LayerStack& t) { t.s().moveImageLayer(t.a, +1); }},
        {"hide in a timeline workspace", Workspace::motion, [](LayerStack& t) { t.s().toggleImageLayerVisibility(t.a); }},
        {"select in a timeline workspace", Workspace::video, [](LayerStack& t) { t.s().selectImageLayer(t.a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LayerStack t(c.workspace);
        // Compared again after the command, because the selecting case could pass the stack check
        // and still have moved the selection.
        const std::optional<Uuid> selected = *t.s().selectedLayer;
        const std::size_t before = t.steps();
        // The gesture is opened first, so a command that closes it before finding out that it has
        // nothing to do fails the editing check.
        t.s().beginEditing();
        c.run(t);
        EXPECT_TRUE(t.s().editing);
        EXPECT_EQ(t.stack(), "ABC");
        EXPECT_EQ(*t.s().selectedLayer, selected);
        // Closing a gesture in which nothing changed adds no step either, so the count must be
        // back where it started.
        t.s().endEditing();
        EXPECT_EQ(t.steps(), before);
    }
}

TEST(StudioStoreLayerCommands, AnOpenGestureIsClosedAsItsOwnStepBeforeTheCommand) {
    LayerStack t;
    const std::size_t before = t.steps();
    t.s().beginEditing();
    // The adjustment goes to the selected layer, which is C, while the move below concerns A. The
    // two steps can therefore be told apart when they are undone.
    t.s().setActiveAdjustment(AdjustmentField::exposure, 0.5);
    t.s().moveImageLayer(t.a, +1);
    EXPECT_FALSE(t.s().editing);
    EXPECT_EQ(t.stack(), "BAC");
    // One step for the exposure gesture and one for the move. Were they merged, a single undo
    // would take back both.
    EXPECT_EQ(t.steps(), before + 2);
    t.s().applyUndoRedo(false);
    EXPECT_EQ(t.stack(), "ABC");
    // The first undo removes only the move, so the exposure of 0.5 is still on C; the second
    // brings it back to 0.
    EXPECT_EQ(t.layer(t.c)->adjustments.exposure, 0.5);
    t.s().applyUndoRedo(false);
    EXPECT_EQ(t.layer(t.c)->adjustments.exposure, 0);

    // To the front on the top-most layer ends the gesture but records nothing of its own.
    LayerStack u;
    u.s().beginEditing();
    const std::size_t steps = u.steps();
    // C is at the top already. In the table above a move by +1 on it leaves the gesture open; a
    // move by 0 closes it.
    u.s().moveImageLayer(u.c, 0);
    EXPECT_FALSE(u.s().editing);
    EXPECT_EQ(u.steps(), steps);
    EXPECT_EQ(u.stack(), "ABC");
}

TEST(StudioStoreLayerCommands, DeleteRepairsTheSelectionAndSaysWhatWasDeleted) {
    LayerStack t;
    const Uuid assetB = t.layer(t.b)->assetID;
    t.s().deleteImageLayer(t.c);
    // C was selected, so the selection has to go elsewhere: to B, which is now the top layer and
    // sat directly below C. The selected asset follows it.
    EXPECT_EQ(*t.s().selectedLayer, t.b);
    EXPECT_EQ(*t.s().selectedAsset, assetB);
    EXPECT_EQ(*t.s().status, "C 레이어 삭제");

    // A layer that is not selected goes without touching the selection or the selected asset.
    t.s().deleteImageLayer(t.a);
    EXPECT_EQ(*t.s().selectedLayer, t.b);
    EXPECT_EQ(*t.s().selectedAsset, assetB);
    EXPECT_EQ(*t.s().status, "A 레이어 삭제");

    t.s().deleteImageLayer(t.b);
    // With the last layer gone there is nothing to fall back on, so both selections become empty
    // instead of keeping the id of something deleted.
    EXPECT_EQ(*t.s().selectedLayer, std::nullopt);
    EXPECT_EQ(*t.s().selectedAsset, std::nullopt);
    EXPECT_EQ(t.stack(), "");
}

TEST(StudioStoreLayerCommands, ADuplicateSitsAboveItsSourceWithNewIdentifiersInEveryWorkspace) {
    // Video is in the list on purpose: delete, move and hide do nothing in a timeline workspace,
    // but duplicating works there too.
    for (Workspace workspace : {Workspace::image, Workspace::raw, Workspace::video}) {
        SCOPED_TRACE(std::string(toString(workspace)));
        LayerStack t(workspace);
        {
            // The project is copied, edited and put back whole. The inner block ends the life of
            // p, which is moved from at its end.
            StudioProject p = *t.s().project;
            ImageLayer& source = p.layers.mutableAt(0);
            LayerMask mask;
            // Two components, so the identifier check below covers more than the first one of a
            // mask.
            mask.components = {MaskComponent{}, MaskComponent{}};
            source.masks = CowList<LayerMask>{mask};
            EditorEffect effect;
            effect.id = Uuid::random();
            source.effects = std::vector<EditorEffect>{effect};
            source.opacity = 0.4;
            t.s().project = std::move(p);
        }
        // A copy by value: duplicating changes the layer list, so a pointer or reference into it
        // could not be relied on afterwards.
        const ImageLayer source = *t.layer(t.a);
        const int previews = t.s().previewRevision();
        t.s().duplicateImageLayer(t.a);
        ASSERT_EQ(t.s().project->layers.size(), 4u);
        const ImageLayer& copy = t.s().project->layers[1];
        EXPECT_EQ(copy.name, "A 복사");
        EXPECT_NE(copy.id, source.id);
        EXPECT_EQ(*t.s().selectedLayer, copy.id);
        EXPECT_NE(copy.masks->front().id, source.masks->front().id);
        // A set drops equal ids, so a size of 4 shows that no component id is shared, either
        // between source and copy or within one mask.
        std::set<Uuid> ids{source.masks->front().components[0].id, source.masks->front().components[1].id,
                           copy.masks->front().components[0].id, copy.masks->front().components[1].id};
        EXPECT_EQ(ids.size(), 4u);
        EXPECT_NE(copy.effects->front().id, source.effects->front().id);
        // Everything else is carried along.
        ImageLayer renamed = copy;
        // The four fields that are meant to differ are overwritten with the source's values.
        // Equality then shows that the rest, such as the opacity of 0.4, was copied unchanged.
        renamed.id = source.id;
        renamed.name = source.name;
        renamed.masks = source.masks;
        renamed.effects = source.effects;
        EXPECT_EQ(renamed, source);
        EXPECT_GT(t.s().previewRevision(), previews);

        t.s().duplicateImageLayer(copy.id);
        // The copy at index 1 is itself duplicated to index 2, which pushes B up to 3. The suffix
        // is added to the copy's full name, so it appears twice.
        EXPECT_EQ(t.s().project->layers[2].name, "A 복사 복사");
    }
}

TEST(StudioStoreLayerCommands, SelectingClosesAGestureAndRefreshesTheRawPreviewEvenWhenUnchanged) {
    for (Workspace workspace : {Workspace::image, Workspace::raw}) {
        SCOPED_TRACE(std::string(toString(workspace)));
        LayerStack t(workspace);
        t.s().beginEditing();
        const int previews = t.s().previewRevision();
        t.s().selectImageLayer(t.c);
        EXPECT_FALSE(t.s().editing);
        EXPECT_EQ(*t.s().selectedLayer, t.c);
        const int afterFirst = t.s().previewRevision();
        t.s().selectImageLayer(t.c);
        // One comparison covers both workspaces: selecting the layer that is already selected must
        // raise the preview revision in raw and must not raise it in image.
        EXPECT_EQ(t.s().previewRevision() > afterFirst, workspace == Workspace::raw);
        EXPECT_GE(afterFirst, previews);
        t.s().selectImageLayer(t.a);
        EXPECT_EQ(*t.s().selectedLayer, t.a);
        EXPECT_EQ(*t.s().selectedAsset, t.layer(t.a)->assetID);
    }
}

}  // namespace
}  // namespace kavri::test
