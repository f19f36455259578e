#include "Model/ManagedProjectPaths.hpp"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>

namespace {
// The most heap this thread held at once, above where it started, while counting was on.
thread_local bool countingAllocations = false;
thread_local std::ptrdiff_t liveBytes = 0;
thread_local std::ptrdiff_t peakBytes = 0;
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    if (countingAllocations) peakBytes = std::max(peakBytes, liveBytes += static_cast<std::ptrdiff_t>(malloc_usable_size(p)));
    return p;
}
void operator delete(void* p) noexcept {
    if (countingAllocations && p) liveBytes -= static_cast<std::ptrdiff_t>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace kavri {
namespace {

std::ptrdiff_t peakHeapOf(const std::function<void()>& work) {
    liveBytes = peakBytes = 0;
    countingAllocations = true;
    work();
    countingAllocations = false;
    return peakBytes;
}

TEST(SanitizedFileName, CleansNamesForFoldersDocumentsAndCopies) {
    struct Case { std::string text; std::string fallback; std::size_t limit; std::string expected; const char* why; };
    const Case cases[] = {
        {"a/b:c", "제목 없음", 180, "a_b_c", "slash and colon"},
        {"back\\slash", "x", 180, "back_slash", "backslash"},
        {"  Trip \xE3\x80\x80", "x", 180, "Trip", "blanks trimmed, the ideographic one too"},
        {"Trip\n", "x", 180, "Trip_", "a line break is a control character, replaced before trimming"},
        {"\tTrip\xE2\x80\x8B", "x", 180, "_Trip_", "control and format characters replaced before trimming"},
        {"", "제목 없음", 180, "제목 없음", "empty"},
        {"   ", "제목 없음", 180, "제목 없음", "only blanks"},
        {".", "제목 없음", 180, "제목 없음", "dot"},
        {"..", "fallback", 180, "fallback", "two dots"},
        {"mov", "", 32, "mov", "an extension"},
        {"", "", 32, "제목 없음", "an empty fallback still names something"},
        {"abcdef", "x", 4, "abcd", "cut by bytes"},
        {"ab" "e\xCC\x81", "x", 3, "ab", "a cut never splits a letter from its accent"},
        {"\xFF" "a", "x", 180, "\xEF\xBF\xBD" "a", "a malformed byte reads as the replacement character"},
        {" ", "../../../.config/autostart/evil", 180, ".._.._.._.config_autostart_evil", "the fallback is cleaned too"},
        {"..", " \xE3\x80\x80.. ", 180, "제목 없음", "a fallback that cleans to nothing"},
        {"", "abcdef", 4, "abcd", "the fallback is cut to the limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(sanitizedFileName(c.text, c.fallback, c.limit), c.expected);
    }
}

TEST(SanitizedFileName, CutsLongKoreanNamesAtWholeSyllables) {
    std::string name;
    for (int i = 0; i < 200; ++i) name += "가";
    std::string cut = sanitizedFileName(name, "제목 없음", 180);
    EXPECT_EQ(cut.size(), 180u);
    EXPECT_EQ(cut, name.substr(0, 180));
    EXPECT_EQ(sanitizedFileName(name, "x", 181).size(), 180u) << "a syllable is never split";
}

TEST(SanitizedFileName, WorksWithinTheLimitWhateverTheLengthOfTheName) {
    const std::string body(1'000'000, 'a');
    struct Case { std::string text; std::string fallback; std::size_t expectedSize; const char* why; };
    const Case cases[] = {
        {body, "x", 180, "a long name"},
        {"  " + body + "  ", "x", 180, "a long name between blanks"},
        {std::string(1'000'000, ' '), "x", 1, "a long blank name takes the fallback"},
        {"b" + std::string(1'000'000, ' '), "x", 1, "trailing blanks of any length are trimmed"},
        {"", body, 180, "a long fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string cleaned;
        const std::ptrdiff_t bytes = peakHeapOf([&] { cleaned = sanitizedFileName(c.text, c.fallback, 180); });
        EXPECT_EQ(cleaned.size(), c.expectedSize);
        EXPECT_LT(bytes, 64 * 1024) << "the heap in use stays near the limit, not the input";
    }
}

TEST(ManagedProjectPaths, TellSafeRelativePathsAndContainment) {
    struct Case { const char* path; bool safe; };
    for (const Case& c : {Case{"영상/clip.mov", true}, Case{"a..b/c", true}, Case{"", false}, Case{"/abs", false},
                          Case{"../x.kavri", false}, Case{"a/../b", false}, Case{"a//..", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isSafeRelativePath(c.path), c.safe);
    }
    EXPECT_TRUE(isInsideFolder("/r/P_Kavri/영상/a.mov", "/r/P_Kavri"));
    EXPECT_TRUE(isInsideFolder("/r/P_Kavri/./영상/../a.mov", "/r/P_Kavri/"));
    EXPECT_FALSE(isInsideFolder("/r/P_Kavri", "/r/P_Kavri")) << "a folder is not inside itself";
    EXPECT_FALSE(isInsideFolder("/r/P_Kavri2/a.mov", "/r/P_Kavri")) << "components compare whole";
    EXPECT_FALSE(isInsideFolder("/r/P_Kavri/../x.mov", "/r/P_Kavri"));
    EXPECT_EQ(relativePathInFolder("/r/P_Kavri/영상/./a.mov", "/r/P_Kavri"), "영상/a.mov");
}

}  // namespace
}  // namespace kavri
