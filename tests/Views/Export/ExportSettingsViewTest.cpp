/*
 * Exercises the export settings sheet for movie and photo projects: its form, status line,
 * preview, presets and the callbacks that receive the result. The fixture owns the defaults and
 * collects what the sheet hands over in two lists, one for a single export and one for exporting
 * everything. Tests change settings through the sheet or its widgets, call settle() so that Qt
 * events and main-queue work take effect, and then read the sheet back. Confirming writes the
 * settings to the defaults, while cancelling leaves them untouched.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Export/ExportPreviewController.hpp"
#include "Views/Export/ExportPreviewView.hpp"
#include "Views/Export/ExportSettingsView.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri {
namespace {

// The sheet holds callbacks that capture this fixture and is handed its defaults, so it is
// declared last and destroyed first. The fixture must also stay at one address while the sheet
// lives.
struct SheetFixture {
    test::ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::vector<ExportSettings> exported;
    std::vector<std::pair<ExportSettings, ExportAllGrouping>> exportedAll;
    std::unique_ptr<ExportSettingsView> sheet;

    // With offersAll false, the export-all callback stays an empty std::function, which is how a
    // caller tells the sheet that exporting everything is not on offer.
    explicit SheetFixture(ExportSheetState state, bool offersAll = true) {
        ExportSettingsView::ExportAllCallback all;
        if (offersAll) all = [this](const ExportSettings& s, ExportAllGrouping g) { exportedAll.emplace_back(s, g); };
        sheet = std::make_unique<ExportSettingsView>(std::move(state), defaults,
                                                     [this](const ExportSettings& s) { exported.push_back(s); }, all);
        sheet->show();
    }
    // Reads the combo boxes from the live form on each call, so the list reflects the form after a
    // settings change.
    QStringList comboTitles() const {
        QStringList names;
        for (QComboBox* box : sheet->form()->findChildren<QComboBox*>()) names << box->accessibleName();
        return names;
    }
    // Qt events run first, so main-queue work they post is carried out in the same call.
    void settle() {
        QApplication::processEvents();
        queue->runUntilIdle();
    }
};

// A one-minute clip on a single movie asset. The tests here do not create a file at that path;
// they rely on the project data alone.
StudioProject movieProject() {
    StudioProject p;
    p.workspace = Workspace::video;
    MediaAsset movie;
    movie.kind = MediaKind::video;
    movie.path = "/media/take.mov";
    p.assets = {movie};
    TimelineClip c;
    c.assetID = movie.id;
    c.duration = 60;
    p.clips = {c};
    return p;
}

TEST(ExportSettingsView, ShowsTheMovieFormAndHandsTheRememberedSettingsToTheExport) {
    ExportSheetState state;
    state.project = movieProject();
    state.everything = state.project;
    SheetFixture f(state);
    EXPECT_EQ(f.sheet->width(), 1000);  // with the preview
    EXPECT_EQ(f.sheet->height(), 720);
    EXPECT_TRUE(f.sheet->previewPane()->isVisible());
    EXPECT_TRUE(*f.sheet->preview().loading);
    EXPECT_EQ(f.sheet->statusLabel()->text(), QStringLiteral("1920 × 1080 · 30 fps · SDR · Rec.709"));
    EXPECT_TRUE(f.sheet->exportButton()->isEnabled());
    EXPECT_EQ(f.sheet->exportButton()->text(), QStringLiteral("저장 위치 선택…"));
    EXPECT_TRUE(f.comboTitles().contains(QStringLiteral("코덱 · 컨테이너")));
    EXPECT_FALSE(f.comboTitles().contains(QStringLiteral("파일 형식")));

    ExportSettings edited = f.sheet->state().settings;
    // An audio codec leaves no picture to preview: the pane hides, the preview stops loading and
    // the sheet narrows from 1000 to 600. Going back to H.264 below widens it again.
    edited.video.codec = VideoExportCodec::aac;
    f.sheet->setSettings(edited);
    f.settle();
    EXPECT_EQ(f.sheet->width(), 600);
    EXPECT_FALSE(f.sheet->previewPane()->isVisible());
    EXPECT_FALSE(*f.sheet->preview().loading);
    edited.video.codec = VideoExportCodec::h264;
    f.sheet->setSettings(edited);
    f.settle();
    EXPECT_EQ(f.sheet->width(), 1000);
    // A frame rate of 500 is refused. The button is disabled and the status line carries the
    // reason in place of the summary.
    edited.video.frameRate = 500;
    f.sheet->setSettings(edited);
    f.settle();
    EXPECT_FALSE(f.sheet->exportButton()->isEnabled());
    EXPECT_EQ(f.sheet->statusLabel()->text().toStdString(), kVideoValuesMessage);

    // A valid rate has to enable the button again, otherwise the click below would do nothing.
    edited.video.frameRate = 25;
    f.sheet->setSettings(edited);
    f.settle();
    QTest::mouseClick(f.sheet->exportButton(), Qt::LeftButton);
    f.settle();
    ASSERT_EQ(f.exported.size(), 1u);
    EXPECT_EQ(f.exported[0].video.frameRate, 25);
    EXPECT_TRUE(f.exportedAll.empty());
    // Confirming also stores the settings, so what loadLast returns must equal what the callback
    // received.
    EXPECT_EQ(ExportSettings::loadLast(f.defaults), f.exported[0]);
    EXPECT_FALSE(f.sheet->isVisible());
}

TEST(ExportSettingsView, SwitchesToEverythingAndCancelsWithoutRemembering) {
    ExportSheetState state;
    state.project = movieProject();
    state.everything = state.project;
    SheetFixture f(state);
    // Exporting everything takes the narrow layout without the preview, and the button asks for a
    // folder instead of a file location.
    f.sheet->setExportAll(true, ExportAllGrouping::file);
    f.settle();
    EXPECT_EQ(f.sheet->width(), 600);
    EXPECT_EQ(f.sheet->exportButton()->text(), QStringLiteral("폴더 선택…"));
    EXPECT_EQ(f.sheet->statusLabel()->text(), QStringLiteral("파일별 · 영상 1 · 영상/오디오/사진 폴더"));
    EXPECT_TRUE(f.comboTitles().contains(QStringLiteral("분류")));
    QTest::mouseClick(f.sheet->cancelButton(), Qt::LeftButton);
    f.settle();
    EXPECT_TRUE(f.exported.empty());
    EXPECT_TRUE(f.exportedAll.empty());
    // Cancelling must not write the defaults key at all, which is stricter than storing unchanged
    // settings.
    EXPECT_FALSE(f.defaults.value(ExportSettings::kDefaultsKey).has_value());

    // The second fixture has its own defaults and lists, and the state is passed by value, so
    // nothing done in the first sheet carries over.
    SheetFixture again(state);
    again.sheet->setExportAll(true, ExportAllGrouping::sequence);
    again.settle();
    QTest::mouseClick(again.sheet->exportButton(), Qt::LeftButton);
    again.settle();
    ASSERT_EQ(again.exportedAll.size(), 1u);
    EXPECT_EQ(again.exportedAll[0].second, ExportAllGrouping::sequence);
}

TEST(ExportSettingsView, ShowsThePictureFormInPhotoWorkspacesWithItsPresets) {
    ExportSheetState state;
    state.project.workspace = Workspace::image;
    state.project.canvasWidth = 6000;
    state.project.canvasHeight = 4000;
    // No export-all callback is passed here, and the form is expected to come without the export
    // target box.
    SheetFixture f(state, false);
    EXPECT_EQ(f.sheet->statusLabel()->text(), QStringLiteral("6000 × 4000 · 8비트 · sRGB · JPEG"));
    EXPECT_TRUE(f.comboTitles().contains(QStringLiteral("파일 형식")));
    EXPECT_FALSE(f.comboTitles().contains(QStringLiteral("내보내기 대상")));
    QMenu* menu = f.sheet->presetsButton()->menu();
    // Emitted by hand, so the menu can fill itself as it would on opening, without a popup
    // appearing in the test.
    Q_EMIT menu->aboutToShow();
    QStringList titles;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"웹 · JPEG / sRGB / 긴 변 2560", "인쇄 · TIFF / 16비트 / Adobe RGB", "투명 이미지 · PNG / 16비트 / P3",
                                   "현재 설정 저장…"}));
    // The index counts separators too. Entry 1 is the print preset, which moves the summary from
    // 8-bit sRGB JPEG to 16-bit Adobe RGB TIFF and keeps the 6000 × 4000 size.
    menu->actions()[1]->trigger();
    f.settle();
    EXPECT_EQ(f.sheet->state().settings.image.format, ImageExportFormat::tiff);
    EXPECT_EQ(f.sheet->statusLabel()->text(), QStringLiteral("6000 × 4000 · 16비트 · Adobe RGB (1998) · TIFF"));
}

// Number fields show and read numbers the way the user's locale writes them; text the locale
// cannot read leaves the value as it was.
TEST(ExportSettingsView, DecimalFieldsFollowTheUsersLocale) {
    // Keeps the current default locale so it can be put back at the end; the default is shared by
    // the whole process.
    const QLocale before;
    // Has to happen before the sheet is built, because the first check reads the text the field
    // was created with: 12.5 shown as 12,5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ExportSheetState state;
    state.project = movieProject();
    state.settings.video.bitRateMbps = 12.5;
    SheetFixture f(state, false);
    // Finds a number field by its accessible name, or returns null so that the caller can assert
    // on it.
    auto field = [&](const QString& title) -> QLineEdit* {
        for (QLineEdit* e : f.sheet->form()->findChildren<QLineEdit*>())
            if (e->accessibleName() == title) return e;
        return nullptr;
    };
    QLineEdit* rate = field(QStringLiteral("목표 비트레이트 (Mbps)"));
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->text(), QStringLiteral("12,5"));
    struct Typed {
        QString text;
        double expected;
    };
    // The order matters: 8,25 is read as 8.25, the unreadable word must then leave that 8.25 in
    // place, and 40 shows that the field still accepts input afterwards.
    for (const Typed& t : {Typed{QStringLiteral("8,25"), 8.25}, Typed{QStringLiteral("zwanzig"), 8.25}, Typed{QStringLiteral("40"), 40}}) {
        SCOPED_TRACE(t.text.toStdString());
        // Looked up again in each round, so the test does not depend on the field surviving the
        // previous edit.
        rate = field(QStringLiteral("목표 비트레이트 (Mbps)"));
        ASSERT_NE(rate, nullptr);
        rate->setText(t.text);
        // QLineEdit does not emit editingFinished for setText, so the end of typing is signalled
        // by hand.
        Q_EMIT rate->editingFinished();
        f.settle();
        EXPECT_DOUBLE_EQ(f.sheet->state().settings.video.bitRateMbps, t.expected);
    }
    QLocale::setDefault(before);
}

TEST(ExportSettingsView, OffersTheColourProfilesItCanEmbed) {
    ExportSheetState state;
    state.project.workspace = Workspace::image;
    state.project.canvasWidth = 600;
    state.project.canvasHeight = 400;
    SheetFixture f(state, false);
    QComboBox* profiles = nullptr;
    for (QComboBox* box : f.sheet->form()->findChildren<QComboBox*>())
        if (box->accessibleName() == QStringLiteral("색공간 · 프로파일 포함")) profiles = box;
    ASSERT_NE(profiles, nullptr);
    QStringList labels;
    for (int i = 0; i < profiles->count(); ++i) labels << profiles->itemText(i);
    // The whole list is compared, so adding, removing or reordering a profile has to be matched
    // here.
    EXPECT_EQ(labels, (QStringList{"sRGB", "Display P3", "Adobe RGB (1998)"}));
}

}  // namespace
}  // namespace kavri
