/*
 * Lets the user choose the project's video signal and photo preview profile, and reports what is
 * known about the monitor the dialog is on. A choice is written to the store, and the store's
 * project signal brings it back through refreshProject(), so the pickers also follow changes made
 * elsewhere. Monitor data takes its own path: readScreen() reads it, a queued call hands it to
 * receive(), and refreshDisplay() rebuilds the rows if it differs. The two paths meet in
 * displayRows(), where one row depends on both the monitor and the chosen signal.
 */
#include "ColorManagementView.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

#include "Views/Media/SourceSignalInfoView.hpp"
#include "Model/SchemaVersion.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Shared by the pickers and the value rows, so that their second columns line up.
constexpr int kLabelWidth = 116;

QLabel* secondaryLabel(const QString& text, QWidget* parent, double points = 13.5, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text, parent);
    label->setFont(studioFont(points, weight));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, StudioPalette::secondaryText());
    label->setPalette(colours);
    return label;
}

// A row of the monitor and detail sections: label, then a selectable value.
QWidget* valueRow(const QString& label, const QString& value, const QString& toolTip, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QLabel* name = secondaryLabel(label, row);
    name->setFixedWidth(kLabelWidth);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* text = new QLabel(value, row);
    text->setTextFormat(Qt::PlainText);  // display and profile names come from the system
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    text->setFont(studioFont(13.5));
    text->setToolTip(toolTip);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

QLabel* sectionHeading(const QString& text, QWidget* parent) { return secondaryLabel(text, parent, 12.5, QFont::DemiBold); }

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    fillBackground(*line, StudioPalette::white(0.1));
    return line;
}

// Applies one change to a copy of the project and publishes the copy as a single edit. The change
// starts from the effective settings, so the fields it does not touch keep the values in force.
void commitColorSettings(StudioStore& store, const std::function<void(ProjectColorSettings&)>& change) {
    StudioProject edited = *store.project;
    ProjectColorSettings settings = effectiveColorSettings(edited.colorSettings);
    change(settings);
    edited.colorSettings = settings;
    // Choosing the value already set ends here, without a history entry or a preview request. The
    // test must come before the modified date is set, which would make the two projects differ.
    if (edited == *store.project) return;
    // The version only rises: a project at 5 that needs 3 stays at 5, and one at 3 that needs 5
    // becomes 5.
    edited.schemaVersion = std::max(edited.schemaVersion, requiredSchemaVersion(edited));
    edited.modified = Date::now();
    // Has to run before the assignment below, while the store still holds the project as it was.
    // During an ongoing edit no separate entry is committed.
    if (!store.editing) store.commitHistory();
    store.project = std::move(edited);
    store.reconcileSelection();
    // The modified date was already set above, hence touchModified is false.
    store.commitDocumentChange({.touchModified = false, .requestPreview = true});
}

// A headroom of 1 means no brightness beyond SDR white, so only a finite value above 1 counts. NaN
// and infinity count as not capable.
bool isHDRCapable(const DisplayColorStatus& status) {
    return std::isfinite(status.potentialHeadroom) && status.potentialHeadroom > 1;
}

}  // namespace

void ColorManagementView::setVideoColorMode(StudioStore& store, VideoColorMode mode) {
    commitColorSettings(store, [mode](ProjectColorSettings& s) { s.videoColorMode = mode; });
}

void ColorManagementView::setImagePreviewProfile(StudioStore& store, ImagePreviewProfile profile) {
    commitColorSettings(store, [profile](ProjectColorSettings& s) { s.imagePreviewProfile = profile; });
}

// Two decimals, so 1.5 reads "1.50"; NaN and infinity read "확인 불가".
QString ColorManagementView::formatHeadroom(double value) {
    if (!std::isfinite(value)) return QStringLiteral("확인 불가");
    return QString::number(value, 'f', 2);
}

ColorManagementView::ColorManagementView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QDialog(parent), store_(std::move(store)) {
    setWindowTitle(QStringLiteral("색관리"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(kSize);
    setFont(studioFont(13.5));
    fillBackground(*this, StudioPalette::background());

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("색관리"), this);
    heading->setFont(studioFont(16, QFont::DemiBold));
    header->addWidget(heading);
    header->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("완료"), this);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    stack->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; the scroll area takes ownership in setWidget() below.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(18);

    auto* project = new QVBoxLayout;
    project->setSpacing(9);
    project->addWidget(sectionHeading(QStringLiteral("프로젝트"), content));
    // Each call appends its row to the project section at once, so the order of the calls is the
    // order on screen. The lambda captures locals by reference and must not outlive the
    // constructor.
    auto picker = [&](const QString& label, const QString& toolTip) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        QLabel* name = secondaryLabel(label, content);
        name->setFixedWidth(kLabelWidth);
        row->addWidget(name);
        auto* box = new QComboBox(content);
        box->setAccessibleName(label);
        box->setToolTip(toolTip);
        row->addWidget(box);
        row->addStretch(1);
        project->addLayout(row);
        return box;
    };
    video_ = picker(QStringLiteral("영상 신호"), QStringLiteral("HDR 출력: HEVC 10-bit"));
    // The enum's number travels as item data. The handlers and refreshProject() go by that data
    // and not by the index, so the items can be reordered freely.
    for (auto [mode, raw] : kVideoColorModeRawValues) video_->addItem(toQString(title(mode)), static_cast<int>(mode));
    // The source files' own signal tags, beside the output signal, where the project has a timeline.
    sourceSignalRow_ = new QWidget(content);
    auto* sourceSignal = new QHBoxLayout(sourceSignalRow_);
    sourceSignal->setContentsMargins(0, 0, 0, 0);
    sourceSignal->setSpacing(0);
    // Label width plus row spacing, 116 + 12 = 128 pixels, puts the button under the pickers.
    sourceSignal->addSpacing(kLabelWidth + 12);
    sourceSignalButton_ = new SourceSignalInfoButton(store_, sourceSignalRow_);
    sourceSignal->addWidget(sourceSignalButton_);
    sourceSignal->addStretch(1);
    project->addWidget(sourceSignalRow_);
    photo_ = picker(QStringLiteral("사진 미리보기"), QStringLiteral("SDR 미리보기 · 사진 스코프는 Rec.709"));
    for (auto [profile, raw] : kImagePreviewProfileRawValues)
        photo_->addItem(toQString(title(profile)), static_cast<int>(profile));
    column->addLayout(project);
    column->addWidget(divider(content));

    auto* monitor = new QVBoxLayout;
    monitor->setSpacing(9);
    monitor->addWidget(sectionHeading(QStringLiteral("현재 창의 모니터"), content));
    // The monitor rows get a widget of their own, so that refreshDisplay() can empty the layout
    // without touching the headings and use this widget as the parent of new rows.
    auto* monitorBox = new QWidget(content);
    monitorRows_ = new QVBoxLayout(monitorBox);
    monitorRows_->setContentsMargins(0, 0, 0, 0);
    monitorRows_->setSpacing(9);
    monitor->addWidget(monitorBox);
    column->addLayout(monitor);
    column->addWidget(divider(content));

    detailsToggle_ = new QToolButton(content);
    detailsToggle_->setText(QStringLiteral("색관리 상세"));
    detailsToggle_->setCheckable(true);
    detailsToggle_->setChecked(false);
    detailsToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    detailsToggle_->setArrowType(Qt::RightArrow);
    detailsToggle_->setAutoRaise(true);
    column->addWidget(detailsToggle_);
    details_ = new QWidget(content);
    auto* detailRows = new QVBoxLayout(details_);
    detailRows->setContentsMargins(0, 8, 0, 0);
    detailRows->setSpacing(9);
    detailRows->addWidget(valueRow(QStringLiteral("사진 작업 공간"), QStringLiteral("Extended Linear Display P3 · 16-bit float"),
                                   QStringLiteral("화면 미리보기는 8-bit SDR · 출력 비트 심도 별도 지정"), details_));
    detailRows->addWidget(valueRow(QStringLiteral("화면 색변환"), QStringLiteral("데스크톱 색관리 · 모니터 ICC (colord · X11)"),
                                   {}, details_));
    detailRows->addWidget(valueRow(QStringLiteral("사진 출력 ICC"), QStringLiteral("내보내기의 sRGB · Display P3 · Adobe RGB"),
                                   {}, details_));
    // The toggled handler is connected further down and does not run for the initial state, so the
    // section is hidden by hand to match the unchecked button.
    details_->setVisible(false);
    column->addWidget(details_);
    column->addStretch(1);
    connect(detailsToggle_, &QToolButton::toggled, this, [this](bool open) {
        details_->setVisible(open);
        detailsToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });

    scroll->setWidget(content);
    stack->addWidget(scroll, 1);

    // QComboBox::activated fires only for a choice by the user. The setCurrentIndex() calls in
    // refreshProject() therefore do not write back to the store, which currentIndexChanged would
    // cause.
    connect(video_, &QComboBox::activated, this, [this](int index) {
        setVideoColorMode(*store_, static_cast<VideoColorMode>(video_->itemData(index).toInt()));
    });
    connect(photo_, &QComboBox::activated, this, [this](int index) {
        setImagePreviewProfile(*store_, static_cast<ImagePreviewProfile>(photo_->itemData(index).toInt()));
    });
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { refreshProject(); }));
    refreshProject();
    refreshDisplay();
    // Plugging or unplugging a monitor can change what the window is shown on, so the status is
    // read again.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] { readScreen(); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { readScreen(); });
}

// The project subscription captures this, so it is dropped before the rest of the dialog goes.
ColorManagementView::~ColorManagementView() { connections_.clear(); }

void ColorManagementView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done on showing and not in the constructor, because the native window that knows the screen
    // may not exist before then.
    watchWindow();
    readScreen();
}

void ColorManagementView::watchWindow() {
    // A dialog can be shown many times; the flag keeps it to one connection, as a second would
    // read the screen twice per move. Without a native window nothing is marked, so a later
    // showing tries again.
    if (watching_ || !windowHandle()) return;
    watching_ = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this] { readScreen(); });
}

// The status arrives on a later turn of the event loop, as a screen notification would bring it.
void ColorManagementView::readScreen() {
    QScreen* screen = windowHandle() ? windowHandle()->screen() : nullptr;
    std::optional<DisplayColorStatus> status = DisplayColorStatus::read(screen);
    // The queued call may run after the dialog has closed, so it checks that the view still exists
    // before using it.
    QPointer<ColorManagementView> self(this);
    QMetaObject::invokeMethod(this, [self, status] {
        if (self) self->receive(status);
    }, Qt::QueuedConnection);
}

void ColorManagementView::receive(const std::optional<DisplayColorStatus>& status) {
    // An unchanged status leaves the rows alone; a rebuild would replace the labels and lose any
    // text the user has selected in them.
    if (status == display_) return;
    display_ = status;
    refreshDisplay();
}

void ColorManagementView::refreshProject() {
    ProjectColorSettings settings = effectiveColorSettings(store_->project->colorSettings);
    // findData() gives −1 for a mode that is not in the list, which leaves the picker without a
    // selection.
    video_->setCurrentIndex(video_->findData(static_cast<int>(settings.videoColorMode)));
    photo_->setCurrentIndex(photo_->findData(static_cast<int>(settings.imagePreviewProfile)));
    // A workspace without a timeline has no use for the source comparison, so its whole row goes,
    // indent included.
    sourceSignalRow_->setVisible(usesTimeline(store_->project->workspace));
    refreshDisplay();  // the HDR brightness row follows the video signal
}

// Builds the rows as text only, without touching widgets: one placeholder until a status has
// arrived, then seven rows, and an eighth if an HDR signal meets a monitor that cannot show it.
std::vector<std::pair<QString, QString>> ColorManagementView::displayRows() const {
    if (!display_) return {{QString(), QStringLiteral("디스플레이 확인 중")}};
    const DisplayColorStatus& d = *display_;
    std::vector<std::pair<QString, QString>> rows{
        {QStringLiteral("디스플레이"), toQString(d.displayName)},
        {QStringLiteral("시스템 프로파일"), toQString(d.profileName)},
        {QStringLiteral("ICC 프로파일"), d.hasICCProfile ? QStringLiteral("적용 중") : QStringLiteral("확인 안 됨")},
        {QStringLiteral("Display P3 색역"), d.supportsP3 ? QStringLiteral("지원") : QStringLiteral("지원 확인 안 됨")},
        {QStringLiteral("HDR 표시 지원"), isHDRCapable(d) ? QStringLiteral("EDR 지원 가능") : QStringLiteral("SDR 디스플레이")},
        {QStringLiteral("현재 / 최대 EDR"), formatHeadroom(d.currentHeadroom) + QStringLiteral(" / ") + formatHeadroom(d.potentialHeadroom)},
        {QStringLiteral("레퍼런스 EDR"), d.referenceHeadroom > 0 ? formatHeadroom(d.referenceHeadroom)
                                         : QStringLiteral("시스템에서 제공하지 않음")},
    };
    // Read from the store at each call, which is why refreshProject() ends by refreshing the
    // display rows.
    VideoColorMode mode = effectiveColorSettings(store_->project->colorSettings).videoColorMode;
    if (!isHDRCapable(d) && isHDR(mode)) rows.emplace_back(QStringLiteral("HDR 밝기"), QStringLiteral("표시 미지원"));
    return rows;
}

void ColorManagementView::refreshDisplay() {
    // takeAt() hands over the layout item but not its widget, so both are disposed of separately.
    // The widget goes through deleteLater(), which lets pending events for it finish first.
    while (QLayoutItem* item = monitorRows_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    QWidget* box = monitorRows_->parentWidget();
    if (!display_) {
        monitorRows_->addWidget(secondaryLabel(QStringLiteral("디스플레이 확인 중"), box));
        return;
    }
    // Tooltips are found by comparing the label text, so a label changed in displayRows() must be
    // changed here as well or its tooltip disappears.
    for (const auto& [label, value] : displayRows()) {
        QString toolTip;
        if (label == QStringLiteral("현재 / 최대 EDR")) toolTip = QStringLiteral("SDR 흰색=1 · Linux 데스크톱은 EDR 범위를 알리지 않습니다");
        if (label == QStringLiteral("HDR 밝기")) toolTip = QStringLiteral("SDR 화면 변환 · 출력 HDR 신호는 유지");
        if (label == QStringLiteral("시스템 프로파일") && !display_->hasICCProfile)
            toolTip = QStringLiteral("colord나 X11이 이 화면의 ICC 프로파일을 알리지 않아 sRGB로 가정합니다");
        monitorRows_->addWidget(valueRow(label, value, toolTip, box));
    }
}

}  // namespace kavri
