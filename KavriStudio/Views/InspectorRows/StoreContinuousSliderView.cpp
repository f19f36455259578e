/*
 * Ties a continuous slider to the edit context of a store. Changes of the project, the selections,
 * the inspector tab or the cancellation count call contextChanged, while currentContext gives the
 * base class a fresh snapshot from contextOf to compare with.
 */
#include "StoreContinuousSliderView.hpp"

#include "Store/StudioStore.hpp"

namespace kavri {

StoreContinuousSliderView::StoreContinuousSliderView(std::shared_ptr<StudioStore> store, double lower, double upper,
                                                     QWidget* parent)
    : ContinuousSlider(lower, upper, parent), store_(store) {
    // The store is held weakly, so a slider does not keep it alive; once it is gone the context is
    // a default one.
    currentContext = [this] {
        auto s = store_.lock();
        return s ? contextOf(*s) : ContinuousSliderContext{};
    };
    auto changed = [this](const auto&) { contextChanged(); };
    connections_.push_back(store->project.subscribe(changed));
    connections_.push_back(store->selectedLayer.subscribe(changed));
    connections_.push_back(store->selectedClip.subscribe(changed));
    connections_.push_back(store->selectedMask.subscribe(changed));
    connections_.push_back(store->selectedMaskComponent.subscribe(changed));
    connections_.push_back(store->inspectorTab.subscribe(changed));
    connections_.push_back(store->editingCancellationRevision.subscribe(changed));
}

// Unsubscribes while the object is still whole, so no signal can call contextChanged during the
// teardown.
StoreContinuousSliderView::~StoreContinuousSliderView() { connections_.clear(); }

ContinuousSliderContext StoreContinuousSliderView::contextOf(const StudioStore& store) {
    return {store.project->id,          std::string(toString(store.project->workspace)),
            *store.selectedLayer,       *store.selectedClip,
            *store.selectedMask,        *store.selectedMaskComponent,
            *store.inspectorTab,        *store.editingCancellationRevision};
}

}  // namespace kavri
