#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

#include "Platform/Interface/StudioContinuousSlider.hpp"
#include "Platform/Interface/StudioNumberField.hpp"

namespace kavri {
namespace {

struct TwoFields {
    QWidget window;
    StudioNumberField* first = new StudioNumberField(3);
    StudioNumberField* second = new StudioNumberField(3);
    std::vector<double> firstCommits;
    std::vector<double> secondCommits;
    TwoFields() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(first);
        column->addWidget(second);
        first->onCommit = [this](double v) { firstCommits.push_back(v); };
        second->onCommit = [this](double v) { secondCommits.push_back(v); };
        first->setLocale(QLocale::c());
        second->setLocale(QLocale::c());
        first->setValue(1.5);
        second->setValue(2);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    void type(StudioNumberField* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

TEST(StudioNumberField, ReturnCommitsTheTypedNumberAndLeavesNoFieldFocused) {
    TwoFields f;
    EXPECT_EQ(f.first->text(), QStringLiteral("1.5"));
    EXPECT_EQ(f.first->textOf(2.0), QStringLiteral("2"));
    EXPECT_EQ(f.first->textOf(0.12345), QStringLiteral("0.123"));
    f.type(f.first, QStringLiteral("7.25"));
    QTest::keyClick(f.first, Qt::Key_Return);
    EXPECT_EQ(f.firstCommits, (std::vector<double>{7.25}));
    EXPECT_TRUE(f.secondCommits.empty()) << "only the field itself commits";
    EXPECT_FALSE(f.first->hasFocus());
    EXPECT_EQ(f.first->text(), QStringLiteral("1.5")) << "it shows its value until the owner sets the new one";
}

TEST(StudioNumberField, LeavingTheFieldCommitsAndTextThatIsNoNumberIsDropped) {
    struct Case { QString text; std::vector<double> commits; };
    for (const Case& c : {Case{QStringLiteral("-3"), {-3}}, Case{QStringLiteral("abc"), {}}, Case{QStringLiteral("inf"), {}},
                          Case{QStringLiteral("nan"), {}}, Case{QStringLiteral(""), {}}}) {
        SCOPED_TRACE(c.text.toStdString());
        TwoFields f;
        f.type(f.first, c.text);
        f.second->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(f.firstCommits, c.commits);
        EXPECT_EQ(f.first->text(), QStringLiteral("1.5"));
    }
    TwoFields untouched;
    untouched.first->setFocus();
    untouched.second->setFocus();
    EXPECT_TRUE(untouched.firstCommits.empty()) << "nothing typed, nothing committed";
}

TEST(StudioContinuousSlider, EveryChangeArrivesBetweenABeginAndAnEnd) {
    StudioContinuousSlider slider(0, 2);
    std::vector<std::string> events;
    slider.onEditingChanged = [&](bool on) { events.push_back(on ? "begin" : "end"); };
    slider.onValue = [&](double v) { events.push_back(std::to_string(std::lround(v * 100))); };
    slider.setDoubleValue(1);
    EXPECT_TRUE(events.empty()) << "showing a value is no edit";
    Q_EMIT slider.sliderPressed();
    slider.setSliderPosition(750);
    slider.setSliderPosition(1000);
    Q_EMIT slider.sliderReleased();
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "150", "200", "end"}));
    events.clear();
    slider.setValue(250);  // a key step or a click on the track
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "50", "end"}));
    slider.setDoubleValue(9);
    EXPECT_EQ(slider.doubleValue(), 2) << "held to the range";
}

}  // namespace
}  // namespace kavri
