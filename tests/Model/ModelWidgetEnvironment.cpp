#include "support/WidgetTestApplication.hpp"

namespace {

// The colour management sheet is a view of this folder.
[[maybe_unused]] const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new kavri::test::WidgetTestApplication);

}  // namespace
