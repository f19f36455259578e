/*
 * Builds project values in memory for tests: one with a great many optional parts filled in, two
 * small video projects, and the JSON text of a bare one. The private helpers each make one part,
 * and makeRichProject assembles them, creating the assets first because layers, clips and the
 * carousel refer to them by ID. Everything is passed and returned by value, so a test may change
 * its copy freely. The media paths are plain text, and no media file is created here. Some IDs
 * inside the rich clip are random, so two calls do not give equal projects; compare against a copy
 * of one result.
 */
#include "support/ModelFixtures.hpp"

namespace kavri {

namespace {

// The text must be a well-formed UUID, because the parse result is dereferenced without a test.
// Fixed IDs stay the same from run to run, unlike those from Uuid::random().
Uuid fixedID(const char* text) { return *Uuid::parse(text); }

// Sound is passed with a size of 0 × 0 and stills with a duration of 0. The path is put together
// from the name.
MediaAsset makeAsset(const char* name, MediaKind kind, int width, int height, double duration) {
    MediaAsset asset;
    asset.name = name;
    asset.path = std::string("/home/editor/KAVRI/") + name;
    asset.kind = kind;
    asset.width = width;
    asset.height = height;
    asset.duration = duration;
    return asset;
}

// The text layer, the subtitle and the title share this style and differ only in their text, so a
// change here reaches all three.
CaptionStyle makeCaption(const char* text) {
    CaptionStyle caption;
    caption.text = text;
    caption.size = 48;
    caption.bottom = 0.12;
    caption.alignment = "left";
    caption.background = true;
    CaptionTypography typography;
    typography.fontFamily = "Noto Sans CJK KR";
    typography.weight = CaptionTypographyWeight::bold;
    typography.italic = true;
    typography.fill = {1, 0.9, 0.2};
    caption.typography = typography;
    caption.positionX = 0.3;
    return caption;
}

// Fills the adjustments down to their nested groups. The photo layer and the rich video clip both
// use the result, and the clip's colour graph starts from it too.
Adjustments makeRichAdjustments() {
    Adjustments a;
    a.exposure = 0.35;
    a.contrast = 1.1;
    a.saturation = 0.9;
    a.temperature = 5600;
    a.tint = 4;
    a.highlights = 0.8;
    a.shadows = 0.2;
    a.sharpness = 0.3;
    a.noiseReduction = 0.1;
    a.noiseReductionSettings = NoiseReductionSettings{false, 0.4, 0.3, 0.6};
    a.skinSmoothing = 0.25;
    PhotoFaceAdjustmentValues portrait;
    portrait.smoothing = 0.4;
    portrait.eyes = 0.2;
    portrait.liquify.leftEyeSize = 0.3;
    portrait.liquify.linkEyeSize = false;
    a.portraitSettings = portrait;
    a.eyeEnhancement = 0.15;
    a.jawSlimming = 0.05;
    a.bloom = 0.2;
    a.vignette = -0.3;
    a.look = "filmWarm";
    // The file name is not ASCII, so the path also exercises text encoding.
    a.lutPath = "/home/editor/LUTs/봄.cube";
    AdvancedColorSettings color;
    color.perceptual = PerceptualColorSettings{1.2, 0.3};
    color.perceptualEnabled = false;
    color.mixer[2].hue = 12;
    // The ends stay fixed and the middle is raised from 0.5 to 0.56. The points run in rising
    // order of their first number.
    color.curves.master = {{0, 0}, {0.5, 0.56}, {1, 1}};
    color.grading.shadows = {210, 0.2, -0.1};
    PointColorAdjustment point;
    point.sample = {0.8, 0.5, 0.4};
    point.hue = 8;
    color.pointColors = {point};
    a.advancedColor = color;
    a.localDetail = LocalDetailSettings{0.2, -0.1, 0.4};
    OwnColorRecipe recipe;
    recipe.controls = {0.2f, 0.05f, -0.02f, 0.1f, 0.12f};
    // Three curves of 33 entries, all zero except the middle one of the second curve: index 16
    // lies halfway between 0 and 32.
    recipe.curves = std::vector<std::vector<float>>(3, std::vector<float>(33, 0.0f));
    recipe.curves[1][16] = 0.01f;
    recipe.strength = 0.8;
    a.ownColor = recipe;
    return a;
}

// Each component gets its shape in a different way: brush points, a subtracting linear pair, a
// colour range, a luminance range and a stored raster. The brush alone is animated.
LayerMask makeRichMask() {
    MaskComponent brush;
    brush.tool = MaskTool::brush;
    brush.points = {{0.2, 0.3}, {0.25, 0.35}, {0.3, 0.32}};
    brush.inverted = false;
    brush.isEnabled = true;
    brush.radius = 0.08;
    brush.flow = 0.6;
    brush.label = "하늘";
    MaskAnimation animation;
    // Both keyframes have three points, as many as brush.points, and the first repeats them
    // exactly. The second, at 1.5, moves each point 0.1 along x.
    animation.shapeKeyframes = {{0, {{0.2, 0.3}, {0.25, 0.35}, {0.3, 0.32}}}, {1.5, {{0.3, 0.3}, {0.35, 0.35}, {0.4, 0.32}}}};
    // The first sample sits exactly on trackingOrigin, so it stands for no movement; the second is
    // 0.02 and 0.01 away from it.
    animation.tracking = {{0, {0.25, 0.32}, 1, 1, 0.9}, {0.5, {0.27, 0.33}, 1.05, 1.02, 0.8}};
    animation.trackingOrigin = NormalizedPoint{0.25, 0.32};
    brush.animation = animation;

    MaskComponent linear;
    linear.tool = MaskTool::linear;
    linear.operation = MaskOperation::subtract;
    linear.points = {{0, 0.5}, {1, 0.6}};

    MaskComponent colorRange;
    colorRange.tool = MaskTool::rectangle;
    ColorRangeMask range;
    range.sample = RGBColor{0.2, 0.6, 0.3};
    range.hueWidth = 25;
    colorRange.colorRange = range;

    MaskComponent luminance;
    luminance.tool = MaskTool::rectangle;
    luminance.luminanceRange = LuminanceRangeMask{0.1, 0.6, 0.2};

    MaskComponent raster;
    raster.raster = MaskRaster::fromPNG(tinyGreyscalePng(), SubjectMaskSelection::background);

    LayerMask mask;
    mask.name = "인물 마스크";
    mask.effect = MaskEffect::adjustments;
    // The components are copied here, so each has to be complete by this line.
    mask.components = {brush, linear, colorRange, luminance, raster};
    mask.inverted = true;
    mask.feather = 0.2;
    mask.density = 0.8;
    mask.adjustments.exposure = 0.5;
    mask.adjustments.warmth = 0.1;
    mask.adjustments.localDetail = LocalDetailSettings{0.1, 0.1, 0.1};
    return mask;
}

// Unlike makeRichMask, this one holds neither points nor a raster: the component carries just an
// automatic selection.
LayerMask makeAutomaticVideoMask() {
    MaskComponent people;
    people.automaticVideo = VideoAutomaticMask{VideoAutomaticMaskSelection::foreground, 1};
    LayerMask mask;
    mask.effect = MaskEffect::visibility;
    mask.components = {people};
    return mask;
}

// The blur uses the general amount, radius and time fields, while each of the other nine effects
// carries the settings block of its own kind. Keep kind and block paired when adding one.
std::vector<EditorEffect> makeRichEffects() {
    EditorEffect blur(EffectKind::gaussianBlur);
    blur.amount = 0.6;
    blur.radius = 3;
    blur.timeRange = EffectTimeRange{0.5, 2.5};
    blur.proceduralTimeOffset = 0.25;

    EditorEffect key(EffectKind::chromaKey);
    ChromaKeySettings chroma;
    chroma.tolerance = 0.2;
    chroma.matte = ChromaMatteSettings{0.9, 0.1, 0.05, 0.2};
    key.chromaKey = chroma;

    EditorEffect pin(EffectKind::cornerPin);
    CornerPinSettings corners;
    // One corner is moved; the other three keep their default places.
    corners.topLeft = {0.05, 0.02};
    pin.cornerPin = corners;

    EditorEffect turbulence(EffectKind::turbulentDisplace);
    // An empty pair of braces still assigns a block, holding its default values, which differs
    // from leaving the field untouched. The same goes for several effects below.
    turbulence.turbulence = TurbulenceSettings{};
    EditorEffect grain(EffectKind::filmGrain);
    grain.grain = FilmGrainSettings{};
    EditorEffect zoom(EffectKind::zoomTransition);
    zoom.zoomTransition = ZoomTransitionSettings{};
    EditorEffect crop(EffectKind::crop);
    crop.crop = CropEffectSettings{5, 5, 2, 2};
    EditorEffect neon(EffectKind::neonLine);
    neon.neon = NeonLineSettings{};
    EditorEffect shake(EffectKind::cameraShake);
    shake.cameraShake = CameraShakeSettings{};
    EditorEffect glitch(EffectKind::rgbGlitch);
    glitch.rgbGlitch = RGBGlitchSettings{};
    // The one effect that is switched off here, so the list holds both states.
    glitch.isEnabled = false;
    return {blur, key, pin, turbulence, grain, zoom, crop, neon, shake, glitch};
}

ImageLayer makePhotoLayer(const Uuid& assetID) {
    ImageLayer layer;
    layer.assetID = assetID;
    layer.name = "풍경";
    layer.isVisible = true;
    layer.opacity = 0.9;
    layer.blendMode = BlendMode::overlay;
    ImageLayerStyles styles;
    styles.fillOpacity = 0.8;
    styles.stroke.isEnabled = true;
    styles.stroke.position = LayerStrokePosition::center;
    styles.dropShadow.isEnabled = true;
    styles.innerGlow.isEnabled = true;
    styles.gradientOverlay.isEnabled = true;
    // The four limits rise from 0.05 to 0.95; keep them in that order when changing them.
    styles.sourceLuminance = LayerLuminanceRange{0.05, 0.1, 0.9, 0.95};
    layer.layerStyles = styles;
    layer.adjustments = makeRichAdjustments();
    // The push travels from one point to another, whereas the pinch has the same point twice and
    // so works in place.
    layer.strokes = {LiquifyStroke{{0.4, 0.4}, {0.45, 0.42}, 0.08, 0.5, LiquifyMode::push},
                     LiquifyStroke{{0.6, 0.5}, {0.6, 0.5}, 0.05, 1, LiquifyMode::pinch}};
    layer.crop = ImageCrop{0.05, 0.1, 0.8, 0.64, 1.5};
    layer.liquifyAmount = 0.75;
    layer.detailRetouch = DetailRetouchSettings{0.2, 0.3, 0.1, 1.1, 0.2, 0.05};

    // The two strokes cover different fields: the heal stroke sets autoSource and keeps its
    // default mode, and the clone stroke adds a separation radius and a selection. Both take their
    // source 0.05 to the right of the centre.
    RetouchStroke heal;
    heal.center = {0.5, 0.5};
    heal.source = NormalizedPoint{0.55, 0.5};
    heal.autoSource = true;
    heal.hardness = 0.7;
    RetouchStroke clone;
    clone.mode = RetouchBrushMode::clone;
    clone.center = {0.3, 0.6};
    clone.source = NormalizedPoint{0.35, 0.6};
    clone.separationRadius = 0.02;
    RetouchSelectionCoverage coverage;
    coverage.shape = PhotoSelectionTool::polygon;
    // Three points are the fewest that enclose an area.
    coverage.points = {{0.2, 0.2}, {0.6, 0.2}, {0.4, 0.7}};
    coverage.inverted = true;
    clone.selection = coverage;
    layer.retouchStrokes = std::vector<RetouchStroke>{heal, clone};
    layer.masks = std::vector<LayerMask>{makeRichMask()};
    layer.effects = makeRichEffects();
    return layer;
}

// The asset is the rendered picture of the text, while textRecipe keeps the text and style it
// comes from.
ImageLayer makeTextLayer(const Uuid& assetID) {
    ImageLayer layer;
    layer.assetID = assetID;
    layer.name = "제목 텍스트";
    layer.blendMode = BlendMode::screen;
    layer.textRecipe = makeCaption("봄날의 제주");
    return layer;
}

// Sets just what places a clip on the timeline. All else keeps its default, and callers add what
// their clip needs.
TimelineClip makeBaseClip(const Uuid& assetID, const char* name, int track, double start, double duration) {
    TimelineClip clip;
    clip.assetID = assetID;
    clip.name = name;
    clip.track = track;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

// Starts from a plain clip and fills in motion, effects, masks, sound, multicam, tracking and
// colour. `video` supplies the clip's own media, `angle` the second camera and the tracking
// source, and `linkID` ties the clip to its sound.
TimelineClip makeRichVideoClip(const MediaAsset& video, const MediaAsset& angle, const Uuid& linkID) {
    TimelineClip clip = makeBaseClip(video.id, "오프닝", 0, 0, 8);
    clip.sourceIn = 1.5;
    clip.playbackRate = 1.5;
    clip.preservesAudioPitch = false;
    clip.maskTimeOffset = 0.25;
    clip.volume = 0.8;
    clip.opacity = 0.95;
    clip.scale = 1.2;
    clip.x = -40;
    clip.y = 12.5;
    clip.fadeIn = 0.5;
    clip.fadeOut = 1;
    clip.adjustments = makeRichAdjustments();
    // Both keyframes lie within the clip's 8 seconds and are listed in time order.
    MotionKeyframe first;
    first.time = 0;
    first.outgoingCurve = curve(MotionCurvePreset::smooth);
    MotionKeyframe second;
    second.time = 2;
    second.x = 100;
    second.y = -20;
    second.scale = 1.4;
    second.opacity = 0.5;
    clip.keyframes = {first, second};

    ClipQuickMotion motion;
    QuickMotionEffect entrance;
    entrance.kind = MotionPresetKind::left;
    entrance.duration = 0.6;
    entrance.distance = 0.3;
    entrance.referenceWidth = 1920;
    entrance.referenceHeight = 1080;
    entrance.fade = true;
    entrance.curve = curve(MotionCurvePreset::decelerate);
    motion.entrance = entrance;
    // A copy of the finished entrance, so it must come after all its fields are set. Duration,
    // distance, reference size and curve carry over, and only the kind changes.
    QuickMotionEffect exit = entrance;
    exit.kind = MotionPresetKind::fade;
    motion.exit = exit;
    clip.quickMotion = motion;

    clip.effects = makeRichEffects();
    clip.masks = std::vector<LayerMask>{makeAutomaticVideoMask(), makeRichMask()};

    ClipAudioSettings audio;
    audio.lowGain = 3;
    audio.reverbPreset = AudioReverbPreset::hall;
    audio.reverbMix = 20;
    audio.voiceEnhancement = VoiceEnhancementSettings{};
    clip.audioEffects = audio;

    ClipAudioAutomation automation;
    // These IDs are new on each call, which is one reason why two rich projects never compare
    // equal.
    automation.manual = {{Uuid::random(), 0, 1}, {Uuid::random(), 4, 0.5}};
    AudioDuckingCurve ducking;
    ducking.points = {{Uuid::random(), 1, 1}, {Uuid::random(), 1.2, 0.25}};
    ducking.sourceClipIDs = {Uuid::random()};
    ducking.recipeFingerprint = "recipe-1";
    ducking.sourceFingerprint = "source-1";
    automation.ducking = ducking;
    clip.audioAutomation = automation;

    // Matches the source the clip plays: it begins at sourceIn, 1.5, and 8 s at a rate of 1.5 use
    // 12 s. Change it together with those three values.
    clip.audioProcessingRange = AudioProcessingRange{video.id, 1.5, 12};

    MulticamClipReference multicam;
    multicam.sessionID = Uuid::random();
    // The first angle has a file signature and the second has none, so both cases of the optional
    // field occur. The second also has offsets of opposite sign, -0.48 and 0.48.
    MulticamReferenceAngle a{video.id, 0, 0, video.duration, video.duration, video.width, video.height,
                             MulticamFileSignature{123456789, Date(780000000.5)}};
    MulticamReferenceAngle b{angle.id, -0.48, 0.48, angle.duration, angle.duration, angle.width, angle.height, std::nullopt};
    multicam.angles = {a, b};
    multicam.effectTimeOffset = 0.5;
    clip.multicam = multicam;

    LayerTracking tracking;
    tracking.mode = LayerTrackingMode::screen;
    // A random ID, so it names no clip of this project; the asset below is the real second camera.
    tracking.source.clipID = Uuid::random();
    tracking.source.assetID = angle.id;
    tracking.source.duration = 10;
    tracking.source.keyframes = {MotionKeyframe{}};
    tracking.source.fileSize = 987654321;
    tracking.source.modified = Date(780000100);
    tracking.source.fileIdentity = LayerTrackingFileIdentity{66306, 1234567};
    std::vector<NormalizedPoint> corners{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}};
    // Both samples use the same four corners, listed in order around the rectangle. The last field
    // is absent in the first sample and 0.75 in the second.
    tracking.samples = {{0, corners, 0.95, std::nullopt}, {0.5, corners, 0.9, 0.75}};
    tracking.anchor = {0.5, 0.5};
    tracking.stoppedEarly = true;
    // The sizes agree with the scale of 0.5: 3840 × 2160 halves to 1920 × 1080.
    tracking.projection = LayerTrackingProjection{3840, 2160, 1920, 1080, 0.5, 1, 1, 0};
    tracking.stopReason = LayerTrackingStopReason::confidence;
    clip.layerTracking = tracking;

    clip.isTitle = false;
    // Reads clip.adjustments, so it has to follow their assignment above; later changes to them
    // must be made before this line.
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(clip.adjustments, true);
    // Iterates by reference, so the mask lands in the graph itself. Nodes of other kinds keep
    // their own state.
    for (VideoColorNode& node : graph.nodes)
        if (node.kind == VideoColorNodeKind::correction) node.mask = makeRichMask();
    clip.colorGraph = graph;
    clip.mediaRole = TimelineMediaRole::video;
    clip.linkID = linkID;
    clip.isEnabled = true;
    clip.labelColor = TimelineClipLabel::teal;
    return clip;
}

// The cover has texts and a photo, while the second page sets no more than its template and leaves
// the rest at defaults.
CarouselDocument makeCarousel(const Uuid& photoID) {
    CarouselDocument carousel;
    carousel.size = CarouselSizePreset::square;
    CarouselPage cover;
    cover.templateKind = CarouselTemplate::comparison;
    cover.title = "전과 후";
    cover.body = "보정 전후 비교";
    cover.photoAssetIDs = {photoID};
    CarouselPage steps;
    steps.templateKind = CarouselTemplate::steps;
    carousel.pages = {cover, steps};
    return carousel;
}

}  // namespace

// Embedding the bytes spares the raster mask a file on disk. PNG chunks carry their length and a
// checksum, so a single byte cannot be edited alone.
Bytes tinyGreyscalePng() {
    return Bytes(std::vector<std::uint8_t>{
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x00, 0x00, 0x00, 0x00, 0x57, 0xDD, 0x52, 0xF8, 0x00, 0x00, 0x00,
        0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x01, 0x01,
        0xFF, 0x5D, 0x69, 0x35, 0xD9, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82});
}

StudioProject makeRichProject() {
    StudioProject project;
    project.schemaVersion = 4;
    project.colorSettings = ProjectColorSettings{VideoColorMode::hlg, ImagePreviewProfile::sRGB};
    project.id = fixedID("6F1C2A4E-9B3D-4C8A-8E21-5D7F0A9B3C11");
    project.name = "봄 여행 브이로그";
    project.workspace = Workspace::video;

    // The second bin names the first as its parent, which gives a nested pair. The video goes into
    // the inner bin and the raw photo into the outer one.
    MediaBin footage{fixedID("0A0B0C0D-1111-4222-8333-444455556666"), "촬영본", std::nullopt};
    MediaBin dayOne{fixedID("0A0B0C0D-1111-4222-8333-444455557777"), "1일차", footage.id};
    project.mediaBins = CowList<MediaBin>{footage, dayOne};

    MediaAsset video = makeAsset("A001.mov", MediaKind::video, 3840, 2160, 42.5);
    video.originalPath = "/media/editor/CARD/A001.mov";
    // Going through a string_view takes the characters without the closing null.
    video.bookmark = Bytes(std::string_view("bookmark-bytes"));
    video.hasAudio = true;
    video.binID = dayOne.id;
    video.purpose = MediaAssetPurpose::media;
    MediaAsset angle = makeAsset("B001.mov", MediaKind::video, 3840, 2160, 41);
    angle.hasAudio = false;
    MediaAsset music = makeAsset("배경음악.wav", MediaKind::audio, 0, 0, 180.25);
    MediaAsset photo = makeAsset("DSC_0042.NEF", MediaKind::raw, 6048, 4024, 0);
    // Picked with 5 here and rejected with 0 on the still below, so both flags appear.
    photo.culling = PhotoCullingMetadata{5, PhotoCullingFlag::pick};
    photo.binID = footage.id;
    MediaAsset still = makeAsset("표지.jpg", MediaKind::image, 1080, 1080, 0);
    still.culling = PhotoCullingMetadata{0, PhotoCullingFlag::reject};
    MediaAsset caption = makeAsset("caption-1.png", MediaKind::image, 1920, 1080, 0);
    caption.purpose = MediaAssetPurpose::captionRender;
    MediaAsset text = makeAsset("text-1.png", MediaKind::image, 1200, 400, 0);
    text.purpose = MediaAssetPurpose::textRender;
    // The assets are copied into the project here; a change to one of the local variables after
    // this line would not reach it.
    project.assets = {video, angle, music, photo, still, caption, text};

    project.layers = {makePhotoLayer(photo.id), makeTextLayer(text.id)};

    Uuid linkID = fixedID("C0FFEE00-0000-4000-8000-00000000C0DE");
    TimelineClip picture = makeRichVideoClip(video, angle, linkID);
    // The sound half of the opening clip. Start, duration, sourceIn and playbackRate repeat those
    // of the picture, so the linked pair covers the same source; change them in both places. Only
    // the pitch setting differs on purpose of variety: true here, false there.
    TimelineClip sound = makeBaseClip(video.id, "오프닝 소리", 0, 0, 8);
    sound.mediaRole = TimelineMediaRole::audio;
    sound.linkID = linkID;
    sound.sourceIn = 1.5;
    sound.playbackRate = 1.5;
    sound.preservesAudioPitch = true;
    TimelineClip bed = makeBaseClip(music.id, "배경음악", 1, 0, 30);
    bed.volume = 0.4;
    bed.isEnabled = false;
    // An adjustment layer plays no media, so it gets a default Uuid instead of an asset's ID. It
    // runs from 2 to 8, the end of the opening clip.
    TimelineClip adjustment = makeBaseClip(Uuid(), "조정 레이어", 1, 2, 6);
    adjustment.isAdjustmentLayer = true;
    adjustment.adjustments.saturation = 1.3;
    TimelineClip subtitle = makeBaseClip(caption.id, "자막", 2, 1, 3);
    // The line break inside the text gives a caption of two lines.
    subtitle.caption = makeCaption("안녕하세요,\n제주입니다");
    TimelineClip title = makeBaseClip(text.id, "타이틀", 3, 0, 4);
    title.isTitle = true;
    title.caption = makeCaption("봄 여행");
    title.labelColor = TimelineClipLabel::crimson;
    project.clips = {picture, sound, bed, adjustment, subtitle, title};

    project.trackStates = CowList<TimelineTrackState>{{TimelineMediaRole::audio, 1, false},
                                                      {TimelineMediaRole::video, 0, true}};
    // The video canvas has the size of the two camera files, and the image canvas below that of
    // the raw photo.
    project.canvasWidth = 3840;
    project.canvasHeight = 2160;
    project.imageCanvas = ImageCanvas{6048, 4024};
    project.carousel = makeCarousel(still.id);
    project.frameRate = 24;
    // The quarter second is exact in binary floating point, so the date can be compared for
    // equality if it is stored at full precision.
    project.modified = Date(787654321.25);
    return project;
}

// Holds none of the optional parts that makeRichProject fills, such as bins, colour settings,
// track states, image canvas or carousel, so a reader has to do without them. The keys stand in
// alphabetical order. The ID is fixed and the schema version is 1, against 4 in the rich project.
std::string minimalProjectJson() {
    return R"({
  "assets": [],
  "canvasHeight": 1080,
  "canvasWidth": 1920,
  "clips": [],
  "frameRate": 30,
  "id": "3D6F4A2B-1C5E-4F7A-9B8C-0D1E2F3A4B5C",
  "layers": [],
  "modified": 0,
  "name": "최소 프로젝트",
  "schemaVersion": 1,
  "workspace": "image"
})";
}

// Three clips of 5 s from one 60 s asset, on the default track.
StudioProject makeThreeClipProject() {
    StudioProject p;
    p.workspace = Workspace::video;
    MediaAsset v;
    v.name = "v.mov";
    v.path = "/media/v.mov";
    v.kind = MediaKind::video;
    v.width = 1920;
    v.height = 1080;
    v.duration = 60;
    p.assets = {v};
    for (int i = 0; i < 3; ++i) {
        TimelineClip clip;
        clip.assetID = v.id;
        clip.name = "C" + std::to_string(i);
        // Gives starts of 0, 5 and 10, so each clip begins exactly where the one before it ends,
        // with no gap or overlap, and the timeline ends at 15.
        clip.start = 5.0 * i;
        clip.duration = 5;
        p.clips.push_back(clip);
    }
    return p;
}

// The smallest timeline here: a single clip as long as its 10 s asset, with track, start and
// source position left at their defaults.
StudioProject makeOneClipProject() {
    StudioProject p;
    p.workspace = Workspace::video;
    MediaAsset asset;
    asset.kind = MediaKind::video;
    asset.width = 1920;
    asset.height = 1080;
    asset.duration = 10;
    asset.path = "/media/v.mov";
    TimelineClip clip;
    clip.assetID = asset.id;
    clip.duration = 10;
    p.assets = {asset};
    p.clips = {clip};
    return p;
}

}  // namespace kavri
