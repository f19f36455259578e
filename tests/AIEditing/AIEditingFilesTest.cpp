/*
 * Checks what the assistant keeps between requests: service keys, model names, editing skills and
 * the scopes a user agreed to send. Files go to a temporary folder, while secrets and preferences
 * use in-memory stores, so tests do not touch the user's own data. Refusals are compared by
 * message through failureOf, and after most of them the earlier stored value is read again to show
 * that it survived.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "AIEditing/AIEditFixtures.hpp"
#include "AIEditing/AIEditingSkill.hpp"
#include "AIEditing/AIProvider.hpp"
#include "AIEditing/AITransferConsent.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

// The mask drops the file type bits and keeps the nine permission bits, so an owner-only file
// reads as 0600.
unsigned modeOf(const std::filesystem::path& p) {
    struct stat s {};
    ::stat(p.c_str(), &s);
    return s.st_mode & 0777;
}

// Walks one key store through saving, replacing, refusing and deleting. Keys are held per
// provider, so changing the openAI key leaves the claude key alone.
TEST(AIKeyStore, KeepsTrimmedKeysInTheSecretStoreAndNothingOnDisk) {
    testing::TemporaryFolder folder;
    auto secrets = std::make_shared<MemorySecretStore>();
    // The folder is passed but not created; the check further down shows that saving does not
    // create it either.
    const AIKeyStore keys(secrets, folder / "keys");
    EXPECT_FALSE(keys.keepsKeysAcrossRuns());
    EXPECT_EQ(keys.readKey(AIProvider::openAI), std::nullopt);
    keys.deleteKey(AIProvider::openAI);  // nothing stored: done

    // Blanks and the line break around a key are removed before it is checked, so a pasted key
    // works; the save after it replaces the value.
    keys.saveKey("  sk-first\n", AIProvider::openAI);
    keys.saveKey("sk-second", AIProvider::openAI);
    keys.saveKey("claude-key", AIProvider::claude);
    EXPECT_EQ(keys.readKey(AIProvider::openAI), "sk-second");
    EXPECT_EQ(secrets->lookup("openAI"), "sk-second");
    EXPECT_EQ(keys.readKey(AIProvider::claude), "claude-key");
    EXPECT_EQ(keys.readKey(AIProvider::gemini), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder / "keys")) << "no key file is written";

    // A blank or tab inside a key, a non-ASCII letter, and a key that is empty after trimming are
    // refused.
    for (const char* bad : {"sk key", "sk\tkey", "키", "", "   "}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(failureOf([&] { keys.saveKey(bad, AIProvider::openAI); }), kAIInvalidKeyMessage);
    }
    // 2,049 characters is too long. The read that follows shows that no refused save disturbed the
    // stored key.
    EXPECT_EQ(failureOf([&] { keys.saveKey(std::string(2049, 'k'), AIProvider::openAI); }), kAIInvalidKeyMessage);
    EXPECT_EQ(keys.readKey(AIProvider::openAI), "sk-second");
    keys.deleteKey(AIProvider::openAI);
    EXPECT_EQ(keys.readKey(AIProvider::openAI), std::nullopt);
    EXPECT_EQ(keys.readKey(AIProvider::claude), "claude-key");
}

// Reading a key is what triggers the move: the file's content goes into the secret store and the
// file is removed.
TEST(AIKeyStore, MovesAKeyFileOfAnEarlierVersionIntoTheSecretStore) {
    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "keys");
    // The line break at the end is trimmed during the move. The openAI file holds blanks inside
    // its text, so it fails the key check and yields no key.
    std::ofstream(folder / "keys" / "gemini.key") << "gm-old-key\n";
    std::ofstream(folder / "keys" / "openAI.key") << "not a key";
    auto secrets = std::make_shared<MemorySecretStore>();
    const AIKeyStore keys(secrets, folder / "keys");

    EXPECT_EQ(keys.readKey(AIProvider::gemini), "gm-old-key");
    EXPECT_EQ(secrets->lookup("gemini"), "gm-old-key");
    EXPECT_FALSE(std::filesystem::exists(folder / "keys" / "gemini.key")) << "the clear copy is gone";
    // The file no longer exists at this point, so this value can only come from the secret store.
    EXPECT_EQ(keys.readKey(AIProvider::gemini), "gm-old-key") << "read again from the secret store";

    EXPECT_EQ(keys.readKey(AIProvider::openAI), std::nullopt) << "an unusable file is not a key";
    // The unusable openAI file has to be removed as well, or the folder would not be empty and
    // could not go.
    EXPECT_FALSE(std::filesystem::exists(folder / "keys")) << "the emptied folder goes too";
}

// The link points to a file with a well-formed key, so the refusal comes from the link itself and
// not from the content.
TEST(AIKeyStore, RefusesAKeyFileThatIsALink) {
    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "keys");
    std::ofstream(folder / "real.key") << "sk-real";
    const AIKeyStore keys(std::make_shared<MemorySecretStore>(), folder / "keys");
    std::filesystem::create_symlink(folder / "real.key", folder / "keys" / "openAI.key");
    EXPECT_NE(failureOf([&] { keys.readKey(AIProvider::openAI); }), "passed");
}

TEST(SecretStore, KeepsSecretsForThisRunOnlyWithoutASessionBus) {
    // Removes an environment variable for the length of a scope and puts it back in the
    // destructor. A variable that was not set before stays unset.
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
        explicit SavedVariable(const char* n) : name(n) {
            // The value is copied into a string before the variable is removed, because the
            // pointer from getenv may not outlive that change.
            if (const char* v = std::getenv(n)) value = v;
            ::unsetenv(n);
        }
        ~SavedVariable() {
            if (value) ::setenv(name, value->c_str(), 1);
        }
    };
    // Both variables have to go: D-Bus clients can also find the session bus through the runtime
    // directory. They are declared before the store, so they are cleared before it is opened and
    // restored after it is destroyed.
    const SavedVariable bus("DBUS_SESSION_BUS_ADDRESS"), runtime("XDG_RUNTIME_DIR");
    auto store = SecretStore::desktop("kr.kavri.Studio.Test");
    EXPECT_FALSE(store->keepsAcrossRuns());
    store->store("a", "label", "secret");
    EXPECT_EQ(store->lookup("a"), "secret");
    store->erase("a");
    EXPECT_EQ(store->lookup("a"), std::nullopt);
}

TEST(AIModelID, AllowsOnlyShortASCIIIdentifiers) {
    struct Case { std::string model; bool valid; };
    // The length limit is 120 characters inclusive. Dots, hyphens and underscores are allowed,
    // while slashes, colons, blanks and non-ASCII letters are not.
    for (const Case& k : {Case{std::string(120, 'x'), true}, Case{std::string(121, 'x'), false}, Case{"", false},
                          Case{"gpt-6.astra_1", true}, Case{"a/b", false}, Case{"a:b", false}, Case{"a b", false},
                          Case{"모델", false}}) {
        SCOPED_TRACE(k.model);
        EXPECT_EQ(isValidModelID(k.model), k.valid);
    }
    // An empty name has no invalid character, yet it is not a valid id; the two checks answer
    // different questions.
    EXPECT_FALSE(hasInvalidModelCharacters(""));
}

// Built-in skills stand in for a file that does not exist, and loading them does not write one. A
// file with an empty list counts as the user's choice and stays empty, while an unreadable file is
// an error and does not fall back to the built-ins.
TEST(AIEditingSkills, LoadsBuiltInSkillsOnlyWithoutAFile) {
    testing::TemporaryFolder folder;
    const auto file = folder / "AI" / "skills.json";
    const auto builtIn = loadSkills(file);
    ASSERT_EQ(builtIn.size(), 3u);
    EXPECT_EQ(builtIn[0].name, "컷 구성");
    EXPECT_TRUE(builtIn[0].enabled && builtIn[1].enabled && builtIn[2].enabled);
    EXPECT_FALSE(std::filesystem::exists(file));

    struct Case { std::string content; bool loads; const char* why; };
    const Case cases[] = {
        {"[]", true, "an empty list"},
        {"", false, "an empty file"},
        {R"([{"id":"A6028178-5D0E-4F6A-8651-44AC153AA001","name":"n","instructions":"i","enabled":true}])", false,
         "a skill without source"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        const auto written = folder.write("skills.json", k.content);
        if (k.loads)
            EXPECT_TRUE(loadSkills(written).empty());
        else
            EXPECT_NE(failureOf([&] { loadSkills(written); }), "passed");
    }
}

TEST(AIEditingSkills, WritesValidListsOwnerOnlyAndRefusesBrokenLimits) {
    testing::TemporaryFolder folder;
    const auto file = folder / "AI" / "skills.json";
    auto skill = [](std::string name, std::string instructions) {
        return AIEditingSkill{Uuid::random(), std::move(name), std::move(instructions), true, kUserSkillSource};
    };
    // 80 syllables are 240 bytes, so the name limit counts characters, not bytes.
    std::string name80;
    for (int i = 0; i < 80; ++i) name80 += "가";
    // The AI folder does not exist yet, so writing has to create it. Name and instructions both
    // sit exactly at their limits of 80 and 6,000.
    writeSkills({skill(name80, std::string(6000, 'i'))}, file);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(loadSkills(file).front().name, name80);

    std::vector<AIEditingSkill> forty;
    for (int i = 0; i < 40; ++i) forty.push_back(skill("s", "i"));
    struct Case { std::vector<AIEditingSkill> list; const char* why; };
    // Each list breaks one limit by the smallest step, or holds a text that is blank or empty.
    const Case refused[] = {
        {[&] { auto l = forty; l.push_back(skill("s", "i")); return l; }(), "41 skills"},
        {{skill(name80 + "가", "i")}, "81-character name"},
        {{skill("   ", "i")}, "blank name"},
        {{skill("s", "")}, "empty instructions"},
        {{skill("s", std::string(6001, 'i'))}, "long instructions"},
    };
    for (const Case& k : refused) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(failureOf([&] { writeSkills(k.list, file); }), kSkillLimitsMessage);
    }
    // The limits are checked before the file is touched, so the list written first is still there.
    EXPECT_EQ(loadSkills(file).front().name, name80);
}

TEST(AIEditingSkills, ImportsSmallUTF8MarkdownOnly) {
    testing::TemporaryFolder folder;
    // One family emoji is 25 bytes and one character.
    std::string family;
    // The text is 2,560 characters as a reader sees them. Counted by code point it would be 7 ×
    // 2,560 = 17,920, over the 6,000 limit, so passing shows that whole emoji sequences are
    // counted.
    for (int i = 0; i < 2560; ++i) family += "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    ASSERT_EQ(family.size(), 64'000u);
    struct Case { std::string content; std::string message; const char* why; };
    // The 64,001 line breaks report the size, so the byte check comes before the character count.
    const Case cases[] = {
        {family, "passed", "exactly 64,000 bytes"},
        {std::string(64'001, '\n'), kSkillMarkdownSizeMessage, "64,001 bytes"},
        {"\xff\xfe", kSkillMarkdownEncodingMessage, "not UTF-8"},
        {std::string(6001, 'a'), kSkillMarkdownLengthMessage, "6,001 characters"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        const auto file = folder.write("skill.md", k.content);
        EXPECT_EQ(failureOf([&] { readSkillMarkdown(file); }), k.message);
    }
}

// The ledger reads its list from the preferences on use, which is why replacing the stored value
// below takes effect at once.
TEST(AITransferConsent, RemembersAtMostFortyScopesNewestLast) {
    MemoryUserDefaults defaults;
    AITransferConsentLedger ledger(defaults);
    const AITransferScope edit{AIProvider::openAI, "gpt-6-astra", false, false};
    EXPECT_EQ(edit.id(), "v1|openAI|api.openai.com|gpt-6-astra|edit|no-names");
    EXPECT_FALSE(ledger.contains(edit));
    ledger.record(edit);
    EXPECT_TRUE(ledger.contains(edit));
    // Changing either flag gives another scope, so consent to one does not cover the other.
    EXPECT_FALSE(ledger.contains({AIProvider::openAI, "gpt-6-astra", false, true}));
    EXPECT_FALSE(ledger.contains({AIProvider::openAI, "gpt-6-astra", true, false}));

    // 39 scopes plus edit fill the 40 places. Recording edit again moves it behind m38, so when
    // m39 arrives the oldest is m0 and that one drops out; without the move, edit would be lost.
    for (int i = 0; i < 39; ++i) ledger.record({AIProvider::gemini, "m" + std::to_string(i), false, false});
    ledger.record(edit);  // moves to the newest place, no duplicate
    ledger.record({AIProvider::gemini, "m39", false, false});
    EXPECT_TRUE(ledger.contains(edit));
    EXPECT_FALSE(ledger.contains({AIProvider::gemini, "m0", false, false}));
    EXPECT_EQ(defaults.get<std::vector<std::string>>(AITransferConsentLedger::kKey)->size(), 40u);

    defaults.set(AITransferConsentLedger::kKey, 5);  // not a list: read as empty
    EXPECT_FALSE(ledger.contains(edit));
    ledger.record(edit);
    ledger.reset();
    EXPECT_FALSE(defaults.value(AITransferConsentLedger::kKey));
}

}  // namespace
}  // namespace kavri::test
