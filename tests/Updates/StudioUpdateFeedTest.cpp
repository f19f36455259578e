/*
 * Checks the way from a feed body to a release that may be offered: decoding the JSON, refusing
 * envelopes meant for others, testing each release field and the download link, and comparing
 * versions. Most tests start from one good release, change a single detail and look at the
 * verdict, so a failure points at one rule. Two kinds of error are kept apart, one for JSON that
 * cannot be decoded and one for a readable feed that is not acceptable. One test runs the decoder
 * in a child process to see which modules it loads.
 */
#include "Updates/StudioUpdateFeed.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/Foundation/InternetDateTime.hpp"
#include "support/TestChildProcess.hpp"

using namespace kavri;

namespace {

constexpr const char* kHost = "download.example.test";

// Has to satisfy every field rule by itself, since the tests that change one field rely on the
// rest being valid.
StudioUpdateRelease goodRelease() {
    return {"1.4.0", 57, "5.10", std::string("https://") + kHost + "/downloads/app-1.4.0.zip", std::string(64, 'a'),
            {"빨라진 내보내기", "Fixes"}, "2025-03-01T09:00:00Z"};
}

// Passing nullptr writes the release key with a null value, which means that nothing is offered.
// That differs from leaving the key out, which is refused.
std::string feedBody(const Json& release, const std::string& platform = "linux-x86_64", const std::string& channel = "stable",
                     int schema = 1) {
    return Json{{"schemaVersion", schema}, {"platform", platform}, {"channel", channel}, {"release", release}}.dump();
}

// Decodes the feed named as the update check does, in a process of its own, and tells whether its
// release was taken and whether the network module was loaded for it.
const bool kDecodesFeedInAChild = kavri::testing::registerChildEntry("decode-update-feed", [](const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return 2;
    const std::optional<StudioUpdateRelease> release = decodeStudioUpdateFeed(arguments[0], kHost);
    // Read after decoding, so a module loaded on demand by the decoder is listed. A process of its
    // own is needed because a library loaded by an earlier test could still be mapped in the
    // shared one.
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    // The release is validated once more here, so "taken" means both decoded and valid for the
    // host.
    kavri::testing::tellParent(std::string(release && release->isValid(kHost) ? "taken" : "refused") +
                               (text.find("libkavri_network") == std::string::npos ? ", network module not loaded"
                                                                                   : ", network module loaded"));
    return 0;
});

}  // namespace

TEST(StudioUpdateVersion, ComponentsAcceptTwoOrThreePlainNumbers) {
    using C = std::array<std::int64_t, 3>;
    struct Case {
        const char* text;
        std::optional<C> expected;
    };
    // A missing third number becomes 0, so 14.5 gives 14, 5, 0. Six digits in a number pass and
    // seven do not, and a leading zero is refused, which leaves 01.2 unreadable instead of equal
    // to 1.2.
    for (const Case& c : {Case{"14.5", C{14, 5, 0}}, Case{"1.10.3", C{1, 10, 3}}, Case{"0.0.0", C{0, 0, 0}},
                          Case{"999999.0", C{999999, 0, 0}}, Case{"1.2.3.4", std::nullopt}, Case{"1..2", std::nullopt},
                          Case{"1.2a", std::nullopt}, Case{"01.2", std::nullopt}, Case{"1.2.1234567", std::nullopt},
                          Case{"7", std::nullopt}, Case{"", std::nullopt}, Case{"1.2.", std::nullopt}, Case{"-1.2", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(versionComponents(c.text), c.expected);
    }
}

TEST(StudioUpdateVersion, OrderComparesFromTheFrontAndPutsTheShorterListFirst) {
    using V = std::vector<std::int64_t>;
    // Numbers are compared as numbers: 2 comes before 10, although as text "10" would sort before
    // "2".
    EXPECT_TRUE(versionComponentsPrecede(V{1, 2, 3}, V{1, 10, 0}));
    EXPECT_FALSE(versionComponentsPrecede(V{1, 10, 0}, V{1, 2, 3}));
    EXPECT_FALSE(versionComponentsPrecede(V{1, 2, 3}, V{1, 2, 3}));
    // The lists are not padded here, so 1, 2 comes before 1, 2, 0. Text versions do not meet this
    // case, because versionComponents has already filled in the third number.
    EXPECT_TRUE(versionComponentsPrecede(V{1, 2}, V{1, 2, 0}));
    EXPECT_FALSE(versionComponentsPrecede(V{1, 2, 0}, V{1, 2}));
}

TEST(StudioUpdateVersion, NewerComparesVersionsThenBuildsAndSupportNeedsTheMinimumSystem) {
    StudioUpdateRelease release = goodRelease();
    release.version = "1.2.0";
    release.build = 11;
    // "1.2" reads as 1.2.0 and ties with the release, so the builds decide: 11 is above 10, but
    // not above 11.
    EXPECT_TRUE(release.isNewer("1.2", 10));
    EXPECT_FALSE(release.isNewer("1.2", 11));
    EXPECT_FALSE(release.isNewer("1.3", 1));
    // The build counts only between equal versions. 1.2.0 beats 1.1.9 although build 500 is far
    // above 11.
    EXPECT_TRUE(release.isNewer("1.1.9", 500));
    // An installed version that cannot be read makes nothing newer, so no release is offered on a
    // guess.
    EXPECT_FALSE(release.isNewer("garbage", 1));

    release.minimumOS = "6.1";
    EXPECT_TRUE(release.isSupported({6, 1, 0}));
    EXPECT_TRUE(release.isSupported({6, 2, 5}));
    // 6.0.99 stays below 6.1.0 because the second number settles the order before the third is
    // looked at.
    EXPECT_FALSE(release.isSupported({6, 0, 99}));
    // Text after the numbers, such as the "-18-amd64" of a distribution kernel, is left out of the
    // comparison.
    EXPECT_EQ(OperatingSystemVersion::fromReleaseText("6.1.0-18-amd64"), (OperatingSystemVersion{6, 1, 0}));
    EXPECT_EQ(OperatingSystemVersion::fromReleaseText("5.15"), (OperatingSystemVersion{5, 15, 0}));
    // This is the form in which the controller stores skipped and shown releases, so changing it
    // would make stored values stop matching.
    EXPECT_EQ(release.key(), "1.2.0(11)");
}

TEST(StudioUpdateDownloadLink, AcceptsOnlyOneZipUnderDownloadsOnTheDownloadHost) {
    const std::string base = std::string("https://") + kHost;
    struct Case {
        std::string link;
        bool accepted;
    };
    // The host is compared exactly, so capitals are refused although DNS would treat them as
    // equal. An explicit port 443 passes because it is the https default. The file name may hold
    // single dots but not two in a row, and it may not begin with a dot or a hyphen. The length
    // limit lies at 185 characters with the ending: 181 + 4 passes and 182 + 4 does not.
    for (const Case& c : {Case{base + "/downloads/app-1.4.0.zip", true}, Case{base + ":443/downloads/app-1.4.0.zip", true},
                          Case{base + "/downloads/A_b.c-d.zip", true}, Case{base + ":8443/downloads/app.zip", false},
                          Case{base + "/downloads/app.zip?x=1", false}, Case{base + "/downloads/app.zip#top", false},
                          Case{"https://user@" + std::string(kHost) + "/downloads/app.zip", false},
                          Case{std::string("http://") + kHost + "/downloads/app.zip", false},
                          Case{"https://other.example.test/downloads/app.zip", false},
                          Case{"https://DOWNLOAD.example.test/downloads/app.zip", false},
                          Case{base + "/downloads/x/app.zip", false}, Case{base + "/downloads/app.ZIP", false},
                          Case{base + "/downloads/.app.zip", false}, Case{base + "/downloads/-app.zip", false},
                          Case{base + "/downloads/a..b.zip", false}, Case{base + "/downloads/../downloads/app.zip", false},
                          Case{base + "/downloads/" + std::string(181, 'a') + ".zip", true},
                          Case{base + "/downloads/" + std::string(182, 'a') + ".zip", false},
                          Case{base + "/downloads/" + std::string(600, 'a') + ".zip", false}, Case{"not a url", false}}) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(validatedDownloadURL(c.link, kHost).has_value(), c.accepted);
    }
    EXPECT_FALSE(validatedDownloadURL(base + "/downloads/app.zip", "").has_value());
}

TEST(StudioUpdateFeed, DecodesAndChecksAReleaseWithoutLoadingTheNetworkModule) {
    ASSERT_TRUE(kDecodesFeedInAChild);
    kavri::testing::TestChild child("decode-update-feed", {feedBody(Json(goodRelease()))});
    ASSERT_TRUE(child.started());
    // The child reports both facts in one line, so a refused release cannot pass as a success
    // merely because no network module was loaded.
    EXPECT_EQ(child.nextLine(), std::optional<std::string>("taken, network module not loaded"));
}

TEST(StudioUpdateRelease, ValidityFollowsEveryFieldRule) {
    struct Case {
        std::function<void(StudioUpdateRelease&)> change;
        bool valid;
        const char* why;
    };
    // The release version needs three numbers while the minimum system may have two, so the two
    // fields do not share one rule. A minimum of 14.0 is valid here because validity does not ask
    // whether this machine can run the release. The digest ending in "g" has the right length of
    // 64, so only that character can be the reason for refusal. Builds run from 1 to
    // 2,147,483,647, the largest signed 32-bit number.
    const std::vector<Case> cases = {
        {[](auto&) {}, true, "a good release"},
        {[](auto& r) { r.version = "1.4"; }, false, "two-part version"},
        {[](auto& r) { r.minimumOS = "14.0"; }, true, "two-part minimum system"},
        {[](auto& r) { r.minimumOS = "fourteen"; }, false, "unreadable minimum system"},
        {[](auto& r) { r.build = 0; }, false, "build 0"},
        {[](auto& r) { r.build = 2'147'483'648; }, false, "build above the limit"},
        {[](auto& r) { r.build = 1; }, true, "build 1"},
        {[](auto& r) { r.build = 2'147'483'647; }, true, "largest build"},
        {[](auto& r) { r.downloadURL = "http://download.example.test/downloads/a.zip"; }, false, "plain http link"},
        {[](auto& r) { r.sha256 = std::string(64, 'A'); }, false, "upper-case digest"},
        {[](auto& r) { r.sha256 = std::string(63, 'a'); }, false, "63 digits"},
        {[](auto& r) { r.sha256 = std::string(65, 'a'); }, false, "65 digits"},
        {[](auto& r) { r.sha256 = std::string(63, '0') + "g"; }, false, "not hexadecimal"},
        {[](auto& r) { r.notes = std::vector<std::string>(13, "x"); }, false, "thirteen notes"},
        {[](auto& r) { r.notes = std::vector<std::string>(12, "x"); }, true, "twelve notes"},
        {[](auto& r) { r.notes = {""}; }, false, "empty note"},
        {[](auto& r) { r.notes = {"a\nb"}; }, false, "note with a line break"},
        {[](auto& r) { r.notes = {"a\tb"}; }, false, "note with a tab"},
        {[](auto& r) { r.notes = {"a\u200Bb"}; }, false, "note with a format character"},
        {[](auto& r) { r.notes = {std::string(240, 'x')}; }, true, "note of 240 characters"},
        {[](auto& r) { r.notes = {std::string(241, 'x')}; }, false, "note of 241 characters"},
        {[](auto& r) {
             // Each of these characters takes three bytes in UTF-8, so the note is 720 bytes long.
             // A limit counted in bytes would refuse it.
             std::string korean;
             for (int i = 0; i < 240; ++i) korean += "가";
             r.notes = {korean};
         },
         true, "240 Korean characters are counted as characters, not bytes"},
        {[](auto& r) { r.publishedAt = "2025-03-01T09:00:00.250+09:00"; }, true, "fractional seconds and an offset"},
        {[](auto& r) { r.publishedAt = "2025-03-01"; }, false, "a date only"},
        {[](auto& r) { r.publishedAt = "2025-02-30T09:00:00Z"; }, false, "a day that does not exist"},
        {[](auto& r) { r.publishedAt = "2025-03-01T09:00:00.2500000000000000000000Z"; }, false, "41 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Built anew for each case, so a change made by one case cannot reach the next.
        StudioUpdateRelease r = goodRelease();
        c.change(r);
        EXPECT_EQ(r.isValid(kHost), c.valid);
    }
}

TEST(StudioUpdateRelease, InternetDateTimesGiveTheirInstant) {
    EXPECT_DOUBLE_EQ(parseInternetDateTime("1970-01-01T00:00:00Z")->unixSeconds(), 0.0);
    // 09:00 at +09:00 is midnight UTC, and .250 and .25 are the same fraction, so both texts name
    // one instant.
    EXPECT_DOUBLE_EQ(parseInternetDateTime("2025-03-01T09:00:00.250+09:00")->unixSeconds(),
                     parseInternetDateTime("2025-03-01T00:00:00.25Z")->unixSeconds());
    // An offset of -01:30 means local time is behind UTC, so 5,400 seconds are added: 23:59:59 on
    // 29 February becomes 01:29:59 UTC on 1 March.
    EXPECT_DOUBLE_EQ(parseInternetDateTime("2024-02-29T23:59:59-01:30")->unixSeconds(), 1709251199.0 + 5400.0);
    // Each text breaks one rule: the T between date and time, the zone, the month, the hour,
    // digits after the dot, the colon in the offset, and a 29 February outside a leap year.
    for (const char* bad : {"2025-03-01 09:00:00Z", "2025-03-01T09:00:00", "2025-13-01T09:00:00Z", "2025-03-01T24:00:00Z",
                            "2025-03-01T09:00:00.Z", "2025-03-01T09:00:00+0900", "2023-02-29T00:00:00Z"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseInternetDateTime(bad).has_value());
    }
}

TEST(StudioUpdateFeed, DecodesTheOfferedReleaseOrNone) {
    const StudioUpdateRelease release = goodRelease();
    EXPECT_EQ(decodeStudioUpdateFeed(feedBody(Json(release)), kHost), release);
    EXPECT_EQ(decodeStudioUpdateFeed(feedBody(nullptr), kHost), std::nullopt);

    Json withExtras = Json(release);
    // Unknown keys are ignored both in the release and in the envelope, so a feed can gain fields
    // without breaking programs that are already installed.
    withExtras["unknown"] = 5;
    Json feed = Json::parse(feedBody(withExtras));
    feed["extra"] = "ignored";
    EXPECT_EQ(decodeStudioUpdateFeed(feed.dump(), kHost), release);

    Json encoded = Json(release);
    // All seven fields are written out, so a field that is forgotten in the encoder shows up here
    // as well as in the round trip below.
    EXPECT_EQ(encoded.size(), 7u);
    EXPECT_EQ(encoded.get<StudioUpdateRelease>(), release);
}

TEST(StudioUpdateFeed, RefusesWrongPlatformChannelSchemaAndInvalidReleases) {
    const Json release = Json(goodRelease());
    Json noRelease = Json::parse(feedBody(nullptr));
    noRelease.erase("release");
    Json badRelease = release;
    badRelease["build"] = 0;
    struct Case {
        std::string body;
        const char* why;
    };
    // These bodies can be read but are not acceptable, hence the invalid-response error. The
    // oversized body holds only spaces and is no JSON at all; that it still gives this error shows
    // that the size is tested before parsing.
    for (const Case& c : {Case{feedBody(release, "macos-arm64"), "another platform"},
                          Case{feedBody(release, "Linux-x86_64"), "platform compared exactly"},
                          Case{feedBody(release, "linux-x86_64", "beta"), "beta channel"},
                          Case{feedBody(release, "linux-x86_64", "stable", 2), "schema 2"},
                          Case{noRelease.dump(), "no release key"}, Case{feedBody(badRelease), "invalid release"},
                          Case{std::string(kStudioUpdateFeedLimit + 1, ' '), "oversized body"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(decodeStudioUpdateFeed(c.body, kHost), StudioUpdateInvalidResponse);
    }
}

TEST(StudioUpdateFeed, MalformedJsonFailsWithADecodingError) {
    Json missingBuild = Json(goodRelease());
    missingBuild.erase("build");
    Json stringBuild = Json(goodRelease());
    stringBuild["build"] = "57";
    Json noteNumber = Json(goodRelease());
    noteNumber["notes"] = Json::array({1});
    // Ten thousand open brackets have to end in an ordinary decoding error, not in a parser that
    // recurses until the stack runs out.
    std::string deep(10'000, '[');
    struct Case {
        std::string body;
        const char* why;
    };
    // A missing schema version or build is a decoding error, while a missing release key in the
    // test above is an invalid response. Numbers are not converted either: the text "57" is no
    // build, and the number 1 is no note.
    for (const Case& c : {Case{"{", "truncated"}, Case{"[]", "not an object"}, Case{feedBody(missingBuild), "missing build"},
                          Case{feedBody(stringBuild), "build as text"}, Case{feedBody(noteNumber), "a note that is a number"},
                          Case{R"({"release":null,"platform":"linux-x86_64","channel":"stable"})", "missing schema version"},
                          Case{deep, "deep nesting"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(decodeStudioUpdateFeed(c.body, kHost), JsonDecodingError);
    }
}

TEST(StudioUpdateFeed, BodyAtTheLimitIsAcceptedAndTheFeedAddressNamesThisPlatform) {
    std::string body = feedBody(nullptr);
    // JSON allows white space after the value, so the spaces bring the body to exactly the limit
    // without changing its meaning. The body has to be shorter than the limit to begin with, since
    // the difference is used as a length.
    body += std::string(kStudioUpdateFeedLimit - body.size(), ' ');
    EXPECT_EQ(decodeStudioUpdateFeed(body, kHost), std::nullopt);

    const StudioUpdateEndpoints endpoints{"updates.example.test", kHost, {}};
    EXPECT_EQ(endpoints.feedURL(), "https://updates.example.test/v1/desktop/updates?platform=linux-x86_64&channel=stable");
    // Endpoints without any hosts set leave checks off, so a build that was given no addresses
    // sends no requests.
    EXPECT_FALSE(StudioUpdateEndpoints{}.checksEnabled());
}
