/*
 * Tests how the noise reduction panel shows, writes and resets settings on photo layers and on the
 * colour nodes of a video clip. Older projects carry a single strength, while the panel works with
 * a switch and three values, so much of this covers the step from one form to the other.
 * NoiseHarness opens the panel for a layer with the older strength, and stored() reads the result
 * from the store's project, not from the widgets. The later tests use the plain harness for a
 * graded clip and for the inspector that hosts the panel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include <limits>

#include "Views/Color/ColorWheelEditor.hpp"
#include "Views/ImageEngine/NoiseReductionPanel.hpp"
#include "Views/Inspector/InspectorHarness.hpp"

namespace kavri::test {
namespace {

// A photo project whose "배경" layer carries only the older single noise strength, with the
// noise panel shown for it.
struct NoiseHarness : PanelHarness {
    NoiseReductionPanel* noise = nullptr;
    Uuid background, person;

    // The project and the selection are set before open(), because the panel takes the layer
    // selected at that moment as its target. The ids are noted first so tests can switch between
    // the two layers.
    explicit NoiseHarness(double legacyStrength = 0.6) {
        StudioProject p = photoProject(Workspace::image);
        p.layers.mutableAt(0).adjustments.noiseReduction = legacyStrength;
        background = p.layers[0].id;
        person = p.layers[1].id;
        store->project = p;
        store->selectedLayer = background;
        // open() runs this callback before it returns, so the pointer to the panel is set once the
        // constructor ends.
        open(*store->project, "색상", [this](std::shared_ptr<StudioStore> s) {
            noise = new NoiseReductionPanel(s);
            return noise;
        });
        QApplication::processEvents();
    }
    // The reference points into the store's current project, so use it at once and ask again after
    // an edit. An unknown id throws, which shows a wrong test setup instead of returning defaults.
    const Adjustments& stored(const Uuid& layer) const {
        for (const ImageLayer& l : store->project->layers)
            if (l.id == layer) return l.adjustments;
        throw std::out_of_range("no layer");
    }
    // Index 0 is brightness, 1 is colour and 2 is detail; the tests below rely on this order.
    ColorNumericSlider& slider(int i) const { return *noise->sliders()[static_cast<std::size_t>(i)]; }
    std::vector<double> shownPercent() const {
        std::vector<double> values;
        for (ColorNumericSlider* s : noise->sliders()) values.push_back(s->field()->value());
        return values;
    }
};

TEST(NoiseReductionPanel, ShowsItsTextsAndTheDefaultsOfATargetWithOnlyTheOlderStrength) {
    NoiseHarness h;
    const auto labels = h.noise->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == QStringLiteral("노이즈 감소"); }));
    EXPECT_EQ(h.noise->enabledToggle()->text(), QStringLiteral("사용"));
    EXPECT_EQ(h.noise->enabledToggle()->toolTip(), QStringLiteral("설정값을 보존한 채 노이즈 감소를 적용하거나 우회합니다."));
    EXPECT_EQ(h.noise->resetButton()->accessibleName(), QStringLiteral("노이즈 감소 초기화"));
    EXPECT_EQ(h.noise->resetButton()->toolTip(), QStringLiteral("노이즈 감소 초기화"));
    const std::pair<const char*, const char*> sliders[] = {
        {"밝기", "밝기 입자를 줄입니다. 원본 100% 배율에서 확인하세요."},
        {"색상", "밝기와 별도로 색상 얼룩을 줄입니다."},
        {"디테일", "높일수록 경계와 미세 변화가 보존되고 노이즈 감소가 약해집니다."},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h.slider(i).objectName(), QString::fromUtf8(sliders[i].first));
        EXPECT_EQ(h.slider(i).toolTip(), QString::fromUtf8(sliders[i].second));
        EXPECT_EQ(h.slider(i).accessibilityLabel(), QStringLiteral("노이즈 감소 ") + QString::fromUtf8(sliders[i].first));
    }

    EXPECT_TRUE(h.noise->enabledToggle()->isChecked()) << "the older strength is above 0";
    // The older strength of 0.6 is not turned into slider positions. It decides the switch, while
    // the sliders show the defaults 35, 35 and 50.
    EXPECT_EQ(h.shownPercent(), (std::vector<double>{35, 35, 50}));
    EXPECT_EQ(h.noise->toolTip(),
              QStringLiteral("이전 단일 노이즈 설정을 재현 중입니다. 조절하면 밝기·색상 분리 방식으로 전환합니다."));
    EXPECT_FALSE(h.stored(h.background).noiseReductionSettings) << "showing writes nothing";

    // An older strength of 0 opens with the switch off, and the tooltip no longer speaks of
    // reproducing an earlier setting.
    NoiseHarness off(0);
    EXPECT_FALSE(off.noise->enabledToggle()->isChecked());
    EXPECT_FALSE(off.slider(0).isEnabled()) << "the sliders rest while the switch is off";
    EXPECT_EQ(off.noise->toolTip(), QStringLiteral("RAW 현상 후에도 적용되는 공간 노이즈 감소입니다. 원본 100% 배율에서 확인하세요."));
}

TEST(NoiseReductionPanel, DrivesTheStoresSettingAndResetActions) {
    NoiseHarness h;
    // Taken as a baseline, so the checks count just the undo steps made from here on.
    const std::size_t undos = h.undoCount();
    // Sliders work in percent and the store in fractions, so 40 becomes 0.4. The switch and the
    // other two values are written along with it as currently shown: on, 0.35 and 0.5.
    h.slider(0).commitTyped(40);
    EXPECT_EQ(h.stored(h.background).noiseReductionSettings, (NoiseReductionSettings{true, 0.4, 0.35, 0.5}))
        << "the first write stores whole settings with the shown values";
    EXPECT_EQ(h.stored(h.background).noiseReduction, 0.6) << "the older strength stays stored";
    EXPECT_EQ(h.undoCount(), undos + 1);
    EXPECT_EQ(h.noise->toolTip(), QStringLiteral("RAW 현상 후에도 적용되는 공간 노이즈 감소입니다. 원본 100% 배율에서 확인하세요."));

    h.slider(0).commitTyped(40);
    EXPECT_EQ(h.undoCount(), undos + 1) << "an equal value writes nothing";

    h.noise->enabledToggle()->click();
    EXPECT_EQ(h.stored(h.background).noiseReductionSettings, (NoiseReductionSettings{false, 0.4, 0.35, 0.5}))
        << "switched off, the values are kept";
    EXPECT_FALSE(h.slider(2).isEnabled());

    // Reset removes the settings and also sets the older strength to 0. If 0.6 stayed, the panel
    // would read it again and show the switch as on.
    h.noise->resetButton()->click();
    EXPECT_FALSE(h.stored(h.background).noiseReductionSettings);
    EXPECT_EQ(h.stored(h.background).noiseReduction, 0);
    EXPECT_FALSE(h.noise->enabledToggle()->isChecked());
    // Three steps: the first slider edit, the switch and the reset. The repeated 40 added none.
    EXPECT_EQ(h.undoCount(), undos + 3);
}

TEST(NoiseReductionPanel, RefusesValuesOutsideTheRangeWritesWhileBusyAndWritesAfterTheTargetChanged) {
    NoiseHarness h;
    // One bad value rejects the whole write, even though the others are valid. The first call is
    // barely above the upper limit of 1, and the second is NaN, which ordinary range comparisons
    // can let through.
    h.noise->write({true, 0.4, 0.35, 1.0000001});
    h.noise->write({true, std::numeric_limits<double>::quiet_NaN(), 0.35, 0.5});
    EXPECT_FALSE(h.stored(h.background).noiseReductionSettings);

    h.store->isBusy = true;
    EXPECT_FALSE(h.noise->isEnabled());
    // Called directly, because the disabled widgets would hold back a user's input; write() has to
    // refuse by itself while the store is busy.
    h.noise->write({true, 0.4, 0.35, 0.5});
    h.noise->resetButton()->click();
    EXPECT_FALSE(h.stored(h.background).noiseReductionSettings);
    EXPECT_EQ(h.stored(h.background).noiseReduction, 0.6);
    h.store->isBusy = false;

    // A drag that goes on after the selection moved must not write into the other layer.
    h.store->beginEditing();
    // The selection changes inside an open edit, so the write that follows arrives with a target
    // different from the one the panel was shown for.
    h.store->selectedLayer = h.person;
    h.noise->write({true, 0.7, 0.35, 0.5});
    h.store->endEditing();
    EXPECT_FALSE(h.stored(h.person).noiseReductionSettings);
    EXPECT_FALSE(h.stored(h.background).noiseReductionSettings);

    h.noise->write({true, 0.7, 0.35, 0.5});
    EXPECT_FALSE(h.stored(h.person).noiseReductionSettings) << "the panel writes only for the layer it was shown for";
    // Selecting the original layer again makes the same write succeed, so the earlier refusals
    // came from the selection and not from the values.
    h.store->selectedLayer = h.background;
    h.noise->write({true, 0.7, 0.35, 0.5});
    EXPECT_EQ(h.stored(h.background).noiseReductionSettings, (NoiseReductionSettings{true, 0.7, 0.35, 0.5}));
}

TEST(NoiseReductionPanel, OnAGradedClipItEditsTheSelectedCorrectionNodeOnly) {
    PanelHarness h;
    h.store->project = videoProject();
    h.store->selectedClip = h.store->project->clips[0].id;
    // Creates the clip's colour graph and leaves a correction node selected, which the panel then
    // edits instead of the clip itself.
    h.store->startVideoColorGraph();
    // Copied out of the store, because the selection is moved to the source node further down.
    const std::optional<Uuid> correction = *h.store->selectedColorNode;
    ASSERT_TRUE(correction);
    NoiseReductionPanel* noise = nullptr;
    h.open(*h.store->project, "색상", [&](std::shared_ptr<StudioStore> s) {
        noise = new NoiseReductionPanel(s);
        return noise;
    });
    EXPECT_EQ(noise->toolTip(), QStringLiteral("현재 프레임의 공간 노이즈 감소입니다. 시간축·AI 노이즈 감소는 포함하지 않습니다."));
    noise->sliders()[1]->commitTyped(60);
    const VideoColorGraph& graph = *h.store->project->clips[0].colorGraph;
    for (const VideoColorNode& node : graph.nodes) {
        // The typed 60 is stored as 0.6 in the colour value, and the others keep their defaults.
        // Moving a slider does not turn the switch on, so it stays false.
        if (node.id == *correction)
            EXPECT_EQ(node.adjustments.noiseReductionSettings, (NoiseReductionSettings{false, 0.35, 0.6, 0.5}));
        else
            EXPECT_FALSE(node.adjustments.noiseReductionSettings);
    }
    EXPECT_FALSE(h.store->project->clips[0].adjustments.noiseReductionSettings) << "the graded clip keeps its own";

    // Covers the source node standing at either end of the list; its id is copied before the
    // selection changes.
    const Uuid source = graph.nodes.front().kind == VideoColorNodeKind::source ? graph.nodes.front().id : graph.nodes.back().id;
    h.store->selectedColorNode = source;
    // Taken after the source node is selected, so comparing whole projects reveals a write to a
    // node, the clip or anything else in the project.
    const StudioProject before = *h.store->project;
    noise->sliders()[1]->commitTyped(20);
    noise->resetButton()->click();
    EXPECT_EQ(*h.store->project, before) << "only correction nodes take noise settings";
}

TEST(NoiseReductionPanel, TheInspectorShowsItOnTheDetailPage) {
    PanelHarness h;
    StudioProject p = photoProject(Workspace::image);
    h.store->project = p;
    h.store->selectedLayer = p.layers[0].id;
    h.store->inspectorColorPage = InspectorColorPage::detail;
    // No callback is passed here, so the inspector builds its own contents and the panel has to be
    // found by object name.
    h.open(*h.store->project, "색상");
    QApplication::processEvents();
    auto* noise = dynamic_cast<NoiseReductionPanel*>(h.panel->findChild<QWidget*>(QStringLiteral("NoiseReductionPanel")));
    ASSERT_NE(noise, nullptr);
    // isVisibleTo asks about visibility relative to the inspector, so the check does not depend on
    // the window being on screen.
    EXPECT_TRUE(noise->isVisibleTo(h.panel.get()));
    noise->sliders()[0]->commitTyped(10);
    EXPECT_EQ(h.store->project->layers[0].adjustments.noiseReductionSettings, (NoiseReductionSettings{false, 0.1, 0.35, 0.5}));

    h.store->inspectorColorPage = InspectorColorPage::light;
    // Lets the page change take effect before the search. The pointer from the detail page must
    // not be used after this, as the panel is no longer among the inspector's children.
    QApplication::processEvents();
    EXPECT_EQ(h.panel->findChild<QWidget*>(QStringLiteral("NoiseReductionPanel")), nullptr) << "the other pages do without it";
}

}  // namespace
}  // namespace kavri::test
