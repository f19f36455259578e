/*
 * Raises one failure of each sort inside a small function, catches it as an exception pointer and
 * hands it to userFacingMessage, then compares both results: the sentence returned for users and
 * the text written to standard error. Texts meant for users pass through and leave the log empty.
 * Other failures turn into a Korean sentence, and their technical detail goes to the log.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <functional>
#include <tuple>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {
namespace {

// Going through a pointer lets a thrown int take the same route as an exception object. If fail
// returns normally the result is null, which userFacingMessage also accepts.
std::exception_ptr thrown(const std::function<void()>& fail) {
    try {
        fail();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST(UserFacingMessage, ShowsOnlyTextMeantForUsersAndLogsTheRest) {
    struct Case {
        std::function<void()> fail;
        std::string shown;
        std::string logged;  // empty: nothing is logged
        const char* why;
    };
    for (const Case& c : {
             Case{[] { throw StudioError("파일을 열 수 없습니다."); }, "파일을 열 수 없습니다.", "", "a user-facing error"},
             Case{[] { throw std::runtime_error("basic_string::_M_create"); }, kUnexpectedFailureMessage,
                  "basic_string::_M_create", "a library's English text"},
             Case{[] { std::ignore = Json::parse("{"); }, kUnexpectedFailureMessage, "parse error", "a JSON parser error"},
             Case{[] { throw PosixError(ENOENT, "open"); }, "파일이나 폴더를 찾을 수 없습니다.", "No such file",
                  "an operating-system error"},
             Case{[] { throw PosixError(ENOTDIR, "mkdir"); }, "폴더 대신 파일이 있습니다.", "Not a directory",
                  "a file where the path needs a folder"},
             Case{[] { throw PosixError(ENOSPC, "write"); }, "저장 공간이 부족합니다. 공간을 비운 뒤 다시 시도하세요.",
                  "No space", "a full disk"},
             Case{[] { throw std::filesystem::filesystem_error("rename", std::error_code(EACCES, std::generic_category())); },
                  "파일이나 폴더에 접근할 권한이 없습니다.", "rename", "a file-system library error"},
             Case{[] { throw PosixError(EXDEV, "link"); }, kFileOperationFailedMessage, "link", "a cause users cannot act on"},
             Case{[] { throw std::system_error(std::make_error_code(std::future_errc::broken_promise)); },
                  kUnexpectedFailureMessage, "romise", "a system error of another category"},
             Case{[] { throw 7; }, kUnexpectedFailureMessage, "not a standard exception", "not an exception type"},
         }) {
        SCOPED_TRACE(c.why);
        ::testing::internal::CaptureStderr();
        // The call has to sit between the start and the end of the capture, since what it logs is
        // part of the result.
        EXPECT_EQ(userFacingMessage(thrown(c.fail), "test"), c.shown);
        const std::string log = ::testing::internal::GetCapturedStderr();
        // An empty expectation demands total silence, while a non-empty one is searched for as a
        // fragment, so wording around it may change.
        if (c.logged.empty()) { EXPECT_EQ(log, ""); }
        else EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    // A null pointer stands for no exception at all and still gives a sentence.
    EXPECT_EQ(userFacingMessage(nullptr, "test"), kUnexpectedFailureMessage);
}

}  // namespace
}  // namespace kavri
