/*
 * Checks how the text of a reply becomes an AIEditPlan and which message a refused reply gives.
 * The replies are assembled as JSON text by planWith and mostly go through messageOf, which
 * reduces a parse to one string: the error message, or "parsed". Several cases carry two faults at
 * once, so they pin the order of the parser's checks as well as its limits. The tests share no
 * state beyond two constant ids.
 */
#include <gtest/gtest.h>

#include "AIEditing/AIEditPlan.hpp"

namespace kavri {
namespace {

constexpr const char* kClip = "6F1B8C55-2E34-4C0B-9A51-0D2B7C1E9F00";
constexpr const char* kAsset = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

// Pastes both arguments in unescaped: actions must already be comma-separated JSON objects, and
// message may hold no quote, backslash or line break. An empty actions string gives a valid empty
// list.
std::string planWith(const std::string& actions, const std::string& message = "설명") {
    return R"({"message":")" + message + R"(","actions":[)" + actions + "]}";
}

// Returns the text of an AIEditError; another exception type would escape and fail the test, so a
// refusal has to arrive as this type.
std::string messageOf(std::string_view reply) {
    try {
        AIEditPlan::parse(reply);
    } catch (const AIEditError& e) {
        return e.what();
    }
    return "parsed";
}

// Sends one action of each of the seven kinds in a single reply and compares the whole list, so
// order and payload fields are checked together.
TEST(AIEditPlan, ParsesEveryActionKindIntoItsPayload) {
    const std::string c = kClip;
    const AIEditPlan plan = AIEditPlan::parse(planWith(
        R"({"type":"clip_adjust","clipID":")" + c + R"(","values":{"exposure":1,"contrast":1.8}},)"
        R"({"type":"clip_transform","clipID":")" + c + R"(","values":{"volume":0.5}},)"
        R"({"type":"trim","clipID":")" + c + R"(","sourceIn":2,"duration":3},)"
        R"({"type":"move","clipID":")" + c + R"(","start":-0.0,"track":3},)"
        R"({"type":"split","clipID":")" + c + R"(","time":2},)"
        R"({"type":"add_media","assetID":")" + std::string(kAsset) + R"(","start":1,"track":0},)"
        R"({"type":"keyframe","clipID":")" + c + R"(","time":1,"x":10,"y":-4,"scale":1.5,"opacity":0.5})"));
    // Dereferencing the parse result is fine because kClip is a well-formed UUID; the ids in the
    // plan are compared as values, not as text.
    const Uuid clip = *Uuid::parse(kClip);
    using A = AIEditAction;
    // Field order follows the payload structs, so Trim{clip, 2, 3} is sourceIn 2 and duration 3. A
    // start of -0.0 is accepted because it compares equal to zero, unlike the -1 refused in the
    // next test.
    const std::vector<AIEditAction> expected{
        {A::ClipAdjust{clip, {{"exposure", 1}, {"contrast", 1.8}}}},
        {A::ClipTransform{clip, {{"volume", 0.5}}}},
        {A::Trim{clip, 2, 3}},
        {A::Move{clip, -0.0, 3}},
        {A::Split{clip, 2}},
        {A::AddMedia{*Uuid::parse(kAsset), 1, 0, std::nullopt}},
        {A::Keyframe{clip, 1, 10, -4, 1.5, 0.5}},
    };
    EXPECT_EQ(plan.message, "설명");
    EXPECT_EQ(plan.actions, expected);
    // Encoding writes the same form back.
    EXPECT_EQ(decodeAIEditPlan(encodeAIEditPlan(plan)), plan);
    // Index 5 is the add_media action, whose duration is unset. The encoder has to leave the key
    // out instead of writing null, since the parser refuses a null duration.
    EXPECT_FALSE(encodeAIEditAction(expected[5]).contains("duration"));
}

// Pairs each broken reply with the exact message it gives. An action without a type gets the
// format message, not the keys message, because the set of allowed keys depends on the type.
TEST(AIEditPlan, RefusesRepliesWithTheMessageOfTheirFault) {
    const std::string c = kClip;
    auto one = [](const std::string& action) { return planWith(action); };
    struct Case { std::string reply; const char* message; const char* why; };
    // Order matters where a reply has two faults: start -1 with track 99 reports the time. Ranges
    // seen here: track 16 and -1 are outside, a trim duration of 0 is refused, and a keyframe time
    // of 86400.5 is past the day bound of 86400.
    const Case cases[] = {
        {"not json", kAIEditFormatMessage, "not JSON"},
        {"[]", kAIEditFormatMessage, "top level not an object"},
        {R"({"message":"m","actions":{}})", kAIEditFormatMessage, "actions not an array"},
        {R"({"message":"m"})", kAIEditKeysMessage, "no actions key"},
        {R"({"message":"m","actions":[],"notes":1})", kAIEditKeysMessage, "extra plan key"},
        {one(R"({"clipID":")" + c + R"(","time":1})"), kAIEditFormatMessage, "action without type"},
        {one("3"), kAIEditFormatMessage, "action not an object"},
        {one(R"({"type":"Trim","clipID":")" + c + R"(","sourceIn":0,"duration":1})"), kAIEditUnknownTypeMessage,
         "type compared with case"},
        {one(R"({"type":"split","clipID":")" + c + R"(","time":1,"extra":0})"), kAIEditKeysMessage, "extra key"},
        {one(R"({"type":"trim","clipID":")" + c + R"(","sourceIn":0})"), kAIEditKeysMessage, "missing key"},
        {one(R"({"type":"split","clipID":"not-a-uuid","time":1})"), kAIEditFormatMessage, "bad UUID"},
        {one(R"({"type":"split","clipID":")" + c + R"(","time":"1"})"), kAIEditFormatMessage, "number as text"},
        {one(R"({"type":"move","clipID":")" + c + R"(","start":0,"track":1.5})"), kAIEditFormatMessage,
         "fractional track"},
        {one(R"({"type":"add_media","assetID":")" + std::string(kAsset) + R"(","start":0,"track":0,"duration":null})"),
         kAIEditFormatMessage, "null duration"},
        {one(R"({"type":"move","clipID":")" + c + R"(","start":0,"track":16})"), kAIEditTrackMessage, "track 16"},
        {one(R"({"type":"move","clipID":")" + c + R"(","start":0,"track":-1})"), kAIEditTrackMessage, "track -1"},
        {one(R"({"type":"move","clipID":")" + c + R"(","start":-1,"track":99})"), kAIEditTimeMessage,
         "start is checked before track"},
        {one(R"({"type":"trim","clipID":")" + c + R"(","sourceIn":0,"duration":0})"), kAIEditTimeMessage,
         "zero duration"},
        {one(R"({"type":"clip_adjust","clipID":")" + c + R"(","values":{}})"), kAIEditValuesMessage, "empty values"},
        {one(R"({"type":"clip_adjust","clipID":")" + c + R"(","values":{"temperature":1999}})"),
         kAIEditValuesMessage, "temperature below range"},
        {one(R"({"type":"clip_adjust","clipID":")" + c + R"(","values":{"volume":1}})"), kAIEditValuesMessage,
         "transform name in an adjustment"},
        {one(R"({"type":"keyframe","clipID":")" + c + R"(","time":1,"x":0,"y":0,"scale":0.04,"opacity":1})"),
         kAIEditValuesMessage, "keyframe scale"},
        {one(R"({"type":"keyframe","clipID":")" + c + R"(","time":86400.5,"x":0,"y":0,"scale":1,"opacity":1})"),
         kAIEditTimeMessage, "keyframe time"},
        {"```python\n" + planWith("") + "\n```", kAIEditFormatMessage, "fence with another tag"},
        {"```\n```", kAIEditFormatMessage, "empty fence"},
        {"```json\n" + planWith(""), kAIEditFormatMessage, "fence without its end"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(messageOf(k.reply), k.message);
    }
}

TEST(AIEditPlan, AcceptsValuesAtTheirBoundsAndFencedReplies) {
    const std::string c = kClip;
    struct Case { std::string reply; const char* why; };
    const Case cases[] = {
        {planWith(R"({"type":"trim","clipID":")" + c + R"(","sourceIn":86400,"duration":86400})"), "day bounds"},
        {planWith(R"({"type":"clip_adjust","clipID":")" + c + R"(","values":{"contrast":1.8}})"), "contrast top"},
        {planWith(R"({"type":"add_media","assetID":")" + std::string(kAsset) + R"(","start":0,"track":15,"duration":2})"),
         "optional duration present"},
        {"\n\n  ```json\n" + planWith("") + "\n```  \n", "json fence with blanks around"},
        {"```\n" + planWith("") + "\n```", "plain fence"},
        {planWith(""), "no actions"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(messageOf(k.reply), "parsed");
    }
    EXPECT_TRUE(AIEditPlan::parse(planWith("")).actions.empty());
}

// Blanks at the end would be trimmed away, yet they count towards the size, because the limit
// applies to the raw reply.
TEST(AIEditPlan, LimitsTheReplySizeBeforeTrimming) {
    std::string plan = planWith("");
    // Pads the plan with blanks to exactly kAIEditReplyByteLimit bytes; the next line adds one
    // more blank and is refused although the JSON itself is unchanged.
    std::string exact = plan + std::string(kAIEditReplyByteLimit - plan.size(), ' ');
    EXPECT_EQ(messageOf(exact), "parsed");
    EXPECT_EQ(messageOf(exact + " "), kAIEditReplyTooLargeMessage);
}

// The count limits are 64 actions and 4,000 message characters. They are checked after the actions
// are decoded, so a fault inside an action is reported first.
TEST(AIEditPlan, LimitsActionsAndMessageAfterDecodingEveryAction) {
    const std::string split = R"({"type":"split","clipID":")" + std::string(kClip) + R"(","time":1})";
    // Joins n copies of the split action, after first when it is given. The comma depends on the
    // list being empty, so no separator leads the list in either case.
    auto actions = [&](int n, const std::string& first = "") {
        std::string list = first;
        for (int i = 0; i < n; ++i) list += (list.empty() ? "" : ",") + split;
        return list;
    };
    std::string message;
    // Each syllable takes three bytes in UTF-8, so this message is 12,000 bytes but 4,000
    // characters; that it parses shows the limit counts characters.
    for (int i = 0; i < 4000; ++i) message += "가";
    EXPECT_EQ(messageOf(planWith(actions(64), message)), "parsed");
    EXPECT_EQ(messageOf(planWith(actions(64), message + "a")), kAIEditLimitsMessage);
    EXPECT_EQ(messageOf(planWith(actions(65))), kAIEditLimitsMessage);
    // 70 actions are over the limit, but the first has an unknown type, and that message wins over
    // the limits message.
    EXPECT_EQ(messageOf(planWith(actions(69, R"({"type":"cut"})"))), kAIEditUnknownTypeMessage);
}

}  // namespace
}  // namespace kavri
