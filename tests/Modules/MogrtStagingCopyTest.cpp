/*
 * Tests the making of a job folder: a template and a preset are copied into a new private folder
 * in the exchange folder, next to a job document. Some tests take the whole route through
 * `MogrtBridge::makeJobFolder`; others call `MogrtStagingCopy::stage` directly to choose the
 * folder name, the job bytes, the token and the hooks. The `beforeChunk` hook runs inside the
 * copy, which lets a test change a source, move the exchange folder or cancel at a known point
 * without threads. After a failure the tests look at the disk to see what was left behind.
 */
#include "Modules/MogrtStagingCopy.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "Modules/MogrtBridge.hpp"
#include "Modules/MogrtFixtures.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri::test {
namespace {

using testing::studioErrorText;

// Sorted because a directory iterator gives its entries in no fixed order, while the tests compare
// whole lists.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Adds to the file in place: it remains the same file and only its size and date change, unlike
// the replacement by rename further down.
void append(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

// A template and a preset beside an exchange folder.
struct StagingFixture {
    // Comes first because the paths below are created inside it while the members are initialised.
    testing::TemporaryFolder root;
    // 1.5 MiB, or 1,572,864 bytes, gives the copy enough to do that the hook is called with
    // `copied` above zero, which the tests of changes in mid-copy wait for.
    std::filesystem::path templateFile = root.write("title.mogrt", std::string(3 * 1'048'576 / 2, 't'));
    std::filesystem::path preset = root.write("alpha.epr", "<preset/>");
    std::filesystem::path exchange = root / "exchange";
    StudioProject project;

    StagingFixture() {
        std::filesystem::create_directory(exchange);
        project.name = "홍보 영상";
        project.canvasWidth = 1080;
        project.canvasHeight = 1920;
        project.frameRate = 60;
    }
    // Every call gives a new id, so a test that needs the same folder twice has to keep the name.
    std::string folderName() const { return "KAVRI-MOGRT-" + Uuid::random().toString(); }
    std::filesystem::path stage(const std::string& name, const MogrtStagingCopy::Hooks& hooks = {},
                                const dispatch::CancellationToken& token = {}) const {
        // The job document is passed as plain bytes, and "{}" will do: this layer accepts it
        // without the fields of a real job.
        return MogrtStagingCopy::stage(templateFile, preset, exchange, name, Bytes(std::string_view("{}")), token, hooks);
    }
};

TEST(MogrtStagingCopy, StagesAJobFolderTheOwnerAloneCanReadWithTheJobWrittenLast) {
    StagingFixture f;
    const std::filesystem::path folder = MogrtBridge::makeJobFolder(f.templateFile, f.preset, f.exchange, f.project);
    EXPECT_EQ(folder.parent_path(), f.exchange);
    EXPECT_TRUE(folder.filename().string().starts_with("KAVRI-MOGRT-"));
    // The whole list is compared, so a temporary file left by the copy would fail the test as
    // well.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"export.epr", "job.json", "template.mogrt"}));
    struct stat s {};
    ASSERT_EQ(::stat(folder.c_str(), &s), 0);
    // The mask drops the file type bits that `st_mode` also holds. 0700 gives the owner alone
    // entry to the folder, and 0600 below lets the owner alone read and write the files.
    EXPECT_EQ(s.st_mode & 0777, 0700u);
    for (const char* name : {"export.epr", "job.json", "template.mogrt"}) {
        ASSERT_EQ(::stat((folder / name).c_str(), &s), 0);
        EXPECT_EQ(s.st_mode & 0777, 0600u) << name;
    }
    EXPECT_EQ(testing::readFileText(folder / "template.mogrt"), testing::readFileText(f.templateFile));
    EXPECT_EQ(testing::readFileText(folder / "export.epr"), "<preset/>");

    const MogrtBridgeJob job = MogrtBridge::readJob(folder);
    // The id stands in both the folder name and the document, and the two have to agree.
    EXPECT_EQ(folder.filename().string(), "KAVRI-MOGRT-" + job.id.toString());
    EXPECT_EQ(job.projectID, f.project.id);
    EXPECT_EQ(job.name, "홍보 영상");
    EXPECT_EQ(job.templateName, "title.mogrt");
    EXPECT_EQ(job.originalTemplatePath, f.templateFile.string());
    EXPECT_EQ(job.originalPresetPath, f.preset.string());
    // A portrait size differs in its two sides, so swapped width and height would show.
    EXPECT_EQ((std::array<std::int64_t, 3>{job.width, job.height, job.frameRate}), (std::array<std::int64_t, 3>{1080, 1920, 60}));
    const std::string text = testing::readFileText(folder / "job.json");
    EXPECT_NE(text.find("\n  \"frameRate\": 60,\n  \"height\""), std::string::npos) << "pretty, keys sorted:\n" << text;
}

TEST(MogrtStagingCopy, RefusesBadChoicesBeforeMakingAnyFolder) {
    StagingFixture f;
    const auto empty = f.root.write("empty.epr", "");
    const auto big = f.root / "big.mogrt";
    const auto bigPreset = f.root / "big.epr";
    // Sparse files: the sizes are refused before a byte is read.
    std::filesystem::resize_file(f.root.write("big.mogrt", ""), MogrtStagingCopy::kTemplateLimit + 1);
    // One byte over the limit, the smallest size that has to be refused.
    std::filesystem::resize_file(f.root.write("big.epr", ""), MogrtStagingCopy::kPresetLimit + 1);
    std::filesystem::create_directory(f.root / "folder.mogrt");
    StudioProject longName = f.project;
    longName.name = std::string(4'097, 'a');
    // Each case breaks one choice and keeps the others valid, so the message can be tied to that
    // choice. For the template of another kind the preset serves as both files: it exists and has
    // content, and only its extension is wrong for a template.
    struct Case { const char* what; std::filesystem::path templateFile, preset; StudioProject project; std::string message; };
    const std::vector<Case> cases = {
        {"empty preset", f.templateFile, empty, f.project, kMogrtNotRegularMessage},
        {"template is a folder", f.root / "folder.mogrt", f.preset, f.project, kMogrtNotRegularMessage},
        {"template over 1 GiB", big, f.preset, f.project, "MOGRT 파일은 1 GiB 이하여야 합니다."},
        {"preset over 16 MiB", f.templateFile, bigPreset, f.project, "내보내기 프리셋 파일은 16 MiB 이하여야 합니다."},
        {"preset of another kind", f.templateFile, f.root.write("alpha.txt", "x"), f.project, kMogrtExtensionsMessage},
        {"template of another kind", f.preset, f.preset, f.project, kMogrtExtensionsMessage},
        {"project name too long", f.templateFile, f.preset, longName, kMogrtJobInvalidMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(studioErrorText([&] { MogrtBridge::makeJobFolder(c.templateFile, c.preset, f.exchange, c.project); }), c.message);
        // Checked after every case, as a folder left by one refusal would otherwise be blamed on a
        // later one.
        EXPECT_TRUE(std::filesystem::is_empty(f.exchange));
    }
    // The prefix alone is not enough; what follows it has to be an id.
    EXPECT_EQ(studioErrorText([&] { f.stage("KAVRI-MOGRT-nope"); }), kMogrtJobInvalidMessage);
    // 65,537 bytes is one more than 64 KiB, and a job document of that length is refused.
    EXPECT_EQ(studioErrorText([&] {
                  MogrtStagingCopy::stage(f.templateFile, f.preset, f.exchange, f.folderName(), Bytes(std::string(65'537, ' ')));
              }),
              kMogrtJobInvalidMessage);
    MogrtStagingCopy::Hooks tight;
    tight.freeSpace = [&](const std::filesystem::path&) {
        // One byte too little. The copy needs 1,572,864 bytes for the template, 9 for "<preset/>"
        // and 2 for "{}", together 1,572,875, plus the margin; the hook reports that sum minus 1.
        return std::filesystem::file_size(f.templateFile) + 9 + 2 + MogrtStagingCopy::kFreeSpaceMargin - 1;
    };
    EXPECT_EQ(studioErrorText([&] { f.stage(f.folderName(), tight); }), kMogrtFolderChangedMessage);
    EXPECT_TRUE(std::filesystem::is_empty(f.exchange)) << "too little room stops before the folder is made";

    // Kept in a variable because the second call has to meet the folder made by the first.
    const std::string name = f.folderName();
    f.stage(name);
    EXPECT_EQ(studioErrorText([&] { f.stage(name); }), "동일 작업 폴더가 이미 있습니다. 새 작업을 생성하세요.");
    EXPECT_EQ(namesIn(f.exchange / name).size(), 3u) << "the existing job is left alone";
}

TEST(MogrtStagingCopy, ASourceChangingDuringTheCopyLeavesNoJobBehind) {
    // The hook receives the name of the file being written and the bytes already copied, so a case
    // can choose its moment.
    struct Case { const char* what; std::function<void(const StagingFixture&, const std::string&, std::int64_t)> change; };
    const std::vector<Case> cases = {
        {"the template grows", [](const StagingFixture& f, const std::string& target, std::int64_t copied) {
             if (target == "template.mogrt" && copied > 0) append(f.templateFile, "more");
         }},
        {"the template is replaced by another file",
         [](const StagingFixture& f, const std::string& target, std::int64_t copied) {
             // Waits until part of the template is copied, so the swap happens while the source is
             // in use.
             if (target != "template.mogrt" || copied == 0) return;
             // Same length and same letters as the original, so neither size nor content gives the
             // swap away; what differs is the file itself and its dates.
             const auto other = f.root.write("other.mogrt", std::string(std::filesystem::file_size(f.templateFile), 't'));
             std::filesystem::rename(other, f.templateFile);
         }},
        {"the preset is rewritten", [](const StagingFixture& f, const std::string& target, std::int64_t) {
             // Takes effect from the first call for this file. The new text has 8 bytes where the
             // old one had 9.
             if (target == "export.epr") writeText(f.preset, "<other/>");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, because the change spoils the source files for the next
        // one.
        StagingFixture f;
        MogrtStagingCopy::Hooks hooks;
        hooks.beforeChunk = [&](const std::string& target, std::int64_t copied) { c.change(f, target, copied); };
        EXPECT_EQ(studioErrorText([&] { f.stage(f.folderName(), hooks); }), "복사 중 파일이 변경되었습니다. 다시 선택하세요.");
        EXPECT_TRUE(std::filesystem::is_empty(f.exchange));
    }
}

TEST(MogrtStagingCopy, AnExchangeFolderReplacedOrMovedDuringTheCopyKeepsTheFolderItNoLongerNames) {
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "moved away");
        StagingFixture f;
        const std::string name = f.folderName();
        const auto moved = f.root / "moved";
        MogrtStagingCopy::Hooks hooks;
        hooks.beforeChunk = [&](const std::string& target, std::int64_t copied) {
            // The hook can be called again after the move. The test for `moved` makes it act once;
            // a second rename would fail or move the wrong folder.
            if (target != "template.mogrt" || copied == 0 || std::filesystem::exists(moved)) return;
            std::filesystem::rename(f.exchange, moved);
            if (replaced) std::filesystem::create_directory(f.exchange);
        };
        // The two situations end differently: another folder at the old path gives the studio's
        // own message, while nothing at that path surfaces as the system error ENOENT.
        if (replaced) {
            EXPECT_EQ(studioErrorText([&] { f.stage(name, hooks); }), kMogrtFolderChangedMessage);
            EXPECT_TRUE(std::filesystem::is_empty(f.exchange)) << "the new folder of that name is not touched";
        } else {
            try {
                f.stage(name, hooks);
                // A normal return would skip the handler and let the test pass, so it is reported
                // here.
                ADD_FAILURE() << "staged into a folder that was moved away";
            } catch (const PosixError& e) {
                EXPECT_EQ(e.errnoValue(), ENOENT);
            }
        }
        // An assertion that ends the test, since asking whether a missing folder is empty would
        // throw on the next line.
        ASSERT_TRUE(std::filesystem::is_directory(moved / name)) << "its path no longer names it, so it stays";
        EXPECT_TRUE(std::filesystem::is_empty(moved / name)) << "the files written so far are removed";
    }
}

TEST(MogrtStagingCopy, StopsWhenCancelledAndRemovesWhatItMade) {
    StagingFixture f;
    dispatch::CancellationSource before;
    // Cancelled before the call, so the copy has to notice the token without any help from a hook.
    before.cancel();
    EXPECT_THROW(f.stage(f.folderName(), {}, before.token()), dispatch::Cancelled);
    dispatch::CancellationSource during;
    MogrtStagingCopy::Hooks hooks;
    hooks.beforeChunk = [&](const std::string& target, std::int64_t copied) {
        // Cancels once some bytes are written, so there is a partly filled folder to remove.
        if (copied > 0) during.cancel();
    };
    EXPECT_THROW(f.stage(f.folderName(), hooks, during.token()), dispatch::Cancelled);
    EXPECT_TRUE(std::filesystem::is_empty(f.exchange));
}

}  // namespace
}  // namespace kavri::test
