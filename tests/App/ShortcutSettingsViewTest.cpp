/*
 * Drives the shortcut settings page through its own widgets: keys are typed into the fields,
 * modifier toggles are clicked, and save() then has to carry the draft into the bindings and the
 * stored defaults. Results are read back from the message line, the settings object and the
 * fields. A refused save must leave the bindings alone while the fields keep what was typed. Each
 * test builds its own in-memory defaults, so nothing carries over from one to the next.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "App/ShortcutSettingsView.hpp"
#include "Platform/Interface/StudioPalette.hpp"

namespace kavri::test {
namespace {

using A = EditorShortcutAction;
using M = ShortcutModifiers;

// The member order matters: the settings are built on the defaults and the view on the settings,
// and members are constructed in the order they are declared.
struct SettingsPage {
    MemoryUserDefaults defaults;
    EditorShortcutSettings settings{defaults};
    ShortcutSettingsView view{settings};
    void type(A action, const QString& text) {
        QLineEdit* field = view.keyField(action);
        // Selecting the old text makes the typed text replace it instead of being added to it.
        // Empty text needs a real Backspace, since keyClicks with an empty string sends no key at
        // all.
        field->selectAll();
        if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
        else QTest::keyClicks(field, text);
    }
};

TEST(ShortcutSettingsView, ClearingAKeyUnassignsTheActionOnSave) {
    SettingsPage p;
    EXPECT_EQ(p.view.keyField(A::split)->text(), QStringLiteral("k"));
    EXPECT_TRUE(p.view.modifierToggle(A::split, M::command)->isChecked());
    p.type(A::split, "");
    p.view.save();
    EXPECT_EQ(p.view.message(), QString::fromUtf8(ShortcutSettingsView::kSavedMessage));
    EXPECT_FALSE(p.settings.bindings->contains(A::split));
    // A second settings object over the same defaults reads what was stored, so this fails if the
    // removal lived only in memory or the default key came back on loading.
    EXPECT_FALSE(EditorShortcutSettings(p.defaults).bindings->contains(A::split)) << "stored";

    p.view.modifierToggle(A::split, M::command)->click();
    p.view.save();
    EXPECT_FALSE(p.settings.bindings->contains(A::split)) << "a modifier without a key stays unassigned";
}

// A toggle that is on is drawn filled with the accent, one that is off only outlined, so each row
// reads as its key combination; clicking one redraws it in the other state.
TEST(ShortcutSettingsView, ModifierTogglesShowWhetherTheyAreOn) {
    SettingsPage p;
    p.view.show();
    QToolButton* ctrl = p.view.modifierToggle(A::exportMovie, M::command);
    QToolButton* shift = p.view.modifierToggle(A::exportMovie, M::shift);
    ASSERT_TRUE(ctrl->isChecked());
    ASSERT_FALSE(shift->isChecked());
    // The fill just inside the border, clear of the label.
    const auto fill = [](QToolButton* toggle) { return toggle->grab().toImage().pixelColor(4, toggle->height() / 2); };
    // Sums the differences of the three channels, from 0 for equal colours to 765 for black
    // against white. A fill that is off by 9 in each channel gives 27 and still counts as the
    // accent.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const QColor accent = StudioPalette::accent();
    EXPECT_LT(distance(fill(ctrl), accent), 30) << "on: filled";
    EXPECT_GT(distance(fill(shift), accent), 150) << "off: not filled";
    shift->click();
    EXPECT_TRUE(shift->isChecked());
    EXPECT_LT(distance(fill(shift), accent), 30) << "switched on";
    ctrl->click();
    EXPECT_GT(distance(fill(ctrl), accent), 150) << "switched off";
}

TEST(ShortcutSettingsView, TypedKeysAreLowerCasedAndRefusalsChangeNothing) {
    SettingsPage p;
    p.type(A::stop, "K");
    EXPECT_EQ(p.view.keyField(A::stop)->text(), QStringLiteral("k"));

    p.type(A::exportMovie, "ab");
    p.view.save();
    EXPECT_EQ(p.view.message().toStdString(), "내보내기: 영문·숫자·기호 한 글자 또는 space/left/right/up/down/home/end를 입력하세요.");
    EXPECT_EQ(p.settings.bindings->at(A::exportMovie), EditorShortcutSettings::defaultBindings().at(A::exportMovie));
    EXPECT_EQ(p.view.keyField(A::exportMovie)->text(), QStringLiteral("ab")) << "the draft stays as edited";

    // The export key is made valid first, so that the next save gets past it and is refused for
    // the compare key alone.
    p.type(A::exportMovie, "m");
    p.type(A::compare, "s");
    p.view.save();
    EXPECT_EQ(p.view.message().toStdString(), "Ctrl+S는 표준 명령 또는 작업 공간 전환에 사용됩니다.");

    p.view.restoreDefaults();
    EXPECT_EQ(p.view.message(), QString::fromUtf8(ShortcutSettingsView::kDefaultsMessage));
    EXPECT_EQ(p.view.keyField(A::compare)->text(), QStringLiteral("\\"));
    p.view.save();
    EXPECT_EQ(*p.settings.bindings, EditorShortcutSettings::defaultBindings());
}

TEST(ShortcutSettingsView, ShowsTheMigrationNoticeAboveTheList) {
    MemoryUserDefaults defaults;
    // Stored before the settings object is built, so the old entry is already there when the
    // settings load.
    defaults.set("shortcut.export", "E");
    EditorShortcutSettings settings(defaults);
    ShortcutSettingsView view(settings);
    bool shown = false;
    for (QLabel* label : view.findChildren<QLabel*>())
        shown |= label->text().toStdString() == EditorShortcutSettings::kLegacyMessage;
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace kavri::test
