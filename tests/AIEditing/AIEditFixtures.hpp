/*
 * Builds the three-clip project that edit tests start from and turns a refused edit into its
 * message text, so a test compares one string instead of catching exceptions.
 */
#pragma once

#include "AIEditing/AIEditExecutor.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri::test {

using A = AIEditAction;

// Three 5 s clips C0…C2 end to end on track 0 over a 60 s video, at 30 frames per second.
inline StudioProject aiProject() { return makeThreeClipProject(); }

inline const Uuid& clipID(const StudioProject& p, std::size_t i) { return p.clips[i].id; }

// The stored asset and the returned copy carry one id, so a caller can name the still in an
// action.
inline MediaAsset addStill(StudioProject& p, const std::string& name = "still.png") {
    MediaAsset still;
    still.name = name;
    still.path = "/media/" + name;
    still.kind = MediaKind::image;
    still.width = 100;
    still.height = 100;
    p.assets.push_back(still);
    return still;
}

// Exceptions other than StudioError pass through and fail the test.
inline std::string failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "passed";
}

inline AIEditExecutor::Result runPlan(const StudioProject& p, std::vector<AIEditAction> actions) {
    return AIEditExecutor::apply("", actions, p);
}

inline std::string planFailure(const StudioProject& p, std::vector<AIEditAction> actions) {
    return failureOf([&] { runPlan(p, std::move(actions)); });
}

}  // namespace kavri::test
