/*
 * Makes a greyscale PNG mask of one region of a person, such as skin or lips. ownFacePartMask fits
 * the picture into a square, asks an OwnFacePartsModel for a class number per pixel, keeps the
 * classes of the region and scales the result to the mask size. Three models can answer: a trained
 * network, or one of two that mark the person as class 1 and draw the face parts over it, from
 * mesh points or from landmarks. OwnAIEngine picks among them by the model files present, and
 * keeps its choice once it is made.
 */
#include "LocalAI/OwnFaceParts.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnFaceMesh.hpp"
#include "LocalAI/OwnImageResampling.hpp"
#include "LocalAI/OwnPersonSegmentation.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"

namespace kavri {

namespace {

constexpr int kSide = kOwnFacePartsSide;
constexpr int kMaximumMaskSide = 2048;

// The whole number nearest to v, halves to even.
int nearest(double v) { return int(std::nearbyint(v)); }

// Marked noreturn so that callers can go on to use what they have just tested without an else
// branch.
[[noreturn]] void invalidModel() { throw OwnAIError(OwnAIError::Case::invalidModel); }


// Callers pass lists with at least one point; an empty one has no mean.
Point mean(const std::vector<Point>& points) {
    Point m;
    for (const Point& p : points) m.x += p.x / double(points.size()), m.y += p.y / double(points.size());
    return m;
}

Point plus(Point p, Point d, double k) { return {p.x + d.x * k, p.y + d.y * k}; }

// Sets `classID` at every position of the grid whose pixel centre lies inside the outline
// (even-odd rule).
void fillOutline(std::vector<int>& classes, int side, const std::vector<Point>& outline, int classID) {
    // Fewer than three points enclose nothing. This also covers lips a face search did not report,
    // which drawFaces passes on without testing.
    if (outline.size() < 3) return;
    std::vector<double> crossings;
    for (int y = 0; y < side; ++y) {
        const double cy = y + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const Point a = outline[i], b = outline[(i + 1) % outline.size()];
            // Counting one end as inside and the other not makes a corner that lies exactly on the
            // row count once, so crossings come in pairs. Level edges are skipped as well, which
            // keeps b.y − a.y below from being 0.
            if ((a.y <= cy) == (b.y <= cy)) continue;
            crossings.push_back(a.x + (cy - a.y) / (b.y - a.y) * (b.x - a.x));
        }
        std::sort(crossings.begin(), crossings.end());
        // Between the first and second crossing is inside, between the second and third outside,
        // and so on; hence the sorting and the step of 2.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Crossings at 2.0 and 5.0 fill pixels 2 to 4, whose centres are 2.5 to 4.5. A centre
            // exactly on the left crossing is filled and one on the right is not, so outlines that
            // share an edge do not both claim it.
            const int x0 = std::max(0, int(std::ceil(crossings[i] - 0.5)));
            const int x1 = std::min(side - 1, int(std::ceil(crossings[i + 1] - 0.5)) - 1);
            for (int x = x0; x <= x1; ++x) classes[std::size_t(y) * side + x] = classID;
        }
    }
}

// A brow as a band under its landmarks, which trace its upper edge.
std::vector<Point> browBand(const std::vector<Point>& brow, Point up, double thickness) {
    // The upper edge goes forwards and the lower one backwards, so the outline runs round the band
    // without crossing itself. With a thickness of 10 the band reaches 1.5 above the landmarks and
    // 8.5 below.
    std::vector<Point> band;
    for (const Point& p : brow) band.push_back(plus(p, up, 0.15 * thickness));
    for (auto it = brow.rbegin(); it != brow.rend(); ++it) band.push_back(plus(*it, up, -0.85 * thickness));
    return band;
}

// Declared ahead because widenedEye calls it before its definition.
std::vector<Point> widened(const std::vector<Point>& outline, std::size_t corner, double alongScale, double acrossScale);

std::vector<Point> widenedEye(const std::vector<Point>& eye, std::size_t corner) { return widened(eye, corner, 1.3, 1.6); }

// The eye outline traces the lid opening, a few pixels high in the model's view: widened about
// its centre so that the whole visible eye, lashes included, is selected. `corner` is the index
// of the outline point opposite point 0 (3 of the 6 landmarks, 8 of the 16 mesh points).
std::vector<Point> widened(const std::vector<Point>& eye, std::size_t corner, double alongScale, double acrossScale) {
    const Point c = mean(eye);
    // Along the line from corner to corner and across it.
    const double dx = eye[corner].x - eye[0].x, dy = eye[corner].y - eye[0].y, length = std::hypot(dx, dy);
    // Corners that coincide give no direction, and dividing by the length would fail; the outline
    // is then left as it is.
    if (!(length > 0)) return eye;
    const Point along{dx / length, dy / length}, across{-along.y, along.x};
    std::vector<Point> out;
    for (const Point& p : eye) {
        const Point d{p.x - c.x, p.y - c.y};
        // Splits the distance from the centre into a part along the eye and one across it, so a
        // tilted eye is widened in its own direction. With the eye's factors a point 10 along and
        // 2 across moves to 13 and 3.2.
        const double a = (d.x * along.x + d.y * along.y) * alongScale, b = (d.x * across.x + d.y * across.y) * acrossScale;
        out.push_back({c.x + along.x * a + across.x * b, c.y + along.y * a + across.y * b});
    }
    return out;
}

}  // namespace

const char* ownAIRegionName(OwnAIRegion region) {
    switch (region) {
        case OwnAIRegion::person: return "인물";
        case OwnAIRegion::skin: return "얼굴 피부";
        case OwnAIRegion::brows: return "눈썹";
        case OwnAIRegion::eyes: return "눈";
        case OwnAIRegion::lips: return "입술";
    }
    return "";
}

bool ownAIRegionContains(OwnAIRegion region, int classID) {
    switch (region) {
        // The parts are drawn over class 1, so a person is all of 1 to 8; class 1 alone would
        // leave a hole where the face is.
        case OwnAIRegion::person: return classID >= 1 && classID <= 8;
        case OwnAIRegion::skin: return classID == 2;
        case OwnAIRegion::brows: return classID == 3 || classID == 4;
        case OwnAIRegion::eyes: return classID == 5 || classID == 6;
        // Class 8, the inside of the mouth, is drawn over the lips and so is cut out of them.
        case OwnAIRegion::lips: return classID == 7;
    }
    return false;
}

// The longer side fills the square and the other is centred: 1000 × 500 becomes 320 × 160 with 80
// rows above. A very thin picture still keeps one pixel across.
OwnFacePartsFit ownFacePartsFit(int width, int height) {
    const double longer = std::max(width, height);
    OwnFacePartsFit fit;
    fit.width = std::max(1, nearest(kSide / longer * width));
    fit.height = std::max(1, nearest(kSide / longer * height));
    fit.xOffset = (kSide - fit.width) / 2;
    fit.yOffset = (kSide - fit.height) / 2;
    return fit;
}

vision::Tensor ownFacePartsInput(const std::vector<std::uint8_t>& fittedRGB, const OwnFacePartsFit& fit) {
    const std::size_t plane = std::size_t(kSide) * kSide;
    std::vector<float> values(3 * plane);
    for (int y = 0; y < kSide; ++y) {
        // Rows and columns outside the fitted picture repeat its nearest edge pixel instead of
        // being black. For a 320 × 160 fit, rows 0 to 79 copy row 0 and rows 240 to 319 copy row
        // 159.
        const int sy = std::clamp(y - fit.yOffset, 0, fit.height - 1);
        for (int x = 0; x < kSide; ++x) {
            const int sx = std::clamp(x - fit.xOffset, 0, fit.width - 1);
            const std::uint8_t* px = &fittedRGB[(std::size_t(sy) * fit.width + sx) * 3];
            for (std::size_t c = 0; c < 3; ++c) values[c * plane + std::size_t(y) * kSide + x] = float(px[c]) / 255.0f;
        }
    }
    return makeOwnMultiArray(std::move(values), {1, 3, kSide, kSide});
}

OwnFacePartMaskSize ownFacePartMaskSize(int width, int height, int maxDimension) {
    // A request outside 1 to 2048 is brought into that range.
    const double limit = std::clamp(maxDimension, 1, kMaximumMaskSide);
    // Capped at 1, so the mask is not made larger than the picture. A 4000 × 3000 picture gives
    // 1000 × 750 for a request of 1000, and 2048 × 1536 for one of 5000.
    const double f = std::min(limit / double(std::max(width, height)), 1.0);
    return {std::max(1, nearest(f * width)), std::max(1, nearest(f * height))};
}

std::vector<std::uint8_t> ownFacePartMask(const imaging::Bitmap& picture, OwnAIRegion region, int maxDimension,
                                          const std::function<OwnFacePartsModel&()>& loadModel,
                                          const dispatch::CancellationToken& cancellation) {
    cancellation.throwIfCancelled();
    const OwnRGBA8 rgba = ownReadRGBA8(picture);
    const int w = rgba.width, h = rgba.height;
    const OwnFacePartsFit fit = ownFacePartsFit(w, h);
    const std::vector<std::uint8_t> fitted =
        OwnImageResampling::resampleBytes(ownDropAlpha(rgba.bytes, w, h), w, h, 3, fit.width, fit.height,
                                          OwnImageResampling::Filter::triangle);
    vision::Tensor input = ownFacePartsInput(fitted, fit);
    // Loaded this late so that a request already cancelled at the start does not load a model.
    OwnFacePartsModel& model = loadModel();
    std::map<std::string, vision::Tensor> outputs = model.predict({{kOwnFacePartsInput, std::move(input)}}, cancellation);
    cancellation.throwIfCancelled();

    auto found = outputs.find(kOwnFacePartsOutput);
    if (found == outputs.end()) invalidModel();
    const vision::Tensor& ids = found->second;
    // Shape and count are both tested, because the loop below indexes the values with no test of
    // its own.
    if (ids.shape != std::vector<int>{1, kSide, kSide} || ids.values.size() != std::size_t(kSide) * kSide) invalidModel();
    std::vector<float> mask(std::size_t(fit.width) * fit.height);
    for (int y = 0; y < fit.height; ++y)
        for (int x = 0; x < fit.width; ++x) {
            // Reads the fitted part alone; classes in the repeated edges around it are not looked
            // at.
            const float v = ids.values[std::size_t(y + fit.yOffset) * kSide + (x + fit.xOffset)];
            // Must come before lround, whose result for NaN or infinity is unspecified.
            if (!std::isfinite(v)) invalidModel();
            const long id = std::lround(v);
            if (id < 0 || id >= kOwnFacePartsClassCount) invalidModel();
            // The choice is made before scaling because class numbers cannot be blended: halfway
            // between skin 2 and eye 6 would be 4, a brow. Blending 0 and 1 gives soft edges
            // instead.
            mask[std::size_t(y) * fit.width + x] = ownAIRegionContains(region, int(id)) ? 1.0f : 0.0f;
        }

    const OwnFacePartMaskSize size = ownFacePartMaskSize(w, h, maxDimension);
    const std::vector<float> soft = OwnImageResampling::resampleFloats(mask, fit.width, fit.height, size.width, size.height);
    std::vector<std::uint8_t> grey(soft.size());
    // Rounds to the nearest byte, so 0.5 becomes 128, and limits the result before the cast.
    for (std::size_t i = 0; i < soft.size(); ++i)
        grey[i] = std::uint8_t(std::clamp(std::floor(double(soft[i]) * 255.0 + 0.5), 0.0, 255.0));
    auto png = imaging::encodeGreyscalePng(grey.data(), size.width, size.height);
    if (!png) throw OwnAIError(OwnAIError::Case::encoding);
    return std::move(*png);
}

namespace {

// The model's 320 × 320 view back as a picture; invalidModel when the input is not that view.
OwnRGBA8 viewOfInput(const std::map<std::string, vision::Tensor>& inputs) {
    auto found = inputs.find(kOwnFacePartsInput);
    if (found == inputs.end() || found->second.shape != std::vector<int>{1, 3, kSide, kSide}) invalidModel();
    const std::vector<float>& planes = found->second.values;
    const std::size_t plane = std::size_t(kSide) * kSide;
    if (planes.size() != 3 * plane) invalidModel();
    // Filled with 255 so that alpha is already opaque; the loop writes the three colours over it.
    OwnRGBA8 picture{kSide, kSide, std::vector<std::uint8_t>(plane * 4, 255)};
    // Undoes ownFacePartsInput, back from planes of 0…1 to interleaved bytes; the rounding
    // restores each byte exactly.
    for (std::size_t i = 0; i < plane; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            picture.bytes[i * 4 + c] = std::uint8_t(std::clamp(std::lround(planes[c * plane + i] * 255.0f), 0L, 255L));
    return picture;
}

// Class 1 wherever the segmentation network sees a person, 0 elsewhere.
std::vector<int> personClasses(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation) {
    const OwnPersonMask people = ownPersonMask(engine, picture, cancellation);
    // The classes take the mask's length, while the drawing that follows indexes them as kSide ×
    // kSide, so the mask has to have the size of the picture given.
    std::vector<int> classes(people.values.size(), 0);
    for (std::size_t i = 0; i < classes.size(); ++i)
        if (people.values[i] >= 0.5f) classes[i] = 1;
    cancellation.throwIfCancelled();
    return classes;
}

// Class numbers as floats under the output name and shape that ownFacePartMask tests, so drawn
// answers are read just like a trained network's.
std::map<std::string, vision::Tensor> classAnswer(const std::vector<int>& classes) {
    return {{kOwnFacePartsOutput, vision::Tensor{{1, kSide, kSide}, std::vector<float>(classes.begin(), classes.end())}}};
}

}  // namespace

std::map<std::string, vision::Tensor> OwnLandmarkFaceParts::predict(const std::map<std::string, vision::Tensor>& inputs,
                                                                    const dispatch::CancellationToken& cancellation) {
    const OwnRGBA8 picture = viewOfInput(inputs);
    // The person comes first, since the parts are painted over it.
    std::vector<int> classes = personClasses(engine_, picture, cancellation);
    imaging::Bitmap bitmap{kSide, kSide, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB, true, picture.bytes};
    drawFaces(classes, kSide, faces_.detectFaces(bitmap));
    cancellation.throwIfCancelled();
    return classAnswer(classes);
}

std::map<std::string, vision::Tensor> OwnMeshFaceParts::predict(const std::map<std::string, vision::Tensor>& inputs,
                                                                const dispatch::CancellationToken& cancellation) {
    const OwnRGBA8 picture = viewOfInput(inputs);
    std::vector<int> classes = personClasses(engine_, picture, cancellation);
    // The faces are searched in the model's square view, not in the full picture, so the points
    // are already in the grid's pixels.
    drawFaces(classes, kSide, ownFaceMeshes(engine_, picture, cancellation));
    cancellation.throwIfCancelled();
    return classAnswer(classes);
}

// Each fill overwrites what is there, so the order goes from large to small: skin, brows, eyes,
// lips, then the mouth's inside. Filling the skin later would wipe out the other parts.
void OwnMeshFaceParts::drawFaces(std::vector<int>& classes, int side, const std::vector<std::vector<Point>>& meshes) {
    namespace outline = OwnFaceMeshOutline;
    for (const std::vector<Point>& mesh : meshes) {
        // The outline lists hold indices up to 466 and are looked up unchecked, so a mesh of
        // another size is skipped.
        if (mesh.size() != std::size_t(kOwnFaceMeshPoints)) continue;
        auto points = [&](const std::vector<int>& indices) {
            std::vector<Point> out;
            for (int i : indices) out.push_back(mesh[std::size_t(i)]);
            return out;
        };
        fillOutline(classes, side, points(outline::faceOval), 2);
        // The mesh's brow outline hugs the hairs' middle: thickened, and its lower edge (the
        // outline's first five points) lowered a quarter of the way to the eye, so that the whole
        // brow is selected.
        auto brow = [&](const std::vector<int>& browIndices, const std::vector<int>& eyeIndices) {
            std::vector<Point> band = widened(points(browIndices), 5, 1.1, 1.8);
            const Point eye = mean(points(eyeIndices));
            // A lower-edge point at height 40 with the eye's middle at 60 moves to 45, and
            // sideways by the same share.
            for (std::size_t i = 0; i < 5 && i < band.size(); ++i)
                band[i] = plus(band[i], {eye.x - band[i].x, eye.y - band[i].y}, 0.25);
            return band;
        };
        fillOutline(classes, side, brow(outline::leftBrow, outline::leftEye), 3);
        fillOutline(classes, side, brow(outline::rightBrow, outline::rightEye), 4);
        fillOutline(classes, side, widenedEye(points(outline::leftEye), 8), 5);
        fillOutline(classes, side, widenedEye(points(outline::rightEye), 8), 6);
        fillOutline(classes, side, points(outline::outerLips), 7);
        fillOutline(classes, side, points(outline::innerLips), 8);
    }
}

// Draws the same classes in the same order as the mesh version, but has to estimate the forehead
// and the brows' thickness from distances in the face.
void OwnLandmarkFaceParts::drawFaces(std::vector<int>& classes, int side, const std::vector<vision::FaceObservation>& faces) {
    for (const vision::FaceObservation& face : faces) {
        const vision::FaceLandmarks& l = face.landmarks;
        // Guards the lookups below: contour point 8, eye point 3 inside widened, and the mean of
        // the brows. A face lacking one of these is left as plain person.
        if (l.faceContour.size() < 9 || l.leftEyebrow.empty() || l.rightEyebrow.empty() || l.leftEye.size() < 4 || l.rightEye.size() < 4)
            continue;
        std::vector<Point> brows = l.leftEyebrow;
        brows.insert(brows.end(), l.rightEyebrow.begin(), l.rightEyebrow.end());
        const Point chin = l.faceContour[8], browMiddle = mean(brows);
        const double faceLength = std::hypot(browMiddle.x - chin.x, browMiddle.y - chin.y);
        if (!(faceLength > 0)) continue;
        // A unit vector from the chin to the brows, so that "up" follows a tilted head instead of
        // the picture's rows.
        const Point up{(browMiddle.x - chin.x) / faceLength, (browMiddle.y - chin.y) / faceLength};
        std::vector<Point> eyes = l.leftEye;
        eyes.insert(eyes.end(), l.rightEye.begin(), l.rightEye.end());
        const Point eyeMiddle = mean(eyes);
        // Sets the brows' thickness, which thus grows with the face: 20 pixels give a band of 11,
        // with 1.65 above the landmarks and 9.35 below.
        const double browToEye = std::hypot(browMiddle.x - eyeMiddle.x, browMiddle.y - eyeMiddle.y);

        // The skin: the jaw line, closed over the brows lifted by a third of the brow-to-chin
        // length (most of the forehead, short of a typical hairline).
        std::vector<Point> skin = l.faceContour;
        // The brows are added backwards so that the outline runs on from the end of the jaw line
        // rather than crossing itself. This relies on both being listed in the same direction
        // across the face.
        for (auto it = brows.rbegin(); it != brows.rend(); ++it) skin.push_back(plus(*it, up, 0.3 * faceLength));
        fillOutline(classes, side, skin, 2);
        fillOutline(classes, side, browBand(l.leftEyebrow, up, 0.55 * browToEye), 3);
        fillOutline(classes, side, browBand(l.rightEyebrow, up, 0.55 * browToEye), 4);
        fillOutline(classes, side, widenedEye(l.leftEye, 3), 5);
        fillOutline(classes, side, widenedEye(l.rightEye, 3), 6);
        fillOutline(classes, side, l.outerLips, 7);
        fillOutline(classes, side, l.innerLips, 8);
    }
}

namespace {

// A trained face-parts network named by the manifest.
class OwnNetworkFaceParts : public OwnFacePartsModel {
public:
    explicit OwnNetworkFaceParts(OwnAIEngine& engine) : engine_(engine) {}
    std::map<std::string, vision::Tensor> predict(const std::map<std::string, vision::Tensor>& inputs,
                                                  const dispatch::CancellationToken& cancellation) override {
        // The answer is passed on as it is; ownFacePartMask tests its shape and class numbers.
        return engine_.predict(OwnAIEngine::kFacePartsModel, inputs, {kOwnFacePartsOutput}, cancellation);
    }

private:
    // A plain reference, because the engine itself holds this object in faceParts_; an owning
    // pointer back would keep both alive for good.
    OwnAIEngine& engine_;
};

// The landmark model is read once per process, on the first face search.
vision::DlibFaceLandmarkProvider& landmarkProvider() {
    // Built on first use and shared by all engines of the process; the language makes this first
    // use happen once even with several threads.
    static vision::DlibFaceLandmarkProvider provider;
    return provider;
}

// A manifest that fails with ModelError counts as none, so callers go on to the other sources;
// other exceptions pass through.
std::optional<vision::ModelManifest> readManifest(const std::filesystem::path& folder) {
    try {
        return vision::ModelManifest::read(folder / "manifest.json");
    } catch (const vision::ModelError&) {
        return std::nullopt;
    }
}

}  // namespace

bool OwnAIEngine::hasFacePartsModel() const {
    const std::optional<vision::ModelManifest> manifest = readManifest(resourceDirectory_);
    if (!manifest) return false;
    // Once the manifest names a face-parts network, that file alone decides. A damaged one gives
    // false rather than a fall back to mesh or landmarks, in line with facePartsSource, which goes
    // by the entry alone.
    if (manifest->entry(kFacePartsModel)) return hasIntactModel(kFacePartsModel);
    // Both drawing models start from the person mask, so without the person models neither can
    // work.
    if (!hasPersonModels()) return false;
    if (facePartsSource() == FacePartsSource::faceMesh) return true;
    return landmarkProvider().isModelAvailable();
}

std::vector<OwnAIEngine::ModelShortfall> OwnAIEngine::facePartsShortfalls() const {
    const std::optional<vision::ModelManifest> manifest = readManifest(resourceDirectory_);
    if (manifest && manifest->entry(kFacePartsModel)) {
        const auto problem = vision::NeuralNetwork::fileProblem(resourceDirectory_, kFacePartsModel);
        if (!problem) return {};
        // The flag tells a file that is present but invalid (true) from other problems (false).
        return {{kFacePartsModel, *problem == vision::ModelError::Kind::invalid}};
    }
    std::vector<ModelShortfall> lacking = personModelShortfalls();
    // One working way to find the face parts is enough, so only person models can still be lacking
    // here.
    if (facePartsSource() == FacePartsSource::faceMesh || landmarkProvider().isModelAvailable()) return lacking;
    // Neither way works: lists what is wrong with the two mesh networks and then the landmark
    // model, although either way alone would do.
    for (const char* name : {kFaceDetectionModel, kFaceMeshModel})
        if (const auto problem = vision::NeuralNetwork::fileProblem(resourceDirectory_, name))
            lacking.push_back({name, *problem == vision::ModelError::Kind::invalid});
    lacking.push_back({kLandmarkModel, false});
    return lacking;
}

// The order of preference is network, mesh, landmarks. The manifest is read anew on each call, so
// the answer follows the folder until facePartsModel has stored a model.
OwnAIEngine::FacePartsSource OwnAIEngine::facePartsSource() const {
    const std::optional<vision::ModelManifest> manifest = readManifest(resourceDirectory_);
    if (manifest && manifest->entry(kFacePartsModel)) return FacePartsSource::network;
    // The mesh draws the parts only while both its networks are the files the manifest names;
    // otherwise the dlib landmarks stand in.
    if (manifest && manifest->entry(kFaceMeshModel) && hasIntactModel(kFaceDetectionModel) && hasIntactModel(kFaceMeshModel))
        return FacePartsSource::faceMesh;
    return FacePartsSource::landmarks;
}

OwnFacePartsModel& OwnAIEngine::facePartsModel(const dispatch::CancellationToken& cancellation) {
    // The first choice that succeeds is kept, and files added later do not change it.
    if (faceParts_) return *faceParts_;
    const FacePartsSource source = facePartsSource();
    if (source == FacePartsSource::network) {
        // The results of these model calls are not used. They run before faceParts_ is set, so if
        // one throws nothing is stored and the next request chooses again.
        model(kFacePartsModel, cancellation);
        faceParts_ = std::make_shared<OwnNetworkFaceParts>(*this);
    } else if (source == FacePartsSource::faceMesh) {
        model(kSegmentationModel, cancellation);
        model(kPeopleDetectionModel, cancellation);
        model(kFaceDetectionModel, cancellation);
        model(kFaceMeshModel, cancellation);
        faceParts_ = std::make_shared<OwnMeshFaceParts>(*this);
    } else {
        model(kSegmentationModel, cancellation);
        model(kPeopleDetectionModel, cancellation);
        // The landmark file is not among the engine's own networks, so it is tested separately,
        // before a model that needs it is stored.
        if (!landmarkProvider().isModelAvailable()) throw OwnAIError(OwnAIError::Case::missingModels);
        faceParts_ = std::make_shared<OwnLandmarkFaceParts>(*this, landmarkProvider());
    }
    return *faceParts_;
}

std::vector<std::uint8_t> OwnAIEngine::facePartMask(const imaging::Bitmap& picture, OwnAIRegion region, int maxDimension,
                                                    const dispatch::CancellationToken& cancellation) {
    // Held for the whole request, so requests run one after another and two of them cannot both
    // fill faceParts_.
    std::lock_guard lock(facePartsRequest_);
    // The choice of model is wrapped in a function so that it happens under this lock but after
    // the picture has been prepared.
    return ownFacePartMask(picture, region, maxDimension, [&]() -> OwnFacePartsModel& { return facePartsModel(cancellation); },
                           cancellation);
}

}  // namespace kavri
