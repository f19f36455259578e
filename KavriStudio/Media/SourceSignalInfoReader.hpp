#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Model/MediaAsset.hpp"
#include "Model/ProjectColorSettings.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

// The colour-signal tags one format of a video track states, as the file states them (absent:
// not stated; nothing is inferred). Tags use the platform's names ("ITU_R_709_2", "ITU_R_2020",
// "ITU_R_2100_HLG", "SMPTE_ST_2084_PQ", "P3_D65", "IEC_sRGB", "Linear").
struct SourceSignalDescriptor {
    std::string codec;
    std::optional<std::string> primaries;
    std::optional<std::string> transfer;
    std::optional<std::string> matrix;
    std::optional<bool> fullRange;
    std::optional<int> bitsPerComponent;  // 1…64
    std::optional<std::string> logTransfer;
    friend bool operator==(const SourceSignalDescriptor&, const SourceSignalDescriptor&) = default;

    // The signal the compositor puts out in a project colour mode, in the same form.
    static SourceSignalDescriptor project(VideoColorMode mode);
};

struct SourceSignalInfo {
    std::vector<SourceSignalDescriptor> formats;  // distinct, in the order first met; never empty
    int videoTrackCount = 1;
    friend bool operator==(const SourceSignalInfo&, const SourceSignalInfo&) = default;
};

// The identity of a file's content as far as its attributes tell; the birth time is absent where
// the file system does not keep it.
struct SourceFileSignature {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::optional<std::int64_t> createdNanoseconds;
    friend bool operator==(const SourceFileSignature&, const SourceFileSignature&) = default;
    friend auto operator<=>(const SourceFileSignature&, const SourceFileSignature&) = default;
};

// Reads the signal tags of a video asset's first video track, answering an unchanged file from a
// cache of the 32 most recently used files. One reader serves every window; its cache is guarded,
// so it may be called from any thread. Failures are StudioError with the messages below (a missing
// file is kLocalMediaNotFoundMessage).
class SourceSignalInfoReader {
public:
    using Loader = std::function<SourceSignalInfo(const std::string& path)>;
    static SourceSignalInfoReader& shared();
    explicit SourceSignalInfoReader(Loader loader = loadSignalInfo);

    SourceSignalInfo info(const MediaAsset& asset, const dispatch::CancellationToken& cancellation = {});

    static SourceFileSignature fileSignature(const std::string& path);
    // The standard loader: the file's headers through the media probe.
    static SourceSignalInfo loadSignalInfo(const std::string& path);

    static constexpr std::size_t kCacheCount = 32;

private:
    void touch(const SourceFileSignature& signature);

    Loader loader_;
    std::mutex mutex_;
    std::map<SourceFileSignature, SourceSignalInfo> cache_;
    std::list<SourceFileSignature> recent_;  // least recently used first
};

inline constexpr const char* kSignalNotVideoMessage = "영상 원본을 선택하세요.";
inline constexpr const char* kSignalUnavailableMessage = "원본의 영상 신호 정보를 읽을 수 없습니다.";
inline constexpr const char* kSignalChangedMessage = "조회 중 원본 파일이 변경되었습니다. 다시 열어 주세요.";

}  // namespace kavri
