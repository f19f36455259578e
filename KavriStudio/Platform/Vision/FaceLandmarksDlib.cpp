/*
 * Finds faces with dlib's HOG detector and fits 68 landmarks to each, working on a grey copy of
 * the picture. detectFaces has fitFaces search the picture as it stands, then turned copies if
 * that gives no fit; fitFaces gets its boxes from searchUpright and maps accepted fits back to the
 * picture. The fits that are large enough become FaceObservations, with pupils refined on the grey
 * copy. The loaded model is shared between calls, so each search works on its own copy of the
 * detector.
 */
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Vision/VisionModuleParts.hpp"

namespace kavri::vision::detail {
namespace {

// Even-odd rule: an edge crossed by a ray from the point towards larger x flips the answer. The
// first condition passes just edges whose ends lie on different sides of y, so b.y - a.y is never
// zero there; an empty outline gives false.
bool insidePolygon(const std::vector<Point>& poly, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point &a = poly[i], &b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// The darkness-weighted centre of the pixels inside the eye outline (iris and pupil are the
// darkest part of an open eye); outlineCentre when nothing inside is darker than the rest.
Point darkestCentre(const dlib::array2d<unsigned char>& grey, const std::vector<Point>& eye, Point outlineCentre) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Point& p : eye) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    // Landmarks can lie outside the picture, so the scanned area is cut to it; if nothing is left,
    // the loops do not run and outlineCentre is returned.
    int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    int ix1 = std::min(int(grey.nc()) - 1, int(std::ceil(x1))), iy1 = std::min(int(grey.nr()) - 1, int(std::ceil(y1)));
    int brightest = 0;
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x)
            if (insidePolygon(eye, x + 0.5, y + 0.5)) brightest = std::max<int>(brightest, grey[y][x]);
    double sx = 0, sy = 0, sw = 0;
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            if (!insidePolygon(eye, x + 0.5, y + 0.5)) continue;
            // Squaring favours the darkest pixels: with a brightest value of 200, a pixel of 50
            // weighs 150² = 22500 and one of 180 just 400.
            double w = double(brightest - grey[y][x]);
            w *= w;
            sx += w * (x + 0.5), sy += w * (y + 0.5), sw += w;
        }
    if (sw <= 0) return outlineCentre;
    return {sx / sw, sy / sw};
}

}  // namespace

namespace {

struct DlibModel {
    std::mutex lock;  // dlib's detector keeps scratch state
    dlib::frontal_face_detector detector;
    dlib::shape_predictor predictor;
};

}  // namespace

namespace {

// One model per file for the whole process, read on first use.
std::shared_ptr<DlibModel> sharedModel(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<DlibModel>> models;
    // Held while the file is read, so a second caller for the same path waits and then finds the
    // slot filled.
    std::lock_guard<std::mutex> guard(lock);
    auto& slot = models[path];
    if (slot) return slot;
    auto model = std::make_shared<DlibModel>();
    model->detector = dlib::get_frontal_face_detector();
    try {
        dlib::deserialize(path) >> model->predictor;
    } catch (const std::exception&) {
        models.erase(path);
        throw StudioError("얼굴 인식 모델을 불러오지 못했습니다.");
    }
    slot = model;
    return slot;
}

dlib::array2d<unsigned char> greyOf(const imaging::Bitmap& bm) {
    dlib::array2d<unsigned char> g(bm.height, bm.width);
    for (int y = 0; y < bm.height; ++y) {
        const std::uint8_t* row = bm.row(y);
        for (int x = 0; x < bm.width; ++x) {
            if (bm.format == imaging::PixelFormat::gray8) g[y][x] = row[x];
            else {
                const std::uint8_t* p = row + 4 * x;
                // The weights add up to 1000 and the 500 rounds to nearest: pure red gives (76245
                // + 500) / 1000 = 76. Alpha is ignored. Whatever is not gray8 is read as four
                // bytes a pixel, so detectFaces has to refuse other formats first.
                g[y][x] = std::uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
            }
        }
    }
    return g;
}

}  // namespace

namespace {

using Grey = dlib::array2d<unsigned char>;

// Pictures up to this size are searched whole at twice their size; larger ones whole at their
// own size (large faces) and in overlapping tiles at twice their size (small faces).
constexpr long kUpsampleLimit = 1200;
constexpr long kTile = 800;
constexpr long kTileOverlap = 200;  // more than the largest face the whole-picture search can miss

struct Detection {
    dlib::drectangle box;  // in the searched picture
    double score = 0;
};

std::vector<Detection> detectScaled(dlib::frontal_face_detector& detector, const Grey& grey, const dlib::rectangle& area, bool twice) {
    Grey part(area.height(), area.width());
    for (long y = 0; y < part.nr(); ++y)
        for (long x = 0; x < part.nc(); ++x) part[y][x] = grey[area.top() + y][area.left() + x];
    std::vector<dlib::rect_detection> found;
    if (twice) {
        Grey larger(part.nr() * 2, part.nc() * 2);
        dlib::resize_image(part, larger, dlib::interpolate_bilinear());
        detector(larger, found);
    } else {
        detector(part, found);
    }
    double s = twice ? 0.5 : 1.0;
    std::vector<Detection> out;
    for (const dlib::rect_detection& d : found) {
        // Right and bottom name the last pixel inside, so 1 is added before scaling and taken off
        // after: at twice the size, 100 to 259 (160 pixels) becomes 50 to 129 (80 pixels). Adding
        // area's corner moves the box from the tile to the whole picture.
        dlib::drectangle r(d.rect.left() * s + area.left(), d.rect.top() * s + area.top(), (d.rect.right() + 1) * s + area.left() - 1,
                           (d.rect.bottom() + 1) * s + area.top() - 1);
        out.push_back({r, d.detection_confidence});
    }
    return out;
}

// Boxes sharing most of their area are one face: the higher score stays.
std::vector<Detection> withoutOverlaps(std::vector<Detection> all) {
    std::sort(all.begin(), all.end(), [](const Detection& a, const Detection& b) { return a.score > b.score; });
    std::vector<Detection> kept;
    for (const Detection& d : all) {
        bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const Detection& k) {
            double shared = (d.box.intersect(k.box)).area();
            // Measured against the smaller box, so a small box inside a large one is dropped or
            // kept as the same face, however little of the large one it covers.
            return shared > 0.4 * std::min(d.box.area(), k.box.area());
        });
        if (!overlaps) kept.push_back(d);
    }
    return kept;
}

std::vector<Detection> searchUpright(const dlib::frontal_face_detector& model, const Grey& grey) {
    long w = grey.nc(), h = grey.nr();
    dlib::frontal_face_detector detector = model;
    if (std::max(w, h) <= kUpsampleLimit) return detectScaled(detector, grey, dlib::rectangle(0, 0, w - 1, h - 1), true);
    std::vector<dlib::rectangle> tiles;
    long step = kTile - kTileOverlap;
    for (long y = 0; y < h; y += step) {
        for (long x = 0; x < w; x += step) {
            tiles.emplace_back(x, y, std::min(w, x + kTile) - 1, std::min(h, y + kTile) - 1);
            // Ends the row once a tile reaches the edge: at a width of 1500, tiles start at 0, 600
            // and 1200, the last one 300 wide.
            if (x + kTile >= w) break;
        }
        if (y + kTile >= h) break;
    }
    // One slot per tile and a last one for the whole picture: each task writes its own slot, so no
    // lock is needed and the order of results does not depend on thread timing.
    std::vector<std::vector<Detection>> found(tiles.size() + 1);
    found.back() = detectScaled(detector, grey, dlib::rectangle(0, 0, w - 1, h - 1), false);
    tbb::parallel_for(size_t(0), tiles.size(), [&](size_t i) {
        dlib::frontal_face_detector own = model;  // the detector keeps scratch state
        found[i] = detectScaled(own, grey, tiles[i], true);
    });
    std::vector<Detection> all;
    for (auto& f : found) all.insert(all.end(), f.begin(), f.end());
    return withoutOverlaps(std::move(all));
}

struct Fit {
    std::array<Point, 68> points;  // picture pixels
    Rect box;
    double score = 0;
};

// Searches grey (the picture, or a turned copy of it), fits the landmarks and keeps the fits that
// agree with their box; toPicture maps the searched picture's points back to the picture.
std::vector<Fit> fitFaces(DlibModel& model, const Grey& grey, const dlib::point_transform_affine& toPicture) {
    dlib::frontal_face_detector detector;
    {
        // Covers just the copy, so searches from several threads can run at once.
        std::lock_guard<std::mutex> guard(model.lock);
        detector = model.detector;
    }
    std::vector<Fit> fits;
    for (const Detection& d : searchUpright(detector, grey)) {
        dlib::rectangle r(long(std::lround(d.box.left())), long(std::lround(d.box.top())), long(std::lround(d.box.right())),
                          long(std::lround(d.box.bottom())));
        dlib::full_object_detection shape = model.predictor(grey, r);
        if (shape.num_parts() != 68) continue;
        std::array<Point, 68> pts;
        for (unsigned long i = 0; i < 68; ++i) pts[i] = {shape.part(i).x() + 0.5, shape.part(i).y() + 0.5};
        // Tested before the points are mapped back, while the face is still upright in the
        // searched copy: in picture coordinates a face turned by 60° would fail the 35° limit on
        // roll.
        if (!landmarksAgreeWithBox(pts, Rect{d.box.left(), d.box.top(), d.box.width(), d.box.height()})) continue;
        Fit f;
        for (unsigned long i = 0; i < 68; ++i) {
            dlib::dpoint q = toPicture(dlib::dpoint(pts[i].x, pts[i].y));
            f.points[i] = {q.x(), q.y()};
        }
        dlib::dpoint c = toPicture(dlib::dpoint((d.box.left() + d.box.right() + 1) / 2, (d.box.top() + d.box.bottom() + 1) / 2));
        // Just the centre is mapped; the box keeps its size and stays level, even for a face found
        // in a turned copy.
        f.box = Rect{c.x() - d.box.width() / 2, c.y() - d.box.height() / 2, d.box.width(), d.box.height()};
        f.score = d.score;
        fits.push_back(f);
    }
    return fits;
}

}  // namespace

std::vector<FaceObservation> detectFaces(const std::string& modelPath, const imaging::Bitmap& picture, const FaceDetectionOptions& options) {
    // Comes before the model is loaded, so an empty picture gives an empty result even when the
    // model can't be read.
    if (picture.width <= 0 || picture.height <= 0) return {};
    if (picture.format != imaging::PixelFormat::rgba8 && picture.format != imaging::PixelFormat::gray8)
        throw StudioError("얼굴을 찾을 수 없는 사진 형식입니다.");
    std::shared_ptr<DlibModel> model = sharedModel(modelPath);
    Grey grey = greyOf(picture);
    std::vector<Fit> fits = fitFaces(*model, grey, dlib::point_transform_affine());
    // The detector finds faces within about 30° of upright: turned copies find the rest.
    if (fits.empty()) {
        for (double degrees : {30.0, -30.0, 60.0, -60.0}) {
            Grey turned;
            dlib::point_transform_affine toTurned = dlib::rotate_image(grey, turned, degrees * M_PI / 180, dlib::interpolate_bilinear());
            // rotate_image returns the map from the picture to the turned copy; fitFaces needs the
            // opposite direction, hence the inverse.
            for (const Fit& f : fitFaces(*model, turned, dlib::inv(toTurned))) {
                // A face may turn up at more than one angle. The first find stays, whatever the
                // scores: with widths of 100 and 80, centres less than 40 pixels apart count as
                // one face.
                bool seen = std::any_of(fits.begin(), fits.end(), [&](const Fit& k) {
                    double dx = (k.box.x + k.box.width / 2) - (f.box.x + f.box.width / 2), dy = (k.box.y + k.box.height / 2) - (f.box.y + f.box.height / 2);
                    return std::hypot(dx, dy) < 0.5 * std::min(k.box.width, f.box.width);
                });
                if (!seen) fits.push_back(f);
            }
        }
    }
    std::vector<FaceObservation> faces;
    for (const Fit& fit : fits) {
        Rect box = fit.box.intersection(Rect{0, 0, double(picture.width), double(picture.height)});
        if (box.width < options.minimumWidthFraction * picture.width || box.height < options.minimumHeightFraction * picture.height)
            continue;
        FaceObservation face = faceFrom68Points(fit.points, box);
        face.confidence = 1.0 / (1.0 + std::exp(-4.0 * fit.score));
        // Roll was computed from the outline centres and keeps that value when the pupils move.
        face.landmarks.leftPupil = darkestCentre(grey, face.landmarks.leftEye, face.landmarks.leftPupil);
        face.landmarks.rightPupil = darkestCentre(grey, face.landmarks.rightEye, face.landmarks.rightPupil);
        faces.push_back(std::move(face));
    }
    // Largest face first, by the area of the box after clipping to the picture.
    std::sort(faces.begin(), faces.end(), [](const FaceObservation& a, const FaceObservation& b) {
        return a.boundingBox.width * a.boundingBox.height > b.boundingBox.width * b.boundingBox.height;
    });
    return faces;
}

}  // namespace kavri::vision::detail
