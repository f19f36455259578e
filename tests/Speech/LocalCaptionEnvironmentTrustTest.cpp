/*
 * Tests the verification of a Python environment and a speech model against a fake setup on disk.
 * Tests alter one part of that setup and compare the resulting message, where an empty text means
 * it was accepted. Success yields a record of the files relied on, and the last test checks that
 * reverification compares the disk with that record.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "Speech/LocalCaptionEnvironmentTrust.hpp"
#include "support/FakeSpeechEnvironment.hpp"
#include "support/StudioErrorText.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using testing::writeTextFile;

// GoogleTest builds a new fixture for each test, so a test may damage the environment without
// affecting the next.
class EnvironmentTrustTest : public ::testing::Test {
protected:
    std::string verifyError(const std::filesystem::path& python) const {
        return testing::userFacingErrorText([&] { verifyEnvironmentTrust(python, fake.model); });
    }
    std::string verifyError() const { return verifyError(fake.python); }
    // Moves the modification time five seconds ahead and leaves the contents alone. A change of
    // whole seconds also shows on file systems with coarse timestamps.
    void touch(const std::filesystem::path& file) const {
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    }

    // Declared before the fake environment, which is built inside this folder and needs its path.
    testing::TemporaryFolder folder;
    testing::FakeSpeechEnvironment fake{folder.path()};
};

TEST_F(EnvironmentTrustTest, RecordsTheFilesItReliedOn) {
    const LocalCaptionASRTrust trust = verifyEnvironmentTrust(fake.python, fake.model);
    // The record holds the file behind the link, so it names the real interpreter and not the link
    // in the environment's bin folder.
    EXPECT_EQ(trust.python.path, std::filesystem::canonical("/usr/bin/python3").string());
    EXPECT_EQ(trust.sitePackages, fake.sitePackages.string());
    EXPECT_EQ(trust.loader.path, std::filesystem::canonical(fake.sitePackages / kSpeechPackageLoader).string());
    EXPECT_EQ(trust.metadata.path, std::filesystem::canonical(fake.sitePackages / kSpeechPackageMetadata).string());
    EXPECT_EQ(trust.weights.path, std::filesystem::canonical(fake.model / "model.bin").string());
    EXPECT_TRUE(trust.volumeUUIDs.empty());  // nothing here lies on a removable volume
}

TEST_F(EnvironmentTrustTest, AcceptsOnlyInterpretersNamedLikePythonInsideBin) {
    // These links all lead to the same interpreter, so the name alone decides. A minor version
    // such as python3.12 is accepted, while a third number or a capital P is not.
    for (const char* name : {"python", "python3.12"}) std::filesystem::create_symlink(fake.python, fake.python.parent_path() / name);
    for (const char* name : {"python3.12.1", "Python3"}) std::filesystem::create_symlink(fake.python, fake.python.parent_path() / name);
    // A good name in the wrong place: this link lies in the environment folder itself, not in bin.
    std::filesystem::create_symlink(fake.python, fake.environment / "python3");
    struct Case {
        std::filesystem::path python;
        bool accepted;
    };
    for (const Case& c : {Case{fake.python, true}, Case{fake.python.parent_path() / "python", true},
                          Case{fake.python.parent_path() / "python3.12", true},
                          Case{fake.python.parent_path() / "python3.12.1", false},
                          Case{fake.python.parent_path() / "Python3", false}, Case{fake.environment / "python3", false},
                          Case{"bin/python3", false}}) {
        SCOPED_TRACE(c.python.string());
        EXPECT_EQ(verifyError(c.python), c.accepted ? "" : kSpeechInterpreterMessage);
    }
}

TEST_F(EnvironmentTrustTest, RequiresAnIsolatedEnvironment) {
    struct Case {
        std::string configuration;
        std::string expected;
    };
    // Letter case doesn't matter in the key or the value, but the spaces around the equals sign
    // do. Bytes that aren't valid UTF-8 spoil the file even after a correct line. The last case is
    // one byte over 16 KiB and gets the size message, not the isolation one.
    for (const Case& c : {Case{"home = /usr/bin\nINCLUDE-SYSTEM-SITE-PACKAGES = FALSE\n", ""},
                          Case{"home = /usr/bin\ninclude-system-site-packages=false\n", kSpeechIsolationMessage},
                          Case{"include-system-site-packages = true\n", kSpeechIsolationMessage},
                          Case{"include-system-site-packages = false\n\xff\xfe", kSpeechIsolationMessage},
                          Case{std::string(16385, '#'), kSpeechEnvironmentTooLargeMessage}}) {
        // Shortens the trace, as one of the cases is more than 16,000 characters long.
        SCOPED_TRACE(c.configuration.substr(0, 60));
        writeTextFile(fake.environment / "pyvenv.cfg", c.configuration);
        EXPECT_EQ(verifyError(), c.expected);
    }
}

TEST_F(EnvironmentTrustTest, FindsThePackageInExactlyOneOfAtMostEightLibraryFolders) {
    const auto lib = fake.environment / "lib";
    std::filesystem::create_directories(lib / "python3.99" / "site-packages");
    EXPECT_EQ(verifyError(), "");  // a second interpreter version without the package
    // Two copies are refused with the same message as none, because the check can't tell which one
    // would be loaded.
    writeTextFile(lib / "python3.99" / "site-packages" / kSpeechPackageLoader, "# another copy\n");
    EXPECT_EQ(verifyError(), kSpeechPackageMissingMessage);
    // Removes the second copy, so that the count below starts from the fake's own library folder.
    std::filesystem::remove_all(lib / "python3.99");
    // Adds python3.50 to python3.57, which makes nine with the existing folder. They are empty,
    // yet they count towards the limit.
    for (int n = 0; n < 8; ++n) std::filesystem::create_directories(lib / ("python3." + std::to_string(50 + n)));
    EXPECT_EQ(verifyError(), kSpeechLibraryLayoutMessage);  // nine candidates, before the package is looked for
}

TEST_F(EnvironmentTrustTest, PinsTheReleaseByItsMetadata) {
    const auto metadata = fake.sitePackages / kSpeechPackageMetadata;
    // The version has to be a complete line. Without the line break, 1.2.1 would also match the
    // start of 1.2.10, so both the unfinished line and the longer version are refused. The last
    // text is one byte over 2 MiB.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {"Name: faster-whisper\nVersion: 1.2.1\n", ""},
             {"Name: faster-whisper\nVersion: 1.2.1", kSpeechVersionMessage},
             {"Name: faster-whisper\nVersion: 1.2.10\n", kSpeechVersionMessage},
             {std::string(2'097'153, 'x'), kSpeechMetadataTooLargeMessage}}) {
        SCOPED_TRACE(text.substr(0, 40));
        writeTextFile(metadata, text);
        EXPECT_EQ(verifyError(), expected);
    }
    std::filesystem::remove(metadata);
    // A missing metadata file surfaces as the system error itself, not as one of the messages
    // written for the user.
    EXPECT_THROW(verifyEnvironmentTrust(fake.python, fake.model), PosixError);
}

TEST_F(EnvironmentTrustTest, AcceptsOnlyAConvertedWhisperModelConfiguration) {
    const auto configuration = fake.model / "config.json";
    // The top level must be an object, and lang_ids must be present and hold numbers. An empty
    // suppress_ids list is fine, as the first case shows. The last text is blank but one byte over
    // 16 KiB, so its size is reported before its contents.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {R"({"lang_ids": [50259], "suppress_ids": [], "suppress_ids_begin": [220]})", ""},
             {R"([1, 2])", kSpeechModelMessage},
             {R"({"suppress_ids": [], "suppress_ids_begin": [220]})", kSpeechModelMessage},
             {R"({"lang_ids": ["ko"], "suppress_ids": [], "suppress_ids_begin": [220]})", kSpeechModelMessage},
             {R"({"lang_ids": [1], "suppress_ids": [], "suppress_ids_begin": [], "alignment_heads": [[1]]})", kSpeechModelMessage},
             {std::string(16385, ' '), kSpeechModelTooLargeMessage}}) {
        SCOPED_TRACE(text.substr(0, 60));
        writeTextFile(configuration, text);
        EXPECT_EQ(verifyError(), expected);
    }
}

// The language tokens of a model built on the large-v3 vocabulary (100 languages, 128 mel bands).
std::string largeV3Configuration() {
    std::string ids;
    // Joins 50259 to 50358. The comma goes before each id except the first, since JSON allows no
    // trailing comma.
    for (int i = 0; i < 100; ++i) ids += (i ? ", " : "") + std::to_string(50259 + i);
    return R"({"lang_ids": [)" + ids + R"(], "suppress_ids": [1], "suppress_ids_begin": [220, 50257]})";
}

TEST_F(EnvironmentTrustTest, RequiresEveryFileTheRuntimeOpensInTheModelFolder) {
    const std::string feature128 = R"({"feature_size": 128, "sampling_rate": 16000, "hop_length": 160})";
    // Describes one change to a complete model folder. Without a preprocessor text no such file is
    // written, and an empty expected text means the model is accepted.
    struct Case {
        const char* why;
        bool largeV3;
        std::vector<const char*> removed;
        std::optional<std::string> preprocessor;
        std::string expected;
    };
    // The number of languages decides which front end is needed. An 80-band model may go without
    // preprocessor_config.json, but a file that says 128 is refused. A large-v3 model needs the
    // file, and it must say 128 bands; a sampling rate of 44100 is refused even then.
    const Case cases[] = {
        {"an 80-band model as converted", false, {}, std::nullopt, ""},
        {"no tokenizer", false, {"tokenizer.json"}, std::nullopt, speechModelFileMissingMessage("tokenizer.json")},
        {"no vocabulary", false, {"vocabulary.json"}, std::nullopt,
         speechModelFileMissingMessage("vocabulary.json 또는 vocabulary.txt")},
        {"no weights", false, {"model.bin"}, std::nullopt, speechModelFileMissingMessage("model.bin")},
        {"an 80-band model told 128 bands", false, {}, feature128, kSpeechModelMessage},
        {"a large-v3 model with its front end", true, {}, feature128, ""},
        {"a large-v3 model without it", true, {}, std::nullopt, speechModelFileMissingMessage("preprocessor_config.json")},
        {"a large-v3 model told 80 bands", true, {}, R"({"feature_size": 80})", kSpeechModelMessage},
        {"a front end for another sampling rate", true, {}, R"({"feature_size": 128, "sampling_rate": 44100})",
         kSpeechModelMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets its own folder, because files removed or written for one would otherwise
        // carry over into the next.
        testing::TemporaryFolder root;
        testing::FakeSpeechEnvironment setup{root.path()};
        if (c.largeV3) writeTextFile(setup.model / "config.json", largeV3Configuration());
        for (const char* name : c.removed) std::filesystem::remove(setup.model / name);
        if (c.preprocessor) writeTextFile(setup.model / "preprocessor_config.json", *c.preprocessor);
        const std::string failure =
            testing::userFacingErrorText([&] { verifyEnvironmentTrust(setup.python, setup.model); });
        EXPECT_EQ(failure, c.expected);
        // A refused model yields no record, so there is nothing further to compare.
        if (!failure.empty()) continue;
        const LocalCaptionASRTrust trust = verifyEnvironmentTrust(setup.python, setup.model);
        // Stops here if either record is absent, since the lines below dereference both.
        ASSERT_TRUE(trust.tokenizer && trust.vocabulary);
        EXPECT_EQ(trust.tokenizer->path, std::filesystem::canonical(setup.model / "tokenizer.json").string());
        EXPECT_EQ(trust.vocabulary->path, std::filesystem::canonical(setup.model / "vocabulary.json").string());
        // The front end's file is recorded exactly when the case wrote one.
        EXPECT_EQ(trust.preprocessor.has_value(), c.preprocessor.has_value());
    }

    // An older conversion's vocabulary is taken in its place.
    std::filesystem::rename(fake.model / "vocabulary.json", fake.model / "vocabulary.txt");
    EXPECT_EQ(verifyEnvironmentTrust(fake.python, fake.model).vocabulary->path,
              std::filesystem::canonical(fake.model / "vocabulary.txt").string());
}

TEST_F(EnvironmentTrustTest, APythonOutsideAVirtualEnvironmentIsToldHowToMakeOne) {
    // A missing pyvenv.cfg gets its own message, unlike one that is present with unsuitable
    // contents.
    std::filesystem::remove(fake.environment / "pyvenv.cfg");
    EXPECT_EQ(verifyError(), kSpeechNotEnvironmentMessage);
    // Pins the command inside the message, so its package version has to stay in step with the
    // release the metadata check accepts.
    EXPECT_NE(std::string(kSpeechNotEnvironmentMessage).find("python3 -m venv ENV && ENV/bin/pip install faster-whisper==1.2.1"),
              std::string::npos);
}

TEST_F(EnvironmentTrustTest, ReverificationNoticesEveryChangeOfWhatWasTrusted) {
    const LocalCaptionASRConfiguration verified = LocalCaptionASRConfiguration::verified(fake.python, fake.model);
    // With nothing changed on disk, reverification returns an equal configuration, so the failures
    // below come from the changes made there.
    EXPECT_EQ(verified.reverify(), verified);
    EXPECT_EQ(verified.modelPath, fake.model.string());
    ASSERT_TRUE(verified.modelSelection);
    EXPECT_TRUE(verified.modelSelection->bookmark);

    LocalCaptionASRConfiguration unverified = verified;
    // Without a record there is nothing to compare with, and that counts as a change, not as a
    // pass.
    unverified.trust.reset();
    EXPECT_EQ(testing::userFacingErrorText([&] { unverified.reverify(); }), kSpeechEnvironmentChangedMessage);

    // A record stored before the model's other files were recorded reads, but no longer matches.
    Json older = json::encode(verified);
    older["trust"].erase("tokenizer");
    older["trust"].erase("vocabulary");
    // Decoding has to tolerate the two missing keys; the refusal comes later, from reverify.
    const auto stored = json::decode<LocalCaptionASRConfiguration>(older);
    EXPECT_EQ(testing::userFacingErrorText([&] { stored.reverify(); }), kSpeechEnvironmentChangedMessage);

    for (const auto& file : {fake.model / "model.bin", fake.model / "tokenizer.json", fake.model / "vocabulary.json",
                             fake.sitePackages / kSpeechPackageLoader, fake.environment / "pyvenv.cfg"}) {
        SCOPED_TRACE(file.string());
        // Verifies again for each file, because the previous touch has already outdated the
        // earlier record.
        const LocalCaptionASRConfiguration fresh = LocalCaptionASRConfiguration::verified(fake.python, fake.model);
        touch(file);
        EXPECT_EQ(testing::userFacingErrorText([&] { fresh.reverify(); }), kSpeechEnvironmentChangedMessage);
    }

    // An upgrade of the interpreter the link points to.
    const LocalCaptionASRConfiguration fresh = LocalCaptionASRConfiguration::verified(fake.python, fake.model);
    const auto other = folder / "python3.11-new";
    // The copy has the same bytes under another path, so a comparison of contents alone wouldn't
    // notice the switch.
    std::filesystem::copy_file(std::filesystem::canonical(fake.python), other);
    // The old link has to go first, as create_symlink fails when the name already exists.
    std::filesystem::remove(fake.python);
    std::filesystem::create_symlink(other, fake.python);
    EXPECT_EQ(testing::userFacingErrorText([&] { fresh.reverify(); }), kSpeechEnvironmentChangedMessage);
}

}  // namespace
}  // namespace kavri
