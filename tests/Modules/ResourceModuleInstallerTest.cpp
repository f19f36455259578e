/*
 * Drives the resource module installer end to end: a harness builds module archives, writes them
 * to a temporary folder and installs them, and the tests look at what is on disk afterwards. The
 * manifest text ties it together, since it describes the archive's files, is the text that gets
 * signed, and carries the id that names the installed folder. Installation is synchronous and
 * reports through a progress callback, which lets tests act in the middle of it. Refusals are
 * compared by message.
 */
#include "Modules/ResourceModuleInstaller.hpp"

#include <gtest/gtest.h>

#include "Modules/ModuleFixtures.hpp"
#include "Modules/ModuleResourceCheck.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

// Member order matters: the installer's root is built from folder, and trusted reads key, so both
// sources must be declared before their users. Destruction runs the other way round, so the
// installer goes before the folder it works in.
struct InstallerHarness {
    testing::TemporaryFolder folder;
    ResourceModuleInstaller installer{folder / "KAVRI Studio/Modules"};
    TestPublisherKey key;
    ModuleTrustedKeys trusted{{"studio", key.publicBytes()}};
    int archives = 0;

    // The counter rises before use, giving archive1, archive2 and so on, so an archive built
    // earlier in a test is not overwritten by the next.
    std::filesystem::path archive(const std::string& zip) {
        return folder.write("archive" + std::to_string(++archives) + ".kavrimodule", zip);
    }
    std::filesystem::path module(const std::string& id, const std::string& version, std::vector<ModuleFile> files = sampleModuleFiles(),
                                 bool signed_ = false) {
        const std::string manifest = manifestText(manifestFor(id, version, files));
        return archive(moduleArchive(manifest, files, signed_ ? std::optional(key.signatureJson("studio", manifest)) : std::nullopt));
    }
    InstalledResourceModule install(const std::filesystem::path& archive, bool requireSignature = false,
                                    std::vector<double>* progress = nullptr) {
        return installer.install(archive, requireSignature, trusted, [progress](double p) {
            if (progress) progress->push_back(p);
        });
    }
    std::string refusal(const std::filesystem::path& archive, bool requireSignature = false) {
        return refusalOf([&] { install(archive, requireSignature); });
    }
    // What the modules root holds besides installed modules: staging folders left behind.
    std::vector<std::string> hiddenEntries() const {
        std::vector<std::string> names;
        // Iterating a missing directory throws, and the root does not exist before the first
        // install, so absence counts as nothing left behind.
        if (!std::filesystem::exists(installer.root())) return names;
        for (const auto& e : std::filesystem::directory_iterator(installer.root()))
            if (e.path().filename().string().starts_with(".")) names.push_back(e.path().filename().string());
        return names;
    }
};

TEST(ResourceModuleInstaller, InstallsIntoAFolderNamedByTheIdWithRisingProgress) {
    InstallerHarness h;
    EXPECT_TRUE(h.installer.installedModules().empty()) << "no root yet";
    std::vector<double> progress;
    const InstalledResourceModule module = h.install(h.module("warm-pack", "1.0.0"), false, &progress);
    EXPECT_EQ(module.folder, h.installer.root() / "warm-pack");
    EXPECT_EQ(testing::readFileText(module.folder / "resources/film.cube"), identityCube());
    EXPECT_TRUE(std::filesystem::exists(module.folder / "manifest.json"));
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_EQ(h.installer.installedModules(), std::vector<InstalledResourceModule>{module});
    EXPECT_TRUE(h.hiddenEntries().empty());
    EXPECT_FALSE(h.installer.isInstalling());
}

// Versions compare number by number: 1.10.0 follows 1.2.0 and 1.9.9 precedes 1.10.0, though plain
// text order says the opposite in both cases.
TEST(ResourceModuleInstaller, ReplacesWithTheSameOrANewerVersionOnly) {
    InstallerHarness h;
    h.install(h.module("pack", "1.2.0"));
    // The new version leaves out resources/film.cube, so finding that file afterwards would show
    // that the folder was merged instead of replaced.
    std::vector<ModuleFile> newer = {{"resources/cool.json", colorPresetJson(-0.5), ResourceModuleKind::colorPreset, "차가운 톤"}};
    h.install(h.module("pack", "1.2.0"));
    const auto replaced = h.install(h.module("pack", "1.10.0", newer));
    EXPECT_EQ(replaced.manifest.version, "1.10.0");
    EXPECT_FALSE(std::filesystem::exists(replaced.folder / "resources/film.cube")) << "the previous files are gone";
    EXPECT_TRUE(std::filesystem::exists(replaced.folder / "resources/cool.json"));
    EXPECT_EQ(h.refusal(h.module("pack", "1.9.9")), kModuleOlderVersionMessage);
    EXPECT_EQ(h.installer.installedModules().front().manifest.version, "1.10.0");
    EXPECT_TRUE(h.hiddenEntries().empty());
}

TEST(ResourceModuleInstaller, RefusesArchivesWhoseContentDoesNotMatchTheManifestAndLeavesNothing) {
    InstallerHarness h;
    const auto files = sampleModuleFiles();
    const std::string manifest = manifestText(manifestFor("pack", "1.0.0", files));
    auto withFiles = [&](std::vector<ModuleFile> archived) { return h.archive(moduleArchive(manifest, archived)); };
    std::vector<ModuleFile> extra = files, fewer = files, changed = files;
    extra.push_back({"resources/extra.png", greyPng(2, 2), ResourceModuleKind::image, "덤"});
    fewer.pop_back();
    changed[2].content[0] = 'X';  // same size, other bytes

    struct Case { const char* why; std::filesystem::path archive; bool requireSignature; std::string message; };
    // The oversized manifest is 127,999 spaces plus two braces, 128,001 bytes, one past the limit.
    // Leading blanks are valid JSON, so its size decides the message, and the bare {} in the next
    // row gets a different one. The foreign signature claims the registered name "studio" and is
    // refused although its row requires no signature: a signature that is present must verify.
    const std::vector<Case> cases = {
        {"one file more", withFiles(extra), false, kModuleArchiveMessage},
        {"one file fewer", withFiles(fewer), false, kModuleArchiveMessage},
        {"changed bytes", withFiles(changed), false, std::string(kModuleDamagedMessage) + "필름 LUT"},
        {"unsigned download", withFiles(files), true, kModuleSignatureRequiredMessage},
        {"signed with an unknown key",
         h.archive(moduleArchive(manifest, files, TestPublisherKey().signatureJson("studio", manifest))), false,
         kModuleSignatureMessage},
        {"manifest over 128,000 bytes", h.archive(buildZip({{"manifest.json", std::string(127'999, ' ') + "{}", true}})), false,
         kModuleArchiveMessage},
        {"manifest that is no manifest", h.archive(buildZip({{"manifest.json", "{}"}})), false, kModuleManifestUnreadableMessage},
        {"not an archive", h.archive("just text, not a zip archive at all"), false, kModuleArchiveMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(h.refusal(c.archive, c.requireSignature), c.message);
        EXPECT_TRUE(h.installer.installedModules().empty());
        EXPECT_TRUE(h.hiddenEntries().empty());
        EXPECT_FALSE(h.installer.isInstalling());
    }
    EXPECT_EQ(h.install(h.module("pack", "1.0.0", files, true), true).manifest.id, "pack") << "signed by the registered key";
}

// module() derives the manifest from the very file it archives, so the two agree and the refusal
// has to come from reading the content as its declared kind.
TEST(ResourceModuleInstaller, RefusesResourcesWhoseContentIsNotWhatTheirKindSays) {
    InstallerHarness h;
    Adjustments withLut;
    withLut.lutPath = Text("");
    ClipAudioSettings loud;
    loud.outputGain = 40;
    struct Case { const char* why; ModuleFile file; std::string message; };
    // The picture rows separate two limits. 16,385 by 1 has few pixels and fails by width; 10,000
    // by 8,001 keeps its sides within bounds but makes 80,010,000 pixels.
    const std::vector<Case> cases = {
        {"preset with an empty LUT path", {"resources/a.json", json::encode(withLut).dump(), ResourceModuleKind::colorPreset, "a"},
         kModulePresetPathMessage},
        {"colour preset that is no preset", {"resources/a.json", "[1,2]", ResourceModuleKind::colorPreset, "a"},
         kModulePresetUnreadableMessage},
        {"audio values out of range", {"resources/a.json", json::encode(loud).dump(), ResourceModuleKind::audioPreset, "a"},
         kAudioEffectValuesMessage},
        {"LUT that is no cube", {"resources/a.cube", "LUT_3D_SIZE 2\n0 0 0\n", ResourceModuleKind::lut, "a"}, ""},
        {"animated picture", {"resources/a.png", greyPng(2, 2, 3), ResourceModuleKind::image, "a"}, kModuleImageMessage},
        {"picture 16,385 wide", {"resources/a.png", greyPng(16'385, 1), ResourceModuleKind::image, "a"}, kModuleImageMessage},
        {"picture over 80 million pixels", {"resources/a.png", greyPng(10'000, 8'001), ResourceModuleKind::image, "a"},
         kModuleImageMessage},
        {"text named as a picture", {"resources/a.png", "not a picture", ResourceModuleKind::image, "a"}, kModuleImageMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string message = h.refusal(h.module("pack", "1.0.0", {c.file}));
        // A row without a fixed message accepts whatever text the refusal carries, as long as
        // there is one.
        if (c.message.empty()) { EXPECT_FALSE(message.empty()); }
        else EXPECT_EQ(message, c.message);
        EXPECT_TRUE(h.installer.installedModules().empty());
    }
    // Close under both limits: a side of 16,384 is allowed, and one more line of pixels would give
    // 80,003,072.
    EXPECT_NO_THROW(h.install(h.module("pack", "1.0.0", {{"resources/a.png", greyPng(16'384, 4'882), ResourceModuleKind::image, "a"}})))
        << "79,986,688 pixels";
}

TEST(ResourceModuleInstaller, ListsValidModulesByNameAsPeopleReadThem) {
    InstallerHarness h;
    // The name is changed before the manifest becomes text, and the files stay as they were, so
    // the archive still matches its manifest.
    auto named = [&](const std::string& id, const std::string& name) {
        auto files = sampleModuleFiles();
        ResourceModuleManifest m = manifestFor(id, "1.0.0", files);
        m.name = name;
        h.install(h.archive(moduleArchive(manifestText(m), files)));
    };
    // Install order, id order and plain text order would each give another list: as text, "Pack
    // 10" sorts before "Pack 2", and capitals sort before "alpha". Digits therefore count as
    // numbers and case is ignored.
    named("pack-ten", "Pack 10");
    named("pack-two", "Pack 2");
    named("lower", "alpha");
    std::filesystem::create_directories(h.installer.root() / "other-id");
    // A valid manifest whose id is "lower" sits in a folder of another name, so the listing must
    // compare the two or show alpha twice.
    std::filesystem::copy_file(h.installer.root() / "lower/manifest.json", h.installer.root() / "other-id/manifest.json");
    std::filesystem::create_directories(h.installer.root() / "Upper");
    std::filesystem::create_directories(h.installer.root() / "oversized");
    h.folder.write("KAVRI Studio/Modules/oversized/manifest.json", std::string(128'001, ' '));
    std::filesystem::create_directory_symlink(h.installer.root() / "pack-two", h.installer.root() / "linked");
    std::vector<std::string> names;
    for (const auto& m : h.installer.installedModules()) names.push_back(m.manifest.name);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Pack 2", "Pack 10"}));
}

TEST(ResourceModuleInstaller, RemovesOnlyAModulesOwnFolder) {
    InstallerHarness h;
    InstalledResourceModule module = h.install(h.module("pack", "1.0.0"));
    // Each forged record spoils one half of the pair that remove() checks. Here the id is good and
    // the folder lies outside the root; below, the folder is good and the id would climb out of
    // the root through "..".
    InstalledResourceModule elsewhere = module;
    elsewhere.folder = h.folder / "outside";
    EXPECT_EQ(refusalOf([&] { h.installer.remove(elsewhere); }), kModuleArchiveMessage);
    InstalledResourceModule badID = module;
    badID.manifest.id = "../pack";
    EXPECT_EQ(refusalOf([&] { h.installer.remove(badID); }), kModuleArchiveMessage);
    h.installer.remove(module);
    EXPECT_FALSE(std::filesystem::exists(module.folder));

    // A module folder swapped for a link to another folder is not listed, removed or installed over.
    std::filesystem::create_directories(h.folder / "target");
    // The link takes the path the removed module left free, so the old record still has a matching
    // id and folder path, and just the kind of entry differs.
    std::filesystem::create_directory_symlink(h.folder / "target", module.folder);
    EXPECT_TRUE(h.installer.installedModules().empty());
    EXPECT_EQ(refusalOf([&] { h.installer.remove(module); }), kModuleArchiveMessage);
    EXPECT_EQ(h.refusal(h.module("pack", "1.0.0")), kModuleArchiveMessage);
    EXPECT_TRUE(std::filesystem::exists(h.folder / "target"));
}

TEST(ResourceModuleInstaller, OneInstallAtATimeAndCancellationLeavesNothing) {
    InstallerHarness h;
    const auto archive = h.module("pack", "1.0.0");
    std::string second;
    // install() calls back while it runs, so the nested calls meet an installer that is still
    // occupied. The check on second makes them run once, at the first report.
    h.installer.install(archive, false, h.trusted, [&](double) {
        if (second.empty()) {
            second = refusalOf([&] { h.install(archive); });
            EXPECT_EQ(refusalOf([&] { h.installer.remove(InstalledResourceModule{manifestFor("pack", "1.0.0", {}), h.installer.root() / "pack"}); }),
                      kModuleArchiveMessage);
        }
    });
    EXPECT_EQ(second, kModuleInstallRunningMessage);
    EXPECT_EQ(h.installer.installedModules().size(), 1u) << "the first install finished";

    dispatch::CancellationSource source;
    const auto other = h.module("other", "1.0.0");
    // Cancelling from a progress report stops an install that has already begun. The caller sees
    // the Cancelled exception, not a refusal text, and the staging folder and the installing flag
    // must still be cleared.
    EXPECT_THROW(h.installer.install(other, false, h.trusted, [&](double) { source.cancel(); }, source.token()), dispatch::Cancelled);
    EXPECT_FALSE(h.installer.isInstalling());
    EXPECT_TRUE(h.hiddenEntries().empty());
    EXPECT_EQ(h.installer.installedModules().size(), 1u);
}

}  // namespace
}  // namespace kavri::test
