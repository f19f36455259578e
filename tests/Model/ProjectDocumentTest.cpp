/*
 * Checks how a project is saved to and read from its document file, and that the fast reading and
 * printing code gives the same results as the plain route through a whole JSON tree. Saving goes
 * through validation, a raised schema version and path conversion before bytes reach the disk, and
 * a refusal must leave the old file alone. The later tests feed fuzz corpora and generated
 * projects to both routes and compare trees, records, refusals and printed bytes. Each test that
 * touches files works in its own temporary folder, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Model/ProjectDocument.hpp"
#include "Model/ProjectDocumentText.hpp"
#include "Model/ProjectValidation.hpp"
#include "Model/SchemaVersion.hpp"
#include "support/GeneratedTimelineProject.hpp"
#include "support/ModelFixtures.hpp"
#include "support/PrintedDocuments.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using testing::readFileText;

// Attached to each asset that mediaAt builds, so a test can tell whether a bookmark was kept or
// dropped. The bytes have no meaning here.
const Bytes kBookmark(std::string_view("opaque-bookmark"));

// Describes a media file without touching the disk, so the path may name a file that does not
// exist.
MediaAsset mediaAt(const fs::path& path, MediaKind kind = MediaKind::image) {
    MediaAsset asset;
    asset.name = path.filename().string();
    asset.path = path.string();
    asset.kind = kind;
    asset.width = 640;
    asset.height = 480;
    asset.bookmark = kBookmark;
    return asset;
}

StudioProject projectWith(std::vector<MediaAsset> assets) {
    StudioProject project;
    project.assets = CowList<MediaAsset>(assets);
    return project;
}

// The stored form of the document: what a later reader will find on disk.
Json storedJson(const fs::path& document) { return Json::parse(readFileText(document)); }

// An empty result means that nothing was thrown. Tables of cases rely on this and use an empty
// message for an action that must succeed.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A real folder for the tests' files, its own symbolic links resolved, so that paths compare as
// the document code standardises them.
struct Folder {
    // Must stay declared before root: members are initialised in declaration order, and root is
    // computed from this folder, which has to exist for its canonical path to be found.
    TemporaryFolder temporary;
    fs::path root = fs::canonical(temporary.path());
    fs::path make(const std::string& relative) const {
        fs::create_directories(root / relative);
        return root / relative;
    }
    // Creates the parent folders and replaces any earlier content. The stream is a temporary that
    // closes at the end of its statement, so the bytes are in the file before the path is
    // returned.
    fs::path file(const std::string& relative, std::string_view content = "media") const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << content;
        return root / relative;
    }
};

// The coding fixture, holding every record, made to pass validation as a saved project must.
StudioProject validRichProject() {
    // Starts from a fixture in which some records would not pass validation. Whatever fails its
    // own check is removed or corrected, and the rest stays, so that as many record types as
    // possible are still covered.
    StudioProject project = makeRichProject();
    for (std::size_t i = 0; i < project.clips.size(); ++i) {
        TimelineClip& clip = project.clips.mutableAt(i);
        // Comparing the optional with true covers both the absent and the false case, where the
        // role is left as it is.
        if (clip.isAdjustmentLayer == true) clip.mediaRole = TimelineMediaRole::video;
        if (clip.layerTracking && !clip.layerTracking->isValid()) clip.layerTracking.reset();
        if (clip.multicam && !clip.multicam->isValid(clip)) clip.multicam.reset();
        // The graph reports a problem by throwing, not by returning false, so the catch is what
        // drops an invalid graph. The returned value is not needed.
        try {
            if (clip.colorGraph) (void)clip.colorGraph->validated();
        } catch (const StudioError&) {
            clip.colorGraph.reset();
        }
        if (clip.effects && !EditorEffect::isValidList(*clip.effects)) clip.effects.reset();
    }
    for (std::size_t i = 0; i < project.layers.size(); ++i) {
        ImageLayer& layer = project.layers.mutableAt(i);
        if (!layer.effects) continue;
        // The zoom transition is taken out first so that the layer's other effects can survive;
        // the whole list goes only if it is still invalid afterwards.
        std::erase_if(*layer.effects, [](const EditorEffect& e) { return e.kind == EffectKind::zoomTransition; });
        if (!EditorEffect::isValidList(*layer.effects)) layer.effects.reset();
    }
    return project;
}

TEST(ProjectDocument, WritesASortedPrettyDocumentAndReadsTheSameProjectBack) {
    Folder folder;
    StudioProject project = validRichProject();
    // Without a valid project the write below would be refused, and the failure would point at the
    // writer instead of the fixture.
    ASSERT_NO_THROW(validate(project));
    const fs::path document = folder.root / "Doc.kavri";

    ProjectDocument::write(project, document.string());

    const std::string text = readFileText(document);
    EXPECT_EQ(text, json::writeDocument(json::encode(project))) << "pretty-printed with sorted keys";
    // Checks the layout independently of the printer used for the comparison above: a top-level
    // key stands on its own line, indented by two spaces.
    EXPECT_NE(text.find("\n  \"assets\""), std::string::npos);
    EXPECT_EQ(ProjectDocument::read(document.string()), project);
}

// The writer prints the document clip by clip; what reaches the disk, or the refusal, must be what
// printing the whole encoded document gives, whatever the clips hold.
TEST(ProjectDocument, WritesTheBytesOfTheWholeEncodedDocumentOrItsRefusal) {
    // The fixture with its clips replaced by copies of its music clip under the given names.
    auto withClips = [](std::vector<std::string> names) {
        // Copies of one clip would share an identifier, so each gets a new one. Starts are taken
        // from the number of clips so far: 0, then 40, then 80, which keeps the copies apart on
        // the timeline.
        StudioProject project = validRichProject();
        std::vector<TimelineClip> clips;
        for (std::string& name : names) {
            TimelineClip clip = project.clips[2];
            clip.id = Uuid::random();
            clip.name = std::move(name);
            clip.start = 40.0 * static_cast<double>(clips.size());
            clips.push_back(std::move(clip));
        }
        project.clips = CowList<TimelineClip>(clips);
        return project;
    };
    struct Case {
        const char* why;
        StudioProject project;
        bool refused = false;
    };
    StudioProject notFinite = validRichProject();
    // Infinity has no JSON form, so this project must be refused and not written with some
    // substitute.
    notFinite.clips.mutableAt(1).volume = std::numeric_limits<double>::infinity();
    // The byte FF cannot occur in UTF-8. The asset name below ends in C3 instead, a lead byte
    // whose continuation is absent.
    StudioProject notUtf8 = withClips({"소리 \xFF", "둘째"});
    StudioProject notUtf8Asset = validRichProject();
    notUtf8Asset.assets.mutableAt(0).name = "\xC3";
    // Numbers whose shortest printed form is easy to get wrong, and integers past 32 bits.
    StudioProject oddNumbers = withClips({"첫째", "둘째", "셋째"});
    // Each pair goes into the x and y of one clip. Among them are a negative zero, whose sign must
    // survive, and 5e-324, the smallest positive double.
    const double odd[][2] = {{0.1, -0.0}, {1e-7, -1e300}, {5e-324, 123456789.125}};
    for (std::size_t i = 0; i < 3; ++i) {
        TimelineClip& clip = oddNumbers.clips.mutableAt(i);
        clip.x = odd[i][0];
        clip.y = odd[i][1];
        clip.sourceIn = 1e-7 * static_cast<double>(i);
    }
    oddNumbers.assets.mutableAt(0).width = std::int64_t(1) << 40;
    // One past the largest 32-bit value, 2147483648. The added one is 64 bits wide, so the sum is
    // formed without overflowing.
    oddNumbers.assets.mutableAt(0).height = std::numeric_limits<std::int32_t>::max() + std::int64_t(1);
    // Enough clips that they are printed in several runs, the last one short, each clip unlike
    // its neighbours so that a run printed out of order or twice shows.
    std::vector<std::string> manyNames;
    // Clips 0, 3, 6 and so on up to 36 also get a Unicode line separator, three bytes that a
    // printer must not mistake for a line break or split.
    for (int i = 0; i < 37; ++i) manyNames.push_back("클립 " + std::to_string(i) + (i % 3 ? "" : " \xE2\x80\xA8"));
    StudioProject many = withClips(manyNames);
    // The values 0, 0.1, 0.2 and so on make the clips differ in a number as well as in name.
    for (std::size_t i = 0; i < many.clips.size(); ++i) many.clips.mutableAt(i).x = 0.1 * static_cast<double>(i);
    StudioProject notFiniteLate = many;
    notFiniteLate.clips.mutableAt(33).x = std::numeric_limits<double>::quiet_NaN();
    StudioProject twoNotFinite = notFiniteLate;
    // Now clip 3 and clip 33 are both unprintable for different reasons. The refusal must be the
    // one the whole-document route gives, whichever run of clips meets its problem first.
    twoNotFinite.clips.mutableAt(3).y = -std::numeric_limits<double>::infinity();
    StudioProject notUtf8Late = many;
    // The name ends after two bytes of a three-byte character, so the text is cut short at its
    // very end.
    notUtf8Late.clips.mutableAt(20).name = "끝 \xE2\x82";
    const Case cases[] = {
        {"every record", validRichProject()},
        {"no clips", withClips({})},
        {"one clip", withClips({"하나"})},
        {"quotes, backslashes, controls and line breaks",
         withClips({"\"따옴표\" \\ 역슬래시\t탭\n줄\r\x01\x1F\x7F", "{\n  \"clips\": []\n}"})},
        {"unicode beyond the first plane", withClips({"이모지 \xF0\x9F\x8E\xAC 와 \xE2\x80\xA8 구분"})},
        {"a number that is not finite", notFinite, true},
        {"a clip name that is not UTF-8", notUtf8, true},
        {"an asset name that is not UTF-8", notUtf8Asset, true},
        {"a new empty project", StudioProject()},
        {"odd numbers", oddNumbers},
        {"many clips", many},
        {"a number that is not finite far into the clips", notFiniteLate, true},
        {"numbers that are not finite in two clips far apart", twoNotFinite, true},
        {"a clip name that is not UTF-8 far into the clips", notUtf8Late, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Today's writer: validated, version raised, the whole document encoded and printed.
        std::string expected;
        // Raising the version changes its argument, so it works on a copy; the case's own project
        // must reach the writer unraised.
        StudioProject raised = c.project;
        try {
            validate(c.project);
            raiseSchemaVersion(raised);
            expected = json::writeDocument(json::encode(raised));
        } catch (const std::exception& e) {
            // Text or refusal ends up in one string with a prefix, so a single comparison covers
            // both the outcome and the exact wording.
            expected = std::string("refused: ") + e.what();
        }
        Folder folder;
        // The file exists beforehand with known content, which shows after a refusal that the
        // writer has not touched it.
        const fs::path document = folder.file("Doc.kavri", "previous");
        std::string written;
        try {
            ProjectDocument::write(c.project, document.string());
            written = readFileText(document);
        } catch (const std::exception& e) {
            written = std::string("refused: ") + e.what();
            EXPECT_EQ(readFileText(document), "previous");
        }
        EXPECT_EQ(written, expected);
        // Searching from position 0 backwards makes this a test for the prefix. It checks the
        // reference against the table; otherwise a case that both routes wrongly refused would
        // pass unnoticed.
        EXPECT_EQ(expected.rfind("refused: ", 0) == 0, c.refused) << expected.substr(0, 200);
        if (!c.refused && written == expected) {
            // Compared with the raised copy, because the stored schema version may be higher than
            // the one in the case's project.
            EXPECT_EQ(ProjectDocument::read(document.string()), raised);
        }
    }
}

TEST(ProjectDocument, RaisesTheWrittenVersionToTheContentWithoutChangingTheCaller) {
    Folder folder;
    const fs::path document = folder.root / "Doc.kavri";
    StudioProject project;
    // A carousel needs version 2, while a new project says 1. The file must say 2 and the caller's
    // object must still say 1.
    project.carousel = CarouselDocument{};
    ProjectDocument::write(project, document.string());
    EXPECT_EQ(storedJson(document)["schemaVersion"], 2);
    EXPECT_EQ(project.schemaVersion, 1);

    // The content still needs just version 2, so keeping 4 shows that the writer takes the higher
    // of the two.
    project.schemaVersion = 4;
    ProjectDocument::write(project, document.string());
    EXPECT_EQ(storedJson(document)["schemaVersion"], 4) << "never lowered";
}

TEST(ProjectDocument, StoresMediaInsideTheManagedFolderRelativeToTheDocument) {
    Folder folder;
    const fs::path managed = folder.make("P");
    const fs::path inside = folder.file("P/Media/x.mov");
    const fs::path notYetCopied = managed / "사진" / "y.jpg";  // paths need not exist yet
    const fs::path outside = folder.file("Other/y.mov");
    // Two paths lie inside the managed folder, one lies beside it, one is the folder itself and
    // one is elsewhere. The folder itself does not count as inside and is stored as an absolute
    // path.
    const StudioProject project = projectWith(
        {mediaAt(inside), mediaAt(notYetCopied), mediaAt(outside), mediaAt(managed), mediaAt("/elsewhere/z.png")});

    struct Case {
        std::string document;
        std::vector<std::string> stored;
    };
    // The same assets are saved from two places. Relative paths start from the document's own
    // folder, not from the managed folder, so from P/Sub the file P/Media/x.mov becomes
    // ../Media/x.mov.
    const Case cases[] = {
        {"P/Doc.kavri", {"Media/x.mov", "사진/y.jpg", outside.string(), managed.string(), "/elsewhere/z.png"}},
        {"P/Sub/Doc.kavri", {"../Media/x.mov", "../사진/y.jpg", outside.string(), managed.string(), "/elsewhere/z.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const fs::path document = folder.root / c.document;
        fs::create_directories(document.parent_path());
        ProjectDocument::write(project, document.string(), managed.string());

        const Json stored = storedJson(document);
        // Relies on assets being stored in the order in which the project holds them.
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            EXPECT_EQ(stored["assets"][i]["path"], c.stored[i]);
            // The leading slash decides which rule applies; none of the expected paths is empty,
            // so looking at the first character is valid.
            const bool relative = c.stored[i].front() != '/';
            EXPECT_EQ(stored["assets"][i].contains("bookmark"), !relative) << "a relative path keeps no bookmark";
        }

        // Reading makes every path absolute again; relative-path assets come back without a bookmark.
        const StudioProject read = ProjectDocument::read(document.string());
        for (std::size_t i = 0; i < project.assets.size(); ++i) {
            EXPECT_EQ(read.assets[i].path, project.assets[i].path);
            const bool relative = c.stored[i].front() != '/';
            EXPECT_EQ(read.assets[i].bookmark, relative ? std::nullopt : std::optional<Bytes>(kBookmark));
        }
    }
}

TEST(ProjectDocument, WithoutAManagedFolderWritesEveryPathAsItIs) {
    Folder folder;
    const fs::path media = folder.file("Doc/x.mov");
    const fs::path document = folder.root / "Doc" / "Doc.kavri";
    // The media lies right beside the document, yet its path stays absolute: closeness alone is
    // not enough, the managed folder has to be given.
    ProjectDocument::write(projectWith({mediaAt(media)}), document.string());
    EXPECT_EQ(storedJson(document)["assets"][0]["path"], media.string());
}

TEST(ProjectDocument, ResolvesStoredRelativePathsAgainstTheDocumentFolder) {
    Folder folder;
    const fs::path proj = folder.make("u/P");
    folder.file("u/P/Media/clip.mov");
    MediaAsset clip = mediaAt("/placeholder/clip.mov");
    MediaAsset shared = mediaAt("/placeholder/a.wav", MediaKind::audio);
    MediaAsset gone = mediaAt("/Volumes/Gone/old.png");
    // The paths are replaced in the encoded tree, not in the assets, so that the file holds
    // relative forms together with bookmarks, a combination the writer does not produce.
    Json document = json::encode(projectWith({clip, shared, gone}));
    // The dot segment must be gone after reading, which shows that the joined path is also
    // normalised.
    document["assets"][0]["path"] = "Media/./clip.mov";
    // Climbs out of u/P into u/Shared. No such file is created, so resolving must work on the path
    // alone.
    document["assets"][1]["path"] = "../Shared/a.wav";
    const fs::path file = proj / "Doc.kavri";
    std::ofstream(file) << json::writeDocument(document);

    const StudioProject read = ProjectDocument::read(file.string());
    EXPECT_EQ(read.assets[0].path, (proj / "Media/clip.mov").string());
    EXPECT_EQ(read.assets[1].path, (folder.root / "u/Shared/a.wav").string());
    EXPECT_FALSE(read.assets[0].bookmark) << "no bookmark can be made here; the stored one is dropped";
    EXPECT_FALSE(read.assets[1].bookmark);
    EXPECT_EQ(read.assets[2].path, "/Volumes/Gone/old.png");
    EXPECT_EQ(read.assets[2].bookmark, kBookmark) << "an absolute path keeps its stored bookmark";

    // An empty path must be refused; joined to the document's folder it would name the folder
    // itself.
    document["assets"][1]["path"] = "";
    std::ofstream(file, std::ios::trunc) << json::writeDocument(document);
    EXPECT_EQ(messageOf([&] { ProjectDocument::read(file.string()); }), "미디어 경로가 비어 있습니다.");
}

TEST(ProjectDocument, RefusesOversizedMalformedAndInvalidDocuments) {
    Folder folder;
    const fs::path big = folder.root / "big.kavri";
    std::ofstream(big).close();
    // One byte over the limit is the smallest size that must be refused.
    fs::resize_file(big, ProjectDocument::kMaxBytes + 1);  // sparse: refused by its size before reading
    EXPECT_EQ(messageOf([&] { ProjectDocument::read(big.string()); }), "프로젝트 문서가 너무 큽니다.");

    StudioProject invalid;
    // The document made from this is well-formed JSON and decodes, so the refusal has to come from
    // the validation that follows reading.
    invalid.frameRate = 0;
    struct Case {
        std::string content;
        std::function<bool(const std::exception&)> expected;
        const char* why;
    };
    // Builds a predicate for one kind of decoding error. The cast is needed because errors are
    // caught by their base class, and the kind is captured by value because the returned lambda
    // outlives the parameter.
    const auto decodingError = [](JsonDecodingError::Kind kind) {
        return [kind](const std::exception& e) {
            const auto* error = dynamic_cast<const JsonDecodingError*>(&e);
            return error && error->kind() == kind;
        };
    };
    // The cases move from broken text to a well-formed but invalid project. For the depth limit,
    // the arrays alone reach kMaxDepth and the enclosing object adds the level that is too many.
    // Texts holding a NUL are built with an explicit length, since a C string would end there: the
    // longer one counts 17 bytes, NUL and brace included.
    const Case cases[] = {
        {"{\"schemaVersion\": 1, ", decodingError(JsonDecodingError::Kind::malformedJson), "cut short"},
        {std::string(100000, '[') + std::string(100000, ']'), decodingError(JsonDecodingError::Kind::tooDeep),
         "nested far too deep"},
        {"{\"deep\": " + std::string(ProjectDocument::kMaxDepth, '[') + std::string(ProjectDocument::kMaxDepth, ']') +
             ", " + minimalProjectJson().substr(1),
         decodingError(JsonDecodingError::Kind::tooDeep), "nested one level deeper than a document may go"},
        {"", decodingError(JsonDecodingError::Kind::malformedJson), "empty"},
        {minimalProjectJson() + " x", decodingError(JsonDecodingError::Kind::malformedJson), "text after the document"},
        {minimalProjectJson() + std::string(1, '\0'), decodingError(JsonDecodingError::Kind::malformedJson),
         "a NUL after the document"},
        {minimalProjectJson() + std::string("\0{\"schemaVersion\"", 17), decodingError(JsonDecodingError::Kind::malformedJson),
         "a NUL and text after the document"},
        {"\xEF\xBB\xBF" + minimalProjectJson() + std::string("\0x", 2), decodingError(JsonDecodingError::Kind::malformedJson),
         "a NUL and text after a document only nlohmann-json reads (a byte-order mark first)"},
        {"[]", decodingError(JsonDecodingError::Kind::notAnObject), "not an object"},
        {"{}", decodingError(JsonDecodingError::Kind::missingKey), "no keys"},
        {json::writeDocument(json::encode(invalid)),
         [](const std::exception& e) { return std::string(e.what()) == "프로젝트 크기 또는 프레임 속도가 잘못되었습니다."; },
         "a project that fails validation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path file = folder.file("bad.kavri", c.content);
        // A successful read records a failure without throwing, so the catch below handles just
        // the reader's own errors.
        try {
            ProjectDocument::read(file.string());
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            EXPECT_TRUE(c.expected(e)) << e.what();
        }
    }

    // A file that cannot be opened gives the system error, while a folder, which exists but is no
    // document, gives the reader's own message.
    EXPECT_THROW(ProjectDocument::read((folder.root / "missing.kavri").string()), PosixError);
    EXPECT_EQ(messageOf([&] { ProjectDocument::read(folder.root.string()); }), "문서 파일을 읽을 수 없습니다.");
}

// Integers past 32 bits are read whole, so a value that would wrap into range still reaches
// validation's own message rather than a decoding error.
TEST(ProjectDocument, IntegersBeyondThirtyTwoBitsReachValidation) {
    Folder folder;
    StudioProject project = validRichProject();
    // The canvas and the track state are filled in so that the JSON pointers below lead to
    // existing values.
    project.imageCanvas = ImageCanvas{100, 100};
    project.trackStates = CowList<TimelineTrackState>{TimelineTrackState{}};
    ASSERT_FALSE(project.clips.empty());
    const Json valid = json::encode(project);
    const std::string canvas = "프로젝트 크기 또는 프레임 속도가 잘못되었습니다.";
    struct Case { Json::json_pointer key; std::int64_t value; std::string message; };
    // Most values would look valid if cut to 32 bits: 2 to the 32nd plus 1920 would become a width
    // of 1920, and 2 to the 32nd would become track 0. The version message repeats 5000000000 in
    // full, which shows that no digits were lost on the way.
    const Case cases[] = {
        {Json::json_pointer("/schemaVersion"), 5'000'000'000, "지원하지 않는 프로젝트 버전입니다: 5000000000"},
        {Json::json_pointer("/canvasWidth"), (std::int64_t{1} << 32) + 1920, canvas},
        {Json::json_pointer("/frameRate"), (std::int64_t{1} << 32) + 30, canvas},
        {Json::json_pointer("/imageCanvas/height"), (std::int64_t{1} << 32) + 100, "이미지 캔버스 크기가 잘못되었습니다."},
        {Json::json_pointer("/trackStates/0/index"), std::int64_t{1} << 32, "클립 ID 또는 트랙 설정이 올바르지 않습니다."},
        {Json::json_pointer("/clips/0/track"), std::int64_t{1} << 32, "클립 시간 또는 트랙이 잘못되었습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.to_string());
        // Each case edits a fresh copy, so the one changed number is the sole reason for a
        // refusal.
        Json edited = valid;
        edited[c.key] = c.value;
        const fs::path file = folder.file("wide.kavri", json::writeDocument(edited));
        EXPECT_EQ(messageOf([&] { ProjectDocument::read(file.string()); }), c.message);
    }
    Json wideMedia = valid;
    wideMedia["assets"][0]["width"] = std::int64_t{1} << 40;
    const fs::path file = folder.file("wide.kavri", json::writeDocument(wideMedia));
    EXPECT_EQ(ProjectDocument::read(file.string()).assets[0].width, std::int64_t{1} << 40) << "media sizes are kept whole";
}

TEST(ProjectDocument, AFailedWriteLeavesTheExistingDocumentAsItWas) {
    Folder folder;
    const fs::path document = folder.file("Doc.kavri", "previous");
    // This refusal comes from validation, before any text is printed.
    StudioProject invalid;
    invalid.canvasWidth = 0;
    EXPECT_EQ(messageOf([&] { ProjectDocument::write(invalid, document.string()); }),
              "프로젝트 크기 또는 프레임 속도가 잘못되었습니다.");
    EXPECT_EQ(readFileText(document), "previous");

    // The project passes validation and fails when its text is produced, a later stage at which
    // the old document must still be intact.
    const StudioProject unwritable = projectWith({mediaAt(folder.root / "clip \xFF.jpg")});
    EXPECT_EQ(messageOf([&] { ProjectDocument::write(unwritable, document.string()); }), kInvalidTextMessage)
        << "a name that is not UTF-8 is refused with the writer's own message";
    EXPECT_EQ(readFileText(document), "previous");

    // The writer does not create the folder it is asked to write into, and the check below makes
    // sure that no trace of one is left.
    EXPECT_THROW(ProjectDocument::write(StudioProject(), (folder.root / "no-folder" / "Doc.kavri").string()),
                 PosixError);
    EXPECT_FALSE(fs::exists(folder.root / "no-folder"));
}

TEST(ProjectDocument, RefusesToSaveOverAProjectsMedia) {
    Folder folder;
    // Three files that a save must not overwrite: media used in place, a managed copy, and the
    // source of that copy.
    const fs::path picture = folder.file("media/picture.jpg", "picture");
    const fs::path copied = folder.file("P/사진/copy.jpg", "copy");
    const fs::path source = folder.file("card/A001.jpg", "source");
    fs::create_symlink(folder.root / "media", folder.root / "linked-media");
    fs::create_symlink(picture, folder.root / "picture-link.jpg");
    // A hard link has a path of its own with no link to resolve, so comparing paths cannot reveal
    // it; the two names must be recognised as the same file.
    fs::create_hard_link(picture, folder.root / "picture-hard.jpg");
    MediaAsset copy = mediaAt(copied);
    // Ties the copy to its source, which makes the source's location forbidden as well, although
    // no asset is read from there.
    copy.originalPath = source.string();
    const StudioProject project = projectWith({mediaAt(picture), copy});

    const std::string refusal = "원본 미디어와 같은 위치에는 저장할 수 없습니다. 다른 파일명을 선택해 주세요.";
    struct Case {
        fs::path destination;
        std::string message;
        const char* why;
    };
    // An empty message marks a destination that must be accepted. In the second case the folder
    // sub does not exist, so the system could not follow that path; it matches the picture once
    // its dot segments are removed as text.
    const Case cases[] = {
        {picture, refusal, "the same path"},
        {folder.root / "media/./sub/../picture.jpg", refusal, "the same path spelled differently"},
        {folder.root / "linked-media/picture.jpg", refusal, "through a linked folder"},
        {folder.root / "picture-link.jpg", refusal, "a link to the picture"},
        {folder.root / "picture-hard.jpg", refusal, "a hard link to the picture"},
        {source, refusal, "where a copied file came from"},
        {copied, refusal, "the copy itself"},
        {folder.root / "media/picture.kavri", "", "a new name beside the picture"},
        {folder.root / "Doc.kavri", "", "a new document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The separate check and the write itself must agree, so a caller may ask first and will
        // get the same answer when saving.
        EXPECT_EQ(messageOf([&] { ProjectDocument::checkSaveDestination(c.destination.string(), project); }), c.message);
        EXPECT_EQ(messageOf([&] { ProjectDocument::write(project, c.destination.string()); }), c.message);
    }
    // Equal messages would not show damage done before a refusal, so the contents are compared
    // too.
    EXPECT_EQ(readFileText(picture), "picture");
    EXPECT_EQ(readFileText(source), "source");
    EXPECT_EQ(readFileText(copied), "copy");

    // A relative originalPath names no place and is not compared.
    MediaAsset relativeOrigin = mediaAt(folder.root / "z.jpg");
    relativeOrigin.originalPath = "Doc.kavri";
    // The destination is exactly where the relative path would lead from the current folder, so a
    // comparison that resolved it would refuse. Just the check is called, which leaves the current
    // folder without a new file.
    EXPECT_NO_THROW(ProjectDocument::checkSaveDestination((fs::current_path() / "Doc.kavri").string(),
                                                          projectWith({relativeOrigin})));
}

TEST(ProjectDocument, MediaIsReachedThroughItsPath) {
    MediaAsset asset = mediaAt("/media/clip.mov");
    EXPECT_EQ(resolvedURL(asset), "/media/clip.mov");
    // Without its bookmark the asset gives the same result, so the path alone decides.
    asset.bookmark.reset();
    EXPECT_EQ(resolvedURL(asset), "/media/clip.mov");
}

}  // namespace
}  // namespace kavri

namespace kavri {
namespace {

// What reading a text as a project gives: its tree and record, or the refusal's words and place.
struct ReadOutcome {
    // Filled once the text has parsed, even if decoding then fails. The project is filled when
    // both steps succeed, and the refusal stays empty in that case, so comparing two outcomes also
    // compares how far each route came.
    std::optional<Json> tree;
    std::optional<StudioProject> project;
    std::string refusal;
    std::string path;
};

// `outcome` with what `decode` gives for it: the project, or the refusal's words and place.
template <class Decode>
ReadOutcome decodedProject(ReadOutcome outcome, Decode decode) {
    try {
        // The decoder receives the outcome itself, because one route decodes from the tree stored
        // in it and the other ignores it and uses the text.
        outcome.project = decode(outcome);
    } catch (const JsonDecodingError& e) {
        // A decoding error is handled apart from the more general one because it also carries the
        // place in the document.
        outcome.refusal = e.what();
        outcome.path = e.path();
    } catch (const StudioError& e) {
        outcome.refusal = e.what();
    }
    return outcome;
}

// The reader's way: the project decoded in place from simdjson's parse (json::parse's tree where
// simdjson refuses the text), beside the tree json::parse gives the other documents.
ReadOutcome readByTheReader(std::string_view text) {
    ReadOutcome outcome;
    try {
        // A text that fails here returns at once with no tree and no path, just like the early
        // return of the other route, so the two stay comparable.
        outcome.tree = json::parse(text, ProjectDocument::kMaxDepth);
    } catch (const JsonDecodingError& e) {
        outcome.refusal = e.what();
        return outcome;
    }
    return decodedProject(std::move(outcome), [text](const ReadOutcome&) { return decodeProjectDocumentText(text); });
}

// nlohmann-json's parser alone, then the same decoding. Its lexer takes a NUL byte for the end of
// the text, where a JSON parser finds a byte that no JSON text holds: such a text is malformed.
ReadOutcome readByNlohmannJson(std::string_view text) {
    ReadOutcome outcome;
    // With exceptions turned off the parser marks a failed result as discarded, which the next
    // line must check before the tree is used.
    Json tree = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (tree.is_discarded() || text.find('\0') != std::string_view::npos) {
        // The wording is taken from the error class itself, so it matches the reader's refusal
        // without repeating the message here.
        outcome.refusal = JsonDecodingError(JsonDecodingError::Kind::malformedJson, "").what();
        return outcome;
    }
    outcome.tree = std::move(tree);
    return decodedProject(std::move(outcome),
                          [](const ReadOutcome& read) { return json::decode<StudioProject>(*read.tree); });
}

void expectSameReading(std::string_view text) {
    const ReadOutcome reader = readByTheReader(text);
    // The reference parse is given no depth limit and so has no refusal to match. The limit itself
    // is covered by the test for refused documents.
    if (reader.refusal == JsonDecodingError(JsonDecodingError::Kind::tooDeep, "").what()) return;  // refused before parsing
    const ReadOutcome reference = readByNlohmannJson(text);
    // An assertion that ends the function: past this point both trees are present or both absent,
    // so the reference tree can be dereferenced safely under the condition below.
    ASSERT_EQ(reader.tree.has_value(), reference.tree.has_value()) << reader.refusal << " / " << reference.refusal;
    if (reader.tree) {
        EXPECT_EQ(*reader.tree, *reference.tree);
        // Tree equality treats 1 and 1.0, or 0.0 and -0.0, as equal. Their printed forms differ,
        // so comparing these also catches a number read as another type or with its sign lost.
        EXPECT_EQ(reader.tree->dump(), reference.tree->dump());
    }
    EXPECT_EQ(reader.project, reference.project);
    EXPECT_EQ(reader.refusal, reference.refusal);
    EXPECT_EQ(reader.path, reference.path);
}

// `levels` objects, each the only value of the one before.
std::string nestedObjects(int levels) {
    // Two levels give {"a": {"a": 1}}: the openings are written first, then the innermost number,
    // then as many closing braces.
    std::string text;
    for (int i = 0; i < levels; ++i) text += "{\"a\": ";
    text += "1";
    return text + std::string(static_cast<std::size_t>(levels), '}');
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ProjectDocument, ReadsEveryCorpusInputAndGeneratedDocumentAsNlohmannJsonAloneReadsIt) {
    std::size_t inputs = 0;
    // The corpus folder holds one subfolder per corpus, and files of any origin are used here,
    // since a text that is no project must be refused alike by both routes.
    for (const auto& corpus : fs::directory_iterator(fs::path(KAVRI_SOURCE_DIR) / "fuzz" / "corpus"))
        for (const auto& input : fs::directory_iterator(corpus.path())) {
            SCOPED_TRACE(input.path().string());
            expectSameReading(fileText(input.path()));
            ++inputs;
        }
    // Kept before the written cases are added, so that the check at the end counts files from the
    // corpora alone.
    const std::size_t corpusInputs = inputs;

    const std::string rich = json::writeDocument(json::encode(makeRichProject()));
    const std::string many = json::writeDocument(json::encode(testing::generatedTimelineProject(300)));
    struct Case {
        std::string text;
        const char* why;
    };
    // Changes the first occurrence and nothing else. If the fragment is not found the test fails,
    // since the case would otherwise run on an unchanged document and prove nothing.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << "the document holds " << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Most cases damage one spot of a good document, often deep inside a clip, so that the path of
    // the refusal is compared too. The integer past 64 bits is 2 to the 64th, one more than the
    // largest unsigned value. In the last two cases the root object and 63 levels within it make
    // 64, which must still be read.
    const Case cases[] = {
        {rich, "a rich project"},
        {many, "300 clips with keyframes, masks and effects"},
        {minimalProjectJson(), "the smallest project"},
        {json::writeCompact(json::encode(makeThreeClipProject())), "compact"},
        {"\xEF\xBB\xBF" + minimalProjectJson(), "a byte-order mark, which only nlohmann-json reads"},
        {replaced(many, "\"track\": 1", "\"track\": 18446744073709551616"), "an integer past 64 bits"},
        {replaced(many, "\"track\": 0", "\"track\": -0"), "minus zero"},
        {replaced(many, "\"duration\": 2", "\"duration\": \"2\""), "a clip's duration as text"},
        {replaced(rich, "\"name\"", "\"name\": 1, \"name\""), "a key given twice"},
        {replaced(many, "\"track\": 1", "\"track\": 1.5"), "a fractional track"},
        {replaced(many, "\"clips\"", "\"clipz\""), "no clips"},
        {replaced(rich, "\"name\": \"", "\"name\": \"\\ud800"), "a lone surrogate"},
        {many.substr(0, many.size() / 2), "cut in the middle"},
        {many + "\n\n", "trailing white space"},
        {many + "x", "trailing text"},
        {std::string("{}\0", 3), "a NUL after the object"},
        {"", "nothing"},
        {"[1e400]", "a number too large for a double"},
        {replaced(many, "\"x1\": 0.42", "\"x1\": null"), "a keyframe's curve value null"},
        {replaced(many, "\"tool\": \"brush\"", "\"tool\": \"pen\""), "an unknown mask tool"},
        {replaced(many, "\"feather\": 0.1", "\"feather\": 0.1, \"feather\": true"), "a mask's key given twice, the last wrong"},
        {replaced(many, "\"hardness\"", "\"hardnesz\""), "a mask component without its hardness"},
        {replaced(many, "\"keyframes\": [", "\"keyframes\": [7, "), "a keyframe that is a number"},
        {replaced(many, "\"mixer\": [", "\"mixer\": {}, \"mixer!\": ["), "colour mixer bands as an object"},
        {replaced(many, "\"id\": \"", "\"id\": \"X"), "a malformed identifier"},
        {replaced(many, "\"width\": 3840", "\"width\": 3840.0"), "a whole width written with a fraction"},
        {replaced(many, "\"width\": 3840", "\"width\": -3840"), "a negative width"},
        {replaced(many, "\"showsMatte\": false", "\"showsMatte\": 0"), "a chroma key's matte switch as a number"},
        {replaced(minimalProjectJson(), "{", "{\"deep\": " + std::string(63, '[') + std::string(63, ']') + ", "),
         "arrays nested to the deepest a document may go"},
        {replaced(minimalProjectJson(), "{", "{\"deep\": " + nestedObjects(63) + ", "),
         "objects nested to the deepest a document may go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        expectSameReading(c.text);
        ++inputs;
    }
    // An empty corpus folder would let the loop above pass without comparing anything.
    EXPECT_GT(corpusInputs, 100u) << "the corpora were found";
    std::printf("inputs read both ways: %zu (%zu from the fuzz corpora)\n", inputs, corpusInputs);
}

}  // namespace
}  // namespace kavri

namespace kavri {
namespace {

using testing::printedDirectly;
using testing::printedFromTheTree;

// The two texts equal; otherwise where they first differ, with a little of each around it (a
// whole 20 MB document in a failure message would be of no use).
void expectSameText(const std::string& printed, const std::string& expected) {
    if (printed == expected) return;
    // The search is limited to the shorter length so that it cannot run past the end of the other
    // text. If one text is the beginning of the other, the result is the shorter length, where the
    // longer one goes on.
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(printed.begin(), printed.begin() + static_cast<std::ptrdiff_t>(std::min(printed.size(), expected.size())),
                      expected.begin())
            .first -
        printed.begin());
    // Starts up to 120 bytes before the difference: a mismatch at byte 500 shows bytes 380 to 619.
    // Near the start the subtraction would wrap around, since the type is unsigned, so 0 is used
    // there.
    const std::size_t from = at < 120 ? 0 : at - 120;
    ADD_FAILURE() << "the texts differ at byte " << at << " of " << printed.size() << " / " << expected.size()
                  << "\nprinted:  ..." << printed.substr(from, 240) << "\nexpected: ..." << expected.substr(from, 240);
}

// Whether `text` decodes as a T; if so, the T is printed both ways and compared.
template <class T>
bool printsAsTheTreeWhenItDecodes(const std::string& text) {
    std::optional<T> value;
    try {
        // Decoding is the one step inside the try. A text that is no T is an ordinary result here,
        // while an exception from the printing below must not be mistaken for one.
        value = json::decodeText<T>(text, ProjectDocument::kMaxDepth);
    } catch (const StudioError&) {
        return false;
    }
    expectSameText(printedDirectly(*value), printedFromTheTree(*value));
    return true;
}

// Calls `f(into, from)` for every optional field of the three records whose fields make most of
// a document, so that a case can fill them all or clear them all.
template <class F>
void forEachOptional(TimelineClip& into, const TimelineClip& from, F f) {
    // The callback has to be generic because the fields have different types. An optional added to
    // the record must be added to this list as well, or the cases with everything present and
    // everything absent will pass it by.
    f(into.isAdjustmentLayer, from.isAdjustmentLayer);
    f(into.playbackRate, from.playbackRate);
    f(into.preservesAudioPitch, from.preservesAudioPitch);
    f(into.maskTimeOffset, from.maskTimeOffset);
    f(into.quickMotion, from.quickMotion);
    f(into.effects, from.effects);
    f(into.masks, from.masks);
    f(into.audioEffects, from.audioEffects);
    f(into.audioAutomation, from.audioAutomation);
    f(into.audioProcessingRange, from.audioProcessingRange);
    f(into.layerTracking, from.layerTracking);
    f(into.multicam, from.multicam);
    f(into.caption, from.caption);
    f(into.isTitle, from.isTitle);
    f(into.colorGraph, from.colorGraph);
    f(into.mediaRole, from.mediaRole);
    f(into.linkID, from.linkID);
    f(into.isEnabled, from.isEnabled);
    f(into.labelColor, from.labelColor);
}
template <class F>
void forEachOptional(MediaAsset& into, const MediaAsset& from, F f) {
    // The same walk for an asset; the overload is chosen by the type of the record passed in.
    f(into.originalPath, from.originalPath);
    f(into.bookmark, from.bookmark);
    f(into.hasAudio, from.hasAudio);
    f(into.binID, from.binID);
    f(into.purpose, from.purpose);
    f(into.culling, from.culling);
}
template <class F>
void forEachOptional(StudioProject& into, const StudioProject& from, F f) {
    // The project's own optionals. Those of its clips and assets are handled by the overloads
    // above.
    f(into.colorSettings, from.colorSettings);
    f(into.mediaBins, from.mediaBins);
    f(into.trackStates, from.trackStates);
    f(into.imageCanvas, from.imageCanvas);
    f(into.carousel, from.carousel);
}

// The rich fixture with every optional field of its project, first asset and first clip taken
// from whichever record of the fixture has it (present), or with all of them cleared (absent).
StudioProject withOptionals(bool present) {
    StudioProject project = makeRichProject();
    // A value that is already there is kept, so when several records offer one the first of them
    // wins.
    const auto fill = [](auto& into, const auto& from) {
        if (!into && from) into = from;
    };
    const auto clear = [](auto& into, const auto&) { into.reset(); };
    TimelineClip& clip = project.clips.mutableAt(0);
    MediaAsset& asset = project.assets.mutableAt(0);
    if (present) {
        // Goes through the clips of a fresh fixture, each filling whatever the first clip still
        // lacks. The result need not be a valid clip, since it is printed and not saved.
        for (const TimelineClip& other : makeRichProject().clips) forEachOptional(clip, other, fill);
        for (const MediaAsset& other : makeRichProject().assets) forEachOptional(asset, other, fill);
        forEachOptional(project, validRichProject(), fill);
        // This optional sits one level down, inside the adjustments, where the walk over the
        // clip's own fields does not reach it.
        clip.adjustments.advancedColor = AdvancedColorSettings{};
    } else {
        // The record is passed as its own source because clearing ignores the second argument.
        forEachOptional(clip, clip, clear);
        forEachOptional(asset, asset, clear);
        forEachOptional(project, project, clear);
        clip.adjustments.advancedColor.reset();
    }
    return project;
}

TEST(ProjectDocument, PrintsEveryCorpusProjectAndGeneratedProjectAsItsWholeTreePrints) {
    std::size_t inputs = 0;
    std::size_t corpusProjects = 0;
    std::size_t corpusRecords = 0;
    for (const auto& corpus : fs::directory_iterator(fs::path(KAVRI_SOURCE_DIR) / "fuzz" / "corpus"))
        for (const auto& input : fs::directory_iterator(corpus.path())) {
            SCOPED_TRACE(input.path().string());
            // Read as a project, and as each record printed directly that the other documents hold.
            const std::string text = fileText(input.path());
            // The result counts as 0 or 1, so the sum is the number of texts that were projects.
            // The same text is then tried as the other record types, and one text may count for
            // several of them.
            corpusProjects += printsAsTheTreeWhenItDecodes<StudioProject>(text);
            corpusRecords += printsAsTheTreeWhenItDecodes<TimelineClip>(text) +
                             printsAsTheTreeWhenItDecodes<std::vector<TimelineClip>>(text) +
                             printsAsTheTreeWhenItDecodes<MediaAsset>(text) + printsAsTheTreeWhenItDecodes<EditorEffect>(text) +
                             printsAsTheTreeWhenItDecodes<std::vector<EditorEffect>>(text) +
                             printsAsTheTreeWhenItDecodes<LayerMask>(text) + printsAsTheTreeWhenItDecodes<Adjustments>(text) +
                             printsAsTheTreeWhenItDecodes<AdvancedColorSettings>(text) +
                             printsAsTheTreeWhenItDecodes<std::vector<MotionKeyframe>>(text);
        }
    inputs += corpusProjects + corpusRecords;

    // Puts one awkward name into the project, an asset's name and path, a clip and a mask, since
    // each is printed at a different place. A clip without masks, or with an empty list, is left
    // without that last one.
    auto named = [](StudioProject project, const std::string& name) {
        project.name = name;
        project.assets.mutableAt(0).name = name;
        project.assets.mutableAt(0).path = "/media/" + name;
        TimelineClip& clip = project.clips.mutableAt(0);
        clip.name = name;
        if (clip.masks && !clip.masks->empty()) clip.masks->mutableAt(0).name = Text(name);
        return project;
    };
    StudioProject oddNumbers = testing::generatedTimelineProject(40);
    // The last literal is 2 to the 53rd plus 1, which a double cannot hold; it is stored as
    // 9007199254740992, and both printers must show the same digits for it.
    const double odd[] = {0.1, -0.0, 1e-7, -1e300, 5e-324, 123456789.125, 1e21, 1.0 / 3.0, 9007199254740993.0};
    for (std::size_t i = 0; i < oddNumbers.clips.size(); ++i) {
        TimelineClip& clip = oddNumbers.clips.mutableAt(i);
        clip.x = odd[i % std::size(odd)];
        // Shifted by three places so that a clip's two numbers differ: clip 0 gets 0.1 for x and
        // -1e300 for this scale.
        clip.keyframes[1].scale = odd[(i + 3) % std::size(odd)];
        // Odd clips get the smallest 64-bit integer and even ones the largest, the widest numbers
        // a track can hold, with and without a sign.
        clip.track = i % 2 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    StudioProject notFinite = testing::generatedTimelineProject(40);
    // Placed in the third keyframe of clip 37 out of 40, so much of the text has been produced
    // before the problem is met.
    notFinite.clips.mutableAt(37).keyframes[2].x = std::numeric_limits<double>::quiet_NaN();
    StudioProject notUtf8 = testing::generatedTimelineProject(40);
    // These three bytes spell the surrogate D800 in the pattern of UTF-8, which does not allow
    // surrogates, so the bytes look well-formed but the text is not.
    notUtf8.clips.mutableAt(35).masks->mutableAt(0).components[1].label = Text("\xED\xA0\x80");
    StudioProject emptyLists = makeRichProject();
    for (std::size_t i = 0; i < emptyLists.clips.size(); ++i) {
        TimelineClip& clip = emptyLists.clips.mutableAt(i);
        clip.keyframes.clear();
        // An optional list that was present stays present but becomes empty. That is printed as an
        // empty list, unlike an absent one, whose key is left out.
        if (clip.effects) clip.effects = CowList<EditorEffect>();
        if (clip.masks) clip.masks = CowList<LayerMask>();
    }
    emptyLists.layers = {};
    struct Case {
        StudioProject project;
        const char* why;
    };
    // Covers size, presence of fields, unusual numbers and text, and two projects that cannot be
    // printed. The name with a NUL is given its length of 9 bytes, three of them for the Korean
    // syllable, because a C string would stop at the NUL.
    const Case cases[] = {
        {testing::generatedTimelineProject(), "2,000 clips with keyframes, masks, effects and colour settings"},
        {testing::generatedTimelineProject(1), "one generated clip"},
        {makeRichProject(), "the rich fixture"},
        {validRichProject(), "the rich fixture made valid"},
        {withOptionals(true), "every optional field present"},
        {withOptionals(false), "every optional field absent"},
        {StudioProject(), "a new empty project"},
        {emptyLists, "empty lists"},
        {oddNumbers, "odd numbers"},
        {named(makeRichProject(), "\"따옴표\" \\ 탭\t줄\n\r\x01\x1F\x7F \xE2\x80\xA8 \xF0\x9F\x8E\xAC"), "controls and non-ASCII in names"},
        {named(testing::generatedTimelineProject(3), std::string("NUL \0 안", 9)), "a NUL in names"},
        {notFinite, "a number that is not finite deep in a late clip"},
        {notUtf8, "a surrogate in the label of a late clip's mask shape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The two projects that cannot be printed take the same path as the others, so both routes
        // must agree on those as well.
        expectSameText(printedDirectly(c.project), printedFromTheTree(c.project));
        ++inputs;
    }
    // Guards against corpora in which hardly any text decodes as a project, when the loop would
    // have compared next to nothing.
    EXPECT_GT(corpusProjects, 10u) << "the corpora were found";
    std::printf("values printed both ways: %zu (from the fuzz corpora %zu projects and %zu other records)\n", inputs,
                corpusProjects, corpusRecords);
}

}  // namespace
}  // namespace kavri
