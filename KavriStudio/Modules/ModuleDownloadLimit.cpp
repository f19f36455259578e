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
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) throwPosixError("create " + path_.string());
    }
    ~PartialFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    bool append(const char* data, std::size_t size) {
        while (size > 0) {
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
        fd_ = -1;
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

}  // namespace

std::filesystem::path ModuleDownloadLimit::download(std::string_view address, const ModuleDownloadTrust& trust,
                                                    const Progress& progress, const dispatch::CancellationToken& cancellation) {
    http::Request request;
    request.url = checkedAddress(address);
    request.timeouts = {.idleSeconds = kIdleSeconds, .totalSeconds = kTotalSeconds};
    request.maxRedirects = kRedirectLimit;
    request.bodyLimit = static_cast<std::size_t>(kByteLimit);
    request.caFile = trust.caFile;
    request.isCancelled = [cancellation] { return cancellation.isCancelled(); };
    const std::filesystem::path folder = AppFolders::current().temporary;
    PartialFile file(folder);
    request.bodySink = [&file](const char* data, std::size_t size) { return file.append(data, size); };
    request.onProgress = [&progress](std::int64_t received, std::int64_t announced) {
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
    } catch (const http::TransferError&) {
        cancellation.throwIfCancelled();
        throw StudioError(kModuleDownloadFailedMessage);
    }
    if (response.status != 200 || !response.url.starts_with("https://")) throw StudioError(kModuleArchiveMessage);
    cancellation.throwIfCancelled();
    return file.keep(folder / ("KAVRI-module-" + Uuid::random().toString() + ".kavrimodule"));
}

}  // namespace kavri
