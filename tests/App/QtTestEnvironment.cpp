#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "Platform/Interface/StudioPalette.hpp"

namespace {

// One application object for the whole test program, with the interface's look, so that views
// are laid out with the fonts and icons the application uses.
class QtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tests_App";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        kavri::installStudioLook(*app_);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new QtTestEnvironment);

}  // namespace
