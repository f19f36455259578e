/*
 * Shows a video file's signal tags beside the project's output signal, and provides the button
 * that opens this comparison. The view asks its model to load the asset and redraws whenever the
 * model's info or error changes, so a single rebuild() draws the result, the failure and the
 * waiting state. Tags become text through the static label functions, which keep an absent tag
 * distinct from a known one. The button picks the asset from the store, and owns the popup because
 * that has no Qt parent.
 */
#include "SourceSignalInfoView.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

QLabel* plainLabel(const QString& text, double points, const QColor& colour, QWidget* parent,
                   QFont::Weight weight = QFont::Normal) {
    QLabel* label = studioLabel(text, points, weight, colour, parent);
    label->setTextFormat(Qt::PlainText);  // tags and names come from files
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Applies one field reader to each format descriptor of the file and joins the results, so two
// descriptors tagged Rec.709 and Rec.2020 share one cell as "Rec.709 / Rec.2020".
template <class Field>
QString sourceCell(const SourceSignalInfo& info, Field field) {
    std::vector<QString> labels;
    for (const SourceSignalDescriptor& d : info.formats) labels.push_back(field(d));
    return SourceSignalInfoView::joinedLabels(labels);
}

}  // namespace

// Tags are matched exactly: "ITU_R_709_2" becomes "Rec.709", while a tag that is not in the table
// is shown as the file spells it, so nothing stated is hidden.
QString SourceSignalInfoView::signalLabel(const std::optional<std::string>& tag) {
    if (!tag) return QStringLiteral("미지정");
    static const std::pair<const char*, const char*> table[] = {
        {"ITU_R_709_2", "Rec.709"},       {"ITU_R_2020", "Rec.2020"}, {"SMPTE_ST_2084_PQ", "PQ · ST 2084"},
        {"ITU_R_2100_HLG", "HLG · Rec.2100"}, {"P3_D65", "P3 D65"},   {"Linear", "Linear"},
        {"IEC_sRGB", "sRGB"}};
    for (const auto& [raw, label] : table)
        if (*tag == raw) return QString::fromUtf8(label);
    return toQString(*tag);
}

// Three states matter here: an absent flag is not the same as false, which means video range.
QString SourceSignalInfoView::rangeLabel(const std::optional<bool>& fullRange) {
    if (!fullRange) return QStringLiteral("미지정");
    return *fullRange ? QStringLiteral("Full range") : QStringLiteral("Video range");
}

QString SourceSignalInfoView::bitsLabel(const std::optional<int>& bits) {
    return bits ? QString::number(*bits) + QStringLiteral("-bit") : QStringLiteral("미지정");
}

// Keeps the order of first appearance: "Rec.709", "Rec.709", "미지정" gives "Rec.709 / 미지정". An empty
// list gives an empty string.
QString SourceSignalInfoView::joinedLabels(const std::vector<QString>& labels) {
    QStringList kept;
    for (const QString& label : labels)
        if (!kept.contains(label)) kept << label;
    return kept.join(QStringLiteral(" / "));
}

SourceSignalInfoView::SourceSignalInfoView(const MediaAsset& asset, VideoColorMode outputMode, QWidget* parent,
                                           SourceSignalInfoReader& reader)
    : QFrame(parent), asset_(asset), outputMode_(outputMode), model_(reader) {
    fillBackground(*this, StudioPalette::surface());
    setFixedWidth(510);
    setToolTip(QStringLiteral("원본 열은 파일 형식 정보에 있는 태그만 표시합니다. 미지정은 추정하지 않습니다."));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    column->addWidget(plainLabel(QStringLiteral("원본 신호"), 15.5, StudioPalette::primaryText(), this, QFont::DemiBold));
    QLabel* name = plainLabel(toQString(asset.name), 12.5, StudioPalette::secondaryText(), this);
    name->setWordWrap(true);
    column->addWidget(name);
    body_ = new QWidget(this);
    column->addWidget(body_);
    // Both signals lead to a full redraw, since rebuild() reads the model's present values and
    // needs no argument.
    const auto redraw = [this](const auto&) { rebuild(); };
    connections_.push_back(model_.info.subscribe(redraw));
    connections_.push_back(model_.error.subscribe(redraw));
    // Loading starts after the subscriptions so that a result is not missed, and the rebuild that
    // follows draws whatever state the model is in by then.
    model_.load(asset);
    rebuild();
}

// The connections go first, so that resetting the model cannot call rebuild() on a view that is
// being destroyed.
SourceSignalInfoView::~SourceSignalInfoView() {
    connections_.clear();
    model_.reset();
}

void SourceSignalInfoView::rebuild() {
    // The old layout must go before a new one is made, because a widget accepts only one. Deleting
    // it leaves the labels alive; they are children of body_ and are deleted next.
    delete body_->layout();
    // A copy of the list, since each deleted child removes itself from the parent's own list.
    const QObjectList children = body_->children();
    qDeleteAll(children);
    // These pointers do not own their labels, which have just been deleted. Clearing them lets the
    // text accessors return empty strings in the waiting and error states.
    cells_.clear();
    codecs_ = tracks_ = error_ = nullptr;
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // Info takes precedence over an error, and the waiting mark appears only when the model has
    // neither.
    if (const std::optional<SourceSignalInfo>& info = *model_.info) {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(10);
        const SourceSignalDescriptor project = SourceSignalDescriptor::project(outputMode_);
        // Row 0 is the header, which cell() and the styling below rely on. The range and bit depth
        // of the project column are fixed texts and do not come from the project descriptor.
        std::vector<std::array<QString, 3>> rows{
            {QString(), QStringLiteral("원본"), QStringLiteral("프로젝트 신호")},
            {QStringLiteral("색역"), sourceCell(*info, [](const auto& d) { return signalLabel(d.primaries); }),
             signalLabel(project.primaries)},
            {QStringLiteral("전달함수"), sourceCell(*info, [](const auto& d) { return signalLabel(d.transfer); }),
             signalLabel(project.transfer)},
            {QStringLiteral("YCbCr 행렬"), sourceCell(*info, [](const auto& d) { return signalLabel(d.matrix); }),
             signalLabel(project.matrix)},
            {QStringLiteral("신호 범위"), sourceCell(*info, [](const auto& d) { return rangeLabel(d.fullRange); }),
             QStringLiteral("Video range")},
            {QStringLiteral("채널 비트"), sourceCell(*info, [](const auto& d) { return bitsLabel(d.bitsPerComponent); }),
             QStringLiteral("10-bit")},
        };
        // The log row exists only if at least one descriptor has such a tag, so the grid has six
        // or seven rows counting the header. Descriptors without the tag then add "미지정" to the
        // cell.
        if (std::any_of(info->formats.begin(), info->formats.end(), [](const auto& d) { return d.logTransfer.has_value(); }))
            rows.push_back({QStringLiteral("Log 전달"),
                            sourceCell(*info, [](const auto& d) { return signalLabel(d.logTransfer); }),
                            QStringLiteral("—")});
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::vector<QLabel*> line;
            for (int c = 0; c < 3; ++c) {
                const bool header = r == 0;
                QLabel* label = plainLabel(rows[r][c], 12.5, c == 0 ? StudioPalette::secondaryText() : StudioPalette::primaryText(),
                                           body_, header ? QFont::Medium : QFont::Normal);
                label->setWordWrap(true);
                // The columns and gaps take 82 + 166 + 166 + 2 × 14 = 442 pixels, within the 510 −
                // 2 × 18 = 474 that the margins leave. Longer texts wrap and grow downwards.
                label->setFixedWidth(c == 0 ? 82 : 166);
                if (header && c == 2)
                    label->setToolTip(QStringLiteral("합성기의 실제 출력 신호입니다. 내보내기 코덱과 비트 깊이는 내보내기 설정에서 결정됩니다."));
                grid->addWidget(label, static_cast<int>(r), c, Qt::AlignLeft | Qt::AlignTop);
                line.push_back(label);
            }
            cells_.push_back(line);
        }
        column->addLayout(grid);
        auto* footer = new QHBoxLayout;
        std::vector<QString> codecs;
        for (const SourceSignalDescriptor& d : info->formats) codecs.push_back(toQString(d.codec));
        codecs_ = plainLabel(joinedLabels(codecs), 11, StudioPalette::secondaryText(), body_);
        tracks_ = plainLabel(QStringLiteral("영상 트랙 1 / %1").arg(static_cast<long long>(info->videoTrackCount)), 11,
                             StudioPalette::secondaryText(), body_);
        codecs_->setToolTip(QStringLiteral("편집에 사용하는 첫 번째 영상 트랙의 형식 정보입니다."));
        footer->addWidget(codecs_);
        footer->addStretch(1);
        footer->addWidget(tracks_);
        column->addLayout(footer);
    } else if (const std::optional<std::string>& message = *model_.error) {
        error_ = plainLabel(toQString(*message), 12.5, QColor(255, 149, 0), body_);
        error_->setWordWrap(true);
        column->addWidget(error_);
    } else {
        QLabel* waiting = plainLabel(QStringLiteral("…"), 20, StudioPalette::secondaryText(), body_);
        // The visible text is only an ellipsis, so assistive tools get a name that says what is
        // going on.
        waiting->setAccessibleName(QStringLiteral("원본 신호 읽는 중"));
        waiting->setAlignment(Qt::AlignCenter);
        waiting->setMinimumHeight(100);
        column->addWidget(waiting);
    }
    // The three states differ in height, and as a popup this view has no outer layout to resize
    // it.
    adjustSize();
}

QString SourceSignalInfoView::cell(int row, int column) const {
    if (row < 0 || row >= rowCount()) return {};
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]->text();
}

int SourceSignalInfoView::rowCount() const { return static_cast<int>(cells_.size()); }
QString SourceSignalInfoView::footerCodecs() const { return codecs_ ? codecs_->text() : QString(); }
QString SourceSignalInfoView::footerTracks() const { return tracks_ ? tracks_->text() : QString(); }

// The button.

SourceSignalInfoButton::SourceSignalInfoButton(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QPushButton(QStringLiteral("원본 신호…"), parent), store_(std::move(store)) {
    setToolTip(QStringLiteral("선택한 영상의 원본 태그와 프로젝트 신호를 비교"));
    connect(this, &QPushButton::clicked, this, [this] { present(); });
    const auto update = [this](const auto&) { refresh(); };
    connections_.push_back(store_->project.subscribe(update));
    connections_.push_back(store_->selectedAsset.subscribe(update));
    refresh();
}

// The popup was created without a parent, so Qt's parent ownership does not delete it.
SourceSignalInfoButton::~SourceSignalInfoButton() {
    connections_.clear();
    delete popover_;
}

void SourceSignalInfoButton::refresh() { setEnabled(selectedVideoAsset().has_value()); }

// The selected timeline clip wins over the library's selection. A clip whose asset is absent or is
// not a video does not end the search: the library's selection is tried next, and if that is not a
// video either, the result is empty.
std::optional<MediaAsset> SourceSignalInfoButton::selectedVideoAsset() const {
    const StudioProject& project = *store_->project;
    if (const TimelineClip* clip = store_->selectedTimelineClip())
        if (const MediaAsset* asset = project.asset(clip->assetID); asset && asset->kind == MediaKind::video) return *asset;
    for (const MediaAsset& asset : project.assets)
        if (*store_->selectedAsset == asset.id) {
            if (asset.kind == MediaKind::video) return asset;
            break;
        }
    return std::nullopt;
}

void SourceSignalInfoButton::present() {
    // Dismissing a popup only hides it, so the previous one may still exist. The pointer is
    // cleared at once because the return below would otherwise leave it dangling.
    delete popover_;
    popover_ = nullptr;
    const std::optional<MediaAsset> asset = selectedVideoAsset();
    if (!asset) return;
    const VideoColorMode mode = effectiveColorSettings(store_->project->colorSettings).videoColorMode;
    // The view gets the asset and colour mode as they are now; a later change of either shows up
    // at the next opening.
    popover_ = new SourceSignalInfoView(*asset, mode, nullptr);
    popover_->setWindowFlags(Qt::Popup);
    // Four pixels below the button: with a height of 28, the popup's top is 32 pixels under the
    // button's top edge.
    popover_->move(mapToGlobal(QPoint(0, height() + 4)));
    popover_->show();
}

}  // namespace kavri
