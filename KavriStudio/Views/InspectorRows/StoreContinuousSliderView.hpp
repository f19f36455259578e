#pragma once

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Interface/ContinuousSlider.hpp"

namespace kavri {

class StudioStore;

// The continuous slider of an editor window's panels: its drags end when the store's edit
// context (project, workspace, selection, inspector tab, editing cancellations) changes.
class StoreContinuousSliderView : public ContinuousSlider {
public:
    StoreContinuousSliderView(std::shared_ptr<StudioStore> store, double lower, double upper, QWidget* parent = nullptr);
    ~StoreContinuousSliderView() override;

    static ContinuousSliderContext contextOf(const StudioStore& store);

private:
    std::weak_ptr<StudioStore> store_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
