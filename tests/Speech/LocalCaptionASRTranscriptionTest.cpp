/*
 * Runs the transcription from request to result with real worker processes and watches what is
 * left behind. Most tests replace the worker by a small Python script that reads its job file and
 * writes result.json or error.json beside it. The runner prepares the audio, starts the worker,
 * checks its answer against the request and removes the job folder, whichever way the run ends.
 * The last two tests use the shipped worker with a fake runtime in its environment. Any change to
 * that environment calls for a newly verified configuration before the next run.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "Media/MediaAssetProbe.hpp"
#include "Speech/LocalCaptionASRTranscription.hpp"
#include "Speech/LocalCaptionEnvironmentTrust.hpp"
#include "support/FakeSpeechEnvironment.hpp"
#include "support/HeldSpeechWorkerLock.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/SpeechFixture.hpp"
#include "support/StudioErrorText.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using testing::writeTextFile;

// The start every stub worker shares: the job file and the folder beside it.
constexpr const char* kStubPrelude = R"PY(
import json, os, sys, time, signal
job_path = sys.argv[sys.argv.index("--job") + 1]
folder = os.path.dirname(job_path)
job = json.load(open(job_path))
def answer(name, value):
    with open(os.path.join(folder, name), "w") as handle:
        handle.write(value if isinstance(value, str) else json.dumps(value))
)PY";

// Gives each test its own folders, environment, lock file and valid request, so that a test only
// has to change what it is about. The stages reported by the runner gather in one list, which a
// test clears itself if it runs more than once and compares them.
class TranscriptionTest : public ::testing::Test {
protected:
    // The clip uses seconds 0.5 to 3.5 of a 4 s sound, so the base request stays inside its
    // source. The configuration records the fake environment as it is now, and later edits to it
    // are noticed against that record.
    void SetUp() override {
        testing::writeSpeechFile(folder / "speech.wav", 4);
        request.configuration = LocalCaptionASRConfiguration::verified(fake.python, fake.model);
        request.asset = makeMediaAsset((folder / "speech.wav").string());
        request.clip.duration = 3;
        request.clip.sourceIn = 0.5;
        request.options = {"ko", 10};
        // This folder must exist even if no job ever starts, because jobFoldersLeft() asks whether
        // it is empty and that throws for a missing folder.
        std::filesystem::create_directories(temporary);
        setting.temporaryFolder = temporary;
        setting.lockFile = folder / "Local Speech" / "worker.lock";
        setting.stopGraceSeconds = 0.3;
        // Fixed, generous answers take the place of the machine's own figures, so the preflight
        // does not depend on where the tests run.
        setting.probe = {[] { return 64 * LocalCaptionPreflight::kGiB; },
                         [](const std::filesystem::path&) { return 500 * LocalCaptionPreflight::kGiB; }};
    }
    // Writes the same script file each time, so a test can swap workers between runs. A test that
    // never calls it gets the worker the setting names by default.
    void stub(const std::string& body) {
        const auto script = folder / "stub.py";
        writeTextFile(script, std::string(kStubPrelude) + body);
        setting.workerScript = script;
    }
    // With the default token the run cannot be cancelled from outside.
    LocalCaptionASRResult run(const dispatch::CancellationToken& token = {}) {
        return LocalCaptionASRRunner::transcribe(request, [this](const std::string& s) { stages.push_back(s); }, token, setting);
    }
    // Gives the message shown to the user, or an empty string when the run succeeds. The result
    // itself is dropped.
    std::string failure() {
        return testing::userFacingErrorText([&] { run(); });
    }
    // Jobs are the only thing put in the temporary folder, so anything found there was left by a
    // run.
    bool jobFoldersLeft() const { return !std::filesystem::is_empty(temporary); }

    testing::ScopedAppFolders app;
    // Has to stay ahead of fake and temporary: members are initialised in the order they are
    // declared, and both of those are built from this path.
    testing::TemporaryFolder folder;
    testing::FakeSpeechEnvironment fake{folder / "user"};
    std::filesystem::path temporary = folder / "tmp";
    LocalCaptionASRRunner::Request request;
    LocalCaptionASRRunner::Setting setting;
    std::vector<std::string> stages;
};

// The worker describes what it sees as JSON and sends it back as the text of its only segment, so
// the ordinary result path carries the report. The environment must hold exactly the eight listed
// names, which means that nothing is inherited from the test's own process.
TEST_F(TranscriptionTest, RunsTheWorkerWithItsFixedCommandLineAndEnvironment) {
    stub(R"PY(
info = {"argv": sys.argv[1:], "cwd": os.getcwd(), "env": sorted(os.environ.keys()), "flags": [sys.flags.isolated, sys.flags.dont_write_bytecode],
        "mode": oct(os.stat(job_path).st_mode & 0o777), "keys": sorted(job.keys()), "input": os.path.getsize(job["inputPath"])}
answer("result.json", {"schema": 1, "requestID": job["requestID"], "segments": [{"start": 0.25, "end": 1.5, "text": json.dumps(info)}]})
)PY");
    const LocalCaptionASRResult result = run();
    ASSERT_EQ(result.segments.size(), 1u);
    const Json info = json::parse(result.segments[0].text);
    EXPECT_EQ(info["argv"][0], "--job");
    // Python's isolated mode ignores user packages and PYTHON variables, and the second flag keeps
    // it from writing bytecode files into the environment.
    EXPECT_EQ(info["flags"], Json::parse("[1, 1]"));
    EXPECT_EQ(info["env"], Json::parse(R"(["DO_NOT_TRACK","HF_HUB_DISABLE_TELEMETRY","HF_HUB_OFFLINE","HOME","LANG","LC_ALL",)"
                                       R"("TOKENIZERS_PARALLELISM","TRANSFORMERS_OFFLINE"])"));
    EXPECT_EQ(info["mode"], "0o600");
    EXPECT_EQ(info["keys"], Json::parse(R"(["inputPath","language","lockPath","modelPath","requestID","schema","sitePackages",)"
                                        R"("sourceDuration","trust"])"));
    // A 44-byte WAV header and 3 s of 16-bit sound at 16 kHz: 48000 samples of two bytes.
    EXPECT_EQ(info["input"], 44 + 48000 * 2);
    // Finding the prefix at position 0 means that the folder name starts with it. The worker
    // therefore runs inside its own job folder.
    EXPECT_EQ(std::filesystem::path(info["cwd"].get<std::string>()).filename().string().rfind("KAVRI-ASR-", 0), 0u);
    EXPECT_EQ(stages, (std::vector<std::string>{"오디오 준비", "음성 인식 중"}));
    EXPECT_FALSE(jobFoldersLeft());
}

// A readable message from the worker is passed on, whichever failing exit code comes with it, and
// is cut at 300 characters. An error file that is missing, oversized, not JSON or blank once
// cleaned gives the general failure message, as does a worker killed by a signal.
TEST_F(TranscriptionTest, ReportsTheWorkersFailureOrItsOwnWhenTheFailureCannotBeRead) {
    struct Case {
        std::string body;
        std::string expected;
    };
    // The text of 500 characters is shortened, but the file with 5000 is not read as a message at
    // all.
    const std::string longMessage(500, 'x');
    for (const Case& c : {
             Case{"answer('error.json', {'error': 'x' * 500}); sys.exit(1)", longMessage.substr(0, 300)},
             Case{"answer('error.json', {'error': '모델을 열 수 없습니다.'}); sys.exit(3)", "모델을 열 수 없습니다."},
             Case{"sys.exit(1)", kSpeechFailedMessage},
             Case{"answer('error.json', {'error': 'x' * 5000}); sys.exit(1)", kSpeechFailedMessage},
             Case{"answer('error.json', 'not json'); sys.exit(1)", kSpeechFailedMessage},
             Case{"os.kill(os.getpid(), signal.SIGKILL)", kSpeechFailedMessage},
             // Shown as caption texts are: no controls, no reversed text, nothing blank.
             Case{"answer('error.json', {'error': '\\u202e모델을 열 수\\u0000 없습니다.\\u0007\\u001b'}); sys.exit(1)",
                  "모델을 열 수 없습니다."},
             Case{"answer('error.json', {'error': ' \\t\\n\\u3000 '}); sys.exit(1)", kSpeechFailedMessage},
             Case{"answer('error.json', {'error': '\\u2066\\u0000\\u0085'}); sys.exit(1)", kSpeechFailedMessage},
         }) {
        SCOPED_TRACE(c.body);
        stub(c.body);
        EXPECT_EQ(failure(), c.expected);
        EXPECT_FALSE(jobFoldersLeft());
    }
}

// A worker that exits normally is still not believed. Its answer must be a regular file of limited
// size, carry the identifier of this request and keep its segments within the 3 s asked for. The
// oversized case has the right identifier and 2 MiB plus one byte of padding, so size is its only
// fault. A named pipe has to be refused without waiting for a writer, or the run would hang.
TEST_F(TranscriptionTest, ChecksTheResultAgainstTheRequestItsSizeAndItsSegments) {
    struct Case {
        std::string body;
        std::string expected;
    };
    for (const Case& c : {
             Case{"answer('result.json', 'not json')", kSpeechFailedMessage},
             Case{"answer('result.json', {'schema': 1, 'segments': []})", kSpeechOtherRequestMessage},
             Case{"answer('result.json', {'schema': 1, 'requestID': '6A2D5A1E-0000-4000-8000-000000000000', 'segments': []})",
                  kSpeechOtherRequestMessage},
             Case{"answer('result.json', {'schema': 1, 'requestID': job['requestID'], 'segments': [], 'pad': 'x' * 2097153})",
                  kSpeechResultTooLargeMessage},
             Case{"answer('result.json', {'schema': 1, 'requestID': job['requestID'], 'segments': [{'start': 0, 'end': 9, 'text': 'a'}]})",
                  kSpeechSegmentMessage},
             Case{"pass", kSpeechFailedMessage},
             Case{"os.mkfifo(os.path.join(folder, 'result.json'))", kSpeechResultUnreadableMessage},
             Case{"os.mkdir(os.path.join(folder, 'result.json'))", kSpeechResultUnreadableMessage},
         }) {
        SCOPED_TRACE(c.body);
        stub(c.body);
        EXPECT_EQ(failure(), c.expected);
        EXPECT_FALSE(jobFoldersLeft());
    }
}

// The answer is valid in itself, so the new modification time of the source is the only reason to
// refuse it. Captions made from a sound that has since changed may no longer fit it.
TEST_F(TranscriptionTest, ASourceTouchedWhileTheWorkerRanIsNotUsed) {
    stub("t = os.stat(MEDIA).st_mtime + 5\nos.utime(MEDIA, (t, t))\n"
         "answer('result.json', {'schema': 1, 'requestID': job['requestID'], 'segments': []})");
    const std::string body = testing::readFileText(folder / "stub.py");
    // The script needs the path of the sound, so a line defining MEDIA is put in front of the
    // finished stub. Encoding the path as JSON gives a quoted string that Python can read too.
    writeTextFile(folder / "stub.py", "MEDIA = " + json::encode(request.asset.path).dump() + "\n" + body);
    setting.workerScript = folder / "stub.py";
    EXPECT_EQ(failure(), kSpeechSourceChangedDuringMessage);
    EXPECT_FALSE(jobFoldersLeft());
}

// The job folder sits two levels below the test's folder, which is how the worker finds its
// neighbour "precious". The linked result has the right identifier and would pass if it were
// opened, so it must be refused for being a link. Cleaning up has to remove the link to the folder
// and leave its contents alone.
TEST_F(TranscriptionTest, NothingAWorkerLinksFromItsFolderIsReadOrRemoved) {
    const auto outside = folder / "precious";
    writeTextFile(outside / "keep.txt", "the user's file");
    writeTextFile(outside / "result.json", "{}");
    stub(R"PY(
outside = os.path.join(os.path.dirname(os.path.dirname(folder)), "precious")
os.symlink(outside, os.path.join(folder, "escape"))
with open(os.path.join(outside, "result.json"), "w") as handle:
    json.dump({"schema": 1, "requestID": job["requestID"], "segments": []}, handle)
os.symlink(os.path.join(outside, "result.json"), os.path.join(folder, "result.json"))
)PY");
    EXPECT_EQ(failure(), kSpeechFailedMessage);
    EXPECT_EQ(testing::readFileText(outside / "keep.txt"), "the user's file");
    EXPECT_FALSE(jobFoldersLeft());
}

// Covers the two reasons for stopping a worker. The first ignores SIGTERM, so the runner has to go
// on to SIGKILL once the grace is over. The second simply sleeps beyond the time limit and ends
// with its own message instead of Cancelled.
TEST_F(TranscriptionTest, StopsAWorkerThatIgnoresTheStopRequestAndOneThatOutlivesTheLimit) {
    // The limit and the grace are counted on a clock of the test's own that a second passes on
    // at every look, so the worker's start-up time plays no part.
    double now = 0;
    // Each look is one second later than the one before, which is more than both the grace of 0.3
    // s and the limit of 0.5 s set further down.
    setting.clock = [&now] { return now += 1; };
    // The worker says its process number through a pipe once it has turned the termination signal
    // off; the stop waits for that message itself.
    const auto ready = folder / "ready";
    ASSERT_EQ(::mkfifo(ready.c_str(), 0600), 0);
    stub(R"PY(
signal.signal(signal.SIGTERM, signal.SIG_IGN)
with open(os.path.join(os.path.dirname(os.path.dirname(folder)), "ready"), "w") as handle:
    handle.write(str(os.getpid()))
time.sleep(60)
)PY");
    dispatch::CancellationSource cancel;
    pid_t worker = 0;
    // Cancels from within the stage callback, and only after the worker's number has arrived.
    // Cancelling earlier could stop the worker while SIGTERM still ended it, and the forced stop
    // would go untested.
    const LocalCaptionASRRunner::Stage stopWhenRunning = [&](const std::string& s) {
        stages.push_back(s);
        if (s != "음성 인식 중") return;
        std::ifstream said(ready);  // opens once the worker does, and reads until it closes
        said >> worker;
        cancel.cancel();
    };
    EXPECT_THROW(LocalCaptionASRRunner::transcribe(request, stopWhenRunning, cancel.token(), setting), dispatch::Cancelled);
    EXPECT_EQ(stages.back(), "중지 중");
    EXPECT_FALSE(jobFoldersLeft());
    // Needed before the call below, because process number 0 would address the test's own process
    // group.
    ASSERT_GT(worker, 1);
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
    // has waited for still counts as existing, so ESRCH shows that it was reaped as well.
    EXPECT_NE(::kill(worker, 0), 0);  // killed and reaped before the job ended
    EXPECT_EQ(errno, ESRCH);

    setting.timeLimitSeconds = 0.5;
    stub("time.sleep(60)");
    stages.clear();
    EXPECT_EQ(failure(), kSpeechTimeLimitMessage);
    EXPECT_EQ(stages.back(), "중지 중");
    EXPECT_FALSE(jobFoldersLeft());
}

// Each refusal comes before a worker starts, and each has its own message. The lock is taken here
// through a file descriptor of the test's own and is free again once that is closed.
TEST_F(TranscriptionTest, RefusesBeforeAnythingRunsWhenAWorkerHoldsTheLockOrTheSetupChanged) {
    stub("answer('ran', 'yes')");
    const int held = testing::HeldSpeechWorkerLock::hold(*setting.lockFile);
    EXPECT_EQ(failure(), kSpeechWorkerRunningMessage);
    ::close(held);

    request.options.maximumMinutes = 1;
    // One minute allows 60 s, so 60.01 is just too long. The span is put back afterwards, or it
    // would hide the refusals that follow.
    request.clip.duration = 60.01;
    EXPECT_EQ(failure(), kSpeechSpanMessage);
    request.clip.duration = 3;

    // The configuration was verified in SetUp, so a model file with a later time no longer matches
    // what was recorded.
    std::filesystem::last_write_time(fake.model / "model.bin",
                                     std::filesystem::last_write_time(fake.model / "model.bin") + std::chrono::seconds(9));
    EXPECT_EQ(failure(), kSpeechEnvironmentChangedMessage);
    EXPECT_FALSE(jobFoldersLeft());

    // The changed model is still in place, so getting this message shows that the worker script is
    // looked for before the environment is compared.
    setting.workerScript = folder / "missing.py";
    EXPECT_EQ(failure(), kSpeechWorkerMissingMessage);
}

// A runtime that, while it transcribes, tries the worker lock named in its job as another process
// would (a second open file) and says whether it was refused.
constexpr const char* kLockProbingRuntime = R"PY(
import fcntl, json, os


class Segment:
    def __init__(self, text):
        self.start, self.end, self.text = 0.0, 1.0, text


class WhisperModel:
    def __init__(self, path, **_):
        pass

    def transcribe(self, audio, **_):
        lock = json.load(open(os.path.join(os.getcwd(), "job.json")))["lockPath"]
        probe = os.open(lock, os.O_RDWR)
        try:
            fcntl.flock(probe, fcntl.LOCK_EX | fcntl.LOCK_NB)
            text = "잠기지 않음"
        except BlockingIOError:
            text = "작업 중 잠김"
        finally:
            os.close(probe)
        return iter([Segment(text)]), {}
)PY";

// The fake runtime tries the lock while the worker is transcribing and returns what it found as
// the segment's text. An flock belongs to the open file, so a second open of the same path is
// refused even within one process.
TEST_F(TranscriptionTest, TheShippedWorkerHoldsTheSharedLockWhileItRuns) {
    fake.writeRuntime(kLockProbingRuntime);
    // Writing another runtime alters the environment, so it is verified again. With the old record
    // the run would stop before the worker started.
    request.configuration = LocalCaptionASRConfiguration::verified(fake.python, fake.model);
    const LocalCaptionASRResult result = run();
    ASSERT_EQ(result.segments.size(), 1u);
    EXPECT_EQ(result.segments[0].text, "작업 중 잠김");
    EXPECT_NO_THROW(LocalCaptionASRRunner::ensureNoRunningWorker(*setting.lockFile)) << "released at the end";
}

// First runs the whole way through with the runtime that the fake environment brings along, then
// with one whose import fails. The second failure must reach the user as an instruction on what to
// install, not as the general failure message.
TEST_F(TranscriptionTest, TheShippedWorkerRunsTheEnvironmentsRuntimeAndRefusesClearlyWithoutIt) {
    const LocalCaptionASRResult result = run();
    ASSERT_FALSE(result.segments.empty());
    EXPECT_EQ(result.segments[0].text, "문장 1");
    EXPECT_EQ(result.segments[0].start, 0);
    EXPECT_FALSE(jobFoldersLeft());

    fake.writeRuntime("import ctranslate2\n");  // the package is there, its engine is not
    // Verified again so that the run gets as far as the worker, whose own message is the one
    // expected here.
    request.configuration = LocalCaptionASRConfiguration::verified(fake.python, fake.model);
    EXPECT_EQ(failure(), "faster-whisper가 설치되지 않았습니다. 가상 환경에서 pip install faster-whisper==1.2.1 을 실행하세요.");
    EXPECT_FALSE(jobFoldersLeft());
}

}  // namespace
}  // namespace kavri
