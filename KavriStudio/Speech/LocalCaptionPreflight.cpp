/*
 * Derives an interpreter path from what the user picked, and measures whether the machine can
 * carry a job. The check goes through the recorded volumes first and then takes its readings
 * through a probe, so a caller can supply other measurements. The first requirement that is not
 * met is thrown with the measured amount in its message.
 */
#include "Speech/LocalCaptionPreflight.hpp"

#include <sys/statvfs.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "LocalAI/LocalAIStartup.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {

// The format must hold exactly one floating-point conversion, since one double is passed:
// 8'589'934'592 bytes with "%.1f" gives "8.0". Longer text is cut to fit the buffer.
std::string gibText(const char* format, std::uint64_t bytes) {
    char text[160];
    std::snprintf(text, sizeof text, format, double(bytes) / double(LocalCaptionPreflight::kGiB));
    return text;
}

}  // namespace

LocalCaptionPreflight::Probe LocalCaptionPreflight::Probe::system() {
    return {[] { return availableMemoryBytes(); }, [](const std::filesystem::path& path) { return freeSpaceBytes(path); }};
}

std::string LocalCaptionPreflight::normalizedPythonPath(const std::string& picked, bool isEnvironmentFolder) {
    if (picked.empty() || picked.front() != '/' || picked == "/" || containsControlOrFormatScalar(picked))
        throw StudioError(kSpeechPythonChoiceMessage);
    const std::filesystem::path path(picked);
    if (isEnvironmentFolder) {
        std::filesystem::path folder = path;
        // A trailing slash leaves an empty file name, so "/home/u/env/" is first cut to
        // "/home/u/env" and then gives "/home/u/env/bin/python3". Whether that file exists is not
        // tested here.
        if (!folder.has_filename()) folder = folder.parent_path();
        return (folder / "bin" / "python3").string();
    }
    static const std::regex interpreter("^python3(\\.[0-9]+)?$");
    const std::string name = path.filename().string();
    if ((name != "python" && !std::regex_match(name, interpreter)) || path.parent_path().filename() != "bin")
        throw StudioError(kSpeechPythonChoiceMessage);
    return picked;
}

std::uint64_t LocalCaptionPreflight::availableMemoryBytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        // 13 is the length of "MemAvailable:". A value of 16000000 kB gives 16'384'000'000 bytes;
        // a line that does not parse ends in the error below.
        std::istringstream fields(line.substr(13));
        std::uint64_t kibibytes = 0;
        std::string unit;
        if (fields >> kibibytes >> unit && unit == "kB") return kibibytes * 1024;
        break;
    }
    throw StudioError(kSpeechMemoryUnknownMessage);
}

std::uint64_t LocalCaptionPreflight::freeSpaceBytes(const std::filesystem::path& path) {
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) != 0) throwPosixError(path.string());
    // A block size of zero would make the product zero and pass for a full disk.
    if (status.f_frsize == 0) throw StudioError(kSpeechSpaceUnknownMessage);
    // f_bavail counts units of f_frsize: 5'242'880 blocks of 4096 bytes are exactly 20 GiB.
    return std::uint64_t(status.f_bavail) * std::uint64_t(status.f_frsize);
}

void LocalCaptionPreflight::check(const LocalCaptionASRConfiguration& configuration,
                                  const std::filesystem::path& workingDirectory, std::uint64_t temporaryBytes,
                                  const Probe& probe) {
    std::vector<LocalAIVolumeIdentity> volumes;
    if (configuration.trust)
        for (const auto& [mount, uuid] : configuration.trust->volumeUUIDs) volumes.push_back({mount, uuid});
    verifyLocalAIVolume(configuration.pythonPath, volumes);
    verifyLocalAIVolume(configuration.modelPath, volumes);
    verifyLocalAIVolume(workingDirectory, volumes);

    // The three readings are taken before the first comparison, so a reading that throws comes
    // ahead of a shortage.
    const std::uint64_t memory = probe.availableMemory();
    const std::uint64_t systemFree = probe.freeSpace("/");
    const std::uint64_t workingFree = probe.freeSpace(workingDirectory);
    if (memory < kMinimumMemory) throw StudioError(gibText("가용 메모리 %.1f GiB · 최소 10 GiB 필요", memory));
    if (systemFree < kMinimumFreeSpace) throw StudioError(gibText("시스템 여유 공간 %.1f GiB · 최소 20 GiB 필요", systemFree));
    // The job's temporary space comes on top of the minimum, so 1 GiB of it asks for 21 GiB free.
    // Testing the cap first also keeps the sum from overflowing.
    if (temporaryBytes > kMaximumTemporaryBytes || workingFree < kMinimumFreeSpace + temporaryBytes)
        throw StudioError(gibText("작업 디스크 여유 %.1f GiB · 20 GiB와 임시 저장 공간 필요", workingFree));
}

}  // namespace kavri
