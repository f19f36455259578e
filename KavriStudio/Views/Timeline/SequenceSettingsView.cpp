/*
 * Edits a draft of the sequence settings in a modal form and hands it to the store only when
 * applied. Presets, the current video and typed numbers change draft_ first, and refresh() then
 * copies the draft back into the widgets, so the preset menu, fields and buttons agree. The form
 * listens to signals that Qt sends for user input only, which lets refresh() set widgets without
 * starting another edit. The project id taken at opening ties the draft to one project: with
 * another one loaded, applying is refused.
 */
#include "SequenceSettingsView.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr int kLabelWidth = 85;

struct ColourChoice {
    VideoColorMode mode;
    const char* title;
};
// The row order is also the item order of the colour menu: the constructor adds one item per row,
// and both the menu's handler and refresh() use the item index as the row index. Insert rows
// freely, but add no menu item that has no row here.
constexpr ColourChoice kColourChoices[] = {
    {VideoColorMode::rec709, "SDR · Rec.709"},
    {VideoColorMode::hlg, "HDR · Rec.2100 HLG"},
    {VideoColorMode::pq, "HDR · Rec.2100 PQ"},
};

QLabel* rowLabel(const QString& text, QWidget* parent) {
    QLabel* label = studioLabel(text, 13, QFont::Normal, StudioPalette::primaryText(), parent);
    label->setFixedWidth(kLabelWidth);
    return label;
}

QLineEdit* integerField(const QString& placeholder, int width, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    // The validator limits typing to digits up to 999999, but it still lets a field be empty while
    // it is edited, so readFields() checks each conversion itself.
    field->setValidator(new QIntValidator(0, 999999, field));
    field->setFixedWidth(width);
    return field;
}

}  // namespace

// The parameter has been moved from once store_ is set, so the later initialisers read store_.
// This relies on store_ being declared before projectID_ and draft_ in the class.
SequenceSettingsView::SequenceSettingsView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QDialog(parent), store_(std::move(store)), projectID_(store_->project->id),
      draft_(SequenceSettingsDraft::of(*store_->project)) {
    setWindowTitle(QStringLiteral("시퀀스 설정"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);
    fillBackground(*this, StudioPalette::background());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);
    column->addWidget(studioLabel(QStringLiteral("시퀀스 설정"), 15, QFont::DemiBold, StudioPalette::primaryText(), this));

    auto* resolution = new QHBoxLayout();
    resolution->addWidget(rowLabel(QStringLiteral("해상도"), this));
    presets_ = new QComboBox(this);
    presets_->setAccessibleName(QStringLiteral("해상도 프리셋"));
    presets_->addItem(QStringLiteral("사용자 지정"));
    for (const SequenceResolution& preset : sequenceResolutionPresets()) presets_->addItem(toQString(preset.title()));
    resolution->addWidget(presets_, 1);
    column->addLayout(resolution);
    // Under the menu rather than beside it: at this width the two would clip each other's text.
    auto* matching = new QHBoxLayout();
    matching->addWidget(rowLabel(QString(), this));  // lines the button up with the fields
    matchVideo_ = new QPushButton(QStringLiteral("현재 영상에 맞춤"), this);
    matchVideo_->setToolTip(QStringLiteral("재생바 위치의 최상단 영상 해상도와 비율에 맞춥니다. 프레임 속도·효과·위치는 유지합니다."));
    // Push buttons in a dialog are auto-default, so with focus here Enter would press this button
    // instead of "적용".
    matchVideo_->setAutoDefault(false);
    matchVideo_->setMinimumSize(matchVideo_->sizeHint().width() + 16, 28);
    matching->addWidget(matchVideo_);
    matching->addStretch(1);
    column->addLayout(matching);

    auto* size = new QHBoxLayout();
    size->addWidget(rowLabel(QStringLiteral("크기"), this));
    width_ = integerField(QStringLiteral("가로"), 80, this);
    height_ = integerField(QStringLiteral("세로"), 80, this);
    size->addWidget(width_);
    size->addWidget(studioLabel(QStringLiteral("×"), 13, QFont::Normal, StudioPalette::secondaryText(), this));
    size->addWidget(height_);
    size->addWidget(studioLabel(QStringLiteral("px"), 13, QFont::Normal, StudioPalette::secondaryText(), this));
    size->addStretch(1);
    column->addLayout(size);

    auto* rate = new QHBoxLayout();
    rate->addWidget(rowLabel(QStringLiteral("프레임 속도"), this));
    frameRate_ = integerField(QStringLiteral("fps"), 70, this);
    frameRate_->setToolTip(QStringLiteral("1–120 정수 fps. 기존 클립 시간과 원본 구간을 유지합니다."));
    rate->addWidget(frameRate_);
    rate->addWidget(studioLabel(QStringLiteral("fps"), 13, QFont::Normal, StudioPalette::secondaryText(), this));
    rate->addStretch(1);
    column->addLayout(rate);

    auto* colour = new QHBoxLayout();
    colour->addWidget(rowLabel(QStringLiteral("색 공간"), this));
    colour_ = new QComboBox(this);
    colour_->setAccessibleName(QStringLiteral("색 공간"));
    for (const ColourChoice& choice : kColourChoices) colour_->addItem(toQString(choice.title));
    colour->addWidget(colour_, 1);
    column->addLayout(colour);

    errorLabel_ = studioLabel(QString(), 11, QFont::Normal, QColor::fromRgbF(0.95f, 0.35f, 0.32f), this);
    // Shows a message literally, even if it contains characters that look like markup.
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    errorLabel_->hide();
    column->addWidget(errorLabel_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    apply_ = new QPushButton(QStringLiteral("적용"), this);
    cancel->setAutoDefault(false);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    apply_->setDefault(true);
    for (QPushButton* b : {cancel, apply_}) b->setMinimumSize(84, 28);
    buttons->addWidget(cancel);
    buttons->addWidget(apply_);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] { apply(); });
    connect(matchVideo_, &QPushButton::clicked, this, [this] { matchCurrentVideo(); });
    // Item 0 is "사용자 지정" and has no preset behind it, so choosing it leaves the draft as it is.
    // The others are shifted by one: item 1 is preset 0. activated comes from a user's choice, not
    // from the setCurrentIndex in refresh().
    connect(presets_, &QComboBox::activated, this, [this](int index) {
        if (index > 0) choosePreset(static_cast<std::size_t>(index - 1));
    });
    // No refresh is needed: the menu already shows the choice, and no other widget depends on the
    // colour mode.
    connect(colour_, &QComboBox::activated, this, [this](int index) {
        draft_.colorMode = kColourChoices[index].mode;
    });
    // textEdited is not sent for setText, so the texts written by refresh() do not come back
    // through this handler.
    for (QLineEdit* field : {width_, height_, frameRate_})
        connect(field, &QLineEdit::textEdited, this, [this] {
            readFields();
            refresh();
        });
    refresh();
}

// Derived from the draft's size at each call, so typing the exact size of a preset gives that
// preset's title.
QString SequenceSettingsView::presetTitle() const {
    const std::optional<SequenceResolution> preset = draft_.matchingPreset();
    return preset ? toQString(preset->title()) : QStringLiteral("사용자 지정");
}

void SequenceSettingsView::choosePreset(std::size_t index) {
    const auto presets = sequenceResolutionPresets();
    // An index past the end of the list is ignored and leaves the draft unchanged.
    if (index >= presets.size()) return;
    draft_.width = presets[index].width;
    draft_.height = presets[index].height;
    refresh();
}

bool SequenceSettingsView::canMatchCurrentVideo() const {
    return currentVideoResolution(*store_->project, *store_->playheadTime).has_value();
}

// Looks the video up again because the playhead or project may have changed since the button was
// enabled. When nothing is found the size stays, and refresh() updates the button's state.
void SequenceSettingsView::matchCurrentVideo() {
    if (auto found = currentVideoResolution(*store_->project, *store_->playheadTime)) {
        draft_.width = found->width;
        draft_.height = found->height;
    }
    refresh();
}

// Each conversion overwrites ok before it is tested, so one unreadable field does not stop the
// others from being taken. With "1920", an empty height and "30", the width and rate change and
// the height keeps its draft value.
void SequenceSettingsView::readFields() {
    bool ok = false;
    if (const qlonglong w = width_->text().toLongLong(&ok); ok) draft_.width = w;
    if (const qlonglong h = height_->text().toLongLong(&ok); ok) draft_.height = h;
    if (const qlonglong r = frameRate_->text().toLongLong(&ok); ok) draft_.frameRate = r;
}

bool SequenceSettingsView::canApply() const { return !*store_->isBusy && store_->project->id == projectID_; }

void SequenceSettingsView::apply() {
    readFields();
    // Checked again here because the button's state dates from the last refresh(), and the store
    // may have become busy or switched projects since.
    if (!canApply()) return;
    store_->services().interface->endTextEditing();
    try {
        applySequenceSettings(*store_, draft_, projectID_);
    } catch (const UserFacingError& e) {
        // A refusal keeps the dialog open with the draft intact, so the user can correct it and
        // try again. Exceptions of other types are not caught here.
        error_ = e.what();
        refresh();
        return;
    }
    accept();
}

void SequenceSettingsView::refresh() {
    refreshing_ = true;
    const std::optional<SequenceResolution> preset = draft_.matchingPreset();
    // Index 0 stands for a size that matches no preset. A match on the second preset (i = 1)
    // selects item 2, the reverse of the shift in the menu's handler.
    int presetIndex = 0;
    const auto presets = sequenceResolutionPresets();
    for (std::size_t i = 0; preset && i < presets.size(); ++i)
        if (presets[i] == *preset) presetIndex = static_cast<int>(i) + 1;
    presets_->setCurrentIndex(presetIndex);
    auto show = [](QLineEdit* field, std::int64_t value) {
        const QString text = QString::number(value);
        // Writes only when the text differs, since setText moves the cursor to the end and would
        // disturb typing in the middle of a number.
        if (field->text() != text) field->setText(text);
    };
    show(width_, draft_.width);
    show(height_, draft_.height);
    show(frameRate_, draft_.frameRate);
    for (int i = 0; i < static_cast<int>(std::size(kColourChoices)); ++i)
        if (kColourChoices[i].mode == draft_.colorMode) colour_->setCurrentIndex(i);
    matchVideo_->setEnabled(canMatchCurrentVideo());
    apply_->setEnabled(canApply());
    errorLabel_->setVisible(error_.has_value());
    if (error_) errorLabel_->setText(toQString(*error_));
    if (error_) adjustSize();  // room for the message's lines
    refreshing_ = false;
}

}  // namespace kavri
