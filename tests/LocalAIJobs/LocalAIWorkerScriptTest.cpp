#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "LocalAI/LocalAIJobFiles.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/MovieWriter.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "LocalAIJobs/LocalAIJobsHarness.hpp"
#include "support/FakeSpeechEnvironment.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/ProgramOutput.hpp"
#include "support/RunMainQueue.hpp"

namespace kavri::test {
namespace {

// The shipped worker run by the system's Python 3 as the user's interpreter, offered what the
// application's start-up reading offers beside the installed scripts: a model folder that names
// the test pattern makes it draw its picture without a model; any other model needs diffusers,
// which that interpreter does not have until the test lays out the stand-in runtime.
struct ShippedWorker : LocalAIJobsHarness {
    // The base constructor has already made the job store with a placeholder script and answer.
    // Replacing both here still takes effect, because the store's options and the reader hold
    // lambdas that look up `script` and `answer` when they are called. Both must be in place
    // before prepare() at the end, which does the start-up reading with them.
    ShippedWorker() {
        const std::optional<std::filesystem::path> installed = StudioResourceAnchor::resourceURL("LocalAI/worker.py");
        EXPECT_TRUE(installed);
        if (installed) script = *installed;
        // The real start-up reading replaces the harness's fixed list of operations, so what is
        // offered depends on the scripts that are actually installed.
        answer = [](const LocalAIStartup::Input& input) { return loadLocalAIStartup(input, installedLocalAIWorkerScript()); };
        // The interpreter is linked into venv/bin rather than named directly, because Python looks
        // for pyvenv.cfg beside its executable or one folder above it. This lets useStandInRuntime
        // turn the folder into a virtual environment later by writing files. canonical() throws
        // when the system has no /usr/bin/python3, which ends the test there.
        std::filesystem::create_symlink(std::filesystem::canonical("/usr/bin/python3"), files / "venv/bin/python3");
        // Only the provenance is written here. model_index.json is left to useModel, so a test
        // must call that, directly or through useStandInRuntime, before it starts a job.
        files.write("model/provenance.json", R"({"source": "test"})");
        LocalAIConfiguration c;
        c.pythonPath = (files / "venv/bin/python3").string();
        c.modelPath = (files / "model").string();
        c.jobsPath = (files / "jobs").string();
        jobs->updateConfiguration(c);
        prepare(*jobs);
    }
    // Writes the model folder's index with just its pipeline class, for example {"_class_name":
    // "KavriTestPattern"}. The last call decides, so a test that wants another class calls this
    // after useStandInRuntime, which sets the SDXL one.
    void useModel(const char* className) {
        files.write("model/model_index.json", std::string(R"({"_class_name": ")") + className + "\"}");
    }
    // Makes the interpreter's folder a virtual environment that sees the system's NumPy and Pillow
    // and holds the stand-ins for torch, diffusers and peft (tests/LocalAIJobs/standin), with CUDA
    // available when `cuda`.
    std::filesystem::path useStandInRuntime(bool cuda, bool withPeft = true) {
        useModel("StableDiffusionXLPipeline");
        files.write("venv/pyvenv.cfg", "home = /usr/bin\ninclude-system-site-packages = true\nversion = 3.11.2\n");
        // Python imports only from the site-packages folder named after its own version, so the
        // folder name comes from a helper instead of being written out here.
        const std::filesystem::path site = files / "venv/lib" / testing::FakeSpeechEnvironment::libraryFolderName() / "site-packages";
        std::filesystem::create_directories(site);
        std::filesystem::copy(std::filesystem::path(KAVRI_SOURCE_DIR) / "tests/LocalAIJobs/standin", site,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        if (!withPeft) std::filesystem::remove_all(site / "peft");
        testing::writeTextFile(site / "kavri_standin.json", cuda ? R"({"cuda": true})" : R"({"cuda": false})");
        // Until this is set the path is empty, and requests() finds nothing.
        standInLog = site / "kavri_standin.log";
        return site;
    }
    // What the worker asked of the stand-ins since the log was last cleared, one object a request.
    std::vector<Json> requests(const std::string& event) const {
        // Reads the log line by line, one JSON object to a line, and keeps the matching ones in
        // the order they were written. A log that does not exist gives an empty list and no error,
        // so an empty result also covers a worker that stopped before its first request.
        std::vector<Json> found;
        std::ifstream in(standInLog);
        for (std::string line; std::getline(in, line);) {
            Json j = Json::parse(line);
            if (j["event"] == event) found.push_back(std::move(j));
        }
        return found;
    }
    // Removing a log that is not there is no error, so this can be called at any time.
    void clearRequests() { std::filesystem::remove(standInLog); }
    std::filesystem::path standInLog;
    // A small picture with unequal sides keeps the drawing quick and makes swapped width and
    // height show up in the checks.
    LocalAIJobRequest request(std::int64_t seed) const {
        LocalAIJobRequest r = imageRequest();
        r.seed = seed;
        r.width = 96;
        r.height = 64;
        return r;
    }
    // Needs a job to have been started, since the second dereference opens the optional current
    // job. It refers to whichever job is current at the call, so a test that starts a second job
    // must copy what it wants from the first one beforehand.
    const LocalAIJobRecord& record() const { return **jobs->current; }
};

// Joins four bytes with the most significant first, so 00 00 00 60 (hexadecimal) gives 96. The
// casts to std::uint8_t keep bytes of 0x80 and above from being sign-extended where char is
// signed. The caller makes sure that `at + 3` lies inside the string.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

TEST(LocalAIWorkerScript, DrawsTheTestPatternThroughTheWholeJobExchange) {
    ShippedWorker h;
    h.useModel("KavriTestPattern");
    std::vector<std::string> pictures;
    // Two equal seeds show that a drawing can be repeated, and the third shows that the seed has
    // an effect. All three jobs run in one harness, so the store also has to take a new job after
    // a finished one.
    for (std::int64_t seed : {7, 7, 8}) {
        const LocalAIJobRequest r = h.request(seed);
        // "(no error)" only means that the start sequence ended well. How the worker fared is
        // known after waitForJobEnd, from the record's status.
        ASSERT_EQ(h.start(r), "(no error)");
        h.waitForJobEnd();
        ASSERT_EQ(h.record().status.state, LocalAIJobState::completed) << h.record().status.error.value_or("");
        EXPECT_EQ(h.record().status.progress, 1);
        EXPECT_EQ(*h.jobs->completedJobID, r.id);

        // The count is taken anew for each job because the project keeps the earlier imports. Each
        // import must add exactly one asset, even when the picture equals the one before.
        const std::size_t before = h.window->project->assets.size();
        std::optional<dispatch::Outcome<bool>> imported;
        h.jobs->importResult(h.window, false, {}, [&](dispatch::Outcome<bool> o) { imported = std::move(o); });
        h.settle([&] { return imported.has_value(); });
        ASSERT_TRUE(imported && imported->hasValue()) << (imported ? imported->errorMessage() : "");
        ASSERT_EQ(h.window->project->assets.size(), before + 1);
        const std::string path = h.window->project->assets.back().path;
        EXPECT_EQ(std::filesystem::path(path).filename(), "image-1.png");
        const std::string png = testing::readFileText(path);
        // A PNG opens with an eight-byte signature, whose bytes 1 to 3 spell "PNG", then the IHDR
        // chunk's length and type in eight more bytes. Width therefore lies at offset 16 and
        // height at offset 20, and the last byte read is number 23. The length is asserted first
        // so that these reads stay in bounds.
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(bigEndian(png, 16), 96u);
        EXPECT_EQ(bigEndian(png, 20), 64u);
        // The header alone does not show that the picture data is sound, so the application's own
        // reader has to decode the file too.
        EXPECT_NO_THROW(imaging::readImage(path));
        pictures.push_back(png);
    }
    EXPECT_EQ(pictures[0], pictures[1]) << "the same seed and prompt draw the same picture";
    EXPECT_NE(pictures[0], pictures[2]);
}

TEST(LocalAIWorkerScript, StopsAtTheCancelFlagAndReportsItself) {
    ShippedWorker h;
    h.useModel("KavriTestPattern");
    LocalAIJobRequest r = h.request(3);
    r.width = 1024;
    r.height = 1024;  // long enough to be stopped while it draws
    ASSERT_EQ(h.start(r), "(no error)");
    // Start returns without waiting for the drawing to end, so the cancel reaches a job still in
    // progress. Only waitForJobEnd then shows how it ended.
    h.jobs->cancel();
    h.waitForJobEnd();
    EXPECT_EQ(h.record().status.state, LocalAIJobState::cancelled);
    EXPECT_EQ(h.record().status.stage, "취소됨") << "the worker's own report";
    // Without a result file and a completed job ID, a cancelled job leaves nothing that could be
    // imported.
    EXPECT_FALSE(std::filesystem::exists(h.record().folder / "result.json"));
    EXPECT_FALSE(h.jobs->completedJobID->has_value());
}

TEST(LocalAIWorkerScript, RefusesClearlyWhenDiffusersIsNotInstalled) {
    ShippedWorker h;
    h.useModel("StableDiffusionPipeline");
    ASSERT_EQ(h.start(h.request(1)), "(no error)");
    h.waitForJobEnd();
    EXPECT_EQ(h.record().status.state, LocalAIJobState::failed);
    EXPECT_EQ(h.record().status.error.value_or(""),
              "diffusers가 설치되지 않았습니다. 가상 환경에서 pip install torch diffusers transformers accelerate "
              "safetensors 을 실행하세요.");
    EXPECT_FALSE(h.jobs->completedJobID->has_value());
}

// A one-second index movie (320 × 192, 30 frames a second, each frame's number drawn in blocks)
// on the timeline, with a hard-edged shape mask over the right half of the picture selected on
// its clip.
struct VideoOnTheTimeline {
    // The movie file lies here and both the project and the worker reach it by path, so tests keep
    // this object until the job and their checks are done.
    testing::TempFolder media;
    MediaAsset movie;
    explicit VideoOnTheTimeline(ShippedWorker& h) : VideoOnTheTimeline(h, [](const testing::TempFolder& folder) {
        return testing::writeMovieAsset(folder, "index.mp4", 320, 192, 30, false);
    }) {}
    // Takes the movie's writer as a function, because the movie has to be written into `media`,
    // which exists only once construction has begun.
    VideoOnTheTimeline(ShippedWorker& h, const std::function<MediaAsset(const testing::TempFolder&)>& write) {
        movie = write(media);
        MaskComponent right = MaskComponent::defaultVideoShape(MaskTool::rectangle);
        // Points are fractions of the picture: (0.75, 0.5) is the centre of its right half and
        // (1.0, 1.0) one of that half's corners.
        right.points = {{0.75, 0.5}, {1.0, 1.0}};
        // With a soft edge, generated and kept pixels would blend near the middle, while the tests
        // expect each side to be purely one or the other.
        right.hardness = 1;
        LayerMask mask;
        mask.effect = MaskEffect::visibility;
        mask.components = {right};
        TimelineClip clip = testing::timelineClip(movie.id, 0, 0, 1);
        clip.masks = CowList<LayerMask>{mask};
        StudioProject p;
        p.workspace = Workspace::video;
        p.frameRate = 30;
        p.assets = {movie};
        p.clips = {clip};
        h.window->project = p;
        // The project goes in first, then the selection is reconciled with it, and the clip and
        // mask are selected last so that reconciling cannot change them. The export works on this
        // selection.
        h.window->reconcileSelection();
        h.window->showingHome = false;
        h.window->selectedClip = clip.id;
        h.window->selectedMask = mask.id;
    }
};

// The selected clip's mask exported for the worker, as the local AI sheet asks for it.
std::optional<dispatch::Outcome<LocalAISelectionInput>> exportVideoSelection(ShippedWorker& h) {
    std::optional<dispatch::Outcome<LocalAISelectionInput>> exported;
    // The task is held in a local so that it outlives the wait below. Callers dereference the
    // returned optional at once, relying on that wait to end with an outcome in it.
    dispatch::Task<LocalAISelectionInput> task = h.window->prepareLocalAIVideoSelection(
        h.jobs->makeSelectionFolder(), {}, [&](dispatch::Outcome<LocalAISelectionInput> o) { exported = std::move(o); });
    runMainQueueUntil([&] { return exported.has_value(); });
    return exported;
}

TEST(LocalAIWorkerScript, FillsTheMaskedPartOfEveryFrameWithOneSeedAndKeepsTheRestOfTheFrame) {
    ShippedWorker h;
    h.useStandInRuntime(false);
    const auto& offered = *h.jobs->availableOperations;
    ASSERT_NE(std::find(offered.begin(), offered.end(), LocalAIOperation::video_inpaint), offered.end())
        << "video filling is offered because its script ships beside the worker";
    VideoOnTheTimeline t(h);

    // The sheet's road: a selection folder, the video selection export, then the job.
    const std::optional<dispatch::Outcome<LocalAISelectionInput>> exported = exportVideoSelection(h);
    ASSERT_TRUE(exported->hasValue()) << exported->errorMessage();
    const LocalAISelectionInput& selection = exported->value();
    LocalAIJobRequest r = h.jobs->makeRequest(LocalAIOperation::video_inpaint, *h.window);
    r.prompt = "잔잔한 바다";
    r.seed = 1234;
    r.steps = 4;
    // Half the movie's 320 × 192 in both directions. The worker has to shrink frame and mask for
    // the generation and enlarge the result again, and the checks below cover both ends of that.
    r.width = 160;
    r.height = 96;
    r.inputPath = selection.inputURL.string();
    r.maskPath = selection.maskURL->string();
    r.videoStart = selection.videoStart;
    r.videoDuration = selection.videoDuration;
    r.videoFPS = selection.videoFPS;
    // The optional list has to exist before masks can be appended. It carries one mask file for
    // each frame to be filled.
    r.frame_mask_paths.emplace();
    for (const auto& mask : *selection.frameMaskURLs) r.frame_mask_paths->push_back(mask.string());
    r.mask_strategy = selection.maskStrategy;
    ASSERT_EQ(h.start(r), "(no error)");
    h.waitForJobEnd();
    ASSERT_EQ(h.record().status.state, LocalAIJobState::completed) << h.record().status.error.value_or("");

    const std::vector<Json> fills = h.requests("inpaint");
    ASSERT_EQ(fills.size(), 12u) << "one generation for each of the twelve frames";
    for (const Json& fill : fills) {
        EXPECT_EQ(fill["seed"], 1234) << "one seed for the run, so that the frames agree";
        EXPECT_EQ(fill["device"], "cpu");
        // The size asked for, the picture and the mask must agree at the generation size, although
        // the movie's frames are twice as wide and high.
        EXPECT_EQ(fill["size"], Json::array({160, 96}));
        EXPECT_EQ(fill["imageSize"], Json::array({160, 96}));
        EXPECT_EQ(fill["maskSize"], Json::array({160, 96}));
        EXPECT_EQ(fill["prompt"], "잔잔한 바다");
    }

    std::optional<dispatch::Outcome<bool>> imported;
    h.jobs->importResult(h.window, false, {}, [&](dispatch::Outcome<bool> o) { imported = std::move(o); });
    runMainQueueUntil([&] { return imported.has_value(); });
    // An import can end without an error and still answer false, so both the outcome and its value
    // are checked.
    ASSERT_TRUE(imported->hasValue() && imported->value()) << (imported->hasError() ? imported->errorMessage() : "");
    const MediaAsset& result = h.window->project->assets.back();
    EXPECT_EQ(result.kind, MediaKind::video);
    EXPECT_EQ(std::filesystem::path(static_cast<const std::string&>(result.path)).filename(), "video-1.mov");
    EXPECT_NEAR(av::probeMedia(static_cast<const std::string&>(result.path)).duration.seconds(), 1.0, 0.01) << "twelve frames at twelve a second";

    // Frames as the application reads them: the masked right half is the generated magenta; the
    // left half keeps the movie's own blocks, of the source frame shown at that frame's moment
    // (frame k of twelve a second is source frame ⌊2.5 k⌋, whose low four bits the left half shows).
    av::FrameReader reader(static_cast<const std::string&>(result.path));
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        // Frames are read at the middle of their time on screen, so that rounding cannot land on a
        // neighbour. Frame 3 lasts from 0.25 to 0.333 s and is read at about 0.292 s.
        const av::VideoFrame frame = reader.frameAt(av::MediaTime::fromSeconds((k + 0.5) / 12, av::MediaTime::kPreferredTimescale));
        ASSERT_EQ(frame.buffer.width(), 320);
        ASSERT_EQ(frame.buffer.height(), 192);
        // Both columns lie right of the mask's edge at 160, one near the edge and one near the
        // border. A pixel takes four bytes, hence the factor 4.
        for (const int x : {180, 300}) {
            const std::uint8_t* masked = frame.buffer.row(0, 48) + 4 * x;
            EXPECT_NEAR(masked[0], 255, 2) << "x " << x;  // blue, green, red
            EXPECT_NEAR(masked[1], 0, 2) << "x " << x;
            EXPECT_NEAR(masked[2], 255, 2) << "x " << x;
        }
        // Integer division does the rounding down: k = 3 gives 15 / 2 = 7, whose low four bits are
        // 0111, so blocks 0 to 2 are bright and block 3 is dark.
        const int source = k * 5 / 2;
        for (int bit = 0; bit < 4; ++bit) {
            // Blocks are 40 pixels wide and read at their centres, x = 20, 60, 100 and 140, all
            // left of the mask and away from the edges between blocks.
            const std::uint8_t* kept = frame.buffer.row(0, 48) + 4 * (40 * bit + 20);
            EXPECT_NEAR(kept[1], (source >> bit & 1) ? 235 : 20, 4) << "bit " << bit;
            // Equal blue and green show that the kept blocks are still grey, which a brightness
            // check alone would not.
            EXPECT_NEAR(kept[0], kept[1], 2) << "bit " << bit;
        }
    }
}

// A still picture of strong colours that change smoothly over the frame, a second long at 30
// frames a second, written by the ffmpeg command line with `codec` (the options after -c:v) and
// no colour tags: 1280 × 720, so that the application reads it with the BT.709 matrix.
MediaAsset writeColourMovie(const testing::TempFolder& folder, const std::string& name, const std::string& pixelFormat,
                            const std::vector<std::string>& codec) {
    // Both 10-bit formats used below have "10" in their names (yuv420p10le, yuv422p10le) and
    // yuv420p does not, so the name is enough to choose the scale.
    const bool deep = pixelFormat.find("10") != std::string::npos;
    const std::string scale = deep ? "4" : "1";  // 10-bit codes are four times the 8-bit ones
    // Luma rises from 60 at the left edge to 60 + 130 = 190 at the right, or 240 to 760 in 10-bit
    // codes, which stays clear of the limits of video range. The arguments go to the program as a
    // list, and the output file has to come last, after the encoder's options.
    std::vector<std::string> args = {
        "ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
        "nullsrc=s=1280x720:d=1:r=30,format=" + pixelFormat + ",geq=lum='" + scale + "*(60+X*130/1279)':cb='" + scale +
            "*(40+Y*170/719)':cr='" + scale + "*(220-X*170/1279)'",
        "-c:v"};
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(folder.file(name));
    // The asset is described by hand instead of being probed, so its size and duration must match
    // the 1280 × 720 and one second given to the filter above.
    MediaAsset movie;
    movie.name = name;
    movie.kind = MediaKind::video;
    movie.width = 1280;
    movie.height = 720;
    movie.duration = 1;
    // A missing encoder shows up here as a failed status with ffmpeg's own message. The
    // expectation does not stop the function, so the asset is returned even then.
    const testing::ProgramOutput made = testing::runProgram(args);
    EXPECT_EQ(made.status, 0) << made.err;
    movie.path = folder.file(name);
    return movie;
}

// The pixels the worker keeps are the ones the application shows, whatever the source's depth
// and whatever ffmpeg would guess for a movie without colour tags.
TEST(LocalAIWorkerScript, KeepsTheUnmaskedPixelsOfEverySourceAsTheApplicationShowsThem) {
    struct Case {
        const char* why;
        const char* name;
        const char* pixelFormat;
        std::vector<std::string> codec;
    };
    // The cases differ in bit depth, chroma layout and container. Losses in encoding the source do
    // not matter, because the result is compared with the source as decoded, not with the formula
    // that drew it.
    const Case cases[] = {
        {"8-bit H.264 HD without colour tags", "untagged.mp4", "yuv420p", {"libx264", "-qp", "0", "-pix_fmt", "yuv420p"}},
        {"10-bit HEVC", "deep.mp4", "yuv420p10le", {"libx265", "-x265-params", "lossless=1:log-level=error", "-pix_fmt", "yuv420p10le"}},
        {"10-bit ProRes 422", "prores.mov", "yuv422p10le", {"prores_ks", "-profile:v", "2", "-pix_fmt", "yuv422p10le"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new harness for each case gives it an empty project, log and job folder.
        ShippedWorker h;
        h.useStandInRuntime(false);
        VideoOnTheTimeline t(h, [&](const testing::TempFolder& folder) { return writeColourMovie(folder, c.name, c.pixelFormat, c.codec); });

        const std::optional<dispatch::Outcome<LocalAISelectionInput>> exported = exportVideoSelection(h);
        ASSERT_TRUE(exported->hasValue()) << exported->errorMessage();
        const LocalAISelectionInput& selection = exported->value();
        // The export names the matrix and range even though the file carries no tags. Both travel
        // in the request below, so the worker need not guess how to turn the codes into colours.
        EXPECT_EQ(selection.videoMatrix.value_or(""), "bt709");
        EXPECT_EQ(selection.videoRange.value_or(""), "tv");
        LocalAIJobRequest r = h.jobs->makeRequest(LocalAIOperation::video_inpaint, *h.window);
        r.prompt = "잔잔한 바다";
        r.steps = 4;
        r.width = 160;
        r.height = 96;
        r.inputPath = selection.inputURL.string();
        r.maskPath = selection.maskURL->string();
        r.videoStart = selection.videoStart;
        // A quarter of a second at twelve frames a second is three frames, which keeps the HD run
        // short. The mask list must shrink with it: 0.25 × 12 = 3 entries, and since the mask
        // stands still, its first frame serves for all of them.
        r.videoDuration = 0.25;
        r.videoFPS = 12;
        r.frame_mask_paths = std::vector<std::string>(3, selection.frameMaskURLs->front().string());
        r.mask_strategy = selection.maskStrategy;
        r.videoMatrix = selection.videoMatrix;
        r.videoRange = selection.videoRange;
        ASSERT_EQ(h.start(r), "(no error)");
        h.waitForJobEnd();
        ASSERT_EQ(h.record().status.state, LocalAIJobState::completed) << h.record().status.error.value_or("");

        // The file is read straight from the job's folder, without an import, so only the worker's
        // output is under test.
        const std::filesystem::path result = h.record().folder / "output/video-1.mov";
        av::FrameReader filled(result.string());
        av::FrameReader source(static_cast<const std::string&>(t.movie.path));
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const av::VideoFrame made = filled.frameAt(av::MediaTime::fromSeconds((k + 0.5) / 12, av::MediaTime::kPreferredTimescale));
            // The source is read at the moment the filled frame begins, k / 12 s. The picture is a
            // still, so the choice between neighbouring source frames does not affect the
            // comparison.
            const av::VideoFrame shown = source.frameAt(av::MediaTime::fromSeconds(k / 12.0, av::MediaTime::kPreferredTimescale));
            ASSERT_EQ(made.buffer.width(), 1280);
            ASSERT_EQ(made.buffer.height(), 720);
            ASSERT_EQ(shown.buffer.width(), 1280);
            // Holds the largest difference over a grid of every seventh line and fifth column, in
            // blue, green and red. Columns stop short of 600, which leaves a margin before the
            // middle at 640.
            int worst = 0;
            // The mask covers the right quarter; the left half is kept as decoded.
            for (int y = 0; y < 720; y += 7)
                for (int x = 0; x < 600; x += 5)
                    for (int channel = 0; channel < 3; ++channel)
                        worst = std::max(worst, std::abs(int(made.buffer.row(0, y)[4 * x + channel]) -
                                                         int(shown.buffer.row(0, y)[4 * x + channel])));
            // Two levels leave room for rounding in the conversions. A wrong matrix or range would
            // move colours this strong much further.
            EXPECT_LE(worst, 2);
        }
    }
}

// Two small pictures and the dataset manifest that names them; one caption lacks the trigger word.
std::filesystem::path writeDataset(ShippedWorker& h) {
    std::filesystem::create_directories(h.files / "dataset");
    const imaging::ImageContext context;
    for (const char* name : {"one.png", "two.png"}) {
        imaging::Bitmap b;
        b.width = 96, b.height = 64, b.format = imaging::PixelFormat::rgba8;
        // Each picture is one flat tone, 40 for one.png and 210 for two.png, filling 96 × 64 × 4 =
        // 24576 bytes, alpha included.
        b.data.assign(std::size_t(b.width) * b.height * 4, name[0] == 'o' ? 40 : 210);
        imaging::writeImage(context.image(b), context, (h.files / "dataset" / name).string(), {});
    }
    // The second picture has no caption at all, so training has to cope both with a caption that
    // lacks the trigger word and with none.
    return h.files.write("dataset/manifest.json",
                         R"({"images": [{"path": "one.png", "caption": "a product on a table"}, {"path": "two.png"}]})");
}

LocalAIJobRequest trainingRequest(ShippedWorker& h, const std::filesystem::path& manifest) {
    LocalAIJobRequest r = h.jobs->makeRequest(LocalAIOperation::train, *h.window);
    r.name = "제품 사진";
    r.triggerWord = "sksprod";
    r.adapterKind = LocalAIAdapterKind::subject;
    r.datasetManifest = manifest.string();
    // Four steps with a checkpoint after every second one leave checkpoint-2 and checkpoint-4. The
    // first serves as a halfway point to resume from, and the last matches the finished adapter-4.
    r.maxTrainSteps = 4;
    r.checkpointEvery = 2;
    r.rank = 8;
    r.learningRate = 0.0002;
    r.resolution = 256;
    return r;
}

TEST(LocalAIWorkerScript, TrainsTheAdapterTheRequestDescribesOnCudaWhenThereElseOnTheCPU) {
    struct Case {
        const char* why;
        bool cuda, withPeft;
        const char* modelClass;  // the model folder's pipeline; SDXL when null
        const char* error;
    };
    const Case cases[] = {
        {"no CUDA: full precision on the CPU", false, true, nullptr, nullptr},
        {"CUDA: half-precision weights, full-precision adapter", true, true, nullptr, nullptr},
        {"peft missing", false, false, nullptr,
         "peft가 설치되지 않았습니다. 가상 환경에서 pip install torch diffusers transformers accelerate safetensors peft 을 실행하세요."},
        {"a model folder that is no SDXL pipeline", false, true, "StableDiffusionPipeline",
         "학습에는 Stable Diffusion XL 기본 모델 폴더가 필요합니다. 모델 폴더를 확인하세요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ShippedWorker h;
        h.useStandInRuntime(c.cuda, c.withPeft);
        // Must follow useStandInRuntime, which writes the SDXL class into the same index file.
        if (c.modelClass) h.useModel(c.modelClass);
        const LocalAIJobRequest r = trainingRequest(h, writeDataset(h));
        ASSERT_EQ(h.start(r), "(no error)");
        h.waitForJobEnd();
        if (c.error) {
            EXPECT_EQ(h.record().status.state, LocalAIJobState::failed);
            EXPECT_EQ(h.record().status.error.value_or(""), c.error);
            EXPECT_TRUE(h.jobs->adapters->empty());
            EXPECT_TRUE(h.requests("training model").empty()) << "refused before any model is loaded";
            // A refused job has no adapter, checkpoint or training log, so the checks below do not
            // apply to it.
            continue;
        }
        ASSERT_EQ(h.record().status.state, LocalAIJobState::completed) << h.record().status.error.value_or("");
        const std::filesystem::path folder = h.record().folder;
        EXPECT_EQ(h.record().status.checkpointPath.value_or(""), (folder / "checkpoints/checkpoint-4").string());
        for (const char* checkpoint : {"checkpoints/checkpoint-2/training_state.pt", "checkpoints/checkpoint-4/training_state.pt"})
            EXPECT_TRUE(std::filesystem::is_regular_file(folder / checkpoint)) << checkpoint;

        // The job store registers the trained adapter, and its folder passes the import's checks.
        ASSERT_EQ(h.jobs->adapters->size(), 1u);
        const LocalAIAdapter& registered = h.jobs->adapters->front();
        EXPECT_EQ(registered.name, "제품 사진");
        EXPECT_EQ(registered.kind, LocalAIAdapterKind::subject);
        EXPECT_EQ(registered.triggerWord, "sksprod");
        // The store registers the resolved path, so the expected one is resolved too. The folder
        // is named after the number of steps trained.
        EXPECT_EQ(registered.path, std::filesystem::canonical(folder / "output/adapter-4").string());
        // Reading the adapter back from its folder shows that the files on disk carry the name and
        // kind, not just the entry in the store's list.
        const LocalAIAdapter loaded = LocalAIAdapter::load(registered.path);
        EXPECT_EQ(loaded.name, "제품 사진");
        EXPECT_EQ(loaded.kind, LocalAIAdapterKind::subject);

        const std::string device = c.cuda ? "cuda" : "cpu";
        const std::vector<Json> lora = h.requests("lora");
        ASSERT_EQ(lora.size(), 1u);
        EXPECT_EQ(lora[0]["rank"], 8);
        // LoRA scales its update by alpha / rank, so equal values give 8 / 8 = 1 and leave the
        // learned update unscaled.
        EXPECT_EQ(lora[0]["alpha"], 8);
        const std::vector<Json> optimizer = h.requests("optimizer");
        ASSERT_EQ(optimizer.size(), 1u);
        EXPECT_DOUBLE_EQ(optimizer[0]["lr"].get<double>(), 0.0002);
        EXPECT_EQ(optimizer[0]["dtypes"], Json::array({"float32"})) << "the adapter learns in full precision";
        EXPECT_EQ(h.requests("step").size(), 4u);
        // Half precision learns through a scaled loss; full precision needs none.
        const std::vector<Json> scaler = h.requests("scaler");
        // The scaler is created in both cases and merely switched off on the CPU. The scaled
        // losses and steps are therefore counted as well: one of each for the four steps with
        // CUDA, none without.
        ASSERT_EQ(scaler.size(), 1u);
        EXPECT_EQ(scaler[0]["enabled"], c.cuda);
        EXPECT_EQ(h.requests("scaled loss").size(), c.cuda ? 4u : 0u);
        EXPECT_EQ(h.requests("scaled step").size(), c.cuda ? 4u : 0u);
        // Pictures are decoded when a step needs them and not kept: four steps over two pictures
        // decode four times.
        EXPECT_EQ(h.requests("picture").size(), 4u);
        EXPECT_EQ(h.requests("training model")[0]["dtype"], c.cuda ? "float16" : "float32");
        // Stays null when no module named "vae" was logged, and the comparison after the loop then
        // fails.
        Json autoencoder;
        for (const Json& m : h.requests("module")) {
            EXPECT_EQ(m["device"], device) << m["name"];
            if (m["name"] == "vae") autoencoder = m;
        }
        EXPECT_EQ(autoencoder["dtype"], "float32") << "the autoencoder stays in full precision";
        for (const Json& a : h.requests("autocast")) {
            EXPECT_EQ(a["device"], device);
            EXPECT_EQ(a["enabled"], c.cuda);
        }
        for (const Json& p : h.requests("prompt"))
            EXPECT_NE(p["prompt"].get<std::string>().find("sksprod"), std::string::npos) << p["prompt"];
        for (const Json& p : h.requests("picture")) {
            // The 96 × 64 sources must arrive square at the request's resolution of 256, with
            // three channels and so without alpha, and with values scaled to between -1 and 1.
            EXPECT_EQ(p["shape"], Json::array({256, 256, 3}));
            EXPECT_GE(p["low"].get<double>(), -1.0);
            EXPECT_LE(p["high"].get<double>(), 1.0);
        }
    }
}

TEST(LocalAIWorkerScript, SaysWhenATrainedAdapterDoesNotFitTheFullList) {
    ShippedWorker h;
    h.useStandInRuntime(false);
    std::vector<LocalAIAdapter> full;
    // Fills the list to its limit of 100, so the adapter trained next would be number 101. The
    // entries go straight into the store's list, and their folders need not exist.
    for (int i = 0; i < 100; ++i) {
        LocalAIAdapter a;
        a.id = Uuid::random();
        a.name = "모델 " + std::to_string(i);
        a.path = "/adapters/" + std::to_string(i);
        full.push_back(a);
    }
    h.jobs->adapters = full;
    ASSERT_EQ(h.start(trainingRequest(h, writeDataset(h))), "(no error)");
    h.waitForJobEnd();
    // Only the registration is refused. The training itself still counts as completed, and the
    // notice is what tells the user that the adapter was not added.
    ASSERT_EQ(h.record().status.state, LocalAIJobState::completed) << h.record().status.error.value_or("");
    EXPECT_EQ(*h.jobs->adapters, full) << "the list stays as it was";
    EXPECT_EQ(h.jobs->notice->value_or(""), "모델은 100개까지 등록할 수 있습니다.");
}

// Two adapters trained for the same number of steps lie in folders of one name ("adapter-100");
// a generation with both loads each under a name of its own.
TEST(LocalAIWorkerScript, GeneratesWithTwoAdaptersWhoseFoldersShareAName) {
    ShippedWorker h;
    h.useStandInRuntime(false);
    LocalAIJobRequest r = h.request(7);
    for (const char* job : {"style-job", "subject-job"}) std::filesystem::create_directories(h.files / job / "output/adapter-100");
    r.adapterPaths = {{(h.files / "style-job/output/adapter-100").string(), 0.8, LocalAIAdapterKind::style, ""},
                      {(h.files / "subject-job/output/adapter-100").string(), 1.0, LocalAIAdapterKind::subject, "sksprod"}};
    ASSERT_EQ(h.start(r), "(no error)");
    h.waitForJobEnd();
    ASSERT_EQ(h.record().status.state, LocalAIJobState::completed) << h.record().status.error.value_or("");
    const std::vector<Json> loaded = h.requests("lora weights");
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]["path"], r.adapterPaths[0].path);
    EXPECT_EQ(loaded[1]["path"], r.adapterPaths[1].path);
    EXPECT_NE(loaded[0]["name"], loaded[1]["name"]);
    const std::vector<Json> applied = h.requests("adapters");
    ASSERT_EQ(applied.size(), 1u);
    // Names and weights are matched by position, so the order has to follow the request: 0.8 goes
    // to the style adapter and 1.0 to the subject.
    EXPECT_EQ(applied[0]["names"], Json::array({loaded[0]["name"], loaded[1]["name"]}));
    EXPECT_EQ(applied[0]["weights"], Json::array({0.8, 1.0}));
}

TEST(LocalAIWorkerScript, ResumesTrainingFromAnEarlierCheckpoint) {
    ShippedWorker h;
    h.useStandInRuntime(false);
    const LocalAIJobRequest first = trainingRequest(h, writeDataset(h));
    ASSERT_EQ(h.start(first), "(no error)");
    h.waitForJobEnd();
    ASSERT_EQ(h.record().status.state, LocalAIJobState::completed) << h.record().status.error.value_or("");
    // Copied now, because record() refers to the resumed job once that has started.
    const std::filesystem::path earlier = h.record().folder;

    // Without this the first run's four steps would be counted with the resumed run's two, giving
    // six.
    h.clearRequests();
    LocalAIJobRequest resumed = first;
    // The copied request needs an ID of its own so that it runs as a separate job, while its
    // checkpoint still lies in the first job's folder.
    resumed.id = Uuid::random();
    resumed.resumeCheckpoint = (earlier / "checkpoints/checkpoint-2").string();
    ASSERT_EQ(h.start(resumed), "(no error)");
    h.waitForJobEnd();
    ASSERT_EQ(h.record().status.state, LocalAIJobState::completed) << h.record().status.error.value_or("");
    const std::vector<Json> loads = h.requests("load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]["weights_only"], true) << "a checkpoint is read as data, never as code";
    const std::vector<Json> steps = h.requests("step");
    ASSERT_EQ(steps.size(), 2u) << "steps 3 and 4 only";
    EXPECT_EQ(steps[0]["steps"], 3);
    // This is the resumed job's own folder. The adapter is named after the total of four steps,
    // not the two that this job ran.
    EXPECT_TRUE(std::filesystem::is_directory(h.record().folder / "output/adapter-4"));
}

}  // namespace
}  // namespace kavri::test
