#pragma once
// Scenes that areas add to the review screenshots: each function appends its steps (actions and
// shots) to the run of tools/StudioScreenshots.cpp.

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QWidget>

class QPainter;

namespace kavri {
class StudioStore;
struct StudioProject;
}

namespace kavri::screenshots {

using Step = std::function<void()>;
// A step that saves the screen under a file name.
using Shot = std::function<Step(const std::string& name)>;

// The first shown view of a type in the application's windows, else null. The views declare no
// meta-object, so they are told apart by dynamic_cast.
template <class T>
T* findView() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* child : top->findChildren<QWidget*>())
            if (T* view = dynamic_cast<T*>(child); view && view->isVisible()) return view;
    return nullptr;
}

// A width × height JPEG painted by `paint`, saved under `fileName` in the run's temporary folder;
// its path. Photo scenes use one so that the canvas behind their panels shows a picture.
std::string writeGeneratedPhoto(const char* fileName, int width, int height, const std::function<void(QPainter&)>& paint);
// A width × height movie of `seconds` at 30 fps (a colour gradient that drifts, with a quiet tone
// when `withSound`), written once under `fileName` in the run's temporary folder; its path. Scenes
// whose sheets read their clips' files use one, so that no "missing file" alert covers them.
std::string writeGeneratedMovie(const char* fileName, int width, int height, double seconds, bool withSound);

// The export sheet (movie, photo, everything), the WAV export sheet and an export in progress.
void addExportScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The inspector for a clip, for a photo layer, on each colour page, and with the photo backdrop
// popover open.
void addInspectorScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The effects panel with two applied effects, the current one unfolded: for a photo layer in the
// inspector, and floating for a clip, with the clip's geometry and mask rows at its end.
void addEffectsPanelScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The image workspace with a generated photo on the canvas: the histogram panel with the photo's
// facts open, the liquify controls with strokes on the layer, the liquify brush's cursor, and the
// photo on its blurred board.
void addImageEngineScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// That photo in crop mode, with the crop frame at a locked 3:2 ratio and the crop panel, then applied.
void addPhotoCropScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The precision retouch section with strokes on the image engine scenes' photo (the clone brush,
// then a frequency mode), and the portrait panel on its skin page.
void addRetouchScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The photo selection on the image engine scenes' photo: an ellipse, a polygon being drawn and an
// inverted polygon, with the photo tool column beside the canvas.
void addPhotoSelectionScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The image engine scenes' photo with two masks on the canvas: a selected radial with its handles
// and feather edge, then a selected linear beside a subtracting rectangle's pin.
void addMaskCanvasScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The navigation rail, the command search, the view and production menus, an update notice, the
// update settings and the colour management sheet.
void addNavigationScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The media panel with imported generated media (a movie, a tone, a picture), the source monitor
// showing a frame with a marked range, and the panel in the image workspace with its culling button.
void addMediaScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The photo culling sheet over six generated photos of a shoot, then filtered to the rejected ones.
void addCullingScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The scopes under a generated photo: waiting for the first analysis, then the waveform, the RGB
// parade and the vectorscope (with the skin line, then single-tint at 2×); then the colour nodes
// panel comparing a node ("노드 전") with the program monitor's scopes.
void addScopeScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The motion workspace's keyframe page for the middle of three shots (its start key, then an
// inner key), and a title inserted with the type tool being typed on the program monitor.
void addTitleAndKeyframeScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// Colour picking on a 4000 × 3000 photo with its sampling strip, a point colour's range preview,
// "100%" on a photo 10000 pixels wide, an HLG project on the program monitor with the header's
// toggles, the sampling strip over the monitor, and the timeline tools beside the monitor.
void addColorPreviewScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The program monitor showing a frame of a generated clip, with the selected clip's outline.
void addProgramMonitorScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// Steps that open `project` in the video workspace with its first clip selected and the
// playhead paused at 1 s, until the player presents that frame.
void addOpenMonitorProjectSteps(std::vector<Step>& steps, StudioStore& store, const std::function<StudioProject()>& project);
// Writes a three-second generated movie (1280 × 720, 30 fps) to the temporary folder and returns
// its path, so that scenes show clips whose media exists.
std::string writeSampleMovie();
// A 1920 × 1080, 30 fps video project holding that movie (listed as `assetName`) and one clip of
// the whole movie named `clipName` at the start of the timeline; scenes change what they show.
StudioProject sampleMovieProject(const char* projectName, const char* assetName, const char* clipName,
                                 const std::string& moviePath);
// The editor with the adjustments panel floating in a window of its own over it, and the docks'
// drop targets shown while a panel is dragged by its header.
void addCreativePanelScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The card-news editor over a two-card carousel (a glass cover with a photo, then steps).
void addCarouselScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The inspector's presets tool on a graded photo with an AI colour recipe and saved presets.
void addPhotoPresetsScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The selective paste sheet of photo adjustments over a shoot of eight photos.
void addPhotoClipboardScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The layers panel beside three photo layers (one hidden, one at 75 %), then renaming one.
void addLayerPanelScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// A photo with a styled text layer on the canvas and the layers panel with their applied edits,
// the layer style editor on its stroke and gradient sections, and the photo text editor.
void addLayerStyleScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The mask panel in the inspector's mask tab for a photo layer with two masks (one selected, then
// one of its selection areas with its settings open), and the masks panel for a clip's masks.
void addMaskPanelScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The two players photograph as a still shot in the video monitor cut out by its "인물 자동" matte,
// then as a photo with its "피사체 선택" under the mask overlay.
void addPeopleMatteScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The speed and duration sheet (as opened, and refusing a speed) and the sequence settings sheet.
void addTimelineSheetScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The video workspace with a populated timeline (tracks, labels, waveforms, a selection, the
// playhead), fitted to the sequence and zoomed in.
void addTimelineScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The effect library on a clip with a chroma key, a neon line and film grain: the recommended
// tiles, the full list with one category open, and the key colour's eyedropper popup.
void addEffectLibraryScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The effects panel floating over a movie clip with a chroma key (its matte clean-up group open,
// then keyed with the matte shown),
// a corner pin (its pad) and a zoom transition (its controls with the centre open).
void addVFXControlsScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The caption inspector on a caption clip drawn over a generated movie, then its composer of a
// new caption with no clip selected.
void addCaptionScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// Captions hard to read on two tracks: the readability sheet with issues ticked, the whole-track
// move and delete sheets, and the style menu with saved styles in an editor's header.
void addCaptionStyleScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The motion area of a keyframed clip with quick motions: the keyframe editor, the quick motion
// panel docked, and floating wide in its two-column layout.
void addMotionScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The Effect workspace over three shots of the sample movie, the second one current and looping:
// the pages "시작·끝" (also with the vignette's "적용 구간" unfolded in the effects panel),
// "키프레임" and "전체 타임라인", each with the shot strip.
void addEffectWorkspaceScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The layer tracking sheet opened from the motion panel for a clip over the generated movie: a
// point seed with its patch, then the four corners of a screen seed.
void addTrackingScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The colour nodes panel floating over a clip of the generated movie: offering to start, then a
// graded chain with a parallel branch, then the mix node with its input weights in the inspector.
void addColorGraphScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The module manager sheet with one installed module in the photo workspace.
void addModuleScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The assisted-editing panel with a conversation, then its connection, skills and transfer sheets.
void addAIEditingScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The Premiere template bridge sheet in the video workspace, with its choices and a linked job.
void addMogrtScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The local AI sheet with a generation job under way, then a training job that failed after a checkpoint.
void addLocalAIScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The inspector's audio effects panel for a voice clip with voice enhancement, equaliser, reverb and
// stereo settings: its top, then scrolled to the opened reverb and space groups, then without a clip.
void addAudioEffectsScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

// The audio panel's clip timing, loudness and volume automation sections for a music clip with
// manual points and a ducking curve under two narration clips.
void addAudioSectionsScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);
// The editor window's frame: an empty video project's import invitation, the title bar (saved
// twice its size under `outFolder`), the workspace menu's timeline placements, the program monitor
// with its transport row and the scopes under their divider, the detached timeline in front of
// the editor, the shortcut settings' toggles, and the open-source licences (also on the model).
void addShellScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot, const std::string& outFolder);
// The multicam window as it opens and prepared with a cut.
void addMulticamScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

}  // namespace kavri::screenshots
