/*
 * Exercises the effects panel's special controls for the chroma key and the corner pin, and checks
 * which effect kinds get such a block at all. A test adds one effect to the first clip, works the
 * widgets, then compares three things: the settings stored in the project, the number of undo
 * steps and, where the picture matters, pixels of a small rendered frame. Corner drags are sent as
 * separate press, move and release events, so a test can look at the state between them or change
 * the target halfway.
 */
#include <QCheckBox>
#include <QMouseEvent>
#include <QToolButton>

#include "Effects/EffectRenderer.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Views/Effects/EffectParameterControlsView.hpp"
#include "Views/Effects/EffectsPanel.hpp"
#include "Views/Effects/VFXEffectControlsView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri::test {
namespace {

using imaging::Color;
using imaging::Image;
using imaging::testing::makeImage;
using imaging::testing::pixelAt;

// The effects panel over the video project's first clip with one effect of a kind added.
struct VFXHarness : PanelHarness {
    Uuid effectID;
    explicit VFXHarness(EffectKind kind) {
        open(videoProject(), "효과", [](std::shared_ptr<StudioStore> s) { return new EffectsPanel(s); });
        // The clip has to be selected before the effect is added, since addEffect() is given only
        // the kind. The events processed in between let the panel follow the selection.
        store->selectedClip = store->project->clips[0].id;
        QApplication::processEvents();
        effectID = *store->addEffect(kind);
        QApplication::processEvents();
    }
    // Finds the block by its C++ type and skips hidden ones; null means the effect has no block on
    // show. Fetch it again after anything that rebuilds the panel, because the old pointer may
    // then be dead.
    VFXEffectControlsView* vfx() const {
        for (QWidget* w : panel->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<VFXEffectControlsView*>(w); found && w->isVisibleTo(panel.get())) return found;
        return nullptr;
    }
    // Reads a fresh copy from the project's first clip, whatever clip is selected. It throws when
    // the effect is missing, as GoogleTest's fatal assertions work only in functions that return
    // void.
    EditorEffect stored() const {
        for (const EditorEffect& e : store->project->clips[0].effects.value_or(CowList<EditorEffect>{}))
            if (e.id == effectID) return e;
        throw std::runtime_error("the effect is gone");
    }
    void openGroup(const QString& title) {
        auto* disclosure = find<QToolButton>(title);
        ASSERT_NE(disclosure, nullptr) << title.toStdString();
        // Clicks only a folded group, because a click on an open one would fold it and hide its
        // rows.
        if (!disclosure->isChecked()) disclosure->click();
        QApplication::processEvents();
    }
    // The clip's effects rendered over a small keyed frame: the left half the key green, the
    // right half red, in linear sRGB.
    Image rendered(double time = 0) const {
        // Column 49 is the last green one and column 50 the first red one, so the tests watch
        // these two to see the matte's edge move.
        const Image frame = makeImage(100, 50, [](int i, int) { return i < 50 ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1}; });
        const auto effects = store->project->clips[0].effects.value_or(CowList<EditorEffect>{});
        EffectRenderContext context;
        context.time = time;
        context.workingSpace = imaging::ColorSpace::extendedLinearSRGB;
        return renderEditorEffects(frame, std::vector<EditorEffect>(effects.begin(), effects.end()), context);
    }
};

// Sends one left-button event straight to the pad. Qt reports no changed button for a move, and a
// release no longer counts the left button among those held, so both values depend on the event
// type.
void padPointer(QWidget* pad, QEvent::Type type, Point at) {
    const QPointF p(at.x, at.y);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, pad->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(pad, &event);
    QApplication::processEvents();
}

TEST(VFXEffectControls, OnlyTheChromaKeyCornerPinAndZoomHaveABlock) {
    // Going through the whole table of kinds means that a newly listed kind fails here if it gets
    // a block without being named in the expectation.
    for (const auto& [kind, raw] : kEffectKindRawValues) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(VFXEffectControlsView::servesKind(kind),
                  kind == EffectKind::chromaKey || kind == EffectKind::cornerPin || kind == EffectKind::zoomTransition);
    }
    VFXHarness grain(EffectKind::filmGrain);
    EXPECT_EQ(grain.vfx(), nullptr);
    VFXHarness zoom(EffectKind::zoomTransition);
    ASSERT_NE(zoom.vfx(), nullptr);
    EXPECT_NE(zoom.vfx()->zoomControls(), nullptr);
    EXPECT_EQ(zoom.vfx()->pad(), nullptr);
}

TEST(VFXEffectControls, AKeyWithoutSettingsShowsGreenNoMatteAndTheNeutralCleanUpRows) {
    VFXHarness h(EffectKind::chromaKey);
    ASSERT_NE(h.vfx(), nullptr);
    StudioProject bare = *h.store->project;
    // Removes the settings of the added effect so that the panel has to fall back on defaults. The
    // edit is made on a copy, which is then assigned back to the store as a whole.
    bare.clips.mutableAt(0).effects->mutableAt(0).chromaKey.reset();
    h.store->project = bare;
    QApplication::processEvents();
    ASSERT_FALSE(h.stored().chromaKey.has_value());
    auto* matte = h.find<QCheckBox>(QStringLiteral("매트 출력"));
    ASSERT_NE(matte, nullptr);
    EXPECT_FALSE(matte->isChecked());
    EXPECT_EQ(matte->toolTip(), QStringLiteral("켜면 흑백 알파 매트를 출력합니다. 합성 결과로 돌아가려면 끄세요."));
    auto* well = h.find<QToolButton>(QStringLiteral("키 색상"));
    ASSERT_NE(well, nullptr);
    EXPECT_TRUE(well->styleSheet().contains(QStringLiteral("#00ff00")));

    EXPECT_EQ(h.find<StudioNumberField>(QStringLiteral("전경 농도")), nullptr) << "the group starts folded";
    h.openGroup(QStringLiteral("매트 정리"));
    const std::pair<const char*, double> rows[] = {{"전경 농도", 1}, {"전경 채움", 0}, {"배경 정리", 0},
                                                   {"매트 대비", 0}, {"경계 확장", 0}, {"페더", 0}};
    for (const auto& [title, value] : rows) {
        auto* field = h.find<StudioNumberField>(QString::fromUtf8(title));
        ASSERT_NE(field, nullptr) << title;
        EXPECT_DOUBLE_EQ(field->value(), value) << title;
    }
    auto* choke = h.panel->findChild<QWidget*>(QStringLiteral("keyChoke"));
    ASSERT_NE(choke, nullptr);
    EXPECT_EQ(choke->toolTip(), QStringLiteral("음수는 전경 수축, 양수는 확장. 원본 짧은 변 기준입니다."));
    EXPECT_EQ(h.find<StudioNumberField>(QStringLiteral("범위"))->value(), 0.18) << "tolerance stays a direct control";

    // The channels are held to 0 … 1 one by one: 1.2 becomes 1, −0.1 becomes 0 and 0.5 stays.
    // Choosing a colour also creates the missing settings.
    h.vfx()->chooseKeyColor(QColor::fromRgbF(1.2f, -0.1f, 0.5f));
    ASSERT_TRUE(h.stored().chromaKey.has_value());
    const ChromaKeySettings key = *h.stored().chromaKey;
    EXPECT_EQ(key.color.red, 1);
    EXPECT_EQ(key.color.green, 0);
    EXPECT_NEAR(key.color.blue, 0.5, 1e-6);
    EXPECT_EQ(key.tolerance, 0.18) << "the other settings start from their defaults";
}

TEST(VFXEffectControls, CleanUpRowsChokeAndFeatherChangeTheRenderedMatte) {
    VFXHarness h(EffectKind::chromaKey);
    h.openGroup(QStringLiteral("매트 정리"));
    // The edge of the kept red half lies between columns 49 and 50; 2 % of the 50-pixel side is 1 pixel.
    EXPECT_NEAR(pixelAt(h.rendered(), 49, 10).a, 0, 1e-5);
    EXPECT_NEAR(pixelAt(h.rendered(), 50, 10).a, 1, 1e-5);

    const std::size_t steps = h.undoCount();
    h.type(QStringLiteral("경계 확장"), QStringLiteral("2"));
    EXPECT_EQ(h.stored().chromaKey->choke, 2);
    EXPECT_EQ(h.undoCount(), steps + 1) << "a typed value is one step";
    EXPECT_GT(pixelAt(h.rendered(), 49, 10).a, 0.99f) << "a positive choke widens the kept area";

    h.type(QStringLiteral("경계 확장"), QStringLiteral("-2"));
    EXPECT_LT(pixelAt(h.rendered(), 50, 10).a, 0.01f) << "a negative choke narrows it";

    // The choke goes back to 0 first, so the partial alpha at column 49 comes from the feather
    // alone.
    h.type(QStringLiteral("경계 확장"), QStringLiteral("0"));
    h.type(QStringLiteral("페더"), QStringLiteral("2"));
    const float soft = pixelAt(h.rendered(), 49, 10).a;
    EXPECT_GT(soft, 0.05f);
    EXPECT_LT(soft, 0.95f) << "the feather blurs the edge";

    h.type(QStringLiteral("배경 정리"), QStringLiteral("0.97"));
    EXPECT_EQ(h.stored().chromaKey->matte->blackCleanup, 0.95) << "held to the parameter's range";
    const std::size_t before = h.undoCount();
    h.type(QStringLiteral("배경 정리"), QStringLiteral("0.95"));
    EXPECT_EQ(h.undoCount(), before) << "the same value changes nothing";

    // Clean-up and feather return to neutral so that only the density of 0.5 shapes the matte.
    // Columns 5 and 80 lie well inside their halves, away from the edge.
    h.type(QStringLiteral("배경 정리"), QStringLiteral("0"));
    h.type(QStringLiteral("페더"), QStringLiteral("0"));
    h.type(QStringLiteral("전경 농도"), QStringLiteral("0.5"));
    auto* matte = h.find<QCheckBox>(QStringLiteral("매트 출력"));
    matte->click();
    QApplication::processEvents();
    EXPECT_TRUE(h.stored().chromaKey->showsMatte);
    // Matte output is opaque and carries the matte in its colour, so the keyed half is black with
    // alpha 1 instead of transparent.
    EXPECT_EQ(pixelAt(h.rendered(), 5, 10), (Color{0, 0, 0, 1})) << "the keyed-out half shows black";
    EXPECT_EQ(pixelAt(h.rendered(), 80, 10), (Color{0.5f, 0.5f, 0.5f, 1})) << "the kept half shows the density";
    matte->click();
    QApplication::processEvents();
    EXPECT_NEAR(pixelAt(h.rendered(), 80, 10).a, 0.5f, 1e-5) << "back to the composite";
}

TEST(VFXEffectControls, AMatteSliderDragIsOneUndoStep) {
    VFXHarness h(EffectKind::chromaKey);
    h.openGroup(QStringLiteral("매트 정리"));
    const std::size_t steps = h.undoCount();
    h.drag(QStringLiteral("매트 대비"), {0.2, 0.4, 0.6});
    // The tolerance allows for a slider position that doesn't land exactly on the value.
    EXPECT_NEAR(h.stored().chromaKey->matte->contrast, 0.6, 0.05);
    EXPECT_FALSE(h.store->editing);
    EXPECT_EQ(h.undoCount(), steps + 1);
    h.store->applyUndoRedo(false);
    // The effect had no clean-up settings before the drag, so undoing must take them away again,
    // not just set the contrast to 0.
    EXPECT_FALSE(h.stored().chromaKey.has_value() && h.stored().chromaKey->matte.has_value());
}

TEST(VFXEffectControls, DraggingACornerPinsThePictureAsOneUndoStep) {
    VFXHarness h(EffectKind::cornerPin);
    ASSERT_NE(h.vfx(), nullptr);
    CornerPinPadView* pad = h.vfx()->pad();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->height(), 185);
    EXPECT_EQ(pad->accessibleName(), QStringLiteral("코너 핀 네 점 조절"));
    const CornerPinPad::Frame f = pad->frame();
    auto at = [&](double x, double y) { return CornerPinPad::drawnAt({x, y}, f); };

    const std::size_t steps = h.undoCount();
    // Just over 28 points to the right of the frame's top left corner is too far to grab it. The
    // press at (5, 5) further down is about 7 points away and does.
    padPointer(pad, QEvent::MouseButtonPress, {f.x + 28.01, f.y});
    padPointer(pad, QEvent::MouseMove, at(0.4, 0.2));
    EXPECT_TRUE(h.stored().cornerPin.value_or(CornerPinSettings{}).isIdentity())
        << "a press beyond reach of every corner moves nothing";
    EXPECT_EQ(h.undoCount(), steps);
    padPointer(pad, QEvent::MouseButtonRelease, at(0.4, 0.2));

    padPointer(pad, QEvent::MouseButtonPress, {f.x + 5, f.y + 5});
    EXPECT_EQ(h.vfx()->draggingCorner(), 0);
    padPointer(pad, QEvent::MouseMove, at(0.25, 0.1));
    padPointer(pad, QEvent::MouseMove, at(0.5, 0));
    // The corner lands exactly on the pointer although it was grabbed 5 points off in each
    // direction, so the grab offset isn't carried along.
    EXPECT_EQ(h.stored().cornerPin->topLeft, (NormalizedPoint{0.5, 0}));
    // At x = 1.5 the top left corner would lie beyond the right side at x = 1 and the outline
    // would cross itself. The last accepted position stays stored and the drag goes on.
    padPointer(pad, QEvent::MouseMove, at(1.5, 0.5));
    EXPECT_EQ(h.stored().cornerPin->topLeft, (NormalizedPoint{0.5, 0})) << "a folded quadrilateral is refused";
    padPointer(pad, QEvent::MouseMove, at(0.5, 0));
    padPointer(pad, QEvent::MouseButtonRelease, at(0.5, 0));
    EXPECT_FALSE(h.vfx()->draggingCorner());
    EXPECT_FALSE(h.store->editing);
    EXPECT_EQ(h.undoCount(), steps + 1);
    EXPECT_EQ(pad->corners()[0], (NormalizedPoint{0.5, 0})) << "the pad draws the stored corners";

    // The top left now sits at the top middle: the picture's left part is cleared.
    EXPECT_EQ(pixelAt(h.rendered(), 2, 1).a, 0);
    EXPECT_GT(pixelAt(h.rendered(), 97, 47).a, 0.9f);

    padPointer(pad, QEvent::MouseButtonPress, at(0, 1));
    padPointer(pad, QEvent::MouseMove, {-5000, 5000});
    // Each coordinate is held on its own: x stops at −1 and y at 2. The resulting outline is still
    // convex, so it isn't refused like the folded one.
    EXPECT_EQ(h.stored().cornerPin->bottomLeft, (NormalizedPoint{-1, 2})) << "held to −1 … 2";
    padPointer(pad, QEvent::MouseButtonRelease, {-5000, 5000});
}

TEST(VFXEffectControls, ChangingTheTargetDuringACornerDragCommitsItAndIgnoresTheRest) {
    VFXHarness h(EffectKind::cornerPin);
    CornerPinPadView* pad = h.vfx()->pad();
    const CornerPinPad::Frame f = pad->frame();
    auto at = [&](double x, double y) { return CornerPinPad::drawnAt({x, y}, f); };
    const std::size_t steps = h.undoCount();
    padPointer(pad, QEvent::MouseButtonPress, at(1, 1));
    padPointer(pad, QEvent::MouseMove, at(0.8, 0.8));
    VFXEffectControlsView* block = h.vfx();
    // A new revision number tells the running edit that its target has changed. The checks follow
    // without processing events, so the commit has to happen during the assignment itself.
    h.store->editingCancellationRevision = *h.store->editingCancellationRevision + 1;
    EXPECT_TRUE(block->isCornerDragInvalidated());
    EXPECT_FALSE(h.store->editing);
    EXPECT_EQ(h.undoCount(), steps + 1) << "the drag so far is one step";
    padPointer(pad, QEvent::MouseMove, at(0.6, 0.6));
    EXPECT_EQ(h.stored().cornerPin->bottomRight, (NormalizedPoint{0.8, 0.8})) << "the rest of the drag is ignored";
    // The release ends the ignored drag and clears its mark; without that the next press could not
    // start a new one.
    padPointer(pad, QEvent::MouseButtonRelease, at(0.6, 0.6));
    EXPECT_FALSE(block->isCornerDragInvalidated());

    padPointer(pad, QEvent::MouseButtonPress, at(0.8, 0.8));
    padPointer(pad, QEvent::MouseMove, at(0.9, 0.9));
    padPointer(pad, QEvent::MouseButtonRelease, at(0.9, 0.9));
    EXPECT_EQ(h.stored().cornerPin->bottomRight, (NormalizedPoint{0.9, 0.9})) << "the next drag works";

    padPointer(pad, QEvent::MouseButtonPress, at(0.9, 0.9));
    padPointer(pad, QEvent::MouseMove, at(0.7, 0.7));
    // Counted while the drag is still open, so the step expected below is the one made by the
    // change of selection.
    const std::size_t before = h.undoCount();
    h.store->selectedClip = h.store->project->clips[1].id;  // another clip: the panel rebuilds
    // The pad is not touched from here on, as the rebuild may have destroyed it in the middle of
    // its drag.
    QApplication::processEvents();
    EXPECT_FALSE(h.store->editing);
    EXPECT_EQ(h.undoCount(), before + 1);
}

}  // namespace
}  // namespace kavri::test
