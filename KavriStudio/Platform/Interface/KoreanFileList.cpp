#include "Platform/Interface/KoreanFileList.hpp"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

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
    // The dialog sizes its date column for an English date, which the Korean one outgrows.
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree) return;
    const QFontMetrics metrics = tree->fontMetrics();
    int widest = 0;
    for (QChar digit : {QLatin1Char('0'), QLatin1Char('8')}) {
        const QString two(2, digit);
        widest = std::max(widest, metrics.horizontalAdvance(two + two + QStringLiteral(". ") + two + QStringLiteral(". ") + two +
                                                            QStringLiteral(". 오후 ") + two + QLatin1Char(':') + two));
    }
    const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) + 8;
    QHeaderView* header = tree->header();
    if (header->sectionSize(KoreanFileList::kDateColumn) < widest + margins)
        header->resizeSection(KoreanFileList::kDateColumn, widest + margins);
}

}  // namespace kavri
