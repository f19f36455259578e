/*
 * Asks the file manager over D-Bus without waiting for the answer. The folder is opened at once
 * when there is no session bus, or later from the reply handler when the call fails.
 */
#include "Platform/Interface/FileManager.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>

namespace kavri {

void revealInFileManager(const std::filesystem::path& file, std::function<void(const QUrl& folder)> openFolder) {
    if (!openFolder) openFolder = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
    QUrl fileURL = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    QUrl folderURL = QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string()));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return openFolder(folderURL);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup ID, which is left empty.
    call << QStringList{fileURL.toString()} << QString();
    // Without a parent, the watcher outlives this function and must delete itself once the reply
    // is in. The handler therefore owns copies of the URL and the callback.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folderURL, openFolder = std::move(openFolder)] {
                         if (watcher->isError()) openFolder(folderURL);
                         watcher->deleteLater();
                     });
}

}  // namespace kavri
