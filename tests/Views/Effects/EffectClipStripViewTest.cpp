/*
 * Checks the row of shot tiles and the effects dropped on them, from what a tile shows to what the
 * store holds afterwards. Tiles follow the store's clips, selection, session and busy flag; clicks
 * and drops travel back from a tile into the store. Drops arrive by two routes, as a payload with
 * a global point or as Qt drag events sent to a tile. Tiles exist only for the part of the row in
 * view, so tests size the panel and run pending events before they ask for one.
 */
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "Views/Effects/EffectClipDropTarget.hpp"
#include "Views/Effects/EffectClipStripView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Views/Media/MediaDragSourceView.hpp"

namespace kavri::test {
namespace {

// Shots in list order: a movie cut from 12.5 s, a photo, a title over the movie and an
// adjustment layer, all on a motion project.
struct StripHarness : PanelHarness {
    Uuid movieClip, photoClip, titleClip, layerClip;
    StripHarness() {
        StudioProject p = videoProject();
        p.workspace = Workspace::motion;
        TimelineClip& movie = p.clips.mutableAt(0);
        movie.sourceIn = 12.5;
        movieClip = movie.id;
        photoClip = p.clips[1].id;
        // Copied after the source start was set, so the title keeps the movie's asset and its 12.5
        // s; its tile is expected to report that same source time.
        TimelineClip title = p.clips[0];
        title.id = Uuid::random();
        title.name = Text("제목");
        title.track = 1;
        // The movie fills 0 to 5 s and the photo 5 to 9 s, so the title at 9 and the layer at 11
        // follow them in time as well as in the list.
        title.start = 9;
        title.duration = 2;
        title.caption = CaptionStyle{};
        title.isTitle = true;
        titleClip = title.id;
        // The layer starts as a copy of the title, so the caption and the title mark have to be
        // cleared or it would still count as one. Its random asset id matches no asset of the
        // project, which leaves its tile without a picture request.
        TimelineClip layer = title;
        layer.id = Uuid::random();
        layer.name = Text("조정");
        layer.start = 11;
        layer.caption.reset();
        layer.isTitle.reset();
        layer.isAdjustmentLayer = true;
        layer.assetID = Uuid::random();
        layerClip = layer.id;
        p.clips.push_back(title);
        p.clips.push_back(layer);
        open(p, "색상", [](std::shared_ptr<StudioStore> s) { return new EffectClipStripView(s); });
        // Wide enough for all four tiles, since a shot out of view may have none.
        panel->resize(900, 130);
        QApplication::processEvents();
    }
    EffectClipStripView& strip() const { return *static_cast<EffectClipStripView*>(panel.get()); }
    // Carries the ids of the open project and session; a drop is refused when either differs from
    // the store's.
    EffectDragPayload payload(EffectKind kind, std::optional<std::string> recipe = std::nullopt) const {
        return {store->project->id, store->session, kind, std::move(recipe)};
    }
    // Gives a global point, as the drop functions expect. The clip needs a tile in view, because
    // the pointer is used directly.
    QPoint centreOf(const Uuid& clip) const {
        EffectClipTileView* t = strip().tile(clip);
        return t->mapToGlobal(t->rect().center());
    }
    // Empty both for a clip without effects and for an id the project does not hold.
    std::vector<EffectKind> effectsOf(const Uuid& clip) const {
        std::vector<EffectKind> kinds;
        for (const TimelineClip& c : store->project->clips)
            if (c.id == clip && c.effects)
                for (const EditorEffect& e : *c.effects) kinds.push_back(e.kind);
        return kinds;
    }
};

TEST(EffectClipStripView, TilesListTheShotsWithTheirNumberKindAndPicture) {
    StripHarness h;
    const std::vector<EffectClipTileView*> tiles = h.strip().tiles();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(h.strip().countLabel()->text(), QStringLiteral("4"));
    struct Case { Uuid clip; const char* symbol; double sourceTime; const char* name; };
    const Case cases[] = {{h.movieClip, "film", 12.5, "샷 1, 인터뷰"},
                          {h.photoClip, "photo", 0, "샷 2, 사진"},
                          {h.titleClip, "textformat", 12.5, "샷 3, 제목"},  // a title, even over a movie
                          {h.layerClip, "slider.horizontal.3", 0, "샷 4, 조정"}};
    // The cases stand in list order, so the index picks the expected shot and, plus one, gives its
    // number.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(tiles[i]->clip().id, cases[i].clip);
        EXPECT_EQ(tiles[i]->ordinal(), static_cast<int>(i) + 1);
        EXPECT_STREQ(tiles[i]->symbol(), cases[i].symbol);
        EXPECT_EQ(tiles[i]->accessibleName(), QString::fromUtf8(cases[i].name));
        EXPECT_DOUBLE_EQ(tiles[i]->sourceTime(), cases[i].sourceTime);
    }
    EXPECT_FALSE(tiles[3]->request().has_value()) << "no asset: the symbol only";
}

TEST(EffectClipStripView, TheCurrentShotIsMarkedAndAClickSelectsAnother) {
    StripHarness h;
    h.store->selectedClip = h.movieClip;
    // The mark is expected right after the assignment, with no events run in between.
    EXPECT_TRUE(h.strip().tile(h.movieClip)->isSelectedShot());
    EXPECT_EQ(h.strip().tile(h.movieClip)->accessibleDescription(), QStringLiteral("5.00초, 선택됨"));
    EXPECT_EQ(h.strip().tile(h.photoClip)->accessibleDescription(), QStringLiteral("4.00초"));
    // The click also moves the playhead to the photo's start, 5 s, where the movie ends.
    QTest::mouseClick(h.strip().tile(h.photoClip), Qt::LeftButton);
    EXPECT_EQ(*h.store->selectedClip, h.photoClip);
    EXPECT_EQ(*h.store->playheadTime, 5.0);
    EXPECT_TRUE(h.strip().tile(h.photoClip)->isSelectedShot());
    EXPECT_FALSE(h.strip().tile(h.movieClip)->isSelectedShot());

    // A tile shown for an older document session ignores the click.
    EffectClipTileView* stale = h.strip().tile(h.movieClip);
    // The stale tile is the movie's while the photo is selected, so a click that got through would
    // show as a changed selection.
    h.store->session = Uuid::random();
    QTest::mouseClick(stale, Qt::LeftButton);
    EXPECT_EQ(*h.store->selectedClip, h.photoClip);

    h.store->isBusy = true;
    EXPECT_FALSE(h.strip().tile(h.movieClip)->isEnabled());
}

TEST(EffectClipStripView, AnEffectDraggedFromTheLibraryLandsOnTheTileUnderThePointer) {
    StripHarness h;
    const QPoint onPhoto = h.centreOf(h.photoClip);
    const EffectDragPayload blur = h.payload(EffectKind::gaussianBlur);
    // Asserted first so that an unset hook ends the test instead of being called.
    ASSERT_TRUE(nativeDropTargets().highlightEffectTile);
    EXPECT_TRUE(nativeDropTargets().highlightEffectTile(blur, onPhoto));
    EXPECT_TRUE(h.strip().tile(h.photoClip)->dropTarget()->isHighlighted());
    EXPECT_FALSE(nativeDropTargets().highlightEffectTile(blur, onPhoto + QPoint(0, 5000))) << "nothing there";
    nativeDropTargets().clearEffectTileHighlights();
    EXPECT_FALSE(h.strip().tile(h.photoClip)->dropTarget()->isHighlighted());

    // A drop does more than add the effect: it selects the shot and switches the navigation to the
    // effects.
    EXPECT_TRUE(nativeDropTargets().dropEffectOnTile(blur, onPhoto));
    EXPECT_EQ(h.effectsOf(h.photoClip), std::vector<EffectKind>{EffectKind::gaussianBlur});
    EXPECT_EQ(*h.store->selectedClip, h.photoClip);
    EXPECT_EQ(*h.store->navigationCategory, EditorNavigationCategory::effects);
    // The recipe neonBlue belongs to the kind neonLine, so this pair is accepted; below, the same
    // recipe sent with bloom is refused.
    EXPECT_TRUE(EffectClipDropTarget::performDrop(h.payload(EffectKind::neonLine, "neonBlue"), h.centreOf(h.layerClip)))
        << "an adjustment layer takes effects";
    EXPECT_EQ(h.effectsOf(h.layerClip), std::vector<EffectKind>{EffectKind::neonLine});

    struct Case { const char* why; EffectDragPayload payload; };
    EffectDragPayload otherSession = blur;
    otherSession.documentSessionID = Uuid::random();
    EffectDragPayload otherProject = blur;
    otherProject.projectID = Uuid::random();
    // Each case aims at the photo, which has just taken the same kind of drop, so the refusal can
    // come only from the payload.
    for (const Case& c : {Case{"another session", otherSession}, Case{"another project", otherProject},
                          Case{"a recipe of another kind", h.payload(EffectKind::bloom, "neonBlue")}}) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(EffectClipDropTarget::performDrop(c.payload, onPhoto));
    }
    h.store->isBusy = true;
    EXPECT_FALSE(EffectClipDropTarget::performDrop(blur, onPhoto));
    h.store->isBusy = false;
    // Still the one blur from above: none of the refused drops added an effect.
    EXPECT_EQ(h.effectsOf(h.photoClip).size(), 1u);

    // A target bound before another project was opened refuses until the strip binds it again.
    EffectClipDropTarget* target = h.strip().tile(h.photoClip)->dropTarget();
    // The same target is asked twice with only showingHome changed, so its answer follows the
    // store at the time of the call and is not fixed when the target is bound.
    h.store->showingHome = true;
    EXPECT_FALSE(target->accepts(blur)) << "the home screen shows";
    h.store->showingHome = false;
    EXPECT_TRUE(target->accepts(blur));
}

TEST(EffectClipStripView, TheRowCentresAShotOutOfViewAndKeepsAClickedTileUnderThePointer) {
    PanelHarness h;
    StudioProject p = videoProject();
    p.workspace = Workspace::motion;
    // A copy, because the clip list is emptied on the next line.
    const TimelineClip first = p.clips[0];
    p.clips = {};
    for (int i = 0; i < 100; ++i) {
        TimelineClip clip = first;
        clip.id = Uuid::random();
        clip.name = Text("컷 " + std::to_string(i + 1));
        // One-second clips laid end to end: clip i runs from i to i + 1.
        clip.start = i;
        clip.duration = 1;
        p.clips.push_back(clip);
    }
    h.open(p, "색상", [](std::shared_ptr<StudioStore> s) { return new EffectClipStripView(s); });
    h.panel->resize(600, 130);
    QApplication::processEvents();
    auto& strip = *static_cast<EffectClipStripView*>(h.panel.get());
    EXPECT_LT(strip.tiles().size(), 10u) << "tiles are made as they come into view";
    EXPECT_EQ(strip.countLabel()->text(), QStringLiteral("100"));
    // The last shot lies far outside the first view, so its tile can exist only once the row has
    // scrolled to it; the events run next let that happen.
    h.store->selectEffectShot(h.store->project->clips[99].id);
    QApplication::processEvents();
    ASSERT_NE(strip.tile(h.store->project->clips[99].id), nullptr);
    EXPECT_EQ(strip.tile(h.store->project->clips[99].id)->accessibleName(), QStringLiteral("샷 100, 컷 100"));
    // Index 49 has plenty of row on both sides, so it can reach the middle, unlike the last shot,
    // which the end of the row holds back.
    h.store->selectEffectShot(h.store->project->clips[49].id);
    QApplication::processEvents();
    const EffectClipTileView* tile = strip.tile(h.store->project->clips[49].id);
    // Mapped into the viewport, the centre is where the user sees it whatever the scroll value.
    // The check allows 2 pixels for rounding.
    const QPoint centre = tile->mapTo(strip.scrollArea()->viewport(), tile->rect().center());
    EXPECT_NEAR(centre.x(), strip.scrollArea()->viewport()->width() / 2, 2);
    // A click on a tile in view selects it where it is: the row does not move under the pointer.
    const int position = strip.scrollArea()->horizontalScrollBar()->value();
    // The shot next to the centred one is in view but off centre, so centring it again would
    // change the scroll value.
    EffectClipTileView* neighbour = strip.tile(h.store->project->clips[50].id);
    ASSERT_NE(neighbour, nullptr);
    QTest::mouseClick(neighbour, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(*h.store->selectedClip, h.store->project->clips[50].id);
    EXPECT_EQ(strip.scrollArea()->horizontalScrollBar()->value(), position);
    // Without a current shot the row stays where it is.
    StudioProject video = *h.store->project;
    video.workspace = Workspace::video;
    h.store->project = video;
    EXPECT_EQ(strip.scrollArea()->horizontalScrollBar()->value(), position);
    for (EffectClipTileView* t : strip.tiles()) EXPECT_FALSE(t->isSelectedShot());
}

// A project's captions are shots of the effect workspace, but the strip shows only the one worked
// on; the pictures and titles keep their numbers.
TEST(EffectClipStripView, LeavesCaptionsOutOfTheStripUnlessOneIsWorkedOn) {
    StripHarness h;
    StudioProject p = *h.store->project;
    std::vector<Uuid> captions;
    for (int i = 0; i < 30; ++i) {
        // What makes this copy of the movie a caption and not a title is a caption style with no
        // title mark.
        TimelineClip caption = p.clips[0];
        caption.id = Uuid::random();
        caption.name = Text("자막 " + std::to_string(i + 1));
        caption.track = 2;
        // Thirty half-second captions cover 0 to 15 s on a track of their own, overlapping the
        // other shots in time.
        caption.start = 0.5 * i;
        caption.duration = 0.5;
        caption.caption = CaptionStyle{};
        caption.isTitle.reset();
        captions.push_back(caption.id);
        p.clips.push_back(caption);
    }
    h.store->project = p;
    QApplication::processEvents();
    EXPECT_EQ(h.strip().countLabel()->text(), QStringLiteral("4"));
    for (const Uuid& caption : captions) EXPECT_EQ(h.strip().tile(caption), nullptr);
    // Selecting one caption brings in that one alone: four shots plus it make five.
    h.store->selectedClip = captions[3];
    QApplication::processEvents();
    ASSERT_NE(h.strip().tile(captions[3]), nullptr) << "the caption worked on";
    EXPECT_TRUE(h.strip().tile(captions[3])->isSelectedShot());
    EXPECT_EQ(h.strip().countLabel()->text(), QStringLiteral("5"));
}

// Effect data of a drag of the system, as another program would offer it.
std::unique_ptr<QMimeData> effectData(const EffectDragPayload& payload) {
    // The payload travels as compact JSON under its own data type, the form in which a tile reads
    // a system drag.
    auto data = std::make_unique<QMimeData>();
    data->setData(EffectDragPayload::pasteboardType, QByteArray::fromStdString(json::writeCompact(Json(payload))));
    return data;
}

TEST(EffectClipStripView, ASystemDragIsTakenOnceAndOnlyWhenItMayBeCopied) {
    StripHarness h;
    EffectClipTileView* tile = h.strip().tile(h.movieClip);
    // In the tile's own coordinates, because the events are sent straight to the tile.
    const QPointF p = tile->rect().center();
    // Qt's drag events keep only a pointer to the data, so this owner has to outlive each event
    // made from it.
    std::unique_ptr<QMimeData> data = effectData(h.payload(EffectKind::sepia));

    // A drag that offers only a move is refused and not highlighted, yet it is noted as active;
    // the state ends with the drop further down.
    QDragEnterEvent moveOnly(p.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted());
    EXPECT_FALSE(tile->dropTarget()->isHighlighted());
    EXPECT_TRUE(tile->dropTarget()->isNativeDragActive());

    // The same data offered as a copy is accepted, so the earlier refusal does not stick to the
    // drag.
    QDragEnterEvent enter(p.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(tile->dropTarget()->isHighlighted());
    QDropEvent drop(p, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Repeats the first drop exactly. If it were taken, the movie would hold two sepia effects
    // instead of the one checked below.
    QDropEvent again(p, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &again);
    EXPECT_FALSE(again.isAccepted()) << "the same drag session drops once";
    EXPECT_EQ(h.effectsOf(h.movieClip), std::vector<EffectKind>{EffectKind::sepia});
    EXPECT_FALSE(tile->dropTarget()->isHighlighted());
    EXPECT_FALSE(tile->dropTarget()->isNativeDragActive());

    auto large = std::make_unique<QMimeData>();
    // Right type and right action, so only the content can cause the refusal: 5000 blanks, far
    // longer than a real payload.
    large->setData(EffectDragPayload::pasteboardType, QByteArray(5000, ' '));
    QDragEnterEvent tooLarge(p.toPoint(), Qt::CopyAction, large.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &tooLarge);
    EXPECT_FALSE(tooLarge.isAccepted());
}

}  // namespace
}  // namespace kavri::test
