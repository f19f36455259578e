/*
 * Checks how the change between two project snapshots is carried into a third, later project, as
 * undo and redo need. Projects become value trees, a diff gives key paths that name identified
 * list elements by key and not by position, and a three-way merge applies the change where the
 * current value has not moved on. An undo passes the entry's after as from and its before as to; a
 * redo swaps them. The shortcuts for snapshots that share elements are held against slower
 * references: changedKeyPaths against a diff of fully converted trees, apply against treeApply.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Documents/WorkspaceProjectPatch.hpp"
#include "Model/ProjectValidation.hpp"
#include "VideoEngine/TimelineValidation.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri {
namespace {

namespace patch = WorkspaceProjectPatch;

// A project's tree converted on its own.
patch::Value valueOf(const StudioProject& project) {
    patch::ElementValues elements;
    return patch::projectValue(project, elements);
}

// The change from `from` to `to` carried into `current`, converted on its own.
StudioProject patchedProject(const StudioProject& from, const StudioProject& to, const StudioProject& current,
                      const patch::KeyPaths& protectedPaths) {
    patch::ElementValues elements;
    return patch::apply(from, to, current, protectedPaths, elements);
}
using patch::KeyPath;
using patch::KeyPaths;
using patch::Value;

Value object(std::initializer_list<std::pair<const std::string, Value>> members) { return Value(Value::Object(members)); }
Value array(std::initializer_list<Value> elements) { return Value(Value::Array(elements)); }
Value item(const std::string& id, double v) { return object({{"id", id}, {"v", v}}); }

StudioProject videoProject() { return makeThreeClipProject(); }

// Must spell the key as identityKey does for an element with an id, since it is compared with
// paths from the diff and also handed in as part of a protected path.
std::string clipKey(const TimelineClip& clip) { return "id:" + clip.id.toString(); }

TEST(WorkspaceProjectPatch, AProjectSurvivesTheValueTreeUnchanged) {
    StudioProject rich = makeRichProject();
    rich.modified = Date::fromUnixSeconds(0);
    rich.workspace = Workspace::video;
    Json document;
    to_json(document, rich);
    EXPECT_EQ(valueOf(rich), patch::fromJson(document)) << "element-wise conversion gives the document's tree";
    StudioProject back;
    from_json(patch::toJson(valueOf(rich)), back);
    EXPECT_EQ(back, rich) << "whole numbers, dates and bytes come back as they were";
}

TEST(WorkspaceProjectPatch, IdentityKeysFollowIdThenBandThenTrack) {
    struct Case {
        Value value;
        std::optional<std::string> expected;
    };
    for (const Case& c : {
             // A string id wins over the band. An id that is the number 3 does not count, so that
             // value falls through to "band:red". A track needs a string kind and an index, and
             // the index is written as a decimal: 2 gives "track:video:2.0". A value with none of
             // these, or one that is not an object, has no key.
             Case{object({{"id", "A"}, {"band", "red"}}), "id:A"},
             Case{object({{"id", 3}, {"band", "red"}}), "band:red"},
             Case{object({{"kind", "video"}, {"index", 2}}), "track:video:2.0"},
             Case{object({{"kind", "audio"}, {"index", 2.5}}), "track:audio:2.5"},
             Case{object({{"kind", "audio"}}), std::nullopt},
             Case{object({{"kind", 1}, {"index", 1}}), std::nullopt},
             Case{Value("id:A"), std::nullopt},
         }) {
        EXPECT_EQ(patch::identityKey(c.value), c.expected) << patch::toJson(c.value).dump();
    }
}

TEST(WorkspaceProjectPatch, DiffNamesChangedScalarsElementsAndOrder) {
    struct Case {
        Value before, after;
        KeyPaths expected;
        const char* why;
    };
    for (const Case& c : {
             // A path ends where the difference is. An element present on both sides is entered,
             // so B going from 2 to 3 gives {"l", "id:B", "v"}, while the removed A and the added
             // C end at their identity. An array without usable keys is one value: [1, 2, 3]
             // against [1, 5, 3] gives just {"n"}. The number 1 and the text "1" differ in kind
             // and so count as a change.
             Case{object({{"a", 1}, {"b", 2}}), object({{"a", 1}, {"b", 3}, {"c", true}}), {{"b"}, {"c"}}, "scalars and a new key"},
             Case{object({{"n", array({1, 2, 3})}}), object({{"n", array({1, 5, 3})}}), {{"n"}}, "unidentified array"},
             Case{object({{"l", array({item("A", 1), item("A", 2)})}}), object({{"l", array({item("A", 1)})}}), {{"l"}},
                  "a repeated key leaves the array unidentified"},
             Case{object({{"l", array({item("A", 1), item("B", 2)})}}), object({{"l", array({item("B", 2), item("A", 1)})}}),
                  {{"l", "__order"}}, "a swap is an order change only"},
             Case{object({{"l", array({item("A", 1), item("B", 2)})}}), object({{"l", array({item("B", 3), item("C", 1)})}}),
                  {{"l", "id:A"}, {"l", "id:B", "v"}, {"l", "id:C"}}, "removed, changed and added elements"},
             Case{object({{"x", 1}}), object({{"x", "1"}}), {{"x"}}, "different cases"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(patch::diff(c.before, c.after, {}), c.expected);
    }
}

TEST(WorkspaceProjectPatch, ChangedKeyPathsOfProjectsIgnoreTheDateAndWorkspace) {
    StudioProject p = videoProject();
    StudioProject bookkeeping = p;
    bookkeeping.modified = p.modified.addingSeconds(100);
    bookkeeping.workspace = Workspace::audio;
    EXPECT_TRUE(patch::changedKeyPaths(p, bookkeeping).empty());

    StudioProject swapped = p;
    // Copied out before the erase, which removes the element from the list. Clips A B C become B C
    // and then B A C: the identities are the same and their order is not, so "__order" is the sole
    // path.
    TimelineClip first = p.clips[0];
    swapped.clips.erase(swapped.clips.begin());
    swapped.clips.insert(swapped.clips.begin() + 1, first);
    EXPECT_EQ(patch::changedKeyPaths(p, swapped), (KeyPaths{{"clips", "__order"}}));

    StudioProject faded = p;
    faded.clips.mutableAt(1).opacity = 0.5;
    EXPECT_EQ(patch::changedKeyPaths(p, faded), (KeyPaths{{"clips", clipKey(p.clips[1]), "opacity"}}));
}

// Snapshots share most of their elements; the diff skips converting those, and must still find
// exactly what a diff of the two fully converted trees finds, whatever shape the change has.
TEST(WorkspaceProjectPatch, ChangedKeyPathsOfSharingSnapshotsMatchTheFullDiff) {
    const StudioProject before = makeRichProject();
    ASSERT_GE(before.clips.size(), 2u);
    ASSERT_GE(before.assets.size(), 2u);
    struct Case {
        const char* why;
        std::function<void(StudioProject&)> change;
    };
    const Case cases[] = {
        {"one clip edited in place", [](StudioProject& p) { p.clips.mutableAt(1).opacity = 0.25; }},
        {"a nested field and a scalar", [](StudioProject& p) {
             p.clips.mutableAt(0).adjustments.exposure = 1.5;
             p.name = "바뀐 이름";
         }},
        {"an element replaced by an equal copy", [](StudioProject& p) {
             // The element is assigned anew but equal in value. Different storage alone does not
             // prove a change, so the full diff has no path to report here and the shortcut must
             // agree.
             TimelineClip same = p.clips[0];
             p.clips.mutableAt(0) = same;
         }},
        {"moved, removed and edited", [](StudioProject& p) {
             // The edit comes first, while the clip is still at index 0. The last clip then moves
             // to the front, so positions no longer line up and elements have to be matched by
             // identity.
             p.clips.mutableAt(0).opacity = 0.25;
             TimelineClip moved = p.clips[p.clips.size() - 1];
             p.clips.erase(p.clips.begin() + static_cast<std::ptrdiff_t>(p.clips.size() - 1));
             p.clips.insert(p.clips.begin(), moved);
             p.assets.erase(p.assets.begin() + static_cast<std::ptrdiff_t>(p.assets.size() - 1));
         }},
        {"an identity changed in place", [](StudioProject& p) { p.layers.mutableAt(0).id = Uuid::random(); }},
        // One clip's large members, each changed while the others stay equal.
        {"a keyframe moved", [](StudioProject& p) { p.clips.mutableAt(0).keyframes.at(1).time += 0.5; }},
        {"a keyframe added and the name changed", [](StudioProject& p) {
             TimelineClip& clip = p.clips.mutableAt(0);
             clip.keyframes.push_back(clip.keyframes.front());
             // The copy needs an identifier of its own: two keyframes with one id would leave the
             // list unidentified, and the case would exercise a whole-array change instead of an
             // added element.
             clip.keyframes.back().id = Uuid::random();
             clip.name = "새 \"이름\"";
         }},
        {"the effects removed", [](StudioProject& p) { p.clips.mutableAt(0).effects.reset(); }},
        {"a mask dropped", [](StudioProject& p) {
             CowList<LayerMask>& masks = *p.clips.mutableAt(0).masks;
             masks.erase(masks.begin());
         }},
        {"the colour graph removed and automation cleared", [](StudioProject& p) {
             TimelineClip& clip = p.clips.mutableAt(0);
             clip.colorGraph.reset();
             clip.audioAutomation = ClipAudioAutomation{};
         }},
        {"a caption style given to one clip and taken from another", [](StudioProject& p) {
             // The style is taken from the last clip before that clip loses it; in the other order
             // an empty caption would be copied.
             p.clips.mutableAt(2).caption = p.clips[p.clips.size() - 1].caption;
             p.clips.mutableAt(p.clips.size() - 1).caption.reset();
         }},
        {"adjustments differing only by the sign of a zero", [](StudioProject& p) {
             TimelineClip& clip = p.clips.mutableAt(0);
             // Zero and negative zero compare equal in C++ although their sign bits differ, so a
             // comparison by value cannot tell these adjustments apart. Whatever the full diff
             // makes of the sign, the shortcut must give the same answer. An exposure other than
             // zero is left as it is.
             clip.adjustments.exposure = clip.adjustments.exposure == 0 ? -0.0 : clip.adjustments.exposure;
             clip.opacity = 0.75;
         }},
        {"two clips with different members changed", [](StudioProject& p) {
             p.clips.mutableAt(0).adjustments.contrast += 0.25;
             p.clips.mutableAt(1).volume = 0.5;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        StudioProject after = before;
        c.change(after);
        KeyPaths full = patch::diff(valueOf(before), valueOf(after), {});
        EXPECT_EQ(patch::changedKeyPaths(before, after), full);
    }
}

// A chain of history entries, each starting from the clips the one before ended with: carrying
// the knowledge that those clips' identifiers do not repeat must give the very paths the full diff
// gives, also when a later entry starts from clips that do repeat an identifier.
TEST(WorkspaceProjectPatch, ChangedKeyPathsCarryingDistinctClipsMatchTheFullDiff) {
    struct Step {
        const char* why;
        std::function<void(StudioProject&)> start;  // makes the entry's before from the last after
        std::function<void(StudioProject&)> change;
        bool knownAfter;                            // the after's identifiers are then known distinct
    };
    // Halving gives a new change when a later step fades the same clip: an opacity of 1 goes to
    // 0.5 and then to 0.25. The index is captured by value because the returned function outlives
    // the call.
    auto fade = [](std::size_t i) { return [i](StudioProject& p) { p.clips.mutableAt(i).opacity *= 0.5; }; };
    auto same = [](StudioProject&) {};
    // The steps run as one chain, so their order matters. The repeated identifier survives into
    // the next step, whose start mends it. The step with copies has equal clips in a newly built
    // list, so knowledge tied to the old list's storage does not simply carry over. The last step
    // adds a clip with the id of clip 0, which makes its after repeat an identifier although its
    // before did not.
    const Step steps[] = {
        {"first entry", same, fade(0), true},
        {"an entry starting where the last ended", same, fade(1), true},
        {"nothing but the name changed", same, [](StudioProject& p) { p.name = "다른 이름"; }, true},
        {"a start repeating an identifier", [](StudioProject& p) { p.clips.mutableAt(1).id = p.clips[0].id; }, fade(2),
         false},
        {"a start with the repeat mended", [](StudioProject& p) { p.clips.mutableAt(1).id = Uuid::random(); }, fade(0),
         true},
        {"a start from copies of every clip", [](StudioProject& p) { p.clips = CowList<TimelineClip>(p.clips.toVector()); },
         fade(1), true},
        {"a clip added", same, [](StudioProject& p) { p.clips.push_back(p.clips[0]); }, false},
    };
    StudioProject last = makeRichProject();
    // Declared outside the loop because it is both input and output: a call may use the list the
    // last call found distinct and must leave behind what holds for its own after. It starts
    // empty, so the first entry has nothing to lean on.
    std::optional<CowList<TimelineClip>> distinct;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        StudioProject before = last;
        step.start(before);
        StudioProject after = before;
        step.change(after);
        patch::ElementValues elements;
        EXPECT_EQ(patch::changedKeyPaths(before, after, elements, distinct),
                  patch::diff(valueOf(before), valueOf(after), {}));
        // A repeat has to empty the optional. Left filled, it would vouch for the wrong clips in
        // the next entry.
        EXPECT_EQ(distinct.has_value(), step.knownAfter);
        last = after;
    }
}

// The three-way merge of arrays of identified elements, as an undo uses it: from = the entry's
// after, to = its before, current = the project now.
TEST(WorkspaceProjectPatch, MergeOfElementsKeepsLaterWorkAndHonoursProtection) {
    struct Case {
        Value from, to, current;
        KeyPaths protectedPaths;
        Value expected;
        const char* why;
    };
    const Value a = item("A", 1), b = item("B", 1), c = item("C", 1), d = item("D", 1);
    // An element in to but not in from was removed by the entry, and undoing puts it back. One in
    // from but not in to was added, and undoing takes it out if current still holds it unchanged.
    // With B added as 1 and now at 7, the undo leaves it alone.
    for (const Case& k : {
             // The placement case, traced: to is A B C D and current is D A. The first follower of
             // B and C that still exists is D, so both go in front of it and the result is B C D
             // A, with the newer order of D and A untouched.
             Case{array({a, c}), array({a, b, c}), array({a, c}), {}, array({a, b, c}), "a removal is undone"},
             Case{array({a, c}), array({a, b, c}), array({a, c}), {{"id:B", "v"}}, array({a, c}),
                  "not when a protected path lies below the element"},
             Case{array({a, c}), array({a, b, c}), array({a, c}), {{}}, array({a, c}), "nor when the array is protected"},
             Case{array({a, item("B", 2)}), array({a, b}), array({a}), {}, array({a}), "an element deleted since stays deleted"},
             Case{array({a, b}), array({a}), array({a, b}), {}, array({a}), "an unchanged addition is undone"},
             Case{array({a, b}), array({a}), array({a, item("B", 7)}), {}, array({a, item("B", 7)}),
                  "an addition changed since stays"},
             Case{array({item("A", 2)}), array({a}), array({item("A", 3)}), {}, array({item("A", 3)}),
                  "a value changed again keeps its newer content"},
             Case{array({a, d}), array({a, b, c, d}), array({d, a}), {}, array({b, c, d, a}),
                  "restored elements go in front of the first surviving follower"},
             Case{array({a}), array({a, b, c}), array({a}), {}, array({a, b, c}), "without followers they go to the end"},
             Case{array({b, a, c}), array({a, b, c}), array({b, a, c}), {}, array({a, b, c}), "a reorder is undone"},
             Case{array({b, a, c}), array({a, b, c}), array({c, b, a}), {}, array({c, b, a}),
                  "not when the order changed since"},
             Case{array({b, a, c}), array({a, b, c}), array({b, a, c}), {{"__order"}}, array({b, a, c}),
                  "nor when the order is protected"},
         }) {
        SCOPED_TRACE(k.why);
        KeyPaths prot;
        // The case paths are relative to the array, and the "l" in front makes them relative to
        // the wrapping object. {"id:B", "v"} becomes {"l", "id:B", "v"}, and the empty path
        // becomes {"l"}, which protects the whole array. path is a copy, so the case itself stays
        // as written.
        for (KeyPath path : k.protectedPaths) {
            path.insert(path.begin(), "l");
            prot.insert(path);
        }
        auto merged = patch::merge(object({{"l", k.from}}), object({{"l", k.to}}), object({{"l", k.current}}), {}, prot);
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->object()->at("l"), k.expected) << patch::toJson(*merged).dump();
    }
}

TEST(WorkspaceProjectPatch, MergeKeepsCurrentValuesWhereTheChangeDoesNotFit) {
    // Creating a key that the current value already has keeps the current one; mixed kinds keep C.
    auto merged = patch::merge(object({}), object({{"k", 1}}), object({{"k", 2}}), {}, {});
    EXPECT_EQ(merged->object()->at("k"), Value(2));
    EXPECT_EQ(patch::merge(Value(1), array({}), Value("x"), {}, {}), Value("x"));
    EXPECT_FALSE(patch::merge(Value(1), Value(2), std::nullopt, {}, {})) << "what is gone stays gone";
}

TEST(WorkspaceProjectPatch, ApplyRestoresReferencedAssetsAndTheirBinChain) {
    // The undone entry imported an asset into a nested bin and placed a clip; later work placed
    // a second clip of the same asset. Undoing the import keeps the later clip and its media.
    StudioProject before = videoProject();
    StudioProject after = before;
    MediaBin parent;
    parent.name = "상위";
    MediaBin child;
    child.name = "하위";
    child.parentID = parent.id;
    after.mediaBins = CowList<MediaBin>{parent, child};
    MediaAsset imported = before.assets[0];
    imported.id = Uuid::random();
    imported.path = "/media/n.mov";
    // The later clip needs the asset, the asset names the child bin and the child names its
    // parent. Taking back the import alone would leave references to missing things, so the whole
    // chain has to be there in the result.
    imported.binID = child.id;
    after.assets.push_back(imported);
    TimelineClip placed = before.clips[0];
    placed.id = Uuid::random();
    placed.assetID = imported.id;
    placed.start = 20;
    after.clips.push_back(placed);
    StudioProject current = after;
    TimelineClip later = placed;
    later.id = Uuid::random();
    later.start = 30;
    current.clips.push_back(later);
    validate(current);

    StudioProject undone = patchedProject(after, before, current, {});
    EXPECT_EQ(undone.clips.size(), 4u) << "the placed clip goes, the later clip stays";
    EXPECT_EQ(undone.clips.back(), later);
    ASSERT_TRUE(undone.asset(imported.id));
    ASSERT_TRUE(undone.mediaBins);
    EXPECT_EQ(undone.mediaBins->size(), 2u) << "the child bin and then its parent come back";
    EXPECT_NO_THROW(validate(undone));
}

TEST(WorkspaceProjectPatch, ApplyGivesTheCurrentProjectWhenTheResultIsInvalid) {
    StudioProject from = videoProject();
    StudioProject to = from;
    to.canvasWidth = -4;
    StudioProject current = from;
    // Work the entry knows nothing of. It tells current apart from the snapshots in the first
    // check and must outlive the change in the second.
    current.name = "지금";
    current.workspace = Workspace::motion;
    EXPECT_EQ(patchedProject(from, to, current, {}), current);

    // Now the change is valid and is carried over. from and to agree on the name, so the entry has
    // no say in it and "지금" stays.
    to.canvasWidth = 1280;
    StudioProject applied = patchedProject(from, to, current, {});
    EXPECT_EQ(applied.canvasWidth, 1280);
    EXPECT_EQ(applied.name, Text("지금"));
    EXPECT_EQ(applied.workspace, Workspace::motion) << "workspace and date are the current project's";
    EXPECT_EQ(applied.modified, current.modified);
}

TEST(WorkspaceProjectPatch, ApplySharesTheElementsItDidNotChange) {
    // An undo that changes one clip and brings back a deleted one: the rest of the result are the
    // current project's own elements, so a stepped snapshot costs what it changed.
    StudioProject before = videoProject();
    StudioProject after = before;
    after.clips.mutableAt(1).opacity = 0.5;
    after.clips.erase(after.clips.begin() + 2);
    StudioProject current = after;
    current.name = "나중";

    StudioProject undone = patchedProject(after, before, current, {});
    ASSERT_EQ(undone.clips.size(), 3u);
    // Equal addresses mean one shared element; an equal copy would pass a value comparison but not
    // this one.
    EXPECT_EQ(&undone.clips[0], &current.clips[0]);
    EXPECT_EQ(&undone.assets[0], &current.assets[0]);
    EXPECT_EQ(&undone.clips[2], &before.clips[2]) << "the restored clip is the snapshot's element";
    EXPECT_NE(&undone.clips[1], &current.clips[1]);
    EXPECT_EQ(undone.clips[1], before.clips[1]);
    EXPECT_EQ(undone.name, Text("나중"));
}

TEST(WorkspaceProjectPatch, ApplyKeepsLaterEditsOfElementsTheChangeDidNotTouch) {
    // The entry changed clip 0; later work edited clip 1, removed clip 2 and added a clip. Undoing
    // the entry restores clip 0 only; every later edit stays as the current project has it.
    StudioProject before = videoProject();
    StudioProject after = before;
    after.clips.mutableAt(0).opacity = 0.5;
    StudioProject current = after;
    current.clips.mutableAt(1).volume = 0.25;
    // Both snapshots hold clip 2, so its absence is later work and not part of the entry; the undo
    // must not bring it back.
    current.clips.erase(current.clips.begin() + 2);
    TimelineClip added = before.clips[2];
    // Without an identifier of its own the clip would pass for the removed clip 2 moved to another
    // start.
    added.id = Uuid::random();
    added.start = 20;
    current.clips.push_back(added);

    StudioProject undone = patchedProject(after, before, current, {});
    ASSERT_EQ(undone.clips.size(), 3u);
    EXPECT_EQ(undone.clips[0], before.clips[0]);
    EXPECT_EQ(&undone.clips[1], &current.clips[1]) << "a later edit of an untouched clip is kept";
    EXPECT_EQ(undone.clips[1].volume, 0.25);
    EXPECT_EQ(undone.clips[2].id, added.id);
    EXPECT_EQ(&undone.assets[0], &current.assets[0]);
}

// The merge of whole value trees as the model's coding gives them, read back by decoding: the
// reference every step must equal (the fixtures need no assets or bins taken back).
StudioProject treeApply(const StudioProject& from, const StudioProject& to, const StudioProject& current,
                        const KeyPaths& protectedPaths) {
    auto merged = patch::merge(valueOf(from), valueOf(to), valueOf(current), {},
                               protectedPaths);
    if (!merged) return current;
    StudioProject result;
    from_json(patch::toJson(*merged), result);
    result.workspace = current.workspace;
    result.modified = current.modified;
    // Only validation sits inside the try. A UserFacingError from it means the merged project is
    // not usable, and the reference gives current, the same fallback apply has. A decoding error
    // in from_json above is outside and fails the test instead of being taken for that fallback.
    try {
        validate(result);
        if (!result.clips.empty()) videoengine::validate(result);
    } catch (const UserFacingError&) {
        return current;
    }
    return result;
}

// The three-clip project with a folder pair, a photo layer, track states and a clip carrying
// keyframes, a mask, effects and colour settings: every list a step can change, valid.
StudioProject stepProject() {
    StudioProject p = makeThreeClipProject();
    MediaBin footage;
    footage.name = "촬영본";
    MediaBin day;
    day.name = "1일차";
    day.parentID = footage.id;
    p.mediaBins = CowList<MediaBin>{footage, day};
    p.assets.mutableAt(0).binID = day.id;
    MediaAsset photo = p.assets[0];
    photo.id = Uuid::random();
    photo.name = "사진.jpg";
    photo.path = "/media/photo.jpg";
    photo.kind = MediaKind::image;
    photo.duration = 0;
    // photo was copied from asset 0 after that asset went into the bin, so the copy has to give up
    // the bin, just as it gives up the duration above.
    photo.binID.reset();
    p.assets.push_back(photo);
    for (const char* name : {"사진", "사본"}) {
        ImageLayer layer;
        layer.assetID = photo.id;
        layer.name = name;
        p.layers.push_back(layer);
    }
    TimelineClip& rich = p.clips.mutableAt(0);
    // Gives keyframes at times 0, 1 and 2 with x at 0, 10 and 20; the keyframe case of the step
    // test drops the last of them.
    for (int k = 0; k < 3; ++k) {
        MotionKeyframe key;
        key.time = k;
        key.x = 10.0 * k;
        rich.keyframes.push_back(key);
    }
    rich.masks = std::vector<LayerMask>{LayerMask{}};
    rich.effects = std::vector<EditorEffect>{EditorEffect(EffectKind::gaussianBlur)};
    rich.adjustments.advancedColor = AdvancedColorSettings{};
    p.trackStates = CowList<TimelineTrackState>{{TimelineMediaRole::video, 0, true}};
    return p;
}

std::string encoded(const StudioProject& project) { return json::writeDocument(json::encode(project)); }

TEST(WorkspaceProjectPatch, StepsOfElementsChangedInPlaceMergeAsTheWholeTreesDo) {
    // Each case changes elements in place between the snapshots (the lists stay aligned), then
    // makes the current project as later work left it; undo and redo must give what the merge of
    // the whole trees gives, to the byte.
    struct Case {
        const char* why;
        std::function<void(StudioProject& after)> edit;
        std::function<void(StudioProject& current, const StudioProject& before)> later;
        // A function of before because the clip identifiers are known only once the project
        // exists.
        std::function<KeyPaths(const StudioProject& before)> protect;
    };
    auto none = [](StudioProject&, const StudioProject&) {};
    auto noPaths = [](const StudioProject&) { return KeyPaths{}; };
    auto bedVolume = [](StudioProject& p) { p.clips.mutableAt(1).volume = 0.7; };
    const std::vector<Case> cases = {
        {"one clip edit", bedVolume, none, noPaths},
        {"another field of that clip changed since", bedVolume,
         [](StudioProject& c, const StudioProject&) { c.clips.mutableAt(1).opacity = 0.3; }, noPaths},
        {"the same field changed again since", bedVolume,
         [](StudioProject& c, const StudioProject&) { c.clips.mutableAt(1).volume = 0.9; }, noPaths},
        {"the field protected", bedVolume, none,
         [](const StudioProject& b) { return KeyPaths{{"clips", clipKey(b.clips[1]), "volume"}}; }},
        {"the clip list protected", bedVolume, none, [](const StudioProject&) { return KeyPaths{KeyPath{"clips"}}; }},
        {"everything protected", bedVolume, none, [](const StudioProject&) { return KeyPaths{KeyPath{}}; }},
        {"the clip removed since", bedVolume,
         [](StudioProject& c, const StudioProject&) { c.clips.erase(c.clips.begin() + 1); }, noPaths},
        {"the clips reordered since", bedVolume,
         [](StudioProject& c, const StudioProject&) {
             // Turns clips A B C into B C A, so the lists no longer line up by index and the
             // edited clip has to be found by identity.
             TimelineClip first = c.clips[0];
             c.clips.erase(c.clips.begin());
             c.clips.push_back(first);
         },
         noPaths},
        {"an asset, a layer, a bin and the name together",
         [](StudioProject& p) {
             // Changes three lists and two plain fields in one entry. The later name "가을 여행"
             // replaces "여름 여행", so the name keeps its newer value while the undo takes the rest
             // back.
             p.assets.mutableAt(1).name = "B002.mov";
             p.layers.mutableAt(0).opacity = 0.25;
             p.mediaBins->mutableAt(1).name = "2일차";
             p.name = "여름 여행";
             p.canvasWidth = 1920;
         },
         [](StudioProject& c, const StudioProject&) { c.name = "가을 여행"; }, noPaths},
        {"keyframes and masks of the rich clip",
         [](StudioProject& p) {
             TimelineClip& clip = p.clips.mutableAt(0);
             // Drops the keyframe at time 2. The later work sets the contrast in the same
             // adjustments where the entry set the exposure, so the merge has to go inside that
             // object and not replace it.
             clip.keyframes.pop_back();
             if (clip.masks && !clip.masks->empty()) clip.masks->mutableAt(0).feather = 0.2;
             clip.adjustments.exposure = 0.75;
         },
         [](StudioProject& c, const StudioProject&) { c.clips.mutableAt(0).adjustments.contrast = 1.2; }, noPaths},
        {"a step into an invalid project", [](StudioProject& p) { p.clips.mutableAt(2).duration = -1; },
         [](StudioProject& c, const StudioProject&) { c.clips.mutableAt(2).duration = -1; }, noPaths},
        {"nothing left to change", bedVolume,
         [](StudioProject& c, const StudioProject& b) { c.clips.mutableAt(1).volume = b.clips[1].volume; }, noPaths},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        StudioProject before = stepProject();
        ASSERT_NO_THROW(validate(before));
        StudioProject after = before;
        k.edit(after);
        StudioProject current = after;
        // Moves the date away from that of both snapshots, so a result that took its date from one
        // of them would differ from the reference.
        current.modified = after.modified.addingSeconds(5);
        k.later(current, before);
        const KeyPaths paths = k.protect(before);
        // current is built from after in both directions, so the redo of the plain volume edit
        // finds 0.7 already there. In the invalid case the undo can take the duration of -1 back,
        // while the redo arrives at -1 again, fails validation and gives current.
        for (bool redo : {false, true}) {
            SCOPED_TRACE(redo ? "redo" : "undo");
            const StudioProject& from = redo ? before : after;
            const StudioProject& to = redo ? after : before;
            const StudioProject stepped = patchedProject(from, to, current, paths);
            const StudioProject reference = treeApply(from, to, current, paths);
            EXPECT_EQ(encoded(stepped), encoded(reference));
            EXPECT_EQ(stepped, reference);
        }
    }
}

TEST(WorkspaceProjectPatch, AnUndoInPlaceSharesEverythingButTheElementItRestores) {
    StudioProject before = stepProject();
    StudioProject after = before;
    after.clips.mutableAt(1).volume = 0.7;
    const StudioProject current = after;
    const StudioProject undone = patchedProject(after, before, current, {});
    ASSERT_EQ(undone.clips.size(), current.clips.size());
    // Index 1 must be before's own element, by address, and the other indexes current's own. An
    // undo that copied the clips would still be right in value but fail here.
    for (std::size_t i = 0; i < undone.clips.size(); ++i)
        EXPECT_EQ(&undone.clips[i], i == 1 ? &before.clips[1] : &current.clips[i]) << i;
    EXPECT_EQ(&undone.assets[0], &current.assets[0]);
    EXPECT_EQ(&undone.layers[0], &current.layers[0]);
    EXPECT_EQ(undone.clips[1].volume, before.clips[1].volume);
}

}  // namespace
}  // namespace kavri
