// KAVRI Studio: the editor windows over the project documents handed to it.

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include "App/StudioWindowView.hpp"
#include "Platform/Dispatch/QtMainQueue.hpp"
#include "Platform/Foundation/HeapReuse.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Interface/StudioBrandMark.hpp"
#include "Platform/Interface/StudioPalette.hpp"

// The order of setup matters: names and version come before the command line is parsed, and the
// dispatch queue comes before the windows. The exit code is the one the event loop returns.
int main(int argc, char** argv) {
    kavri::reuseFreedHeapMemory();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KAVRI Studio"));
    QApplication::setApplicationVersion(QStringLiteral(KAVRI_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kavri-studio"));
    // Closing the last window ends the application once its close check has passed.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("KAVRI Studio"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Projects (.kavri) to open, or media files to import."),
                                 QStringLiteral("[files…]"));
    // For the help and version options, or an option it doesn't know, this call prints its text
    // and ends the process, so nothing below runs. The version text is taken from the application
    // version set above.
    parser.process(app);

    kavri::installStudioLook(app);
    if (auto icon = kavri::StudioResourceAnchor::resourceURL(kavri::StudioBrandMark::kPictureResource))
        QApplication::setWindowIcon(QIcon(QString::fromStdString(icon->string())));

    // Installed before the window system exists and removed after its block has closed, so the
    // queue is in place for the windows' whole life, their destruction included.
    kavri::dispatch::MainQueue::install(std::make_shared<kavri::dispatch::QtMainQueue>());
    int result = 0;
    {
        kavri::StudioWindowSystem::Options options;
        // Checks stay off when the build names no update host.
        options.updates = kavri::StudioWindowSystem::Updates{KAVRI_VERSION, KAVRI_BUILD_NUMBER,
                                                             kavri::StudioUpdateEndpoints::fromBuild(), {}};
        kavri::StudioWindowSystem windows(std::move(options));
        windows.start(parser.positionalArguments());
        // Stored rather than returned here, so that the windows are destroyed and the queue is
        // removed first, while the application object still exists.
        result = QApplication::exec();
    }
    kavri::dispatch::MainQueue::install(nullptr);
    return result;
}
