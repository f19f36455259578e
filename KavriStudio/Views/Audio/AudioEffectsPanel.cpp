/*
 * Shows the effect settings of the store's audio target clip and writes edits back to the store,
 * through value rows, a switch, a reverb picker and an equalizer curve that can be dragged. Store
 * signals lead to storeChanged(), which rebuilds the controls when the session or target clip
 * differs from the one they were built for and otherwise just refreshes their values. A curve drag
 * keeps its band, clip and session in the panel rather than in the curve, and its beginEditing has
 * to be matched by one endEditing through finishCurveDrag(). The refreshing_ flag keeps values
 * shown by refresh() from being written back as user edits.
 */
#include "AudioEffectsPanel.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "AudioAutomationPanel.hpp"
#include "Audio/AudioBiquad.hpp"
#include "AudioClipTimingSectionView.hpp"
#include "AudioLoudnessPanel.hpp"
#include "VoiceEnhancementSectionView.hpp"
#include "Platform/Interface/LostReleaseWatch.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/AudioAutomationController.hpp"
#include "Store/AudioLoudnessController.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// The order low, mid, high must match bandGains(), because one band index is used for both arrays
// when knobs are drawn and dragged.
std::array<double ClipAudioSettings::*, 3> bandFrequencies() {
    return {&ClipAudioSettings::lowFrequency, &ClipAudioSettings::midFrequency, &ClipAudioSettings::highFrequency};
}
std::array<double ClipAudioSettings::*, 3> bandGains() {
    return {&ClipAudioSettings::lowGain, &ClipAudioSettings::midGain, &ClipAudioSettings::highGain};
}

// Fractions are cut off, so 10000 gives "10k" but 1500 would give "1k". That suits the grid, whose
// frequencies are whole in the unit shown.
QString frequencyLabel(double f) {
    return f < 1000 ? QString::number(static_cast<int>(f)) : QString::number(static_cast<int>(f / 1000)) + QStringLiteral("k");
}

}  // namespace

// ---- curve ----

AudioEqualizerCurveView::AudioEqualizerCurveView(AudioEffectsPanel& panel, QWidget* parent)
    : QWidget(parent), panel_(panel) {
    setFixedHeight(170);
    setAccessibleName(QStringLiteral("이퀄라이저 곡선"));
    setToolTip(QStringLiteral("밴드를 좌우로 끌어 주파수, 위아래로 끌어 게인을 조정"));
    setCursor(Qt::CrossCursor);
    // Takes the same path as a left-button release. If both happen for one drag, the second finds
    // no band in finishCurveDrag() and ends nothing twice.
    new LostReleaseWatch(*this, [this] { pointerReleased(); });
}

// Leaves 27 px on the left for the gain labels, 11 on the right, 12 above and 20 below for the
// frequency labels; at the fixed height of 170 the plot is 138 high. The minimum of 1 keeps the
// divisions in pointerChanged() away from zero in a very narrow widget.
QRectF AudioEqualizerCurveView::plotRect() const {
    return {27, 12, std::max(width() - 38.0, 1.0), std::max(height() - 32.0, 1.0)};
}

// Logarithmic axis over three decades: 20 Hz lies on the left edge, 20 × 1000 = 20000 Hz on the
// right, and 1000 Hz at ln 50 / ln 1000, about 0.57 of the width. The frequency must be above
// zero. pointerChanged() applies the inverse, so the two formulas have to change together.
double AudioEqualizerCurveView::xOfFrequency(double f) const {
    const QRectF p = plotRect();
    return p.left() + p.width() * std::log(f / 20) / std::log(1000.0);
}

// The height spans 36 dB around a centre of 0 dB, so +18 is the top edge and -18 the bottom. In a
// plot 138 high, +9 dB lies 34.5 px above the centre.
double AudioEqualizerCurveView::yOfGain(double gain) const {
    const QRectF p = plotRect();
    return p.center().y() - gain / 36 * p.height();
}

// Compares horizontal distance alone, so a press far above or below a knob still picks it. On a
// tie the lower index wins, since a later band has to be strictly closer.
int AudioEqualizerCurveView::nearestBand(double x) const {
    const ClipAudioSettings s = panel_.shownSettings();
    const auto frequencies = bandFrequencies();
    int best = 0;
    double bestDistance = std::fabs(xOfFrequency(s.*frequencies[0]) - x);
    for (int band = 1; band < 3; ++band) {
        const double d = std::fabs(xOfFrequency(s.*frequencies[band]) - x);
        if (d < bestDistance) {
            best = band;
            bestDistance = d;
        }
    }
    return best;
}

void AudioEqualizerCurveView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), StudioPalette::grey(0.055));
    const QRectF plot = plotRect();
    QFont font = studioFont(10);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    for (double gain : {-18.0, -9.0, 0.0, 9.0, 18.0}) {
        const double y = yOfGain(gain);
        p.setPen(QPen(StudioPalette::white(gain == 0 ? 0.25 : 0.08), 0.6));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        const QString label = QString::asprintf("%.0f", gain);
        p.setPen(StudioPalette::secondaryText());
        p.drawText(QPointF(plot.left() - 4 - metrics.horizontalAdvance(label), y + metrics.ascent() / 2 - 1), label);
    }
    for (double f : {20.0, 100.0, 1000.0, 10000.0, 20000.0}) {
        const double x = xOfFrequency(f);
        p.setPen(QPen(StudioPalette::white(0.08), 0.6));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const QString label = frequencyLabel(f);
        const double w = metrics.horizontalAdvance(label);
        p.setPen(StudioPalette::secondaryText());
        // The clamp keeps the outer labels inside the widget, where centring them on the edge
        // lines could push them out.
        p.drawText(QPointF(std::clamp(x - w / 2, 0.0, width() - w), plot.bottom() + 10 + metrics.ascent() / 2), label);
    }
    const ClipAudioSettings s = panel_.shownSettings();
    QPainterPath path;
    // Samples 181 points evenly along the logarithmic axis, so t is also the fraction of the
    // width; t = 0.5 stands for about 632 Hz.
    for (int i = 0; i <= 180; ++i) {
        const double t = i / 180.0, f = 20 * std::pow(1000.0, t);
        const double gain = equalizerResponseDB(s, f);
        // Responses outside the scale are flattened onto the edges: +24 dB is drawn at 18 / 36 =
        // 0.5 above the centre, and anything under -18 at 0.5 below. A NaN fails the comparison
        // and also ends up on the bottom edge.
        const QPointF point(plot.left() + t * plot.width(),
                            plot.center().y() - plot.height() * (gain >= -18 ? std::min(gain, 18.0) / 36 : -0.5));
        if (i == 0) path.moveTo(point);
        else path.lineTo(point);
    }
    p.setPen(QPen(QColor::fromRgbF(0.42f, 0.72f, 0.93f), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(StudioPalette::grey(0.85));
    const auto frequencies = bandFrequencies();
    const auto gains = bandGains();
    for (int band = 0; band < 3; ++band)
        p.drawEllipse(QPointF(xOfFrequency(s.*frequencies[band]), yOfGain(s.*gains[band])), 4, 4);
}

// Runs for the press as well as for each move, so a press without movement already brings the
// nearest band to the pointer. The first accepted call opens the edit, and later ones write to the
// band chosen then.
void AudioEqualizerCurveView::pointerChanged(QPointF start, QPointF location) {
    AudioEffectsPanel& panel = panel_;
    StudioStore& store = panel.store();
    // Once the flag is set, moves are ignored until a release or a rebuild clears it.
    if (panel.dragInvalidated) return;
    const std::optional<TimelineClip> target = store.audioTargetClip();
    // Checked ahead of beginEditing(), so that no edit is opened without a clip to change.
    if (!target || !indexOfID(store.project->clips, target->id)) return;
    if (!panel.draggingBand) {
        // Chosen once, from the press position: dragging past another knob does not switch bands.
        panel.draggingBand = nearestBand(start.x());
        store.beginEditing();
        panel.dragTarget = target->id;
        panel.dragSession = store.session;
    }
    // Ends the drag before anything is written, so a gesture begun on one clip or document does
    // not change another.
    if (panel.dragTarget != target->id || panel.dragSession != store.session) {
        panel.finishCurveDrag();
        return;
    }
    const QRectF plot = plotRect();
    double u = (location.x() - plot.left()) / plot.width();
    // Written as a negated comparison so that a NaN also becomes 0. With the upper limit below, a
    // pointer outside the plot yields 20 or 20000 Hz.
    if (!(u > 0)) u = 0;
    if (u > 1) u = 1;
    const double frequency = 20 * std::pow(1000.0, u);
    // Inverse of yOfGain(): in a plot 138 high, a pointer 46 px above the centre gives 46 / 138 ×
    // 36 = 12 dB.
    const double gain = std::clamp((plot.center().y() - location.y()) / plot.height() * 36, -18.0, 18.0);
    const int band = *panel.draggingBand;
    // Frequency and gain go into one update, so the store is not handed a band that has moved
    // along one axis only.
    store.updateAudioEffects([&](ClipAudioSettings& s) {
        s.*bandFrequencies()[band] = frequency;
        s.*bandGains()[band] = gain;
    });
    update();
}

void AudioEqualizerCurveView::pointerReleased() {
    panel_.finishCurveDrag();
    panel_.dragInvalidated = false;
}

void AudioEqualizerCurveView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    start_ = event->position();
    pointerChanged(start_, event->position());
}

void AudioEqualizerCurveView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) pointerChanged(start_, event->position());
}

void AudioEqualizerCurveView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pointerReleased();
}

// ---- panel ----

AudioEffectsPanel::AudioEffectsPanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The generic parameter lets one handler serve three signals with different value types; it is
    // ignored, as storeChanged() reads the store afresh. Session changes have no subscription here
    // and are noticed by comparison when one of these signals fires.
    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    rebuild();
}

AudioEffectsPanel::~AudioEffectsPanel() {
    // Dropped before finishCurveDrag(), whose endEditing() call reaches the store while the panel
    // is already being torn down.
    connections_.clear();
    finishCurveDrag();
    // The sections (also those of earlier builds still waiting for deletion) go before the
    // controller they use.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    body_ = nullptr;
}

// Created on first use and kept across rebuilds, so successive automation panels share one
// controller. They hold a reference to it and must therefore be gone before it is.
AudioAutomationController& AudioEffectsPanel::automationController() {
    if (!automationController_) automationController_ = std::make_unique<AudioAutomationController>(*store_);
    return *automationController_;
}

ClipAudioSettings AudioEffectsPanel::shownSettings() const { return store_->audioTargetSettings(); }

// Handles typed numbers and slider values alike. A field may commit after the selection has moved
// on, so the value is dropped unless session and target are still those the controls were built
// for. The closing refresh() shows what the store now holds, which need not be the number typed.
void AudioEffectsPanel::writeSetting(double ClipAudioSettings::*field, double value) {
    if (!std::isfinite(value)) return;
    const std::optional<TimelineClip> target = store_->audioTargetClip();
    const std::optional<Uuid> id = target ? std::optional<Uuid>(target->id) : std::nullopt;
    if (store_->session != builtSession_ || id != builtTarget_) return;
    store_->setAudioEffectsValue(value, field);
    refresh();
}

void AudioEffectsPanel::sliderEditingChanged(bool editing) {
    if (editing) store_->beginEditing();
    else store_->endEditing();
}

// Can be called at any time: without a drag it returns before endEditing(). The drag state is
// cleared first, so if ending the edit signals a store change, the nested call finds nothing left
// to finish.
void AudioEffectsPanel::finishCurveDrag() {
    if (!draggingBand) return;
    draggingBand.reset();
    dragTarget.reset();
    dragSession.reset();
    store_->endEditing();
}

void AudioEffectsPanel::hideEvent(QHideEvent* event) {
    // A panel hidden in mid-drag may not receive the release, which would leave the edit open.
    finishCurveDrag();
    if (voice_) voice_->finishGesture();
    QWidget::hideEvent(event);
}

// Handles a new session first, then a new target clip, then plain value changes. Going from no
// target to no target counts as unchanged and only refreshes.
void AudioEffectsPanel::storeChanged() {
    const std::optional<TimelineClip> target = store_->audioTargetClip();
    const std::optional<Uuid> id = target ? std::optional<Uuid>(target->id) : std::nullopt;
    if (store_->session != builtSession_) {
        dragInvalidated = draggingBand.has_value();
        // The drag state is dropped without finishCurveDrag(), because its endEditing() would go
        // to a store that now holds a different session from the one the edit was opened in.
        draggingBand.reset();
        dragTarget.reset();
        dragSession.reset();
        if (voice_) voice_->sessionChanged();
        rebuild();
        return;
    }
    if (id != builtTarget_) {
        if (draggingBand) dragInvalidated = true;
        // The session is the same here, so the open edit is properly ended before the controls are
        // replaced.
        finishCurveDrag();
        if (voice_) voice_->finishGesture();
        rebuild();
        return;
    }
    refresh();
}

// Null when the field has no row, as for all fields while no clip is targeted. The pointer leads
// into rows_ and must not be kept past the next rebuild().
const AudioValueRow* AudioEffectsPanel::row(double ClipAudioSettings::*field) const {
    for (const auto& [f, r] : rows_)
        if (f == field) return &r;
    return nullptr;
}

void AudioEffectsPanel::openDisclosures() {
    std::vector<AudioDisclosureView*> all = disclosures_;
    all.insert(all.end(), sectionGroups_.begin(), sectionGroups_.end());
    for (AudioDisclosureView* d : all) {
        // Goes through the header button, so the group's own handler shows the body and records
        // the state for later rebuilds. The header is a direct child of the group, so findChild()
        // reaches it before any tool button in the content.
        if (!d->isOpen()) d->findChild<QToolButton*>()->setChecked(true);
    }
}

// Replaces the whole control tree. Remembered disclosure states, the loudness target and the
// automation controller live in the panel and carry over.
void AudioEffectsPanel::rebuild() {
    const std::optional<TimelineClip> target = store_->audioTargetClip();
    // Session and target are recorded together; writeSetting() and storeChanged() compare against
    // them to tell whether the controls still belong to the current clip.
    builtSession_ = store_->session;
    builtTarget_ = target ? std::optional<Uuid>(target->id) : std::nullopt;
    built_ = true;
    dragInvalidated = false;  // the curve that had the pointer goes with the old controls
    // Every pointer to the old controls is cleared, since those widgets are about to be deleted
    // and refresh() and row() would otherwise reach them.
    rows_.clear();
    disclosures_.clear();
    sectionGroups_.clear();
    voice_ = nullptr;
    loudness_ = nullptr;
    automation_ = nullptr;
    timing_ = nullptr;
    curve_ = nullptr;
    reverbPicker_ = nullptr;
    sections_ = nullptr;
    if (body_) {
        // The old controls may be the ones whose signal brought us here.
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(14);

    auto* header = new QWidget(body_);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    title_ = studioLabel(target ? toQString(target->name) : QStringLiteral("오디오 선택"), 13.5, QFont::Normal,
                         StudioPalette::secondaryText(), header);
    title_->setTextFormat(Qt::PlainText);
    title_->setMinimumWidth(1);
    h->addWidget(title_, 1);
    switch_ = new AudioSwitchView(QStringLiteral("오디오 효과"), header);
    QObject::connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        // setChecked() in refresh() also emits toggled; without this check, showing another clip's
        // state would be stored as an edit.
        if (!refreshing_) store_->setAudioEffectsEnabled(on);
    });
    h->addWidget(switch_);
    reset_ = new QToolButton(header);
    reset_->setIcon(symbolIcon("arrow.counterclockwise"));
    reset_->setAutoRaise(true);
    reset_->setToolTip(QStringLiteral("오디오 효과 초기화"));
    reset_->setAccessibleName(QStringLiteral("오디오 효과 초기화"));
    QObject::connect(reset_, &QToolButton::clicked, this, [this] { store_->resetAudioEffects(); });
    h->addWidget(reset_);
    column->addWidget(header);
    // Built even without a target, in which case refresh() disables it along with the rest of the
    // body.
    timing_ = new AudioClipTimingSection(store_, body_);
    column->addWidget(timing_);

    if (target) {
        sections_ = new QWidget(body_);
        auto* s = new QVBoxLayout(sections_);
        s->setContentsMargins(0, 0, 0, 0);
        s->setSpacing(12);
        voice_ = new VoiceEnhancementSection(store_, sections_);
        s->addWidget(voice_);
        s->addWidget(audioDivider());
        s->addWidget(studioLabel(QStringLiteral("이퀄라이저"), 13.5, QFont::Medium, StudioPalette::primaryText(), sections_));
        curve_ = new AudioEqualizerCurveView(*this, sections_);
        s->addWidget(curve_);

        const auto editing = [this](bool on) { sliderEditingChanged(on); };
        const auto addRow = [&](QLayout* into, double ClipAudioSettings::*field, AudioValueRowSpec spec) {
            if (spec.fieldName.isEmpty()) spec.fieldName = spec.label;
            AudioValueRow row = makeAudioValueRow(
                store_, spec, [this, field](double v) { writeSetting(field, v); }, editing);
            into->addWidget(row.widget);
            // Keyed by member pointer, so refresh() and row() can match a setting to its row
            // without a separate identifier.
            rows_.emplace_back(field, row);
        };
        const auto frequencyRow = [&](QLayout* into, const QString& label, double ClipAudioSettings::*field) {
            // The false leaves out the slider: frequencies are typed here or dragged on the curve.
            addRow(into, field,
                   {label, label + QStringLiteral(" 주파수"), QStringLiteral("Hz"), 1, 0, 65, false, 0, 0, {}});
        };
        const auto band = [&](const QString& name, double ClipAudioSettings::*frequency, double ClipAudioSettings::*gain) {
            auto* stack = new QWidget(sections_);
            auto* v = new QVBoxLayout(stack);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(5);
            frequencyRow(v, name, frequency);
            // The slider's range equals the curve's vertical scale, so a gain set here has a place
            // on the plot.
            addRow(v, gain, {name + QStringLiteral(" 게인"), {}, QStringLiteral("dB"), 1, 1, 60, true, -18, 18, {}});
            s->addWidget(stack);
        };
        band(QStringLiteral("저역"), &ClipAudioSettings::lowFrequency, &ClipAudioSettings::lowGain);
        band(QStringLiteral("중역"), &ClipAudioSettings::midFrequency, &ClipAudioSettings::midGain);
        addRow(s, &ClipAudioSettings::midBandwidth, {QStringLiteral("중역 폭"), {}, QStringLiteral("oct"), 1, 1, 60, true, 0.1, 4, {}});
        band(QStringLiteral("고역"), &ClipAudioSettings::highFrequency, &ClipAudioSettings::highGain);
        s->addWidget(audioDivider());

        auto* reverb = new AudioDisclosureView(QStringLiteral("울림"),
                                               QStringLiteral("룸·플레이트·홀 리버브. 잔향은 클립의 끝에서 잘립니다."),
                                               disclosureOpen_[0], sections_);
        reverb->opened = [this](bool on) { disclosureOpen_[0] = on; };
        auto* pickerRow = new QWidget(reverb);
        auto* ph = new QHBoxLayout(pickerRow);
        ph->setContentsMargins(0, 0, 0, 0);
        ph->addWidget(studioLabel(QStringLiteral("공간"), 13.5, QFont::Normal, StudioPalette::primaryText(), pickerRow));
        ph->addStretch(1);
        reverbPicker_ = new QComboBox(pickerRow);
        reverbPicker_->setAccessibleName(QStringLiteral("공간"));
        reverbPicker_->addItem(QStringLiteral("룸"), static_cast<int>(AudioReverbPreset::room));
        reverbPicker_->addItem(QStringLiteral("플레이트"), static_cast<int>(AudioReverbPreset::plate));
        reverbPicker_->addItem(QStringLiteral("홀"), static_cast<int>(AudioReverbPreset::hall));
        // activated fires for a choice made by the user, not for setCurrentIndex(). The preset is
        // read from the item's data, so the order of the entries can change without altering what
        // is stored.
        QObject::connect(reverbPicker_, &QComboBox::activated, this, [this](int index) {
            if (refreshing_) return;
            store_->setAudioReverbPreset(static_cast<AudioReverbPreset>(reverbPicker_->itemData(index).toInt()));
        });
        ph->addWidget(reverbPicker_);
        reverb->content()->addWidget(pickerRow);
        addRow(reverb->content(), &ClipAudioSettings::reverbMix, {QStringLiteral("리버브"), {}, QStringLiteral("%"), 1, 1, 60, true, 0, 100, {}});
        s->addWidget(reverb);
        disclosures_.push_back(reverb);
        s->addWidget(audioDivider());

        auto* space = new AudioDisclosureView(
            QStringLiteral("공간감"),
            QStringLiteral("좌우 스테레오 폭과 균형을 조정합니다. 다채널 서라운드가 아닙니다. 모노 신호는 폭을 넓혀도 변하지 않습니다."),
            disclosureOpen_[1], sections_);
        space->opened = [this](bool on) { disclosureOpen_[1] = on; };
        // Stored as 0 to 2 and shown as 0 to 200 %. The balance below works the same way, with -1
        // to 1 shown as -100 to 100 %.
        addRow(space->content(), &ClipAudioSettings::stereoWidth, {QStringLiteral("스테레오 폭"), {}, QStringLiteral("%"), 100, 1, 60, true, 0, 2, {}});
        addRow(space->content(), &ClipAudioSettings::pan, {QStringLiteral("좌우 균형"), {}, QStringLiteral("%"), 100, 1, 60, true, -1, 1, {}});
        s->addWidget(space);
        disclosures_.push_back(space);
        s->addWidget(audioDivider());
        addRow(s, &ClipAudioSettings::outputGain, {QStringLiteral("출력"), {}, QStringLiteral("dB"), 1, 1, 60, true, -24, 12, {}});
        column->addWidget(sections_);
        // Loudness and volume automation change the clip's volume, not its effects: they stay
        // usable while the effects are switched off.
        column->addWidget(audioDivider());
        loudness_ = new AudioLoudnessPanel(store_, loudnessTarget_, body_);
        // The chosen loudness target is copied into the panel, so the next rebuild can hand it to
        // the new section.
        loudness_->targetChanged = [this](const AudioLoudnessTarget& t) { loudnessTarget_ = t; };
        column->addWidget(loudness_);
        column->addWidget(audioDivider());
        automation_ = new AudioAutomationPanel(store_, automationController(), body_);
        column->addWidget(automation_);
    }
    column->addStretch(1);
    layout_->addWidget(body_);
    const auto remember = [this](AudioDisclosureView* group, std::size_t slot) {
        if (!group) return;
        // Opened before the handler is attached, as the slot already holds true. Only later
        // toggles need recording.
        if (sectionOpen_[slot]) group->findChild<QToolButton*>()->setChecked(true);
        group->opened = [this, slot](bool on) { sectionOpen_[slot] = on; };
        sectionGroups_.push_back(group);
    };
    // Slot numbers are fixed per group, so a missing group does not shift the remembered states of
    // the others.
    if (loudness_) remember(loudness_->group(), 0);
    remember(timing_->group(), 1);
    if (automation_ && automation_->duckingGroup()) {
        remember(automation_->duckingGroup(), 2);
        remember(automation_->timesGroup(), 3);
    }
    refresh();
}

// Copies the store's current settings into the existing controls without recreating them. The
// loudness, automation and timing sections are not updated from here.
void AudioEffectsPanel::refresh() {
    refreshing_ = true;
    const bool hasTarget = builtTarget_.has_value();
    const ClipAudioSettings s = shownSettings();
    body_->setEnabled(hasTarget && !*store_->isBusy);
    switch_->setChecked(s.isEnabled);
    // Switching the effects off disables just the effect controls. The switch itself is outside
    // sections_, so the effects can be turned on again.
    if (sections_) sections_->setEnabled(s.isEnabled);
    for (auto& [field, row] : rows_) row.show(s.*field);
    // A preset that is not in the list gives index -1, which leaves the picker with no selection.
    if (reverbPicker_) reverbPicker_->setCurrentIndex(reverbPicker_->findData(static_cast<int>(s.reverbPreset)));
    if (voice_) voice_->refresh();
    // The curve keeps no copy of the settings and reads them while painting, so a repaint is
    // enough.
    if (curve_) curve_->update();
    refreshing_ = false;
}

}  // namespace kavri
