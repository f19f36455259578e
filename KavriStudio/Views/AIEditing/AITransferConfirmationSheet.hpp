#pragma once

#include <QDialog>

#include <functional>

#include "AIEditing/AITransferConsent.hpp"

class QPushButton;

namespace kavri {

// The question asked before the first request of a transfer scope leaves the machine: what goes
// to which service and model. "동의하고 보내기" runs `send`; "취소", Escape or closing the sheet
// runs `cancel`.
class AITransferConfirmationSheet : public QDialog {
public:
    AITransferConfirmationSheet(const AITransferDisclosure& disclosure, std::function<void()> cancel,
                                std::function<void()> send, QWidget* parent = nullptr);

    QPushButton* sendButton() const { return send_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QPushButton* send_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace kavri
