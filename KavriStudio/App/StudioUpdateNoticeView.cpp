/*
 * Shows an update notice as a window-modal message box and turns the clicked button back into a
 * choice, and lays out the update settings dialog. The links built here join the box to the update
 * controller: canPresent decides whether now is a good moment, present opens the box on the active
 * window, and the box's finished signal hands choice() to the callback. The settings dialog keeps
 * no copy of the update state. Its refresh() rereads the controller and the stored defaults after
 * a change in checking state and after the skipped release is cleared.
 */
#include "App/StudioUpdateNoticeView.hpp"

#include <QApplication>

#include <algorithm>
#include <QDateTime>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "Platform/Interface/DigestText.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"

namespace kavri {

// The notice must offer at least one button, because the default and escape buttons below are
// taken from the front of the list.
StudioUpdateNoticeView::StudioUpdateNoticeView(const StudioUpdateNotice& notice, QWidget* window) : QMessageBox(window) {
    setWindowTitle(QStringLiteral("KAVRI Studio"));
    setTextFormat(Qt::PlainText);
    setText(toQString(notice.messageText()));
    // The digest reads in a short form; the details pane holds it whole, to be copied and checked.
    const QString informative = toQString(notice.informativeText());
    setInformativeText(withShortDigests(informative));
    // The details pane appears only if shortening changed something; a text without long digests
    // is already shown whole.
    if (withShortDigests(informative) != informative) setDetailedText(informative);
    setIconPixmap(symbolIcon(notice.kind == StudioUpdateNotice::Kind::available ? "arrow.down.circle" : "info.circle")
                      .pixmap(40, 40));
    // The position in buttons_ is what choice() passes to choiceForButton, so the buttons must be
    // added in the order of the notice.
    std::vector<std::string> titles = notice.buttons();
    // One role for all keeps the buttons in the order of the notice, whatever the style prefers.
    for (const std::string& title : titles) buttons_.push_back(addButton(toQString(title), QMessageBox::ActionRole));
    // The notes come from the network and must not be read as markup; no line may be cut, so the
    // text is as wide as its longest line.
    for (QLabel* label : findChildren<QLabel*>()) {
        // This loop has to follow setInformativeText, which creates the label it looks for. The
        // format is set on the labels themselves, while the width applies just to the one whose
        // text is the informative text.
        label->setTextFormat(Qt::PlainText);
        if (label->text() != informativeText()) continue;
        // The widest line sets the minimum width: lines measuring 200 and 310 pixels give 310 + 8
        // = 318.
        int widest = 0;
        for (const QString& line : informativeText().split(QLatin1Char('\n')))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        // A style sheet width is the one the message box's own sizing keeps.
        label->setStyleSheet(QStringLiteral("QLabel { min-width: %1px; }").arg(widest + 8));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // If digests were shortened, the full text is also within reach as a tooltip.
        if (informativeText() != informative) label->setToolTip(informative);
    }
    setDefaultButton(buttons_.front());
    // Escape means the second button when there is one; a notice with a single button uses it for
    // both Enter and Escape.
    setEscapeButton(buttons_.size() > 1 ? buttons_[1] : buttons_.front());
    setWindowModality(Qt::WindowModal);
}

// Compares pointers, so a box closed without a click, or a click on a button outside buttons_ such
// as the one for the details, falls through to "later".
StudioUpdateChoice StudioUpdateNoticeView::choice() const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (clickedButton() == buttons_[i]) return StudioUpdateNotice::choiceForButton(i);
    return StudioUpdateChoice::later;
}

namespace {

// A null focus widget is fine here: qobject_cast gives null for null, so the answer is false.
bool isTyping(QWidget* focus) {
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus);
}

}  // namespace

StudioUpdateLinks studioUpdateWindowLinks() {
    StudioUpdateLinks links;
    links.canPresent = [](bool manual) {
        if (QGuiApplication::applicationState() != Qt::ApplicationActive) return false;
        // A second modal window or an open menu would compete with the sheet for input.
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
        QWidget* window = QApplication::activeWindow();
        if (!window || window->windowType() == Qt::Tool) return false;
        if (QGuiApplication::mouseButtons() != Qt::NoButton) return false;
        // A check the user asked for may interrupt typing. With the cursor in a line edit,
        // canPresent(true) gives true and canPresent(false) gives false.
        return manual || !isTyping(QApplication::focusWidget());
    };
    links.present = [](const StudioUpdateNotice& notice, std::function<void(StudioUpdateChoice)> done) {
        // The active window is looked up afresh, since it can have changed after canPresent.
        // Without one the notice is answered with "later" at once.
        QWidget* window = QApplication::activeWindow();
        if (!window) return done(StudioUpdateChoice::later);
        auto* sheet = new StudioUpdateNoticeView(notice, window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // Deletion on close is deferred to the event loop, so the sheet and its buttons still
        // exist when finished reads choice().
        QObject::connect(sheet, &QDialog::finished, sheet, [sheet, done] { done(sheet->choice()); });
        sheet->open();
    };
    links.open = [](const std::string& url) { return QDesktopServices::openUrl(QUrl(toQString(url))); };
    return links;
}

// The controller and the defaults are held by reference and must outlive the dialog.
StudioUpdateSettingsView::StudioUpdateSettingsView(StudioUpdateController& controller, UserDefaults& defaults,
                                                   QString version, QWidget* parent)
    : QDialog(parent), controller_(controller), defaults_(defaults), version_(std::move(version)) {
    setWindowTitle(QStringLiteral("업데이트"));
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(440);
    fillBackground(*this, StudioPalette::background());
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    auto* heading = new QLabel(QStringLiteral("업데이트"), this);
    heading->setFont(studioFont(16, QFont::DemiBold));
    stack->addWidget(heading);

    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(12);
    rows->setVerticalSpacing(9);
    int row = 0;
    // The order of these labels fixes the indices of values_ that refresh() writes: 0 version, 1
    // server, 2 last check, 3 skipped release. A new row needs its text set there too.
    for (const char* label : {"현재 버전", "업데이트 서버", "마지막 확인", "건너뛴 버전"}) {
        auto* name = new QLabel(QString::fromUtf8(label), this);
        QPalette muted = name->palette();
        muted.setColor(QPalette::WindowText, StudioPalette::secondaryText());
        name->setPalette(muted);
        name->setFixedWidth(116);
        auto* value = new QLabel(this);
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        rows->addWidget(name, row, 0, Qt::AlignTop);
        rows->addWidget(value, row, 1);
        values_.push_back(value);
        ++row;
    }
    stack->addLayout(rows);

    auto* buttons = new QHBoxLayout;
    clearSkip_ = new QPushButton(QStringLiteral("건너뛰기 해제"), this);
    check_ = new QPushButton(QStringLiteral("업데이트 확인…"), this);
    auto* done = new QPushButton(QStringLiteral("완료"), this);
    done->setDefault(true);
    buttons->addWidget(clearSkip_);
    buttons->addStretch(1);
    buttons->addWidget(check_);
    buttons->addWidget(done);
    stack->addLayout(buttons);

    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(check_, &QPushButton::clicked, this, [this] { controller_.check(true); });
    connect(clearSkip_, &QPushButton::clicked, this, [this] {
        // Nothing here subscribes to the defaults, so the row and the button change only through
        // the explicit refresh.
        defaults_.remove(StudioUpdateController::kSkippedKey);
        refresh();
    });
    connections_.push_back(controller_.isChecking.subscribe([this](bool) { refresh(); }));
    // Fills the rows for the first time, which needs the four value labels and both buttons to
    // exist already.
    refresh();
}

// The subscription's handler reaches the labels through this, so it is dropped before the dialog
// is taken apart.
StudioUpdateSettingsView::~StudioUpdateSettingsView() { connections_.clear(); }

QStringList StudioUpdateSettingsView::values() const {
    QStringList out;
    for (QLabel* value : values_) out << value->text();
    return out;
}

void StudioUpdateSettingsView::refresh() {
    const bool enabled = controller_.checksEnabled();
    values_[0]->setText(version_);
    values_[1]->setText(enabled ? QStringLiteral("켜짐 · 24시간마다 확인") : QStringLiteral("이 빌드는 업데이트를 확인하지 않습니다"));
    // The time is stored as seconds since the epoch and its fraction is cut: 1700000000.9 is shown
    // as 1700000000, in local time and to the minute. A missing, zero or negative value reads as
    // "없음".
    std::optional<double> last = defaults_.get<double>(StudioUpdateController::kLastAttemptKey);
    values_[2]->setText(last && *last > 0
                            ? QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*last)).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                            : QStringLiteral("없음"));
    std::optional<std::string> skipped = defaults_.get<std::string>(StudioUpdateController::kSkippedKey);
    values_[3]->setText(skipped ? toQString(*skipped) : QStringLiteral("없음"));
    clearSkip_->setEnabled(skipped.has_value());
    check_->setText(*controller_.isChecking ? QStringLiteral("업데이트 확인 중…") : QStringLiteral("업데이트 확인…"));
    // Disabled while a check runs, so that it can't be started twice from here, and for good in a
    // build that doesn't check.
    check_->setEnabled(enabled && !*controller_.isChecking);
}

}  // namespace kavri
