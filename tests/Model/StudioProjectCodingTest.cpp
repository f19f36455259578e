/*
 * Checks the translation of a whole project between its value and its JSON form. One fixture fills
 * the model richly and another holds the smallest valid document; tests encode or decode them,
 * often after damaging one spot, and compare values, keys, or the kind and path of the error. The
 * forms of absence are kept apart: a missing key, a null and a present default. A replacement for
 * getrandom also counts identifier draws, so one test can show that decoding makes none.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "Model/StudioProject.hpp"
#include "support/ModelFixtures.hpp"

namespace {
std::atomic<long> kernelRandomDraws{0};
}  // namespace

// Identifiers are drawn from the kernel's random source; this program counts the draws and passes
// each one on to the kernel.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
    // This definition takes the place of the C library's function for calls made in this program,
    // which is why it needs C linkage and the same signature. It goes on through the raw system
    // call, because calling getrandom by name would recurse into itself.
    kernelRandomDraws.fetch_add(1);
    return syscall(SYS_getrandom, buffer, length, flags);
}

namespace kavri {
namespace {

std::set<std::string> keysOf(const Json& object) {
    std::set<std::string> keys;
    for (const auto& item : object.items()) keys.insert(item.key());
    return keys;
}

// Returns the error so that callers can check both its kind and its path. Exceptions of other
// types pass through and fail the test.
JsonDecodingError decodeFailure(const Json& document) {
    try {
        (void)json::decode<StudioProject>(document);
    } catch (const JsonDecodingError& e) {
        return e;
    }
    // ADD_FAILURE is used because FAIL returns without a value and cannot stand in a function that
    // has a result. The error returned next is a filler whose kind no caller here expects, so the
    // checks that follow fail as well.
    ADD_FAILURE() << "decoding succeeded";
    return JsonDecodingError(JsonDecodingError::Kind::malformedJson, "");
}

Json minimalDocument() { return json::parse(minimalProjectJson()); }

TEST(StudioProjectCoding, TheRichProjectSurvivesBothRoundTrips) {
    const StudioProject project = makeRichProject();
    Json encoded = json::encode(project);
    StudioProject decoded = json::decode<StudioProject>(encoded);
    EXPECT_EQ(decoded, project) << "value → JSON → value";

    // The second trip compares text, so it also requires that writing the same content twice gives
    // the same key order and number format.
    std::string document = json::writeDocument(encoded);
    Json reparsed = json::parse(document);
    EXPECT_EQ(json::writeDocument(json::encode(json::decode<StudioProject>(reparsed))), document)
        << "JSON → value → JSON";
}

// Every record with an identifier reads it from the document: drawing one first (a system call)
// only to overwrite it cost a third of the time of decoding long keyframe lists.
TEST(StudioProjectCoding, DecodingDrawsNoIdentifiers) {
    StudioProject project = makeRichProject();
    TimelineClip keyed = project.clips[0];
    // With 2000 extra keyframes, even one draw per keyframe would be impossible to miss. Fixture
    // and encoding are finished before the count is read, because building new records does draw
    // identifiers.
    keyed.keyframes.assign(2000, MotionKeyframe{});
    project.clips.push_back(keyed);
    const Json encoded = json::encode(project);

    const long before = kernelRandomDraws.load();
    const StudioProject decoded = json::decode<StudioProject>(encoded);
    EXPECT_EQ(kernelRandomDraws.load() - before, 0);
    EXPECT_EQ(decoded, project);

    // This is the control for the zero above: it shows that the counter really sees draws. The
    // Uuid() used for comparison is built inside the measured span and must draw nothing, or the
    // difference would exceed 1.
    const long beforeNew = kernelRandomDraws.load();
    const TimelineClip fresh;
    EXPECT_NE(fresh.id, Uuid());
    EXPECT_EQ(kernelRandomDraws.load() - beforeNew, 1) << "a new record still draws its identifier";
}

TEST(StudioProjectCoding, TheRichProjectWritesEveryKeyOfEveryModelRecord) {
    Json encoded = json::encode(makeRichProject());
    EXPECT_EQ(keysOf(encoded).size(), 16u);
    // Absent optionals are not written, so no single clip has to carry every key. The union over
    // all clips is counted instead, and likewise for layers and assets. A new optional field
    // should be set somewhere in the fixture, or these counts will not cover it.
    std::set<std::string> clipKeys;
    for (const Json& clip : encoded["clips"])
        for (const auto& key : keysOf(clip)) clipKeys.insert(key);
    EXPECT_EQ(clipKeys.size(), 35u) << "every clip field appears on some clip";
    std::set<std::string> layerKeys;
    for (const Json& layer : encoded["layers"])
        for (const auto& key : keysOf(layer)) layerKeys.insert(key);
    EXPECT_EQ(layerKeys.size(), 16u);
    std::set<std::string> assetKeys;
    for (const Json& asset : encoded["assets"])
        for (const auto& key : keysOf(asset)) assetKeys.insert(key);
    EXPECT_EQ(assetKeys.size(), 13u);
    EXPECT_EQ(keysOf(encoded["layers"][0]["adjustments"]).size(), 21u);
    EXPECT_EQ(keysOf(encoded["clips"][0]["keyframes"][0]).size(), 7u);
}

TEST(StudioProjectCoding, TheSmallestDocumentDecodesWithEveryOptionalAbsent) {
    Json document = minimalDocument();
    StudioProject project = json::decode<StudioProject>(document);
    EXPECT_EQ(project.name, "최소 프로젝트");
    EXPECT_EQ(project.modified, Date(0)) << "0 is 2001-01-01 00:00:00 UTC";
    EXPECT_EQ(project.modified.unixSeconds(), 978307200.0);
    EXPECT_FALSE(project.colorSettings);
    EXPECT_FALSE(project.mediaBins);
    EXPECT_FALSE(project.trackStates);
    EXPECT_FALSE(project.imageCanvas);
    EXPECT_FALSE(project.carousel);
    // Equality here also rules out writing the absent optionals as null.
    EXPECT_EQ(json::encode(project), document) << "the same set of keys is written back";

    // Each key of the smallest document is required, so it is tested twice on a fresh copy:
    // removed, which gives missingKey, and set to null, which gives nullValue. The document itself
    // stays unchanged while it is being iterated.
    for (const auto& item : document.items()) {
        SCOPED_TRACE(item.key());
        Json missing = document;
        missing.erase(item.key());
        JsonDecodingError e = decodeFailure(missing);
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::missingKey);
        EXPECT_EQ(e.path(), item.key());
        Json null = document;
        null[item.key()] = nullptr;
        EXPECT_EQ(decodeFailure(null).kind(), JsonDecodingError::Kind::nullValue);
    }
    EXPECT_EQ(decodeFailure(Json::array()).kind(), JsonDecodingError::Kind::notAnObject);
}

TEST(StudioProjectCoding, NullOptionalsReadAsAbsentAndUnknownKeysAreDropped) {
    Json document = minimalDocument();
    for (const char* key : {"colorSettings", "mediaBins", "trackStates", "imageCanvas", "carousel"}) document[key] = nullptr;
    document["addedByALaterVersion"] = {{"x", 1}};
    StudioProject project = json::decode<StudioProject>(document);
    EXPECT_FALSE(project.colorSettings);
    EXPECT_FALSE(project.mediaBins);
    // An unknown key does not survive decoding and encoding, and a null optional comes back as no
    // key at all.
    EXPECT_EQ(json::encode(project), minimalDocument());
}

TEST(StudioProjectCoding, AnEmptyColorSettingsObjectIsPresentDefaults) {
    Json document = minimalDocument();
    document["colorSettings"] = Json::object();
    StudioProject project = json::decode<StudioProject>(document);
    ASSERT_TRUE(project.colorSettings);
    EXPECT_EQ(*project.colorSettings, ProjectColorSettings{});
    EXPECT_EQ(json::encode(project)["colorSettings"],
              Json::parse(R"({"imagePreviewProfile": "displayP3", "videoColorMode": "rec709"})"));
    EXPECT_NE(project, json::decode<StudioProject>(minimalDocument())) << "present defaults differ from absence";

    // The missing imagePreviewProfile is acceptable because it has a default; only the unknown
    // value fails. A default covers an absent key, never a bad one.
    document["colorSettings"] = {{"videoColorMode", "PQ"}};
    JsonDecodingError e = decodeFailure(document);
    EXPECT_EQ(e.kind(), JsonDecodingError::Kind::unknownRawValue);
    EXPECT_EQ(e.path(), "colorSettings.videoColorMode");
}

TEST(StudioProjectCoding, FailuresNameTheCodingPathOfTheKeyAtFault) {
    Json rich = json::encode(makeRichProject());
    struct Case { const char* why; std::function<void(Json&)> damage; JsonDecodingError::Kind kind; const char* path; };
    // Each entry does one piece of damage and names the exact path expected, with list positions
    // counted from 0. Values are not coerced: 1 is no boolean and 1.5 is not cut to a track
    // number. Being optional does not excuse a wrong type either, as isEnabled and trackStates
    // show. The indices depend on the fixture, which must keep at least four clips, three assets,
    // two layers and two bins.
    const std::vector<Case> cases = {
        {"blend mode in other letter case", [](Json& j) { j["layers"][0]["blendMode"] = "SoftLight"; },
         JsonDecodingError::Kind::unknownRawValue, "layers[0].blendMode"},
        {"visibility as a number", [](Json& j) { j["layers"][1]["isVisible"] = 1; },
         JsonDecodingError::Kind::wrongType, "layers[1].isVisible"},
        {"clip without duration", [](Json& j) { j["clips"][3].erase("duration"); },
         JsonDecodingError::Kind::missingKey, "clips[3].duration"},
        {"keyframe time as text", [](Json& j) { j["clips"][0]["keyframes"][1]["time"] = "2"; },
         JsonDecodingError::Kind::wrongType, "clips[0].keyframes[1].time"},
        {"optional of the wrong form", [](Json& j) { j["clips"][2]["isEnabled"] = "false"; },
         JsonDecodingError::Kind::wrongType, "clips[2].isEnabled"},
        {"track as a fraction", [](Json& j) { j["clips"][1]["track"] = 1.5; },
         JsonDecodingError::Kind::wrongType, "clips[1].track"},
        {"malformed UUID", [](Json& j) { j["assets"][2]["id"] = "1234"; },
         JsonDecodingError::Kind::malformedUuid, "assets[2].id"},
        {"bookmark that is not Base64", [](Json& j) { j["assets"][0]["bookmark"] = "!!"; },
         JsonDecodingError::Kind::malformedBase64, "assets[0].bookmark"},
        {"unknown media role", [](Json& j) { j["clips"][1]["mediaRole"] = "subtitle"; },
         JsonDecodingError::Kind::unknownRawValue, "clips[1].mediaRole"},
        {"nested liquify mode", [](Json& j) { j["layers"][0]["strokes"][1]["mode"] = "twirl"; },
         JsonDecodingError::Kind::unknownRawValue, "layers[0].strokes[1].mode"},
        {"null required adjustment", [](Json& j) { j["clips"][0]["adjustments"]["look"] = nullptr; },
         JsonDecodingError::Kind::nullValue, "clips[0].adjustments.look"},
        {"track state list of the wrong form", [](Json& j) { j["trackStates"] = Json::object(); },
         JsonDecodingError::Kind::wrongType, "trackStates"},
        {"bin without a name", [](Json& j) { j["mediaBins"][1].erase("name"); },
         JsonDecodingError::Kind::missingKey, "mediaBins[1].name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh copy per case keeps damage from adding up, since an earlier fault could
        // otherwise be the one reported.
        Json damaged = rich;
        c.damage(damaged);
        JsonDecodingError e = decodeFailure(damaged);
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_EQ(e.path(), c.path);
    }
}

// Decoding accepts a canvas of 0, version 99 and a duration of -4 as they stand. Code that
// receives a decoded project therefore cannot assume that its numbers are in range.
TEST(StudioProjectCoding, DecodingChecksFormsNotRangesOrDefaults) {
    Json document = minimalDocument();
    document["canvasWidth"] = 0;
    document["canvasHeight"] = 0;
    document["schemaVersion"] = 99;
    // Encoding a default clip supplies all its required keys, so the negative duration is the only
    // unusual value in it.
    document["clips"] = Json::array({json::encode(TimelineClip{})});
    document["clips"][0]["duration"] = -4;
    StudioProject project = json::decode<StudioProject>(document);
    EXPECT_EQ(project.canvasWidth, 0);
    EXPECT_EQ(project.schemaVersion, 99);
    EXPECT_EQ(project.clips[0].duration, -4);
}

TEST(StudioProjectCoding, UuidsReadInLowerCaseAndWriteInUpperCase) {
    Json document = minimalDocument();
    document["id"] = "3d6f4a2b-1c5e-4f7a-9b8c-0d1e2f3a4b5c";
    StudioProject project = json::decode<StudioProject>(document);
    // Letter case does not matter on reading: this id equals the one in the smallest document, and
    // so do the projects.
    EXPECT_EQ(project, json::decode<StudioProject>(minimalDocument()));
    EXPECT_EQ(json::encode(project)["id"], "3D6F4A2B-1C5E-4F7A-9B8C-0D1E2F3A4B5C");
}

TEST(StudioProjectCoding, PresentDefaultsAndAbsenceEncodeDifferently) {
    StudioProject project = makeRichProject();
    // Both encodings come from the same clip, so playbackRate is the only difference between them.
    // A rate of 1.0 that was set must stay distinct from one that was never set.
    TimelineClip& clip = project.clips.mutableAt(3);
    clip.playbackRate.reset();
    Json without = json::encode(clip);
    clip.playbackRate = 1.0;
    Json with = json::encode(clip);
    EXPECT_FALSE(without.contains("playbackRate"));
    EXPECT_EQ(with["playbackRate"], 1.0);
    EXPECT_NE(json::decode<TimelineClip>(with), json::decode<TimelineClip>(without));
}

TEST(StudioProjectCoding, NonFiniteNumbersCannotBeWritten) {
    StudioProject project = makeRichProject();
    project.clips.mutableAt(2).keyframes.push_back(MotionKeyframe{});
    // JSON has no form for NaN, so encoding must throw instead of writing something that cannot be
    // read back. The expected index 0 holds because clip 2 of the fixture has no keyframes before
    // this one is added.
    project.clips.mutableAt(2).keyframes.back().x = std::numeric_limits<double>::quiet_NaN();
    try {
        (void)json::encode(project);
        FAIL() << "NaN was written";
    } catch (const JsonEncodingError& e) {
        EXPECT_EQ(e.path(), "clips[2].keyframes[0].x");
    }
}

TEST(StudioProjectCoding, DocumentsNestedBeyondTheLimitAreRefusedBeforeDecoding) {
    // The brackets balance, so depth is the only obstacle to parsing. Had decoding started, the
    // outer array would have been reported as notAnObject; tooDeep shows that the limit of 64 acts
    // first.
    std::string deep(5000, '[');
    deep += std::string(5000, ']');
    try {
        (void)json::decodeText<StudioProject>(deep, 64);
        FAIL() << "deep document accepted";
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::tooDeep);
    }
    EXPECT_NO_THROW((void)json::decodeText<StudioProject>(json::writeDocument(json::encode(makeRichProject())), 64))
        << "the deepest record of the model fits the limit";
}

}  // namespace
}  // namespace kavri
