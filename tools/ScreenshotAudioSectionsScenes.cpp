#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Views/Audio/AudioAutomationPanel.hpp"
#include "Views/Audio/AudioClipTimingSectionView.hpp"
#include "Views/Audio/AudioEffectsPanel.hpp"
#include "Views/Audio/AudioLoudnessPanel.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/AudioLoudnessController.hpp"
#include "Store/StudioStore.hpp"

namespace {

using namespace kavri;

// A 220 Hz tone; `phrases` shapes it into swells of about a second, as speech would be.
std::string writeSampleSound(const char* name, double seconds, double amplitude, bool phrases = false) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const std::string path = QDir(folder).filePath(QString::fromUtf8(name)).toStdString();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    av::AudioFileWriter writer(path, av::AudioFileFormat{.type = av::AudioFileType::wav});
    const auto frames = static_cast<std::size_t>(seconds * 48000);
    std::vector<float> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 48000;
        const double swell = phrases ? 0.15 + 0.85 * std::abs(std::sin(M_PI * 0.9 * t) * std::sin(M_PI * 2.3 * t)) : 1;
        samples[2 * i] = samples[2 * i + 1] = static_cast<float>(amplitude * swell * std::sin(2 * M_PI * 220 * t));
    }
    writer.write(samples.data(), static_cast<std::int64_t>(frames));
    writer.close();
    return path;
}

// Music under two narration clips: manual volume points and an analysed ducking curve.
StudioProject musicProject(const std::string& song, const std::string& talk) {
    StudioProject p;
    p.name = "브이로그 편집";
    p.workspace = Workspace::audio;
    p.frameRate = 30;
    MediaAsset music;
    music.kind = MediaKind::audio;
    music.name = Text("bgm.wav");
    music.path = song;
    music.duration = 20;
    music.hasAudio = true;
    MediaAsset voice = music;
    voice.id = Uuid::random();
    voice.name = Text("narration.wav");
    voice.path = talk;
    voice.duration = 6;
    p.assets = {music, voice};
    TimelineClip bgm;
    bgm.assetID = music.id;
    bgm.mediaRole = TimelineMediaRole::audio;
    bgm.name = Text("배경 음악");
    bgm.duration = 20;
    TimelineClip first = bgm;
    first.id = Uuid::random();
    first.assetID = voice.id;
    first.track = 1;
    first.start = 3;
    first.duration = 5;
    first.name = Text("내레이션 1");
    TimelineClip second = first;
    second.id = Uuid::random();
    second.start = 11;
    second.name = Text("내레이션 2");
    ClipAudioAutomation automation;
    automation.manual = {{Uuid::random(), 0, 0.2}, {Uuid::random(), 1.5, 1}, {Uuid::random(), 17, 1}, {Uuid::random(), 20, 0}};
    AudioDuckingCurve ducking;
    const double g = std::pow(10.0, -0.6);
    ducking.points = {{Uuid::random(), 0, 1},  {Uuid::random(), 2.83, 1}, {Uuid::random(), 2.95, g},
                      {Uuid::random(), 8.18, g}, {Uuid::random(), 8.63, 1}, {Uuid::random(), 10.83, 1},
                      {Uuid::random(), 10.95, g}, {Uuid::random(), 16.18, g}, {Uuid::random(), 16.63, 1},
                      {Uuid::random(), 20, 1}};
    ducking.sourceClipIDs = {first.id, second.id};
    ducking.recipeFingerprint = std::string(64, '0');  // older than the clips: shows as changed
    ducking.sourceFingerprint = std::string(64, '0');
    automation.ducking = ducking;
    bgm.audioAutomation = automation;
    p.clips = {bgm, first, second};
    p.schemaVersion = 3;
    p.modified = Date::now();
    return p;
}

AudioEffectsPanel* shownPanel() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* panel = dynamic_cast<AudioEffectsPanel*>(w); panel && panel->isVisible()) return panel;
    return nullptr;
}

void scrollTo(QWidget* (*target)(AudioEffectsPanel&)) {
    AudioEffectsPanel* panel = shownPanel();
    if (!panel) return;
    for (QWidget* p = panel->parentWidget(); p; p = p->parentWidget())
        if (auto* scroll = dynamic_cast<QScrollArea*>(p)) {
            QApplication::processEvents();
            if (QWidget* w = target(*panel)) {
                scroll->verticalScrollBar()->setValue(
                    w->mapTo(scroll->widget(), QPoint(0, 0)).y() - 8);
            }
            return;
        }
}

}  // namespace

namespace kavri::screenshots {

void addAudioSectionsScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    const std::string song = writeSampleSound("kavri-audio-sections-bgm.wav", 20, 0.2);
    const std::string talk = writeSampleSound("kavri-audio-sections-talk.wav", 6, 0.8, true);
    steps.push_back([&store, song, talk] {
        store.error = std::nullopt;
        store.showingHome = false;
        store.project = musicProject(song, talk);
        store.reconcileSelection();
        store.selectedClip = store.project->clips[0].id;
        store.playheadTime = 6;
        store.setInspectorVisible(true);
        store.refreshPreview();
    });
    steps.push_back([] {
        AudioEffectsPanel* panel = shownPanel();
        if (!panel) return;
        panel->openDisclosures();
        if (AudioLoudnessPanel* loudness = panel->loudnessPanel()) {
            AudioLoudnessMatch match;
            match.measuredLUFS = -27.4;
            match.predictedLUFS = -23.0;
            match.volume = 1.66;
            match.gainDB = 4.4;
            match.samplePeakDBFS = -3.1;
            loudness->controller().result = match;
        }
        if (AudioAutomationPanel* automation = panel->automationPanel()) {
            automation->selectedPoint = panel->store().project->clips[0].audioAutomation->manual[1].id;
            automation->refresh();
        }
    });
    steps.push_back([] { scrollTo([](AudioEffectsPanel& p) -> QWidget* { return p.timingSection(); }); });
    steps.push_back(shot("audio-sections-timing.png"));
    steps.push_back([] { scrollTo([](AudioEffectsPanel& p) -> QWidget* { return p.loudnessPanel(); }); });
    steps.push_back(shot("audio-sections-loudness-automation.png"));
    steps.push_back([] { scrollTo([](AudioEffectsPanel& p) -> QWidget* { return p.automationPanel()->duckingGroup(); }); });
    steps.push_back(shot("audio-sections-ducking.png"));
    // The monitor of the audio workspace: the selected narration's source waveform and transport.
    steps.push_back([&store] {
        store.selectedClip = store.project->clips[1].id;
        store.playheadTime = 4.5;
    });
    steps.push_back([] {});  // the waveform is decoded in the background
    steps.push_back(shot("audio-overview.png"));
}

}  // namespace kavri::screenshots
