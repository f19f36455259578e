/*
 * Lets the user set up a multicam edit: pick up to four angles and one fixed audio, type ranges
 * and offsets, prepare or sync, scrub and cut, then apply the result to chosen tracks. The widgets
 * hold no state of their own: a user action writes to or calls the shared MulticamController,
 * whose change signals lead back to refresh, which reads the controller again. Cursor and playing
 * changes take the shorter path through refreshTransport. The angle rows are rebuilt only when the
 * set or order of assets changes, so other updates leave their fields in place, with focus and
 * half-typed text intact.
 */
#include "MulticamPanel.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

#include "MulticamPreviewStageView.hpp"
#include "Platform/Interface/ContinuousSlider.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/MulticamController.hpp"
#include "Store/SourceMonitorController.hpp"

namespace kavri {

namespace {

// Upper limit, in seconds, of the range shown for an asset that has no stored range; see
// shownRange.
constexpr double kDefaultOut = 1800;
const QColor kWarning = QColor::fromRgbF(1.0f, 0.58f, 0.0f);

QLabel* secondary(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(studioFont(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StudioPalette::secondaryText());
    label->setPalette(palette);
    return label;
}

// A number field: shows three fraction digits, hands a typed finite number to `commit` when
// editing ends (Return, or the focus leaving), and shows the bound value again.
QLineEdit* numberField(int width, const QString& accessibleName, std::function<void(double)> commit, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setFixedWidth(width);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setPlaceholderText(QStringLiteral("초"));
    field->setAccessibleName(accessibleName);
    field->setFont(studioFont(12));
    // editingFinished also fires when focus leaves an untouched field. The modified check matters
    // because the text is rounded to three digits: without it, tabbing through a field holding
    // 1.23456 would write 1.235 back.
    QObject::connect(field, &QLineEdit::editingFinished, field, [field, commit = std::move(commit)] {
        if (!field->isModified()) return;
        // Cleared before the commit, because showNumber leaves a focused, modified field alone;
        // with the flag down, a refresh caused by the commit can replace the typed text with the
        // stored value.
        field->setModified(false);
        bool ok = false;
        const QString typed = field->text().trimmed();
        // The user's locale is tried first, since numberText writes in it: with a decimal comma,
        // "1,5" reads as 1.5. The C locale then gets a chance at text the first one refused.
        double number = QLocale().toDouble(typed, &ok);
        if (!ok) number = QLocale::c().toDouble(typed, &ok);
        // Text such as "nan" can parse successfully, so the finite check is separate from ok.
        if (ok && std::isfinite(number)) commit(number);
    });
    return field;
}

// Writes a bound value into a field without disturbing the user: a focused field with unsaved
// typing is skipped, and equal text is not set again, which would move the text cursor. A null
// field is accepted, as the audio range fields are null while their row is absent.
void showNumber(QLineEdit* field, double value) {
    if (!field || (field->hasFocus() && field->isModified())) return;
    const QString text = MulticamPanel::numberText(value);
    if (field->text() != text) field->setText(text);
    field->setModified(false);
}

// The stored range, or a default for display: an asset of 2400 s shows 0 to 1800, one of 600 s
// shows 0 to 600. The default is not written to the controller here; it is stored only once the
// user edits one of its bounds.
SourceMediaRange shownRange(const MulticamController& controller, const MediaAsset& asset) {
    const auto stored = controller.ranges->find(asset.id);
    if (stored != controller.ranges->end()) return stored->second;
    return {0, std::min(asset.duration, kDefaultOut)};
}

// Returns a pointer into the given vector, or null when the id is absent. The caller has to keep
// that vector alive while using the result, which is why callers hold the asset lists in named
// locals.
const MediaAsset* findAsset(const std::vector<MediaAsset>& assets, const Uuid& id) {
    for (const MediaAsset& asset : assets)
        if (asset.id == id) return &asset;
    return nullptr;
}

}  // namespace

// Formats in the user's locale, the same one numberField parses with first, so a shown number can
// be edited and read back.
QString MulticamPanel::numberText(double value) { return QLocale().toString(value, 'f', 3); }

// Creates the fixed widgets once, then subscribes to the controller, then runs refresh. The order
// matters: refresh touches nearly all of these widgets, so they have to exist before a controller
// change can reach it.
MulticamPanel::MulticamPanel(std::shared_ptr<MulticamController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
    fillBackground(*this, StudioPalette::surface());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, StudioPalette::primaryText());
    setPalette(palette);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(10);
    MulticamController& c = *controller_;

    // Header.
    header_ = new QWidget(this);
    auto* header = new QHBoxLayout(header_);
    header->setContentsMargins(0, 0, 0, 0);
    angleMenu_ = new QToolButton(header_);
    angleMenu_->setPopupMode(QToolButton::InstantPopup);
    // Room for the menu arrow after the title.
    angleMenu_->setStyleSheet(QStringLiteral("QToolButton { padding-right: 16px; }"));
    angleMenu_->setMenu(new QMenu(angleMenu_));
    // Filling the menu as it opens keeps the candidates current without a subscription to the
    // asset list.
    connect(angleMenu_->menu(), &QMenu::aboutToShow, this, [this] { fillAngleMenu(); });
    header->addWidget(angleMenu_);
    header->addWidget(new QLabel(QStringLiteral("고정 오디오"), header_));
    audioPicker_ = new QComboBox(header_);
    // activated reports only a choice made by the user, not setCurrentIndex, so refresh can set
    // the selection without coming back here. The same holds for the two track pickers.
    connect(audioPicker_, &QComboBox::activated, this, [this](int index) {
        const QString id = audioPicker_->itemData(index).toString();
        // The "선택" entry carries an empty string and clears the fixed audio; the others carry
        // their asset id as text.
        controller_->audioID = id.isEmpty() ? std::nullopt : Uuid::parse(id.toStdString());
        // Offsets are measured against the fixed audio, so those for the previous one mean nothing
        // after a switch.
        controller_->offsets = std::map<Uuid, double>{};
        controller_->invalidate();
    });
    header->addWidget(audioPicker_);
    header->addStretch(1);
    syncButton_ = new QPushButton(QStringLiteral("소리로 동기화"), header_);
    syncButton_->setToolTip(QStringLiteral("최대 30분·±120초. 독립된 두 구간이 일치하지 않으면 수동 오프셋을 유지합니다."));
    connect(syncButton_, &QPushButton::clicked, this, [this] { controller_->prepare(true); });
    header->addWidget(syncButton_);
    prepareButton_ = new QPushButton(QStringLiteral("미리보기"), header_);
    connect(prepareButton_, &QPushButton::clicked, this, [this] { controller_->prepare(false); });
    header->addWidget(prepareButton_);
    column_->addWidget(header_);

    // Angle list, and the fixed audio's range row after it when needed.
    angleList_ = new QWidget(this);
    angleColumn_ = new QVBoxLayout(angleList_);
    angleColumn_->setContentsMargins(0, 0, 0, 0);
    angleColumn_->setSpacing(5);
    column_->addWidget(angleList_);

    stage_ = new MulticamPreviewStageView(controller_, this);
    column_->addWidget(stage_, 1);

    // Transport.
    auto* transport = new QHBoxLayout;
    playButton_ = new QToolButton(this);
    playButton_->setToolTip(QStringLiteral("재생 / 정지 · Space"));
    playButton_->setFocusPolicy(Qt::NoFocus);
    connect(playButton_, &QToolButton::clicked, this, [this] { controller_->togglePlayback(); });
    transport->addWidget(playButton_);
    // The tiny non-zero end keeps the slider's range from being empty until refreshTransport sets
    // the session's length.
    slider_ = new ContinuousSlider(0, 0.001, this);
    slider_->setAccessibleName(QStringLiteral("멀티캠 재생 위치"));
    slider_->onValue = [this](double value) { controller_->seek(value); };
    transport->addWidget(slider_, 1);
    timeLabel_ = new QLabel(this);
    QFont timeFont = studioFont(13.5);
    timeFont.setStyleHint(QFont::Monospace);
    timeLabel_->setFont(timeFont);
    transport->addWidget(timeLabel_);
    cutCount_ = secondary(QString(), this);
    transport->addWidget(cutCount_);
    clearCuts_ = new QToolButton(this);
    clearCuts_->setIcon(symbolIcon("arrow.counterclockwise"));
    clearCuts_->setToolTip(QStringLiteral("컷 지우기"));
    clearCuts_->setAccessibleName(QStringLiteral("멀티캠 컷 지우기"));
    clearCuts_->setFocusPolicy(Qt::NoFocus);
    connect(clearCuts_, &QToolButton::clicked, this, [this] { controller_->clearCuts(); });
    transport->addWidget(clearCuts_);
    column_->addLayout(transport);

    // Apply bar.
    auto* apply = new QHBoxLayout;
    apply->addWidget(secondary(QStringLiteral("시작"), this));
    startField_ = numberField(78, QStringLiteral("시작 초"), [this](double v) { controller_->insertionTime = v; }, this);
    apply->addWidget(startField_);
    apply->addWidget(new QLabel(QStringLiteral("영상"), this));
    videoTrackPicker_ = new QComboBox(this);
    audioTrackPicker_ = new QComboBox(this);
    // The controller counts tracks from 0 and the labels from 1, so a picker's index is the track
    // value itself: choosing "V3" stores 2.
    for (int track = 0; track < 16; ++track) {
        videoTrackPicker_->addItem(QStringLiteral("V%1").arg(track + 1));
        audioTrackPicker_->addItem(QStringLiteral("A%1").arg(track + 1));
    }
    videoTrackPicker_->setFixedWidth(100 - 30);
    audioTrackPicker_->setFixedWidth(110 - 40);
    connect(videoTrackPicker_, &QComboBox::activated, this, [this](int i) { controller_->videoTrack = i; });
    connect(audioTrackPicker_, &QComboBox::activated, this, [this](int i) { controller_->audioTrack = i; });
    apply->addWidget(videoTrackPicker_);
    apply->addWidget(new QLabel(QStringLiteral("오디오"), this));
    apply->addWidget(audioTrackPicker_);
    apply->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("취소"), this);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { controller_->cancelPreparation(); });
    apply->addWidget(cancelButton_);
    applyButton_ = new QPushButton(QStringLiteral("타임라인에 적용"), this);
    applyButton_->setToolTip(
        QStringLiteral("일반 영상 컷과 고정 오디오 하나로 저장합니다. 적용 후에는 타임라인에서 편집합니다."));
    connect(applyButton_, &QPushButton::clicked, this, [this] { controller_->apply(); });
    apply->addWidget(applyButton_);
    column_->addLayout(apply);

    errorLabel_ = new QLabel(this);
    errorLabel_->setFont(studioFont(12));
    errorLabel_->setWordWrap(true);
    QPalette warning = errorLabel_->palette();
    warning.setColor(QPalette::WindowText, kWarning);
    errorLabel_->setPalette(warning);
    column_->addWidget(errorLabel_);

    // The new value is ignored, since refresh reads everything from the controller. Being generic,
    // the one lambda serves signals of different types.
    const auto any = [this](const auto&) { refresh(); };
    connections_.push_back(c.selectedIDs.subscribe(any));
    connections_.push_back(c.audioID.subscribe(any));
    connections_.push_back(c.offsets.subscribe(any));
    connections_.push_back(c.ranges.subscribe(any));
    connections_.push_back(c.videoTrack.subscribe(any));
    connections_.push_back(c.audioTrack.subscribe(any));
    connections_.push_back(c.insertionTime.subscribe(any));
    connections_.push_back(c.session.subscribe(any));
    connections_.push_back(c.busy.subscribe(any));
    connections_.push_back(c.error.subscribe(any));
    connections_.push_back(c.unresolved.subscribe(any));
    connections_.push_back(c.needsPreparation.subscribe(any));
    connections_.push_back(c.seeking.subscribe(any));
    // The cursor and the playing state get the lighter update, so that moving the playhead does
    // not refill the audio picker and go through the rows.
    const auto transportChanged = [this](const auto&) { refreshTransport(); };
    connections_.push_back(c.cursor.subscribe(transportChanged));
    connections_.push_back(c.playing.subscribe(transportChanged));
    refresh();
}

// The callbacks capture this, and the controller is shared and may outlive the panel, so the
// subscriptions end before any member is destroyed.
MulticamPanel::~MulticamPanel() { connections_.clear(); }

// Refills the angle menu from the current candidates, with the selected ones checked. Toggling an
// item goes to the controller's setAngle, and the button's count follows through refresh.
void MulticamPanel::fillAngleMenu() {
    QMenu* menu = angleMenu_->menu();
    menu->clear();
    const MulticamController& c = *controller_;
    // With four angles chosen the unchosen items are disabled, while the chosen ones stay enabled
    // so that one can be unchecked to make room.
    const bool full = c.selectedIDs->size() > 3;
    for (const MediaAsset& asset : c.candidateAssets()) {
        QAction* item = menu->addAction(toQString(asset.name));
        item->setCheckable(true);
        const bool chosen = c.selectedIDs->contains(asset.id);
        // Set before toggled is connected below; otherwise showing an existing choice would call
        // setAngle.
        item->setChecked(chosen);
        item->setEnabled(chosen || !full);
        // Copied because the handler runs after the loop, when the asset reference is no longer
        // valid.
        const Uuid id = asset.id;
        connect(item, &QAction::toggled, this, [this, id](bool on) { controller_->setAngle(id, on); });
    }
}

// Creates the In and Out labels and fields for one asset and appends them to `fields` in display
// order; the caller puts them into its layout. `in` and `out` receive the two editors for later
// showNumber calls. Used for the angle rows and for the fixed audio's own row, which takes plain
// labels.
QWidget* MulticamPanel::rangeFields(const Uuid& assetID, QWidget* parent, std::vector<QWidget*>& fields, QLineEdit** in,
                                    QLineEdit** out, bool plainLabels) {
    // Makes the commit handler for one bound: true for the start, false for the end.
    const auto edit = [this, assetID](bool start) {
        return [this, assetID, start](double value) {
            const MulticamController& c = *controller_;
            // The asset is looked up again at commit time by its id, among angles and then sounds,
            // as it may have gone since the field was built; in that case the edit is dropped.
            const std::vector<MediaAsset> assets = c.candidateAssets();
            const std::vector<MediaAsset> sounds = c.audioCandidateAssets();
            const MediaAsset* asset = findAsset(assets, assetID);
            if (!asset) asset = findAsset(sounds, assetID);
            if (!asset) return;
            // Starting from the shown range keeps the other bound as the user sees it. For a 2400
            // s asset with nothing stored, typing 30 as In stores 30 to 1800.
            SourceMediaRange range = shownRange(c, *asset);
            (start ? range.start : range.end) = value;
            // The map is copied, changed and assigned back as a whole, so subscribers are notified
            // through the assignment.
            std::map<Uuid, SourceMediaRange> ranges = *c.ranges;
            ranges[assetID] = range;
            controller_->ranges = std::move(ranges);
            controller_->invalidate();
        };
    };
    QString name;
    // The asset may be an angle candidate, a sound source or both, so both lists are searched for
    // the name used in the accessible labels.
    for (const MediaAsset& a : controller_->candidateAssets())
        if (a.id == assetID) name = toQString(a.name);
    for (const MediaAsset& a : controller_->audioCandidateAssets())
        if (a.id == assetID) name = toQString(a.name);
    fields.push_back(plainLabels ? new QLabel(QStringLiteral("In"), parent) : secondary(QStringLiteral("In"), parent));
    *in = numberField(75, name + QStringLiteral(" 시작 초"), edit(true), parent);
    fields.push_back(*in);
    fields.push_back(plainLabels ? new QLabel(QStringLiteral("Out"), parent) : secondary(QStringLiteral("Out"), parent));
    *out = numberField(75, name + QStringLiteral(" 끝 초"), edit(false), parent);
    fields.push_back(*out);
    return parent;
}

// Replaces all angle rows and the optional audio range row. It sets up structure only; the
// numbers, enabled states and warning icons are filled in by refresh, which calls it and carries
// on with them.
void MulticamPanel::rebuildRows() {
    for (const AngleRow& row : rows_) {
        // Hidden at once so old and new rows are not seen together, but deleted later: a rebuild
        // may be reached from a signal of one of these fields, and the sender has to survive its
        // own handler.
        row.row->hide();
        row.row->deleteLater();
    }
    rows_.clear();
    if (audioRangeRow_) {
        audioRangeRow_->hide();
        audioRangeRow_->deleteLater();
    }
    audioRangeRow_ = nullptr;
    audioIn_ = audioOut_ = nullptr;
    const MulticamController& c = *controller_;
    int number = 1;
    for (const MediaAsset& asset : c.selectedAssets()) {
        auto* row = new QWidget(angleList_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        QLabel* index = secondary(QString::number(number++), row);
        index->setFixedWidth(18);
        index->setAlignment(Qt::AlignCenter);
        line->addWidget(index);
        auto* name = new QLabel(toQString(asset.name), row);
        name->setFont(studioFont(12));
        // Ignoring the name's preferred width lets a long name be cut off instead of widening the
        // panel.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(name, 1);
        auto* warning = new QLabel(row);
        warning->setPixmap(symbolIcon("exclamationmark.triangle").pixmap(14, 14));
        warning->setToolTip(QStringLiteral("소리 일치 여부를 확인할 수 없습니다."));
        line->addWidget(warning);
        std::vector<QWidget*> fields;
        QLineEdit* in = nullptr;
        QLineEdit* out = nullptr;
        rangeFields(asset.id, row, fields, &in, &out, false);
        for (QWidget* field : fields) line->addWidget(field);
        line->addWidget(secondary(QStringLiteral("오프셋"), row));
        const Uuid id = asset.id;
        QLineEdit* offset = numberField(75, toQString(asset.name) + QStringLiteral(" 오프셋 초"),
                                        [this, id](double value) {
                                            std::map<Uuid, double> offsets = *controller_->offsets;
                                            offsets[id] = value;
                                            controller_->offsets = std::move(offsets);
                                            controller_->invalidate();
                                        },
                                        row);
        offset->setToolTip(QStringLiteral("고정 오디오 기준의 원본 시각 차이 · 초 · −120…120"));
        line->addWidget(offset);
        angleColumn_->addWidget(row);
        // Rows are kept in the order of selectedAssets, which refresh relies on when it pairs the
        // two by index.
        rows_.push_back({asset.id, row, in, out, offset, warning});
    }
    // The fixed audio's own range, when it is not one of the angles.
    const std::vector<MediaAsset> sounds = c.audioCandidateAssets();
    const MediaAsset* audio = c.audioID->has_value() ? findAsset(sounds, **c.audioID) : nullptr;
    shownAudioRangeID_.reset();
    // An audio that is also an angle already has its range in that angle's row; a second pair of
    // fields would edit the same entry.
    if (audio && !c.selectedIDs->contains(audio->id)) {
        shownAudioRangeID_ = audio->id;
        audioRangeRow_ = new QWidget(this);
        auto* line = new QHBoxLayout(audioRangeRow_);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(secondary(QStringLiteral("오디오 범위"), audioRangeRow_));
        line->addStretch(1);
        std::vector<QWidget*> fields;
        rangeFields(audio->id, audioRangeRow_, fields, &audioIn_, &audioOut_, true);
        for (QWidget* field : fields) {
            field->setFont(studioFont(12));
            line->addWidget(field);
        }
        // Placed by the angle list's current index, so it lands directly below the list.
        column_->insertWidget(column_->indexOf(angleList_) + 1, audioRangeRow_);
    }
}

// Brings the whole panel in line with the controller. Rows are rebuilt first if the assets
// changed, then the values are written, and the transport is updated last.
void MulticamPanel::refresh() {
    const MulticamController& c = *controller_;
    const bool busy = *c.busy;
    angleMenu_->setText(QStringLiteral("앵글 · %1").arg(c.selectedIDs->size()));

    // The fixed-audio picker: "선택" for none, then every sound source.
    const std::vector<MediaAsset> sounds = c.audioCandidateAssets();
    // Signals stay blocked while the list is emptied and refilled, so the passing selections are
    // not reported.
    audioPicker_->blockSignals(true);
    audioPicker_->clear();
    audioPicker_->addItem(QStringLiteral("선택"), QString());
    // Stays 0, the "선택" entry, when no sound matches the fixed audio. Because of that entry, the
    // second sound sits at index 2.
    int chosen = 0;
    for (const MediaAsset& asset : sounds) {
        audioPicker_->addItem(toQString(asset.name), QString::fromStdString(asset.id.toString()));
        if (*c.audioID == std::optional<Uuid>(asset.id)) chosen = audioPicker_->count() - 1;
    }
    audioPicker_->setCurrentIndex(chosen);
    audioPicker_->blockSignals(false);

    header_->setEnabled(!busy);
    syncButton_->setEnabled(c.canPrepare());
    prepareButton_->setEnabled(c.canPrepare());
    prepareButton_->setText(c.session->has_value() && *c.needsPreparation ? QStringLiteral("다시 준비")
                                                                           : QStringLiteral("미리보기"));

    std::vector<Uuid> ids;
    for (const MediaAsset& asset : c.selectedAssets()) ids.push_back(asset.id);
    // Same condition as in rebuildRows: the fixed audio needs its own row only while it is not
    // among the angles.
    std::optional<Uuid> audioRange;
    if (const MediaAsset* audio = c.audioID->has_value() ? findAsset(sounds, **c.audioID) : nullptr;
        audio && !c.selectedIDs->contains(audio->id))
        audioRange = audio->id;
    // The ids are compared in order, so a reordering also rebuilds. Unselecting the angle that is
    // the fixed audio changes both parts: its row goes and the audio range row appears.
    if (ids != shownRowIDs_ || audioRange != shownAudioRangeID_ || rows_.size() != ids.size()) {
        shownRowIDs_ = ids;
        rebuildRows();
    }
    const std::vector<MediaAsset> assets = c.selectedAssets();
    for (std::size_t i = 0; i < rows_.size() && i < assets.size(); ++i) {
        const AngleRow& row = rows_[i];
        const SourceMediaRange range = shownRange(c, assets[i]);
        showNumber(row.in, range.start);
        showNumber(row.out, range.end);
        const auto offset = c.offsets->find(row.assetID);
        // An angle without a stored offset shows 0.
        showNumber(row.offset, offset == c.offsets->end() ? 0 : offset->second);
        // The fixed audio is the reference for the offsets, so its own cannot be edited.
        row.offset->setEnabled(*c.audioID != std::optional<Uuid>(row.assetID));
        row.warning->setVisible(c.unresolved->contains(row.assetID));
    }
    angleList_->setEnabled(!busy);
    if (audioRangeRow_) {
        audioRangeRow_->setEnabled(!busy);
        // rebuildRows sets this id whenever it creates the row, so the row's existence makes the
        // dereference valid.
        if (const MediaAsset* audio = findAsset(sounds, *shownAudioRangeID_)) {
            const SourceMediaRange range = shownRange(c, *audio);
            showNumber(audioIn_, range.start);
            showNumber(audioOut_, range.end);
        }
    }

    showNumber(startField_, *c.insertionTime);
    // The clamp affects only what the picker shows: a stored track of 20 appears as V16 and
    // remains 20 in the controller.
    videoTrackPicker_->setCurrentIndex(static_cast<int>(std::clamp<std::int64_t>(*c.videoTrack, 0, 15)));
    audioTrackPicker_->setCurrentIndex(static_cast<int>(std::clamp<std::int64_t>(*c.audioTrack, 0, 15)));
    cancelButton_->setVisible(busy);
    applyButton_->setEnabled(c.canApply());
    errorLabel_->setText(c.error->has_value() ? toQString(**c.error) : QString());
    errorLabel_->setVisible(c.error->has_value());
    refreshTransport();
}

// Updates the play button, slider, time and cut count. It runs for cursor and playing changes and
// at the end of refresh, so it covers session and busy changes too.
void MulticamPanel::refreshTransport() {
    const MulticamController& c = *controller_;
    const bool prepared = c.isPrepared();
    playButton_->setIcon(symbolIcon(*c.playing ? "pause.fill" : "play.fill"));
    playButton_->setEnabled(prepared);
    // Without a session the length falls back to 0.001, and the same minimum below covers a
    // session of zero length, so the range never collapses.
    const double duration = *c.session ? (*c.session)->duration() : 0.001;
    slider_->setRange(0, std::max(duration, 0.001));
    // During a drag the handle belongs to the user; writing the cursor back would pull it away.
    if (!slider_->isDragActive()) slider_->setValue(std::clamp(*c.cursor, 0.0, std::max(duration, 0.001)));
    slider_->setEnabled(prepared);
    timeLabel_->setText(toQString(formatMonitorTimecode(*c.cursor)));
    const std::size_t cuts = *c.session ? (*c.session)->effectiveCuts().size() : 0;
    cutCount_->setText(QStringLiteral("%1컷").arg(cuts));
    clearCuts_->setEnabled(c.session->has_value() && !*c.busy);
}

}  // namespace kavri
