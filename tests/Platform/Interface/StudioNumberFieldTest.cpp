/*
 * Drives a number field by simulated keys and focus changes and records what it hands to onCommit.
 * The second field is there to receive focus and to show that it does not commit along with the
 * first. No owner here writes a commit back, so the first field is expected to return to 1.5.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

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
        // The C locale fixes the point as decimal separator, whatever the machine's settings.
        first->setLocale(QLocale::c());
        second->setLocale(QLocale::c());
        first->setValue(1.5);
        second->setValue(2);
        window.show();
        // Widgets get keyboard focus only in the active window, and the commits on leaving a field
        // depend on focus.
        QApplication::setActiveWindow(&window);
    }
    void type(StudioNumberField* field, const QString& text) {
        field->setFocus();
        // The first key replaces the selected text; an empty string sends no key, so the shown
        // value stays.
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
    // Exact equality also rules out a second commit when Return takes the focus away.
    EXPECT_EQ(f.firstCommits, (std::vector<double>{7.25}));
    EXPECT_TRUE(f.secondCommits.empty()) << "only the field itself commits";
    EXPECT_FALSE(f.first->hasFocus());
    EXPECT_EQ(f.first->text(), QStringLiteral("1.5")) << "it shows its value until the owner sets the new one";
}

TEST(StudioNumberField, LeavingTheFieldCommitsAndTextThatIsNoNumberIsDropped) {
    struct Case { QString text; std::vector<double> commits; };
    // Many number parsers accept "inf" and "nan", so a successful parse alone must not lead to a
    // commit.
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

}  // namespace
}  // namespace kavri
