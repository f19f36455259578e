/*
 * Runs the audio effects panel in a video project and compares its fields, curve, sliders and
 * voice section with the stored settings. A gesture is judged by the value it leaves and by the
 * undo count, which must grow by one however many moves it had. Values typed out of range are
 * refused with an error in the store, whereas drags beyond the edge of the curve stop at its
 * limits. The harness selects the sound clip at the start; once another clip is selected the curve
 * is gone and has to be fetched anew.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "Views/Audio/AudioEffectsPanel.hpp"
#include "Views/Audio/VoiceEnhancementSectionView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Platform/Interface/ContinuousSlider.hpp"
#include "Platform/Interface/StudioNumberField.hpp"

namespace kavri::test {
namespace {

// A video project with a sound file's clip (selected) and a photo clip.
struct AudioPanelHarness : PanelHarness {
    Uuid sound, photo;
    AudioEffectsPanel* audio = nullptr;

    AudioPanelHarness() {
        StudioProject p;
        p.workspace = Workspace::video;
        MediaAsset tone;
        tone.name = "tone.wav";
        tone.path = "/media/tone.wav";
        tone.kind = MediaKind::audio;
        tone.duration = 10;
        MediaAsset picture = tone;
        // Without a new ID the picture would share that of the tone, and the clips could not refer
        // to one or the other.
        picture.id = Uuid::random();
        picture.kind = MediaKind::image;
        p.assets = {tone, picture};
        TimelineClip s;
        s.assetID = tone.id;
        s.mediaRole = TimelineMediaRole::audio;
        s.name = "내레이션";
        s.duration = 4;
        // Copies name and length from the sound clip, then replaces the ID, asset and role, which
        // are what make it a picture clip.
        TimelineClip still = s;
        still.id = Uuid::random();
        still.assetID = picture.id;
        still.mediaRole = TimelineMediaRole::video;
        p.clips = {s, still};
        sound = s.id;
        photo = still.id;
        open(p, "색상", [this](std::shared_ptr<StudioStore> st) {
            audio = new AudioEffectsPanel(st);
            return audio;
        });
        select(sound);
    }
    void select(const Uuid& id) {
        store->selectedClip = id;
        QApplication::processEvents();
    }
    // Asks the store and not the widgets, so the checks see what was written and not just what is
    // shown.
    ClipAudioSettings settings() const { return store->audioTargetSettings(); }
    void type(const QString& field, const QString& text) {
        // A missing field ends this helper but not the calling test, which goes on without the
        // input.
        auto* f = find<StudioNumberField>(field);
        ASSERT_NE(f, nullptr) << field.toStdString();
        f->setFocus();
        // Selects the old text so that the keys replace it; Return then commits the value.
        f->selectAll();
        QTest::keyClicks(f, text);
        QTest::keyClick(f, Qt::Key_Return);
        QApplication::processEvents();
    }
    void mouse(QWidget* w, QEvent::Type type, QPointF at) {
        // For a move the button is none while the left one is reported as held, as in a real drag;
        // for a release it is the other way round.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
};

TEST(AudioEffectsPanel, WithoutASoundClipOnlyTheDisabledHeaderShows) {
    AudioPanelHarness h;
    h.select(h.photo);
    EXPECT_EQ(h.audio->title()->text(), QStringLiteral("오디오 선택"));
    // No curve exists for a picture clip, so callers have to check for null.
    EXPECT_EQ(h.audio->curve(), nullptr);
    EXPECT_FALSE(h.audio->effectsSwitch()->isEnabled());
    h.select(h.sound);
    EXPECT_EQ(h.audio->title()->text(), QStringLiteral("내레이션"));
    EXPECT_TRUE(h.audio->effectsSwitch()->isEnabled());
}

TEST(AudioEffectsPanel, ShowsTheDefaultsAndWritesTypedValuesThroughTheirScale) {
    AudioPanelHarness h;
    h.audio->openDisclosures();
    QApplication::processEvents();
    struct Shown {
        const char* field;
        const char* text;
    };
    // Some fields show a scaled value: a stereo width of 1 appears as 100.
    for (const Shown& s : {Shown{"저역 주파수", "120"}, Shown{"중역 주파수", "1200"}, Shown{"고역 주파수", "8000"},
                           Shown{"중역 폭", "1"}, Shown{"리버브", "0"}, Shown{"스테레오 폭", "100"},
                           Shown{"좌우 균형", "0"}, Shown{"출력", "0"}}) {
        auto* field = h.find<StudioNumberField>(QString::fromUtf8(s.field));
        ASSERT_NE(field, nullptr) << s.field;
        EXPECT_EQ(field->text(), QString::fromUtf8(s.text)) << s.field;
    }
    EXPECT_TRUE(h.audio->effectsSwitch()->isChecked());
    EXPECT_FALSE(h.store->audioTargetClip()->audioEffects) << "showing writes nothing";

    // Percent fields divide by 100: 150 is stored as 1.5, and -25 for the balance as -0.25.
    h.type(QStringLiteral("스테레오 폭"), QStringLiteral("150"));
    EXPECT_EQ(h.settings().stereoWidth, 1.5);
    h.type(QStringLiteral("좌우 균형"), QStringLiteral("-25"));
    EXPECT_EQ(h.settings().pan, -0.25);
    EXPECT_EQ(h.undoCount(), 2u) << "each typed value is one step";
    // 150 percent is too much for the reverb. The value is refused and not cut to 100, so the mix
    // stays 0 and the store carries the message.
    h.type(QStringLiteral("리버브"), QStringLiteral("150"));
    EXPECT_EQ(h.settings().reverbMix, 0);
    EXPECT_EQ(*h.store->error, std::optional<std::string>(kAudioEffectValuesMessage));

    h.audio->reverbPicker()->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, the signal for a choice by the user, so the test
    // sends it itself.
    Q_EMIT h.audio->reverbPicker()->activated(2);
    EXPECT_EQ(h.settings().reverbPreset, AudioReverbPreset::hall);

    h.audio->effectsSwitch()->click();
    EXPECT_FALSE(h.settings().isEnabled);
    EXPECT_FALSE(h.audio->sections()->isEnabled()) << "the sections rest while the effects are off";
}

TEST(AudioEffectsPanel, ACurveDragMovesTheNearestBandAsOneStep) {
    AudioPanelHarness h;
    AudioEqualizerCurveView* curve = h.audio->curve();
    ASSERT_NE(curve, nullptr);
    const QRectF plot = curve->plotRect();
    EXPECT_EQ(curve->nearestBand(plot.left()), 0);
    EXPECT_EQ(curve->nearestBand(plot.right()), 2);

    // From the low handle to the far left and above the plot.
    const QPointF low(curve->xOfFrequency(120), curve->yOfGain(0));
    h.mouse(curve, QEvent::MouseButtonPress, low);
    h.mouse(curve, QEvent::MouseMove, QPointF(plot.left() - 20, plot.center().y()));
    // Beyond the left edge the frequency stops at 20 Hz, and above the top the gain stops at 18
    // dB. The band remains the one picked by the press.
    h.mouse(curve, QEvent::MouseMove, QPointF(plot.left() - 20, plot.top() - 30));
    h.mouse(curve, QEvent::MouseButtonRelease, QPointF(plot.left() - 20, plot.top() - 30));
    EXPECT_NEAR(h.settings().lowFrequency, 20, 1e-9);
    EXPECT_EQ(h.settings().lowGain, 18);
    EXPECT_EQ(h.undoCount(), 1u);
    EXPECT_FALSE(h.audio->draggingBand);

    // A click at the right edge below the plot sets the high band.
    const QPointF right(plot.right(), plot.bottom() + 30);
    // The press alone applies the position, without a move: 20000 Hz at the right edge and -18 dB
    // below the plot.
    h.mouse(curve, QEvent::MouseButtonPress, right);
    h.mouse(curve, QEvent::MouseButtonRelease, right);
    EXPECT_NEAR(h.settings().highFrequency, 20000, 1e-6);
    EXPECT_EQ(h.settings().highGain, -18);
    EXPECT_EQ(h.undoCount(), 2u);

    // Another clip chosen in the middle of a drag ends it with its commit.
    h.mouse(curve, QEvent::MouseButtonPress, QPointF(plot.center().x(), plot.top()));
    EXPECT_TRUE(h.store->editing);
    h.select(h.photo);
    EXPECT_FALSE(h.audio->draggingBand);
    EXPECT_FALSE(h.store->editing);
    EXPECT_EQ(h.undoCount(), 3u);
    EXPECT_EQ(h.audio->curve(), nullptr) << "no sound clip, no curve";
    // The pointer taken at the start belongs to the curve that is gone, so the new one is read
    // from the panel.
    h.select(h.sound);
    ASSERT_NE(h.audio->curve(), nullptr);
    EXPECT_FALSE(h.audio->dragInvalidated) << "a new curve takes drags again";
}

TEST(AudioEffectsPanel, ASliderDragAndAVoiceStrengthDragAreOneStepEach) {
    AudioPanelHarness h;
    auto* output = h.find<ContinuousSlider>(QStringLiteral("출력"));
    ASSERT_NE(output, nullptr);
    dragSlider(output, {-3, -6, -9});
    // A dragged handle lands close to -9, not exactly on it, hence the tolerance.
    EXPECT_NEAR(h.settings().outputGain, -9, 0.2);
    EXPECT_EQ(h.undoCount(), 1u);

    VoiceEnhancementSection* voice = h.audio->voiceSection();
    ASSERT_NE(voice, nullptr);
    EXPECT_FALSE(voice->enableSwitch()->isChecked());
    // The strength control stays hidden until the voice section is switched on.
    EXPECT_FALSE(voice->strength().widget->isVisible());
    voice->enableSwitch()->click();
    QApplication::processEvents();
    ASSERT_TRUE(h.settings().voiceEnhancement);
    EXPECT_EQ(h.undoCount(), 2u);
    // Fetched again, since switching on may have rebuilt the section and left the old pointer
    // behind.
    voice = h.audio->voiceSection();
    auto* strength = h.find<ContinuousSlider>(QStringLiteral("음성 강화 강도"));
    ASSERT_NE(strength, nullptr);
    // A strength of 0.75 is shown as 75; the drag below works in the stored scale, from 0.6 to
    // 0.4.
    EXPECT_EQ(h.find<StudioNumberField>(QStringLiteral("음성 강화 강도"))->text(), QStringLiteral("75"));
    dragSlider(strength, {0.6, 0.5, 0.4});
    EXPECT_NEAR(h.settings().voiceEnhancement->amount, 0.4, 0.01);
    EXPECT_EQ(h.undoCount(), 3u) << "the whole drag";
    // A context left over here would mean that the drag had not closed its edit.
    EXPECT_FALSE(voice->editingContext());

    // 150 would be a strength of 1.5. It is refused like the reverb value, and the 0.4 from the
    // drag stays.
    h.type(QStringLiteral("음성 강화 강도"), QStringLiteral("150"));
    EXPECT_EQ(*h.store->error, std::optional<std::string>(kVoiceEnhancementValuesMessage));
    EXPECT_NEAR(h.settings().voiceEnhancement->amount, 0.4, 0.01);
}

}  // namespace
}  // namespace kavri::test
