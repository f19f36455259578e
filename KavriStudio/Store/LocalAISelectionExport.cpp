/*
 * Renders a layer mask into 8-bit grey PNG files and fills in the record that describes them
 * together with their source. The photo export writes one picture and one mask of the same size;
 * the video export writes one mask per sampled frame and refers to the movie where it lies. Both
 * work in a freshly made folder held by a guard, report failure and cancellation by throwing, and
 * release the guard only as their last step before returning. The sampling times of a video come
 * from localAIVideoRange, which has to run before the export.
 */
#include "Store/LocalAISelectionExport.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "ImageEngine/ApplicationImageServices.hpp"
#include "ImageEngine/ImageEngine.hpp"
#include "Masks/MaskEngine.hpp"
#include "Masks/SubjectMaskEngine.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Vision/FrameBitmap.hpp"

namespace kavri {

namespace {

// Bounds the layer rendering of a photo and the decoded frames of a video; the mask is evaluated
// at that reduced size.
constexpr int kMaskSide = 1536;
constexpr int kLargestMaskSide = 16'384;

// Removes the export folder on every way out but success.
class FolderGuard {
public:
    // Takes over a folder that already exists, so it is constructed right after the folder is made
    // and before anything else can throw.
    explicit FolderGuard(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~FolderGuard() {
        if (!kept_) {
            std::error_code ignored;
            // The overload with an error code does not report a file system failure by throwing;
            // an exception leaving this destructor would end the program.
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    void keep() { kept_ = true; }

private:
    std::filesystem::path folder_;
    bool kept_ = false;
};

std::filesystem::path makeExportFolder(const std::filesystem::path& folder, const std::string& prefix) {
    // The random part gives every export a folder of its own, so the guard's recursive removal
    // cannot take another export's files along.
    const std::filesystem::path made = folder / (prefix + Uuid::random().toString());
    std::error_code error;
    std::filesystem::create_directories(made, error);
    if (error) throw PosixError(error.value(), made.string());
    return made;
}

// Coverage values (red of a coverage picture) over rect as bytes, 0…255, without colour conversion.
std::vector<std::uint8_t> coverageBytes(const imaging::ImageContext& context, const imaging::Image& mask,
                                        const imaging::Rect& rect) {
    // Rendering into the context's own working space keeps the coverage numbers as they are;
    // floats keep values outside 0…1 until the clamp below.
    const imaging::Bitmap floats =
        context.render(mask, rect, imaging::PixelFormat::rgbaFloat, context.workingColorSpace(), true);
    const std::size_t count = std::size_t(floats.width) * std::size_t(floats.height);
    std::vector<std::uint8_t> bytes(count);
    const auto* values = reinterpret_cast<const float*>(floats.data.data());
    for (std::size_t i = 0; i < count; ++i) {
        // Four floats per pixel with red first, rows following one another without padding.
        const float v = values[i * 4];
        // Rounds to the nearest step: 0.5 becomes 128 and 1.2 is clamped to 255. NaN and infinity
        // count as 0, because lround has no defined result for them.
        bytes[i] = std::uint8_t(std::clamp(std::lround((std::isfinite(v) ? v : 0.0f) * 255.0f), 0L, 255L));
    }
    return bytes;
}

// Writes an 8-bit grey PNG; `openFailure` when the file cannot be made, `finishFailure` when the
// bytes do not all reach it.
template <class OpenError, class FinishError>
void writeGreyPng(const std::vector<std::uint8_t>& grey, int width, int height, const std::filesystem::path& path,
                  OpenError openFailure, FinishError finishFailure) {
    const std::optional<std::vector<std::uint8_t>> png = imaging::encodeGreyscalePng(grey.data(), width, height);
    // A failed encoding is reported like a file that cannot be opened, and before the path is
    // touched.
    if (!png) throw openFailure();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw openFailure();
    out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    // Closing flushes the buffered bytes, so the stream is tested afterwards; a full disk may show
    // only at this point.
    out.close();
    if (!out) throw finishFailure();
}

char* frameName(char (&buffer)[32], int index) {
    // Index 7 gives "mask_0007.png"; the zero padding makes name order equal frame order. The
    // returned pointer is into the caller's buffer and lives only as long as that does.
    std::snprintf(buffer, sizeof buffer, "mask_%04d.png", index);
    return buffer;
}

}  // namespace

LocalAISelectionInput exportLocalAIPhotoSelection(const StudioProject& project, const Uuid& layerID, const LayerMask& mask,
                                                  const MediaAsset& asset, const std::filesystem::path& folder,
                                                  const dispatch::CancellationToken& token) {
    const std::filesystem::path made = makeExportFolder(folder, "사진 선택-");
    FolderGuard guard(made);
    token.throwIfCancelled();

    // An engine of its own, so that no cache of the window fills, with the renderers the
    // application's engines have: a graded or retouched layer renders as the user sees it.
    ImageEngine::Options engineOptions;
    engineOptions.services = ApplicationImageServices::make();
    const std::shared_ptr<ImageEngine> engine = ImageEngine::make(std::move(engineOptions));
    const imaging::Image source = engine->loadSource(asset, std::nullopt, std::nullopt, std::nullopt);
    const imaging::Image layer = engine->layerImage(project, layerID, kMaskSide, true, true, std::nullopt);
    const MaskEngine masks(engine->context().workingColorSpace());
    const imaging::Rect layerExtent = layer.extent();
    // The mask is evaluated against the edited layer, not the source picture, so anything in it
    // that depends on the image follows what the user sees.
    const imaging::Image coverage = masks.maskImage(mask, layer, std::nullopt, {}, layerExtent);

    const imaging::Rect e = coverage.extent();
    // An extent that is not finite becomes 0 and is refused by the next test, before any pixel
    // buffer is sized from it.
    const double w = std::isfinite(e.width) ? std::trunc(e.width) : 0, h = std::isfinite(e.height) ? std::trunc(e.height) : 0;
    if (w < 1 || h < 1 || std::max(w, h) > kLargestMaskSide) throw StudioError("마스크 크기가 올바르지 않습니다.");
    const std::vector<std::uint8_t> small = coverageBytes(engine->context(), coverage, imaging::Rect{e.x, e.y, w, h});
    // Levels 0 and 1 of 255 count as empty, so a trace of coverage does not pass as a selection.
    // Testing here also comes before the costly full-size files.
    if (std::none_of(small.begin(), small.end(), [](std::uint8_t v) { return v >= 2; }))
        throw StudioError("선택한 마스크 영역이 비어 있습니다.");
    token.throwIfCancelled();

    const imaging::Rect s = source.extent();
    imaging::ImageWriteOptions options;
    options.format = imaging::ImageFileFormat::png;
    options.colorSpace = imaging::ColorSpace::displayP3;
    options.bitsPerChannel = 8;
    imaging::writeImage(source, engine->context(), (made / "source.png").string(), options);

    // The mask stretched over the source picture, read back without colour conversion.
    const AffineTransform toSource = AffineTransform::translation(-e.x, -e.y)
                                         .then(AffineTransform::scale(s.width / w, s.height / h))
                                         .then(AffineTransform::translation(s.x, s.y));
    // Clamping repeats the edge pixels outwards, so that interpolation does not fade the mask
    // along the border; the crop then bounds the picture again.
    const imaging::Image scaled = coverage.clampedToExtent().transformed(toSource).cropped(s);
    // The same whole sizes serve the rendering, the PNG and the record, which keeps the three in
    // agreement.
    const int sw = int(std::trunc(s.width)), sh = int(std::trunc(s.height));
    std::vector<std::uint8_t> full = coverageBytes(engine->context(), scaled, imaging::Rect{s.x, s.y, double(sw), double(sh)});
    writeGreyPng(full, sw, sh, made / "mask.png", [] { return StudioError("마스크를 저장할 수 없습니다."); },
                 [] { return StudioError("마스크 저장에 실패했습니다."); });
    token.throwIfCancelled();

    LocalAISelectionInput input;
    input.inputURL = made / "source.png";
    input.maskURL = made / "mask.png";
    input.kind = MediaKind::image;
    input.width = sw;
    input.height = sh;
    // From here the folder belongs to the caller. Releasing it any earlier would leave a
    // half-written folder behind after a failure.
    guard.keep();
    return input;
}

double LocalAIVideoRange::maskTime(const TimelineClip& clip, int frame) const {
    // For a rate other than 0 this is sourceTime plus the clip's mask offset. With sourceIn 10,
    // rate 2, localOffset 1.5 and 12 fps, frame 6 gives 10 + 2 * (1.5 + 0.25) = 13.5.
    return clip.sourceIn + rate * (localOffset + (frame / fps) / rate) + clip.maskTimeOffset.value_or(0);
}

LocalAIVideoRange localAIVideoRange(const TimelineClip& clip, double playheadTime, double projectFrameRate) {
    LocalAIVideoRange r;
    // Whole rates only: 29.97 ends up as 12 and 10.5 as 10.
    r.fps = std::min(std::floor(projectFrameRate), 12.0);
    // Written as a negation so that NaN is caught as well as rates below 1.
    if (!(r.fps >= 1)) r.fps = 1;
    r.rate = clip.playbackRate.value_or(1);
    const double frame = projectFrameRate > 0 ? 1 / projectFrameRate : 0;
    // A playhead before the clip counts as its start, and one past the end stops a project frame
    // short of it: a 4 s clip at 30 fps allows at most about 3.967, which leaves something to
    // sample.
    r.localOffset = std::min(std::max(playheadTime - clip.start, 0.0), std::max(clip.duration - frame, 0.0));
    r.start = clip.sourceIn + r.localOffset * r.rate;
    // Clip seconds times the rate are source seconds, and the cap applies to the latter: 2 s left
    // at rate 2 are 4 s of source, cut to 3.
    r.duration = std::min((clip.duration - r.localOffset) * r.rate, 3.0);
    // The small subtraction absorbs floating-point error, so 24.0000001 gives 24 frames and not
    // 25. A partial last step still gets its frame, and there is at least one.
    r.frameCount = std::clamp(int(std::ceil(r.duration * r.fps - 0.000001)), 1, 36);
    return r;
}

std::pair<LocalAISelectionInput, std::filesystem::path> exportLocalAIVideoSelection(const LocalAIVideoExport& job,
                                                                                     const dispatch::CancellationToken& token) {
    VideoAutomaticMaskCancellation& cancellation = *job.cancellation;
    auto checkCancelled = [&] {
        // Either the caller's token or the job's own cancellation object stops the export, and
        // both end in the same exception.
        if (token.isCancelled() || cancellation.isCancelled()) throw dispatch::Cancelled();
    };
    // Checked before the folder is made, so a job cancelled early leaves the disk alone.
    checkCancelled();
    const std::filesystem::path made = makeExportFolder(job.folder, "영상 선택 ");
    FolderGuard guard(made);

    const imaging::ImageContext context;
    VideoAutomaticMaskEngine automatic(context.workingColorSpace());
    const MaskEngine masks(context.workingColorSpace());
    std::vector<MaskComponent> components;
    // Picks out the components that need a matte computed from every frame; a component without an
    // enabled flag counts as enabled. Other components are still evaluated, through the whole mask
    // further down.
    for (const MaskComponent& c : job.mask.components)
        if (c.isEnabled.value_or(true) && c.automaticVideo) components.push_back(c);
    // One id for all frames of the run, with a suffix that keeps it apart from the bare source id.
    const std::string cacheID = job.sourceID + "|local-ai-upright";
    checkCancelled();

    av::FrameReaderOptions options;
    options.appliesPreferredTrackTransform = true;
    options.maximumSize = kMaskSide;
    av::FrameReader reader(static_cast<const std::string&>(job.asset.path), options, [&] { return token.isCancelled() || cancellation.isCancelled(); });
    LocalAISelectionInput input;
    // The list is optional in the record and must exist before the loop appends to it.
    input.frameMaskURLs.emplace();
    const int count = job.range.frameCount;
    for (int i = 0; i < count; ++i) {
        av::VideoFrame frame;
        try {
            frame = reader.frameAt(av::MediaTime::fromSeconds(job.range.sourceTime(i), av::MediaTime::kPreferredTimescale));
        } catch (...) {
            // The reader may fail because it was told to stop, so a cancelled run is reported as
            // cancelled and not as a decoding error. Other errors go on unchanged.
            if (cancellation.isCancelled() || token.isCancelled()) throw dispatch::Cancelled();
            throw;
        }
        const imaging::Image picture = context.image(vision::rgbaBitmapOfFrame(frame.buffer));
        MaskEngine::AutomaticMattes mattes;
        // Mattes are keyed by component id, so a repeated id is segmented once per frame.
        for (const MaskComponent& c : components)
            if (!mattes.contains(c.id))
                mattes[c.id] = automatic.segmentationMask(picture, cacheID, c.automaticVideo->selection, c.automaticVideo->revision,
                                                          cancellation, job.range.sourceTime(i));
        const imaging::Rect extent = picture.extent();
        // Two clocks meet here: the picture and its mattes belong to the source time, while the
        // mask is evaluated at maskTime, which adds the clip's mask offset.
        const imaging::Image coverage = masks.maskImage(job.mask, picture, job.range.maskTime(job.clip, i), mattes, extent);
        const std::vector<std::uint8_t> grey = coverageBytes(context, coverage, extent);
        // Later frames may be empty, for instance when a subject leaves the picture. Here any
        // level above 0 counts as selected.
        if (i == 0 && std::none_of(grey.begin(), grey.end(), [](std::uint8_t v) { return v > 0; }))
            throw StudioError("선택된 마스크 영역이 비어 있습니다.");
        char name[32];
        const std::filesystem::path file = made / frameName(name, i);
        const auto cannotRender = [] { return SubjectMaskError(SubjectMaskError::Case::cannotRender); };
        writeGreyPng(grey, int(extent.width), int(extent.height), file, cannotRender, cannotRender);
        if (cancellation.isCancelled()) throw dispatch::Cancelled();
        input.frameMaskURLs->push_back(file);
        if (job.progress) job.progress(double(i + 1) / double(count));
        // The last frame leaves this to the identical check after the loop.
        if (i + 1 < count) checkCancelled();
    }
    checkCancelled();

    input.inputURL = static_cast<const std::string&>(job.asset.path);
    // Needs at least one frame, which the lower bound of 1 on the frame count in localAIVideoRange
    // provides.
    input.maskURL = input.frameMaskURLs->front();
    input.kind = MediaKind::video;
    input.videoStart = job.range.start;
    input.videoDuration = job.range.duration;
    input.videoFPS = job.range.fps;
    // The asset's own size; the mask pictures may be smaller because decoding is limited to
    // kMaskSide.
    input.width = int(job.asset.width);
    input.height = int(job.asset.height);
    input.maskStrategy = "evaluated_sequence";
    // The worker decodes the movie again: it must turn the samples into the colours shown here.
    const av::VideoTrackInfo& track = reader.track();
    // The matrix is settled from the track's tag and height together. Whatever is neither bt709
    // nor bt2020 is passed on as bt601.
    switch (av::shownMatrix(track.colorTags.matrix, track.height)) {
    case av::YCbCrMatrix::bt709: input.videoMatrix = "bt709"; break;
    case av::YCbCrMatrix::bt2020: input.videoMatrix = "bt2020"; break;
    default: input.videoMatrix = "bt601"; break;
    }
    // A range that is not marked as full is passed on as "tv".
    input.videoRange = track.colorTags.range == av::ColorRange::full ? "pc" : "tv";
    guard.keep();
    return {input, made};
}

}  // namespace kavri
