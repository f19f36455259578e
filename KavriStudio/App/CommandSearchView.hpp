#pragma once

#include <QAbstractButton>
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Commands/StudioCommand.hpp"
#include "Platform/Foundation/Signal.hpp"

class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// The command palette: a search field over the catalogue's commands that are available now,
// ranked, with a highlight moved by the arrow keys. Choosing hands the command to the host,
// which closes the palette and performs it afterwards. Commands the application cannot run yet
// are listed below the results, dimmed, with their reason. The results are computed afresh from
// the query and the store every time they are needed.
class CommandSearchView : public QDialog {
public:
    CommandSearchView(std::shared_ptr<StudioStore> store, std::function<void(StudioCommand)> onSelect,
                      QWidget* parent = nullptr);
    ~CommandSearchView() override;

    std::vector<StudioCommand> results() const;
    // Matching commands that the application cannot run yet.
    std::vector<StudioCommand> unsupportedResults() const;
    std::optional<StudioCommand> highlightedCommand() const;
    void moveSelection(int step);
    // Up and Down move the highlight unless an input method is composing; true when handled.
    bool handleArrowKey(int key);
    void submit();
    void close();

    QLineEdit* searchField() const { return field_; }
    QToolButton* closeButton() const { return closeButton_; }
    // The result rows in list order (unsupported ones last, disabled).
    std::vector<QAbstractButton*> rows() const;
    // The "검색 결과 없음" line, visible only when no row is listed.
    QWidget* emptyLabel() const;

    static constexpr QSize kSize{470, 390};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { close(); }
    void showEvent(QShowEvent*) override;

private:
    void refresh();

    std::shared_ptr<StudioStore> store_;
    std::function<void(StudioCommand)> onSelect_;
    std::optional<StudioCommand> selected_;
    bool composing_ = false;
    QLineEdit* field_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listColumn_ = nullptr;
    QWidget* empty_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
