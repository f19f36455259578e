/*
 * Builds the column of controls that edits the selected card, and keeps those controls in step
 * with it. The panel holds no card data: handlers wrap each edit in a small function and pass it
 * to the editor's updateSelectedPage, while refresh reads the card back through selectedPage and
 * writes it into the widgets. Typing and colour picking are sent as interactive changes; template
 * and photo choices are sent as single ones. The refreshing_ flag separates the two directions, so
 * that values written by the panel itself are not taken for user edits.
 */
#include "CarouselInspectorPanel.hpp"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "CarouselEditorView.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// This order is the order of the tiles in the grid. A template left out of the list gets no tile.
constexpr CarouselTemplate kTemplates[] = {CarouselTemplate::glassCover, CarouselTemplate::typography,
                                           CarouselTemplate::comparison, CarouselTemplate::steps,
                                           CarouselTemplate::editorial};

// The fixed sketch of a template drawn on its tile; it does not depend on the card.
QPixmap templateThumbnail(CarouselTemplate t, int w, int h) {
    // The bitmap has twice the logical size in each direction, so a 100 by 50 tile holds 200 by
    // 100 pixels and stays sharp on dense screens. With the device pixel ratio set before painting
    // starts, the drawing below works in logical units.
    QPixmap pixmap(w * 2, h * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Position and size are fractions of the tile, while the corner radius is in logical pixels.
    // On a 100 by 50 tile, (0.1, 0.48, 0.8, 0.4) becomes a box at (10, 24) of 80 by 20.
    auto shape = [&](double x, double y, double sw, double sh, const QColor& c, double radius = 2) {
        QPainterPath path;
        path.addRoundedRect(QRectF(x * w, y * h, sw * w, sh * h), radius, radius);
        p.fillPath(path, c);
    };
    const QColor accent = QColor::fromRgbF(0.43f, 0.52f, 0.64f);
    const QColor grey(142, 142, 147);
    auto black = [](double a) { return QColor::fromRgbF(0, 0, 0, float(a)); };
    // The comparison sketch has a white title bar, so it needs the dark ground; the other sketches
    // use a light one.
    const float level = t == CarouselTemplate::comparison ? 0.1f : 0.9f;
    shape(0, 0, 1, 1, QColor::fromRgbF(level, level, level), 3);
    switch (t) {
        case CarouselTemplate::glassCover:
            shape(0, 0, 1, 1, accent);
            shape(0.1, 0.48, 0.8, 0.4, QColor::fromRgbF(1, 1, 1, 0.85f));
            shape(0.18, 0.6, 0.48, 0.05, black(0.7));
            shape(0.18, 0.72, 0.62, 0.025, grey);
            break;
        case CarouselTemplate::typography:
            shape(0.12, 0.17, 0.15, 0.05, accent);
            shape(0.12, 0.32, 0.68, 0.12, black(0.8));
            for (double y : {0.61, 0.71, 0.81}) shape(0.12, y, 0.76, 0.025, grey);
            break;
        case CarouselTemplate::comparison:
            shape(0.1, 0.12, 0.6, 0.06, Qt::white);
            shape(0.1, 0.32, 0.36, 0.52, accent);
            shape(0.54, 0.32, 0.36, 0.52, QColor::fromRgbF(0.43f, 0.52f, 0.64f, 0.55f));
            break;
        case CarouselTemplate::steps:
            for (double y0 : {0.12, 0.41, 0.7}) {
                shape(0.1, y0, 0.12, 0.18, accent);
                shape(0.3, y0 + 0.06, 0.57, 0.04, grey);
            }
            break;
        case CarouselTemplate::editorial:
            shape(0.09, 0.08, 0.82, 0.5, accent);
            shape(0.09, 0.68, 0.68, 0.07, black(0.8));
            shape(0.09, 0.83, 0.82, 0.025, grey);
            break;
    }
    return pixmap;
}

QLabel* caption(const QString& text, QWidget* parent) {
    return studioLabel(text, 11, QFont::Normal, StudioPalette::secondaryText(), parent);
}

QFrame* rule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.12);"));
    return line;
}

// Sets the field's text only when it differs, so that the cursor stays where the user typed.
void showText(QLineEdit* field, const std::string& value) {
    const QString text = toQString(value);
    if (field->text() != text) field->setText(text);
}

}  // namespace

// Creates every control once, including the rows that only some templates use; refresh later shows
// or hides them. Handlers keep a reference to the editor, which therefore has to outlive the
// panel.
CarouselInspectorPanel::CarouselInspectorPanel(CarouselEditorView& editor, QWidget* parent)
    : QScrollArea(parent), editor_(editor) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    column->addWidget(studioLabel(QStringLiteral("디자인"), 12, QFont::Bold, StudioPalette::primaryText(), content));
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    for (std::size_t i = 0; i < std::size(kTemplates); ++i) {
        const CarouselTemplate t = kTemplates[i];
        auto* tile = new QToolButton(content);
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setText(toQString(title(t)));
        tile->setAccessibleName(toQString(title(t)) + QStringLiteral(" 디자인"));
        tile->setIcon(QIcon(templateThumbnail(t, 100, 50)));
        tile->setIconSize(QSize(100, 50));
        tile->setCheckable(true);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tile->setFont(studioFont(11));
        tile->setStyleSheet(QStringLiteral(
            "QToolButton { padding: 8px; border-radius: 6px; border: 1px solid transparent; "
            "background: rgba(230,230,230,0.035); color: rgb(230,230,230); } "
            "QToolButton:checked { background: rgba(255,255,255,0.10); border: 1px solid rgb(122,163,204); }"));
        // clicked comes from the user's press and not from setChecked, so refresh can mark the
        // current template without starting another change.
        connect(tile, &QToolButton::clicked, this, [this, t] {
            editor_.updateSelectedPage(false, [t](CarouselPage& p) { p.applyTemplate(t); });
        });
        // Two tiles to a row: index 3 lands in row 1, column 1, and index 4 starts row 2.
        grid->addWidget(tile, int(i / 2), int(i % 2));
        // Stored under the template's enum value rather than the loop index, because refresh looks
        // tiles up by template.
        tiles_[std::size_t(t)] = tile;
    }
    column->addLayout(grid);
    column->addWidget(rule(content));

    auto lineField = [&](const QString& placeholder, const QString& name, std::string key, QWidget* parent,
                         auto apply) {
        auto* field = new QLineEdit(parent);
        field->setPlaceholderText(placeholder);
        field->setAccessibleName(name);
        // textEdited fires for typing but not for setText, so these fields need no refreshing_
        // check. The function and the text are captured by value, as the handler outlives this
        // constructor call.
        connect(field, &QLineEdit::textEdited, this, [this, apply](const QString& text) {
            const std::string value = text.toStdString();
            editor_.updateSelectedPage(true, [apply, value](CarouselPage& p) { apply(p, value); });
        });
        watchFocus(field, std::move(key));
        return field;
    };
    // The length limit is applied while writing to the card; the field itself accepts longer
    // input. When the stored title differs from what was typed, the next refresh puts the stored
    // one into the field.
    title_ = lineField(QStringLiteral("제목"), QStringLiteral("카드뉴스 제목"), "title", content,
                       [](CarouselPage& p, const std::string& v) { p.title = Text(graphemePrefix(v, kCarouselTitleLimit)); });
    column->addWidget(title_);
    column->addWidget(caption(QStringLiteral("본문"), content));
    body_ = new QPlainTextEdit(content);
    body_->setAccessibleName(QStringLiteral("카드뉴스 본문"));
    body_->setMinimumHeight(95);
    body_->setMaximumHeight(170);
    body_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(0,0,0,0.16); border-radius: 5px; padding: 5px; }"));
    connect(body_, &QPlainTextEdit::textChanged, this, [this] {
        // Unlike textEdited, textChanged also fires for setPlainText. Without this check, showing
        // another card's body would be sent back to the editor as typing.
        if (refreshing_) return;
        const std::string value = body_->toPlainText().toStdString();
        editor_.updateSelectedPage(true, [value](CarouselPage& p) { p.body = Text(graphemePrefix(value, kCarouselBodyLimit)); });
    });
    watchFocus(body_, "body");
    column->addWidget(body_);

    // The two label fields share a container so that refresh can hide them, with their spacing, in
    // one call.
    comparisonRows_ = new QWidget(content);
    auto* comparison = new QVBoxLayout(comparisonRows_);
    comparison->setContentsMargins(0, 0, 0, 0);
    comparison->setSpacing(8);
    left_ = lineField(QStringLiteral("왼쪽 이름"), QStringLiteral("왼쪽 이름"), "leftLabel", comparisonRows_,
                      [](CarouselPage& p, const std::string& v) { p.leftLabel = Text(graphemePrefix(v, kCarouselLabelLimit)); });
    right_ = lineField(QStringLiteral("오른쪽 이름"), QStringLiteral("오른쪽 이름"), "rightLabel", comparisonRows_,
                       [](CarouselPage& p, const std::string& v) { p.rightLabel = Text(graphemePrefix(v, kCarouselLabelLimit)); });
    comparison->addWidget(left_);
    comparison->addWidget(right_);
    column->addWidget(comparisonRows_);

    stepRows_ = new QWidget(content);
    auto* stepColumn = new QVBoxLayout(stepRows_);
    stepColumn->setContentsMargins(0, 0, 0, 0);
    stepColumn->setSpacing(8);
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        // The visible name counts from 1 while the focus key and the card's step index count from
        // 0: the first field reads "1단계" and has the key "step0".
        const QString placeholder = QString::number(i + 1) + QStringLiteral("단계");
        steps_[i] = lineField(placeholder, placeholder, "step" + std::to_string(i), stepRows_,
                              [i](CarouselPage& p, const std::string& v) { p.setStep(i, v); });
        stepColumn->addWidget(steps_[i]);
    }
    column->addWidget(stepRows_);

    auto* colorRow = new QHBoxLayout();
    colorRow->addWidget(studioLabel(QStringLiteral("강조 색"), 12, QFont::Normal, StudioPalette::primaryText(), content));
    colorRow->addStretch(1);
    color_ = new QPushButton(content);
    color_->setAccessibleName(QStringLiteral("강조 색"));
    color_->setFixedSize(44, 24);
    // Push buttons inside a dialog are auto-default unless told otherwise, and Enter in a text
    // field could then press this one and open the colour picker.
    color_->setAutoDefault(false);
    connect(color_, &QPushButton::clicked, this, [this] { chooseColor(); });
    colorRow->addWidget(color_);
    column->addLayout(colorRow);

    photoRows_ = new QWidget(content);
    auto* photoColumn = new QVBoxLayout(photoRows_);
    photoColumn->setContentsMargins(0, 0, 0, 0);
    photoColumn->setSpacing(8);
    photoColumn->addWidget(rule(photoRows_));
    auto* photoHeader = new QHBoxLayout();
    photoHeader->addWidget(studioLabel(QStringLiteral("사진"), 12, QFont::Bold, StudioPalette::primaryText(), photoRows_));
    photoHeader->addStretch(1);
    picksOnly_ = new QCheckBox(QStringLiteral("선택한 사진"), photoRows_);
    picksOnly_->setFont(studioFont(11));
    // The filter belongs to the editor and not to the card, so toggling it makes no carousel
    // change. The refresh is needed to rebuild the photo lists from the newly filtered candidates.
    connect(picksOnly_, &QCheckBox::toggled, this, [this](bool on) {
        editor_.picksOnly = on;
        refresh();
    });
    photoHeader->addWidget(picksOnly_);
    photoColumn->addLayout(photoHeader);
    for (std::size_t slot = 0; slot < photos_.size(); ++slot) {
        auto* row = new QHBoxLayout();
        photoLabels_[slot] = caption(QString(), photoRows_);
        photoLabels_[slot]->setFixedWidth(44);
        row->addWidget(photoLabels_[slot]);
        photos_[slot] = new QComboBox(photoRows_);
        photos_[slot]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // activated reports a choice by the user, not an index set by code, so filling the list in
        // refreshPhotoPicker does not alter the card.
        connect(photos_[slot], &QComboBox::activated, this, [this, slot](int index) { choosePhoto(slot, index); });
        row->addWidget(photos_[slot], 1);
        photoColumn->addLayout(row);
    }
    column->addWidget(photoRows_);
    // Takes up the spare height, so the rows stay together at the top when groups are hidden.
    column->addStretch(1);
    setWidget(content);
    // Has to come last, because refresh touches every control created above.
    refresh();
}

// Registers a field under the key that eventFilter reports for it. A field that skips this call
// gives the editor no focus news.
void CarouselInspectorPanel::watchFocus(QWidget* field, std::string key) {
    field->installEventFilter(this);
    focusKeys_.emplace_back(field, std::move(key));
}

// Gaining focus reports the field's key and losing it reports no key, so moving from title to body
// sends nothing first and then "body".
bool CarouselInspectorPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        for (const auto& [field, key] : focusKeys_)
            if (field == watched) {
                editor_.textFocusChanged(event->type() == QEvent::FocusIn ? std::optional<std::string>(key) : std::nullopt);
                break;
            }
    // The event goes on to the base class, since QScrollArea uses this same filter to follow size
    // changes of its content widget.
    return QScrollArea::eventFilter(watched, event);
}

// Turns channels in the range 0 to 1 into "#RRGGBB". For example 0.43, 0.52 and 0.64 scale to
// 109.65, 132.6 and 163.2, round to 110, 133 and 163, and give "#6E85A3".
std::string CarouselInspectorPanel::accentHexOf(double red, double green, double blue) {
    // Values above 1 count as 1. Negative values and NaN both fail the comparison and become 0, so
    // each channel fits two hex digits.
    auto channel = [](double v) { return v >= 0 ? int(std::lround(std::min(v, 1.0) * 255)) : 0; };
    // Exactly enough for the hash sign, six digits and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", channel(red), channel(green), channel(blue));
    return text;
}

// Each colour of a drag is an interactive change; the drag's gesture ends a moment after the last.
void CarouselInspectorPanel::chooseColor() {
    // The dialog is made at the first press and reused afterwards, so its signal is connected only
    // once.
    if (!colorDialog_) {
        colorDialog_ = new QColorDialog(this);
        colorDialog_->setOption(QColorDialog::ShowAlphaChannel, false);
        // Without OK and Cancel there is no final answer to wait for; colours reach the card
        // through currentColorChanged as they are picked.
        colorDialog_->setOption(QColorDialog::NoButtons, true);
        colorDialog_->setWindowTitle(QStringLiteral("강조 색"));
        connect(colorDialog_, &QColorDialog::currentColorChanged, this, [this](const QColor& picked) {
            if (refreshing_ || !picked.isValid()) return;
            const QColor srgb = picked.toRgb();
            const std::string hex = accentHexOf(srgb.redF(), srgb.greenF(), srgb.blueF());
            editor_.updateSelectedPage(true, [hex](CarouselPage& p) { p.accentHex = Text(hex); });
            // Runs for each colour, so the delay counts from the latest one: with 0.5 seconds,
            // colours arriving 0.3 seconds apart stay in one gesture.
            editor_.restartColorCommit();
        });
    }
    const auto page = editor_.selectedPage();
    const text::Color c = CarouselRenderingWorker::accentColor(page ? std::string_view(page->accentHex) : "#6E84A3");
    // setCurrentColor emits currentColorChanged too, and the flag stops the card's own colour from
    // being written back as an edit.
    refreshing_ = true;
    colorDialog_->setCurrentColor(QColor::fromRgbF(float(c.red), float(c.green), float(c.blue)));
    refreshing_ = false;
    colorDialog_->show();
    colorDialog_->raise();
}

void CarouselInspectorPanel::choosePhoto(std::size_t slot, int index) {
    const QVariant data = photos_[slot]->itemData(index);
    // The "없음" entry carries no data, which yields an empty id and so clears the slot. Other
    // entries carry their photo's id, so the choice does not depend on list positions matching the
    // candidates.
    const std::optional<Uuid> id = data.isValid() ? Uuid::parse(data.toString().toStdString()) : std::nullopt;
    editor_.updateSelectedPage(false, [slot, id](CarouselPage& p) { p.setPhoto(slot, id); });
}

// The slot's choices: "없음", the candidates, and the photo the slot holds even when the filter
// or its kind would hide it.
void CarouselInspectorPanel::refreshPhotoPicker(std::size_t slot, const CarouselPage& page) {
    QComboBox* picker = photos_[slot];
    std::vector<MediaAsset> choices = editor_.photoCandidates();
    const std::optional<Uuid> held = slot < page.photoAssetIDs.size() ? std::optional(page.photoAssetIDs[slot]) : std::nullopt;
    if (held && std::none_of(choices.begin(), choices.end(), [&](const MediaAsset& a) { return a.id == *held; }))
        for (const MediaAsset& a : editor_.store().project->assets)
            if (a.id == *held) {
                choices.push_back(a);
                break;
            }
    QSignalBlocker block(picker);
    picker->clear();
    picker->addItem(QStringLiteral("없음"));
    for (const MediaAsset& a : choices) picker->addItem(toQString(a.name), toQString(a.id.toString()));
    // findData returns -1 when the held photo is not in the list, even after the search of the
    // project's assets; the maximum turns that into 0, the "없음" entry.
    picker->setCurrentIndex(held ? std::max(0, picker->findData(toQString(held->toString()))) : 0);
    // The card's photo list has no empty places, so a second photo can be chosen only once there
    // is a first.
    picker->setEnabled(slot == 0 || !page.photoAssetIDs.empty());
}

// Copies the selected card into the controls, or neutral values when there is none. The flag is
// lowered only at the end, so an early return added in between would leave body typing and colour
// picks ignored.
void CarouselInspectorPanel::refresh() {
    refreshing_ = true;
    const auto page = editor_.selectedPage();
    for (CarouselTemplate t : kTemplates) tiles_[std::size_t(t)]->setChecked(page && page->templateKind == t);
    showText(title_, page ? std::string(page->title) : std::string());
    // setPlainText resets the cursor and the field's own undo history, so it runs only when the
    // text really differs.
    if (const QString body = page ? toQString(page->body) : QString(); body_->toPlainText() != body) body_->setPlainText(body);
    const CarouselTemplate t = page ? page->templateKind : CarouselTemplate::glassCover;
    comparisonRows_->setVisible(page && t == CarouselTemplate::comparison);
    stepRows_->setVisible(page && t == CarouselTemplate::steps);
    if (page) {
        showText(left_, page->leftLabel);
        showText(right_, page->rightLabel);
        // A card may hold fewer steps than there are fields; the remaining fields are emptied so
        // that no text of a previous card stays behind.
        for (std::size_t i = 0; i < steps_.size(); ++i) showText(steps_[i], i < page->steps.size() ? std::string(page->steps[i]) : std::string());
    }
    const text::Color accent = CarouselRenderingWorker::accentColor(page ? std::string_view(page->accentHex) : "#6E84A3");
    color_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid rgba(255,255,255,0.3); border-radius: 4px; }")
                              .arg(QColor::fromRgbF(float(accent.red), float(accent.green), float(accent.blue)).name()));
    // Without a card the count is 0, which hides the photo group and also keeps the loop below
    // from dereferencing an empty page.
    const std::size_t slots = page ? photoSlots(t) : 0;
    photoRows_->setVisible(slots > 0);
    for (std::size_t slot = 0; slot < photos_.size(); ++slot) {
        const bool shown = slot < slots;
        photoLabels_[slot]->setVisible(shown);
        photos_[slot]->setVisible(shown);
        if (!shown) continue;
        // A single slot is labelled simply as the photo; with two, slot 0 is the left one and slot
        // 1 the right.
        photoLabels_[slot]->setText(slots == 1 ? QStringLiteral("사진") : slot == 0 ? QStringLiteral("왼쪽") : QStringLiteral("오른쪽"));
        refreshPhotoPicker(slot, *page);
    }
    refreshing_ = false;
}

}  // namespace kavri
