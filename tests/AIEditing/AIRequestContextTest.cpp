/*
 * Checks the JSON summary of a project that is sent along with an AI request: which fields it
 * holds, when real names are replaced by numbered ones, and which projects are refused. Projects
 * start from a shared fixture and are changed in place, then summarised by projectContext and read
 * back as JSON. The last test pins the fixed instruction texts, so that a change to their wording
 * is a deliberate one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AIEditing/AIEditFixtures.hpp"
#include "AIEditing/AIRequestContext.hpp"

namespace kavri::test {
namespace {

Json contextOf(const StudioProject& p, bool names = false, std::optional<Uuid> selected = std::nullopt) {
    return Json::parse(projectContext(p, selected, names, 2.5));
}

TEST(AIRequestContext, DescribesTheProjectWithNumbersInPlaceOfNames) {
    StudioProject p = aiProject();
    addStill(p, "a.png");
    addStill(p, "가족 사진.png");
    // The source duration is the timeline duration times the rate: 3 s at rate 2 uses 6 s of the
    // source, while the first clip at rate 1 uses 5 s for 5 s.
    p.clips.mutableAt(1).playbackRate = 2;
    p.clips.mutableAt(1).duration = 3;
    Adjustments grade;
    grade.exposure = 1;
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(grade, false);
    // With the graph switched off, the summary names the clip as the target and reports its own
    // adjustments, here the contrast of 1.4. The nodes are listed all the same.
    graph.isEnabled = false;
    p.clips.mutableAt(2).colorGraph = graph;
    p.clips.mutableAt(2).adjustments.contrast = 1.4;

    const Json c = contextOf(p);
    EXPECT_EQ(c["id"], p.id.toString());
    EXPECT_EQ(c["selectedClipID"], "");
    EXPECT_EQ(c["playhead"], 2.5);
    EXPECT_EQ(c["frameRate"], 30);
    EXPECT_EQ(c["assets"][2]["name"], "미디어 3");
    EXPECT_EQ(c["assets"][2]["kind"], "image");
    EXPECT_EQ(c["clips"][0]["name"], "클립 1");
    EXPECT_EQ(c["clips"][0]["playbackRate"], 1);
    EXPECT_EQ(c["clips"][0]["sourceDuration"], 5);
    EXPECT_EQ(c["clips"][1]["sourceDuration"], 6);
    const Json& graded = c["clips"][2];
    EXPECT_EQ(graded["colorGraphEnabled"], false);
    EXPECT_EQ(graded["adjustmentTarget"], "clip");
    EXPECT_EQ(graded["adjustments"]["contrast"], 1.4);
    ASSERT_EQ(graded["colorNodes"].size(), graph.nodes.size());
    EXPECT_EQ(graded["colorNodes"][1]["name"], "노드 2");
    // Searches the raw text, so a file name would be found in whatever field it slipped into.
    EXPECT_EQ(projectContext(p, std::nullopt, false, 2.5).find("가족"), std::string::npos);

    const Json named = contextOf(p, true, clipID(p, 0));
    EXPECT_EQ(named["assets"][2]["name"], "가족 사진.png");
    EXPECT_EQ(named["clips"][0]["name"], "C0");
    EXPECT_EQ(named["selectedClipID"], clipID(p, 0).toString());
}

TEST(AIRequestContext, ReportsTheAICorrectionStageOfAnEnabledGraph) {
    StudioProject p = aiProject();
    Adjustments grade;
    grade.exposure = 1;
    // The graph starts with an exposure of 1, but the summary reports the AI stage, not the clip's
    // own grade. It therefore reads 0 first, and 0.5 once the plan below has been run.
    p.clips.mutableAt(0).colorGraph = VideoColorGraph::startingFromClipCorrection(grade, false);
    const Json before = contextOf(p)["clips"][0];
    EXPECT_EQ(before["colorGraphEnabled"], true);
    EXPECT_EQ(before["adjustmentTarget"], "AI correction node before output");
    EXPECT_EQ(before["adjustments"]["exposure"], 0);  // neutral until the stage exists
    const StudioProject after = runPlan(p, {{A::ClipAdjust{clipID(p, 0), {{"exposure", 0.5}}}}}).project;
    EXPECT_EQ(contextOf(after)["clips"][0]["adjustments"]["exposure"], 0.5);
}

TEST(AIRequestContext, RefusesLargeProjectsAndNumbersThatAreNotFinite) {
    StudioProject many = aiProject();
    while (many.assets.size() < 500) addStill(many);
    EXPECT_EQ(failureOf([&] { projectContext(many, std::nullopt, false, 0); }), "passed");
    addStill(many);
    EXPECT_EQ(failureOf([&] { projectContext(many, std::nullopt, false, 0); }), kAIContextItemLimitMessage);
    StudioProject clips = aiProject();
    while (clips.clips.size() < 501) {
        TimelineClip c = clips.clips[0];
        // Fresh ids keep the copies distinct, so the refusal is due to the count of 501 and not to
        // duplicates.
        c.id = Uuid::random();
        clips.clips.push_back(c);
    }
    EXPECT_EQ(failureOf([&] { projectContext(clips, std::nullopt, false, 0); }), kAIContextItemLimitMessage);
    // Long names make a summary too large to send.
    StudioProject named = aiProject();
    // The names alone come to 200,000 characters. The same project passes without names, because
    // the numbered ones are short: the limit is on the size of the text, apart from the limit on
    // items.
    for (int i = 0; i < 100; ++i) addStill(named, std::string(2'000, 'n'));
    EXPECT_EQ(failureOf([&] { projectContext(named, std::nullopt, true, 0); }), kAIContextTooLargeMessage);
    EXPECT_EQ(failureOf([&] { projectContext(named, std::nullopt, false, 0); }), "passed");
    EXPECT_EQ(failureOf([&] { projectContext(aiProject(), std::nullopt, false, std::nan("")); }), kAIContextNumbersMessage);
}

TEST(AIRequestContext, KeepsTheFixedInstructionTexts) {
    const std::string prompt = editPlanSystemPrompt;
    EXPECT_TRUE(prompt.starts_with("You propose edits for KAVRI's video workspace. Return exactly one JSON object:"));
    // The closing quote is part of the search, so a longer type name that merely begins the same
    // way does not count. The match also relies on there being no space after the colon.
    for (const char* type : {"clip_adjust", "clip_transform", "trim", "move", "split", "add_media", "keyframe"})
        EXPECT_NE(prompt.find(std::string("\"type\":\"") + type + "\""), std::string::npos) << type;
    EXPECT_NE(prompt.find("Respond in Korean. Never claim a change has already been applied."), std::string::npos);
    const std::string preamble = imageRequestPreamble;
    EXPECT_EQ(preamble.size(), 299u);
    EXPECT_TRUE(preamble.ends_with("\n"));
}

}  // namespace
}  // namespace kavri::test
