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

#include "Platform/Foundation/MessageWithCause.hpp"
#include "Platform/Interface/KoreanFileList.hpp"

namespace kavri {
namespace {

QString absoluteName(const QDir& folder, const QString& name) {
    if (name == QLatin1String("~")) return QDir::homePath();
    if (name.startsWith(QLatin1String("~/"))) return QDir::homePath() + name.mid(1);
    return QDir::cleanPath(folder.absoluteFilePath(name));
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

void StudioFilePanel::selectTypedNames(const QString& text) {
    if (!text.contains(QLatin1Char('"'))) return;  // one plain name: Qt's own selection holds
    auto* list = findChild<QListView*>(QStringLiteral("listView"));
    auto* files = proxyModel() ? qobject_cast<QFileSystemModel*>(proxyModel()->sourceModel()) : nullptr;
    if (!list || !list->selectionModel() || !files) return;
    const QDir folder = directory();
    QItemSelection rows;
    for (const QString& name : typedNames(text)) {
        const QModelIndex row = proxyModel()->mapFromSource(files->index(absoluteName(folder, name)));
        if (row.isValid()) rows.select(row, row);
    }
    list->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList StudioFilePanel::typedNames(const QString& text) {
    if (!text.contains(QLatin1Char('"'))) return text.isEmpty() ? QStringList{} : QStringList{text};
    // "a" "b" "c": every odd piece between quotes is a name.
    const QStringList pieces = text.split(QLatin1Char('"'));
    QStringList names;
    for (qsizetype i = 1; i < pieces.size(); i += 2)
        if (!pieces[i].isEmpty()) names << pieces[i];
    return names;
}

void StudioFilePanel::accept() {
    typedChoice_.clear();
    const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const bool opensFiles = acceptMode() == AcceptOpen && (fileMode() == ExistingFiles || fileMode() == ExistingFile);
    // One plain name takes Qt's own road: it also opens a typed folder and goes up by "..".
    if (!opensFiles || !field || !field->text().contains(QLatin1Char('"'))) return QFileDialog::accept();
    const QStringList names = typedNames(field->text());
    if (names.isEmpty()) return QFileDialog::accept();
    const QDir folder = directory();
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
