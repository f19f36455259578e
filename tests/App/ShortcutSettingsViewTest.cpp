#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "App/ShortcutSettingsView.hpp"

namespace kavri::test {
namespace {

using A = EditorShortcutAction;
using M = ShortcutModifiers;

struct SettingsPage {
    MemoryUserDefaults defaults;
    EditorShortcutSettings settings{defaults};
    ShortcutSettingsView view{settings};
    void type(A action, const QString& text) {
        QLineEdit* field = view.keyField(action);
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
    EXPECT_FALSE(EditorShortcutSettings(p.defaults).bindings->contains(A::split)) << "stored";

    p.view.modifierToggle(A::split, M::command)->click();
    p.view.save();
    EXPECT_FALSE(p.settings.bindings->contains(A::split)) << "a modifier without a key stays unassigned";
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
