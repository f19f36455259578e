#include "Platform/Interface/StudioFilePanel.hpp"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QAbstractProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <utility>
#include <vector>

#include "Platform/Foundation/MessageWithCause.hpp"
#include "Platform/Interface/KoreanFileList.hpp"

namespace kavri {
namespace {

QString absoluteName(const QDir& folder, const QString& name) {
    if (name == QLatin1String("~")) return QDir::homePath();
    if (name.startsWith(QLatin1String("~/"))) return QDir::homePath() + name.mid(1);
    return QDir::cleanPath(folder.absoluteFilePath(name));
}

// Whether a name of the field names a file or folder in the folder.
std::function<bool(const QString&)> namesEntryIn(const QDir& folder) {
    return [folder](const QString& name) { return QFileInfo::exists(absoluteName(folder, name)); };
}

// Why a named file cannot be opened; empty when it can.
QString refusal(const QFileInfo& file) {
    if (!file.exists()) return QStringLiteral("파일이 없습니다.");
    if (file.isDir()) return QStringLiteral("파일이 아닌 폴더입니다.");
    if (!file.isReadable()) return QString::fromUtf8(kNoReadPermissionMessage);
    return {};
}

}  // namespace

StudioFilePanel::StudioFilePanel(QWidget* parent, const QString& title) : QFileDialog(parent, title) {
    useKoreanFileList(*this);
    // After Qt's own reaction to the text, which leaves the list's selection wrong.
    if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { selectTypedNames(text); });
}

QString StudioFilePanel::pickedRowsText() const {
    auto* list = findChild<QListView*>(QStringLiteral("listView"));
    auto* files = proxyModel() ? qobject_cast<QFileSystemModel*>(proxyModel()->sourceModel()) : nullptr;
    if (!list || !list->selectionModel() || !files) return {};
    QStringList names;
    for (const QModelIndex& row : list->selectionModel()->selectedRows()) {
        if (fileMode() != Directory && files->isDir(proxyModel()->mapToSource(row))) continue;
        names << row.data().toString();
    }
    if (names.size() > 1)
        for (QString& name : names) name = QLatin1Char('"') + name + QLatin1Char('"');
    return names.join(QLatin1Char(' '));
}

void StudioFilePanel::selectTypedNames(const QString& text) {
    if (!text.contains(QLatin1Char('"'))) return;  // one plain name: Qt's own selection holds
    // The list wrote its picked rows' names: the rows stay as they were picked, whatever the
    // names hold.
    if (text == pickedRowsText()) return;
    auto* list = findChild<QListView*>(QStringLiteral("listView"));
    auto* files = proxyModel() ? qobject_cast<QFileSystemModel*>(proxyModel()->sourceModel()) : nullptr;
    if (!list || !list->selectionModel() || !files) return;
    const QDir folder = directory();
    QItemSelection rows;
    for (const QString& name : typedNames(text, namesEntryIn(folder))) {
        const QModelIndex row = proxyModel()->mapFromSource(files->index(absoluteName(folder, name)));
        if (row.isValid()) rows.select(row, row);
    }
    list->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList StudioFilePanel::typedNames(const QString& text, const std::function<bool(const QString&)>& exists) {
    if (text.isEmpty()) return {};
    if (!text.contains(QLatin1Char('"')) || exists(text)) return {text};
    const qsizetype n = text.size();
    // The name that begins at `from` and ends at one of `ends`: the first that exists,
    // otherwise the shortest.
    auto name = [&](qsizetype from, const std::vector<qsizetype>& ends, bool quoted) {
        auto at = [&](qsizetype end) {
            const QString piece = text.mid(from, end - from);
            return quoted ? piece : piece.trimmed();
        };
        for (qsizetype end : ends)
            if (exists(at(end))) return std::pair{at(end), end};
        return std::pair{at(ends.front()), ends.front()};
    };
    QStringList names;
    qsizetype i = 0;
    while (i < n) {
        while (i < n && text[i].isSpace()) ++i;
        if (i == n) break;
        std::vector<qsizetype> ends;
        qsizetype next = 0;  // where the text after the name goes on
        if (text[i] == QLatin1Char('"')) {
            // "name": a quote followed by a space or the end of the text closes it.
            ++i;
            for (qsizetype j = i; j < n; ++j)
                if (text[j] == QLatin1Char('"') && (j + 1 == n || text[j + 1].isSpace())) ends.push_back(j);
            if (ends.empty()) ends.push_back(n);  // never closed: the rest of the text
            const auto [named, end] = name(i, ends, true);
            names << named;
            next = end + 1;
        } else {
            // Text outside quotes is one name up to a quote that opens the next name.
            for (qsizetype j = i + 1; j < n; ++j)
                if (text[j] == QLatin1Char('"') && text[j - 1].isSpace()) ends.push_back(j);
            ends.push_back(n);
            const auto [named, end] = name(i, ends, false);
            names << named;
            next = end;
        }
        if (names.back().isEmpty()) names.removeLast();
        i = next;
    }
    return names;
}

void StudioFilePanel::accept() {
    typedChoice_.clear();
    const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const bool opensFiles = acceptMode() == AcceptOpen && (fileMode() == ExistingFiles || fileMode() == ExistingFile);
    // One plain name takes Qt's own road: it also opens a typed folder and goes up by "..". So do
    // the rows picked in the list, whose names the list wrote into the field.
    if (!opensFiles || !field || !field->text().contains(QLatin1Char('"')) || field->text() == pickedRowsText())
        return QFileDialog::accept();
    const QDir folder = directory();
    const QStringList names = typedNames(field->text(), namesEntryIn(folder));
    if (names.isEmpty()) return QFileDialog::accept();
    QStringList files, refused;
    for (const QString& name : names) {
        const QString path = absoluteName(folder, name);
        const QString why = refusal(QFileInfo(path));
        if (why.isEmpty()) files << path;
        else refused << name + QStringLiteral(": ") + why;
    }
    if (fileMode() == ExistingFile && files.size() > 1) refused.prepend(QStringLiteral("파일을 하나만 고르세요."));
    if (!refused.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), QStringLiteral("이름을 적은 파일을 열 수 없습니다."),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(refused.join(QLatin1Char('\n')));
        // Typed names are the user's text, never markup.
        if (auto* detail = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            detail->setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
        return;
    }
    typedChoice_ = files;
    QDialog::accept();
}

QStringList StudioFilePanel::chosenFiles() const {
    if (result() != Accepted) return {};
    return typedChoice_.isEmpty() ? selectedFiles() : typedChoice_;
}

}  // namespace kavri
