/*
 * Puts one shared series of typed reads and writes through a store held in memory and one kept in
 * a file, then checks what only a file can show: its exact text, sharing between objects and
 * threads, recovery from unreadable content and a path that cannot be written. The file tests work
 * in temporary folders and judge the result through another store object on the same path or from
 * the raw text. The last test uses the process-wide standard store, whose location depends on the
 * scoped app folders in force.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "Platform/Foundation/UserDefaults.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using testing::readFileText;
using testing::TemporaryFolder;

// Plays the part of a caller's own type. The two functions below are found by argument-dependent
// lookup, so they must stay in this namespace for set and get to convert a Frame.
struct Frame {
    double x = 0;
    double width = 0;
    std::optional<bool> detached;
    friend bool operator==(const Frame&, const Frame&) = default;
};
void to_json(Json& j, const Frame& v) {
    j = Json::object();
    json::put(j, "x", v.x);
    json::put(j, "width", v.width);
    json::put(j, "detached", v.detached);
}
void from_json(const Json& j, Frame& v) {
    json::requireObject(j);
    v.x = json::required<double>(j, "x");
    v.width = json::required<double>(j, "width");
    v.detached = json::optional<bool>(j, "detached");
}

// Both kinds of settings must behave alike for their callers.
void checkTypedValues(UserDefaults& defaults) {
    // The result is an optional, so this checks presence and not the Boolean. Once false is
    // stored, the same check would fail, which is why the stored value is compared with EXPECT_EQ.
    EXPECT_FALSE(defaults.get<bool>("workspace.focusedPanels.v1"));
    EXPECT_TRUE(defaults.set("workspace.focusedPanels.v1", false));
    EXPECT_EQ(defaults.get<bool>("workspace.focusedPanels.v1"), false);
    EXPECT_FALSE(defaults.get<std::string>("workspace.focusedPanels.v1")) << "a Boolean is not a text";

    EXPECT_TRUE(defaults.set("KAVRI.mediaImportOrder.v1", "natural"));
    EXPECT_EQ(defaults.get<std::string>("KAVRI.mediaImportOrder.v1"), "natural");
    EXPECT_FALSE(defaults.get<bool>("KAVRI.mediaImportOrder.v1")) << "a text is not a Boolean";

    EXPECT_TRUE(defaults.set("KAVRI.audioWAV.sampleRate", 48000));
    EXPECT_EQ(defaults.get<int>("KAVRI.audioWAV.sampleRate"), 48000);
    // A number is not tied to the type it was stored as: the int 48000 also reads as a double. It
    // does not fit the 0 to 255 of a uint8_t, and the read then gives nothing instead of a
    // truncated value.
    EXPECT_EQ(defaults.get<double>("KAVRI.audioWAV.sampleRate"), 48000.0);
    EXPECT_FALSE(defaults.get<std::uint8_t>("KAVRI.audioWAV.sampleRate")) << "out of range";

    Frame frame{12.5, 640, true};
    EXPECT_TRUE(defaults.set("monitorWorkspace.v1", frame));
    EXPECT_EQ(defaults.get<Frame>("monitorWorkspace.v1"), frame);
    EXPECT_TRUE(defaults.set("editorShortcuts.v2", std::vector<std::string>{"⌘K", "⇧⌥A"}));
    EXPECT_EQ(defaults.get<std::vector<std::string>>("editorShortcuts.v2"), (std::vector<std::string>{"⌘K", "⇧⌥A"}));
    // The explicit length keeps both bytes: the first is NUL, so a view built from the bare
    // literal would be empty.
    EXPECT_TRUE(defaults.set("blob", Bytes(std::string_view("\x00\xff", 2))));
    EXPECT_EQ(defaults.get<Bytes>("blob"), Bytes(std::string_view("\x00\xff", 2)));

    EXPECT_TRUE(defaults.remove("monitorWorkspace.v1"));
    EXPECT_FALSE(defaults.value("monitorWorkspace.v1"));
    EXPECT_TRUE(defaults.setValue("KAVRI.mediaImportOrder.v1", nullptr));
    EXPECT_FALSE(defaults.value("KAVRI.mediaImportOrder.v1")) << "null removes";

    // JSON has no NaN, and the typed set reports that by throwing. The untyped setValue below
    // answers false instead, both for text that is not valid UTF-8 and for nesting beyond the
    // limit.
    EXPECT_THROW(defaults.set("bad", std::nan("")), JsonEncodingError);
    EXPECT_FALSE(defaults.setValue("text", Json(std::string("\xff\xfe"))));
    Json deep = 1;
    // The <= makes one array more than the limit allows; a limit of 3 would give four arrays
    // around the 1.
    for (std::size_t i = 0; i <= UserDefaults::kMaximumValueDepth; ++i) deep = Json::array({deep});
    EXPECT_FALSE(defaults.setValue("deep", deep));
    EXPECT_FALSE(defaults.value("text"));
    EXPECT_FALSE(defaults.value("deep"));
    EXPECT_EQ(defaults.get<bool>("workspace.focusedPanels.v1"), false) << "refusals leave the rest alone";
}

TEST(UserDefaults, StoresTypedValuesInMemoryAndInAFile) {
    MemoryUserDefaults memory;
    {
        SCOPED_TRACE("memory");
        checkTypedValues(memory);
    }
    TemporaryFolder folder;
    // The config folder does not exist yet, so the first successful write has to create it.
    FileUserDefaults file(folder / "config" / "Defaults.json");
    {
        SCOPED_TRACE("file");
        checkTypedValues(file);
    }
    // A new object knows nothing of the earlier writes except through the file. The blob is kept
    // there as Base64 text, so it also reads as a string: bytes 00 FF become AP8=.
    FileUserDefaults reopened(folder / "config" / "Defaults.json");
    EXPECT_EQ(reopened.get<int>("KAVRI.audioWAV.sampleRate"), 48000);
    EXPECT_EQ(reopened.get<std::string>("blob"), "AP8=");
}

TEST(UserDefaults, WritesOneCompactObjectWithSortedKeys) {
    TemporaryFolder folder;
    FileUserDefaults defaults(folder / "Defaults.json");
    // The keys are set in the order t, K, n and must come out as K, n, t, upper case before lower.
    defaults.set("timeline.snapping.v1", true);
    defaults.set("KAVRI.audioWAV.bitDepth", 24);
    defaults.set("name", std::string("작업 공간"));
    EXPECT_EQ(readFileText(folder / "Defaults.json"),
              "{\"KAVRI.audioWAV.bitDepth\":24,\"name\":\"작업 공간\",\"timeline.snapping.v1\":true}");
}

TEST(UserDefaults, ObjectsSharingAFileSeeEachOthersWrites) {
    TemporaryFolder folder;
    FileUserDefaults a(folder / "Defaults.json");
    FileUserDefaults b(folder / "Defaults.json");
    a.set("x", 1);
    EXPECT_EQ(b.get<int>("x"), 1);
    b.set("y", 2);
    a.set("x", 3);  // a's write keeps b's key
    EXPECT_EQ(b.get<int>("x"), 3);
    EXPECT_EQ(b.get<int>("y"), 2);
    b.remove("x");
    EXPECT_FALSE(a.value("x"));
    // Rewrites of the same size, quicker than the clock's tick, are still noticed.
    for (int i = 0; i < 20; ++i) {
        // Even turns write through b and odd ones through a. The value is a single digit that
        // differs from the previous turn's (9 is followed by 0), so a stale read cannot pass by
        // chance.
        FileUserDefaults& writer = i % 2 ? a : b;
        FileUserDefaults& reader = i % 2 ? b : a;
        writer.set("k", i % 10);
        ASSERT_EQ(reader.get<int>("k"), i % 10) << i;
    }
    // Edits made in place by someone else are noticed too.
    std::ofstream(folder / "Defaults.json", std::ios::trunc) << "{\"edited\":\"by hand\"}";
    EXPECT_EQ(a.get<std::string>("edited"), "by hand");
    // The new content replaces what a had loaded; nothing from before the edit is merged back in.
    EXPECT_FALSE(a.value("y"));
    std::filesystem::remove(folder / "Defaults.json");
    EXPECT_FALSE(b.value("edited")) << "a removed file holds nothing";
}

TEST(UserDefaults, ConcurrentWritersOnOneFileLoseNoKey) {
    TemporaryFolder folder;
    constexpr int kThreads = 4, kKeys = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Every thread opens its own object, so the writers have only the file in common and each
        // write must keep the keys the others have added. t is captured by value because the loop
        // goes on changing it.
        threads.emplace_back([&, t] {
            FileUserDefaults defaults(folder / "Defaults.json");
            for (int k = 0; k < kKeys; ++k) defaults.set("key." + std::to_string(t) + "." + std::to_string(k), k);
        });
    }
    // Joining comes before the check, so all 32 keys have been written, and before the vector is
    // destroyed, since destroying a joinable std::thread ends the program.
    for (auto& t : threads) t.join();
    FileUserDefaults check(folder / "Defaults.json");
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(check.get<int>("key." + std::to_string(t) + "." + std::to_string(k)), k);
}

TEST(UserDefaults, ACorruptFileReadsAsEmptyAndIsReplacedByTheNextWrite) {
    std::string deep(600, '[');
    struct Case { std::string content; const char* why; };
    // Content with a NUL inside needs its length spelled out, or the string would end at the NUL.
    // In the last case that would leave a valid {"a":1}, and the point is that the bytes after it
    // spoil the whole file.
    for (const Case& c : {Case{"", "empty file"}, Case{"not json", "not JSON"}, Case{"{\"a\":", "cut short"},
                          Case{"[1,2]", "not an object"}, Case{deep, "nested too deeply"},
                          Case{std::string("\xff\x00\x01{", 4), "binary"},
                          Case{std::string("{\"a\":1}\0{\"c\":2}", 15), "an object followed by a NUL and more"}}) {
        SCOPED_TRACE(c.why);
        TemporaryFolder folder;
        folder.write("Defaults.json", c.content);
        FileUserDefaults defaults(folder / "Defaults.json");
        EXPECT_FALSE(defaults.value("a"));
        EXPECT_TRUE(defaults.set("b", true));
        EXPECT_EQ(readFileText(folder / "Defaults.json"), "{\"b\":true}");
    }
}

TEST(UserDefaults, AStoreThatCannotBeWrittenKeepsTheValueInMemoryAndSaysSo) {
    TemporaryFolder folder;
    // A regular file stands where the parent folder would have to be, so the write fails. The same
    // object still answers with the new value, and false is the caller's only sign that it will
    // not last.
    folder.write("plain-file", "x");
    FileUserDefaults underAFile(folder / "plain-file" / "Defaults.json");
    EXPECT_FALSE(underAFile.set("a", 1));
    EXPECT_EQ(underAFile.get<int>("a"), 1);

    // The inner folder makes the obstacle non-empty, and the last check shows that the failed
    // write did not clear it away.
    std::filesystem::create_directories(folder / "Defaults.json" / "inner");
    FileUserDefaults folderInTheWay(folder / "Defaults.json");
    EXPECT_FALSE(folderInTheWay.value("a"));
    EXPECT_FALSE(folderInTheWay.set("a", 1));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Defaults.json" / "inner"));
}

TEST(UserDefaults, TheStandardDefaultsLiveInTheConfigurationFolder) {
    testing::ScopedAppFolders folders;
    EXPECT_FALSE(UserDefaults::standard().value("libraryVisible"));
    EXPECT_TRUE(UserDefaults::standard().set("libraryVisible", false));
    EXPECT_EQ(readFileText(folders.folders().configuration / "Defaults.json"), "{\"libraryVisible\":false}");
    // The second scope begins while the first is still alive, so the standard store has to look up
    // its folder again instead of keeping the first one.
    testing::ScopedAppFolders other;
    EXPECT_FALSE(UserDefaults::standard().value("libraryVisible")) << "follows the folder it is pointed at";
}

}  // namespace
}  // namespace kavri
