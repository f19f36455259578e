#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnImageResampling.hpp"
#include "LocalAI/OwnPeopleDetection.hpp"
#include "LocalAI/OwnPersonSegmentation.hpp"
#include "Masks/LayerMask.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"
#include "Platform/Imaging/ImageContext.hpp"

namespace kavri {

inline constexpr const char* kAutomaticMaskFrameMessage = "자동 마스크의 원본 프레임을 읽을 수 없습니다.";

// The stop switch of one automatic matte run, shared by the run, the inference it starts and
// whoever may cancel it. A token is never reset: once cancelled it stays cancelled.
class VideoAutomaticMaskCancellation {
public:
    // Attaches the inference now running under this token; an inference attached after the token
    // was cancelled is stopped at once, so it never runs to its end.
    void registerRequest(std::shared_ptr<dispatch::CancellationSource> request);
    void detachRequest();
    // Marks the token cancelled and stops its running inference (outside the lock).
    void cancel();
    bool isCancelled() const;

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
    std::shared_ptr<dispatch::CancellationSource> request_;
};

// The identity of a source file as one text: canonical path | size | modification time (seconds
// since 1970, a double's text) | device and file number, "nil" when unknown. Editing or replacing
// the file changes it. Throws PosixError when the file cannot be examined.
std::string videoAutomaticMaskSourceID(const std::filesystem::path& file);

// The numbers the "인물 자동" matte is made with over time: who is a person in a frame (the rule),
// and how the matte of a followed frame holds where the picture holds: where the luma moved by
// steadyLumaStep levels or more since the frame before, the new matte is taken whole; where it
// stayed, a value the new matte lowers falls only steadyLeastShare of the way and a value it
// raises rises only steadyLeastRise of the way (in between, in proportion; 1: at once), and what
// the matte had at or above one half stays so where the new answer lies less than steadyBand under
// one half (a share of the matte's range; 0: none; with steadyBandBothSides, what it had under one
// half stays so too where the answer lies less than steadyBand above it): the networks' soft answer
// over a part of someone still hovers about one half from one frame to the next. It holds only
// inside the squares of the people kept in the new frame: outside them the new matte is taken
// whole. And where the picture under the box found for someone followed held (under heldMoved of
// its pixels moved by steadyLumaStep levels or more since the frame before), their box moves only
// heldBoxShare of the way from their box of the frame before to the box found (1: to it), so that
// the squares they are outlined in do not follow the detector's jitter: on a slow pan over a
// textured picture, edges shifting by half a pixel move a few hundredths of a box's pixels by that
// much. Someone followed whom the detector does not see stays where they were for
// kOwnMostMissedFrames frames, and up to heldMissedFrames while the picture under their box holds
// (under heldMoved of its pixels moved so): on a near-still shot the detector loses someone still
// in view for a few frames running (a black-and-white profile, a figure at the frame's edge). Where
// the pose detector finds someone so carried (scoring at least posedSeen mostly in their box), they
// count as seen in that frame (OwnPeopleRule::posedSeen; above 1: never): someone the pose detector
// alone finds (a man reaching up among the beams of a roof frame) stays while it finds them. The
// application uses the defaults, chosen on the tuning clips (bench/people-tuning.sh prints their
// table).
//
// Someone found in a followed frame standing where nobody followed stands (each person followed
// paired with one of the people found, ownPairedPeople) joins its people only where the picture
// under them moved: at least leastJoinMoved of their box's pixels moved by steadyLumaStep levels
// or more since the frame before (0: anyone joins; when nobody was followed, anyone found joins),
// so that second boxes do not flicker in and out of near-still shots.
//
// A matte already made of a frame (the playhead parked there) answers a play in order reaching it
// when nobody the play follows would drop out of it (each of them is kept there, a person kept
// overlapping them by kOwnFollowedOverlap, or the people kept there hold at least keptHold of
// their box together: another detection of people the matte already holds; above 1: never) and
// it keeps nobody new whom the play would keep out (leastJoinMoved); someone unseen whom the play
// would no longer carry (heldMissedFrames) need not be kept there.
struct VideoPeopleNumbers {
    OwnPeopleRule rule;
    double steadyLumaStep = 32;
    double steadyLeastShare = 0.1;
    double steadyLeastRise = 0.2;
    double heldBoxShare = 0.1;
    double heldMoved = 0.1;
    int heldMissedFrames = 10;
    double posedSeen = 0.75;
    double steadyBand = 0.2;
    bool steadyBandBothSides = false;
    double leastJoinMoved = 0.01;
    double keptHold = 0.5;
};

// The per-frame people or foreground matte of a clip's source frames. People come from the person
// segmentation network; the foreground is the subject engine's subject (people, else the middle
// subject GrabCut finds), black where it finds none. Mattes are kept in one cache per process, so
// a frame seen again (a paused re-render, scrubbing back) costs no inference. One engine serves
// one thread at a time; it takes no lock of its own.
class VideoAutomaticMaskEngine {
public:
    static constexpr int kAnalysisSide = 1536;
    // The longest step from one analysed frame of a source to the next that still follows its people.
    static constexpr double kFollowedGap = 0.25;

    // An 8-bit grey matte, rows top to bottom, its top-left pixel at (0, 0).
    struct Matte {
        int width = 0;
        int height = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> grey;
        std::size_t cost = 0;  // bytes per row × rows
        // For a people matte, the people found in the frame, whom a frame after it follows, and
        // the people of the frame before that it was made following (none for a fresh analysis).
        std::shared_ptr<const std::vector<OwnPersonBox>> people;
        std::shared_ptr<const std::vector<OwnPersonBox>> followed;

        // The matte as a coverage picture over (0, 0, width, height).
        imaging::Image image() const;
        double average() const;
    };

    // Least recently used mattes by frame key, at most 160 of them and 96 MiB together.
    class FrameCache {
    public:
        static constexpr std::size_t kByteLimit = 100'663'296;
        static constexpr std::size_t kEntryLimit = 160;

        static FrameCache& shared();

        std::optional<Matte> matte(const std::string& key);
        void insert(const Matte& matte, const std::string& key, std::size_t cost);
        std::size_t count() const;
        std::size_t bytes() const;

    private:
        mutable std::mutex lock_;
        std::unordered_map<std::string, Matte> entries_;
        std::list<std::string> order_;  // least recently used first
        std::size_t bytes_ = 0;
    };

    // `frameSpace` is the working space of the frames handed in; `models` is the application's
    // on-device engine unless given.
    explicit VideoAutomaticMaskEngine(imaging::ColorSpace frameSpace = imaging::ColorSpace::extendedLinearDisplayP3,
                                      std::shared_ptr<OwnAIEngine> models = nullptr,
                                      FrameCache& cache = FrameCache::shared(), VideoPeopleNumbers numbers = {});

    // The matte of one source frame at `sourceTime` seconds of the file named by `sourceID`.
    // The frame is analysed at most 1536 pixels on its longer side; the matte has the analysed
    // size and the mask engine scales it onto the frame. Blocks for one inference. The people of
    // a frame that follows the last one asked for of that source (later by at most kFollowedGap
    // seconds, at the same size: playback, export) are followed from it (ownPersonMask), so that
    // someone who stays in view does not drop out of one frame, and its people matte holds where
    // the picture holds (VideoPeopleNumbers); a frame reached otherwise (a jump) starts afresh, and
    // the last frame asked for again (a paused re-render) gets the matte it was given. A frame has
    // one people matte whoever asks: a play in order reaching a frame already made (the playhead
    // parked there, an earlier play) shows that matte, unless someone it follows would drop out of
    // it, and then the play's matte replaces it. Throws
    // dispatch::Cancelled, StudioError kAutomaticMaskFrameMessage (revision other than 1, a
    // negative or non-finite time, an unusable frame), SubjectMaskError cannotRender and the
    // model's OwnAIError (after the first, at once while the model files stay as they were: a
    // missing or damaged model is not read again for every frame, but one installed or repaired
    // meanwhile is).
    imaging::Image segmentationMask(const imaging::Image& frame, const std::string& sourceID,
                                    VideoAutomaticMaskSelection selection, std::int64_t revision,
                                    VideoAutomaticMaskCancellation& cancellation, double sourceTime);
    Matte segmentationMatte(const imaging::Image& frame, const std::string& sourceID,
                            VideoAutomaticMaskSelection selection, std::int64_t revision,
                            VideoAutomaticMaskCancellation& cancellation, double sourceTime);

    // The cache key of a frame: identity | time × 60000 | width x height | selection | revision.
    static std::string frameKey(const std::string& sourceID, double sourceTime, double width, double height,
                                VideoAutomaticMaskSelection selection, std::int64_t revision);

    // Proves on the exact frame at `sourceTime` (decoded upright, at most 1536 on a side) that the
    // selection finds something; throws SubjectMaskError noSubject when it does not, and the
    // reader's, identity's or engine's error otherwise. Run it on validationQueue(), so that
    // validations never overlap.
    static void validateSource(const std::filesystem::path& file, double sourceTime, const VideoAutomaticMask& settings,
                               const dispatch::CancellationToken& token = {});
    static dispatch::SerialQueue& validationQueue();

    // The Korean reason why the application's person models (the segmentation network and the
    // pose detector) cannot be had: which is absent or not the file its manifest names, and how
    // to install it; nullopt when they load.
    static std::optional<std::string> modelProblem();
    // `failure` in modelProblem()'s words when it is a person model's OwnAIError (missingModels,
    // invalidModel) and modelProblem() names the reason, as a UserFacingError; any other failure as
    // it is. It may load the models: not for the main thread.
    static std::exception_ptr namingTheModel(std::exception_ptr failure);

    int inferenceCount() const { return inferenceCount_; }

private:
    struct Followed;
    std::shared_ptr<OwnAIEngine> models();
    OwnRGBA8 analysedPicture(const imaging::Image& frame) const;
    Matte peopleMatte(const imaging::Image& frame, const std::string& sourceID, const std::string& key,
                      VideoAutomaticMaskCancellation& cancellation, double sourceTime);
    // Runs one inference under the token: the model failure kept from before, the count, the
    // request attached to the token, and the token's cancellation before and after.
    std::shared_ptr<const std::vector<std::uint8_t>> infer(
        VideoAutomaticMaskCancellation& cancellation,
        const std::function<std::vector<std::uint8_t>(const std::shared_ptr<OwnAIEngine>&, const dispatch::CancellationToken&)>& pass);
    void follow(const std::string& sourceID, Followed followed);

    imaging::ColorSpace frameSpace_;
    std::shared_ptr<OwnAIEngine> models_;
    FrameCache& cache_;
    VideoPeopleNumbers numbers_;
    int inferenceCount_ = 0;
    struct ModelFailure {
        OwnAIError error;
        std::string stamp;  // OwnAIEngine::modelFilesStamp when it happened
    };
    std::optional<ModelFailure> modelFailure_;
    // The last frame asked for of each source (by source identity), for the frame after it.
    struct Followed {
        double time = 0;
        int width = 0, height = 0;
        std::shared_ptr<const std::vector<OwnPersonBox>> people;
        std::uint64_t order = 0;
        std::vector<std::uint8_t> luma;                          // the frame's luma, made when needed
        std::optional<imaging::Image> frame;                     // while its luma is not made
        std::shared_ptr<const std::vector<std::uint8_t>> grey;  // its people matte
    };
    static constexpr std::size_t kMostFollowedSources = 16;
    std::unordered_map<std::string, Followed> followed_;
    std::uint64_t analysed_ = 0;
};

}  // namespace kavri
