/*
 * Checks when a multicam reference and its angles count as valid, how they are stored as JSON, and
 * how a file's size and date become a signature. The rule tests begin with a valid object, let one
 * edit per row change it and compare a yes or no answer, so the base objects must stay valid or
 * the rows prove nothing. The coding test goes through written text, not just the JSON tree. The
 * signature tests need real files, which live in a folder made before and removed after each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <unistd.h>

#include "Multicam/MulticamClipReference.hpp"

namespace kavri {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The values after the asset are offset, lower, upper, source duration, width, height and
// signature. The range 0 to 30 fills the whole source, so a row can step over a limit by changing
// a single field. Each call without an argument gets a fresh random asset, which keeps angles
// distinct.
MulticamReferenceAngle angle(Uuid asset = Uuid::random()) {
    return {asset, 1.5, 0, 30, 30, 1920, 1080, MulticamFileSignature{1000, Date(700000000.25)}};
}

// Holds just the members the validity check reads from a clip. The caption is a plain int because
// the rows only need it to be present or absent.
struct FakeClip {
    Uuid assetID;
    std::optional<TimelineMediaRole> mediaRole = TimelineMediaRole::video;
    std::optional<bool> isAdjustmentLayer;
    std::optional<int> caption;
};

// The defaults mirror the kind, size and duration that angle() describes, so an asset given the
// angle's ID matches until an edit changes it.
struct FakeAsset {
    Uuid id;
    MediaKind kind = MediaKind::video;
    int width = 1920;
    int height = 1080;
    double duration = 30;
};

TEST(MulticamReferenceAngle, AngleRuleBoundaries) {
    using Edit = std::function<void(MulticamReferenceAngle&)>;
    struct Case { Edit edit; bool valid; const char* why; };
    // The offset limit of 120 is exact on both sides, while the upper bound may pass the duration
    // by 1e-6. The "no duration" row uses that slack: with a duration of 0, an upper of 0.000001
    // and a lower of 0 pass the range rules, so only the demand for a positive duration can refuse
    // it. Sizes run from 0 to 100,000 inclusive, and a signature may be absent but not half valid.
    const Case cases[] = {
        {[](auto&) {}, true, "plain angle"},
        {[](auto& a) { a.offset = 120; }, true, "offset 120"},
        {[](auto& a) { a.offset = -120; }, true, "offset -120"},
        {[](auto& a) { a.offset = 120.0000001; }, false, "offset past 120"},
        {[](auto& a) { a.offset = kNaN; }, false, "NaN offset"},
        {[](auto& a) { a.lower = INFINITY; }, false, "infinite lower"},
        {[](auto& a) { a.sourceDuration = kNaN; }, false, "NaN duration"},
        {[](auto& a) { a.upper = 30.000001; }, true, "upper at duration + 1e-6"},
        {[](auto& a) { a.upper = 30.00001; }, false, "upper past duration"},
        {[](auto& a) { a.lower = 30; }, false, "lower equals upper"},
        {[](auto& a) { a.lower = -0.5; }, false, "negative lower"},
        {[](auto& a) { a.sourceDuration = 0; a.upper = 0.000001; a.lower = 0; }, false, "no duration"},
        {[](auto& a) { a.width = 100000; a.height = 0; }, true, "width 100,000 and height 0"},
        {[](auto& a) { a.width = 100001; }, false, "width 100,001"},
        {[](auto& a) { a.height = -1; }, false, "negative height"},
        {[](auto& a) { a.fileSignature->size = 0; }, false, "empty file signature"},
        {[](auto& a) { a.fileSignature->modified = Date(kNaN); }, false, "NaN date"},
        {[](auto& a) { a.fileSignature.reset(); }, true, "no signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new angle per row keeps one edit from reaching the next.
        MulticamReferenceAngle a = angle();
        c.edit(a);
        EXPECT_EQ(a.isValid(), c.valid);
    }
}

TEST(MulticamClipReference, ReferenceRuleForTheCarryingClip) {
    const Uuid current = Uuid::random();
    using Edit = std::function<void(MulticamClipReference&, FakeClip&)>;
    struct Case { Edit edit; bool valid; const char* why; };
    // A reference holds two to four angles on different assets, and the clip must be a video clip
    // on one of them. An unset role is not taken as video, whereas an unset adjustment flag counts
    // the same as false. The effect offset has a slack of 1e-6 around 240: 240.000001 passes and
    // -240.00001 does not.
    const Case cases[] = {
        {[](auto&, auto&) {}, true, "two angles on a video clip"},
        {[](auto& r, auto&) { r.angles.push_back(angle()); r.angles.push_back(angle()); }, true, "four angles"},
        {[](auto& r, auto&) { r.angles.resize(1); }, false, "one angle"},
        {[](auto& r, auto&) { for (int i = 0; i < 3; ++i) r.angles.push_back(angle()); }, false, "five angles"},
        {[&](auto& r, auto&) { r.angles[0].assetID = current; }, false, "two angles on one asset"},
        {[](auto& r, auto&) { r.angles[1].upper = 99; }, false, "an invalid angle"},
        {[](auto&, auto& c) { c.assetID = Uuid::random(); }, false, "clip on none of the angles"},
        {[](auto&, auto& c) { c.mediaRole.reset(); }, false, "role not stored"},
        {[](auto&, auto& c) { c.mediaRole = TimelineMediaRole::audio; }, false, "audio clip"},
        {[](auto&, auto& c) { c.isAdjustmentLayer = true; }, false, "adjustment layer"},
        {[](auto&, auto& c) { c.isAdjustmentLayer = false; }, true, "explicitly not an adjustment layer"},
        {[](auto&, auto& c) { c.caption = 1; }, false, "caption clip"},
        {[](auto& r, auto&) { r.effectTimeOffset = 240.000001; }, true, "offset 240.000001"},
        {[](auto& r, auto&) { r.effectTimeOffset = -240.00001; }, false, "offset past 240"},
        {[](auto& r, auto&) { r.effectTimeOffset = kNaN; }, false, "NaN offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The second angle sits on the clip's own asset, so edits to the first angle leave the
        // clip covered.
        MulticamClipReference ref{Uuid::random(), {angle(), angle(current)}, 0};
        FakeClip clip;
        clip.assetID = current;
        c.edit(ref, clip);
        EXPECT_EQ(ref.isValid(clip), c.valid);
    }
}

TEST(MulticamReferenceAngle, MatchesOnlyTheSameUnchangedVideoAsset) {
    const MulticamReferenceAngle a = angle();
    using Edit = std::function<void(FakeAsset&)>;
    struct Case { Edit edit; bool matches; const char* why; };
    // The duration tolerance excludes its own limit: a difference of 0.0000009 matches and one of
    // 0.000001 does not. Size and kind allow no difference.
    const Case cases[] = {
        {[](auto&) {}, true, "same asset"},
        {[](auto& x) { x.duration = 30.0000009; }, true, "duration within 1e-6"},
        {[](auto& x) { x.duration = 30.000001; }, false, "duration off by 1e-6"},
        {[](auto& x) { x.kind = MediaKind::image; }, false, "not video"},
        {[](auto& x) { x.width = 1280; }, false, "other width"},
        {[](auto& x) { x.id = Uuid::random(); }, false, "other asset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FakeAsset asset{a.assetID};
        c.edit(asset);
        EXPECT_EQ(a.matches(asset), c.matches);
    }
}

TEST(MulticamClipReference, CodingKeepsSignaturesExactAndOmitsAbsentOnes) {
    MulticamClipReference ref{Uuid::random(), {angle(), angle()}, -0.125};
    ref.angles[1].fileSignature.reset();
    // This has more digits than a double can hold at that size, where neighbouring values lie
    // about 1.2e-7 apart. The stored text must therefore carry enough digits to give back the very
    // same double.
    ref.angles[0].fileSignature->modified = Date(789012345.123456789);
    const Json j = json::encode(ref);
    EXPECT_EQ(j.size(), 3u);
    // Seven plain keys and the signature make eight; an angle without a signature drops the key
    // instead of writing null.
    EXPECT_EQ(j["angles"][0].size(), 8u);
    EXPECT_FALSE(j["angles"][1].contains("fileSignature"));
    const auto back = json::decode<MulticamClipReference>(json::parse(json::writeDocument(j)));
    EXPECT_EQ(back, ref);
    EXPECT_EQ(back.angles[0].fileSignature->modified, ref.angles[0].fileSignature->modified);

    // The signature is left out of this list because it is the one optional key of an angle.
    for (const char* key : {"assetID", "offset", "lower", "upper", "sourceDuration", "width", "height"}) {
        SCOPED_TRACE(key);
        // A copy is taken for each key, so exactly one is missing at a time.
        Json missing = j;
        missing["angles"][0].erase(key);
        EXPECT_THROW(json::decode<MulticamClipReference>(missing), JsonDecodingError);
    }
    Json halfSignature = j;
    // An absent signature is fine, but one that is present must be complete.
    halfSignature["angles"][0]["fileSignature"].erase("modified");
    EXPECT_THROW(json::decode<MulticamClipReference>(halfSignature), JsonDecodingError);
    Json fractionalWidth = j;
    // A fractional width is an error; it is not cut down to 1920.
    fractionalWidth["angles"][0]["width"] = 1920.5;
    EXPECT_THROW(json::decode<MulticamClipReference>(fractionalWidth), JsonDecodingError);
    Json noOffset = j;
    noOffset.erase("effectTimeOffset");
    EXPECT_THROW(json::decode<MulticamClipReference>(noOffset), JsonDecodingError);
}

class MulticamFileSignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random part of the name keeps test runs in parallel out of each other's folders.
        folder = std::filesystem::temp_directory_path() / ("kavri-multicam-" + Uuid::random().toString());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(MulticamFileSignatureTest, ReadsSizeAndModificationDateOfARegularFile) {
    const auto file = folder / "angle.mov";
    // The temporary stream closes at the end of this statement, so the 12 bytes are on disk before
    // the signature is read.
    std::ofstream(file) << "twelve bytes";
    const auto signature = MulticamFileSignature::ofFile(file.string(), "앵글 1");
    EXPECT_EQ(signature.size, 12);
    const auto written = std::filesystem::last_write_time(file);
    const auto unix = std::chrono::duration<double>(
        std::chrono::file_clock::to_sys(written).time_since_epoch()).count();
    EXPECT_NEAR(signature.modified.unixSeconds(), unix, 1e-6);
    // Reading an untouched file twice must give equal signatures, otherwise a stored one could
    // never be recognised again.
    EXPECT_EQ(MulticamFileSignature::ofFile(file.string(), "앵글 1"), signature);
}

TEST_F(MulticamFileSignatureTest, RefusesEmptyFilesAndFoldersWithTheAssetName) {
    const auto empty = folder / "empty.mov";
    // The braces matter: with parentheses this would declare a variable named empty instead of
    // creating a file of zero bytes.
    std::ofstream{empty};
    for (const auto& path : {empty, folder}) {
        // A folder has to fail in the same way as an empty file, with the asset name after the
        // fixed prefix. A call that returns normally reaches ADD_FAILURE, and an exception of
        // another type leaves the loop and fails the test.
        try {
            MulticamFileSignature::ofFile(path.string(), "카메라 B");
            ADD_FAILURE() << path;
        } catch (const StudioError& e) {
            EXPECT_EQ(std::string(e.what()), std::string(kMulticamSourceUnreadablePrefix) + "카메라 B");
        }
    }
    // A missing file is a system error, not a StudioError, so callers that handle both cases need
    // to catch both types.
    EXPECT_THROW(MulticamFileSignature::ofFile((folder / "missing.mov").string(), "x"), PosixError);
}

}  // namespace
}  // namespace kavri
