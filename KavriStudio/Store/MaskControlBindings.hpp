#pragma once

#include <functional>
#include <optional>

#include "Masks/LayerMask.hpp"
#include "Model/StudioProject.hpp"

namespace kavri {

class StudioStore;

// What the mask panel's controls edit: the selected mask of the selected photo layer, as it was
// when a control was built. An edit reaches the project only while that project, layer and mask
// are still the current ones; otherwise it is dropped without a message.
namespace MaskControlBindings {

struct Target {
    Uuid projectID;
    std::optional<Uuid> layerID;
    std::optional<Uuid> maskID;
    friend bool operator==(const Target&, const Target&) = default;
};

// One number of MaskAdjustments, stored or computed (texture and clarity live in the optional
// local detail: reading an absent one gives 0, writing creates it).
struct AdjustmentKey {
    std::function<double(const MaskAdjustments&)> get;
    std::function<void(MaskAdjustments&, double)> set;
    static AdjustmentKey field(double MaskAdjustments::*member);
    static AdjustmentKey localTexture();
    static AdjustmentKey localClarity();
};

// A slider's two-way value.
struct AdjustmentBinding {
    std::function<double()> get;
    std::function<void(double)> set;
};

Target currentTarget(const StudioStore& store);
// The designated mask while the target is current.
std::optional<LayerMask> mask(const Target& target, const StudioStore& store);
// Changes the designated mask as one undo step (joining an open editing gesture); a change that
// leaves the project equal records nothing.
void update(const Target& target, StudioStore& store, const std::function<void(LayerMask&)>& change);
void modify(StudioProject& project, const Target& target, const std::function<void(LayerMask&)>& change);

// Reads the mask's value (the neutral one once the target is stale); writes finite, changed
// values after running willChange. The store outlives the controls that hold the binding.
AdjustmentBinding adjustmentBinding(const AdjustmentKey& key, StudioStore& store, std::function<void()> willChange = {});
double adjustmentValue(const Target& target, const StudioStore& store, const AdjustmentKey& key);
void setAdjustmentValue(double value, const Target& target, StudioStore& store, const AdjustmentKey& key,
                        const std::function<void()>& willChange);
void writeAdjustment(const Target& target, StudioStore& store, const AdjustmentKey& key, double value);
void modifyAdjustment(StudioProject& project, const Target& target, const AdjustmentKey& key, double value);

}  // namespace MaskControlBindings

}  // namespace kavri
