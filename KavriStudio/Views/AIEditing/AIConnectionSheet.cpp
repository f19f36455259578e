/*
 * Shows a modal dialog for choosing an AI service and storing its key and model names through the
 * assistant store. The chosen provider and whether it has a saved key are the dialog's own state;
 * the rest is read from the store. Choosing a provider loads its connection, and loading, saving
 * and deleting end in one refresh that brings the widgets in line with that state. Changes of the
 * store's running and name-inclusion values lead to the same refresh, so it must be harmless to
 * repeat.
 */
#include "AIConnectionSheet.hpp"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri {
namespace {

constexpr const char* kHelpText =
    "ChatGPT 구독과 API 요금은 별도입니다. 해당 제공업체의 모델 권한과 API 잔액이 필요합니다. 키는 이 컴퓨터의 "
    "사용자 설정 폴더에 본인만 읽을 수 있게 저장됩니다.";
constexpr const char* kNamesHelp =
    "영상 편집 요청에 미디어·클립·색상 노드의 이름을 포함합니다. 끄면 번호로 대체합니다. 요청·이전 대화·스킬 속 "
    "이름은 제거하지 않습니다.";

QString segmentStyle() {
    return QStringLiteral(
        "QPushButton { padding: 4px 14px; border: 1px solid rgba(255,255,255,0.14); background: rgba(255,255,255,0.04); "
        "color: %1; } QPushButton:checked { background: rgba(255,255,255,0.16); color: %2; }")
        .arg(StudioPalette::secondaryText().name(), StudioPalette::primaryText().name());
}

// Callers pass the exception caught in their own handler, so a failure ends up as text in the
// status line.
QString messageOf(const std::exception_ptr& failure) { return toQString(userFacingMessage(failure, "ai-connection")); }

}  // namespace

AIConnectionSheet::AIConnectionSheet(std::shared_ptr<AIEditingStore> assistant, QWidget* parent)
    : QDialog(parent), assistant_(std::move(assistant)) {
    setWindowTitle(QStringLiteral("AI 연결"));
    setModal(true);
    fillBackground(*this, StudioPalette::background());
    setFixedWidth(540);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(studioLabel(QStringLiteral("AI 연결"), 17, QFont::DemiBold, StudioPalette::primaryText(), this));

    auto* picker = new QHBoxLayout();
    picker->setSpacing(0);
    picker->addWidget(studioLabel(QStringLiteral("서비스"), 13, QFont::Normal, StudioPalette::primaryText(), this));
    picker->addSpacing(10);
    for (AIProvider p : kAIProviders) {
        auto* button = new QPushButton(toQString(label(p)), this);
        button->setCheckable(true);
        button->setStyleSheet(segmentStyle());
        // The provider is captured by value because the loop variable is gone by the time of a
        // click.
        connect(button, &QPushButton::clicked, this, [this, p] { selectProvider(p); });
        // Buttons are stored in the order of kAIProviders; refresh() pairs the two by index, so
        // neither may be reordered or filtered alone.
        providerButtons_.push_back(button);
        picker->addWidget(button);
    }
    picker->addStretch(1);
    column->addLayout(picker);

    auto* form = new QFormLayout();
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    key_ = new QLineEdit(this);
    key_->setEchoMode(QLineEdit::Password);
    key_->setAccessibleName(QStringLiteral("API 키"));
    model_ = new QLineEdit(this);
    model_->setPlaceholderText(QStringLiteral("모델 ID"));
    model_->setAccessibleName(QStringLiteral("편집 모델"));
    imageModel_ = new QLineEdit(this);
    imageModel_->setPlaceholderText(QStringLiteral("이미지 모델 ID"));
    imageModel_->setAccessibleName(QStringLiteral("이미지 모델"));
    form->addRow(QStringLiteral("API 키"), key_);
    form->addRow(QStringLiteral("편집 모델"), model_);
    imageModelRow_ = imageModel_;
    form->addRow(QStringLiteral("이미지 모델"), imageModel_);
    column->addLayout(form);
    // The form creates this label itself in addRow, so it can be looked up only after the row
    // exists. It is kept so that label and field are hidden together.
    auto* formLabel = form->labelForField(imageModel_);

    auto* keyRow = new QHBoxLayout();
    keyPage_ = new QPushButton(this);
    keyPage_->setFlat(true);
    keyPage_->setStyleSheet(QStringLiteral("color: %1; text-align: left;").arg(StudioPalette::accent().name()));
    connect(keyPage_, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl(toQString(apiKeyPage(provider_)))); });
    keyRow->addWidget(keyPage_);
    keyRow->addStretch(1);
    deleteKey_ = new QPushButton(QStringLiteral("키 삭제"), this);
    connect(deleteKey_, &QPushButton::clicked, this, [this] { deleteKey(); });
    keyRow->addWidget(deleteKey_);
    column->addLayout(keyRow);
    // Without a secret service the key is held for this run only: say so where it is typed.
    keyNote_ = studioLabel(QString::fromUtf8(kAIKeysForThisRunMessage), 12, QFont::Normal, StudioPalette::secondaryText(), this);
    keyNote_->setWordWrap(true);
    // This is asked once, while the dialog is built; refresh() does not revisit it.
    keyNote_->setVisible(!assistant_->keys().keepsKeysAcrossRuns());
    column->addWidget(keyNote_);

    auto* guide = new QPushButton(QStringLiteral("API 안내"), this);
    guide->setFlat(true);
    guide->setFont(studioFont(12.5));
    guide->setToolTip(QString::fromUtf8(kHelpText));
    guide->setStyleSheet(QStringLiteral("color: %1; text-align: left;").arg(StudioPalette::accent().name()));
    connect(guide, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(QUrl(toQString(apiKeyPage(provider_)))); });
    column->addWidget(guide, 0, Qt::AlignLeft);

    names_ = new QCheckBox(QStringLiteral("미디어·클립 이름 포함"), this);
    names_->setToolTip(QString::fromUtf8(kNamesHelp));
    connect(names_, &QCheckBox::toggled, this, [this](bool on) {
        // Setting the box from refresh() also emits toggled. The comparison stops that echo from
        // being written back to the store, where it would notify this dialog again.
        if (on != *assistant_->includeMediaNames) assistant_->setIncludeMediaNames(on);
    });
    column->addWidget(names_);
    reset_ = new QPushButton(QStringLiteral("전송 동의 초기화"), this);
    connect(reset_, &QPushButton::clicked, this, [this] { resetConsent(); });
    column->addWidget(reset_, 0, Qt::AlignLeft);

    status_ = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::primaryText(), this);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(status_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    auto* saveButton = new QPushButton(QStringLiteral("저장"), this);
    // As the default button, it is what the Enter key triggers in the dialog.
    saveButton->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] {
        // Rejecting a QDialog hides it without destroying its widgets, so the typed key is removed
        // from the field first.
        key_->clear();
        reject();
    });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(close);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);

    imageModelLabel_ = formLabel;
    // Subscribing waits until the widgets exist, because refresh() touches most of them.
    connections_.push_back(assistant_->running.subscribe([this](bool) { refresh(); }));
    connections_.push_back(assistant_->includeMediaNames.subscribe([this](bool) { refresh(); }));
    // The first load comes last: it fills the fields, the key state and the button texts, which
    // have been left blank until now.
    selectProvider(*assistant_->provider);
}

AIConnectionSheet::~AIConnectionSheet() = default;

// Choosing a provider reloads its stored values, so unsaved text in the key and model fields is
// discarded, even when the current provider is clicked again.
void AIConnectionSheet::selectProvider(AIProvider which) {
    provider_ = which;
    loadConnection();
}

void AIConnectionSheet::loadConnection() {
    const AIConnection c = assistant_->connection(provider_);
    model_->setText(toQString(c.model));
    imageModel_->setText(toQString(c.imageModel));
    // A stored key is not put into the field; the placeholder set in refresh() tells that one
    // exists.
    key_->clear();
    // The old message is cleared before the key is read, so that an error from the read stays
    // visible.
    setStatus({});
    try {
        // Only the presence of a key is remembered, not its text.
        keySaved_ = assistant_->keys().readKey(provider_).has_value();
    } catch (...) {
        // When the key cannot be read it counts as not saved, which disables deletion and asks for
        // a new key.
        keySaved_ = false;
        setStatus(messageOf(std::current_exception()));
    }
    refresh();
}

void AIConnectionSheet::refresh() {
    // The buttons are checkable one by one, not as an exclusive group, so a click on the current
    // one unchecks it. This loop checks it again and unchecks the others. It starts no loop of its
    // own, since setChecked() does not emit clicked.
    for (std::size_t i = 0; i < providerButtons_.size(); ++i) providerButtons_[i]->setChecked(kAIProviders[i] == provider_);
    const bool images = makesImages(provider_);
    imageModel_->setVisible(images);
    if (imageModelLabel_) imageModelLabel_->setVisible(images);
    key_->setPlaceholderText(keySaved_ ? QStringLiteral("저장됨 · 교체할 키 입력") : QStringLiteral("API 키 입력"));
    keyPage_->setText(toQString(label(provider_)) + QStringLiteral(" API 키 관리"));
    deleteKey_->setEnabled(keySaved_);
    const bool running = *assistant_->running;
    // Name inclusion and consent cannot be changed from here while the assistant is running; the
    // running subscription unlocks them afterwards.
    names_->setEnabled(!running);
    reset_->setEnabled(!running);
    if (names_->isChecked() != *assistant_->includeMediaNames) names_->setChecked(*assistant_->includeMediaNames);
}

void AIConnectionSheet::setStatus(const QString& text) {
    status_->setText(text);
    // An empty label is hidden so that it takes no room in the column.
    status_->setVisible(!text.isEmpty());
}

void AIConnectionSheet::save() {
    try {
        assistant_->saveConnection(model_->text().trimmed().toStdString(), imageModel_->text().trimmed().toStdString(),
                                   key_->text().toStdString(), provider_);
        // The field is cleared only once the save has returned; if it throws, the typed key stays
        // there for another try.
        key_->clear();
        // The key state is read back from the store rather than assumed, so the placeholder and
        // the delete button show what is really held.
        keySaved_ = assistant_->keys().readKey(provider_).has_value();
        setStatus(QStringLiteral("저장됨"));
    } catch (...) {
        setStatus(messageOf(std::current_exception()));
    }
    refresh();
}

void AIConnectionSheet::deleteKey() {
    try {
        assistant_->keys().deleteKey(provider_);
        // This runs only after the deletion has succeeded. On an exception the flag keeps its
        // value, so the button stays enabled for a second attempt.
        keySaved_ = false;
        key_->clear();
        setStatus(QStringLiteral("이 컴퓨터에 저장된 키를 삭제했습니다."));
    } catch (...) {
        setStatus(messageOf(std::current_exception()));
    }
    refresh();
}

void AIConnectionSheet::resetConsent() {
    assistant_->resetTransferConsent();
    setStatus(QStringLiteral("다음 전송에서 다시 확인합니다."));
}

}  // namespace kavri
