/*
 * Loads Qt's Korean catalogue into a translator owned by the application and installs it.
 */
#include "Platform/Interface/QtKoreanTranslation.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "Platform/Foundation/Log.hpp"

namespace kavri {

namespace {

constexpr const char* kTranslatorName = "KAVRI.QtKoreanTranslation";

}  // namespace

bool installQtKoreanTranslation(QCoreApplication& app) {
    // The named child marks an earlier success, so a second call adds no second translator.
    if (app.findChild<QTranslator*>(QString::fromLatin1(kTranslatorName), Qt::FindDirectChildrenOnly)) return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    translator->setObjectName(QString::fromLatin1(kTranslatorName));
    // qtbase holds the texts of every widget the interface uses (qt_ko only forwards to it).
    if (!translator->load(QStringLiteral("qtbase_ko"), folder) || !QCoreApplication::installTranslator(translator)) {
        logError("Qt translation", "qtbase_ko.qm not loaded from " + folder.toStdString());
        // Also removes the named child from the application, so a later call tries again instead
        // of reporting success.
        delete translator;
        return false;
    }
    return true;
}

}  // namespace kavri
