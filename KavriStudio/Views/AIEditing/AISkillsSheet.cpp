/*
 * Lists the editing skills beside an editor for one of them and passes changes to the
 * assisted-editing store. The editor's state is the two text fields plus selected_, sourceText_
 * and enabled_; loadEditor() sets them together, and saveEditor() combines them into one skill. An
 * empty selected_ means the editor holds a new skill. List rows are rebuilt from the store
 * whenever its skills change, so they hold ids rather than references. Store failures appear as
 * text in the status line.
 */
#include "AISkillsSheet.hpp"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Platform/Interface/KoreanFileList.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/DigestText.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri {
namespace {

QString messageOf(const std::exception_ptr& failure) { return toQString(userFacingMessage(failure, "ai-skills")); }

}  // namespace

AISkillsSheet::AISkillsSheet(std::shared_ptr<AIEditingStore> assistant,
                             std::function<std::optional<std::filesystem::path>()> chooseMarkdown, QWidget* parent)
    : QDialog(parent), assistant_(std::move(assistant)), chooseMarkdown_(std::move(chooseMarkdown)) {
    setWindowTitle(QStringLiteral("편집 스킬"));
    setModal(true);
    fillBackground(*this, StudioPalette::background());
    setFixedSize(680, 480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    auto* header = new QHBoxLayout();
    header->addWidget(studioLabel(QStringLiteral("편집 스킬"), 17, QFont::DemiBold, StudioPalette::primaryText(), this));
    header->addStretch(1);
    auto* import = new QPushButton(QStringLiteral("MD 가져오기"), this);
    auto* fresh = new QPushButton(QStringLiteral("새 스킬"), this);
    connect(import, &QPushButton::clicked, this, [this] { importMarkdown(); });
    connect(fresh, &QPushButton::clicked, this, [this] { loadEditor(nullptr); });
    header->addWidget(import);
    header->addWidget(fresh);
    column->addLayout(header);

    auto* body = new QHBoxLayout();
    body->setSpacing(16);
    auto* scroll = new QScrollArea(this);
    scroll->setFixedWidth(190);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    list_ = new QWidget(scroll);
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(6);
    scroll->setWidget(list_);
    body->addWidget(scroll, 0, Qt::AlignTop);

    auto* editor = new QVBoxLayout();
    editor->setSpacing(8);
    name_ = new QLineEdit(this);
    name_->setPlaceholderText(QStringLiteral("스킬 이름"));
    instructions_ = new QPlainTextEdit(this);
    instructions_->setFont(studioFont(13.5));
    instructions_->setMinimumHeight(220);
    instructions_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid rgba(255,255,255,0.10); }"));
    source_ = studioLabel(QString(), 11, QFont::Normal, StudioPalette::secondaryText(), this);
    source_->setWordWrap(true);
    // Limits the label to about three lines, so a long source cannot squeeze the editor in this
    // fixed-size sheet.
    source_->setMaximumHeight(3 * source_->fontMetrics().lineSpacing() + 2);
    editor->addWidget(name_);
    editor->addWidget(instructions_, 1);
    editor->addWidget(source_);
    auto* actions = new QHBoxLayout();
    delete_ = new QPushButton(QStringLiteral("삭제"), this);
    save_ = new QPushButton(QStringLiteral("스킬 저장"), this);
    connect(delete_, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(save_, &QPushButton::clicked, this, [this] { saveEditor(); });
    actions->addWidget(delete_);
    actions->addStretch(1);
    actions->addWidget(save_);
    editor->addLayout(actions);
    body->addLayout(editor, 1);
    column->addLayout(body, 1);

    status_ = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::primaryText(), this);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(status_);

    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    // Closing does not save: text typed since the last save is lost with the sheet.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(close);
    column->addLayout(footer);

    // Connected only once both buttons exist, because refreshButtons() uses them on every change
    // of text.
    connect(name_, &QLineEdit::textChanged, this, [this] { refreshButtons(); });
    connect(instructions_, &QPlainTextEdit::textChanged, this, [this] { refreshButtons(); });
    connections_.push_back(assistant_->skills.subscribe([this](const auto&) { rebuildList(); }));
    rebuildList();
    // The sheet opens with a blank new skill, not with the first one in the list.
    loadEditor(nullptr);
}

AISkillsSheet::~AISkillsSheet() = default;

// Recreates all rows from the store, including the highlight of the selected one. It also runs as
// the handler of the store's skills signal.
void AISkillsSheet::rebuildList() {
    // Takes the trailing stretch as well, until takeAt() returns null. Row widgets are deleted
    // later because a rebuild can start from a click on one of their own buttons.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const AIEditingSkill& skill : *assistant_->skills) {
        auto* row = new QWidget(list_);
        // Each row gets the highlight color in its palette, but only the selected row fills its
        // background and shows it.
        row->setAutoFillBackground(skill.id == selected_);
        QPalette palette = row->palette();
        palette.setColor(QPalette::Window, StudioPalette::white(0.09));
        row->setPalette(palette);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(7, 7, 7, 7);
        auto* use = new QCheckBox(row);
        use->setChecked(skill.enabled);
        use->setAccessibleName(QStringLiteral("사용"));
        // The click handlers keep a copy of the id, since the skill reference may no longer be
        // valid once the store's list changes.
        const Uuid id = skill.id;
        connect(use, &QCheckBox::clicked, this, [this, id] { toggleRow(id); });
        auto* title = new QPushButton(toQString(skill.name), row);
        title->setFlat(true);
        title->setStyleSheet(QStringLiteral("text-align: left; color: %1;").arg(StudioPalette::primaryText().name()));
        title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Looks the skill up again at the time of the click, so the editor gets its current
        // content. If the id is gone, nothing happens.
        connect(title, &QPushButton::clicked, this, [this, id] {
            for (const AIEditingSkill& s : *assistant_->skills)
                if (s.id == id) return loadEditor(&s);
        });
        layout->addWidget(use);
        layout->addWidget(title, 1);
        rows_->addWidget(row);
    }
    rows_->addStretch(1);
}

// Replaces the whole editor state, dropping unsaved text. Null starts a new skill. The pointer is
// read only during the call, but it must stay valid until the call returns.
void AISkillsSheet::loadEditor(const AIEditingSkill* skill) {
    // Set before the fields, because their textChanged signals run refreshButtons(), which reads
    // it.
    selected_ = skill ? std::optional<Uuid>(skill->id) : std::nullopt;
    name_->setText(skill ? toQString(skill->name) : QString());
    instructions_->setPlainText(skill ? toQString(skill->instructions) : QString());
    sourceText_ = skill ? skill->source : kUserSkillSource;
    showSource();
    // The editor has no control for this flag, so it is carried along to keep a save from changing
    // it. New skills start enabled.
    enabled_ = skill ? skill->enabled : true;
    setStatus({});
    rebuildList();
    refreshButtons();
}

void AISkillsSheet::refreshButtons() {
    delete_->setEnabled(selected_.has_value());
    // Only emptiness is checked, so a single space counts as text here.
    save_->setEnabled(!name_->text().isEmpty() && !instructions_->toPlainText().isEmpty());
}

void AISkillsSheet::showSource() {
    // A built-in skill names the commit it came from: a short form in the sheet, the whole in the tooltip.
    const QString full = toQString(sourceText_);
    source_->setText(withShortDigests(full));
    // If nothing was shortened, the label already shows the full text and the tooltip is cleared.
    source_->setToolTip(source_->text() == full ? QString() : full);
}

void AISkillsSheet::setStatus(const QString& text) {
    status_->setText(text);
    // An empty status hides the label, so it takes no space in the layout.
    status_->setVisible(!text.isEmpty());
}

void AISkillsSheet::saveEditor() {
    // An existing skill keeps its id, while a new one gets a random id.
    const AIEditingSkill skill{selected_.value_or(Uuid::random()), name_->text().toStdString(),
                               instructions_->toPlainText().toStdString(), enabled_, sourceText_};
    try {
        assistant_->saveSkill(skill);
        // Adopting the id makes a second save update the same skill instead of adding another. If
        // saveSkill() throws, this is skipped and the text stays in the editor for another try.
        selected_ = skill.id;
        setStatus(QStringLiteral("저장했습니다."));
    } catch (...) {
        setStatus(messageOf(std::current_exception()));
    }
    // After the first save of a new skill this enables the delete button.
    refreshButtons();
}

void AISkillsSheet::deleteSelected() {
    if (!selected_) return;
    try {
        assistant_->deleteSkill(*selected_);
        // The selected id no longer exists, so the editor returns to a blank new skill. On failure
        // the editor keeps its content.
        loadEditor(nullptr);
    } catch (...) {
        setStatus(messageOf(std::current_exception()));
    }
}

// The old state is read before the store toggles it. If the skill is also open in the editor,
// enabled_ follows: a skill that was on gives false, and a later save does not switch it back on.
void AISkillsSheet::toggleRow(const Uuid& id) {
    std::optional<bool> before;
    for (const AIEditingSkill& s : *assistant_->skills)
        if (s.id == id) before = s.enabled;
    try {
        assistant_->toggleSkill(id);
        if (before && selected_ == id) enabled_ = !*before;
    } catch (...) {
        setStatus(messageOf(std::current_exception()));
        // The click has already flipped the check box, so the rows are rebuilt to show the store's
        // value again.
        rebuildList();
    }
}

void AISkillsSheet::importMarkdown() {
    std::optional<std::filesystem::path> file;
    if (chooseMarkdown_) {
        file = chooseMarkdown_();
    } else {
        QFileDialog dialog(this, QStringLiteral("MD 가져오기"), QString(), QStringLiteral("Markdown (*.md *.txt)"));
        useKoreanFileList(dialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // exec() blocks until the dialog closes; cancelling leaves the file empty and ends the
        // import below.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = std::filesystem::path(dialog.selectedFiles().front().toStdString());
    }
    if (!file) return;
    std::string text;
    try {
        // Read before the editor is touched, so a file that cannot be read leaves the current text
        // in place.
        text = assistant_->readSkillMarkdown(*file);
    } catch (...) {
        setStatus(messageOf(std::current_exception()));
        return;
    }
    // Must come first, as it resets the fields, the source and the status set below. It also
    // clears the selection, so saving adds a new skill instead of overwriting the one that was
    // open.
    loadEditor(nullptr);
    // The name is the file name without its extension, cut to 80 graphemes: "cut.md" gives the
    // name "cut", while the source line keeps "cut.md". Nothing is stored until the user saves.
    name_->setText(toQString(graphemePrefix(file->stem().string(), 80)));
    instructions_->setPlainText(toQString(text));
    sourceText_ = "사용자 가져오기: " + file->filename().string();
    showSource();
    setStatus(QStringLiteral("내용을 확인하고 스킬 저장을 누르세요."));
}

}  // namespace kavri
