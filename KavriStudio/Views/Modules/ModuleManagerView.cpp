/*
 * Lays out the module sheet once and then keeps it in step with a resource module manager and the
 * open project. User actions go to the manager, and its signals bring the results back: a new
 * module list rebuilds the rows, progress and selection changes refresh what is enabled, and
 * status or error changes refresh the message line. The sheet therefore holds no copy of the
 * manager's progress or messages, only button records that are replaced with each rebuild. The
 * manager is held by reference and must outlive the sheet.
 */
#include "ModuleManagerView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Platform/Interface/FileManager.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/WorkspaceLabel.hpp"

namespace kavri {
namespace {

// Goes into the manager's error signal when the typed address does not form a URL, so it appears
// in the same message line as the manager's own errors.
constexpr const char* kAddressMessage = "모듈 주소를 확인하세요.";

// Fills both the dialog and the scrolled list content, so the two areas must keep using the same
// grey to look like one surface.
QColor sheetBackground() { return StudioPalette::grey(0.105); }
QColor contentColour() { return StudioPalette::grey(0.9); }
QColor secondaryColour() { return StudioPalette::grey(0.7); }
QColor errorColour() { return QColor(255, 149, 0); }  // the system orange

QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    return studioLabel(text, points, weight, colour, parent);
}

// Builds a static row of icon and title pairs, one for each entry of kWorkspaceLabels. Nothing in
// it is clickable or updated later; the tooltip on the whole row carries the explanation.
QWidget* workspaceRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    for (const WorkspaceLabel& workspace : kWorkspaceLabels) {
        auto* item = new QWidget(row);
        auto* itemLayout = new QHBoxLayout(item);
        itemLayout->setContentsMargins(0, 0, 0, 0);
        itemLayout->setSpacing(4);
        auto* icon = new QLabel(item);
        icon->setPixmap(symbolIcon(workspace.symbol).pixmap(14, 14));
        itemLayout->addWidget(icon);
        itemLayout->addWidget(label(toQString(workspace.title), 12.5, QFont::Normal, secondaryColour(), item));
        layout->addWidget(item);
    }
    layout->addStretch(1);
    row->setToolTip(QStringLiteral("작업 공간과 공통 엔진은 앱에 포함되어 있습니다. 추가 프리셋·LUT·이미지를 개별 설치합니다."));
    return row;
}

// Joins the titles in the order the manifest gives them, with a middle dot between neighbours. One
// workspace gives its bare title, and an empty list gives an empty string.
QString workspaceTitles(const std::vector<Workspace>& workspaces) {
    QStringList titles;
    for (Workspace w : workspaces) titles << toQString(workspaceLabel(w).title);
    return titles.join(QStringLiteral(" · "));
}

// A file size as a file manager gives it: decimal units, bytes in Korean ("248바이트", "1.2 MB").
QString fileSizeText(std::int64_t bytes) {
    // Below 1000 the exact count is shown without a decimal, so 999 stays "999바이트"; from 1000 on
    // the value is counted in KB first.
    if (bytes < 1000) return QStringLiteral("%1바이트").arg(bytes);
    static const char* const kUnits[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(bytes) / 1000.0;
    int unit = 0;
    // The bound on unit keeps the index inside kUnits, whose last entry is GB. Larger sizes stay
    // in that unit: 5,000,000,000,000 bytes go through two divisions and come out as "5000 GB".
    while (value >= 999.95 && unit < 2) {
        value /= 1000.0;
        ++unit;
    }
    // One decimal is kept for values under 10 and none above. For example, 1,234,567 bytes become
    // 1234.567 KB, then 1.234567 MB, shown as "1.2 MB", while 45,600 bytes become 45.6 KB, shown
    // as "46 KB".
    const int decimals = value < 10 ? 1 : 0;
    return QStringLiteral("%1 %2").arg(value, 0, 'f', decimals).arg(QString::fromLatin1(kUnits[unit]));
}

// The trimmed address as an absolute URL, or none when it forms none.
std::optional<std::string> addressURL(const QString& typed) {
    const QString trimmed = typed.trimmed();
    // Strict parsing refuses malformed input instead of repairing it. The scheme test then refuses
    // text that parses as a relative URL, such as a bare "folder/file.zip". On success the trimmed
    // text itself is returned, not a form rewritten by QUrl.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

}  // namespace

// Builds the widgets from top to bottom, subscribes to the manager and the store, and finally
// fills in the current state. The order matters because rebuildList() and the two update methods
// use the member widgets without null checks, so all of them must exist before the first call.
ModuleManagerView::ModuleManagerView(std::shared_ptr<StudioStore> store, ResourceModuleManager& manager, QWidget* parent)
    : QDialog(parent), store_(std::move(store)), manager_(manager) {
    setWindowTitle(QStringLiteral("모듈"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(660, 380);
    resize(760, 540);
    fillBackground(*this, sheetBackground());
    // Child widgets inherit this palette, so controls that set no colour of their own get light
    // text on the dark sheet.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, contentColour());
    palette.setColor(QPalette::Text, contentColour());
    palette.setColor(QPalette::ButtonText, contentColour());
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout();
    header->addWidget(label(QStringLiteral("모듈"), 15, QFont::DemiBold, contentColour(), this));
    header->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a text field
    // would then press one of them. Each push button on this sheet turns that off, so typing an
    // address and pressing Enter cannot close the sheet or start something else.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);

    column->addWidget(workspaceRow(this));

    // The install controls share one parent widget, so updateStates() can disable them together
    // during an operation.
    installRow_ = new QWidget(this);
    auto* install = new QHBoxLayout(installRow_);
    install->setContentsMargins(0, 0, 0, 0);
    installFile_ = new QPushButton(QStringLiteral("파일에서 설치…"), installRow_);
    address_ = new QLineEdit(installRow_);
    address_->setPlaceholderText(QStringLiteral("HTTPS 모듈 주소"));
    address_->setAccessibleName(QStringLiteral("HTTPS 모듈 주소"));
    download_ = new QPushButton(QStringLiteral("다운로드"), installRow_);
    for (QPushButton* b : {installFile_, download_}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(b->sizeHint().width() + 16);
    }
    install->addWidget(installFile_);
    install->addWidget(address_, 1);
    install->addWidget(download_);
    column->addWidget(installRow_);
    connect(installFile_, &QPushButton::clicked, this, [this] { chooseArchive(); });
    connect(download_, &QPushButton::clicked, this, [this] { startDownload(); });
    // The download button depends on whether the field has text, so each edit has to run the state
    // update again.
    connect(address_, &QLineEdit::textChanged, this, [this] { updateStates(); });

    keysToggle_ = new QToolButton(this);
    keysToggle_->setText(QStringLiteral("배포 서명 키"));
    keysToggle_->setCheckable(true);
    // The section starts closed, and the unchecked button, the right arrow and the hidden row must
    // agree here. The toggled signal fires on a change only, so it would not correct a mismatch at
    // the start.
    keysToggle_->setChecked(false);
    keysToggle_->setArrowType(Qt::RightArrow);
    keysToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    keysToggle_->setAutoRaise(true);
    column->addWidget(keysToggle_);
    keysRow_ = new QWidget(this);
    auto* keys = new QHBoxLayout(keysRow_);
    keys->setContentsMargins(0, 0, 0, 0);
    keyID_ = new QLineEdit(keysRow_);
    keyID_->setPlaceholderText(QStringLiteral("키 이름"));
    keyID_->setFixedWidth(130);
    publicKey_ = new QLineEdit(keysRow_);
    publicKey_->setPlaceholderText(QStringLiteral("Ed25519 공개 키 · Base64"));
    registerKey_ = new QPushButton(QStringLiteral("등록"), keysRow_);
    registerKey_->setAutoDefault(false);
    keys->addWidget(keyID_);
    keys->addWidget(publicKey_, 1);
    keys->addWidget(registerKey_);
    keysRow_->setToolTip(QStringLiteral("배포자에게 별도로 확인한 공개 키만 등록하세요. 내려받은 모듈의 서명을 확인하는 데 사용합니다."));
    keysRow_->setVisible(false);
    column->addWidget(keysRow_);
    connect(keysToggle_, &QToolButton::toggled, this, [this](bool open) {
        keysToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        keysRow_->setVisible(open);
    });
    connect(registerKey_, &QPushButton::clicked, this, [this] { registerKey(); });

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,40);"));
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    // Lets the scroll area size the content widget to its own width, while the content can still
    // grow taller than the view and scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listContent_ = new QWidget(scroll);
    fillBackground(*listContent_, sheetBackground());
    list_ = new QVBoxLayout(listContent_);
    list_->setContentsMargins(0, 0, 8, 0);
    list_->setSpacing(16);
    scroll->setWidget(listContent_);
    column->addWidget(scroll, 1);

    progressRow_ = new QWidget(this);
    auto* progress = new QHBoxLayout(progressRow_);
    progress->setContentsMargins(0, 0, 0, 0);
    progressBar_ = new QProgressBar(progressRow_);
    // The manager reports progress as a fraction and the bar takes whole numbers, so a range of
    // 1000 gives steps of a tenth of a percent.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    cancel_ = new QPushButton(QStringLiteral("중단"), progressRow_);
    cancel_->setAutoDefault(false);
    progress->addWidget(progressBar_, 1);
    progress->addWidget(cancel_);
    column->addWidget(progressRow_);
    // This asks the manager to stop and changes nothing on the sheet. The row goes away when the
    // busy signal turns false.
    connect(cancel_, &QPushButton::clicked, this, [this] { manager_.cancelOperation(); });

    message_ = new QLabel(this);
    message_->setFont(studioFont(11));
    // Messages are shown literally; with automatic format detection, text that looks like markup
    // would be rendered as rich text.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    column->addWidget(message_);

    connections_.push_back(manager_.modules.subscribe([this](const auto&) { rebuildList(); }));
    connections_.push_back(manager_.busy.subscribe([this](bool) { updateStates(); }));
    connections_.push_back(manager_.progress.subscribe([this](double) { updateStates(); }));
    connections_.push_back(manager_.status.subscribe([this](const std::string&) { updateMessage(); }));
    connections_.push_back(manager_.error.subscribe([this](const auto&) { updateMessage(); }));
    // canApply() is given the store as well as the resource, so changes to the project, its busy
    // state and the selected clip, layer or colour node each have the apply buttons checked again.
    connections_.push_back(store_->project.subscribe([this](const auto&) { updateStates(); }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) { updateStates(); }));
    connections_.push_back(store_->selectedClip.subscribe([this](const auto&) { updateStates(); }));
    connections_.push_back(store_->selectedLayer.subscribe([this](const auto&) { updateStates(); }));
    connections_.push_back(store_->selectedColorNode.subscribe([this](const auto&) { updateStates(); }));
    // Shows what the manager holds now, since its list and messages may have been set before this
    // sheet was opened. rebuildList() ends with updateStates(), so that needs no call of its own
    // here.
    rebuildList();
    updateMessage();
}

// connections_ is the last member declared and so the first destroyed, while the button records,
// the store and the child widgets still exist.
ModuleManagerView::~ModuleManagerView() = default;

// Asks for a fresh module list when the sheet is shown. A changed list comes back through the
// modules subscription, which rebuilds the rows.
void ModuleManagerView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    manager_.refreshModules();
}

// Both parts are needed for a match, because two modules may contain the same resource path. The
// pointer is good until the next rebuildList(), so look it up again after the list changes.
QPushButton* ModuleManagerView::applyButton(const std::string& moduleID, const std::string& resourcePath) const {
    for (const ApplyButton& entry : applyButtons_)
        if (entry.moduleID == moduleID && entry.resourcePath == resourcePath) return entry.button;
    return nullptr;
}

QToolButton* ModuleManagerView::moduleMenuButton(const std::string& moduleID) const {
    for (const auto& [id, button] : menuButtons_)
        if (id == moduleID) return button;
    return nullptr;
}

// An empty result means nothing was chosen, and the manager is left alone. Otherwise the first
// path is installed; the flag is false for a local archive and true for an address in
// startDownload().
void ModuleManagerView::chooseArchive() {
    OpenPanelOptions options;
    options.allowedExtensions = {"kavrimodule", "zip"};
    const auto chosen = store_->services().interface->runOpenPanel(options);
    if (chosen.empty()) return;
    manager_.install(chosen.front().string(), false);
}

void ModuleManagerView::startDownload() {
    const auto url = addressURL(address_->text());
    if (!url) {
        manager_.error = std::string(kAddressMessage);
        return;
    }
    manager_.install(*url, true);
}

// The fields are cleared after addTrustedKey() has returned. If it throws, the typed name and key
// stay in place for correction and the reason is shown in the message line.
void ModuleManagerView::registerKey() {
    try {
        manager_.addTrustedKey(keyID_->text().toStdString(), publicKey_->text().toStdString());
        keyID_->clear();
        publicKey_->clear();
    } catch (...) {
        manager_.error = userFacingMessage(std::current_exception(), "module key");
    }
}

void ModuleManagerView::rebuildList() {
    // The records hold raw pointers to widgets that are about to be deleted, so they go first;
    // updateStates() and the lookups must not find an old button.
    applyButtons_.clear();
    menuButtons_.clear();
    // Taking an item out of the layout does not delete its widget, which belongs to listContent_,
    // so both are disposed of separately. The widget's deletion is deferred because a rebuild may
    // start inside a signal from one of its own menu actions or buttons.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // The old label is among the deleted widgets. It stays null when modules are listed, so
    // emptyLabel() also tells whether the list is empty.
    empty_ = nullptr;
    const auto& modules = *manager_.modules;
    if (modules.empty()) {
        empty_ = label(QStringLiteral("설치한 리소스 없음"), 13, QFont::Normal, secondaryColour(), listContent_);
        list_->addWidget(empty_);
    }
    for (const InstalledResourceModule& module : modules) {
        auto* block = new QWidget(listContent_);
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 4, 0, 4);
        blockLayout->setSpacing(8);

        auto* title = new QHBoxLayout();
        title->addWidget(label(toQString(module.manifest.name), 13, QFont::DemiBold, contentColour(), block));
        title->addWidget(label(toQString(module.manifest.version), 13, QFont::Normal, secondaryColour(), block));
        title->addStretch(1);
        auto* more = new QToolButton(block);
        more->setIcon(symbolIcon("ellipsis"));
        more->setAutoRaise(true);
        more->setPopupMode(QToolButton::InstantPopup);
        more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        more->setAccessibleName(QStringLiteral("모듈 메뉴"));
        // setMenu() does not take ownership, so the menu is given the button as its parent and is
        // deleted with it.
        auto* menu = new QMenu(more);
        // The handlers run long after this loop, when the manager's list may have been replaced.
        // They therefore carry their own copy of the module, not the loop's reference.
        const InstalledResourceModule copy = module;
        connect(menu->addAction(QStringLiteral("폴더 열기")), &QAction::triggered, this,
                [copy] { revealInFileManager(copy.folder); });
        connect(menu->addAction(QStringLiteral("삭제")), &QAction::triggered, this, [this, copy] { manager_.remove(copy); });
        more->setMenu(menu);
        title->addWidget(more);
        menuButtons_.emplace_back(module.manifest.id, more);
        blockLayout->addLayout(title);

        blockLayout->addWidget(label(workspaceTitles(module.manifest.workspaces), 11, QFont::Normal, secondaryColour(), block));

        for (const auto& resource : module.manifest.resources) {
            auto* row = new QHBoxLayout();
            row->addWidget(label(toQString(resource.name), 13, QFont::Normal, contentColour(), block));
            row->addStretch(1);
            row->addWidget(label(fileSizeText(resource.bytes), 11, QFont::Normal, secondaryColour(), block));
            // Only the wording depends on the kind: an image is offered as an addition to the
            // media, other kinds as something to apply. Both go through the same apply() call.
            auto* apply = new QPushButton(
                resource.kind == ResourceModuleKind::image ? QStringLiteral("미디어에 추가") : QStringLiteral("적용"), block);
            apply->setAutoDefault(false);
            connect(apply, &QPushButton::clicked, this, [this, resource, copy] { manager_.apply(resource, copy, *store_); });
            row->addWidget(apply);
            blockLayout->addLayout(row);
            // The resource and module are copied into the record so that updateStates() can ask
            // canApply() later without searching the manager's list.
            applyButtons_.push_back(ApplyButton{apply, module.manifest.id, resource.path, resource, module});
        }
        list_->addWidget(block);
        auto* divider = new QFrame(listContent_);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,40);"));
        list_->addWidget(divider);
    }
    list_->addStretch(1);
    // New buttons start enabled, so their real state has to be set before the user can reach them.
    updateStates();
}

// Recomputes the state of the whole sheet on each call, so it is safe to subscribe it to several
// signals in whatever order they fire.
void ModuleManagerView::updateStates() {
    const bool busy = *manager_.busy;
    installRow_->setEnabled(!busy);
    // This sets the button's own state; Qt also needs its parent enabled. The button is thus
    // usable when the field has text and installRow_ is not disabled by a running operation.
    download_->setEnabled(!address_->text().isEmpty());
    keysRow_->setEnabled(!busy);
    progressRow_->setVisible(busy);
    // Progress is clamped to 0 through 1 before scaling, so an out-of-range report cannot leave
    // the bar's range. A value of 0.375 sets the bar to 375.
    progressBar_->setValue(static_cast<int>(std::clamp(*manager_.progress, 0.0, 1.0) * 1000));
    for (const ApplyButton& entry : applyButtons_)
        entry.button->setEnabled(manager_.canApply(entry.resource, entry.module, *store_));
}

// An error takes precedence over the status text, which returns once the error is empty. Error
// text can be selected with the mouse for copying, and the label is hidden when there is nothing
// to say, so it takes no space.
void ModuleManagerView::updateMessage() {
    QPalette palette = message_->palette();
    if (manager_.error->has_value()) {
        message_->setText(toQString(**manager_.error));
        palette.setColor(QPalette::WindowText, errorColour());
        message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    } else {
        message_->setText(toQString(*manager_.status));
        palette.setColor(QPalette::WindowText, secondaryColour());
        message_->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    message_->setPalette(palette);
    message_->setVisible(!message_->text().isEmpty());
}

}  // namespace kavri
