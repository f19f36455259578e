/*
 * Asks for consent before a request is sent, showing the service, the model and a description of
 * the data. It knows nothing of the stores: the caller passes one callback for agreeing and one
 * for withdrawing, and a flag shared by the button and finished handlers decides which applies.
 */
#include "AITransferConfirmationSheet.hpp"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri {

// The disclosure is read only while the labels are built, so it need not outlive the constructor.
// The callbacks are copied into the connections.
AITransferConfirmationSheet::AITransferConfirmationSheet(const AITransferDisclosure& disclosure,
                                                         std::function<void()> cancel, std::function<void()> send,
                                                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(kAITransferTitle));
    setModal(true);
    fillBackground(*this, StudioPalette::background());
    // Only the width is fixed, leaving the height to follow the wrapped texts.
    setFixedWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto wrapped = [this](QLabel* label) {
        label->setWordWrap(true);
        return label;
    };
    column->addWidget(studioLabel(QString::fromUtf8(kAITransferTitle), 15, QFont::DemiBold, StudioPalette::primaryText(), this));

    auto* service = new QVBoxLayout();
    service->setSpacing(4);
    const AITransferScope& scope = disclosure.scope;
    service->addWidget(studioLabel(toQString(companyName(scope.provider)) + QStringLiteral(" · ") + toQString(scope.model),
                                   13, QFont::Medium, StudioPalette::primaryText(), this));
    service->addWidget(studioLabel(toQString(apiHost(scope.provider)), 11, QFont::Normal, StudioPalette::secondaryText(), this));
    column->addLayout(service);

    column->addWidget(wrapped(studioLabel(toQString(transferDescription(scope)), 13, QFont::Normal,
                                          StudioPalette::primaryText(), this)));
    column->addWidget(wrapped(studioLabel(QString::fromUtf8(kAITransferOriginalsNotice), 12, QFont::Normal,
                                          StudioPalette::primaryText(), this)));
    column->addWidget(wrapped(studioLabel(QString::fromUtf8(kAITransferRememberNotice), 11, QFont::Normal,
                                          StudioPalette::secondaryText(), this)));

    auto* row = new QHBoxLayout();
    auto* privacy = new QPushButton(QStringLiteral("개인정보 안내"), this);
    // Opens the page outside the application and leaves the question unanswered in the open sheet.
    connect(privacy, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(QString::fromUtf8(kAIPrivacyPage))); });
    row->addWidget(privacy);
    row->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("취소"), this);
    send_ = new QPushButton(QStringLiteral("동의하고 보내기"), this);
    // Makes Enter agree and send.
    send_->setDefault(true);
    row->addWidget(cancel_);
    row->addWidget(send_);
    column->addLayout(row);

    // Every way of closing the sheet other than agreeing withdraws the question.
    auto agreed = std::make_shared<bool>(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(send_, &QPushButton::clicked, this, [this, agreed, send] {
        *agreed = true;
        // Emits finished before it returns, so the flag has to be set first; otherwise the handler
        // below would also call cancel().
        accept();
        // Runs after the sheet has closed, so whatever sending leads to does not appear beneath
        // it.
        send();
    });
    // Listening to finished covers the cancel button, Escape and the window's close button in one
    // place.
    connect(this, &QDialog::finished, this, [agreed, cancel](int) {
        if (!*agreed) cancel();
    });
}

}  // namespace kavri
