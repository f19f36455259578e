#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;
class QPushButton;

namespace kavri {

class StudioStore;
class StudioNumberField;

// The pieces every inspector section is built from. They keep no values: each reads the store
// through its getter whenever the section refreshes, and writes through its setter.
struct InspectorRows {
    // Refreshes every row built through this object from the store.
    void refresh() const;
    void add(std::function<void()> refresher) { refreshers_.push_back(std::move(refresher)); }

    // A section title (semibold 13.5 pt); with `autoTone`, the "자동" button follows.
    static QWidget* sectionHeader(const QString& title, QPushButton** autoTone = nullptr);

    // A value row above a slider over [lower, upper]: a drag, a key step or an accessibility
    // adjustment opens one editing gesture of the store and closes it with one commit, so each is
    // one undo step; `afterDrag` runs once the gesture is closed.
    QWidget* sliderBlock(const std::shared_ptr<StudioStore>& store, const QString& label, double lower, double upper, const QString& unit,
                         std::function<double()> get, std::function<void(double)> set, std::function<void()> afterDrag);

    // A labelled number field (84 pt wide, up to `digits` decimals) committing on Return or when
    // the focus leaves it.
    QWidget* numberRow(const QString& label, int digits, std::function<double()> get, std::function<void(double)> set);

    // Puts a new empty body (a column without margins or spacing) in place of the old one, which
    // is deleted later: the rebuild may come from a signal of a widget inside it.
    static QWidget* replaceBody(QVBoxLayout* column, QPointer<QWidget>& body, QWidget* owner);

    static QLabel* dimmedText(const QString& text);
    // A one-point hairline across the column.
    static QWidget* divider();
    static QLabel* primaryText(const QString& text, int maxLines = 2);

private:
    std::vector<std::function<void()>> refreshers_;
};

}  // namespace kavri
