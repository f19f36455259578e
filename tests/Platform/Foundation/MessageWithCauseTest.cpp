#include <gtest/gtest.h>

#include <cerrno>

#include "Platform/Foundation/MessageWithCause.hpp"

namespace kavri {
namespace {

TEST(MessageWithCause, AddsTheCauseInWordsWhenUsersCanActOnIt) {
    struct Case { const char* message; int cause; const char* shown; };
    for (const Case& c : {Case{"영상 인코딩에 실패했습니다.", ENOSPC, "영상 인코딩에 실패했습니다. 저장 공간이 부족합니다. 공간을 비운 뒤 다시 시도하세요."},
                          Case{"문자 그림 폴더를 만들 수 없습니다.", EACCES, "문자 그림 폴더를 만들 수 없습니다. 파일이나 폴더에 접근할 권한이 없습니다."},
                          Case{"카드뉴스를 내보낼 폴더를 만들 수 없습니다.", EROFS, "카드뉴스를 내보낼 폴더를 만들 수 없습니다. 읽기 전용 위치에는 쓸 수 없습니다."},
                          Case{"영상 인코딩에 실패했습니다.", 0, "영상 인코딩에 실패했습니다."},
                          Case{"영상 인코딩에 실패했습니다.", EXDEV, "영상 인코딩에 실패했습니다."}}) {
        SCOPED_TRACE(c.cause);
        EXPECT_EQ(messageWithCause(c.message, c.cause), c.shown);
    }
}

}  // namespace
}  // namespace kavri
