/*
 * Checks the module ZIP reader in the order it is used: the path rule, the listing of entries,
 * then extraction to disk. The archives come from buildZip, and a refusal is recognised by the
 * text kModuleArchiveMessage. Listing is mostly tested on bytes in memory, while the checks on
 * file type and file size, and extraction, work on a temporary folder. Extraction takes an entry
 * from an earlier listing, so those tests list first and extract afterwards.
 */
#include "Modules/ModuleZIP.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "Modules/ModuleFixtures.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

std::vector<std::string> pathsOf(const std::vector<ModuleZIP::Entry>& entries) {
    std::vector<std::string> paths;
    for (const auto& e : entries) paths.push_back(e.path);
    return paths;
}

using Specs = std::vector<ZipEntrySpec>;

// Goes into the archives whose defect lies elsewhere. Without a manifest an archive is refused for
// that reason alone, and the defect under test would not be reached.
ZipEntrySpec manifestEntry() { return {"manifest.json", "{}", true}; }

TEST(ModuleZIPPath, FollowsThePathRule) {
    struct Case { std::string path; bool safe; };
    // A single trailing slash is allowed for a folder, but "resources//" contains an empty piece.
    // The string built with length 3 keeps its NUL, which a plain literal would cut off. U+2028
    // and U+0085 are line breaks outside ASCII and are refused like "\n".
    for (const Case& c : {Case{"resources/a.png", true}, Case{"resources/", true}, Case{"resources/sub/b.cube", true},
                          Case{"resources/한글.png", true}, Case{"", false}, Case{std::string(513, 'a'), false},
                          Case{"/etc/passwd", false}, Case{"resources/../x", false}, Case{"resources/./x", false},
                          Case{"resources/.hidden", false}, Case{"resources//x", false}, Case{"resources/a\\b", false},
                          Case{"C:/x", false}, Case{std::string("a\0b", 3), false}, Case{"resources/*.png", false},
                          Case{"resources/a?.png", false}, Case{"resources/[a].png", false}, Case{"resources/a\nb", false},
                          Case{"resources/a\u2028b", false}, Case{"resources/a\u0085b", false}, Case{"resources//", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ModuleZIP::isSafePath(c.path), c.safe);
    }
}

TEST(ModuleZIPEntries, ListsFilesInOrderAndDropsTheResourcesFolder) {
    const std::string zip = buildZip({manifestEntry(), {"signature.json", "{}"},
                                      {"resources/", "", false, (040755u << 16) | 0x10},
                                      {"resources/a.png", "picture", true}});
    const auto entries = ModuleZIP::entriesOfBytes(zip);
    EXPECT_EQ(pathsOf(entries), (std::vector<std::string>{"manifest.json", "signature.json", "resources/a.png"}));
    // The folder entry was dropped, so the picture is at index 2. Its size is the 7 bytes of
    // "picture" before compression, although the entry is deflated.
    EXPECT_EQ(entries[2].bytes, 7);
    EXPECT_EQ(entries[2].method, 8);
}

TEST(ModuleZIPEntries, RefusesHostileAndIrregularArchives) {
    // A function pointer does not carry default arguments, so the calls through `refused` pass the
    // second argument explicitly.
    const auto refused = ModuleZIP::entriesOfBytes;
    struct Case { const char* why; std::string zip; };
    // Puts one file beside a valid manifest, so that the file is what the reader objects to.
    const auto withFile = [](ZipEntrySpec file) { return buildZip({manifestEntry(), std::move(file)}); };
    // Names also count as duplicates when they differ only in letter case, or when é is one code
    // point in one name and e plus a combining accent in the other. The 64 MiB limit is tested
    // through the declared number alone: 64 × 1,048,576 + 1 = 67,108,865, with one real byte. An
    // end record takes at least 22 bytes, so 21 cannot hold one, and its comment must end exactly
    // at the end of the archive.
    const std::vector<Case> cases = {
        {"parent piece", withFile({"resources/../../etc/x", "x"})},
        {"absolute path", withFile({"/resources/x", "x"})},
        {"backslash", withFile({"resources\\x", "x"})},
        {"colon", withFile({"resources/c:x", "x"})},
        {"hidden piece", withFile({"resources/.x", "x"})},
        {"two slashes", withFile({"resources//x", "x"})},
        {"pattern character", withFile({"resources/x*", "x"})},
        {"line break", withFile({"resources/x\ny", "x"})},
        {"not UTF-8", withFile({"resources/\xff\xfe", "x"})},
        {"symbolic link", withFile({"resources/link", "/etc/passwd", false, 0120777u << 16})},
        {"executable file", withFile({"resources/run.png", "x", false, 0100755u << 16})},
        {"device node", withFile({"resources/dev", "", false, 0020644u << 16})},
        {"duplicate name", buildZip({manifestEntry(), {"resources/a.png", "1"}, {"resources/a.png", "2"}})},
        {"duplicate ignoring case", buildZip({manifestEntry(), {"MANIFEST.json", "{}"}})},
        {"upper-case manifest alone", buildZip({{"MANIFEST.JSON", "{}"}})},
        {"one letter in two spellings", buildZip({manifestEntry(), {"resources/\u00e9.png", "1"}, {"resources/e\u0301.png", "2"}})},
        {"unexpected top-level file", withFile({"readme.txt", "x"})},
        {"other folder", withFile({"docs/", "", false, 040755u << 16})},
        {"folder with content", withFile({"resources/sub/", "x", false, 040755u << 16})},
        {"no manifest", buildZip({{"resources/a.png", "x"}})},
        {"manifest over 128,000 bytes", buildZip({{"manifest.json", std::string(128'001, ' '), true}})},
        {"signature over 4,096 bytes", withFile({"signature.json", std::string(4'097, ' '), true})},
        {"entry over 64 MiB", withFile({"resources/a.png", "x", false, 0100644u << 16, 0, std::nullopt, 67'108'865u})},
        {"encrypted", withFile({"resources/a.png", "x", false, 0100644u << 16, 1})},
        {"unknown method", withFile({"resources/a.png", "x", false, 0100644u << 16, 0, 12})},
        {"local method differs", withFile({"resources/a.png", "x", false, 0100644u << 16, 0, std::nullopt, std::nullopt,
                                           std::nullopt, 8})},
        {"local flags differ", withFile({"resources/a.png", "x", false, 0100644u << 16, 0, std::nullopt, std::nullopt, 8})},
        {"local name differs", withFile({"resources/a.png", "x", false, 0100644u << 16, 0, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, std::string("resources/b.png")})},
        {"stored sizes disagree", withFile({"resources/a.png", "xy", false, 0100644u << 16, 0, std::nullopt, 5u})},
        {"one byte after the comment", buildZip({manifestEntry()}, "note") + "!"},
        {"21 bytes", std::string(21, '\0')},
        {"empty", std::string()},
    };
    // The cases share one message, so the result does not tell which check refused the archive. A
    // new case should be valid apart from the defect it names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(refusalOf([&] { refused(c.zip, {}); }), kModuleArchiveMessage);
    }
    // The end record starts 22 + 65,535 = 65,557 bytes before the end here, so the search for it
    // has to reach back that far.
    const auto entries = buildZip({manifestEntry()}, std::string(65'535, 'c'));
    EXPECT_EQ(ModuleZIP::entriesOfBytes(entries).size(), 1u) << "a comment of the longest length is found";
    // The one entry is the manifest, as the resources folder is accepted but not listed. A regular
    // file with execute bits is refused above.
    EXPECT_EQ(ModuleZIP::entriesOfBytes(withFile({"resources/", "", false, 040755u << 16 | 0x00490000u})).size(), 1u)
        << "a folder may carry execute bits";
}

TEST(ModuleZIPEntries, RefusesTooManyEntriesAndTooMuchInAll) {
    Specs many{manifestEntry()};
    // Together with the manifest this makes 1,025 entries, each of them acceptable by itself.
    for (int i = 0; i < 1'024; ++i) many.push_back({"resources/f" + std::to_string(i), "x"});
    EXPECT_EQ(refusalOf([&] { ModuleZIP::entriesOfBytes(buildZip(many)); }), kModuleArchiveMessage) << "1,025 entries";
    Specs big{manifestEntry()};
    // Nine times 64 MiB is 576 MiB, while each entry stays exactly at the limit for one file.
    // Method 8 is claimed because a stored entry with one byte and a larger declared size would be
    // refused for that disagreement instead of the total.
    for (int i = 0; i < 9; ++i) big.push_back({"resources/f" + std::to_string(i), "x", false, 0100644u << 16, 0, 8, 67'108'864u});
    EXPECT_EQ(refusalOf([&] { ModuleZIP::entriesOfBytes(buildZip(big)); }), kModuleArchiveMessage) << "more than 512 MiB";
}

TEST(ModuleZIPEntries, RefusesWhatIsNotARegularFileOfBoundedSize) {
    testing::TemporaryFolder folder;
    EXPECT_EQ(refusalOf([&] { ModuleZIP::entries(folder.path()); }), kModuleArchiveMessage) << "a folder";
    const auto small = folder.write("small.kavrimodule", std::string(21, 'x'));
    EXPECT_EQ(refusalOf([&] { ModuleZIP::entries(small); }), kModuleArchiveMessage);
    const auto large = folder / "large.kavrimodule";
    // The file is written first, since resize_file needs an existing one, and then extended to one
    // byte over the limit without building that content in memory.
    std::filesystem::resize_file(folder.write("large.kavrimodule", "x"), ModuleZIP::kArchiveByteLimit + 1);
    EXPECT_EQ(refusalOf([&] { ModuleZIP::entries(large); }), kModuleArchiveMessage);
    // A missing file is reported as an error of the system and not as a bad archive, so the two
    // can be told apart by type.
    EXPECT_THROW(ModuleZIP::entries(folder / "missing.kavrimodule"), PosixError);
}

TEST(ModuleZIPExtract, WritesExactlyTheDeclaredBytesAndRefusesOtherLengths) {
    testing::TemporaryFolder folder;
    const std::string content(200'000, 'q');
    struct Case { const char* why; std::uint32_t declared; bool deflate; bool accepted; };
    for (const Case& c : {Case{"deflated", 200'000, true, true}, Case{"stored", 200'000, false, true},
                          Case{"one byte longer than declared", 199'999, true, false},
                          Case{"one byte shorter than declared", 200'001, true, false}}) {
        SCOPED_TRACE(c.why);
        // Only the deflated cases carry a declared size. A stored entry with a wrong one is
        // already refused by the listing and would not get as far as extract.
        const auto archive = folder.write(std::string(c.why) + ".zip",
                                          buildZip({manifestEntry(), {"resources/a.bin", content, c.deflate, 0100644u << 16, 0,
                                                                      std::nullopt, c.deflate ? std::optional(c.declared) : std::nullopt}}));
        const auto entries = ModuleZIP::entries(archive);
        // The listing accepts the wrong lengths too, because the true length of deflated data
        // shows only when it is unpacked. The refusal therefore has to come from extract.
        ASSERT_EQ(entries.size(), 2u);
        // The test does not create these parent folders; extract has to make them.
        const auto destination = folder / c.why / "resources/a.bin";
        ModuleProcessCancellation cancellation;
        if (c.accepted) {
            ModuleZIP::extract(entries[1], archive, destination, cancellation);
            EXPECT_EQ(testing::readFileText(destination), content);
        } else {
            EXPECT_EQ(refusalOf([&] { ModuleZIP::extract(entries[1], archive, destination, cancellation); }), kModuleArchiveMessage);
            // A refused extraction leaves its partial file behind, and file_size would throw if
            // there were none. The file may not outgrow the declared size: at most 199,999 bytes
            // when the data is longer, and at most the real 200,000 when it is shorter.
            EXPECT_LE(std::filesystem::file_size(destination), std::min<std::uintmax_t>(c.declared, content.size()));
        }
    }
}

TEST(ModuleZIPExtract, RefusesDamagedDataATakenDestinationAndStopsWhenCancelled) {
    testing::TemporaryFolder folder;
    // The entry is stored and not deflated, so changing one byte later alters the content itself
    // and not the structure of a compressed stream.
    std::string zip = buildZip({manifestEntry(), {"resources/a.bin", std::string(1000, 'z'), false}});
    const auto archive = folder.write("a.zip", zip);
    const auto entries = ModuleZIP::entries(archive);
    std::string damaged = zip;
    damaged[entries[1].dataOffset + 10] = 'y';  // same size, other bytes: the checksum differs
    const auto damagedArchive = folder.write("damaged.zip", damaged);
    ModuleProcessCancellation cancellation;
    // The entry comes from the listing of the intact archive. Its offset and checksum still apply,
    // as the damaged copy has the same layout.
    EXPECT_EQ(refusalOf([&] { ModuleZIP::extract(entries[1], damagedArchive, folder / "d/a.bin", cancellation); }),
              kModuleArchiveMessage);

    folder.write("taken.bin", "mine");
    // An existing file is neither replaced nor changed, so a caller has to give a destination that
    // is still free.
    EXPECT_EQ(refusalOf([&] { ModuleZIP::extract(entries[1], archive, folder / "taken.bin", cancellation); }), kModuleArchiveMessage);
    EXPECT_EQ(testing::readFileText(folder / "taken.bin"), "mine");

    ModuleProcessCancellation stopped;
    stopped.cancel();
    // Cancelling has its own exception type, so a caller can tell a stop from a refused archive.
    EXPECT_THROW(ModuleZIP::extract(entries[1], archive, folder / "c/a.bin", stopped), dispatch::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(folder / "c/a.bin")) << "nothing starts once cancelled";
}

}  // namespace
}  // namespace kavri::test
