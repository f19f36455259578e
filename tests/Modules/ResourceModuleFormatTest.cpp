/*
 * Tests the rules of a resource module package from the smallest part to the whole: identifiers
 * and versions, the manifest's own checks, its decoding from JSON, the signature over its text and
 * the digest of a file. Most tables start from one valid manifest and break a single rule, so the
 * expected message belongs to that rule. An empty expected message stands for acceptance, as
 * `refusalOf` is compared with it directly. Limits are tried on both sides where that is cheap,
 * for instance 512 and 513 files.
 */
#include "Modules/ResourceModuleFormat.hpp"

#include <gtest/gtest.h>

#include "Modules/ModuleFixtures.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

// Built anew at each call, so edits do not carry over. The tables below reach its resources by
// position: they use index 2 as a LUT and index 3 as a PNG, so reordering the sample files would
// change what those cases test.
ResourceModuleManifest validManifest() { return manifestFor("color-pack.2", "1.2.3", sampleModuleFiles()); }

TEST(ModuleIdentifier, AcceptsLowerCaseNamesStartingWithALetter) {
    struct Case { std::string text; bool valid; };
    // The length limit lies between 80 and 81. Digits, hyphens and dots are fine after the first
    // letter, as in "color-pack.2", but not in first place, and an underscore or a letter outside
    // ASCII is refused anywhere.
    for (const Case& c : {Case{"a", true}, Case{"color-pack.2", true}, Case{std::string(80, 'a'), true},
                          Case{"Color", false}, Case{"1pack", false}, Case{"pack_one", false}, Case{"", false},
                          Case{std::string(81, 'a'), false}, Case{"팩", false}, Case{"-pack", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidModuleIdentifier(c.text), c.valid);
    }
}

TEST(ModuleVersion, ParsesThreeBoundedIntegers) {
    using V = std::array<std::int64_t, 3>;
    struct Case { std::string text; std::optional<V> parsed; };
    // Pieces are read as numbers, so "01.02.03" and "+1.0.0" are accepted and lose their zeros and
    // sign. 100000 is the largest value taken. A piece of twenty digits does not fit in 64 bits
    // and has to be refused, not wrapped round. The dot at the end of "1.2.3." counts as the start
    // of a fourth, empty piece.
    for (const Case& c : {Case{"1.2.3", V{1, 2, 3}}, Case{"0.0.0", V{0, 0, 0}}, Case{"100000.0.0", V{100000, 0, 0}},
                          Case{"01.02.03", V{1, 2, 3}}, Case{"+1.0.0", V{1, 0, 0}}, Case{"1.2", std::nullopt},
                          Case{"1.2.3.4", std::nullopt}, Case{"1..3", std::nullopt}, Case{"1.2.x", std::nullopt},
                          Case{"100001.0.0", std::nullopt}, Case{"-1.0.0", std::nullopt}, Case{"", std::nullopt},
                          Case{"1.2.3.", std::nullopt}, Case{"99999999999999999999.0.0", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseModuleVersion(c.text), c.parsed);
    }
}

TEST(ResourceModuleManifest, ValidationRefusesEachBrokenRuleWithItsMessage) {
    using Edit = std::function<void(ResourceModuleManifest&)>;
    struct Case { const char* why; Edit edit; const char* message; };
    // Two messages divide the work: rules about the manifest as a whole give the unusable message,
    // and rules about a single entry give the resource list message. A path used twice belongs to
    // the first kind, because each entry is valid by itself. The name is measured in characters,
    // not bytes: 100 Korean syllables take 300 bytes in UTF-8 and pass, while 101 Latin letters do
    // not.
    const std::vector<Case> cases = {
        {"valid", [](auto&) {}, ""},
        {"format version 2", [](auto& m) { m.formatVersion = 2; }, kModuleUnusableMessage},
        {"bad id", [](auto& m) { m.id = "Pack"; }, kModuleUnusableMessage},
        {"empty name", [](auto& m) { m.name = ""; }, kModuleUnusableMessage},
        {"101 characters", [](auto& m) { m.name = std::string(101, 'x'); }, kModuleUnusableMessage},
        {"100 Korean characters", [](auto& m) { m.name = [] { std::string s; for (int i = 0; i < 100; ++i) s += "가"; return s; }(); }, ""},
        {"bad version", [](auto& m) { m.version = "1.2"; }, kModuleUnusableMessage},
        {"minimum equals the host", [](auto& m) { m.minimumHostVersion = "0.9.0"; }, ""},
        {"minimum above the host", [](auto& m) { m.minimumHostVersion = "0.9.1"; }, kModuleUnusableMessage},
        {"major 0 with minimum 1.0.0", [](auto& m) { m.minimumHostVersion = "1.0.0"; }, kModuleUnusableMessage},
        {"major below the host's", [](auto& m) { m.maximumHostMajor = -1; }, kModuleUnusableMessage},
        {"no workspaces", [](auto& m) { m.workspaces.clear(); }, kModuleUnusableMessage},
        {"a workspace twice", [](auto& m) { m.workspaces = {Workspace::raw, Workspace::raw}; }, kModuleUnusableMessage},
        {"no resources", [](auto& m) { m.resources.clear(); }, kModuleUnusableMessage},
        {"a path twice", [](auto& m) { m.resources[1].path = m.resources[0].path; }, kModuleUnusableMessage},
        {"upper-case digest", [](auto& m) { m.resources[0].sha256[5] = 'A'; }, kModuleResourceListMessage},
        {"short digest", [](auto& m) { m.resources[0].sha256.pop_back(); }, kModuleResourceListMessage},
        {"PNG path of a LUT", [](auto& m) { m.resources[2].path = "resources/film.png"; }, kModuleResourceListMessage},
        {"hidden file", [](auto& m) { m.resources[0].path = "resources/.warm.json"; }, kModuleResourceListMessage},
        {"trailing slash", [](auto& m) { m.resources[0].path = "resources/warm/"; }, kModuleResourceListMessage},
        {"outside resources", [](auto& m) { m.resources[0].path = "warm.json"; }, kModuleResourceListMessage},
        {"parent piece", [](auto& m) { m.resources[0].path = "resources/../warm.json"; }, kModuleResourceListMessage},
        {"zero bytes", [](auto& m) { m.resources[0].bytes = 0; }, kModuleResourceListMessage},
        {"over 64 MiB", [](auto& m) { m.resources[0].bytes = kModuleResourceByteLimit + 1; }, kModuleResourceListMessage},
        {"capital extension", [](auto& m) { m.resources[3].path = "resources/paper.PNG"; }, ""},
        {"512 files of 1 MiB",
         [](auto& m) {
             // Copied by value before the list is cleared; a reference would point at a destroyed
             // entry.
             auto r = m.resources[3];
             m.resources.clear();
             for (int i = 0; i < 512; ++i) {
                 // Each path gets its own number, because a repeated path would be refused before
                 // the limit under test mattered.
                 r.path = "resources/p" + std::to_string(i) + ".png";
                 // 512 files of 1 MiB make 512 MiB in all, so this case is valid in both count and
                 // total size.
                 r.bytes = 1'048'576;
                 m.resources.push_back(r);
             }
         },
         ""},
        {"513 files",
         [](auto& m) {
             auto r = m.resources[3];
             m.resources.clear();
             // The sizes stay those of the sample, so one file too many is the only broken rule.
             for (int i = 0; i < 513; ++i) {
                 r.path = "resources/p" + std::to_string(i) + ".png";
                 m.resources.push_back(r);
             }
         },
         kModuleUnusableMessage},
        {"9 files of 64 MiB",
         [](auto& m) {
             auto r = m.resources[3];
             m.resources.clear();
             for (int i = 0; i < 9; ++i) {
                 r.path = "resources/p" + std::to_string(i) + ".png";
                 // Each file is exactly at its own limit and nine is a small count, so only the
                 // sum of 576 MiB is too large. Eight such files would make the 512 MiB accepted
                 // above.
                 r.bytes = kModuleResourceByteLimit;
                 m.resources.push_back(r);
             }
         },
         kModuleTooLargeMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh manifest per case, so no edit can hide or cause the refusal of a later one.
        ResourceModuleManifest m = validManifest();
        c.edit(m);
        EXPECT_EQ(refusalOf([&] { m.validate(moduleHostVersion); }), c.message);
    }
}

TEST(ResourceModuleManifest, DecodesTheEightKeysAndRefusesOtherShapesInKorean) {
    const ResourceModuleManifest m = validManifest();
    const std::string text = manifestText(m);
    // Writing and reading back has to give an equal manifest, which would reveal a field lost on
    // either side.
    EXPECT_EQ(decodeModuleManifest(text), m);
    Json extra = Json::parse(text);
    // Unknown keys are skipped, so a manifest with additional keys can still be read.
    extra["comment"] = "ignored";
    EXPECT_EQ(decodeModuleManifest(extra.dump()), m);

    // These edits work on the JSON, since a typed manifest could not hold a missing key or a text
    // in place of a number.
    struct Case { const char* why; std::function<void(Json&)> edit; };
    // One message covers all of these shapes. A missing key gets no default, 0.5 is not cut down
    // to 0, and names outside the known kinds and workspaces are not passed over.
    for (const Case& c : {Case{"missing key", [](Json& j) { j.erase("maximumHostMajor"); }},
                          Case{"wrong type", [](Json& j) { j["formatVersion"] = "1"; }},
                          Case{"fractional integer", [](Json& j) { j["maximumHostMajor"] = 0.5; }},
                          Case{"unknown kind", [](Json& j) { j["resources"][0]["kind"] = "plugin"; }},
                          Case{"unknown workspace", [](Json& j) { j["workspaces"] = {"cinema"}; }},
                          Case{"not an object", [](Json& j) { j = Json::array(); }}}) {
        SCOPED_TRACE(c.why);
        Json broken = Json::parse(text);
        c.edit(broken);
        EXPECT_EQ(refusalOf([&] { decodeModuleManifest(broken.dump()); }), kModuleManifestUnreadableMessage);
    }
    // Text that is not complete JSON ends in the same refusal, so the parser's own error does not
    // reach the caller.
    EXPECT_EQ(refusalOf([] { decodeModuleManifest("{\"id\": "); }), kModuleManifestUnreadableMessage);
    // The brackets balance, so the text is well-formed and its syntax gives no reason to refuse
    // it.
    EXPECT_EQ(refusalOf([] { decodeModuleManifest(std::string(10'000, '[') + std::string(10'000, ']')); }),
              kModuleManifestUnreadableMessage)
        << "deep nesting is refused before it is walked";
}

TEST(ModuleSignature, VerifiesTheExactManifestBytesAgainstRegisteredKeysOnly) {
    // Two separate key pairs: `key` is registered below as "studio", and `stranger` signs the same
    // text without being registered.
    const TestPublisherKey key, stranger;
    // The signature covers this exact text, so it is kept as a string and not written again from
    // the manifest.
    const std::string manifest = manifestText(validManifest());
    const ModuleTrustedKeys trusted{{"studio", key.publicBytes()}};
    const ResourceModuleSignature good{"studio", key.signBase64(manifest)};
    struct Case {
        const char* why;
        std::string bytes;
        std::optional<ResourceModuleSignature> signature;
        ModuleTrustedKeys keys;
        // Decides only whether a missing signature is refused. A signature that is present has to
        // verify even when this is false, as the failing cases below show.
        bool required;
        const char* message;
    };
    // Stored under the right name, so the lookup finds it; a key of the wrong length must end in
    // the ordinary signature message.
    const Bytes shortKey(std::vector<std::uint8_t>(31, 1));
    // Altered text is refused even when it means the same JSON, as with one added space or another
    // line end. The key name is compared exactly, so "Studio" does not find "studio". Without a
    // signature, the same manifest passes from disk and is refused as a download.
    for (const Case& c : {
             Case{"signed and verified", manifest, good, trusted, true, ""},
             Case{"one added space", manifest + " ", good, trusted, false, kModuleSignatureMessage},
             Case{"changed line ends", [&] { std::string s = manifest; s.replace(s.find('\n'), 1, "\r\n"); return s; }(), good,
                  trusted, false, kModuleSignatureMessage},
             Case{"no keys registered", manifest, good, {}, false, kModuleSignatureMessage},
             Case{"key name differs in case", manifest, ResourceModuleSignature{"Studio", good.signature}, trusted, false,
                  kModuleSignatureMessage},
             Case{"signed by a stranger", manifest, ResourceModuleSignature{"studio", stranger.signBase64(manifest)}, trusted,
                  false, kModuleSignatureMessage},
             Case{"malformed Base64", manifest, ResourceModuleSignature{"studio", "not base64!"}, trusted, false,
                  kModuleSignatureMessage},
             Case{"a key of 31 bytes", manifest, good, {{"studio", shortKey}}, false, kModuleSignatureMessage},
             Case{"unsigned, from disk", manifest, std::nullopt, {}, false, ""},
             Case{"unsigned, downloaded", manifest, std::nullopt, trusted, true, kModuleSignatureRequiredMessage},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(refusalOf([&] { verifyModuleSignature(c.bytes, c.signature, c.keys, c.required); }), c.message);
    }
}

TEST(ModuleFileDigest, StreamsTheFileAndStopsWhenCancelled) {
    testing::TemporaryFolder folder;
    // A file without content still has a digest and is not treated as an error.
    EXPECT_EQ(sha256HexOfFile(folder.write("empty", "")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string big(3'000'000, 'k');
    const auto file = folder.write("big", big);
    // Compared with the digest of the same bytes taken from memory, so a piece lost or read twice
    // between chunks would show.
    EXPECT_EQ(sha256HexOfFile(file), sha256Of(big)) << "more than one chunk";
    dispatch::CancellationSource source;
    // Cancelled before the call on a file that was just read without trouble, so only the token
    // can end it.
    source.cancel();
    EXPECT_THROW(sha256HexOfFile(file, source.token()), dispatch::Cancelled);
    // A file that cannot be opened throws and does not pass for an empty one.
    EXPECT_THROW(sha256HexOfFile(folder / "missing"), PosixError);
}

}  // namespace
}  // namespace kavri::test
