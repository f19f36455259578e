#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnImageResampling.hpp"
#include "LocalAI/OwnPersonSegmentation.hpp"
#include "Masks/LayerMask.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Imaging/Bitmap.hpp"

namespace kavri {

// The failures of an automatic subject or background selection; what() is the Korean description.
class SubjectMaskError : public UserFacingError {
public:
    enum class Case { noSubject, cannotRender };
    explicit SubjectMaskError(Case c);
    Case errorCase() const { return case_; }

private:
    Case case_;
};

// A matte value 0…1 as an 8-bit level: v × 255 to the nearest whole number, halves upwards, as
// std::lround gives it (without its call for every pixel of a frame).
inline std::uint8_t subjectMatteLevel(float v) {
    const float x = v * 255.0f;
    if (!(x > 0.0f)) return 0;
    if (x >= 255.0f) return 255;
    const int whole = int(x);
    return std::uint8_t(whole + (x - float(whole) >= 0.5f ? 1 : 0));
}

// The working size of a picture: its longer side reduced to maxDimension limited to 1024…2048,
// never enlarged.
struct SubjectMaskWorkingSize {
    int width = 0;
    int height = 0;
    bool operator==(const SubjectMaskWorkingSize&) const = default;
};
SubjectMaskWorkingSize subjectMaskWorkingSize(int width, int height, int maxDimension);

// The picture a selection is computed on: the picture reduced to its working size by the triangle
// filter. Photo selections and video mattes both analyse this one, so that a video frame is
// selected as the same picture is in a photo.
OwnRGBA8 subjectMaskWorkingPicture(const OwnRGBA8& picture, int maxDimension);

// Who is a person in a photo's working picture, decided as the video matte decides it on a frame
// of the photo (VideoAutomaticMaskEngine): a picture of fewer rows than an HD frame
// (kPeopleDecisionRows) is brought up to that many rows by the triangle filter, as a 1080-row frame
// of it would be, and reduced to that frame's working size at kPeopleDecisionSide
// (peopleDecisionSize). With `largerAsFrame`, a picture of more rows is reduced to its 1080-row
// frame likewise (kPeopleDecisionLargerAsFrame); without it, larger pictures are decided as they
// are. So the networks see a photo as they see a frame of it, where the photo at its own size and
// the frame made of it could be told apart. The mask (ownPersonMask) is made there and brought back
// to the working picture's size, the people found in its pixels. On the tuning table
// (bench/people-tuning.sh, stage 23) deciding larger pictures at their frame passed the same rows
// with 2 rows fewer where the entries keep different numbers of people (a mother holding up her
// daughter, 1116 rows), so it is on.
inline constexpr int kPeopleDecisionRows = 1080;
inline constexpr int kPeopleDecisionSide = 1536;
inline constexpr bool kPeopleDecisionLargerAsFrame = true;
SubjectMaskWorkingSize peopleDecisionSize(int width, int height, bool largerAsFrame = kPeopleDecisionLargerAsFrame);
OwnPersonMask subjectMaskPeople(OwnAIEngine& engine, const OwnRGBA8& working, const dispatch::CancellationToken& cancellation = {},
                                const std::function<void(bool sure)>& looked = {}, const OwnPeopleRule& rule = {},
                                bool largerAsFrame = kPeopleDecisionLargerAsFrame);

// Turns a picture into a mask component selecting its subject (or everything else). The subject is
// the people the segmentation network finds (ownPersonMask judges its regions); where it finds
// nobody, GrabCut started from the middle of the picture (its outer tenth on each side taken as
// background) picks the subject, less the background joined to the picture's edge by smooth colour
// steps, which counts only when it covers between 1 % and 90 % of the picture and differs in
// colour from the rest.
class SubjectMaskEngine {
public:
    explicit SubjectMaskEngine(std::shared_ptr<OwnAIEngine> models);

    // Throws SubjectMaskError, MaskRasterError, OwnAIError or dispatch::Cancelled.
    MaskComponent generate(imaging::Bitmap picture, SubjectMaskSelection selection, int maxDimension,
                           const dispatch::CancellationToken& cancellation = {});

    // The 8-bit matte of a photo's working picture, bright for the subject, its people decided
    // by subjectMaskPeople; and that of a video frame's, its people decided on the frame as it is
    // (ownPersonMask), as "인물 자동" decides them.
    std::vector<std::uint8_t> subjectMatte(const OwnRGBA8& working, const dispatch::CancellationToken& cancellation = {});
    std::vector<std::uint8_t> frameSubjectMatte(const OwnRGBA8& working, const dispatch::CancellationToken& cancellation = {});

private:
    std::vector<std::uint8_t> matteOf(const OwnRGBA8& working, bool photo, const dispatch::CancellationToken& cancellation);
    std::shared_ptr<OwnAIEngine> models_;
};

}  // namespace kavri
