/*
 * Presents one window's assisted editing as a widget whose public methods are the menu and header
 * actions, and whose accessors expose the child widgets. The child widgets belong to Qt's parent
 * tree, so the raw pointers are valid only as long as the panel. Store signals drive the private
 * methods, which keep the display current.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "AIEditing/AIEditingStore.hpp"
#include "AITransferConfirmationSheet.hpp"
#include "Platform/Foundation/Signal.hpp"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class AIConnectionSheet;
class AISkillsSheet;
class StudioStore;

// The chat panel of assisted editing: the service, the kind of request, the request field, the
// conversation and the store's notice. It keeps presentation state only; every request, entry and
// setting belongs to the window's assisted-editing store.
class AIEditingPanel : public QWidget {
public:
    explicit AIEditingPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    // Takes the assistant explicitly; the other constructor looks it up from the store and
    // delegates here.
    AIEditingPanel(std::shared_ptr<StudioStore> store, std::shared_ptr<AIEditingStore> assistant,
                   QWidget* parent = nullptr);
    ~AIEditingPanel() override;

    void saveLastEditAsSkill();
    void clearConversation();
    void showConnection();
    void showSkills();

    const std::shared_ptr<AIEditingStore>& assistant() const { return assistant_; }
    QComboBox* providerPicker() const { return provider_; }
    QPushButton* editKindButton() const { return editKind_; }
    QPushButton* imageKindButton() const { return imageKind_; }
    QPlainTextEdit* requestField() const { return request_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* stopButton() const { return stop_; }
    QLabel* noticeLabel() const { return notice_; }
    QWidget* conversation() const { return conversation_; }
    // Null while no consent sheet exists. This inline conversion casts from QObject and needs the
    // complete type, hence the include instead of a forward declaration.
    AITransferConfirmationSheet* transferSheet() const { return transferSheet_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildConversation(bool scroll);
    void refresh();
    void presentTransfer();

    std::shared_ptr<StudioStore> store_;
    std::shared_ptr<AIEditingStore> assistant_;
    QComboBox* provider_ = nullptr;
    QPushButton* editKind_ = nullptr;
    QPushButton* imageKind_ = nullptr;
    QPlainTextEdit* request_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* stop_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QLabel* notice_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* conversation_ = nullptr;
    QVBoxLayout* entries_ = nullptr;
    // Becomes null by itself when the sheet is deleted after closing.
    QPointer<AITransferConfirmationSheet> transferSheet_;
    // Number of messages at the last rebuild, compared to decide whether to scroll.
    std::size_t shownCount_ = 0;
    // True while refresh() writes to widgets, so their change handlers do not write back.
    bool updating_ = false;
    // Declared last and therefore destroyed first, before the stores and pointers that the
    // callbacks use.
    std::vector<Connection> connections_;
};

}  // namespace kavri
