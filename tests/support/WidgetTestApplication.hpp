#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "Platform/Interface/StudioPalette.hpp"

namespace kavri::test {

// One application object for a whole test program of views, with the interface's look, so that
// views are laid out with the fonts and icons the application uses. A test folder with views
// registers it once: ::testing::AddGlobalTestEnvironment(new WidgetTestApplication).
class WidgetTestApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "kavri-widget-tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        installStudioLook(*app_);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

}  // namespace kavri::test
