#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "AIEditing/AIEditingStore.hpp"
#include "Platform/Foundation/Signal.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kavri {

// The sheet in which the user picks a service, sets its edit and image models, saves, replaces
// or deletes its API key, allows names to be sent and resets the remembered consents. A saved key
// is never shown: only whether one exists.
class AIConnectionSheet : public QDialog {
public:
    explicit AIConnectionSheet(std::shared_ptr<AIEditingStore> assistant, QWidget* parent = nullptr);
    ~AIConnectionSheet() override;

    void selectProvider(AIProvider provider);
    void save();
    void deleteKey();
    void resetConsent();

    AIProvider provider() const { return provider_; }
    QLineEdit* keyField() const { return key_; }
    QLineEdit* modelField() const { return model_; }
    QLineEdit* imageModelField() const { return imageModel_; }
    QWidget* imageModelRow() const { return imageModelRow_; }
    QPushButton* deleteKeyButton() const { return deleteKey_; }
    QCheckBox* namesToggle() const { return names_; }
    QPushButton* resetButton() const { return reset_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* keyNote() const { return keyNote_; }
    bool keySaved() const { return keySaved_; }

private:
    void loadConnection();
    void setStatus(const QString& text);
    void refresh();

    std::shared_ptr<AIEditingStore> assistant_;
    AIProvider provider_ = AIProvider::openAI;
    bool keySaved_ = false;
    std::vector<QPushButton*> providerButtons_;
    QLineEdit* key_ = nullptr;
    QLineEdit* model_ = nullptr;
    QLineEdit* imageModel_ = nullptr;
    QWidget* imageModelRow_ = nullptr;
    QWidget* imageModelLabel_ = nullptr;
    QPushButton* keyPage_ = nullptr;
    QPushButton* deleteKey_ = nullptr;
    QCheckBox* names_ = nullptr;
    QPushButton* reset_ = nullptr;
    QLabel* keyNote_ = nullptr;
    QLabel* status_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
