#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "Platform/Dispatch/ManualMainQueue.hpp"
#include "Platform/Interface/StudioPalette.hpp"

namespace kavri::test {

// One application object for a whole test program of views, with the interface's look, so that
// views are laid out with the fonts and icons the application uses. A test folder with views
// registers it once: ::testing::AddGlobalTestEnvironment(new WidgetTestApplication).
//
// It also keeps a main queue installed between the tests' own (ScopedMainQueue), as the
// application's outlives every job: a background job that ends after a test has torn its views
// and its queue down hands its result to this one, where nothing runs it, instead of finding no
// main queue at all and ending the test program.
class WidgetTestApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "kavri-widget-tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        installStudioLook(*app_);
        previous_ = dispatch::MainQueue::install(standing_);
    }
    void TearDown() override {
        app_.reset();
        dispatch::MainQueue::install(previous_);
    }

private:
    std::unique_ptr<QApplication> app_;
    std::shared_ptr<dispatch::MainQueue> standing_ = std::make_shared<dispatch::ManualMainQueue>();
    std::shared_ptr<dispatch::MainQueue> previous_;
};

}  // namespace kavri::test
