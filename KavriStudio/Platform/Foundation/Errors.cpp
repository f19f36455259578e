/*
 * Turns errno values and caught exceptions into Korean text for the user. Failed system calls
 * become PosixError through throwPosixError; userFacingMessage later sorts any exception by type
 * and sends the technical text of those without a user message to the log.
 */
#include "Platform/Foundation/Errors.hpp"

#include <cerrno>

#include "Platform/Foundation/Log.hpp"

namespace kavri {

// Call this straight after the failing call, since other calls in between may overwrite errno.
void throwPosixError(const std::string& what) {
    throw PosixError(errno, what);
}

std::string fileSystemMessage(int errnoValue) {
    switch (errnoValue) {
        case ENOSPC:
        case EDQUOT: return "저장 공간이 부족합니다. 공간을 비운 뒤 다시 시도하세요.";
        case EACCES:
        case EPERM: return "파일이나 폴더에 접근할 권한이 없습니다.";
        case ENOENT: return "파일이나 폴더를 찾을 수 없습니다.";
        case ENOTDIR: return "폴더 대신 파일이 있습니다.";  // a file stands where the path needs a folder
        case EROFS: return "읽기 전용 위치에는 쓸 수 없습니다.";
        case EIO: return "파일을 읽거나 쓰는 중 입출력 오류가 발생했습니다.";
        case EEXIST: return "같은 이름의 파일이 이미 있습니다.";
        case ENAMETOOLONG: return "파일 이름이나 경로가 너무 깁니다.";
        case EMFILE:
        case ENFILE: return "열린 파일이 너무 많습니다. 다른 작업을 마친 뒤 다시 시도하세요.";
        case EFBIG: return "파일이 너무 큽니다.";
        case EISDIR: return "파일 대신 폴더가 있습니다.";
        case ENOEXEC: return "실행할 수 없는 파일입니다.";
        default: return kFileOperationFailedMessage;
    }
}

std::string userFacingMessage(const std::exception_ptr& failure, std::string_view where) {
    // Rethrowing a null exception_ptr is undefined, so it is answered first.
    if (!failure) return kUnexpectedFailureMessage;
    try {
        std::rethrow_exception(failure);
    } catch (const UserFacingError& e) {
        // These messages are already meant for users and are returned without logging.
        return e.what();
    } catch (const std::system_error& e) {
        logError(where, e.what());
        const std::error_category& category = e.code().category();
        // Only these categories are read as errno values; the same number in another category,
        // such as iostream errors, means something else.
        if (category == std::generic_category() || category == std::system_category())
            return fileSystemMessage(e.code().value());
        return kUnexpectedFailureMessage;
    } catch (const std::exception& e) {
        logError(where, e.what());
    } catch (...) {
        logError(where, "a failure that is not a standard exception");
    }
    return kUnexpectedFailureMessage;
}

}  // namespace kavri
