#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Views/Audio/AudioEffectsPanel.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace {

using namespace kavri;

// Four seconds of a spoken-like tone on disk, so that the clip's sound exists.
std::string writeSampleVoice() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const std::string path = QDir(folder).filePath(QStringLiteral("kavri-audio-effects-voice.wav")).toStdString();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    av::AudioFileWriter writer(path, av::AudioFileFormat{.type = av::AudioFileType::wav});
    std::vector<float> samples(4 * 48000 * 2);
    for (std::size_t i = 0; i < 4 * 48000; ++i) {
        const double t = static_cast<double>(i) / 48000;
        const double syllables = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
        samples[2 * i] = samples[2 * i + 1] = static_cast<float>(0.3 * syllables * std::sin(2 * M_PI * 180 * t));
    }
    writer.write(samples.data(), 4 * 48000);
    writer.close();
    return path;
}

StudioProject voiceProject(const std::string& path) {
    StudioProject p;
    p.name = "팟캐스트 12화";
    p.workspace = Workspace::video;
    p.canvasWidth = 1920;
    p.canvasHeight = 1080;
    p.frameRate = 30;
    MediaAsset voice;
    voice.kind = MediaKind::audio;
    voice.name = Text("host-voice.wav");
    voice.path = path;
    voice.duration = 4;
    voice.hasAudio = true;
    p.assets = {voice};
    TimelineClip clip;
    clip.assetID = voice.id;
    clip.mediaRole = TimelineMediaRole::audio;
    clip.name = Text("진행자 목소리");
    clip.duration = 4;
    ClipAudioSettings fx;
    fx.lowGain = -4;
    fx.midFrequency = 2500;
    fx.midGain = 5;
    fx.midBandwidth = 1.5;
    fx.highGain = 3;
    fx.reverbPreset = AudioReverbPreset::plate;
    fx.reverbMix = 12;
    fx.stereoWidth = 1.2;
    fx.pan = -0.1;
    fx.outputGain = -1.5;
    fx.voiceEnhancement = VoiceEnhancementSettings{true, 0.8, 0.4, 0.35, true};
    clip.audioEffects = fx;
    p.clips = {clip};
    p.schemaVersion = 3;
    p.modified = Date::now();
    return p;
}

AudioEffectsPanel* shownPanel() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* panel = dynamic_cast<AudioEffectsPanel*>(w); panel && panel->isVisible()) return panel;
    return nullptr;
}

void scrollPanel(bool toEnd) {
    AudioEffectsPanel* panel = shownPanel();
    if (!panel) return;
    for (QWidget* p = panel->parentWidget(); p; p = p->parentWidget())
        if (auto* scroll = dynamic_cast<QScrollArea*>(p)) {
            QApplication::processEvents();
            scroll->verticalScrollBar()->setValue(toEnd ? scroll->verticalScrollBar()->maximum() : 0);
            return;
        }
}

}  // namespace

namespace kavri::screenshots {

void addAudioEffectsScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    const std::string voice = writeSampleVoice();
    steps.push_back([&store, voice] {
        store.error = std::nullopt;
        store.showingHome = false;
        store.project = voiceProject(voice);
        store.reconcileSelection();
        store.selectedClip = store.project->clips[0].id;
        store.setInspectorVisible(true);
        store.refreshPreview();
    });
    steps.push_back([] { scrollPanel(false); });
    steps.push_back(shot("audio-effects-panel.png"));
    steps.push_back([] {
        if (AudioEffectsPanel* panel = shownPanel()) panel->openDisclosures();
    });
    steps.push_back([] { scrollPanel(true); });
    steps.push_back(shot("audio-effects-panel-reverb-space.png"));
    // No sound clip chosen: the header asks for one.
    steps.push_back([&store] { store.selectedClip = std::nullopt; });
    steps.push_back(shot("audio-effects-panel-no-target.png"));
}

}  // namespace kavri::screenshots
