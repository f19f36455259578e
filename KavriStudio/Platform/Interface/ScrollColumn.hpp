#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace kavri {

// Fills `owner` with a frameless, transparent vertical scroll area (no horizontal scrolling) and
// returns the column inside it: no margins, no spacing, for a panel that rebuilds its body.
QVBoxLayout* makeScrollColumn(QWidget& owner, const QString& scrollName = QString());

// Takes `old` (may be null) out of the column and deletes it later, so a slot of it still running
// finishes first; puts a new empty body widget in its place and returns it.
QWidget* replaceColumnBody(QVBoxLayout& column, QWidget* old);

}  // namespace kavri
