#pragma once
// The application's person models replaced by a network that sees a person wherever the picture
// is red (its answer is the red channel of its input), for the life of the fixture.

#include <optional>

#include "LocalAI/OwnAIEngine.hpp"
#include "support/OnnxModelBuilder.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::testing {

struct RedIsAPersonModels {
    TemporaryFolder folder;
    RedIsAPersonModels() {
        OnnxGraph g;
        g.inputs = {{"input", {1, 3, 256, 256}, {}}};
        g.outputs = {{"segmentation", {1, 1, 256, 256}, {}}};
        g.initializers = {{"w", {1, 3, 1, 1}, {1.0f, 0.0f, 0.0f}}};
        g.nodes = {{"Conv", {"input", "w"}, {"segmentation"}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}}};
        writeStandInPeopleModels(folder.path(), g);
        OwnAIInput::shared().useModelFolder(folder.path());
    }
    ~RedIsAPersonModels() { OwnAIInput::shared().useModelFolder(std::nullopt); }
    RedIsAPersonModels(const RedIsAPersonModels&) = delete;
    RedIsAPersonModels& operator=(const RedIsAPersonModels&) = delete;
};

}  // namespace kavri::testing
