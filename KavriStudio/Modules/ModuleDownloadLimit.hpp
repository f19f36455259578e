#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

inline constexpr const char* kModuleAddressMessage = "HTTPS 모듈 주소를 입력하세요.";
inline constexpr const char* kModuleDownloadFailedMessage = "모듈을 내려받지 못했습니다. 네트워크 연결과 주소를 확인하세요.";

// How a download is made: the certificate authorities it trusts (the system's, or those of
// `caFile`) and the monotonic clock its time limits count on (the steady clock when empty). Tests
// set both.
struct ModuleDownloadOptions {
    std::string caFile;
    std::function<double()> clock;
};

// Fetches one module archive over HTTPS from any host (certificates checked; redirects followed
// to https addresses only; nothing kept by the client) into a new file
// "KAVRI-module-<UUID>.kavrimodule" of the temporary folder. What the archive may do is decided by
// its signature when it is installed, not by where it came from.
struct ModuleDownloadLimit {
    static constexpr std::int64_t kByteLimit = 134'217'728;  // 128 MiB
    static constexpr double kIdleSeconds = 60;               // the request's time-out
    static constexpr double kTotalSeconds = 300;             // the whole transfer, redirects included
    static constexpr int kRedirectLimit = 16;

    using Progress = std::function<void(double fraction)>;  // 0…1; called on the downloading thread

    // Throws StudioError for a refused address, a failed transfer (kModuleDownloadFailedMessage
    // followed by the reason in words), an answer other than 200 (a redirect to plain HTTP among
    // them) or a body over the limit; dispatch::Cancelled when the token is cancelled. No file is
    // left behind on failure.
    static std::filesystem::path download(std::string_view address, const ModuleDownloadOptions& options, const Progress& progress,
                                          const dispatch::CancellationToken& cancellation = {});
};

}  // namespace kavri
