/*
 * Builds the caption style button with its menu, and the sheets for saving, importing, managing
 * and applying styles to several captions. The menu reads and writes the edited style through its
 * binding, and keeps a snapshot of the saved styles that it reads again when a sheet finishes. An
 * import first passes through the save sheet, so the imported look is applied once it has been
 * stored. Each sheet holds its own state and copies it into the widgets in its update() method,
 * which is called after that state changes.
 */
#include "CaptionStyleMenuView.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

#include "Model/ProjectDocument.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StoreServices.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

QColor red() { return QColor(255, 95, 87); }

// Starts hidden and becomes visible through showLine(). Plain text format keeps a message
// containing "<" or "&" from being interpreted as rich text.
QLabel* failureLine(QWidget* parent) {
    QLabel* label = studioLabel(QString(), 12, QFont::Normal, red(), parent);
    label->setObjectName(QStringLiteral("failure"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

// No value hides the label, so its layout closes the gap; an empty string that is present would
// still show an empty line.
void showLine(QLabel* label, const std::optional<std::string>& text) {
    label->setText(text ? toQString(*text) : QString());
    label->setVisible(text.has_value());
}

// Push buttons inside a QDialog are auto-default unless told otherwise, and Enter could then press
// whichever has the focus. Turning that off leaves Enter to the button a sheet marks with
// setDefault(). The title doubles as the object name, so changing a title also changes what a
// lookup by name finds.
QPushButton* dialogButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(title);
    button->setAutoDefault(false);
    button->setMinimumHeight(28);
    button->setMinimumWidth(72);
    return button;
}

// Window modality blocks the window the dialog is parented to, which is why the menu passes
// window() as the parent of its sheets.
QDialog* sheetBase(QDialog* dialog, const QString& title) {
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    fillBackground(*dialog, StudioPalette::background());
    return dialog;
}

// A saved style's name as a menu entry's title: "&" would otherwise mark a shortcut letter.
QString entryTitle(const std::string& name) { return toQString(name).replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Only a UserFacingError carries wording meant for the user. The text of other exceptions, such as
// one from the standard library, is replaced by the general unreadable-document message.
std::string messageOf(const std::exception& e) {
    if (dynamic_cast<const UserFacingError*>(&e)) return e.what();
    return kUnreadableDocumentMessage.data();
}

}  // namespace

// The store must not be null, because library_ is built from it. That initializer reads the member
// store_, since the parameter has already been moved from, so store_ has to be declared before
// library_ in the class. The binding needs working get and set functions; hasCaptions and
// applyToCaptions may be empty.
CaptionStyleMenuView::CaptionStyleMenuView(std::shared_ptr<StudioStore> store, Binding binding, QWidget* parent)
    : QToolButton(parent), store_(std::move(store)), binding_(std::move(binding)), library_(store_->userDefaults()) {
    setObjectName(QStringLiteral("스타일"));
    setText(QStringLiteral("스타일"));
    setAccessibleName(QStringLiteral("스타일"));
    setPopupMode(QToolButton::InstantPopup);
    setFont(studioFont(12.5));
    setStyleSheet(QStringLiteral("QToolButton { padding: 2px 18px 2px 8px; }"));
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("captionStyleMenu"));
    setMenu(menu_);
    // Refilling at each opening picks up presets reloaded since the last one and asks hasCaptions
    // again.
    connect(menu_, &QMenu::aboutToShow, this, [this] { fillMenu(); });
    // exportStyle() calls protectDestination without testing it, so an empty one is filled in
    // here. The callback holds the store weakly, so a copy of the binding does not keep the store
    // alive.
    if (!binding_.protectDestination) {
        std::weak_ptr<StudioStore> weak = store_;
        binding_.protectDestination = [weak](const std::string& location) {
            if (auto s = weak.lock()) ProjectDocument::checkSaveDestination(location, *s->project);
        };
    }
    // The presets have to be loaded first, because fillMenu() lists what is in presets_.
    reloadPresets();
    fillMenu();
}

// When load() throws, the assignment does not happen, so the menu goes on offering the styles it
// had before.
void CaptionStyleMenuView::reloadPresets() {
    try {
        presets_ = library_.load();
    } catch (const UserFacingError& e) {
        showFailure(e.what());
    }
}

// failure_ is set just for the duration of the alert call and is empty again afterwards.
void CaptionStyleMenuView::showFailure(const std::string& message) {
    failure_ = message;
    store_->services().interface->runAlert({"자막 스타일", message, {"확인"}});
    failure_.reset();
}

CaptionAppearance CaptionStyleMenuView::currentAppearance() const { return CaptionAppearance::of(binding_.get()); }

// The caption being edited keeps its own text; the rest of the style is built from the saved
// appearance.
void CaptionStyleMenuView::applySaved(const SavedCaptionAppearance& saved) {
    binding_.set(saved.appearance.style(binding_.get().text));
}

void CaptionStyleMenuView::fillMenu() {
    menu_->clear();
    for (const SavedCaptionAppearance& saved : presets_) {
        QAction* entry = menu_->addAction(entryTitle(saved.name));
        // Each entry captures its saved style by value, so a later reload of presets_ cannot leave
        // the action with a dangling reference.
        connect(entry, &QAction::triggered, this, [this, saved] { applySaved(saved); });
    }
    if (!presets_.empty()) menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("스타일 저장…")), &QAction::triggered, this, [this] { openSaveDialog(); });
    QAction* many = menu_->addAction(QStringLiteral("여러 자막에 적용…"));
    // The entry is greyed out both when the binding has no hasCaptions function and when that
    // function answers false.
    many->setEnabled(binding_.hasCaptions && binding_.hasCaptions());
    connect(many, &QAction::triggered, this, [this] {
        if (binding_.applyToCaptions) binding_.applyToCaptions();
    });
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("스타일 가져오기…")), &QAction::triggered, this, [this] { importStyle(); });
    QMenu* exports = menu_->addMenu(QStringLiteral("스타일 내보내기"));
    // The last argument tells exportStyle() to name the style after the file the user picks, as
    // the current style has no saved name of its own.
    connect(exports->addAction(QStringLiteral("현재 스타일…")), &QAction::triggered, this,
            [this] { exportStyle(CaptionStyleFile::kDefaultBaseName, currentAppearance(), true); });
    if (!presets_.empty()) exports->addSeparator();
    for (const SavedCaptionAppearance& saved : presets_) {
        connect(exports->addAction(entryTitle(saved.name)), &QAction::triggered, this,
                [this, saved] { exportStyle(saved.name, saved.appearance, false); });
    }
    connect(menu_->addAction(QStringLiteral("스타일 관리…")), &QAction::triggered, this, [this] { openManager(); });
}

// Returns at once, because open() does not wait for the user. The dialog deletes itself on
// closing, so the returned pointer must not be kept beyond that. The reload hangs on finished
// rather than accepted, since the manager sheet changes the library and then closes through
// reject().
QDialog* CaptionStyleMenuView::presentDialog(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this] { reloadPresets(); });
    dialog->open();
    return dialog;
}

QDialog* CaptionStyleMenuView::openSaveDialog() {
    return presentDialog(new CaptionStyleSaveView(currentAppearance(), library_, QStringLiteral("스타일 저장"),
                                                  QStringLiteral("저장"), QString(), {}, window()));
}

QDialog* CaptionStyleMenuView::openManager() {
    return presentDialog(new CaptionStyleManagerView(currentAppearance(), library_, window()));
}

// Returns null when the user cancels the panel or the file cannot be read; the second case also
// raises an alert. The size limit is handed to the reader, so an oversized file is refused with
// its own message instead of reaching the parser.
QDialog* CaptionStyleMenuView::importStyle() {
    const std::vector<std::filesystem::path> chosen =
        store_->services().interface->runOpenPanel(makeOpenPanel({.allowedExtensions = {CaptionStyleFile::kExtension}}));
    if (chosen.empty()) return nullptr;
    CaptionStyleFile file;
    try {
        const std::string path = CaptionStyleFile::checkURL(chosen.front().string());
        const Bytes bytes = readRegularFile(path, std::int64_t(CaptionStyleFile::kMaximumBytes), kCaptionStyleFileTooLargeMessage);
        file = CaptionStyleFile::read(bytes.view());
    } catch (const std::exception& e) {
        showFailure(messageOf(e));
        return nullptr;
    }
    // The sheet belongs to the window, not to this button, and may outlive it. The guarded pointer
    // turns null in that case, and the style is then saved without being applied.
    QPointer<CaptionStyleMenuView> self(this);
    return presentDialog(new CaptionStyleSaveView(file.appearance, library_, QStringLiteral("스타일 가져오기"),
                                                  QStringLiteral("가져오기"), toQString(file.name),
                                                  [self](const SavedCaptionAppearance& saved) {
                                                      if (self) self->applySaved(saved);
                                                  },
                                                  window()));
}

// Cancelling the panel ends the export with no message. With nameFromLocation the stored name
// comes from the chosen file: picking "Bold" plus the extension stores "Bold". Otherwise the given
// name is stored, even if the user renames the file in the panel.
void CaptionStyleMenuView::exportStyle(const std::string& name, const CaptionAppearance& appearance, bool nameFromLocation) {
    SavePanelOptions panel;
    panel.allowedExtensions = {CaptionStyleFile::kExtension};
    panel.allowsOtherFileTypes = false;
    panel.proposedName = CaptionStyleFile::fileName(name);
    const std::optional<std::filesystem::path> location = store_->services().interface->runSavePanel(panel);
    if (!location) return;
    try {
        // Has to run before the write: it refuses a destination by throwing, which jumps to the
        // alert below and leaves the chosen file untouched.
        binding_.protectDestination(location->string());
        CaptionStyleFile file;
        file.name = Text(trimmedWhitespace(nameFromLocation ? location->stem().string() : name));
        file.appearance = appearance;
        file.writeExport(location->string());
    } catch (const std::exception& e) {
        showFailure(messageOf(e));
    }
}

CaptionStyleSaveView::CaptionStyleSaveView(CaptionAppearance appearance, CaptionAppearancePresetLibrary library,
                                           const QString& title, const QString& actionTitle, const QString& name,
                                           std::function<void(const SavedCaptionAppearance&)> onSave, QWidget* parent)
    : QDialog(parent), appearance_(std::move(appearance)), library_(library), onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("CaptionStyleSaveView"));
    sheetBase(this, title);
    setFixedWidth(350);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    // Ties the sheet's size to the layout's size hint, so it grows when the failure line appears
    // and shrinks when that is hidden.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(studioLabel(title, 15, QFont::DemiBold, StudioPalette::primaryText(), this));
    name_ = new QLineEdit(name, this);
    name_->setObjectName(QStringLiteral("이름"));
    name_->setPlaceholderText(QStringLiteral("이름"));
    // The 350 wide sheet less two margins of 18 leaves 314 for the field. With the size taken from
    // the layout, this minimum is what holds the width.
    name_->setMinimumWidth(314);
    column->addWidget(name_);
    failureLabel_ = failureLine(this);
    column->addWidget(failureLabel_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = dialogButton(QStringLiteral("취소"), this);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    action_ = dialogButton(actionTitle, this);
    action_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(action_);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(action_, &QPushButton::clicked, this, [this] { save(); });
    connect(name_, &QLineEdit::textChanged, this, [this] { update(); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { save(); });
    update();
}

void CaptionStyleSaveView::setName(const QString& name) { name_->setText(name); }

// Hides QWidget::update(), which is not virtual: a call inside this class refreshes the controls
// and does not request a repaint. A name that is blank disables the action button.
void CaptionStyleSaveView::update() {
    action_->setEnabled(!isBlank(name_->text().toStdString()));
    showLine(failureLabel_, failure_);
}

void CaptionStyleSaveView::save() {
    // Enter in the name field also arrives here, without going through the button, so the
    // blank-name rule is tested again by way of the button's state.
    if (!action_->isEnabled()) return;
    try {
        const SavedCaptionAppearance saved = library_.save(name_->text().toStdString(), appearance_);
        // Runs after the library has accepted the style and before the sheet closes. If the save
        // throws, neither this nor accept() happens, and the sheet stays open with the message and
        // the typed name.
        if (onSave_) onSave_(saved);
        accept();
    } catch (const UserFacingError& e) {
        failure_ = e.what();
        update();
    }
}

CaptionStyleManagerView::CaptionStyleManagerView(CaptionAppearance appearance, CaptionAppearancePresetLibrary library,
                                                 QWidget* parent)
    : QDialog(parent), appearance_(std::move(appearance)), library_(library) {
    setObjectName(QStringLiteral("CaptionStyleManagerView"));
    sheetBase(this, QStringLiteral("자막 스타일"));
    setFixedWidth(390);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(studioLabel(QStringLiteral("자막 스타일"), 15, QFont::DemiBold, StudioPalette::primaryText(), this));
    header->addStretch(1);
    QPushButton* close = dialogButton(QStringLiteral("닫기"), this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("presets"));
    list_->setFixedHeight(220);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // List rows follow the order of presets_, so a row number is also an index into it. Qt reports
    // -1 when no row is current, which clears the selection.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= int(presets_.size())) select(std::nullopt);
        else select(presets_[std::size_t(row)].id);
    });
    column->addWidget(list_);

    renameRow_ = new QWidget(this);
    auto* rename = new QHBoxLayout(renameRow_);
    rename->setContentsMargins(0, 0, 0, 0);
    name_ = new QLineEdit(renameRow_);
    name_->setObjectName(QStringLiteral("이름"));
    name_->setPlaceholderText(QStringLiteral("이름"));
    rename->addWidget(name_, 1);
    QPushButton* renameButton = dialogButton(QStringLiteral("이름 변경"), renameRow_);
    // The explicit this-> is needed because the local layout named rename hides the method; the
    // remove button below has the same clash.
    connect(renameButton, &QPushButton::clicked, this, [this] { this->rename(); });
    rename->addWidget(renameButton);
    column->addWidget(renameRow_);

    actionRow_ = new QWidget(this);
    auto* actions = new QHBoxLayout(actionRow_);
    actions->setContentsMargins(0, 0, 0, 0);
    QPushButton* remove = dialogButton(QStringLiteral("삭제"), actionRow_);
    remove->setStyleSheet(QStringLiteral("QPushButton { color: rgb(255, 105, 97); }"));
    connect(remove, &QPushButton::clicked, this, [this] { this->remove(); });
    actions->addWidget(remove);
    actions->addStretch(1);
    QPushButton* replace = dialogButton(QStringLiteral("현재 스타일로 교체"), actionRow_);
    connect(replace, &QPushButton::clicked, this, [this] { replaceWithCurrent(); });
    actions->addWidget(replace);
    column->addWidget(actionRow_);

    failureLabel_ = failureLine(this);
    column->addWidget(failureLabel_);

    // A failed load leaves the list empty and puts the message in the sheet's own line, so the
    // failure label must exist by now.
    try {
        presets_ = library_.load();
    } catch (const UserFacingError& e) {
        failure_ = e.what();
    }
    fillList();
    update();
}

// Clearing the list and setting the current row both emit currentRowChanged, which would lead back
// into select() and from there to this method again. Blocking the signals stops that loop. The
// selection is found by id, not by position: with presets A, B, C and B selected, current becomes
// 1. Without a match it stays -1 and no row is highlighted.
void CaptionStyleManagerView::fillList() {
    const QSignalBlocker quiet(list_);
    list_->clear();
    int current = -1;
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        list_->addItem(toQString(presets_[i].name));
        if (selected_ && presets_[i].id == *selected_) current = int(i);
    }
    list_->setCurrentRow(current);
}

// Loads the selected style's name into the field, replacing any rename that was typed but not
// submitted. No id empties the field.
void CaptionStyleManagerView::select(std::optional<Uuid> id) {
    selected_ = id;
    std::string name;
    if (id)
        for (const SavedCaptionAppearance& p : presets_)
            if (p.id == *id) name = p.name;
    name_->setText(toQString(name));
    fillList();
    update();
}

void CaptionStyleManagerView::setName(const QString& name) { name_->setText(name); }
QString CaptionStyleManagerView::name() const { return name_->text(); }

// Common path for changes to the library. The list is read again after the operation, so it shows
// what was really stored. If either step throws a UserFacingError, presets_ keeps its old content
// and the message is shown; the list and controls are refreshed in both cases. Other exceptions
// pass through to the caller.
void CaptionStyleManagerView::run(const std::function<void()>& operation) {
    try {
        operation();
        presets_ = library_.load();
        failure_.reset();
    } catch (const UserFacingError& e) {
        failure_ = e.what();
    }
    fillList();
    update();
}

void CaptionStyleManagerView::rename() {
    if (!selected_) return;
    // The name field is left alone by run(), so a rejected name stays there for correction.
    run([this] { library_.replace(*selected_, name_->text().toStdString()); });
}

// Saves under the existing id and the stored name, so text typed in the name field but not
// submitted is not picked up. The new look is the appearance handed to the sheet when it was
// created. The return leaves just the lambda; run() still reloads.
void CaptionStyleManagerView::replaceWithCurrent() {
    if (!selected_) return;
    run([this] {
        for (const SavedCaptionAppearance& p : presets_)
            if (p.id == *selected_) {
                library_.save(p.name, appearance_, p.id);
                return;
            }
    });
}

void CaptionStyleManagerView::remove() {
    if (!selected_) return;
    run([this] {
        // Comes first, so that a failed removal leaves the selection and the name field as they
        // were.
        library_.remove(*selected_);
        selected_.reset();
        name_->clear();
    });
}

// Renaming, replacing and deleting need a selected style, so both rows are disabled without one.
void CaptionStyleManagerView::update() {
    renameRow_->setEnabled(selected_.has_value());
    actionRow_->setEnabled(selected_.has_value());
    showLine(failureLabel_, failure_);
}

CaptionStyleTargetsView::CaptionStyleTargetsView(std::vector<TimelineClip> captions, std::optional<Uuid> initialSelection,
                                                 std::function<void(const std::set<Uuid>&)> onApply, QWidget* parent)
    : QDialog(parent), captions_(std::move(captions)), onApply_(std::move(onApply)) {
    setObjectName(QStringLiteral("CaptionStyleTargetsView"));
    sheetBase(this, QStringLiteral("스타일 적용"));
    setFixedWidth(540);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(studioLabel(QStringLiteral("스타일 적용"), 15, QFont::DemiBold, StudioPalette::primaryText(), this));
    header->addStretch(1);
    QPushButton* all = dialogButton(QStringLiteral("전체 선택"), this);
    QPushButton* none = dialogButton(QStringLiteral("선택 해제"), this);
    connect(all, &QPushButton::clicked, this, [this] { selectAll(); });
    connect(none, &QPushButton::clicked, this, [this] { clearSelection(); });
    header->addWidget(all);
    header->addWidget(none);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFixedHeight(300);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(scroll);
    fillBackground(*holder, StudioPalette::surface());
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(8, 6, 8, 6);
    rows->setSpacing(6);
    QFont digits = studioFont(12.5);
    digits.setStyleHint(QFont::Monospace);
    for (const TimelineClip& clip : captions_) {
        auto* row = new QWidget(holder);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* box = new QCheckBox(row);
        const Uuid id = clip.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { setTicked(id, on); });
        line->addWidget(box, 0, Qt::AlignTop);
        // A clip without caption data is listed under its clip name.
        const std::string text = clip.caption ? clip.caption->text.str() : clip.name.str();
        QLabel* label = studioLabel(toQString(text), 13, QFont::Normal, StudioPalette::primaryText(), row);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // Leaves room for two lines of text plus 2 pixels: a line spacing of 17 gives 36. Longer
        // captions are clipped, which keeps one caption from filling the list.
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->addWidget(label, 1);
        char range[64];
        // A start of 1.5 and a duration of 2.25 give "1.50–3.75". The dash lies outside ASCII,
        // hence the conversion from UTF-8 below.
        std::snprintf(range, sizeof range, "%.2f–%.2f", clip.start, clip.start + clip.duration);
        QLabel* times = studioLabel(QString::fromUtf8(range), 12.5, QFont::Normal, StudioPalette::secondaryText(), row);
        times->setFont(digits);
        line->addWidget(times, 0, Qt::AlignTop);
        rows->addWidget(row);
        boxes_.emplace_back(id, box);
    }
    rows->addStretch(1);
    scroll->setWidget(holder);
    column->addWidget(scroll);

    auto* footer = new QHBoxLayout;
    count_ = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
    count_->setObjectName(QStringLiteral("count"));
    footer->addWidget(count_);
    footer->addStretch(1);
    QPushButton* cancel = dialogButton(QStringLiteral("취소"), this);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    apply_ = dialogButton(QStringLiteral("적용"), this);
    apply_->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] { apply(); });
    footer->addWidget(cancel);
    footer->addWidget(apply_);
    column->addLayout(footer);

    // An initial id is accepted only if it belongs to one of the listed captions; otherwise the
    // sheet opens with nothing ticked.
    if (initialSelection)
        for (const TimelineClip& clip : captions_)
            if (clip.id == *initialSelection) selected_ = {clip.id};
    // Comes last because it touches the boxes, the count label and the apply button, which all
    // have to exist.
    update();
}

// Reached from a checkbox as well as from code. Inserting an id twice or erasing an absent one
// changes nothing in the set, so repeated calls are harmless.
void CaptionStyleTargetsView::setTicked(const Uuid& id, bool ticked) {
    if (ticked) selected_.insert(id);
    else selected_.erase(id);
    update();
}

void CaptionStyleTargetsView::selectAll() {
    for (const TimelineClip& clip : captions_) selected_.insert(clip.id);
    update();
}

void CaptionStyleTargetsView::clearSelection() {
    selected_.clear();
    update();
}

// Hands the ids to the callback and does not close the sheet itself.
void CaptionStyleTargetsView::apply() {
    if (selected_.empty()) return;
    if (onApply_) onApply_(selected_);
}

// selected_ decides and the boxes follow. Without the blocker, setChecked() would emit toggled and
// call setTicked(), which calls this method again; during selectAll() that would happen for each
// box that changes.
void CaptionStyleTargetsView::update() {
    for (auto& [id, box] : boxes_) {
        const QSignalBlocker quiet(box);
        box->setChecked(selected_.count(id) > 0);
    }
    count_->setText(QString::number(selected_.size()) + QStringLiteral("개"));
    apply_->setEnabled(!selected_.empty());
}

}  // namespace kavri
