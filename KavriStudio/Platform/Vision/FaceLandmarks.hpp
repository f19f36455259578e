#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/Rect.hpp"

namespace kavri::vision {

using imaging::Rect;

// Landmark regions of one face in picture pixels (top-left origin). "left" and "right" are the
// sides of the picture: leftEye is the eye nearer the picture's left edge.
struct FaceLandmarks {
    std::vector<Point> faceContour;   // jaw line, picture left to right (17 points)
    std::vector<Point> leftEyebrow;   // 5 points
    std::vector<Point> rightEyebrow;  // 5 points
    std::vector<Point> noseCrest;     // bridge, top to tip (4 points)
    std::vector<Point> nose;          // outline: top of the bridge, then the nostrils left to right (6 points)
    std::vector<Point> leftEye;       // closed outline (6 points)
    std::vector<Point> rightEye;      // closed outline (6 points)
    std::vector<Point> outerLips;     // closed outline (12 points)
    std::vector<Point> innerLips;     // closed outline (8 points)
    std::vector<Point> medianLine;    // bridge, tip, lips and chin down the middle of the face
    Point leftPupil;                  // estimated from the eye region
    Point rightPupil;

    bool operator==(const FaceLandmarks&) const = default;
};

struct FaceObservation {
    Rect boundingBox;  // picture pixels
    double confidence = 0;  // 0...1: 1 / (1 + e^(−4·s)) of the detector's score s (s = 0, its threshold, gives 0.5)
    FaceLandmarks landmarks;
    double roll = 0;  // radians; the turn of the line through the eyes, clockwise positive
    double yaw = 0;   // radians; positive when the face turns towards the picture's right

    bool operator==(const FaceObservation&) const = default;
};

struct FaceDetectionOptions {
    // Faces whose box is narrower / lower than these shares of the picture are left out.
    double minimumWidthFraction = 0;
    double minimumHeightFraction = 0;
};

// Finds faces and their landmarks in a picture (RGBA8 or grey 8-bit bitmaps).
class FaceLandmarkProvider {
public:
    virtual ~FaceLandmarkProvider() = default;
    virtual std::vector<FaceObservation> detectFaces(const imaging::Bitmap& picture, const FaceDetectionOptions& options = {}) = 0;
    // Names the landmark model, so that cached results can be told apart.
    virtual std::string modelIdentifier() const = 0;
};

// dlib's HOG face detector and its 68-point shape model (from libdlib-data). The model is read
// once per process, on the first detection. Small faces are searched at twice the picture's size
// (larger pictures in overlapping tiles); fits whose landmarks contradict their box are dropped;
// when no upright face is found, copies turned by ±30° and ±60° are searched. Safe to call from
// many threads.
class DlibFaceLandmarkProvider : public FaceLandmarkProvider {
public:
    static constexpr const char* kDefaultModelPath = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

    explicit DlibFaceLandmarkProvider(std::string modelPath = kDefaultModelPath);
    ~DlibFaceLandmarkProvider() override;

    std::vector<FaceObservation> detectFaces(const imaging::Bitmap& picture, const FaceDetectionOptions& options = {}) override;
    std::string modelIdentifier() const override { return "dlib-68-point"; }
    // True when the model file exists (detection throws a StudioError otherwise).
    bool isModelAvailable() const;

private:
    std::string modelPath_;
};

// Regions, roll and yaw from the 68 points of the iBUG 300-W layout; pupils start at the eye
// centres (the dlib provider then moves them to the darkest part of each eye).
FaceObservation faceFrom68Points(const std::array<Point, 68>& points, const Rect& box);
// False when the eyes, nose and mouth are not where a face inside the detector's upright box has
// them: eyes apart across the upper part within 35° of level, the nose tip below them, the mouth
// below that.
bool landmarksAgreeWithBox(const std::array<Point, 68>& points, const Rect& box);
// Roll: atan2 of the line from the left eye's centre to the right eye's centre.
double estimateRoll(Point leftEyeCentre, Point rightEyeCentre);
// Yaw: asin of the nose tip's offset from the middle of the jaw ends, along the jaw line, over
// half the jaw width (limited to ±1).
double estimateYaw(Point jawLeft, Point jawRight, Point noseTip);

}  // namespace kavri::vision
