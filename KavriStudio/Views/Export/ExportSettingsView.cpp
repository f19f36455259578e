/*
 * Lets the user choose the export settings, with presets and a live preview, and hands the result
 * to one of two callbacks. state_ is the single source for what is shown: a control changes it
 * through edit(), which queues one rebuild() that makes a new form, updates the preview and sets
 * the status line and buttons. The JPEG quality slider is the exception and writes state_
 * directly. startExport() locks the sheet, remembers the settings, closes it and calls the
 * callback from the main queue.
 */
#include "ExportSettingsView.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "Export/ExportPreviewController.hpp"
#include "ExportPreviewView.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri {
namespace {

// With the preview shown, the 1000 wide sheet gives 440 to the form and 1 to the dividing line,
// which leaves 559 for the picture pane.
constexpr int kSheetWidth = 600;
constexpr int kSheetWidthWithPreview = 1000;
constexpr int kFormWidthWithPreview = 440;
constexpr int kSheetHeight = 720;
constexpr int kLabelWidth = 170;

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.12); border: none;"));
    return line;
}

QString upper(std::string_view raw) { return toQString(raw).toUpper(); }

// A whole-number label of a JPEG quality that never fails on values read back unbounded.
QString qualityPercent(double quality) {
    // The range is checked before the cast, since converting a double that does not fit an integer
    // is undefined. 0.857 gives 85%, while infinity or NaN gives the dash.
    const double percent = std::trunc(quality * 100);
    if (!std::isfinite(percent) || std::abs(percent) > 1e9) return QStringLiteral("—");
    return QString::number(static_cast<long long>(percent)) + QStringLiteral("%");
}

}  // namespace

// Builds the fixed frame of header, preview, scroll area and footer once. The scroll area stays
// empty until rebuild() fills it, and that call comes last because it touches the widgets made
// above it.
ExportSettingsView::ExportSettingsView(ExportSheetState state, UserDefaults& defaults, ExportCallback onExport,
                                       ExportAllCallback onExportAll, QWidget* parent)
    : QDialog(parent),
      state_(std::move(state)),
      defaults_(defaults),
      onExport_(std::move(onExport)),
      onExportAll_(std::move(onExportAll)) {
    // Without this callback startExport() would have nothing to call for an export of everything,
    // so the state gives up `everything` from the start.
    if (!onExportAll_) state_.everything.reset();
    setWindowTitle(QStringLiteral("내보내기 설정"));
    setWindowModality(Qt::WindowModal);
    fillBackground(*this, StudioPalette::background());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    fillBackground(*header, StudioPalette::background());
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 20, 20, 20);
    headerRow->addWidget(studioLabel(QStringLiteral("내보내기 설정"), 20, QFont::DemiBold, StudioPalette::primaryText(), header));
    headerRow->addStretch(1);
    presets_ = new QToolButton(header);
    presets_->setText(QStringLiteral("프리셋"));
    presets_->setPopupMode(QToolButton::InstantPopup);
    presets_->setFont(studioFont(13));
    // The menu arrow gets room of its own to the right of the text instead of lying over it.
    presets_->setStyleSheet(QStringLiteral("QToolButton { padding: 3px 20px 3px 8px; }"
                                           "QToolButton::menu-indicator { subcontrol-origin: padding;"
                                           " subcontrol-position: center right; right: 5px; }"));
    auto* menu = new QMenu(presets_);
    presets_->setMenu(menu);
    // The menu is filled anew at each opening, so its presets and the enabled state of its save
    // entry match the settings of that moment.
    connect(menu, &QMenu::aboutToShow, this, [this] { fillPresetsMenu(); });
    headerRow->addWidget(presets_);
    column->addWidget(header);
    column->addWidget(divider(this));

    frames_ = std::make_shared<ExportPreviewFrames>();
    // The controller and the pane get the same frame store: one puts frames into it, the other
    // paints them.
    preview_ = std::make_unique<ExportPreviewController>(ExportPreviewController::Prepare{}, ExportPreviewController::CheckBudget{}, frames_,
                                                         av::makeSystemSoundOutput());
    auto* main = new QHBoxLayout();
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    previewPane_ = new ExportPreviewView(*preview_, frames_, this);
    main->addWidget(previewPane_, 1);
    auto* upright = new QFrame(this);
    upright->setFrameShape(QFrame::VLine);
    upright->setFixedWidth(1);
    upright->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.12); border: none;"));
    previewDivider_ = upright;
    main->addWidget(upright);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    fillBackground(*scroll_->viewport(), StudioPalette::background());
    main->addWidget(scroll_, 1);
    column->addLayout(main, 1);
    column->addWidget(divider(this));

    auto* footer = new QWidget(this);
    fillBackground(*footer, StudioPalette::background());
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(20, 20, 20, 20);
    footerColumn->setSpacing(12);
    status_ = new QLabel(footer);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setFont(studioFont(11));
    footerColumn->addWidget(status_);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("취소"), footer);
    export_ = new QPushButton(footer);
    for (QPushButton* b : {cancel_, export_}) b->setMinimumSize(96, 30);
    // Enter is meant for the export button, so the cancel button must not become the default when
    // it has the focus.
    cancel_->setAutoDefault(false);
    export_->setDefault(true);
    export_->setAutoDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(export_);
    footerColumn->addLayout(buttons);
    column->addWidget(footer);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(export_, &QPushButton::clicked, this, [this] { startExport(); });
    reloadPresets();
    rebuild();
}

// The preview is cleared here, in the destructor's body, while the members and the child pane
// still exist.
ExportSettingsView::~ExportSettingsView() {
    if (preview_) preview_->clear();
}

// The state changes before this returns, but the form shows it only after the queued rebuild.
void ExportSettingsView::setSettings(const ExportSettings& settings) {
    edit([&](ExportSheetState& s) { s.settings = settings; });
}

// The flag is kept only if the state offers an export of everything; the grouping is stored either
// way and matters once the flag is on.
void ExportSettingsView::setExportAll(bool exportAll, ExportAllGrouping grouping) {
    edit([&](ExportSheetState& s) {
        s.exportAll = exportAll && s.offersExportAll();
        s.grouping = grouping;
    });
}

// Edits come from the form's own controls: the form is rebuilt after the control's signal ends.
void ExportSettingsView::edit(const std::function<void(ExportSheetState&)>& change) {
    // The change runs at once, so `change` may refer to the caller's locals, and the next edit
    // already sees its result. Only the rebuild waits: three edits in one turn of the event loop
    // queue one rebuild.
    change(state_);
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    // The timer is bound to `this`, so a rebuild still queued when the sheet is destroyed does not
    // run. The flag is reset before rebuild(), so an edit made during it would queue another.
    QTimer::singleShot(0, this, [this] {
        rebuildQueued_ = false;
        rebuild();
    });
}

// Brings everything that depends on state_ up to date. One validation result decides both the
// colour of the status line and whether the export button works, so the two agree.
void ExportSettingsView::rebuild() {
    rebuildForm();
    refreshPreview();
    const std::optional<std::string> problem = state_.validationMessage();
    status_->setText(toQString(state_.statusLine()));
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, problem ? QColor(255, 105, 97) : StudioPalette::secondaryText());
    status_->setPalette(palette);
    // The button names what comes next: a folder for an export of everything, otherwise a place
    // for one file.
    export_->setText(state_.exportAll ? QStringLiteral("폴더 선택…") : QStringLiteral("저장 위치 선택…"));
    export_->setEnabled(!problem && !exporting_);
    presets_->setEnabled(!exporting_);
}

// Makes a new form from state_ and swaps it for the old one, so rows that depend on a setting need
// no hiding or showing. Each helper sets its control's value before connecting the signal, and
// building the form therefore causes no edits. The references s, v and img are read only while
// building; the handlers reach the state through edit() or `this`.
void ExportSettingsView::rebuildForm() {
    auto* form = new QWidget();
    fillBackground(*form, StudioPalette::background());
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);
    const ExportSheetState& s = state_;
    const bool timeline = usesTimeline(s.project.workspace);
    const VideoExportSettings& v = s.settings.video;
    const ImageExportSettings& img = s.settings.image;

    auto section = [&](const QString& title) {
        column->addWidget(studioLabel(title, 13, QFont::DemiBold, StudioPalette::primaryText(), form));
        auto* rows = new QFormLayout();
        rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        rows->setHorizontalSpacing(16);
        rows->setVerticalSpacing(8);
        column->addLayout(rows);
        return rows;
    };
    auto label = [&](const QString& text) { return studioLabel(text, 12, QFont::Normal, StudioPalette::secondaryText(), form); };
    // One label column width for every section, so that the fields of all sections line up.
    auto rowLabel = [&](const QString& text) {
        QLabel* l = label(text);
        l->setFixedWidth(kLabelWidth);
        l->setWordWrap(true);
        return l;
    };
    // The items carry an int, often a cast enumerator, and the handler gets that int and not the
    // row index, so the order of the items can change freely. A `current` that is not among them
    // leaves the box blank.
    auto combo = [&](QFormLayout* rows, const QString& title, const std::vector<std::pair<QString, int>>& items, int current,
                     std::function<void(int)> chosen, const QString& tip = {}) {
        auto* box = new QComboBox(form);
        box->setAccessibleName(title);
        box->setToolTip(tip);
        for (const auto& [text, value] : items) box->addItem(text, value);
        box->setCurrentIndex(box->findData(current));
        // `activated` reports the user's own choices only, so setting the index above does not
        // reach the handler.
        connect(box, &QComboBox::activated, this, [box, chosen = std::move(chosen)](int index) { chosen(box->itemData(index).toInt()); });
        rows->addRow(rowLabel(title), box);
        return box;
    };
    auto toggle = [&](QFormLayout* rows, const QString& title, bool on, std::function<void(bool)> changed, bool enabled = true,
                      const QString& tip = {}) {
        auto* box = new QCheckBox(title, form);
        box->setChecked(on);
        box->setEnabled(enabled);
        box->setToolTip(tip);
        connect(box, &QCheckBox::toggled, this, std::move(changed));
        rows->addRow(box);
        return box;
    };
    // A text field that reports a number. It formats and reads with the default locale, so 1920
    // may appear as 1,920 and is still read back as 1920.
    auto numberField = [&](QFormLayout* rows, const QString& title, double value, bool whole, std::function<void(double)> changed) {
        auto* field = new QLineEdit(form);
        field->setAccessibleName(title);
        const QLocale locale;
        field->setText(whole ? locale.toString(static_cast<qlonglong>(value)) : locale.toString(value, 'g', 10));
        // editingFinished comes on Enter or when the focus leaves, not on each key. Each edit
        // replaces the whole form, so reporting every key would take the field away while the user
        // is typing.
        connect(field, &QLineEdit::editingFinished, this, [field, whole, changed = std::move(changed)] {
            bool ok = false;
            const double read = whole ? static_cast<double>(QLocale().toLongLong(field->text(), &ok)) : QLocale().toDouble(field->text(), &ok);
            // Text that is not a number, or 12.5 in a whole-number field, is not passed on and the
            // state keeps its previous value.
            if (ok) changed(read);
        });
        rows->addRow(rowLabel(title), field);
        return field;
    };

    // The grouping and the summary of the items appear only while everything is selected, since
    // they mean nothing for a single export.
    if (s.offersExportAll()) {
        QFormLayout* rows = section(QStringLiteral("대상"));
        combo(rows, QStringLiteral("내보내기 대상"),
              {{timeline ? QStringLiteral("현재 시퀀스") : QStringLiteral("현재 사진"), 0}, {QStringLiteral("전체"), 1}}, s.exportAll ? 1 : 0,
              [this](int all) { edit([all](ExportSheetState& st) { st.exportAll = all == 1; }); });
        if (s.exportAll) {
            combo(rows, QStringLiteral("분류"), {{QStringLiteral("시퀀스별"), 0}, {QStringLiteral("파일별"), 1}},
                  s.grouping == ExportAllGrouping::file ? 1 : 0,
                  [this](int g) { edit([g](ExportSheetState& st) { st.grouping = g == 1 ? ExportAllGrouping::file : ExportAllGrouping::sequence; }); },
                  QStringLiteral("시퀀스별: 타임라인과 사진 캔버스 각각 한 파일 · 파일별: 원본마다 한 파일"));
            const std::string summary = s.jobSummary();
            rows->addRow(rowLabel(QStringLiteral("항목")), label(summary.empty() ? QStringLiteral("없음") : toQString(summary)));
        }
    }

    if (s.showsMovieSections()) {
        QFormLayout* rows = section(QStringLiteral("영상"));
        std::vector<std::pair<QString, int>> codecs;
        for (VideoExportCodec c : s.availableCodecs()) codecs.emplace_back(toQString(codecLabel(c)), static_cast<int>(c));
        combo(rows, QStringLiteral("코덱 · 컨테이너"), codecs, static_cast<int>(v.codec),
              [this](int c) { edit([c](ExportSheetState& st) { st.chooseCodec(static_cast<VideoExportCodec>(c)); }); },
              QStringLiteral("ProRes 422 비트레이트는 코덱에서 결정"));
        // AAC is sound only, so the rows for colour, size, frame rate and video bit rate are left
        // out.
        if (v.codec != VideoExportCodec::aac) {
            const VideoColorMode projectMode = effectiveColorSettings(s.project.colorSettings).videoColorMode;
            // -1 stands for no mode of its own, where the project's mode applies. The label names
            // that mode, so the user sees what following the project means at present.
            std::vector<std::pair<QString, int>> modes{{QStringLiteral("프로젝트 · ") + toQString(colorModeLabel(projectMode)), -1}};
            for (VideoColorMode m : s.colorModeChoices()) modes.emplace_back(toQString(colorModeLabel(m)), static_cast<int>(m));
            combo(rows, QStringLiteral("다이내믹 레인지 · 색공간"), modes, v.colorMode ? static_cast<int>(*v.colorMode) : -1,
                  [this](int m) {
                      edit([m](ExportSheetState& st) {
                          st.chooseColorMode(m < 0 ? std::nullopt : std::optional<VideoColorMode>(static_cast<VideoColorMode>(m)));
                      });
                  },
                  QStringLiteral("HDR: HEVC Main10 · Rec.709 출력: HDR 소스 SDR 톤매핑"));
            std::vector<std::pair<QString, int>> sizes;
            for (VideoExportResolution r : {VideoExportResolution::project, VideoExportResolution::hd720, VideoExportResolution::hd1080,
                                             VideoExportResolution::uhd4K})
                sizes.emplace_back(toQString(resolutionLabel(r)), static_cast<int>(r));
            // -1 marks a size typed by hand; it is also the current item when outputSizeChoice()
            // finds no listed resolution.
            sizes.emplace_back(QStringLiteral("직접 입력"), -1);
            const std::optional<VideoExportResolution> size = s.outputSizeChoice();
            combo(rows, QStringLiteral("출력 크기"), sizes, size ? static_cast<int>(*size) : -1,
                  [this](int r) {
                      edit([r](ExportSheetState& st) {
                          st.chooseOutputSize(r < 0 ? std::nullopt : std::optional<VideoExportResolution>(static_cast<VideoExportResolution>(r)));
                      });
                  },
                  v.customSize ? QStringLiteral("가로·세로 16~8192 짝수 픽셀") : QStringLiteral("프로젝트 비율과 가로·세로 방향 유지"));
            if (v.customSize) {
                numberField(rows, QStringLiteral("가로 (픽셀)"), static_cast<double>(v.customSize->width), true, [this](double w) {
                    edit([w](ExportSheetState& st) {
                        // The setting is looked up again when the field reports. edit() changes
                        // the state at once but the form later, so a field can still report after
                        // a listed size has replaced the custom one.
                        if (st.settings.video.customSize) st.settings.video.customSize->width = static_cast<std::int64_t>(w);
                    });
                });
                numberField(rows, QStringLiteral("세로 (픽셀)"), static_cast<double>(v.customSize->height), true, [this](double h) {
                    edit([h](ExportSheetState& st) {
                        if (st.settings.video.customSize) st.settings.video.customSize->height = static_cast<std::int64_t>(h);
                    });
                });
            } else if (v.resolution != VideoExportResolution::project) {
                // A setting that was never chosen counts as allowed, so the box starts ticked. The
                // row is missing for the project's own size, where there is nothing to enlarge to.
                toggle(rows, QStringLiteral("확대 허용"), v.allowUpscale.value_or(true),
                       [this](bool on) { edit([on](ExportSheetState& st) { st.settings.video.allowUpscale = on; }); }, true,
                       QStringLiteral("선택한 출력 크기까지 확대"));
            }
            std::vector<std::pair<QString, int>> rates{
                {QStringLiteral("프로젝트 · %1 fps").arg(static_cast<qlonglong>(s.project.frameRate)), 0}};
            // The items carry positions because their data is an int: 0 is the project's rate and
            // i + 1 stands for kExportFrameRates[i], so item 3 sets kExportFrameRates[2]. The
            // start value -2 matches no item and leaves the box blank for a rate that is not
            // listed.
            int currentRate = v.frameRate == 0 ? 0 : -2;
            for (int i = 0; i < static_cast<int>(std::size(kExportFrameRates)); ++i) {
                rates.emplace_back(toQString(frameRateLabel(kExportFrameRates[i])), i + 1);
                if (v.frameRate == kExportFrameRates[i]) currentRate = i + 1;
            }
            combo(rows, QStringLiteral("프레임률"), rates, currentRate, [this](int i) {
                edit([i](ExportSheetState& st) { st.settings.video.frameRate = i == 0 ? 0 : kExportFrameRates[i - 1]; });
            });
            // ProRes has no target bit rate to enter; the codec determines it.
            if (v.codec != VideoExportCodec::proRes422)
                numberField(rows, QStringLiteral("목표 비트레이트 (Mbps)"), v.bitRateMbps, false,
                            [this](double mbps) { edit([mbps](ExportSheetState& st) { st.settings.video.bitRateMbps = mbps; }); });
        }
        // Adds a row only if the state can give an estimate. It is a helper because the row has
        // two possible places: under the video settings for codecs with a target bit rate, and
        // under the sound settings for AAC. ProRes gets none.
        auto estimate = [&](QFormLayout* rows) {
            if (std::optional<std::int64_t> bytes = s.estimatedByteCount()) {
                QLabel* value = label(QStringLiteral("약 ") + toQString(byteCountText(*bytes)));
                value->setToolTip(QStringLiteral("타임라인 길이와 영상·오디오 비트레이트 기준"));
                rows->addRow(rowLabel(QStringLiteral("예상 용량")), value);
            }
        };
        if (v.codec != VideoExportCodec::aac && v.codec != VideoExportCodec::proRes422) estimate(rows);

        QFormLayout* sound = section(QStringLiteral("오디오 · AAC"));
        // For AAC the box cannot be changed, since a file that holds only sound has nothing left
        // without it.
        toggle(sound, QStringLiteral("오디오 포함"), v.includeAudio,
               [this](bool on) { edit([on](ExportSheetState& st) { st.settings.video.includeAudio = on; }); },
               v.codec != VideoExportCodec::aac);
        if (v.includeAudio) {
            combo(sound, QStringLiteral("샘플 레이트"), {{QStringLiteral("44.1 kHz"), 44100}, {QStringLiteral("48 kHz"), 48000}},
                  static_cast<int>(v.audioSampleRate),
                  [this](int r) { edit([r](ExportSheetState& st) { st.settings.video.audioSampleRate = r; }); });
            combo(sound, QStringLiteral("채널"), {{QStringLiteral("모노"), 1}, {QStringLiteral("스테레오"), 2}},
                  static_cast<int>(v.audioChannels), [this](int c) { edit([c](ExportSheetState& st) { st.chooseAudioChannels(c); }); });
            std::vector<std::pair<QString, int>> kbps;
            for (std::int64_t k : s.audioBitRateChoices()) kbps.emplace_back(QStringLiteral("%1 kbps").arg(k), static_cast<int>(k));
            combo(sound, QStringLiteral("비트레이트"), kbps, static_cast<int>(v.audioBitRateKbps),
                  [this](int k) { edit([k](ExportSheetState& st) { st.settings.video.audioBitRateKbps = k; }); });
            if (v.codec == VideoExportCodec::aac) estimate(sound);
        }
    }

    if (s.showsPictureSections()) {
        QFormLayout* rows = section(QStringLiteral("형식과 색상"));
        combo(rows, QStringLiteral("파일 형식"),
              {{upper("jpeg"), static_cast<int>(ImageExportFormat::jpeg)},
               {upper("png"), static_cast<int>(ImageExportFormat::png)},
               {upper("tiff"), static_cast<int>(ImageExportFormat::tiff)}},
              static_cast<int>(img.format),
              [this](int f) { edit([f](ExportSheetState& st) { st.chooseImageFormat(static_cast<ImageExportFormat>(f)); }); });
        // JPEG holds neither transparency nor 16 bits per channel, so this flag takes away both
        // choices below and adds the quality slider.
        const bool jpeg = img.format == ImageExportFormat::jpeg;
        if (jpeg) {
            auto* row = new QWidget(form);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* slider = new QSlider(Qt::Horizontal, row);
            slider->setRange(10, 100);
            // The clamp moves only the handle. A stored quality of 0.05 puts it at 10 and a value
            // that is not finite puts it at 100, while the setting keeps its number until the user
            // moves the slider.
            slider->setValue(static_cast<int>(std::lround(std::clamp(std::isfinite(img.quality) ? img.quality : 1.0, 0.1, 1.0) * 100)));
            slider->setAccessibleName(QStringLiteral("JPEG 품질"));
            auto* percent = new QLabel(qualityPercent(img.quality), row);
            percent->setFixedWidth(42);
            percent->setAlignment(Qt::AlignCenter);
            line->addWidget(slider, 1);
            line->addWidget(percent);
            // Writes the state directly instead of through edit(), because a rebuild would replace
            // the slider in the middle of a drag. The label and the status line are the two texts
            // brought up to date here; 85 is stored as 0.85.
            connect(slider, &QSlider::valueChanged, this, [this, percent](int value) {
                state_.settings.image.quality = value / 100.0;
                percent->setText(qualityPercent(state_.settings.image.quality));
                status_->setText(toQString(state_.statusLine()));
            });
            rows->addRow(rowLabel(QStringLiteral("JPEG 품질")), row);
        }
        std::vector<std::pair<QString, int>> depths{{QStringLiteral("8비트 / 채널"), 8}};
        if (!jpeg) depths.emplace_back(QStringLiteral("16비트 / 채널"), 16);
        combo(rows, QStringLiteral("비트 깊이"), depths, img.bitDepth,
              [this](int d) { edit([d](ExportSheetState& st) { st.settings.image.bitDepth = d; }); });
        std::vector<std::pair<QString, int>> profiles;
        for (ExportColorProfile p : s.availableColorProfiles())
            profiles.emplace_back(toQString(colorProfileLabel(p)), static_cast<int>(p));
        combo(rows, QStringLiteral("색공간 · 프로파일 포함"), profiles, static_cast<int>(img.colorProfile),
              [this](int p) { edit([p](ExportSheetState& st) { st.settings.image.colorProfile = static_cast<ExportColorProfile>(p); }); });
        // Keeping transparency and choosing a matte exclude each other: the matte row below
        // appears for JPEG, or when transparency is not kept.
        if (!jpeg)
            toggle(rows, QStringLiteral("투명 배경 유지"), img.preserveAlpha,
                   [this](bool on) { edit([on](ExportSheetState& st) { st.settings.image.preserveAlpha = on; }); });
        if (jpeg || !img.preserveAlpha)
            combo(rows, QStringLiteral("투명 영역 배경색"),
                  {{QStringLiteral("흰색"), static_cast<int>(ExportMatte::white)}, {QStringLiteral("검정"), static_cast<int>(ExportMatte::black)}},
                  static_cast<int>(img.matte),
                  [this](int m) { edit([m](ExportSheetState& st) { st.settings.image.matte = static_cast<ExportMatte>(m); }); });

        QFormLayout* size = section(QStringLiteral("이미지 크기"));
        combo(size, QStringLiteral("크기 조정"),
              {{QStringLiteral("프로젝트 원본 크기"), static_cast<int>(ImageExportSize::original)},
               {QStringLiteral("긴 변 지정"), static_cast<int>(ImageExportSize::longEdge)},
               {QStringLiteral("가로·세로 경계 안에 맞춤"), static_cast<int>(ImageExportSize::fitBounds)}},
              static_cast<int>(img.size),
              [this](int m) { edit([m](ExportSheetState& st) { st.settings.image.size = static_cast<ImageExportSize>(m); }); },
              QStringLiteral("원본 비율 유지"));
        // The field delivers a double that may be beyond the range of int, so it is limited before
        // the cast: 5000000000 becomes 1000000000. A negative entry such as -5 becomes -1 and so
        // stays recognisable as negative.
        auto wholeSide = [](double v) { return static_cast<int>(std::clamp(v, -1.0, 1.0e9)); };
        if (img.size == ImageExportSize::longEdge)
            numberField(size, QStringLiteral("긴 변 (픽셀)"), img.longEdge, true, [this, wholeSide](double e) {
                // The inner function takes wholeSide by reference, which holds because edit()
                // calls it before returning and does not keep it.
                edit([&, e](ExportSheetState& st) { st.settings.image.longEdge = wholeSide(e); });
            });
        if (img.size == ImageExportSize::fitBounds) {
            numberField(size, QStringLiteral("최대 가로 (픽셀)"), img.width, true,
                        [this, wholeSide](double w) { edit([&, w](ExportSheetState& st) { st.settings.image.width = wholeSide(w); }); });
            numberField(size, QStringLiteral("최대 세로 (픽셀)"), img.height, true,
                        [this, wholeSide](double h) { edit([&, h](ExportSheetState& st) { st.settings.image.height = wholeSide(h); }); });
        }
        // The original size is never enlarged, so the choice is shown only for the two modes that
        // set a size.
        if (img.size != ImageExportSize::original)
            toggle(size, QStringLiteral("원본보다 크게 확대 허용"), img.allowUpscale,
                   [this](bool on) { edit([on](ExportSheetState& st) { st.settings.image.allowUpscale = on; }); });
        QLineEdit* dpi = numberField(size, QStringLiteral("인쇄 해상도 (DPI)"), img.dpi, false,
                                     [this](double d) { edit([d](ExportSheetState& st) { st.settings.image.dpi = d; }); });
        dpi->setToolTip(QStringLiteral("인쇄 크기 메타데이터 · 픽셀 수는 크기 조정에서 지정"));
    }
    column->addStretch(1);
    // The form built while the export starts is locked as a whole, so no control can change the
    // settings that are being handed over.
    form->setEnabled(!exporting_);
    // The old form is taken out first because setWidget() would delete it on the spot.
    // deleteLater() keeps it until control is back in the event loop, so a control of it that is
    // still handling an event is not destroyed under its own feet.
    QWidget* old = scroll_->takeWidget();
    scroll_->setWidget(form);
    form_ = form;
    if (old) old->deleteLater();
}

// The preview follows the movie settings and the target only; picture settings leave it alone.
void ExportSettingsView::refreshPreview() {
    // An export that is starting counts as not showing, so the rebuild() in startExport() also
    // narrows the sheet and clears the preview.
    const bool shows = state_.showsPreview() && !exporting_;
    setFixedSize(shows ? kSheetWidthWithPreview : kSheetWidth, kSheetHeight);
    previewPane_->setVisible(shows);
    previewDivider_->setVisible(shows);
    // setFixedWidth sets the minimum and the maximum, so both have to be lifted again for the form
    // to fill the narrow sheet.
    if (shows) scroll_->setFixedWidth(kFormWidthWithPreview);
    else scroll_->setMaximumWidth(QWIDGETSIZE_MAX), scroll_->setMinimumWidth(0);
    const std::pair<VideoExportSettings, bool> input{state_.settings.video, shows};
    // Each edit leads here, including those of picture settings and print resolution. Comparing
    // the movie settings and the visibility with the last ones keeps such edits from preparing the
    // same preview again.
    if (previewedInput_ == input) return;
    previewedInput_ = input;
    if (!shows) return preview_->clear();
    const VideoExportSettings::PixelSize size = state_.settings.video.outputSize(state_.project);
    // Both sides count as at least 1, so a custom height of 0 does not divide by zero. 1920 x 1080
    // gives about 1.78.
    previewPane_->setAspect(static_cast<double>(std::max<std::int64_t>(size.width, 1)) / static_cast<double>(std::max<std::int64_t>(size.height, 1)));
    preview_->update(state_.project, state_.settings.video, false);
}

// Keeps only the saved presets that fit the current state. The menu reads this list and not the
// defaults, so saving and deleting both have to call this.
void ExportSettingsView::reloadPresets() {
    savedPresets_ = state_.fittingPresets(SavedExportPreset::load(defaults_));
}

void ExportSettingsView::fillPresetsMenu() {
    QMenu* menu = presets_->menu();
    menu->clear();
    // Each action holds its own copy of the preset, because savedPresets_ can be replaced while
    // the menu's actions still exist.
    for (const SavedExportPreset& preset : savedPresets_) {
        menu->addAction(toQString(preset.name), this, [this, preset] {
            edit([&preset](ExportSheetState& st) { st.applySavedPreset(preset); });
        });
    }
    if (!savedPresets_.empty()) menu->addSeparator();
    for (const BuiltInExportPreset* preset : state_.builtInPresets()) {
        menu->addAction(toQString(preset->label), this, [this, preset] {
            // A built-in preset is applied on top of the settings in force when it is chosen, not
            // those from when the menu was opened.
            edit([preset](ExportSheetState& st) { st.settings = preset->applied(st.settings); });
        });
    }
    menu->addSeparator();
    QAction* save = menu->addAction(QStringLiteral("현재 설정 저장…"), this, [this] { saveCurrentAsPreset(); });
    // Settings that would not pass validation for an export cannot be saved as a preset either.
    save->setEnabled(!state_.validationMessage().has_value());
    // The submenu exists only when there is something to delete. Its actions carry the preset's
    // id, which still names the right one after the list has been reloaded.
    if (!savedPresets_.empty()) {
        QMenu* remove = menu->addMenu(QStringLiteral("내 프리셋 삭제"));
        for (const SavedExportPreset& preset : savedPresets_)
            remove->addAction(toQString(preset.name), this, [this, id = preset.id] { deleteSavedPreset(id); });
    }
}

// Leaving the dialog with cancel saves nothing. If saving reports an error, the message is shown
// and the cached list stays as it was.
void ExportSettingsView::saveCurrentAsPreset() {
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("내보내기 프리셋"), QStringLiteral("이름"), QLineEdit::Normal, {}, &ok);
    if (!ok) return;
    try {
        SavedExportPreset::save(name.toStdString(), state_.kindForSaving(), state_.settings, state_.project, defaults_);
        reloadPresets();
    } catch (const UserFacingError& e) {
        showPresetError(QString::fromUtf8(e.what()));
    }
}

void ExportSettingsView::deleteSavedPreset(const Uuid& id) {
    SavedExportPreset::remove(id, defaults_);
    reloadPresets();
}

// The message is plain text and shown as written. exec() holds the caller until the box is closed.
void ExportSettingsView::showPresetError(const QString& message) {
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("프리셋을 저장할 수 없습니다"));
    box.setText(QStringLiteral("프리셋을 저장할 수 없습니다"));
    box.setInformativeText(message);
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("확인"), QMessageBox::RejectRole);
    box.exec();
}

// The button is already off for invalid settings or a started export, but this is checked again
// because Enter or a direct call can lead here too.
void ExportSettingsView::startExport() {
    if (exporting_ || state_.validationMessage()) return;
    exporting_ = true;
    // Rebuilt directly and not through edit(), since the queued rebuild would come only after the
    // sheet has closed. That is possible here because the button pressed is in the footer and not
    // in the form being replaced.
    rebuild();
    // The preview stops before the export starts; a preparation still running is abandoned.
    preview_->clear();
    // Remembered before the callback runs, so the choices are kept even if the user then leaves
    // the panel without exporting.
    state_.settings.saveLast(defaults_);
    // Everything the posted function needs is copied into locals first. It runs after accept(),
    // when the sheet may already be destroyed, so it must not use a member; state_ or onExport_
    // inside it would bring `this` back in.
    const ExportSettings settings = state_.settings;
    const bool all = state_.exportAll && onExportAll_;
    const ExportAllGrouping grouping = state_.grouping;
    ExportCallback onExport = onExport_;
    ExportAllCallback onExportAll = onExportAll_;
    accept();
    // The store's panels open after the sheet has gone.
    dispatch::MainQueue::shared()->post([=] {
        // A sheet without a callback for a single export simply closes; `all` is true only if the
        // other callback is set.
        if (all) onExportAll(settings, grouping);
        else if (onExport) onExport(settings);
    });
}

}  // namespace kavri
