#include "Platform/Interface/KoreanFileList.hpp"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QLocale>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace kavri {
namespace {

// The widest text a column can show whatever the folder holds: a Korean date, a size in the form
// of the list's own model (three figures and a unit).
int widestFixedText(const QFontMetrics& metrics, int column) {
    int widest = 0;
    if (column == KoreanFileList::kDateColumn) {
        for (QChar digit : {QLatin1Char('0'), QLatin1Char('8')}) {
            const QString two(2, digit);
            const QString date = two + two + QStringLiteral(". ") + two + QStringLiteral(". ") + two +
                                 QStringLiteral(". 오후 ") + two + QLatin1Char(':') + two;
            widest = std::max(widest, metrics.horizontalAdvance(date));
        }
    } else if (column == KoreanFileList::kSizeColumn) {
        const QLocale locale = QLocale::system();
        for (qint64 unit : {qint64(1), qint64(1) << 10, qint64(1) << 20, qint64(1) << 30})
            widest = std::max(widest, metrics.horizontalAdvance(locale.formattedDataSize(unit * 1024 - 1)));
    }
    return widest;
}

// The size, type and date columns as wide as their widest text (shown or possible) and their
// title; they only grow, so a column the user widened stays so.
void fitColumns(QTreeView& tree) {
    const int margins = 2 * (tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1) + 8;
    QHeaderView* header = tree.header();
    for (int column : {KoreanFileList::kSizeColumn, KoreanFileList::kTypeColumn, KoreanFileList::kDateColumn}) {
        const int shown = static_cast<const QAbstractItemView&>(tree).sizeHintForColumn(column);
        const int fixed = widestFixedText(tree.fontMetrics(), column) + margins;
        const int needed = std::max({fixed, shown, header->sectionSizeHint(column)});
        if (header->sectionSize(column) < needed) header->resizeSection(column, needed);
    }
}

// The side list as wide as its widest place, the list of files taking what is left.
void fitSideList(QFileDialog& dialog) {
    auto* side = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!side || !splitter || splitter->count() != 2) return;
    const int scrollBar = side->verticalScrollBar()->isVisible() ? side->verticalScrollBar()->width() : 0;
    const int needed = side->sizeHintForColumn(0) + 2 * side->frameWidth() + scrollBar + 4;
    QList<int> sizes = splitter->sizes();
    if (sizes[0] >= needed) return;
    const int total = sizes[0] + sizes[1];
    sizes[0] = needed;
    sizes[1] = std::max(total - needed, 0);
    splitter->setSizes(sizes);
}

// The dialog grows, about its centre and within the screen, until the list shows every column.
void showEveryColumn(QFileDialog& dialog, const QTreeView& tree) {
    const int missing = tree.header()->length() - tree.viewport()->width();
    if (missing <= 0) return;
    const QScreen* screen = dialog.screen();
    const int room = screen ? screen->availableGeometry().width() - dialog.frameGeometry().width() : missing;
    const int grow = std::min(missing, std::max(room, 0));
    if (grow <= 0) return;
    dialog.setGeometry(dialog.geometry().adjusted(-grow / 2, 0, grow - grow / 2, 0));
}

}  // namespace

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
    auto* list = new KoreanFileList(&dialog);
    dialog.setProxyModel(list);
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree) return;
    fitColumns(*tree);
    // The folder's files arrive after the dialog shows, and another folder holds other ones.
    if (auto* files = qobject_cast<QFileSystemModel*>(list->sourceModel()))
        QObject::connect(files, &QFileSystemModel::directoryLoaded, tree, [tree] { fitColumns(*tree); });
    QTimer::singleShot(0, &dialog, [&dialog, tree] {
        fitColumns(*tree);
        fitSideList(dialog);
        showEveryColumn(dialog, *tree);
    });
}

}  // namespace kavri
