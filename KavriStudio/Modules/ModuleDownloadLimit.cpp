/*
 * Downloads a module over https into a temporary file and returns the path of the finished file.
 * The address is checked before anything is created; the body then streams into a partial file
 * under limits on time, redirects and size, and the file gets its final name only after the
 * response has passed. An exception on the way unwinds the partial file, whose destructor deletes
 * it. After a success nothing here removes the file, so that falls to the caller.
 */
#include "Modules/ModuleDownloadLimit.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "Modules/ResourceModuleFormat.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/HttpClient.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {
namespace {

// The checked address: https, a host, no user name or password.
std::string checkedAddress(std::string_view address) {
    // The scheme is compared in lower case, so "HTTPS" passes too. The parser's own URL text is
    // returned, so the request uses what was checked here.
    const auto parts = http::parseUrl(address);
    if (!parts || lowercasedASCII(parts->scheme) != "https" || parts->host.empty() || parts->user || parts->password)
        throw StudioError(kModuleAddressMessage);
    return parts->url;
}

// A new private file in the temporary folder, removed again unless kept.
class PartialFile {
public:
    explicit PartialFile(const std::filesystem::path& folder)
        : path_(folder / ("KAVRI-module-" + Uuid::random().toString() + ".part")) {
        // O_EXCL refuses a name that already exists, O_NOFOLLOW a symbolic link, and 0600 keeps
        // other users out. If opening fails, the constructor throws and the destructor does not
        // run, so no foreign file is unlinked.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) throwPosixError("create " + path_.string());
    }
    ~PartialFile() {
        if (fd_ >= 0) ::close(fd_);
        // Also runs after a keep that failed, because kept_ is set only once the rename has
        // succeeded.
        if (!kept_) ::unlink(path_.c_str());
    }
    bool append(const char* data, std::size_t size) {
        while (size > 0) {
            // One write may take only part of the data: if 4096 of 10000 bytes go through, the
            // loop carries on with the remaining 5904. An interrupted call is simply repeated.
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    // Closes the file and gives it its final name.
    std::filesystem::path keep(const std::filesystem::path& finalPath) {
        const int fd = fd_;
        // Cleared before closing, so the destructor cannot close a number that another open may
        // have received since.
        fd_ = -1;
        // Flushing comes before the rename, so a write error that shows up late is reported while
        // the file still has its partial name.
        if (::fsync(fd) != 0 || ::close(fd) != 0) throwPosixError("close " + path_.string());
        if (::rename(path_.c_str(), finalPath.c_str()) != 0) throwPosixError("rename " + path_.string());
        kept_ = true;
        return finalPath;
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool kept_ = false;
};

// The words for what ended a failed transfer, said after the sentence of the failed download;
// empty when nothing more is known.
std::string_view transferFailureWords(http::TransferFailure failure) {
    using http::TransferFailure;
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // failure kind without words.
    switch (failure) {
        case TransferFailure::hostNotFound: return "서버 주소를 찾을 수 없습니다.";
        case TransferFailure::refused: return "서버가 연결을 거부했습니다.";
        case TransferFailure::unreachable: return "서버에 연결할 수 없습니다.";
        case TransferFailure::timedOut: return "서버의 응답 시간이 초과되었습니다.";
        case TransferFailure::certificate: return "서버 인증서를 신뢰할 수 없습니다.";
        case TransferFailure::secureConnection: return "보안 연결을 맺지 못했습니다.";
        case TransferFailure::connectionLost: return "서버와의 연결이 도중에 끊어졌습니다.";
        case TransferFailure::tooManyRedirects: return "다른 주소로 넘기는 응답이 너무 많습니다.";
        case TransferFailure::bodyNotKept: return "받은 내용을 임시 파일에 쓰지 못했습니다.";
        case TransferFailure::networkModule: return "네트워크 모듈을 불러오지 못했습니다.";
        case TransferFailure::other: break;
    }
    return {};
}

std::string downloadFailedMessage(http::TransferFailure failure) {
    std::string message = kModuleDownloadFailedMessage;
    const std::string_view words = transferFailureWords(failure);
    if (!words.empty()) message.append(" ").append(words);
    return message;
}

}  // namespace

std::filesystem::path ModuleDownloadLimit::download(std::string_view address, const ModuleDownloadOptions& options,
                                                    const Progress& progress, const dispatch::CancellationToken& cancellation) {
    http::Request request;
    request.url = checkedAddress(address);
    request.timeouts = {.idleSeconds = kIdleSeconds, .totalSeconds = kTotalSeconds};
    request.maxRedirects = kRedirectLimit;
    request.bodyLimit = static_cast<std::size_t>(kByteLimit);
    request.caFile = options.caFile;
    request.clock = options.clock;
    // Captures its own copy of the token, while the sink and the progress callback below refer to
    // objects that outlive the blocking get.
    request.isCancelled = [cancellation] { return cancellation.isCancelled(); };
    const std::filesystem::path folder = AppFolders::current().temporary;
    PartialFile file(folder);
    request.bodySink = [&file](const char* data, std::size_t size) { return file.append(data, size); };
    request.onProgress = [&progress](std::int64_t received, std::int64_t announced) {
        // Without a usable announced length there is no fraction to report. 300 of 1200 bytes
        // gives 0.25, and receiving more than announced stays at 1.
        if (progress && announced >= 1)
            progress(std::min(1.0, static_cast<double>(received) / static_cast<double>(announced)));
    };
    http::Response response;
    try {
        response = http::get(request);
    } catch (const http::RequestCancelled&) {
        throw dispatch::Cancelled();
    } catch (const http::BodyTooLarge&) {
        throw StudioError(kModuleArchiveMessage);
    } catch (const http::TransferError& failure) {
        // A cancellation may surface as a broken transfer, so it is ruled out before the failure
        // is reported as a network problem.
        cancellation.throwIfCancelled();
        throw StudioError(downloadFailedMessage(failure.failure));
    }
    // The address is tested again because redirects can lead away from the one checked at the
    // start. Any status but 200 is refused, so the body of an error page is never kept as a
    // module.
    if (response.status != 200 || !response.url.starts_with("https://")) throw StudioError(kModuleArchiveMessage);
    // Catches a cancellation that arrives after the last byte; beyond this point the file is kept.
    cancellation.throwIfCancelled();
    return file.keep(folder / ("KAVRI-module-" + Uuid::random().toString() + ".kavrimodule"));
}

}  // namespace kavri
