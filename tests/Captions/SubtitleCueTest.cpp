/*
 * Tests reading and writing subtitles in SRT and WebVTT. parse turns text into SubtitleCue values
 * sorted by start, exportText writes cues back out as text, and readSubtitleFile does the reading
 * for a file on disk. A broken input is refused whole with one message, which studioErrorText
 * captures for comparison.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Captions/SubtitleCue.hpp"
#include "Captions/SubtitleFile.hpp"
#include "support/TemporaryFolder.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri {
namespace {

using testing::studioErrorText;

TEST(SubtitleCue, ReadsWebVTTWithHeaderNotesIdentifiersAndSettings) {
    const std::string file =
        "WEBVTT\n\nNOTE 이 파일은 시험용입니다\n\nintro\n00:00:01.500 --> 00:00:03.000 align:start position:10%\n"
        "  첫 줄\n    들여쓴 둘째 줄  \n\n2\n00:04.000 --> 00:05.250\n<i>기울임</i>\n";
    const auto cues = SubtitleCue::parse(file);
    ASSERT_EQ(cues.size(), 2u);
    // The NOTE block and the identifier intro leave no trace, and the settings after the end time
    // are ignored. Blanks are trimmed at the two ends of the text only, so the indent of the
    // second line stays.
    EXPECT_EQ(cues[0], (SubtitleCue{1.5, 3, "첫 줄\n    들여쓴 둘째 줄"}));
    EXPECT_EQ(cues[1], (SubtitleCue{4, 5.25, "<i>기울임</i>"}));
}

TEST(SubtitleCue, ReadsEveryLineEndingAlikeAndSortsByStartKeepingFileOrder) {
    // 셋 comes first in the file but starts at 5 and ends up last. 하나 and 둘 both start at 1, so
    // file order decides between them.
    const std::string lf = "1\n00:00:05,000 --> 00:00:06,000\n셋\n\n2\n00:00:01,000 --> 00:00:02,000\n하나\n\n"
                           "3\n00:00:01,000 --> 00:00:04,000\n둘\n";
    std::string crlf, cr;
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    for (const std::string& text : {lf, crlf, cr}) {
        const auto cues = SubtitleCue::parse(text);
        ASSERT_EQ(cues.size(), 3u);
        EXPECT_EQ(cues[0].text, "하나");
        EXPECT_EQ(cues[1].text, "둘");
        EXPECT_EQ(cues[2].text, "셋");
    }
}

TEST(SubtitleCue, RefusesABrokenFileWholeWithItsReason) {
    std::string cues500, cues501;
    for (int i = 0; i < 501; ++i) {
        const std::string cue = SubtitleCue::formatTime(i, false) + " --> " + SubtitleCue::formatTime(i + 0.5, false) + "\n자막\n\n";
        if (i < 500) cues500 += cue;
        cues501 += cue;
    }
    EXPECT_EQ(SubtitleCue::parse(cues500).size(), 500u);
    struct Case {
        const char* why;
        std::string text;
        const char* message;
    };
    // In the "no text" case the blank line closes the cue, so the 글 after it does not count as its
    // text. The last case holds only spaces, yet it gets the size message and not the missing one,
    // so size is checked first.
    const Case cases[] = {
        {"two arrows", "00:01.000 --> 00:02.000 --> 00:03.000\n글\n", kSubtitleTimeMessage},
        {"unreadable start", "aa:01.000 --> 00:02.000\n글\n", kSubtitleTimeMessage},
        {"end equals start", "00:00:02,000 --> 00:00:02,000\n글\n", kSubtitleTimeMessage},
        {"end past a day", "00:00:02,000 --> 24:00:00,001\n글\n", kSubtitleTimeMessage},
        {"settings after a tab", "00:01.000 --> 00:02.000\talign:start\n글\n", kSubtitleTimeMessage},
        {"no text", "00:01.000 --> 00:02.000\n\n글\n", kSubtitleTextMessage},
        {"text too long", "00:01.000 --> 00:02.000\n" + std::string(2001, 'a') + "\n", kSubtitleTextMessage},
        {"501 cues", cues501, kSubtitleCountMessage},
        {"no timing line", "WEBVTT\n\n그냥 글\n", kSubtitleMissingMessage},
        {"over two million bytes", std::string(2'000'001, ' '), kSubtitleTooLargeMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(studioErrorText([&] { SubtitleCue::parse(c.text); }), c.message);
    }
    EXPECT_DOUBLE_EQ(SubtitleCue::parse("00:00:02,000 --> 23:59:59,999\n글\n").front().end, 86399.999);
}

TEST(SubtitleCue, ReadsTimestampsInEitherFormAndRefusesOthers) {
    // Two or three parts are needed. Minutes may pass 59 only when there are no hours: 90:00.25 is
    // 90 × 60 + 0.25 = 5400.25, while 00:60:00 is refused. Seconds of 60 or more are refused in
    // both forms.
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"00:00:01,500", 1.5}, {"00:01.500", 1.5}, {"1:02:03.5", 3723.5}, {" 90:00.25 ", 5400.25},
        {"5", std::nullopt},   {"1:2:3:4", std::nullopt}, {"00:60.000", std::nullopt}, {"00:00:75", std::nullopt},
        {"00:60:00", std::nullopt}, {"-1:00", std::nullopt}, {"", std::nullopt}, {"1:x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SubtitleCue::parseTime(c.text), c.seconds);
    }
}

TEST(SubtitleCue, WritesSRTAndWebVTTThatReadBackToTheSameCues) {
    // 11.0004 is finer than the milliseconds both formats write, so it comes back as 11, while
    // 3723.5 survives as 01:02:03,500.
    const std::vector<SubtitleCue> cues{{10, 11.0004, "둘째"}, {3723.5, 3725, "첫째\n두 줄"}};
    EXPECT_EQ(SubtitleCue::exportText(cues, false),
              "1\n00:00:10,000 --> 00:00:11,000\n둘째\n\n2\n01:02:03,500 --> 01:02:05,000\n첫째\n두 줄\n");
    EXPECT_EQ(SubtitleCue::exportText(cues, true),
              "WEBVTT\n\n1\n00:00:10.000 --> 00:00:11.000\n둘째\n\n2\n01:02:03.500 --> 01:02:05.000\n첫째\n두 줄\n");
    EXPECT_EQ(SubtitleCue::exportText({}, false), "");
    EXPECT_EQ(SubtitleCue::exportText({}, true), "WEBVTT\n\n");
    for (bool webVTT : {false, true}) {
        const auto back = SubtitleCue::parse(SubtitleCue::exportText(cues, webVTT));
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0], (SubtitleCue{10, 11, "둘째"}));
        EXPECT_EQ(back[1], cues[1]);
    }
    // Times are held between 0 and 24 hours, and NaN comes out at the upper end. The flag picks
    // the separator: comma for SRT, dot for WebVTT.
    EXPECT_EQ(SubtitleCue::formatTime(-3, false), "00:00:00,000");
    EXPECT_EQ(SubtitleCue::formatTime(90000, true), "24:00:00.000");
    EXPECT_EQ(SubtitleCue::formatTime(std::numeric_limits<double>::quiet_NaN(), false), "24:00:00,000");
}

TEST(SubtitleCue, ReadsAChosenFileOrRefusesItInKorean) {
    const testing::TemporaryFolder folder;
    // The literal is split because the 1 would otherwise be read as part of the last hex escape.
    // The bytes before it are a UTF-8 byte order mark, which must not disturb reading.
    const auto good = folder.write("good.srt", "\xEF\xBB\xBF" "1\r\n00:00:01,000 --> 00:00:02,000\r\n안녕하세요\r\n");
    const auto cues = readSubtitleFile(good.string());
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0], (SubtitleCue{1, 2, "안녕하세요"}));
    // In the first case the byte E9 opens a three-byte UTF-8 sequence that the line break cuts
    // short, so the text is not valid UTF-8.
    const struct {
        const char* why;
        std::string path;
        const char* message;
    } cases[] = {
        {"another encoding", folder.write("latin.srt", "00:01.000 --> 00:02.000\ncaf\xE9\n").string(), kSubtitleEncodingMessage},
        {"2,000,001 bytes", folder.write("big.vtt", std::string(2'000'001, 'a')).string(), kSubtitleTooLargeMessage},
        {"a broken timing line", folder.write("broken.vtt", "WEBVTT\n\n00:01 --> soon\n글\n").string(), kSubtitleTimeMessage},
        {"no such file", (folder / "missing.srt").string(), "문서 파일을 읽을 수 없습니다."},
        {"a folder", folder.path().string(), "문서 파일을 읽을 수 없습니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(studioErrorText([&] { readSubtitleFile(c.path); }), c.message);
    }
}

}  // namespace
}  // namespace kavri
