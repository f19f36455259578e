/*
 * Tests the bridge that trades jobs and answers with an editing plug-in through JSON files, along
 * with the choices it saves. Saved choices are checked by opening a second bridge over the same
 * defaults, which sees what was stored and not what the first one holds in memory. The exchange
 * tests write a job folder, spoil one field and read it through readJob or readResult.
 * studioErrorText gives "(no error)" when nothing is thrown, so accepted and refused cases fit in
 * one table.
 */
#include "Modules/MogrtBridge.hpp"

#include <gtest/gtest.h>

#include "Modules/MogrtFixtures.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri::test {
namespace {

using testing::studioErrorText;

// Counts units and not bytes: 4,096 times "가" is 12,288 bytes of UTF-8. The limits on text below
// depend on that difference.
std::string repeated(const std::string& unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

TEST(MogrtBridgeConfiguration, LoadsTheSavedChoicesAndTreatsAnythingElseAsEmpty) {
    struct Case { const char* what; std::optional<Json> stored; };
    // One faulty reference is enough to make the whole configuration empty; the loader does not
    // keep the readable parts.
    for (const Case& c : {Case{"nothing saved", std::nullopt}, Case{"no templates key", Json{{"selectedTemplate", Uuid::random().toString()}}},
                          Case{"another shape", Json::array({1, 2})},
                          Case{"a reference without its bookmark",
                               Json{{"templates", Json::array({Json{{"id", Uuid::random().toString()}, {"path", "/a.mogrt"}}})}}}}) {
        SCOPED_TRACE(c.what);
        MemoryUserDefaults defaults;
        if (c.stored) defaults.setValue(MogrtBridge::kConfigurationKey, *c.stored);
        MogrtBridge bridge(defaults);
        EXPECT_EQ(*bridge.configuration, MogrtBridgeConfiguration{});
        EXPECT_EQ(*bridge.status, "Premiere 플러그인 연결 대기");
        EXPECT_FALSE(*bridge.isBusy);
        // Loading leaves unreadable data as it was, so merely opening the bridge does not destroy
        // what is stored. With nothing saved, both sides are empty.
        EXPECT_EQ(defaults.value(MogrtBridge::kConfigurationKey), c.stored) << "nothing is written back";
    }

    MemoryUserDefaults defaults;
    MogrtBridge bridge(defaults);
    MogrtBridgeConfiguration chosen;
    chosen.templates = {MogrtFileReference::make("/templates/제목.mogrt")};
    chosen.selectedTemplate = chosen.templates.front().id;
    // make tidies the path as text, turning this one into "/exchange/jobs". The test creates none
    // of these places, so a reference can be made before its file exists.
    chosen.exchangeFolder = MogrtFileReference::make("/exchange/./jobs/../jobs");
    bridge.configuration = chosen;
    // Assigning the configuration changes it in memory; save is what writes it to the defaults.
    bridge.save();
    // The key is spelled out here instead of taken from kConfigurationKey. If the constant
    // changed, choices already saved would no longer be found, and this line would fail.
    const Json stored = *defaults.value("KAVRI.MOGRT.configuration.v1");
    EXPECT_TRUE(stored.contains("selectedTemplate"));
    EXPECT_FALSE(stored.contains("preset")) << "absent choices stay absent";
    EXPECT_FALSE(stored.contains("lastJobFolder"));
    EXPECT_EQ(stored["exchangeFolder"]["path"], "/exchange/jobs");
    EXPECT_EQ(MogrtBridge(defaults).configuration.value(), chosen);
}

TEST(MogrtBridgeConfiguration, AReferenceResolvesOnlyWhileItsPlaceExists) {
    testing::TemporaryFolder folder;
    const auto file = folder.write("a.epr", "preset");
    MogrtFileReference reference = MogrtFileReference::make(file);
    EXPECT_EQ(reference.resolve(), file);
    EXPECT_EQ(reference.displayName(), "a.epr");
    // The same reference resolved a moment ago, so resolve has to look at the disk on each call
    // and cannot rely on an earlier success.
    std::filesystem::remove(file);
    EXPECT_EQ(studioErrorText([&] { reference.resolve(); }), "선택한 파일이 이동되었거나 없습니다. 다시 선택하세요.");
    // A bookmark that holds a relative path gives the same message as a file that is gone.
    reference.bookmark = Bytes(std::string_view("relative/a.epr"));
    EXPECT_EQ(studioErrorText([&] { reference.resolve(); }), "선택한 파일이 이동되었거나 없습니다. 다시 선택하세요.");
}

TEST(MogrtBridgeExchangeFiles, ReadsFilesUpToTheLimitAndNothingEmpty) {
    testing::TemporaryFolder folder;
    struct Case { std::size_t bytes; const char* message; };
    // The limit itself is allowed: 65,536 bytes pass and 65,537 do not. The content is nothing but
    // spaces, which is not valid JSON, so readBridgeJSON checks the size and leaves parsing to its
    // callers.
    for (const Case& c : {Case{65'536, "(no error)"}, Case{65'537, "브리지 JSON 파일의 크기가 올바르지 않습니다."},
                          Case{0, "브리지 JSON 파일의 크기가 올바르지 않습니다."}}) {
        SCOPED_TRACE(c.bytes);
        const auto file = folder.write("job.json", std::string(c.bytes, ' '));
        EXPECT_EQ(studioErrorText([&] { MogrtBridge::readBridgeJSON(file, MogrtBridge::kExchangeFileLimit); }), c.message);
    }
    std::filesystem::create_directory(folder / "folder.json");
    // A folder gets a message meant for the user, while a missing path is reported as a
    // PosixError.
    EXPECT_EQ(studioErrorText([&] { MogrtBridge::readBridgeJSON(folder / "folder.json", 65'536); }), "문서 파일을 읽을 수 없습니다.");
    EXPECT_THROW(MogrtBridge::readBridgeJSON(folder / "missing.json", 65'536), PosixError);
}

TEST(MogrtBridgeExchangeFiles, ChecksEveryFieldOfTheJob) {
    testing::TemporaryFolder exchange;
    const std::string invalid = "MOGRT 작업 정보가 올바르지 않습니다.";
    struct Case { const char* what; std::function<void(MogrtBridgeJob&)> change; std::string message; };
    // Text is limited by characters as a reader sees them. "e" with a combining accent is two code
    // points and three bytes but counts as one, so 4,096 of them pass at 12,288 bytes. The name
    // with a NUL is built with its length of 9, because a plain literal would end after the "a".
    // Numbers are tried on both sides of their upper limits: width 16,384 and 16,385, rate 120 and
    // 121.
    const std::vector<Case> cases = {
        {"as written", [](MogrtBridgeJob&) {}, "(no error)"},
        {"4,096 characters", [](MogrtBridgeJob& j) { j.name = std::string(4'096, 'a'); }, "(no error)"},
        {"4,097 characters", [](MogrtBridgeJob& j) { j.name = std::string(4'097, 'a'); }, invalid},
        {"4,096 Hangul syllables", [](MogrtBridgeJob& j) { j.originalPresetPath = repeated("가", 4'096); }, "(no error)"},
        {"4,096 letters with marks", [](MogrtBridgeJob& j) { j.templateName = repeated("e\xCC\x81", 4'096); }, "(no error)"},
        {"NUL in the template name", [](MogrtBridgeJob& j) { j.templateName = std::string("a\0b.mogrt", 9); }, invalid},
        {"width 16,384", [](MogrtBridgeJob& j) { j.width = 16'384; }, "(no error)"},
        {"width 16,385", [](MogrtBridgeJob& j) { j.width = 16'385; }, invalid},
        {"height 0", [](MogrtBridgeJob& j) { j.height = 0; }, invalid},
        {"rate 0", [](MogrtBridgeJob& j) { j.frameRate = 0; }, invalid},
        {"rate 120", [](MogrtBridgeJob& j) { j.frameRate = 120; }, "(no error)"},
        {"rate 121", [](MogrtBridgeJob& j) { j.frameRate = 121; }, invalid},
        {"version 2", [](MogrtBridgeJob& j) { j.version = 2; }, invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new valid job, so one changed field is the only departure from
        // it.
        MogrtBridgeJob job = sampleJob(Uuid::random());
        c.change(job);
        const auto folder = writeJobFolder(exchange.path(), job);
        // The inner comparison runs only when readJob returns, so accepted cases also check that
        // the fields survive writing and reading. For refused cases the exception skips it and its
        // message is compared.
        EXPECT_EQ(studioErrorText([&] { EXPECT_EQ(MogrtBridge::readJob(folder), job); }), c.message);
    }

    const auto folder = exchange / "broken";
    std::filesystem::create_directory(folder);
    Json job = json::encode(sampleJob(Uuid::random()));
    // Three ways to fail before the fields are checked: text that is not JSON, an object without
    // the required fields, and an ID that cannot be read. They lead to the same message as a value
    // out of range.
    for (const std::string& text : {std::string("{"), Json{{"version", 1}}.dump(), [&] {
             Json j = job;
             j["id"] = "not a uuid";
             return j.dump();
         }()}) {
        SCOPED_TRACE(text);
        writeText(folder / "job.json", text);
        EXPECT_EQ(studioErrorText([&] { MogrtBridge::readJob(folder); }), invalid) << "the decoder's English stays in the log";
    }
    // The lambda above changed a copy, so `job` is still valid and the extra key is its only
    // difference.
    job["unknown"] = true;
    writeText(folder / "job.json", job.dump());
    EXPECT_EQ(studioErrorText([&] { MogrtBridge::readJob(folder); }), "(no error)") << "unknown keys are ignored";
}

TEST(MogrtBridgeExchangeFiles, AcceptsOnlyAnAnswerToTheFoldersOwnJob) {
    testing::TemporaryFolder exchange;
    const MogrtBridgeJob job = sampleJob(Uuid::random());
    const std::string refused = "다른 작업 또는 지원하지 않는 브리지 응답입니다.";
    // The ID is matched as a value and not as text, so a plug-in may write it in lower case. The
    // cast matters because std::tolower is undefined for negative char values.
    std::string lowerID = job.id.toString();
    for (char& ch : lowerID) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    struct Case { const char* what; std::function<void(Json&)> change; std::string message; };
    // An answer must name both the job and the project of the folder it lies in. States are
    // matched exactly, so "Exported" is refused although "exported" is valid. A null movie is
    // treated like an absent one. The message limit counts characters: 4,000 Hangul syllables pass
    // although they take 12,000 bytes.
    const std::vector<Case> cases = {
        {"exported with a movie", [](Json& r) { r["outputFile"] = "render-final.mov"; }, "(no error)"},
        {"error without a movie", [](Json& r) { r["state"] = "error"; }, "(no error)"},
        {"movie null", [](Json& r) { r["outputFile"] = nullptr; }, "(no error)"},
        {"job id in lower case", [&](Json& r) { r["jobID"] = lowerID; }, "(no error)"},
        {"4,000 characters", [](Json& r) { r["message"] = repeated("렌", 4'000); }, "(no error)"},
        {"4,001 characters", [](Json& r) { r["message"] = repeated("렌", 4'001); }, refused},
        {"state in capitals", [](Json& r) { r["state"] = "Exported"; }, refused},
        {"unknown state", [](Json& r) { r["state"] = "done"; }, refused},
        {"another job", [](Json& r) { r["jobID"] = Uuid::random().toString(); }, refused},
        {"another project", [](Json& r) { r["projectID"] = Uuid::random().toString(); }, refused},
        {"version 2", [](Json& r) { r["version"] = 2; }, refused},
        {"no message", [](Json& r) { r.erase("message"); }, refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer is built anew for each case, so changes do not add up from one case to the
        // next.
        Json result = resultJson(job, "exported", "렌더 완료");
        c.change(result);
        const auto folder = writeJobFolder(exchange.path(), job, result);
        EXPECT_EQ(studioErrorText([&] { MogrtBridge::readResult(folder); }), c.message);
    }
    const auto folder = writeJobFolder(exchange.path(), job, resultJson(job, "ready", "Premiere 연결됨"));
    const MogrtBridgeResult result = MogrtBridge::readResult(folder);
    EXPECT_EQ(result.message, "Premiere 연결됨");
    EXPECT_EQ(result.outputFile, std::nullopt);

    // readResult compares the answer with job.json in the same folder. Without that file it fails
    // with a PosixError, and not with the message for a foreign answer.
    std::filesystem::remove(folder / "job.json");
    EXPECT_THROW(MogrtBridge::readResult(folder), PosixError) << "the answer is read only beside its job";
}

TEST(MogrtBridgeTemplates, AddsEachMogrtFileOnceAndSelectsTheLastOneAdded) {
    testing::TemporaryFolder files;
    MemoryUserDefaults defaults;
    MogrtBridge bridge(defaults);
    const auto title = files.write("title.mogrt", "t");
    const auto lower = files.write("LOWER.MOGRT", "t");
    const auto other = files.write("notes.txt", "t");
    // Three of the five paths are spellings of title.mogrt and count once after tidying, and the
    // text file is passed over without an error. The final path adds nothing, so the selection
    // stays on LOWER.MOGRT, the last one that was really added.
    bridge.addTemplates({title, files.path() / "sub" / ".." / "title.mogrt", other, lower, files.path() / "." / "title.mogrt"});
    // This reference points into the live configuration, so it must not be used after the
    // configuration is replaced below.
    const auto& listed = bridge.configuration->templates;
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].path, title.string());
    EXPECT_EQ(listed[1].path, lower.string()) << "capital extensions count";
    EXPECT_EQ(bridge.configuration->selectedTemplate, listed[1].id);
    EXPECT_EQ(MogrtBridge(defaults).configuration.value(), *bridge.configuration) << "saved";

    MogrtBridgeConfiguration full;
    // 99 entries leave room for one more: a.mogrt is added as the 100th, b.mogrt exceeds the limit
    // and throws, and c.mogrt is not reached.
    for (int i = 0; i < 99; ++i) full.templates.push_back(MogrtFileReference::make("/t/" + std::to_string(i) + ".mogrt"));
    bridge.configuration = full;
    bridge.save();
    EXPECT_EQ(studioErrorText([&] { bridge.addTemplates({"/new/a.mogrt", "/new/b.mogrt", "/new/c.mogrt"}); }),
              "MOGRT 목록은 최대 100개입니다.");
    // The call is not undone when it throws: the template that fitted stays in the list in memory
    // and is selected, while the defaults keep the 99 from the save above.
    ASSERT_EQ(bridge.configuration->templates.size(), 100u);
    EXPECT_EQ(bridge.configuration->templates.back().path, "/new/a.mogrt");
    EXPECT_EQ(bridge.configuration->selectedTemplate, bridge.configuration->templates.back().id);
    EXPECT_EQ(MogrtBridge(defaults).configuration->templates.size(), 99u) << "a failed call does not save";
}

}  // namespace
}  // namespace kavri::test
