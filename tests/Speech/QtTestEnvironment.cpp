/*
 * Registers the widget test application as a global GoogleTest environment during static
 * initialization, ahead of the first test.
 */
#include "support/WidgetTestApplication.hpp"

namespace {

[[maybe_unused]] const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new kavri::test::WidgetTestApplication);

}  // namespace
