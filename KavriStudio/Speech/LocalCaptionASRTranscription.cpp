/*
 * Turns one request into checked captions by running an external Python worker and exchanging JSON
 * files with it. transcribe drives everything on the calling thread: it checks settings and free
 * space, extracts the audio, writes job.json, launches and polls the worker, then reads error.json
 * or result.json depending on the exit status. Cleanup hangs on scope: JobFolder is declared
 * before WorkerProcess, so the process is gone before its folder is removed. The request
 * identifier and the source file's identity are carried from preparation to the end, where both
 * must still match.
 */
#include "Speech/LocalCaptionASRTranscription.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Foundation/PrintableText.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Speech/LocalCaptionAudioExtractor.hpp"

namespace kavri::LocalCaptionASRRunner {

namespace {

constexpr std::int64_t kErrorLimit = 4096;
constexpr std::int64_t kResultLimit = 2'097'152;
// 64 MiB of free space asked for on top of the audio. The first space check adds the audio size to
// it; the second, made once the audio is written, asks for this amount alone.
constexpr std::uint64_t kWorkerTemporaryBytes = 67'108'864;
constexpr std::size_t kMessageCharacters = 300;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The running worker; stopping it always ends with the process gone and reaped.
class WorkerProcess {
public:
    WorkerProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                  const std::filesystem::path& folder, const std::vector<std::string>& environment, int output) {
        // These actions run in the child before the program starts: standard input is empty, both
        // output streams go to `output`, and the working folder becomes `folder`.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Ignored signals and the signal mask survive an exec. Without these resets, a worker
        // started by a thread that blocks SIGTERM would not react to the first signal of stop()
        // and would use up the whole grace period.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGTERM);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        // Both arrays only borrow the strings' buffers and must end in a null pointer. The strings
        // belong to the caller, so they outlive the spawn call.
        std::vector<char*> argv{const_cast<char*>(executable.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        // posix_spawn returns the error number instead of setting errno. A throw below leaves the
        // object unconstructed, so the destructor does not run for a process that was not started.
        const int failed = ::posix_spawn(&pid_, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (failed != 0) throw PosixError(failed, executable.string());
    }
    // A grace of 0 ends the wait loop at once: a worker still alive gets SIGTERM and, right after,
    // SIGKILL. After a normal exit nothing is sent.
    ~WorkerProcess() { stop(0, steadySeconds); }

    // Polls without blocking and reaps the child on the first call after it ends. Until then its
    // process identifier stays reserved, so kill cannot hit an unrelated process; afterwards
    // exited_ prevents further waiting.
    bool running() {
        if (exited_) return false;
        int status = 0;
        const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
        if (reaped == pid_ || (reaped < 0 && errno == ECHILD)) {
            exited_ = true;
            // Follows the shell's convention: exit code 3 stays 3, while death by SIGKILL (9)
            // becomes 128 + 9 = 137, so a killed worker does not look successful.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        }
        return !exited_;
    }
    int exitStatus() const { return exitStatus_; }

    // SIGTERM, then SIGKILL once the grace period (on `clock`) has passed; waits for the exit.
    void stop(double graceSeconds, const std::function<double()>& clock) {
        if (!running()) return;
        ::kill(pid_, SIGTERM);
        const double stopped = clock();
        while (running() && clock() - stopped < graceSeconds) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!running()) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        // Blocks until the killed child is reaped; a signal that interrupts the wait only repeats
        // it.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        exited_ = true;
        exitStatus_ = 128 + SIGKILL;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitStatus_ = -1;
};

// Reads a file the worker left in its job folder: a regular file at that very name, no link;
// anything else there (a folder, a pipe) is refused with `notRegular`.
Bytes readJobFile(const std::filesystem::path& file, std::int64_t limit, const std::string& tooLarge, const char* notRegular) {
    Descriptor opened;
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from hanging on a pipe
    // that has no writer, so the type check below is reached.
    do opened.fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (opened.fd < 0 && errno == EINTR);
    if (opened.fd < 0) throwPosixError(file.string());
    struct stat info {};
    // Examines the open descriptor rather than the path, so the file judged is the one read even
    // if the name is replaced meanwhile.
    if (::fstat(opened.fd, &info) != 0) throwPosixError(file.string());
    if (!S_ISREG(info.st_mode)) throw StudioError(notRegular);
    return readRegularDescriptor(opened.fd, limit, tooLarge);
}

std::string firstCharacters(const std::string& text, std::size_t count) { return graphemePrefix(text, count); }

// Removes the job folder with everything in it; links inside are removed, never followed.
struct JobFolder {
    std::filesystem::path path;
    ~JobFolder() {
        std::error_code ignored;
        // An empty path means there is no folder to remove. Errors are dropped because a
        // destructor must not throw.
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

void checkSpan(const Request& request) {
    // NaN would pass both comparisons, hence the separate finite test. With maximumMinutes at 30,
    // spans from 0.1 to 1800 seconds are accepted.
    const double span = localCaptionSourceSpan(request.clip);
    if (!std::isfinite(span) || span < 0.1 || span > request.options.maximumMinutes * 60.0)
        throw StudioError(kSpeechSpanMessage);
}

}  // namespace

std::filesystem::path workerScriptURL() {
    const std::optional<std::filesystem::path> script = StudioResourceAnchor::resourceURL("LocalCaptionASR/worker.py");
    if (!script) throw StudioError(kSpeechWorkerMissingMessage);
    return *script;
}

LocalCaptionASRResult transcribe(const Request& request, const Stage& stage, const dispatch::CancellationToken& cancellation,
                                 const Setting& setting) {
    cancellation.throwIfCancelled();
    const std::filesystem::path script = setting.workerScript ? *setting.workerScript : workerScriptURL();
    std::error_code scriptError;
    if (!std::filesystem::is_regular_file(script, scriptError) || ::access(script.c_str(), R_OK) != 0)
        throw StudioError(kSpeechWorkerMissingMessage);
    const std::filesystem::path lockFile = setting.lockFile ? *setting.lockFile : workerLockFile();
    ensureNoRunningWorker(lockFile);
    request.options.validate();

    // Held until the function returns, and released only after the worker, which is declared
    // later, has been destroyed.
    std::optional<LocalCaptionModelSelection::Access> modelAccess;
    if (request.configuration.modelSelection) modelAccess = request.configuration.modelSelection->access();
    const LocalCaptionASRConfiguration configuration = request.configuration.reverify();
    checkSpan(request);
    const std::filesystem::path temporary = setting.temporaryFolder ? *setting.temporaryFolder : AppFolders::current().temporary;
    const double span = localCaptionSourceSpan(request.clip);
    // 16,000 frames of 2 bytes make 32,000 bytes a second: a 60-second span asks for 1,920,000 +
    // 67,108,864 = 69,028,864 bytes.
    LocalCaptionPreflight::check(configuration, temporary,
                                 std::uint64_t(std::ceil(span * 32000)) + kWorkerTemporaryBytes, setting.probe);

    JobFolder job{temporary / ("KAVRI-ASR-" + Uuid::random().toString())};
    // mkdir fails on an existing name, so success means the folder is new. On failure the path is
    // cleared, or ~JobFolder would delete something this run did not make.
    if (::mkdir(job.path.c_str(), 0700) != 0) {
        const int code = errno;
        job.path.clear();
        throw PosixError(code, "KAVRI-ASR");
    }
    if (stage) stage(kStagePreparingAudio);
    const std::filesystem::path input = job.path / "input.wav";
    const LocalCaptionAudioExtractor::Source source =
        LocalCaptionAudioExtractor::extract(request.asset, request.clip, input, cancellation);
    cancellation.throwIfCancelled();

    std::error_code made;
    std::filesystem::create_directories(lockFile.parent_path(), made);
    if (made) throw PosixError(made.value(), lockFile.parent_path().string());
    ::chmod(lockFile.parent_path().c_str(), 0700);

    const Uuid requestID = Uuid::random();
    Json jobFile = Json::object();
    jobFile["schema"] = 1;
    jobFile["requestID"] = requestID.toString();
    jobFile["inputPath"] = input.string();
    jobFile["modelPath"] = configuration.modelPath;
    jobFile["language"] = request.options.language;
    jobFile["sourceDuration"] = json::encode(span);
    jobFile["sitePackages"] = configuration.trust->sitePackages;
    jobFile["trust"] = json::encode(*configuration.trust);
    jobFile["lockPath"] = lockFile.string();
    const std::filesystem::path jobPath = job.path / "job.json";
    writeFileAtomically(jobPath, json::writeCompact(jobFile));
    if (::chmod(jobPath.c_str(), 0600) != 0) throwPosixError(jobPath.string());

    // Extraction takes time, so the configuration and the free space are checked again just before
    // launch.
    configuration.reverify();
    LocalCaptionPreflight::check(configuration, job.path, kWorkerTemporaryBytes, setting.probe);

    // The worker's printed output is discarded; answers come back only through files in the job
    // folder, so there is no pipe to drain.
    Descriptor output;
    output.fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (output.fd < 0) throwPosixError("/dev/null");
    // This is the worker's whole environment: nothing is inherited from the application, so a
    // variable the worker needs must be added here.
    const std::vector<std::string> environment{
        "HOME=" + AppFolders::current().home.string(), "LANG=en_US.UTF-8", "LC_ALL=en_US.UTF-8", "HF_HUB_OFFLINE=1",
        "TRANSFORMERS_OFFLINE=1", "HF_HUB_DISABLE_TELEMETRY=1", "DO_NOT_TRACK=1", "TOKENIZERS_PARALLELISM=false"};

    cancellation.throwIfCancelled();
    // -I runs Python isolated from PYTHON* variables and the user's site folder; -B stops it
    // writing bytecode files.
    WorkerProcess worker(configuration.pythonPath, {"-I", "-B", script.string(), "--job", jobPath.string()}, job.path,
                         environment, output.fd);
    if (stage) stage(kStageRecognising);
    const std::function<double()> clock = setting.clock ? setting.clock : std::function<double()>(steadySeconds);
    // Counting starts after the launch, so audio preparation does not use up the time limit.
    const double started = clock();
    while (worker.running()) {
        const bool overtime = clock() - started >= setting.timeLimitSeconds;
        if (cancellation.isCancelled() || overtime) {
            if (stage) stage(kStageStopping);
            worker.stop(setting.stopGraceSeconds, clock);
            // The token is read again after the stop, so a cancellation arriving during the grace
            // period wins over the time limit.
            if (overtime && !cancellation.isCancelled()) throw StudioError(kSpeechTimeLimitMessage);
            throw dispatch::Cancelled();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A cancellation that comes as the worker finishes still discards its answer.
    cancellation.throwIfCancelled();

    if (worker.exitStatus() != 0) {
        std::string message;
        // Any failure to read or parse error.json, including an oversized file, ends in the
        // general message.
        try {
            const Bytes text = readJobFile(job.path / "error.json", kErrorLimit, kSpeechErrorTooLargeMessage, kSpeechFailedMessage);
            const Json failure = json::parse(text.view(), 8);
            message = json::required<std::string>(failure, "error");
        } catch (...) {
            throw StudioError(kSpeechFailedMessage);
        }
        // Shown as caption texts are: no control or bidirectional characters, nothing blank.
        const std::string shown = printableText(message);
        if (shown.empty()) throw StudioError(kSpeechFailedMessage);
        throw StudioError(firstCharacters(shown, kMessageCharacters));
    }

    // The identity was taken before extraction, so a source replaced at any point since then
    // invalidates the captions.
    if (LocalCaptionFileIdentity::of(source.url) != source.identity) throw StudioError(kSpeechSourceChangedDuringMessage);
    const Bytes text = [&] {
        try {
            return readJobFile(job.path / "result.json", kResultLimit, kSpeechResultTooLargeMessage, kSpeechResultUnreadableMessage);
        } catch (const StudioError&) {
            throw;
        } catch (...) {
            throw StudioError(kSpeechFailedMessage);
        }
    }();
    LocalCaptionASRResult result;
    try {
        result = json::decodeText<LocalCaptionASRResult>(text.view(), 16);
    } catch (const JsonDecodingError&) {
        throw StudioError(kSpeechFailedMessage);
    }
    // An answer without an identifier is refused just like one with a different identifier.
    if (!result.requestID || *result.requestID != requestID) throw StudioError(kSpeechOtherRequestMessage);
    // The return value is dropped: the call matters for what it throws, which keeps a result that
    // does not fit the clip from being returned.
    result.subtitleCues(request.clip);
    return result;
}

}  // namespace kavri::LocalCaptionASRRunner
