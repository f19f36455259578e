#include "Platform/Interface/KoreanFileList.hpp"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

namespace kavri {

QVariant KoreanFileList::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != kTypeColumn && index.column() != kDateColumn))
        return QIdentityProxyModel::data(index, role);
    const QFileInfo info = files->fileInfo(mapToSource(index));
    if (index.column() == kDateColumn) {
        const QDateTime modified = info.lastModified();
        if (!modified.isValid()) return QString();
        return QLocale(QLocale::Korean, QLocale::SouthKorea).toString(modified, QStringLiteral("yyyy. M. d. AP h:mm"));
    }
    if (info.isDir()) return QStringLiteral("폴더");
    const QString extension = info.suffix();
    return extension.isEmpty() ? QStringLiteral("파일") : extension.toUpper() + QStringLiteral(" 파일");
}

void useKoreanFileList(QFileDialog& dialog) {
    dialog.setProxyModel(new KoreanFileList(&dialog));
}

}  // namespace kavri
