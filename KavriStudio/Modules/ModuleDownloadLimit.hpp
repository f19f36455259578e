#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

inline constexpr const char* kModuleAddressMessage = "HTTPS 모듈 주소를 입력하세요.";
inline constexpr const char* kModuleDownloadsOffMessage = "이 빌드에서는 모듈을 내려받을 수 없습니다.";
inline constexpr const char* kModuleDownloadHostMessage = "허용된 모듈 배포 주소가 아닙니다.";
inline constexpr const char* kModuleDownloadFailedMessage = "모듈을 내려받지 못했습니다. 네트워크 연결과 주소를 확인하세요.";

// Where module archives may come from. The host is a build setting; empty turns downloads off.
struct ModuleDownloadEndpoint {
    std::string host;    // host name, optionally with ":port"; the only host an address may name
    std::string caFile;  // empty: the system's certificate authorities

    static ModuleDownloadEndpoint fromBuild();
    bool downloadsEnabled() const { return !host.empty(); }
};

// Fetches one module archive over HTTPS (certificates checked, no redirects, nothing kept by the
// client) into a new file "KAVRI-module-<UUID>.kavrimodule" of the temporary folder.
struct ModuleDownloadLimit {
    static constexpr std::int64_t kByteLimit = 134'217'728;  // 128 MiB
    static constexpr double kTimeoutSeconds = 300;

    using Progress = std::function<void(double fraction)>;  // 0…1; called on the downloading thread

    // Throws StudioError for a refused address, a failed transfer, an answer other than 200 or a
    // body over the limit; dispatch::Cancelled when the token is cancelled. No file is left behind
    // on failure.
    static std::filesystem::path download(std::string_view address, const ModuleDownloadEndpoint& endpoint,
                                          const Progress& progress, const dispatch::CancellationToken& cancellation = {});
};

}  // namespace kavri
