/*
 * Checks the shareable file form of a caption style: encoding and reading it, the message for each
 * kind of refused input, the proposed file name, the location check and the export. sample() is
 * the valid starting point, and most refusals edit one part of its JSON so that the message can be
 * tied to that part. read() takes bytes and not a path, so only the export test touches the disk,
 * inside a temporary folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Captions/CaptionAppearancePresetLibrary.hpp"
#include "Captions/CaptionStyleFile.hpp"
#include "support/StudioErrorText.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

namespace fs = std::filesystem;
using kavri::testing::studioErrorText;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Both optional parts, the typography and positionX, are filled in, so a round trip covers them
// and the edits below have keys to change.
CaptionStyleFile sample() {
    CaptionStyleFile file;
    file.name = Text("노란 자막");
    file.appearance.size = 64;
    file.appearance.background = true;
    CaptionTypography t;
    t.fontFamily = Text("Noto Sans CJK KR");
    t.fill = {1, 0.9, 0.2};
    file.appearance.typography = t;
    file.appearance.positionX = 0.4;
    return file;
}

// Parses what encoded() really writes, so the edited cases start from the true file form.
Json sampleJson() { return json::parse(sample().encoded()); }

std::string readError(const std::string& bytes) {
    return studioErrorText([&] { CaptionStyleFile::read(bytes); });
}

// Binary mode returns the bytes unchanged. A file that cannot be opened gives an empty string, not
// an error.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CaptionStyleFile, ReadsBackWhatItWrites) {
    const CaptionStyleFile file = sample();
    const std::string bytes = file.encoded();
    // The searched text is a line feed, two spaces and the key, which compact JSON would not
    // contain.
    EXPECT_NE(bytes.find("\n  \"appearance\""), std::string::npos) << "pretty-printed with sorted keys";
    EXPECT_EQ(CaptionStyleFile::read(bytes), file);

    // Without the optional parts their keys may be missing from the file, and reading must give
    // empty optionals back.
    CaptionStyleFile plain = file;
    plain.appearance.typography.reset();
    plain.appearance.positionX.reset();
    EXPECT_EQ(CaptionStyleFile::read(plain.encoded()), plain);

    Json nullTypography = json::parse(plain.encoded());
    nullTypography["appearance"]["typography"] = nullptr;
    EXPECT_EQ(CaptionStyleFile::read(nullTypography.dump()), plain) << "null typography means none";
}

TEST(CaptionStyleFile, RefusesHostileFilesWithTheFormatsMessages) {
    struct Case {
        std::function<std::string()> bytes;
        const char* message;
        const char* why;
    };
    // Turns an edit into a callable that builds the damaged bytes later. The edit is captured by
    // value because the argument is a temporary that is gone by the time the loop runs the case.
    const auto edited = [](const std::function<void(Json&)>& edit) {
        return [edit] {
            Json j = sampleJson();
            edit(j);
            return j.dump();
        };
    };
    // The message depends on the kind of fault. A wrong shape, such as a missing or extra key or
    // the size as the text "64", gets the format message. A right shape with a bad value gets the
    // message of the rule it breaks, so size 1e300 is a style error. Likewise version 1.5 is a
    // format fault, as it is no whole number, while version 2 is an unknown version.
    const Case cases[] = {
        {[] { return std::string("{\"format\": "); }, kCaptionStyleFileFormatMessage, "not JSON"},
        {[] { return std::string("[1, 2]"); }, kCaptionStyleFileFormatMessage, "an array at the top"},
        {[] { return std::string("\"자막\""); }, kCaptionStyleFileFormatMessage, "a text at the top"},
        {[] { return std::string("\xff\xfe{}"); }, kCaptionStyleFileFormatMessage, "bytes that are not UTF-8"},
        {[] { return repeat("[", 30000); }, kCaptionStyleFileFormatMessage, "deep nesting"},
        {edited([](Json& j) { j["fontFile"] = "/usr/share/fonts/evil.ttf"; }), kCaptionStyleFileFormatMessage,
         "a fifth top-level key"},
        {edited([](Json& j) { j.erase("appearance"); }), kCaptionStyleFileFormatMessage, "no appearance"},
        {edited([](Json& j) { j.erase("name"); }), kCaptionStyleFileFormatMessage, "no name"},
        {edited([](Json& j) { j["appearance"]["text"] = "x"; }), kCaptionStyleFileFormatMessage, "a text in the appearance"},
        {edited([](Json& j) { j["appearance"]["typography"].erase("stroke"); }), kCaptionStyleFileFormatMessage,
         "a typography without its stroke colour"},
        {edited([](Json& j) { j["appearance"]["typography"]["fill"]["alpha"] = 1; }), kCaptionStyleFileFormatMessage,
         "a colour with a fourth key"},
        {edited([](Json& j) { j["appearance"]["typography"]["fill"] = "#fff"; }), kCaptionStyleFileFormatMessage,
         "a colour that is not an object"},
        {edited([](Json& j) { j["appearance"]["size"] = "64"; }), kCaptionStyleFileFormatMessage, "a size as text"},
        {edited([](Json& j) { j["version"] = 1.5; }), kCaptionStyleFileFormatMessage, "a fractional version"},
        {edited([](Json& j) { j["name"] = 7; }), kCaptionStyleFileFormatMessage, "a name that is a number"},
        {edited([](Json& j) { j["appearance"]["typography"]["weight"] = "black"; }), kCaptionStyleFileFormatMessage,
         "an unknown weight"},
        {edited([](Json& j) { j["version"] = 2; }), kCaptionStyleFileVersionMessage, "version 2"},
        {edited([](Json& j) { j["format"] = "com.other.style"; }), kCaptionStyleFileVersionMessage, "another format"},
        {edited([](Json& j) { j["name"] = "  "; }), kCaptionPresetNameMessage, "a blank name"},
        {edited([](Json& j) { j["name"] = repeat("가", 81); }), kCaptionPresetNameMessage, "a name of 243 bytes"},
        {edited([](Json& j) { j["name"] = std::string("이름\0숨김", 13); }), kCaptionPresetNameMessage, "a NUL inside the name"},
        {edited([](Json& j) { j["name"] = "줄\n바꿈"; }), kCaptionPresetNameMessage, "a line break inside the name"},
        {edited([](Json& j) { j["appearance"]["typography"]["fontFamily"] = std::string(300, 'a'); }),
         kCaptionTypographyMessage, "a family name of 300 characters"},
        {edited([](Json& j) { j["appearance"]["size"] = 1e300; }), kCaptionStyleMessage, "a huge size"},
        {edited([](Json& j) { j["appearance"]["bottom"] = -1; }), kCaptionStyleMessage, "a negative height"},
        {edited([](Json& j) { j["appearance"]["typography"]["tracking"] = 1e9; }), kCaptionTypographyMessage,
         "a huge tracking"},
        {edited([](Json& j) { j["appearance"]["typography"]["fontFamily"] = "../../fonts/evil.ttf"; }),
         kCaptionStyleFileFontMessage, "a family that is a path"},
        {edited([](Json& j) { j["appearance"]["typography"]["fontFamily"] = "C:\\Fonts\\x"; }),
         kCaptionStyleFileFontMessage, "a family with backslashes"},
        {edited([](Json& j) { j["appearance"]["typography"]["fontFamily"] = "https://example.com/font"; }),
         kCaptionStyleFileFontMessage, "a family that is an address"},
        {[] { return std::string(65537, ' '); }, kCaptionStyleFileTooLargeMessage, "65,537 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The 65,537 spaces are not JSON either, yet they get the size message, so the length is
        // checked before parsing. The 30,000 brackets are below that limit and do reach the
        // parser, which must refuse them without running out of stack.
        EXPECT_EQ(readError(c.bytes()), c.message);
    }
}

TEST(CaptionStyleFile, AcceptsAFileOfExactlyTheLargestSize) {
    std::string bytes = sample().encoded();
    // Spaces after the document are plain JSON white space, so the padding changes the length but
    // not the meaning. The subtraction needs the sample to be smaller than the limit, or the
    // unsigned result would wrap.
    bytes.append(CaptionStyleFile::kMaximumBytes - bytes.size(), ' ');
    ASSERT_EQ(bytes.size(), 65536u);
    EXPECT_EQ(CaptionStyleFile::read(bytes), sample());
}

TEST(CaptionStyleFile, RefusesToWriteAFamilyThatNamesAFile) {
    CaptionStyleFile file = sample();
    file.appearance.typography->fontFamily = Text("fonts/evil.ttf");
    // Writing applies the same font rule as reading, so the program cannot produce a file that it
    // would later refuse.
    EXPECT_EQ(studioErrorText([&] { file.encoded(); }), kCaptionStyleFileFontMessage);
    // With no typography there is no family name to check.
    file.appearance.typography.reset();
    EXPECT_EQ(studioErrorText([&] { file.encoded(); }), "(no error)");
}

TEST(CaptionStyleFile, ProposesFileNamesThatStayInsideTheirFolder) {
    struct Case {
        std::string name;
        std::string expected;
        const char* why;
    };
    // Separators and control characters become hyphens, and full stops and spaces at the start are
    // dropped. So "../../etc/passwd" first becomes "..-..-etc-passwd" and then "-..-etc-passwd". A
    // name with nothing left falls back to the default title. The cut to 180 bytes counts the name
    // without its extension, and 60 syllables of three bytes fill it exactly, so no character is
    // split.
    for (const Case& c : {Case{"노란 자막", "노란 자막.kavricaptionstyle", "a plain name"},
                          Case{"../../etc/passwd", "-..-etc-passwd.kavricaptionstyle", "a path climbing out"},
                          Case{"a\\b:c/d", "a-b-c-d.kavricaptionstyle", "separators"},
                          Case{"줄\n바꿈\t", "줄-바꿈-.kavricaptionstyle", "control characters"},
                          Case{" . . ", "자막 스타일.kavricaptionstyle", "only spaces and full stops"},
                          Case{"", "자막 스타일.kavricaptionstyle", "empty"},
                          Case{repeat("가", 70), repeat("가", 60) + ".kavricaptionstyle", "210 bytes cut to 180"}}) {
        SCOPED_TRACE(c.why);
        const std::string proposed = CaptionStyleFile::fileName(c.name);
        EXPECT_EQ(proposed, c.expected);
        // A name equal to its own last path component holds no separator and cannot lead to
        // another folder.
        EXPECT_EQ(fs::path(proposed).filename().string(), proposed);
    }
}

TEST(CaptionStyleFile, ChecksTheLocationsExtensionAndKind) {
    struct Case {
        std::string location;
        bool passes;
        const char* why;
    };
    // A location may be a plain path or a file URL. The name "/tmp/kavricaptionstyle" has the
    // right word but no full stop before it, so it has no extension. The last location does end in
    // the right extension, but the system's file calls would stop at the NUL and see "/tmp/a". Its
    // length of 25 is given because a plain literal would also end there.
    for (const Case& c : {Case{"/tmp/a.kavricaptionstyle", true, "a path"}, Case{"/tmp/a.KavriCaptionStyle", true, "any case"},
                          Case{"file:///tmp/a%20b.kavricaptionstyle", true, "a file URL"},
                          Case{"/tmp/a.json", false, "another extension"}, Case{"/tmp/kavricaptionstyle", false, "no extension"},
                          Case{"https://example.com/a.kavricaptionstyle", false, "a remote address"},
                          Case{std::string("/tmp/a\0.kavricaptionstyle", 25), false, "a NUL byte"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(studioErrorText([&] { CaptionStyleFile::checkURL(c.location); }),
                  c.passes ? "(no error)" : kCaptionStyleFileLocationMessage);
    }
}

TEST(CaptionStyleFile, WritesOnlyOverRegularFiles) {
    testing::TemporaryFolder folder;
    const CaptionStyleFile file = sample();

    const fs::path fresh = folder / "새 스타일.kavricaptionstyle";
    file.writeExport(fresh.string());
    EXPECT_EQ(CaptionStyleFile::read(contents(fresh)), file);

    const fs::path existing = folder / "old.kavricaptionstyle";
    // The temporary stream is closed at the end of the statement, so the old content is on disk
    // before the export replaces it.
    std::ofstream(existing) << "old";
    file.writeExport(existing.string());
    EXPECT_EQ(contents(existing), file.encoded());

    // The folder has the right extension, so the refusal comes from its kind and not from its
    // name.
    const fs::path directory = folder / "folder.kavricaptionstyle";
    fs::create_directory(directory);
    EXPECT_EQ(studioErrorText([&] { file.writeExport(directory.string()); }), kCaptionStyleFileDestinationMessage);

    const fs::path target = folder / "target.txt";
    std::ofstream(target) << "keep";
    const fs::path link = folder / "link.kavricaptionstyle";
    fs::create_symlink(target, link);
    EXPECT_EQ(studioErrorText([&] { file.writeExport(link.string()); }), kCaptionStyleFileDestinationMessage);
    // Writing through the link would have replaced this text, so the target must be unchanged as
    // well as the export refused.
    EXPECT_EQ(contents(target), "keep");

    EXPECT_EQ(studioErrorText([&] { file.writeExport((folder / "a.txt").string()); }), kCaptionStyleFileLocationMessage);
    // The location itself is acceptable here. The parent folder is not created on the way, so the
    // failure shows up as a write error.
    EXPECT_EQ(studioErrorText([&] { file.writeExport((folder / "missing" / "a.kavricaptionstyle").string()); }),
              kCaptionStyleFileWriteMessage);
}

}  // namespace
}  // namespace kavri
