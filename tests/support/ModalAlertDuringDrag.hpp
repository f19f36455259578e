#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace kavri::test {

// A window-modal alert opens over the window of `inside` in the middle of a drag, as a failure
// the store reports does, and takes the release; the user then closes it with its button.
inline void alertTakesTheRelease(QWidget& inside) {
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("KAVRI Studio"), QStringLiteral("알림"), QMessageBox::Ok,
                      inside.window());
    alert.setWindowModality(Qt::WindowModal);
    alert.open();
    QApplication::processEvents();
    alert.done(QMessageBox::Ok);
    QApplication::processEvents();
}

}  // namespace kavri::test
