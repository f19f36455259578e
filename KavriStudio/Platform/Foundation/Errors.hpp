#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace kavri {

// A failure the user sees; what() is the Korean message shown as it stands.
class UserFacingError : public std::runtime_error {
public:
    explicit UserFacingError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// The common error of the system: one case carrying the Korean text shown to the user.
class StudioError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// An operating-system failure kept with its errno (opening or examining a file).
class PosixError : public std::system_error {
public:
    explicit PosixError(int code, const std::string& what = {})
        : std::system_error(code, std::generic_category(), what) {}
    int errnoValue() const { return code().value(); }
};

// Throws PosixError for the current errno.
[[noreturn]] void throwPosixError(const std::string& what = {});

// Shown for a failure that carries no message meant for users.
inline constexpr const char* kUnexpectedFailureMessage = "작업을 완료하지 못했습니다.";

// The words for a failed file operation, by its errno ("저장 공간이 부족합니다." for ENOSPC);
// kFileOperationFailedMessage for a cause users cannot act on.
inline constexpr const char* kFileOperationFailedMessage = "파일 작업을 완료하지 못했습니다.";
std::string fileSystemMessage(int errnoValue);

// The text a user may read about a failure: a UserFacingError's own message; the words of
// fileSystemMessage for an operating-system failure; for anything else kUnexpectedFailureMessage.
// The technical text of the last two goes to the log under `where`.
std::string userFacingMessage(const std::exception_ptr& failure, std::string_view where);

}  // namespace kavri
