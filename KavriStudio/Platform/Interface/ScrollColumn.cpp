/*
 * Builds the scrolling column of a panel and swaps the body widget inside it. The layout returned
 * by `makeScrollColumn` is the one to pass to `replaceColumnBody` on each rebuild.
 */
#include "Platform/Interface/ScrollColumn.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

namespace kavri {

QVBoxLayout* makeScrollColumn(QWidget& owner, const QString& scrollName) {
    auto* outer = new QVBoxLayout(&owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(&owner);
    if (!scrollName.isEmpty()) scroll->setObjectName(scrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the scroll area, which matters as there is no
    // horizontal bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return column;
}

QWidget* replaceColumnBody(QVBoxLayout& column, QWidget* old) {
    if (old) {
        column.removeWidget(old);
        // Hidden and detached at once, so the old body is gone from view before its deferred
        // deletion.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    auto* body = new QWidget(column.parentWidget());
    column.addWidget(body);
    return body;
}

}  // namespace kavri
