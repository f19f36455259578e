/*
 * Hands locations to the application object and reads from the window's store whether each was
 * opened as a project, sent to the media import or ignored.
 */
#include <gtest/gtest.h>

#include "AppHarness.hpp"
#include "Platform/Foundation/FileURL.hpp"

namespace kavri::test {
namespace {

TEST(KavriApp, OpensProjectDocumentsHandedToItAndSendsOtherFilesToTheMediaImport) {
    struct Case {
        // A function, because the documents folder belongs to the harness, which is created anew
        // for each row.
        std::function<std::string(const std::filesystem::path& documents)> location;
        std::optional<std::string> projectName;  // the project then open; absent: unchanged
        bool sentToImport;                       // the store starts reading it as media
        const char* why;
    };
    using Folder = const std::filesystem::path&;
    for (const Case& c : std::vector<Case>{
             {[](Folder f) { return (f / "여행.kavri").string(); }, "여행", false, "a project document by path"},
             {[](Folder f) { return fileURLText((f / "여행.kavri").string()); }, "여행", false, "a file URL"},
             {[](Folder f) { return (f / "여행.KAVRI").string(); }, std::nullopt, true, "the extension in capitals is media"},
             {[](Folder f) { return (f / "clip.mov").string(); }, std::nullopt, true, "a movie is media"},
             {[](Folder) { return std::string("https://example.com/여행.kavri"); }, std::nullopt, false,
              "a web address is ignored"},
         }) {
        SCOPED_TRACE(c.why);
        AppHarness h;
        h.writeProject("여행.kavri", "여행");
        // The two documents hold different project names, so opening the capitalised one as a
        // project would show 대문자 instead of the untouched default.
        h.writeProject("여행.KAVRI", "대문자");
        h.kavri->openLocation(c.location(h.app.folders().home / "Documents"));
        EXPECT_EQ(h.store(0).project->name.str(), c.projectName.value_or("새 프로젝트"));
        EXPECT_EQ(*h.store(0).showingHome, !c.projectName.has_value());
        EXPECT_EQ(*h.store(0).isBusy, c.sentToImport);
        EXPECT_FALSE(h.store(0).error->has_value());
    }
}

TEST(KavriApp, OpensAHandedDocumentInTheActiveWindow) {
    AppHarness h;
    // The primary window is attached first and becomes store 0. The window opened after it is
    // store 1 and the active one, so the document lands there.
    h.documents().attachPrimaryWindow();
    h.documents().openNewWindow(Workspace::audio);
    auto document = h.writeProject("믹스.kavri", "믹스");
    h.kavri->openLocation(document.string());
    EXPECT_EQ(h.store(1).project->name, "믹스");
    EXPECT_EQ(h.store(0).project->name, "새 프로젝트");
}

}  // namespace
}  // namespace kavri::test
