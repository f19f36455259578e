/*
 * Checks a reader that returns a regular file's whole content up to a byte limit, given a path, a
 * file URL or an open descriptor. Two kinds of failure are kept apart: a refusal is a StudioError
 * carrying a message, while a failed system call is a PosixError carrying errno. The descriptor
 * form takes a read function, through which the tests count, shorten or fail reads and make the
 * file grow between them. Those tests open and close the descriptor themselves. The last test
 * covers the helpers that search text by byte and by decoded scalar.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using testing::TemporaryFolder;

// The tests pass this message in and expect it back unchanged when a limit is broken. The one
// below belongs to the reader and marks a location it will not read.
const std::string kTooLarge = "테스트 파일이 너무 큽니다.";
const std::string kUnreadable(kUnreadableDocumentMessage);

// The message of the StudioError thrown by the call, or a note that something else happened.
template <class F>
std::string studioErrorOf(F&& call) {
    try {
        call();
    } catch (const StudioError& e) {
        return e.what();
    } catch (const PosixError& e) {
        return std::string("posix ") + std::strerror(e.errnoValue());
    }
    return "no error";
}

// A StudioError is recorded as a test failure with its message, so a refusal in place of a system
// error is not mistaken for plain success.
template <class F>
int posixErrnoOf(F&& call) {
    try {
        call();
    } catch (const PosixError& e) {
        return e.errnoValue();
    } catch (const StudioError& e) {
        ADD_FAILURE() << "StudioError " << e.what();
    }
    return 0;
}

std::string text(const Bytes& b) { return std::string(b.view()); }

int openReadOnly(const std::filesystem::path& p) { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); }

// The count includes the entries for the folder itself and its parent, and the descriptor that
// opendir holds. This surplus is the same on each call, so only the difference between two counts
// has a meaning.
std::size_t openDescriptorCount() {
    std::size_t n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    while (::readdir(d)) ++n;
    ::closedir(d);
    return n;
}

TEST(BoundedFileReader, AcceptsUpToTheLimitAndRefusesMoreWithTheCallersMessage) {
    TemporaryFolder folder;
    struct Case { std::size_t size; std::int64_t limit; bool accepted; const char* why; };
    for (const Case& c : {Case{10, 10, true, "exactly the limit"}, Case{11, 10, false, "one byte over"},
                          Case{0, 5, true, "empty file"}, Case{0, 0, true, "limit 0 takes an empty file"},
                          Case{1, 0, false, "limit 0 refuses one byte"}}) {
        SCOPED_TRACE(c.why);
        std::string content(c.size, 'k');
        auto path = folder.write("f.bin", content);
        if (c.accepted) {
            EXPECT_EQ(text(readRegularFile(path, c.limit, kTooLarge)), content);
        } else {
            EXPECT_EQ(studioErrorOf([&] { readRegularFile(path, c.limit, kTooLarge); }), kTooLarge);
        }
    }
}

TEST(BoundedFileReader, RefusesAnOversizedFileBeforeReadingAnyByte) {
    TemporaryFolder folder;
    // 11 bytes against a limit of 10. The refusal has to come from the file's reported size, since
    // no read may happen.
    int fd = openReadOnly(folder.write("f.bin", "0123456789A"));
    int reads = 0;
    DescriptorRead counting = [&](int f, void* b, std::size_t n) { ++reads; return ::read(f, b, n); };
    EXPECT_EQ(studioErrorOf([&] { readRegularDescriptor(fd, 10, kTooLarge, counting); }), kTooLarge);
    EXPECT_EQ(reads, 0);
    ::close(fd);
}

TEST(BoundedFileReader, NegativeLimitFailsWithTheCallersMessageFirst) {
    // Without a negative limit these locations would fail in other ways, as a missing file and as
    // a web URL. Getting the caller's message for both shows that the limit is tested before the
    // location is looked at.
    EXPECT_EQ(studioErrorOf([] { readRegularFile("/nonexistent/file", -1, kTooLarge); }), kTooLarge);
    EXPECT_EQ(studioErrorOf([] { readRegularFile("https://example.com/a", -1, kTooLarge); }), kTooLarge);
}

TEST(BoundedFileReader, ReadsThroughLinksAndFileUrlsAndRefusesWhatIsNotARegularFile) {
    TemporaryFolder folder;
    auto file = folder.write("문서 1.json", "{}");
    std::filesystem::create_directory(folder / "dir");
    std::filesystem::create_symlink(file, folder / "link-to-file");
    std::filesystem::create_directory_symlink(folder / "dir", folder / "link-to-dir");
    // A plain open of a pipe for reading waits until a writer appears, so a reader that opened it
    // that way would hang this test.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);

    // The name "문서 1.json" in percent form: three bytes for each syllable and %20 for the space.
    // It names the same file as the plain path.
    std::string encoded = (folder.path() / "%EB%AC%B8%EC%84%9C%201.json").string();
    struct Case { std::string location; std::string expected; const char* why; };
    // The expected text is either the file's content or the refusal message. In the two NUL rows
    // the part before the NUL names an existing file, so a path cut off at that byte would open it
    // and wrongly return "{}".
    for (const Case& c : {
             Case{file.string(), "{}", "plain absolute path"},
             Case{(folder / "link-to-file").string(), "{}", "link to a file"},
             Case{"file://" + file.string(), "{}", "file URL"},
             Case{"FILE://localhost" + encoded, "{}", "percent-encoded file URL with localhost"},
             Case{"file://" + encoded + "?query#fragment", "{}", "query and fragment are not part of the path"},
             Case{(folder / "dir").string(), kUnreadable, "directory"},
             Case{(folder / "link-to-dir").string(), kUnreadable, "link to a directory"},
             Case{(folder / "pipe").string(), kUnreadable, "named pipe without a writer"},
             Case{"https://example.com" + file.string(), kUnreadable, "web URL"},
             Case{"ftp:" + file.string(), kUnreadable, "other scheme naming an existing path"},
             Case{"file://otherhost" + file.string(), kUnreadable, "file URL of another host"},
             Case{"file:" + file.string(), kUnreadable, "file URL without authority"},
             Case{"file://" + file.string() + "%0", kUnreadable, "truncated percent escape"},
             Case{file.string() + std::string(1, '\0') + "x", kUnreadable, "NUL byte in the path"},
             Case{"file://" + file.string() + "%00x", kUnreadable, "encoded NUL byte in the URL"},
             Case{"/dev/null", kUnreadable, "device"},
         }) {
        SCOPED_TRACE(c.why);
        std::string got;
        // Only StudioError is caught. If a web URL were tried as a relative path, the resulting
        // PosixError would escape and fail the test.
        try {
            got = text(readRegularFile(c.location, 100, kTooLarge));
        } catch (const StudioError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(BoundedFileReader, OpenFailuresAreThePosixErrorOfErrno) {
    TemporaryFolder folder;
    auto file = folder.write("plain.txt", "x");
    EXPECT_EQ(posixErrnoOf([&] { readRegularFile((folder / "missing.json").string(), 10, kTooLarge); }), ENOENT);
    EXPECT_EQ(posixErrnoOf([&] { readRegularFile("file://" + (folder / "missing.json").string(), 10, kTooLarge); }),
              ENOENT);
    // The path continues below a plain file, so the system answers ENOTDIR and not ENOENT.
    EXPECT_EQ(posixErrnoOf([&] { readRegularFile((file / "below").string(), 10, kTooLarge); }), ENOTDIR);
}

TEST(BoundedFileReader, RefusesAFileThatGrowsPastTheLimitWhileItIsRead) {
    TemporaryFolder folder;
    struct Case { std::size_t growth; bool accepted; const char* why; };
    // The file starts with 10 bytes and the limit is 12, so growth by 2 still fits and growth by 3
    // makes 13 and is refused.
    for (const Case& c : {Case{2, true, "grows up to exactly the limit"}, Case{3, false, "grows one byte past it"},
                          Case{5000, false, "grows far past it"}}) {
        SCOPED_TRACE(c.why);
        auto path = folder.write("growing.bin", std::string(10, 'a'));
        int fd = openReadOnly(path);
        // A second descriptor has its own offset, so appending does not move the position of the
        // one being read.
        int appender = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        bool grown = false;
        // The size test has passed when the first read is asked for; the file grows right then.
        DescriptorRead growing = [&](int f, void* b, std::size_t n) {
            if (!grown) {
                std::string more(c.growth, 'b');
                EXPECT_EQ(::write(appender, more.data(), more.size()), static_cast<ssize_t>(more.size()));
                grown = true;
            }
            return ::read(f, b, n);
        };
        if (c.accepted) {
            EXPECT_EQ(text(readRegularDescriptor(fd, 12, kTooLarge, growing)), std::string(10, 'a') + "bb");
        } else {
            EXPECT_EQ(studioErrorOf([&] { readRegularDescriptor(fd, 12, kTooLarge, growing); }), kTooLarge);
        }
        ::close(appender);
        ::close(fd);
    }
}

TEST(BoundedFileReader, AsksForOneByteMoreThanMayStillBeAcceptedAndAtMostOneMebibyte) {
    TemporaryFolder folder;
    struct Case { std::size_t size; std::int64_t limit; std::vector<std::size_t> requests; const char* why; };
    const std::size_t mib = 1'048'576;
    // Each request is the smaller of 1 MiB and limit − bytes read + 1. With 4 bytes and a limit of
    // 10 that is 11, then 10 − 4 + 1 = 7, and the read that returns 0 ends the loop. The extra
    // byte is what reveals a file that has outgrown its limit. In the last row the three requests
    // return 1 MiB, 5 bytes and nothing.
    for (const Case& c : {Case{10, 10, {11, 1}, "exact limit ends with a one-byte probe"},
                          Case{4, 10, {11, 7}, "smaller file"},
                          Case{0, 0, {1}, "empty file at limit 0"},
                          Case{mib + 5, 50'000'000, {mib, mib, mib}, "large limit reads in 1 MiB pieces"}}) {
        SCOPED_TRACE(c.why);
        int fd = openReadOnly(folder.write("f.bin", std::string(c.size, 'z')));
        std::vector<std::size_t> requests;
        DescriptorRead recording = [&](int f, void* b, std::size_t n) { requests.push_back(n); return ::read(f, b, n); };
        EXPECT_EQ(readRegularDescriptor(fd, c.limit, kTooLarge, recording).size(), c.size);
        EXPECT_EQ(requests, c.requests);
        ::close(fd);
    }
}

TEST(BoundedFileReader, ReadsAFileLargerThanOneMebibyteWholeAndInOrderDespiteShortReads) {
    TemporaryFolder folder;
    std::string content(2 * 1'048'576 + 12'345, '\0');
    // The i / 251 term shifts the pattern as it goes on, so pieces that are swapped, repeated or
    // dropped do not compare equal.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    auto path = folder.write("large.bin", content);
    EXPECT_EQ(text(readRegularFile(path, 50'000'000, kTooLarge)), content);

    int fd = openReadOnly(path);
    // Returns at most 65,537 bytes however many are asked for. That does not divide 1 MiB evenly,
    // so pieces end at uneven places, and the reader has to go on from the count it received and
    // not take a short read for the end.
    DescriptorRead shortReads = [](int f, void* b, std::size_t n) { return ::read(f, b, std::min<std::size_t>(n, 65'537)); };
    EXPECT_EQ(text(readRegularDescriptor(fd, static_cast<std::int64_t>(content.size()), kTooLarge, shortReads)), content);
    ::close(fd);
}

TEST(BoundedFileReader, AFailingReadPassesItsErrorThrough) {
    TemporaryFolder folder;
    int fd = openReadOnly(folder.write("f.bin", "abc"));
    DescriptorRead failing = [](int, void*, std::size_t) -> ssize_t { errno = EIO; return -1; };
    EXPECT_EQ(posixErrnoOf([&] { readRegularDescriptor(fd, 10, kTooLarge, failing); }), EIO);
    ::close(fd);
}

TEST(BoundedFileReader, LeavesNoDescriptorOpenOnAnyOutcome) {
    TemporaryFolder folder;
    auto small = folder.write("small", "abc");
    auto large = folder.write("large", std::string(100, 'x'));
    std::filesystem::create_directory(folder / "dir");
    // Counted after the files are made, so only the reader can change the number. The four
    // locations cover success, a file over the limit, a folder and a failed open.
    std::size_t before = openDescriptorCount();
    for (const auto& location : {small, large, folder / "dir", folder / "missing"}) {
        // The outcome does not matter here, only that each way out closes what it opened.
        try {
            readRegularFile(location, 10, kTooLarge);
        } catch (const std::exception&) {
        }
    }
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(BoundedFileReader, ContainmentTestsOverBytesAndScalars) {
    auto isNul = [](std::uint8_t b) { return b == 0; };
    EXPECT_FALSE(utf8Contains("문서/a.json", isNul));
    // The length is given because a string view made from the bare literal would stop at the NUL.
    EXPECT_TRUE(utf8Contains(std::string_view("a\0b", 3), isNul));
    EXPECT_FALSE(utf8Contains("", isNul));

    // Ill-formed input must decode to U+FFFD and never to the value its bits would add up to. E0
    // 80 AF adds up to 2F, the slash, and a search for a slash must not find it. ED A0 80 adds up
    // to the surrogate D800. After a broken sequence decoding resumes at the next byte, so the "a"
    // behind E4 B8 is still found.
    struct Case { std::string text; char32_t scalar; bool found; const char* why; };
    for (const Case& c : {Case{"가나다", U'나', true, "three-byte scalar"},
                          Case{"ab\xF0\x9F\x8E\xAC", U'\U0001F3AC', true, "four-byte scalar"},
                          Case{"\xC3\xA9", U'é', true, "two-byte scalar"},
                          Case{"\xC3\xA9", U'\u00C3', false, "lead byte is not a scalar of its own"},
                          Case{"a\xFF" "b", U'\uFFFD', true, "stray byte reads as replacement"},
                          Case{"\xE0\x80\xAF", U'/', false, "overlong slash is not a slash"},
                          Case{"\xED\xA0\x80", U'\uFFFD', true, "encoded surrogate is ill-formed"},
                          Case{"\xE4\xB8", U'\uFFFD', true, "truncated sequence at the end"},
                          Case{"\xE4\xB8" "a", U'a', true, "byte after a truncated sequence still decodes"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(scalarContains(c.text, [&](char32_t s) { return s == c.scalar; }), c.found);
    }
    int visited = 0;
    EXPECT_TRUE(scalarContains("abc", [&](char32_t s) { ++visited; return s == U'a'; }));
    // The search stops at the first match: of the three letters only "a" is looked at.
    EXPECT_EQ(visited, 1);
}

}  // namespace
}  // namespace kavri
