/*
 * Checks the Korean wording of Qt's built-in dialogs and that the translation behind it is
 * installed once. The first test installs nothing itself but reads the widgets' texts as the
 * running application gives them. The second calls the installer twice and counts the translators
 * the application owns.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include "Platform/Interface/QtKoreanTranslation.hpp"

namespace kavri {
namespace {

// One precomposed syllable (U+AC00 to U+D7A3) is enough, so mixed text passes while empty or
// purely Latin text fails.
bool hasHangul(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
}

// The widget test application installs the interface's look, as the application does at start.
TEST(QtKoreanTranslation, QtsOwnButtonsAndFileDialogsSpeakKorean) {
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Open | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("취소"));
    EXPECT_TRUE(hasHangul(buttons.button(QDialogButtonBox::Open)->text()));
    EXPECT_TRUE(hasHangul(buttons.button(QDialogButtonBox::Save)->text()));

    QFileDialog dialog;
    // A native dialog would have no Qt child widgets for the lookups below to find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        SCOPED_TRACE(name);
        const QLabel* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(hasHangul(label->text())) << label->text().toStdString();
    }
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text().isEmpty()) continue;
        EXPECT_TRUE(hasHangul(button->text())) << button->text().toStdString();
    }
}

TEST(QtKoreanTranslation, InstallsOneTranslatorHoweverOftenItIsAsked) {
    ASSERT_TRUE(installQtKoreanTranslation(*qApp));
    EXPECT_TRUE(installQtKoreanTranslation(*qApp));
    // A second translator parented to the application by the repeated call would make this 2.
    EXPECT_EQ(qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

}  // namespace
}  // namespace kavri
