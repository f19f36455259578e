/*
 * Puts a Korean-language proxy over a real file system model and compares what it shows for a
 * folder and two files made for the test. Type and date texts are replaced, while names pass
 * through unchanged. A last step checks that a file dialog really gets the proxy installed.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimeZone>

#include "Platform/Interface/KoreanFileList.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

// The list of the file dialogs reads in Korean: a folder is "폴더" (not Qt's "Folder"), a file is
// named by its extension, and a date is written the Korean way whatever the process's locale.
TEST(KoreanFileList, NamesFoldersAndFilesAndWritesDatesInKorean) {
    testing::TemporaryFolder folder;
    const QString root = QString::fromStdString(folder.path().string());
    QDir(root).mkdir(QStringLiteral("촬영"));
    // Built in the system's time zone because the list shows local time. 14:05 must read as 오후
    // 2:05 wherever the test runs.
    const QDateTime modified(QDate(2025, 3, 4), QTime(14, 5), QTimeZone::systemTimeZone());
    for (const QString& name : {QStringLiteral("clip.mov"), QStringLiteral("메모")}) {
        QFile file(root + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        ASSERT_TRUE(file.flush()) << "a later flush would stamp the file with the time of the run";
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    QFileSystemModel files;
    files.setRootPath(root);
    KoreanFileList list;
    list.setSourceModel(&files);

    struct Case { const char* name; QString type; };
    const Case cases[] = {{"촬영", QStringLiteral("폴더")}, {"clip.mov", QStringLiteral("MOV 파일")}, {"메모", QStringLiteral("파일")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up by path because the model lists folders on another thread and no events are
        // processed here to wait for it.
        const QModelIndex source = files.index(root + QLatin1Char('/') + QString::fromUtf8(c.name), KoreanFileList::kTypeColumn);
        ASSERT_TRUE(source.isValid());
        EXPECT_EQ(list.mapFromSource(source).data().toString(), c.type);
        // Compared with the source model's own text, so the check does not depend on how Qt shows
        // names.
        EXPECT_EQ(list.mapFromSource(source.siblingAtColumn(0)).data(), source.siblingAtColumn(0).data()) << "the name as it is";
    }
    const QModelIndex clip = files.index(root + QStringLiteral("/clip.mov"), KoreanFileList::kDateColumn);
    EXPECT_EQ(list.mapFromSource(clip).data().toString(), QStringLiteral("2025. 3. 4. 오후 2:05"));

    QFileDialog dialog;
    useKoreanFileList(dialog);
    EXPECT_NE(dynamic_cast<KoreanFileList*>(dialog.proxyModel()), nullptr);
}

}  // namespace
}  // namespace kavri
