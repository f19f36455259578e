// Reads arbitrary bytes as each stored panel setting (creative panel layout, monitor and timeline
// preferences, workspace presentations). Loading never fails, and what loads must save and load
// again to the same value.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Documents/WorkspacePresentation.hpp"
#include "Workspace/CreativePanelLayout.hpp"
#include "Workspace/MonitorWorkspacePreferences.hpp"
#include "Workspace/TimelineWorkspacePreferences.hpp"

namespace {

template <class T>
void roundTrip(const std::string& text, const char* key) {
    kavri::MemoryUserDefaults defaults;
    defaults.setValue(key, kavri::Json(text));
    T loaded = T::load(defaults);
    kavri::MemoryUserDefaults again;
    loaded.save(again);
    if (!(T::load(again) == loaded)) std::abort();
}

void presentationsRoundTrip(const std::string& text) {
    kavri::MemoryUserDefaults defaults;
    defaults.setValue(kavri::WorkspacePresentation::kDefaultsKey, kavri::Json(text));
    auto loaded = kavri::WorkspacePresentation::loadStored(defaults);
    kavri::MemoryUserDefaults again;
    kavri::WorkspacePresentation::store(again, loaded);
    if (!(kavri::WorkspacePresentation::loadStored(again) == loaded)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    roundTrip<kavri::CreativePanelLayout>(text, kavri::CreativePanelLayout::kDefaultsKey);
    roundTrip<kavri::MonitorWorkspacePreferences>(text, kavri::MonitorWorkspacePreferences::kDefaultsKey);
    roundTrip<kavri::TimelineWorkspacePreferences>(text, kavri::TimelineWorkspacePreferences::kDefaultsKey);
    presentationsRoundTrip(text);
    return 0;
}
