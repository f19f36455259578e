/*
 * Encodes model records to JSON and decodes them again, checking the written form as well as the
 * refusals. Key lists and round trips pin down what is written; for bad input, the thrown error is
 * handed back so that a test can look at its kind and at the key it names. One fully filled asset
 * serves as a valid starting point that the last test spoils one key at a time. The tests share no
 * state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Model/Adjustments.hpp"
#include "Model/ImageCanvas.hpp"
#include "Model/ImageLayer.hpp"
#include "Model/LiquifyStroke.hpp"
#include "Model/MediaAsset.hpp"
#include "Model/MediaBin.hpp"
#include "Model/TimelineTrackState.hpp"

namespace kavri {
namespace {

// Keys come out in the object's own iteration order, which is alphabetical here, so the expected
// lists must be written alphabetically and not in the order of the struct's fields.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// Checks two things: decoding gives back an equal value, and encoding that value again gives the
// same tree. The second check shows a change in the written form that the record's own equality
// might not notice.
template <class T>
void expectRoundTrip(const T& value) {
    Json encoded = json::encode(value);
    EXPECT_EQ(json::decode<T>(encoded), value);
    EXPECT_EQ(json::encode(json::decode<T>(encoded)), encoded);
}

JsonDecodingError decodeFailure(auto decodeCall) {
    try {
        decodeCall();
    } catch (const JsonDecodingError& e) {
        return e;
    }
    ADD_FAILURE() << "decoding succeeded";
    return JsonDecodingError(JsonDecodingError::Kind::malformedJson, "");
}

// Twelve fields are set here and the id keeps the value it is built with, which makes the thirteen
// keys counted later. A new optional field must be set here too, or the round trip will not cover
// it.
MediaAsset fullAsset() {
    MediaAsset asset;
    asset.name = "인터뷰.mov";
    asset.path = "/home/me/인터뷰.mov";
    asset.originalPath = "/media/card/A001.mov";
    asset.bookmark = Bytes(std::vector<std::uint8_t>{0, 1, 2, 250, 255});
    asset.kind = MediaKind::raw;
    asset.width = 6000;
    asset.height = 4000;
    asset.duration = 0;
    asset.hasAudio = false;
    asset.binID = Uuid::random();
    asset.purpose = MediaAssetPurpose::media;
    asset.culling = PhotoCullingMetadata{4, PhotoCullingFlag::pick};
    return asset;
}

TEST(ModelRecordCoding, SmallRecordsWriteExactlyTheirFieldNames) {
    EXPECT_EQ(keysOf(json::encode(ImageCanvas{4000, 3000})), (std::vector<std::string>{"height", "width"}));
    EXPECT_EQ(keysOf(json::encode(TimelineTrackState{TimelineMediaRole::audio, 2, false})),
              (std::vector<std::string>{"index", "isEnabled", "kind"}));
    EXPECT_EQ(keysOf(json::encode(LiquifyStroke{})),
              (std::vector<std::string>{"from", "mode", "radius", "strength", "to"}));
    // A bin without a parent writes no key for it, so just two names are expected; the round trip
    // below uses a bin with a parent.
    EXPECT_EQ(keysOf(json::encode(MediaBin{Uuid::random(), "B-roll", std::nullopt})),
              (std::vector<std::string>{"id", "name"}));

    expectRoundTrip(ImageCanvas{4000, 3000});
    expectRoundTrip(TimelineTrackState{TimelineMediaRole::audio, 2, false});
    expectRoundTrip(LiquifyStroke{{0.1, 0.2}, {0.3, 0.4}, 0.05, 0.7, LiquifyMode::pinch});
    expectRoundTrip(MediaBin{Uuid::random(), "B-roll", Uuid::random()});
}

TEST(ModelRecordCoding, AssetOptionalsAreWrittenOnlyWhenPresent) {
    MediaAsset bare;
    bare.name = "a.wav";
    bare.path = "/a.wav";
    bare.kind = MediaKind::audio;
    EXPECT_EQ(keysOf(json::encode(bare)),
              (std::vector<std::string>{"duration", "height", "id", "kind", "name", "path", "width"}));
    expectRoundTrip(bare);

    MediaAsset full = fullAsset();
    Json encoded = json::encode(full);
    EXPECT_EQ(encoded.size(), 13u) << "one key per field";
    // Bytes 0, 1, 2 give AAEC, and the remaining 250, 255 give +v8 with one padding sign. The last
    // two bytes were enough to show the standard alphabet, which has + where the URL form has a
    // minus.
    EXPECT_EQ(encoded["bookmark"], "AAEC+v8=");
    EXPECT_EQ(encoded["kind"], "raw");
    expectRoundTrip(full);
}

TEST(ModelRecordCoding, AdjustmentsCodeEveryFieldAndReadNoDefaults) {
    Adjustments neutral;
    Json encoded = json::encode(neutral);
    EXPECT_EQ(encoded.size(), 15u) << "the fifteen required keys";
    EXPECT_EQ(encoded["look"], "none");
    EXPECT_EQ(encoded["temperature"], 6500.0);
    expectRoundTrip(neutral);

    Adjustments full;
    full.exposure = -0.5;
    full.noiseReductionSettings = NoiseReductionSettings{};
    full.portraitSettings = PhotoFaceAdjustmentValues{};
    full.lutPath = "/luts/film.cube";
    full.advancedColor = AdvancedColorSettings{};
    full.localDetail = LocalDetailSettings{0.1, 0.2, -0.3};
    // The fifteen required keys plus the five optionals set above; exposure is one of the fifteen
    // and adds nothing.
    EXPECT_EQ(json::encode(full).size(), 20u);
    expectRoundTrip(full);

    // A sample of the required keys. Each is erased from a fresh copy of the encoded neutral
    // value, so exactly one key is absent and the error must name it instead of falling back to a
    // default.
    for (const char* key : {"exposure", "look", "vignette", "skinSmoothing"}) {
        SCOPED_TRACE(key);
        Json missing = encoded;
        missing.erase(key);
        JsonDecodingError e = decodeFailure([&] { (void)json::decode<Adjustments>(missing); });
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::missingKey);
        EXPECT_EQ(e.path(), key);
    }
}

TEST(ModelRecordCoding, LayersWriteTheirOptionalsOnlyWhenPresent) {
    ImageLayer layer;
    layer.assetID = Uuid::random();
    layer.name = "배경";
    layer.blendMode = BlendMode::softLight;
    layer.strokes = {LiquifyStroke{{0.5, 0.5}, {0.6, 0.5}, 0.1, 0.8, LiquifyMode::push}};
    Json bare = json::encode(layer);
    EXPECT_EQ(keysOf(bare), (std::vector<std::string>{"adjustments", "assetID", "blendMode", "id", "isVisible", "name",
                                                      "opacity", "strokes"}));
    EXPECT_EQ(bare["blendMode"], "softLight");
    expectRoundTrip(layer);

    layer.layerStyles = ImageLayerStyles{};
    CaptionStyle text;
    text.text = "제목";
    layer.textRecipe = text;
    layer.crop = ImageCrop{0.1, 0.1, 0.5, 0.5, 1.0};
    layer.liquifyAmount = 0.4;
    layer.detailRetouch = DetailRetouchSettings{};
    layer.retouchStrokes = std::vector<RetouchStroke>{RetouchStroke{}};
    layer.masks = std::vector<LayerMask>{LayerMask{}};
    layer.effects = std::vector<EditorEffect>{EditorEffect(EffectKind::sepia)};
    // Eight keys of the bare layer plus the eight optionals just filled.
    EXPECT_EQ(json::encode(layer).size(), 16u);
    expectRoundTrip(layer);

    Json wrongCase = bare;
    wrongCase["blendMode"] = "SoftLight";
    EXPECT_EQ(decodeFailure([&] { (void)json::decode<ImageLayer>(wrongCase); }).kind(),
              JsonDecodingError::Kind::unknownRawValue);
    Json numberForBoolean = bare;
    // The integer 1 is not taken for true: a boolean field accepts a JSON boolean and nothing that
    // merely converts to one.
    numberForBoolean["isVisible"] = 1;
    EXPECT_EQ(decodeFailure([&] { (void)json::decode<ImageLayer>(numberForBoolean); }).path(), "isVisible");
}

TEST(ModelRecordCoding, FormsAreCheckedExactly) {
    Json asset = json::encode(fullAsset());
    struct Case { const char* key; Json value; JsonDecodingError::Kind kind; };
    // Each case replaces one value in a valid asset, so the reported path can come from that key
    // alone. The kinds differ by cause: a wrong JSON type, an unknown enum text, a malformed
    // identifier, bad Base64, or null in a required field.
    for (const Case& c : {
             Case{"width", 12.5, JsonDecodingError::Kind::wrongType},
             Case{"width", "12", JsonDecodingError::Kind::wrongType},
             Case{"hasAudio", 1, JsonDecodingError::Kind::wrongType},
             Case{"kind", "Video", JsonDecodingError::Kind::unknownRawValue},
             Case{"purpose", "render", JsonDecodingError::Kind::unknownRawValue},
             Case{"id", "not-a-uuid", JsonDecodingError::Kind::malformedUuid},
             Case{"bookmark", "%%%", JsonDecodingError::Kind::malformedBase64},
             Case{"name", nullptr, JsonDecodingError::Kind::nullValue},
             Case{"duration", true, JsonDecodingError::Kind::wrongType},
         }) {
        SCOPED_TRACE(c.key);
        Json broken = asset;
        broken[c.key] = c.value;
        JsonDecodingError e = decodeFailure([&] { (void)json::decode<MediaAsset>(broken); });
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_EQ(e.path(), c.key);
    }
    // Null is accepted where the field is optional and reads as absent, unlike the null name
    // above. The unknown key is ignored when read and is therefore gone after writing again.
    Json nullOptionals = asset;
    nullOptionals["binID"] = nullptr;
    nullOptionals["culling"] = nullptr;
    nullOptionals["laterField"] = 7;
    MediaAsset read = json::decode<MediaAsset>(nullOptionals);
    EXPECT_FALSE(read.binID);
    EXPECT_FALSE(read.culling);
    EXPECT_FALSE(json::encode(read).contains("binID"));
    EXPECT_FALSE(json::encode(read).contains("laterField"));
    EXPECT_THROW((void)json::decode<MediaAsset>(Json::array()), JsonDecodingError);

    // JSON has no form for infinity, so encoding must throw and name the field.
    MediaAsset infinite = fullAsset();
    infinite.duration = std::numeric_limits<double>::infinity();
    try {
        (void)json::encode(infinite);
        FAIL() << "a non-finite double cannot be written";
    } catch (const JsonEncodingError& e) {
        EXPECT_EQ(e.path(), "duration");
    }
}

}  // namespace
}  // namespace kavri
