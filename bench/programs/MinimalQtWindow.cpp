// The start-up baseline: the least a Qt Widgets program does to show a window with a line of text.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("KAVRI Studio"));
    label.resize(640, 400);
    label.show();
    return QApplication::exec();
}
