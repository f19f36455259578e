#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <tuple>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {
namespace {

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
             Case{[] { throw PosixError(ENOENT, "open"); }, kUnexpectedFailureMessage, "No such file",
                  "an operating-system error"},
             Case{[] { throw 7; }, kUnexpectedFailureMessage, "not a standard exception", "not an exception type"},
         }) {
        SCOPED_TRACE(c.why);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(userFacingMessage(thrown(c.fail), "test"), c.shown);
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (c.logged.empty()) { EXPECT_EQ(log, ""); }
        else EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    EXPECT_EQ(userFacingMessage(nullptr, "test"), kUnexpectedFailureMessage);
}

}  // namespace
}  // namespace kavri
