/*
 * Checks the files that a local AI job and its worker exchange (request, status, result and
 * trained adapter) and the code that reads them back, at startup too. Most tests take a valid
 * object, make one change and compare the error text, where studioErrorText gives "(no error)" if
 * nothing was thrown. The later tests lay out real folders on disk: JobFolder writes job.json, the
 * test adds status.json and perhaps result.json, and the reader turns them into an update. Some
 * problems are thrown, while others come back as a notice, and the tests fix which is which.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "LocalAI/LocalAIJobFiles.hpp"
#include "LocalAI/LocalAIStartup.hpp"
#include "LocalAI/LocalAIWorkerProcess.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "support/StudioErrorText.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using testing::studioErrorText;
using testing::TemporaryFolder;

// A request that passes for its operation once the paths are filled.
LocalAIJobRequest filled(LocalAIOperation operation) {
    // Sets only what the operation needs and leaves the other fields at their initial values, so
    // the cases below also depend on those values.
    LocalAIJobRequest r;
    r.operation = operation;
    r.modelPath = "/models/sdxl";
    // None of these folders is created. The request still has to pass, so validation judges the
    // text of a path and not the disk.
    r.outputDirectory = "/jobs/A/output";
    r.checkpointDirectory = "/jobs/A/checkpoints";
    r.prompt = "a cat";
    if (operation == LocalAIOperation::train) {
        r.datasetManifest = "/data/set.json";
        r.name = "style";
    }
    if (operation == LocalAIOperation::inpaint || operation == LocalAIOperation::video_inpaint) {
        r.inputPath = "/in/source.png";
        r.maskPath = "/in/mask.png";
    }
    if (operation == LocalAIOperation::video_inpaint) {
        // One second at 8 frames per second makes 8 frames, the number that the frame mask cases
        // count against.
        r.videoStart = 0;
        r.videoDuration = 1;
        r.videoFPS = 8;
    }
    return r;
}

TEST(LocalAIJobRequest, InitialValuesPassForEveryOperation) {
    // Walks the table of operations, so an operation added there is tested without a change here.
    for (auto [operation, raw] : kLocalAIOperationRawValues)
        EXPECT_EQ(studioErrorText([&] { filled(operation).validate(); }), "(no error)") << raw;
}

TEST(LocalAIJobRequest, RulesAndTheirMessages) {
    using Edit = std::function<void(LocalAIJobRequest&)>;
    // The whole message is compared, so a case also fixes which rule gets reported. The blank
    // training name comes with an empty prompt, for example, and must give the training message
    // and not the one about the prompt.
    struct Case { LocalAIOperation op; Edit edit; const char* message; const char* why; };
    const std::string values = kLocalAIValuesMessage, paths = kLocalAIPathsMessage;
    const auto image = LocalAIOperation::image, inpaint = LocalAIOperation::inpaint,
               video = LocalAIOperation::video_inpaint, train = LocalAIOperation::train;
    const std::string ok = "(no error)";
    // Each refused value should break one rule only. Width 1032 is 129 × 8, so it fails for its
    // size, while 516 is in range but no multiple of 8. Strength 0.01 over 20 steps gives 0.2 of a
    // step and is refused; over 100 steps it gives one whole step and passes. The path with a NUL
    // is built with its length of 7, as the text would otherwise end at the NUL. Training values
    // are checked for image requests too.
    const Case cases[] = {
        {image, [](auto& r) { r.prompt = std::string(8000, 'a'); }, "(no error)", "8000 characters"},
        {image, [](auto& r) { r.prompt = std::string(8001, 'a'); }, kLocalAIValuesMessage, "8001 characters"},
        {image, [](auto& r) { r.seed = 4'294'967'295LL; }, "(no error)", "largest seed"},
        {image, [](auto& r) { r.seed = 4'294'967'296LL; }, kLocalAIValuesMessage, "seed over 32 bits"},
        {image, [](auto& r) { r.seed = -1; }, kLocalAIValuesMessage, "negative seed"},
        {image, [](auto& r) { r.width = 1024; }, "(no error)", "width 1024"},
        {image, [](auto& r) { r.width = 1032; }, kLocalAIValuesMessage, "width 1032"},
        {image, [](auto& r) { r.width = 60; }, kLocalAIValuesMessage, "width 60"},
        {image, [](auto& r) { r.width = 516; }, kLocalAIValuesMessage, "not a multiple of 8"},
        {image, [](auto& r) { r.guidanceScale = 30; }, "(no error)", "guidance 30"},
        {image, [](auto& r) { r.guidanceScale = 30.01; }, kLocalAIValuesMessage, "guidance 30.01"},
        {image, [](auto& r) { r.guidanceScale = 0; }, "(no error)", "guidance 0"},
        {image, [](auto& r) { r.checkpointEvery = 101; }, kLocalAIValuesMessage, "checkpoint after the last step"},
        {image, [](auto& r) { r.checkpointEvery = 100; }, "(no error)", "checkpoint at the last step"},
        {image, [](auto& r) { r.maxTrainSteps = 0; r.checkpointEvery = 0; }, kLocalAIValuesMessage, "no training steps"},
        {image, [](auto& r) { r.resolution = 640; }, kLocalAIValuesMessage, "resolution 640"},
        {image, [](auto& r) { r.adapterPaths = {{"/a", 1, LocalAIAdapterKind::style, ""}, {"/b", 1, LocalAIAdapterKind::style, ""}}; },
         kLocalAIValuesMessage, "two style adapters"},
        {image, [](auto& r) { r.adapterPaths = {{"/a", 2, LocalAIAdapterKind::style, ""}, {"/b", 1, LocalAIAdapterKind::subject, ""}}; },
         "(no error)", "style and subject, weight 2"},
        {image, [](auto& r) { r.adapterPaths = {{"/a", 2.5, LocalAIAdapterKind::style, ""}}; }, kLocalAIValuesMessage, "weight 2.5"},
        {image, [](auto& r) { r.modelPath = "models/sdxl"; }, kLocalAIPathsMessage, "relative model path"},
        {inpaint, [](auto& r) { r.inputPath = std::string("/in/a\0b", 7); }, kLocalAIPathsMessage, "NUL in a path"},
        {image, [](auto& r) { r.modelPath = "/" + std::string(4095, 'm'); }, "(no error)", "path of 4096 bytes"},
        {image, [](auto& r) { r.modelPath = "/" + std::string(4096, 'm'); }, kLocalAIPathsMessage, "path of 4097 bytes"},
        {train, [](auto& r) { r.name = "  "; r.prompt = ""; }, kLocalAITrainNeedsMessage, "blank training name"},
        {train, [](auto& r) { r.prompt = ""; }, "(no error)", "training ignores the prompt"},
        {image, [](auto& r) { r.prompt = " \n\t "; }, kLocalAIPromptMessage, "blank prompt"},
        {inpaint, [](auto& r) { r.maskPath.reset(); }, kLocalAISourceMaskMessage, "no mask"},
        {inpaint, [](auto& r) { r.strength = 0.01; }, kLocalAIStrengthMessage, "20 steps at 0.01"},
        {inpaint, [](auto& r) { r.strength = 0.01; r.steps = 100; }, "(no error)", "100 steps at 0.01"},
        {inpaint, [](auto& r) { r.frame_mask_paths = std::vector<std::string>{"x"}; }, "(no error)", "frame masks not looked at"},
        {video, [](auto& r) { r.videoDuration = 3; r.videoFPS = 12; r.width = 768; r.height = 768; }, "(no error)", "largest range"},
        {video, [](auto& r) { r.width = 776; }, kLocalAIVideoRangeMessage, "776 wide"},
        {video, [](auto& r) { r.videoFPS.reset(); }, kLocalAIVideoRangeMessage, "no frame rate"},
        {video, [](auto& r) { r.frame_mask_paths = std::vector<std::string>(8, "/m.png"); r.mask_strategy = kLocalAIMaskStrategy; },
         "(no error)", "8 masks for 1 s at 8 fps"},
        {video, [](auto& r) { r.frame_mask_paths = std::vector<std::string>(7, "/m.png"); r.mask_strategy = kLocalAIMaskStrategy; },
         kLocalAIFrameMasksMessage, "7 masks for 8 frames"},
        {video, [](auto& r) { r.videoDuration = 0.25; r.videoFPS = 12; r.frame_mask_paths = std::vector<std::string>(3, "/m.png");
                              // 0.25 × 12 = 3 frames, so three masks are the right number.
                              r.mask_strategy = kLocalAIMaskStrategy; }, "(no error)", "3 masks for 0.25 s at 12 fps"},
        {video, [](auto& r) { r.frame_mask_paths = std::vector<std::string>(8, "/m.png"); }, kLocalAIFrameMasksMessage, "no mask strategy"},
        {video, [](auto& r) { r.frame_mask_paths = std::vector<std::string>(8, "m.png"); r.mask_strategy = kLocalAIMaskStrategy; },
         kLocalAIFrameMasksMessage, "relative frame mask"},
    };
    for (const Case& c : cases) {
        // A new request for each case keeps one edit from reaching the next.
        LocalAIJobRequest r = filled(c.op);
        c.edit(r);
        EXPECT_EQ(studioErrorText([&] { r.validate(); }), c.message) << c.why;
    }
}

TEST(LocalAIJobRequest, JSONKeepsEveryFieldIgnoresUnknownKeysAndNeedsRequiredOnes) {
    LocalAIJobRequest r = filled(LocalAIOperation::video_inpaint);
    // One mask for 8 frames would not pass validate(). Encoding and decoding apply no such rule
    // and just keep the fields.
    r.frame_mask_paths = std::vector<std::string>{"/m1.png"};
    r.mask_strategy = kLocalAIMaskStrategy;
    r.adapterPaths = {{"/a", 1.0, LocalAIAdapterKind::subject, "sks"}};
    r.storageVolumes = std::vector<LocalAIVolumeIdentity>{{"/media/ssd", "1234"}};
    Json encoded = json::encode(r);
    EXPECT_TRUE(encoded.contains("frame_mask_paths"));
    EXPECT_FALSE(encoded.contains("resumeCheckpoint"));  // absent optional keys are left out
    EXPECT_EQ(json::decode<LocalAIJobRequest>(encoded), r);
    encoded["somethingNew"] = 3;
    EXPECT_EQ(json::decode<LocalAIJobRequest>(encoded), r);
    // Unlike the optional fields, this key has to be present. Decoding throws and does not fall
    // back to an initial value.
    encoded.erase("gradientAccumulationSteps");
    EXPECT_THROW(json::decode<LocalAIJobRequest>(encoded), JsonDecodingError);
    EXPECT_EQ(json::decode<LocalAIOperation>(Json("train")), LocalAIOperation::train);
    // Operation names are matched with their case, so "Image" is not "image".
    EXPECT_THROW(json::decode<LocalAIOperation>(Json("Image")), JsonDecodingError);
}

TEST(LocalAIJobStatus, ChecksAndBoundedRead) {
    const Uuid job = Uuid::random();
    using Edit = std::function<void(LocalAIJobStatus&)>;
    struct Case { Edit edit; bool valid; const char* why; };
    const Case cases[] = {
        {[](auto& s) { s.progress = 1; }, true, "progress 1"},
        {[](auto& s) { s.progress = 1.0001; }, false, "progress over 1"},
        {[](auto& s) { s.progress = -0.1; }, false, "negative progress"},
        {[](auto& s) { s.stage = std::string(500, 's'); }, true, "stage of 500"},
        {[](auto& s) { s.stage = std::string(501, 's'); }, false, "stage of 501"},
        {[](auto& s) { s.error = std::string(4001, 'e'); }, false, "error of 4001"},
        {[](auto& s) { s.processStartedAt = 0; }, false, "start time 0"},
        {[](auto& s) { s.jobID = Uuid::random(); }, false, "another job"},
        {[](auto& s) { s.version = 2; }, false, "version 2"},
    };
    for (const Case& c : cases) {
        // The status is checked against the id of the job it is read for, so one that carries
        // another job's id is refused even if all its other values are fine.
        LocalAIJobStatus s = LocalAIJobStatus::initial(job);
        c.edit(s);
        EXPECT_EQ(studioErrorText([&] { s.validate(job); }), c.valid ? "(no error)" : kLocalAIStatusMessage) << c.why;
    }
    TemporaryFolder folder;
    Json status = json::encode(LocalAIJobStatus::initial(job));
    std::string text = json::writeCompact(status);
    // Pads the text to exactly 128,000 bytes. Spaces after the value are still valid JSON, so only
    // the size can make a difference, and one more space goes over the limit.
    text += std::string(128'000 - text.size(), ' ');
    folder.write("status.json", text);
    EXPECT_NO_THROW(readLocalAIJSONFile(folder / "status.json"));
    folder.write("status.json", text + " ");
    EXPECT_EQ(studioErrorText([&] { readLocalAIJSONFile(folder / "status.json"); }), kLocalAIFileTooLargeMessage);
    status.erase("progress");
    EXPECT_THROW(json::decode<LocalAIJobStatus>(status), JsonDecodingError);
}

TEST(LocalAIJobResult, AssetsStayInsideTheJobFolder) {
    // A second folder, separate from the jobs, gives the symbolic link below a real file to point
    // to outside the job folder.
    TemporaryFolder outside;
    TemporaryFolder jobs;
    const std::filesystem::path folder = jobs / "JOB";
    std::filesystem::create_directories(folder / "output/sub");
    jobs.write("JOB/output/a.png", "png");
    jobs.write("JOB/output/empty.png", "");
    outside.write("secret.png", "secret");
    std::filesystem::create_symlink(outside / "secret.png", folder / "output/link.png");
    struct Case { std::string path; const char* message; };
    // A null message means the path is accepted. Refusals come in two kinds. An absolute path,
    // "..", an empty path or a NUL is refused for its text. A path with acceptable text is then
    // refused as missing unless it leads to a file with content inside the job folder, so ".", the
    // empty file, the subfolder and the link that leads outside all end there.
    const Case cases[] = {
        {"output/a.png", nullptr},
        {"output//a.png", nullptr},
        {"/etc/passwd", kLocalAIAssetPathMessage},
        {"output/../../x.png", kLocalAIAssetPathMessage},
        {"", kLocalAIAssetPathMessage},
        {std::string("output/a\0.png", 13), kLocalAIAssetPathMessage},
        {".", kLocalAIAssetMissingMessage},
        {"output/empty.png", kLocalAIAssetMissingMessage},
        {"output/sub", kLocalAIAssetMissingMessage},
        {"output/missing.png", kLocalAIAssetMissingMessage},
        {"output/link.png", kLocalAIAssetMissingMessage},
    };
    for (const Case& c : cases) {
        std::string got = studioErrorText([&] { LocalAIJobResult::resolveAssetPath(c.path, folder); });
        EXPECT_EQ(got, c.message ? c.message : "(no error)") << c.path;
    }

    const Uuid job = Uuid::random();
    LocalAIJobResult result;
    result.jobID = job;
    // A result with no assets is valid and gives an empty list.
    EXPECT_TRUE(result.assetURLs(folder, job).empty());
    result.assets = {{"output/a.png", MediaKind::image}};
    // The returned path is in canonical form, so the expected one has to be as well. A temporary
    // folder may itself be reached through a link.
    EXPECT_EQ(result.assetURLs(folder, job), std::vector<std::filesystem::path>{canonicalLocalAIPath(folder / "output/a.png")});
    // 16 assets is the limit and 17 is too many. Repeating the same file is allowed, which keeps
    // the test short.
    result.assets.assign(17, {"output/a.png", MediaKind::image});
    EXPECT_EQ(studioErrorText([&] { result.assetURLs(folder, job); }), kLocalAIOtherResultMessage);
    result.assets.assign(16, {"output/a.png", MediaKind::image});
    EXPECT_NO_THROW(result.assetURLs(folder, job));
    result.version = 2;
    EXPECT_EQ(studioErrorText([&] { result.assetURLs(folder, job); }), kLocalAIOtherResultMessage);
    // Puts the version right again, so the next check can fail only for the kind of asset.
    result.version = 1;
    // One audio asset refuses the whole result, although the first asset is good.
    result.assets = {{"output/a.png", MediaKind::image}, {"output/a.png", MediaKind::audio}};
    EXPECT_EQ(studioErrorText([&] { result.assetURLs(folder, job); }), kLocalAIUnsupportedAssetMessage);
}

// A complete adapter folder with files of the given sizes.
void writeAdapter(const TemporaryFolder& root, const std::string& name, const Json& meta) {
    // Takes the metadata as plain JSON so that a test can leave out a key or store a bad value.
    // Calling it again for the same name replaces the files in place.
    std::filesystem::create_directories(root / name);
    root.write(name + "/adapter.json", json::writeDocument(meta));
    root.write(name + "/pytorch_lora_weights.safetensors", "weights");
    root.write(name + "/LICENSE.md", "licence");
    root.write(name + "/MODIFICATIONS.txt", "changes");
}

Json adapterMeta() {
    // Metadata that loads without error. The extra key has to be ignored, the empty trigger word
    // is allowed, and the Korean name shows that text outside ASCII survives the round trip.
    return Json{{"version", 1}, {"name", "필름 스타일"}, {"adapterKind", "style"}, {"triggerWord", ""},
                {"baseModel", kLocalAIBaseModel}, {"baseRevision", kLocalAIBaseRevision}, {"license", kLocalAILicense},
                {"steps", 100}, {"extra", true}};
}

TEST(LocalAIAdapter, FolderCheck) {
    TemporaryFolder root;
    using Edit = std::function<void(Json&)>;
    struct Case { Edit edit; const char* message; const char* why; };
    const Case cases[] = {
        {[](Json&) {}, nullptr, "complete folder with an extra key"},
        {[](Json& m) { m["name"] = std::string(120, 'n'); }, nullptr, "name of 120"},
        {[](Json& m) { m["name"] = std::string(121, 'n'); }, kAdapterMetadataMessage, "name of 121"},
        {[](Json& m) { m["name"] = "   "; }, nullptr, "blank name is not empty"},
        {[](Json& m) { m["steps"] = 0; }, kAdapterMetadataMessage, "no steps"},
        {[](Json& m) { m["baseRevision"] = "462165984030D82259A11F4367A4EED129E94A7B"; }, kAdapterMetadataMessage, "revision case"},
    };
    int n = 0;
    for (const Case& c : cases) {
        Json meta = adapterMeta();
        c.edit(meta);
        // Each case gets its own folder: a0, a1 and so on. The first one, a0, is complete and is
        // used again further down.
        const std::string name = "a" + std::to_string(n++);
        writeAdapter(root, name, meta);
        EXPECT_EQ(studioErrorText([&] { LocalAIAdapter::load(root / name); }), c.message ? c.message : "(no error)") << c.why;
    }
    Json noLicence = adapterMeta();
    // A key that is absent fails in decoding, with a different error from a key that is present
    // with an unacceptable value.
    noLicence.erase("license");
    writeAdapter(root, "noLicence", noLicence);
    EXPECT_THROW(LocalAIAdapter::load(root / "noLicence"), JsonDecodingError);

    writeAdapter(root, "files", adapterMeta());
    const LocalAIAdapter first = LocalAIAdapter::load(root / "files");
    EXPECT_EQ(first.name, "필름 스타일");
    EXPECT_EQ(first.path, canonicalLocalAIPath(root / "files").string());
    // Each load gives a new id, so the same folder loaded twice cannot be recognised by id. The
    // path stays the same.
    EXPECT_NE(LocalAIAdapter::load(root / "files").id, first.id);
    // An empty licence file is refused even though it exists.
    root.write("files/LICENSE.md", "");
    EXPECT_EQ(studioErrorText([&] { LocalAIAdapter::load(root / "files"); }), kAdapterFilesMessage);
    root.write("files/LICENSE.md", "licence");
    root.write("files/real.bin", "weights");
    std::filesystem::remove(root / "files/pytorch_lora_weights.safetensors");
    // The target is relative, so it is looked up in the folder of the link. It stays inside the
    // adapter folder and is accepted.
    std::filesystem::create_symlink("real.bin", root / "files/pytorch_lora_weights.safetensors");
    EXPECT_NO_THROW(LocalAIAdapter::load(root / "files"));
    // A link cannot be created over an existing name, so the old one has to go first.
    std::filesystem::remove(root / "files/pytorch_lora_weights.safetensors");
    // The target is a good weights file, but it belongs to another adapter folder, and that alone
    // gets it refused.
    std::filesystem::create_symlink(root / "a0/pytorch_lora_weights.safetensors", root / "files/pytorch_lora_weights.safetensors");
    EXPECT_EQ(studioErrorText([&] { LocalAIAdapter::load(root / "files"); }), kAdapterFilesMessage);
    // A file that is absent raises the system's error, while an empty one gives the adapter
    // message above.
    std::filesystem::remove(root / "a0/MODIFICATIONS.txt");
    EXPECT_THROW(LocalAIAdapter::load(root / "a0"), PosixError);
}

TEST(LocalAIWorker, InterpreterNamesAndEnvironment) {
    struct Case { const char* name; bool ok; };
    // After "python3" there may be a dot and a version number. A dot with nothing after it, a
    // suffix such as "w" or "-intel64", and version 2 are refused.
    for (Case c : {Case{"python", true}, Case{"python3", true}, Case{"python3.12", true}, Case{"python3.", false},
                   Case{"pythonw", false}, Case{"python3-intel64", false}, Case{"python2", false}, Case{"sh", false}})
        EXPECT_EQ(isAcceptableInterpreterName(c.name), c.ok) << c.name;
    const auto environment = localAIWorkerEnvironment("/home/u", "/tmp/u");
    std::vector<std::string> names;
    for (const auto& [name, value] : environment) names.push_back(name);
    // The full list of names is compared, in sorted order, so a variable passed on from the parent
    // process would fail the test, and so would a new one until it is added here.
    EXPECT_EQ(names, (std::vector<std::string>{"DO_NOT_TRACK", "HF_HUB_DISABLE_TELEMETRY", "HF_HUB_OFFLINE", "HOME",
                                               "LANG", "LC_ALL", "PATH", "PYTORCH_ENABLE_MPS_FALLBACK", "TMPDIR",
                                               "TOKENIZERS_PARALLELISM", "TRANSFORMERS_OFFLINE"}));
    EXPECT_EQ(environment.at("HOME"), "/home/u");
    // With this set to 1, the Hugging Face hub library uses files already on disk and does not go
    // to the network.
    EXPECT_EQ(environment.at("HF_HUB_OFFLINE"), "1");
}

// A job folder as the launcher leaves it, with the status the test gives.
struct JobFolder {
    TemporaryFolder jobs;
    LocalAIJobRecord record;
    explicit JobFolder(LocalAIOperation operation = LocalAIOperation::image) {
        record.request = filled(operation);
        // The folder is named after the request id. The reader relies on that, and the startup
        // test below shows a renamed folder being refused.
        record.folder = canonicalLocalAIPath(jobs.path()) / record.request.id.toString();
        record.request.outputDirectory = (record.folder / "output").string();
        record.request.checkpointDirectory = (record.folder / "checkpoints").string();
        std::filesystem::create_directories(record.folder / "output");
        // Written only after the output and checkpoint paths are set, so job.json agrees with the
        // record in memory.
        writeLocalAIJSON(record.request, record.folder / "job.json");
        record.status = LocalAIJobStatus::initial(record.request.id);
    }
    // Writes only the file and leaves record.status as it was. The reader therefore has to take
    // the new state from disk. Until this is called the folder has no status.json.
    void status(LocalAIJobStatus s) const { writeLocalAIJSON(s, record.folder / "status.json"); }
    LocalAIJobStatus withState(LocalAIJobState state) const {
        LocalAIJobStatus s = LocalAIJobStatus::initial(record.request.id);
        s.state = state;
        return s;
    }
};

TEST(LocalAIStatusReader, LivenessCancelFlagAndCompletedResults) {
    JobFolder job;
    // The state says running but no worker process id is set, so nothing can show that the job is
    // alive, and the reader reports it as failed.
    LocalAIJobStatus running = job.withState(LocalAIJobState::running);
    job.status(running);
    auto update = readStatusUpdate(job.record, true);
    EXPECT_EQ(update.record.status.state, LocalAIJobState::failed);  // no worker named
    EXPECT_EQ(update.record.status.error, kLocalAIJobStoppedMessage);
    EXPECT_EQ(update.record.status.stage, "중단됨");
    // The test's own process id belongs to a process that is certainly alive, so the job stays
    // running.
    running.workerPID = static_cast<std::int32_t>(::getpid());
    job.status(running);
    EXPECT_EQ(readStatusUpdate(job.record, true).record.status.state, LocalAIJobState::running);
    EXPECT_FALSE(readStatusUpdate(job.record, true).cancellationRequested);
    // The flag file is empty: its presence alone asks for cancellation.
    writeFileAtomically(job.record.folder / "cancel.flag", std::string_view());
    EXPECT_TRUE(readStatusUpdate(job.record, false).cancellationRequested);

    job.status(job.withState(LocalAIJobState::completed));
    job.jobs.write(job.record.request.id.toString() + "/output/a.png", "png");
    LocalAIJobResult result;
    result.jobID = job.record.request.id;
    result.assets = {{"output/a.png", MediaKind::image}};
    writeLocalAIJSON(result, job.record.folder / "result.json");
    // The cancel flag from above is still in the folder here.
    update = readStatusUpdate(job.record, true);
    EXPECT_EQ(update.completedID, job.record.request.id);
    EXPECT_FALSE(update.cancellationRequested);  // a finished job asks nothing
    // The status still says completed, but an asset that cannot be found withholds the completed
    // id and gives a notice. Nothing is thrown.
    result.assets = {{"output/missing.png", MediaKind::image}};
    writeLocalAIJSON(result, job.record.folder / "result.json");
    update = readStatusUpdate(job.record, true);
    EXPECT_FALSE(update.completedID);
    EXPECT_EQ(update.notice, kLocalAIAssetMissingMessage);
}

TEST(LocalAIStatusReader, SomethingOtherThanAFileWhereTheWorkerWritesIsRefusedByItsName) {
    struct Case { const char* file; bool pipe; std::string message; };
    // Opening a named pipe for reading normally waits until something opens it for writing.
    // Nothing does so here, so a reader that waits would hang the test. The folder cases check
    // that the same message comes back for a path that opens differently.
    for (const Case& c : {Case{"status.json", true, "로컬 작업 파일 status.json을 읽을 수 없습니다."},
                          Case{"status.json", false, "로컬 작업 파일 status.json을 읽을 수 없습니다."},
                          Case{"result.json", true, "로컬 작업 파일 result.json을 읽을 수 없습니다."},
                          Case{"result.json", false, "로컬 작업 파일 result.json을 읽을 수 없습니다."}}) {
        SCOPED_TRACE(std::string(c.file) + (c.pipe ? " as a pipe" : " as a folder"));
        JobFolder job;
        // The state has to be completed for the result file to matter. In the status.json cases
        // this file is removed again just below.
        job.status(job.withState(LocalAIJobState::completed));
        const auto path = job.record.folder / c.file;
        // result.json does not exist at this point. Removing a path that is absent is not an
        // error, so one line serves both files.
        std::filesystem::remove(path);
        if (c.pipe) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }
        else std::filesystem::create_directory(path);
        // A status that cannot be read leaves nothing to report, so the reader throws. With a good
        // status and an unreadable result, the update still comes back and carries the message as
        // a notice.
        if (std::string(c.file) == "status.json") {
            EXPECT_EQ(studioErrorText([&] { readStatusUpdate(job.record, true); }), c.message) << "read without waiting for a writer";
        } else {
            EXPECT_EQ(readStatusUpdate(job.record, true).notice, c.message);
        }
    }
}

TEST(LocalAIStatusReader, TrainedAdapterMustLieInsideTheJobFolder) {
    JobFolder job(LocalAIOperation::train);
    job.status(job.withState(LocalAIJobState::completed));
    // The adapter folder stays empty, so this reader accepts the path for its place alone and does
    // not ask for the adapter's files.
    std::filesystem::create_directories(job.record.folder / "output/adapter");
    LocalAIJobResult result;
    result.jobID = job.record.request.id;
    struct Case { std::string adapterPath; bool accepted; };
    // Only a path below the job folder counts. The job folder itself is refused, and
    // "output/../../x" climbs out to a place beside it even though its text begins with the job
    // folder.
    for (const Case& c : {Case{(job.record.folder / "output/adapter").string(), true},
                          Case{job.record.folder.string(), false}, Case{"/tmp", false},
                          Case{(job.record.folder / "output/../../x").string(), false}}) {
        result.adapterPath = c.adapterPath;
        writeLocalAIJSON(result, job.record.folder / "result.json");
        const auto update = readStatusUpdate(job.record, true);
        EXPECT_EQ(update.adapter.has_value(), c.accepted) << c.adapterPath;
        EXPECT_EQ(update.completedID.has_value(), c.accepted) << c.adapterPath;
        if (c.accepted) {
            // The adapter takes its name from the request, as the result file gives only a path.
            EXPECT_EQ(update.adapter->name, job.record.request.name);
        } else {
            EXPECT_EQ(update.notice, kLocalAIAdapterPathMessage) << c.adapterPath;
        }
    }
}

TEST(LocalAIStartupReader, PreviousJobAndPilot) {
    TemporaryFolder base;
    LocalAIStartup::Input input;
    input.configuration = LocalAIConfiguration::defaults(base.path());
    input.base = base.path();
    // With no worker script and no earlier job, startup is still ready and offers three
    // operations.
    auto result = loadLocalAIStartup(input, std::nullopt);
    EXPECT_TRUE(result.ready);
    EXPECT_FALSE(result.notice);
    EXPECT_EQ(result.operations.size(), 3u);

    std::filesystem::create_directories(base / "res");
    // Empty scripts are enough, because only their presence is looked at. With both in place,
    // video inpainting is added as the last operation.
    base.write("res/worker.py", "");
    base.write("res/video_inpaint.py", "");
    EXPECT_EQ(loadLocalAIStartup(input, base / "res/worker.py").operations.back(), LocalAIOperation::video_inpaint);

    input.lastJobPath = (base / "jobs/gone").string();
    result = loadLocalAIStartup(input, std::nullopt);
    EXPECT_TRUE(result.ready) << "a deleted job folder is ignored";
    EXPECT_FALSE(result.notice);

    JobFolder job;
    // As in the status reader test, no worker is named, so a job left as running shows up as
    // failed at startup.
    job.status(job.withState(LocalAIJobState::running));
    input.lastJobPath = job.record.folder.string();
    result = loadLocalAIStartup(input, std::nullopt);
    ASSERT_TRUE(result.update);
    EXPECT_EQ(result.update->record.status.state, LocalAIJobState::failed);

    // The new name no longer matches the id in job.json. That mismatch stops startup from being
    // ready, whereas a folder that is gone does not.
    const std::filesystem::path renamed = job.record.folder.parent_path() / "lower-case";
    std::filesystem::rename(job.record.folder, renamed);
    input.lastJobPath = renamed.string();
    input.registerPilot = true;
    // Metadata of version 2 makes the pilot adapter unreadable. Both problems are present in the
    // next load, and the notice has to be the one about the earlier job.
    writeAdapter(base, "jobs/style-pilot-100steps/output/adapter-50", Json{{"version", 2}});
    result = loadLocalAIStartup(input, std::nullopt);
    EXPECT_FALSE(result.ready);
    EXPECT_EQ(result.notice, std::string("이전 작업을 읽을 수 없습니다. ") + kLocalAIFolderMismatchMessage);

    input.lastJobPath.reset();
    result = loadLocalAIStartup(input, std::nullopt);
    EXPECT_TRUE(result.ready) << "a broken pilot leaves the store ready";
    // Tests only how the notice begins, as the rest depends on the reason. The empty fallback
    // turns an absent notice into a failed check.
    EXPECT_EQ(result.notice.value_or("").rfind("학습 모델을 읽을 수 없습니다. ", 0), 0u);
    // Overwrites the same folder with good metadata, so the pilot now loads.
    writeAdapter(base, "jobs/style-pilot-100steps/output/adapter-50", adapterMeta());
    EXPECT_TRUE(loadLocalAIStartup(input, std::nullopt).pilot);
}

TEST(LocalAIStorageVolumes, RecordedVolumesMustBeTheMountedOnes) {
    // A made-up table of mounts replaces the real disks, so the test can swap or remove a volume
    // at will.
    std::map<std::string, LocalAIMountedVolume> mounted{{"/media/u/ssd", {"/media/u/ssd", "UUID-1"}}};
    // Captures the table by reference, so changes to it below are seen by later lookups. A path
    // belongs to a mount if it equals it or continues with a slash: "/media/u/ssd/jobs" matches,
    // but "/media/u/ssd2" would not.
    LocalAIVolumeLookup lookup = [&](const std::filesystem::path& p) -> std::optional<LocalAIMountedVolume> {
        for (const auto& [mount, volume] : mounted)
            if (p.string() == mount || p.string().rfind(mount + "/", 0) == 0) return volume;
        return std::nullopt;
    };
    LocalAIConfiguration c{"/usr/bin/python3", "/media/u/ssd/models/sdxl-base-1.0", "/media/u/ssd/jobs", std::nullopt};
    // The models and the jobs lie on the same volume, which is recorded once and not once for each
    // path.
    const LocalAIConfiguration bound = bindStorageVolumes(c, lookup);
    ASSERT_TRUE(bound.storageVolumes);
    EXPECT_EQ(*bound.storageVolumes, (std::vector<LocalAIVolumeIdentity>{{"/media/u/ssd", "UUID-1"}}));
    // The mount path stays the same and only the identity changes, so a different disk at a
    // familiar path is noticed.
    mounted["/media/u/ssd"].uuid = "UUID-2";
    EXPECT_EQ(studioErrorText([&] { bindStorageVolumes(bound, lookup); }), std::string(kLocalAIOtherVolumeMessage) + "ssd");
    // With nothing mounted the message asks for the volume to be connected. Both messages end with
    // the last part of the mount path, "ssd".
    mounted.clear();
    EXPECT_EQ(studioErrorText([&] { bindStorageVolumes(bound, lookup); }), std::string(kLocalAIConnectVolumeMessage) + "ssd");
    // Goes back to the first configuration, which has no recorded volumes. The bound one would
    // still ask for its disk.
    c.modelPath = "/home/u/models";
    c.jobsPath = "/home/u/jobs";
    EXPECT_FALSE(bindStorageVolumes(c, lookup).storageVolumes) << "folders on no removable volume record nothing";
}

}  // namespace
}  // namespace kavri
