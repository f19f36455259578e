/*
 * Runs a command-line program to its end while collecting its two output streams, and builds two
 * media checks on that. One turns ffprobe's sectioned key=value text into stream and format
 * values, the other judges a file by ffmpeg's exit status and error text. Both depend on the
 * streams being kept apart, as errors must not mix with the parsed text.
 */
#include "support/ProgramOutput.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

extern char** environ;

namespace kavri::testing {

ProgramOutput runProgram(const std::vector<std::string>& arguments) {
    ProgramOutput result;
    std::vector<char*> argv;
    // The pointers refer to the caller's strings, which outlive the call. The first argument names
    // the program and must be present.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2], err[2];
    if (pipe(out) != 0) return result;
    if (pipe(err) != 0) {
        close(out[0]), close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must be closed before reading: while one stays open, the pipe never
    // reports its end and the loop below would wait forever.
    close(out[1]);
    close(err[1]);
    if (spawned == 0) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        std::string* sinks[2] = {&result.out, &result.err};
        int open = 2;
        char buffer[65536];
        // Both pipes are drained together, because a child blocked on one full pipe would never
        // finish the other.
        while (open > 0 && poll(fds, 2, -1) > 0) {
            for (int i = 0; i < 2; ++i) {
                // A hang-up may come with data still in the pipe, so it is read like input until
                // read returns 0.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(n));
                } else {
                    // poll skips negative descriptors; the real one stays in out or err for
                    // closing below.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        int status = 0;
        // Waiting comes after the reading, since a child stuck on a full pipe would never exit.
        waitpid(pid, &status, 0);
        // An exit code of 3 gives 3; an end by a signal gives -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(out[0]);
    close(err[0]);
    return result;
}

ProbedMovie probeWithFFprobe(const std::string& path) {
    ProbedMovie movie;
    const ProgramOutput o = runProgram({"ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of",
                                        "default=noprint_wrappers=0", path});
    if (o.status != 0) return movie;
    movie.probed = true;
    std::istringstream lines(o.out);
    std::string line, section, type;
    ProbedStream stream;
    while (std::getline(lines, line)) {
        if (line == "[STREAM]" || line == "[FORMAT]") {
            section = line, stream = {}, type.clear();
            continue;
        }
        // The stream is filed only at its closing line, when its codec_type has been read.
        if (line == "[/STREAM]") {
            (type == "video" ? movie.video : movie.audio).push_back(stream);
            continue;
        }
        const std::size_t eq = line.find('=');
        // Lines without an equals sign, such as the format's closing line, carry no value.
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // ffprobe writes N/A for a value it does not know; that counts as 0.
        auto number = [&] { return value == "N/A" ? 0LL : std::atoll(value.c_str()); };
        if (section == "[FORMAT]") {
            if (key == "duration") movie.duration = std::atof(value.c_str());
            continue;
        }
        if (key == "codec_type") type = value;
        else if (key == "codec_name") stream.codecName = value;
        else if (key == "profile") stream.profile = value;
        else if (key == "pix_fmt") stream.pixelFormat = value;
        else if (key == "color_primaries") stream.colorPrimaries = value;
        else if (key == "color_transfer") stream.colorTransfer = value;
        else if (key == "color_space") stream.colorSpace = value;
        else if (key == "nb_read_frames") stream.frames = number();
        else if (key == "width") stream.width = static_cast<int>(number());
        else if (key == "height") stream.height = static_cast<int>(number());
        else if (key == "channels") stream.channels = static_cast<int>(number());
        else if (key == "sample_rate") stream.sampleRate = static_cast<int>(number());
    }
    return movie;
}

bool decodesWithoutErrors(const std::string& path) {
    const ProgramOutput o = runProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "null", "-"});
    // ffmpeg can report damaged data and still exit with 0, so the error text must be empty too.
    return o.status == 0 && o.err.empty();
}

}  // namespace kavri::testing
