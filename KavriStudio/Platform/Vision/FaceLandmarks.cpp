#include "Platform/Vision/FaceLandmarks.hpp"

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>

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

std::vector<FaceObservation> DlibFaceLandmarkProvider::detectFaces(const imaging::Bitmap& picture, const FaceDetectionOptions& options) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    if (picture.format != imaging::PixelFormat::rgba8 && picture.format != imaging::PixelFormat::gray8)
        throw StudioError("얼굴을 찾을 수 없는 사진 형식입니다.");
    std::shared_ptr<DlibModel> model = sharedModel(modelPath_);
    dlib::array2d<unsigned char> grey = greyOf(picture);
    double scale = std::max(picture.width, picture.height) <= 1200 ? 2.0 : 1.0;
    dlib::array2d<unsigned char> search;
    if (scale > 1) {
        search.set_size(grey.nr() * 2, grey.nc() * 2);
        dlib::resize_image(grey, search, dlib::interpolate_bilinear());
    }
    std::vector<dlib::rect_detection> found;
    std::vector<FaceObservation> faces;
    std::lock_guard<std::mutex> guard(model->lock);
    if (scale > 1) model->detector(search, found);
    else model->detector(grey, found);
    for (const dlib::rect_detection& d : found) {
        dlib::rectangle r = d.rect;
        Rect box{r.left() / scale, r.top() / scale, (r.width()) / scale, (r.height()) / scale};
        if (box.width < options.minimumWidthFraction * picture.width || box.height < options.minimumHeightFraction * picture.height)
            continue;
        dlib::rectangle inPicture(long(std::lround(box.x)), long(std::lround(box.y)), long(std::lround(box.maxX())) - 1,
                                  long(std::lround(box.maxY())) - 1);
        dlib::full_object_detection shape = model->predictor(grey, inPicture);
        if (shape.num_parts() != 68) continue;
        std::array<Point, 68> pts;
        for (unsigned long i = 0; i < 68; ++i) pts[i] = {shape.part(i).x() + 0.5, shape.part(i).y() + 0.5};
        FaceObservation face = faceFrom68Points(pts, box);
        face.confidence = 1.0 / (1.0 + std::exp(-4.0 * d.detection_confidence));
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
