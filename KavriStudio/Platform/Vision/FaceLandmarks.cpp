#include "Platform/Vision/FaceLandmarks.hpp"

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "Platform/Foundation/Errors.hpp"

namespace kavri::vision {
namespace {

std::vector<Point> range(const std::array<Point, 68>& p, int from, int to) {
    return std::vector<Point>(p.begin() + from, p.begin() + to + 1);
}

Point centre(const std::vector<Point>& pts) {
    Point c;
    for (const Point& p : pts) c.x += p.x, c.y += p.y;
    if (!pts.empty()) c.x /= double(pts.size()), c.y /= double(pts.size());
    return c;
}

bool insidePolygon(const std::vector<Point>& poly, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point &a = poly[i], &b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// The darkness-weighted centre of the pixels inside the eye outline (iris and pupil are the
// darkest part of an open eye); the outline's centre when nothing inside is darker than the rest.
Point darkestCentre(const dlib::array2d<unsigned char>& grey, const std::vector<Point>& eye) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Point& p : eye) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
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
            double w = double(brightest - grey[y][x]);
            w *= w;
            sx += w * (x + 0.5), sy += w * (y + 0.5), sw += w;
        }
    if (sw <= 0) return centre(eye);
    return {sx / sw, sy / sw};
}

}  // namespace

double estimateRoll(Point l, Point r) { return std::atan2(r.y - l.y, r.x - l.x); }

double estimateYaw(Point jawLeft, Point jawRight, Point noseTip) {
    double dx = jawRight.x - jawLeft.x, dy = jawRight.y - jawLeft.y, len = std::hypot(dx, dy);
    if (len <= 0) return 0;
    Point mid{(jawLeft.x + jawRight.x) / 2, (jawLeft.y + jawRight.y) / 2};
    double along = ((noseTip.x - mid.x) * dx + (noseTip.y - mid.y) * dy) / len;
    return std::asin(std::clamp(along / (len / 2), -1.0, 1.0));
}

bool landmarksAgreeWithBox(const std::array<Point, 68>& p, const Rect& box) {
    auto mean = [&](int from, int to) {
        Point c;
        for (int i = from; i <= to; ++i) c.x += p[i].x, c.y += p[i].y;
        return Point{c.x / (to - from + 1), c.y / (to - from + 1)};
    };
    double bw = box.width, bh = box.height;
    auto u = [&](Point q) { return (q.x - box.x) / bw; };
    auto v = [&](Point q) { return (q.y - box.y) / bh; };
    Point left = mean(36, 41), right = mean(42, 47), mouth = mean(48, 59), nose = p[30];
    double eyeDistance = std::hypot(right.x - left.x, right.y - left.y) / bw;
    double roll = std::abs(estimateRoll(left, right));
    bool eyesInside = u(left) > 0 && u(right) < 1 && v(left) > 0 && v(right) > 0 && v(left) < 0.6 && v(right) < 0.6;
    bool order = std::max(v(left), v(right)) < v(nose) && v(nose) < v(mouth) && v(mouth) < 1.15;
    return u(left) < u(right) && eyeDistance > 0.2 && eyeDistance < 0.75 && roll < 35 * M_PI / 180 && eyesInside && order;
}

FaceObservation faceFrom68Points(const std::array<Point, 68>& p, const Rect& box) {
    FaceObservation f;
    f.boundingBox = box;
    FaceLandmarks& l = f.landmarks;
    l.faceContour = range(p, 0, 16);
    l.leftEyebrow = range(p, 17, 21);
    l.rightEyebrow = range(p, 22, 26);
    l.noseCrest = range(p, 27, 30);
    l.nose = {p[27], p[31], p[32], p[33], p[34], p[35]};
    l.leftEye = range(p, 36, 41);
    l.rightEye = range(p, 42, 47);
    l.outerLips = range(p, 48, 59);
    l.innerLips = range(p, 60, 67);
    l.medianLine = {p[27], p[28], p[29], p[30], p[33], p[51], p[62], p[66], p[57], p[8]};
    l.leftPupil = centre(l.leftEye);
    l.rightPupil = centre(l.rightEye);
    f.roll = estimateRoll(l.leftPupil, l.rightPupil);
    f.yaw = estimateYaw(p[0], p[16], p[30]);
    return f;
}

namespace {

struct DlibModel {
    std::mutex lock;  // dlib's detector keeps scratch state
    dlib::frontal_face_detector detector;
    dlib::shape_predictor predictor;
};

}  // namespace

DlibFaceLandmarkProvider::DlibFaceLandmarkProvider(std::string modelPath) : modelPath_(std::move(modelPath)) {}
DlibFaceLandmarkProvider::~DlibFaceLandmarkProvider() = default;

bool DlibFaceLandmarkProvider::isModelAvailable() const {
    std::error_code ec;
    return std::filesystem::is_regular_file(modelPath_, ec);
}

namespace {

// One model per file for the whole process, read on first use.
std::shared_ptr<DlibModel> sharedModel(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<DlibModel>> models;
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
            if (x + kTile >= w) break;
        }
        if (y + kTile >= h) break;
    }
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
        if (!landmarksAgreeWithBox(pts, Rect{d.box.left(), d.box.top(), d.box.width(), d.box.height()})) continue;
        Fit f;
        for (unsigned long i = 0; i < 68; ++i) {
            dlib::dpoint q = toPicture(dlib::dpoint(pts[i].x, pts[i].y));
            f.points[i] = {q.x(), q.y()};
        }
        dlib::dpoint c = toPicture(dlib::dpoint((d.box.left() + d.box.right() + 1) / 2, (d.box.top() + d.box.bottom() + 1) / 2));
        f.box = Rect{c.x() - d.box.width() / 2, c.y() - d.box.height() / 2, d.box.width(), d.box.height()};
        f.score = d.score;
        fits.push_back(f);
    }
    return fits;
}

}  // namespace

std::vector<FaceObservation> DlibFaceLandmarkProvider::detectFaces(const imaging::Bitmap& picture, const FaceDetectionOptions& options) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    if (picture.format != imaging::PixelFormat::rgba8 && picture.format != imaging::PixelFormat::gray8)
        throw StudioError("얼굴을 찾을 수 없는 사진 형식입니다.");
    std::shared_ptr<DlibModel> model = sharedModel(modelPath_);
    Grey grey = greyOf(picture);
    std::vector<Fit> fits = fitFaces(*model, grey, dlib::point_transform_affine());
    // The detector finds faces within about 30° of upright: turned copies find the rest.
    if (fits.empty()) {
        for (double degrees : {30.0, -30.0, 60.0, -60.0}) {
            Grey turned;
            dlib::point_transform_affine toTurned = dlib::rotate_image(grey, turned, degrees * M_PI / 180, dlib::interpolate_bilinear());
            for (const Fit& f : fitFaces(*model, turned, dlib::inv(toTurned))) {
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
        face.landmarks.leftPupil = darkestCentre(grey, face.landmarks.leftEye);
        face.landmarks.rightPupil = darkestCentre(grey, face.landmarks.rightEye);
        faces.push_back(std::move(face));
    }
    std::sort(faces.begin(), faces.end(), [](const FaceObservation& a, const FaceObservation& b) {
        return a.boundingBox.width * a.boundingBox.height > b.boundingBox.width * b.boundingBox.height;
    });
    return faces;
}

}  // namespace kavri::vision
