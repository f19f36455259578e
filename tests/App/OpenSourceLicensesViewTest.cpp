/*
 * Checks the licence window and the data behind it. The embedded resource is held against a fixed
 * table of components and against the model manifest in the source tree, the parser is run on a
 * small hand-written resource, and the window is checked for its list, its text pane and its
 * package label. The window's rows follow the order of bundledComponents(), which lets a test turn
 * a component's place in that vector into a row.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyle>

#include <algorithm>
#include <filesystem>

#include "App/OpenSourceLicensesView.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

// Returns a pointer into the caller's vector, or null when no name matches exactly. It holds only
// while that vector lives unchanged, and the manifest test subtracts components.data() from it to
// get a row number.
const ThirdPartyComponent* find(const std::vector<ThirdPartyComponent>& components, const char* name) {
    auto it = std::find_if(components.begin(), components.end(),
                           [name](const ThirdPartyComponent& c) { return c.name == QString::fromUtf8(name); });
    return it == components.end() ? nullptr : &*it;
}

TEST(OpenSourceLicensesView, TheEmbeddedResourceHoldsEveryLinkedComponentWithItsLicence) {
    const std::vector<ThirdPartyComponent> components = OpenSourceLicensesView::bundledComponents();
    // Each library the application links (or ships data of), the package its text comes from, and a
    // phrase of its licence, so that a component with the wrong or an empty text fails too.
    struct Case { const char* name; const char* package; const char* phrase; };
    // The package column is a prefix. The Qt entries end in a space, so the name must stop there
    // and the version follow, which keeps a longer package name from matching. The others leave
    // the end open, since a number can be part of the name, as in libavcodec59.
    const Case cases[] = {
        {"Qt 6", "libqt6core6 ", "LGPL"},
        {"Qt 6 SVG", "libqt6svg6 ", "LGPL"},
        {"Qt 6 Multimedia", "libqt6multimedia6 ", "LGPL"},
        {"FFmpeg", "libavcodec", "Lesser General Public"},
        {"x264", "libx264", "GPL"},
        {"x265", "libx265", "GPL"},
        {"OpenCV", "libopencv-core", "Apache"},
        {"oneTBB", "libtbb", "Apache"},
        {"OpenImageIO", "libopenimageio", "Apache"},
        {"LibRaw", "libraw", "LGPL"},
        {"Little CMS 2 (lcms2)", "liblcms2", "MIT"},
        {"dlib", "libdlib", "Boost"},
        {"dlib 68-point face landmark model", "libdlib-data", "Copyright"},
        {"ICU", "libicu", "Unicode"},
        {"nlohmann/json", "nlohmann-json3", "MIT"},
        {"simdjson", "libsimdjson", "Apache"},
        {"libsodium", "libsodium", "ISC"},
        {"libcurl", "libcurl", "curl"},
        {"OpenSSL", "libssl", "Apache"},
        {"zlib", "zlib1g", "Jean-loup Gailly"},
        {"libsecret", "libsecret", "LGPL"},
        {"libjpeg-turbo", "libjpeg62-turbo", "IJG"},
        {"libheif", "libheif", "LGPL"},
        {"SpeexDSP", "libspeexdsp", "Xiph"},
        {"stb_image_resize", "libstb", "public domain"},
        {"Noto Sans CJK", "fonts-noto-cjk", "OFL"},
        {"Breeze icons", "breeze-icon-theme", "LGPL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThirdPartyComponent* component = find(components, c.name);
        // ASSERT ends the whole test here, so rows after a missing component are not looked at;
        // the pointer is dereferenced next and must not be null.
        ASSERT_NE(component, nullptr);
        ASSERT_FALSE(component->packages.isEmpty());
        // One matching package is enough, because a component can be made of several, as FFmpeg is
        // of libavformat and libavcodec.
        EXPECT_TRUE(std::ranges::any_of(component->packages, [&](const QString& p) { return p.startsWith(QLatin1String(c.package)); }))
            << component->packages.join(u',').toStdString();
        EXPECT_TRUE(component->text.contains(QLatin1String(c.phrase), Qt::CaseInsensitive));
        // Marker lines give the resource its structure. One left in a bundled text would suggest
        // that two blocks ran together.
        EXPECT_FALSE(component->text.contains(QLatin1String("%%KAVRI-")));
    }
    // The second pass takes in components that the table does not name as well, such as the
    // models.
    for (const ThirdPartyComponent& component : components) {
        SCOPED_TRACE(component.name.toStdString());
        EXPECT_GT(component.text.size(), 200) << "a whole copyright file, not a stub";
        // Splitting at the space must give exactly two parts: "libavcodec59 7:5.1.6" passes, while
        // a bare name without its version gives one part and fails.
        for (const QString& package : component.packages)
            EXPECT_EQ(package.split(u' ').size(), 2) << "package and version: " << package.toStdString();
    }
}

// Every model of the manifest is installed beside it (the build's dependencies install them) and
// listed under the name its licence record gives, with its npm package and the licence the
// manifest names.
TEST(OpenSourceLicensesView, ListsEveryInstalledModelWithItsPackageLicenceAndNotice) {
    const std::vector<ThirdPartyComponent> components = OpenSourceLicensesView::bundledComponents();
    // The manifest comes from the source tree and the components from the resource built into the
    // program, so a resource that lags behind the manifest shows up as a difference.
    const std::filesystem::path folder = std::filesystem::path(KAVRI_SOURCE_DIR) / "KavriStudio/LocalAI/Resources/OwnAI";
    const Json manifest = Json::parse(testing::readFileText(folder / "manifest.json"));
    // With an empty manifest the loop would run zero times and the test would pass with nothing
    // checked.
    ASSERT_FALSE(manifest.at("models").empty());
    for (const Json& model : manifest.at("models")) {
        const std::string file = model.at("file").get<std::string>();
        SCOPED_TRACE(file);
        ASSERT_TRUE(std::filesystem::is_regular_file(folder / file)) << "not installed: run scripts/install-models.sh";
        const std::string record = testing::readFileText(folder / (file + ".licence.txt"));
        ASSERT_FALSE(record.empty()) << "installed without its licence record";
        // The first line of the record is the name. Without a line break find() gives npos, and
        // substr then takes the whole record.
        const std::string name = record.substr(0, record.find('\n'));
        const ThirdPartyComponent* component = find(components, name.c_str());
        ASSERT_NE(component, nullptr) << name;
        // A model comes from a single package, and the checks below read only front().
        ASSERT_EQ(component->packages.size(), 1);
        EXPECT_TRUE(component->packages.front().startsWith(QStringLiteral("npm:@"))) << component->packages.front().toStdString();
        const std::string licence = model.at("licence").get<std::string>();
        EXPECT_TRUE(component->text.contains(QString::fromStdString("Licence: " + licence))) << licence;
        EXPECT_TRUE(component->text.contains(QStringLiteral("NOTICE")));
        // Other licences are checked only by their "Licence:" line and the word NOTICE.
        if (licence == "Apache-2.0") {
            EXPECT_TRUE(component->text.contains(QStringLiteral("Apache License")));
        }
        // The window names the package's registry, not Debian's.
        OpenSourceLicensesView view;
        // The sizes are compared first because the next line uses a position in components as a
        // row of the view's own list.
        ASSERT_EQ(view.components().size(), components.size());
        view.componentList()->setCurrentRow(static_cast<int>(component - components.data()));
        // mid(4) drops the four characters "npm:", so a package "npm:@scope/name 1.0" is expected
        // on the label as "@scope/name 1.0".
        EXPECT_EQ(view.packagesLabel()->text(), QStringLiteral("npm 패키지 · ") + component->packages.front().mid(4));
    }
}

// The list is as wide as its longest name: the models' long names are read whole, not cut.
TEST(OpenSourceLicensesView, TheListShowsEveryComponentsNameWhole) {
    OpenSourceLicensesView view;
    view.show();
    // The widths are read only after the events of showing the window have run, since these carry
    // the layout.
    QApplication::processEvents();
    QListWidget& list = *view.componentList();
    const QFontMetrics metrics(list.font());
    // Qt's common style draws an item's text inside a margin of PM_FocusFrameHMargin + 1 on either
    // side, hence the factor of two. Without it a name that is cut by a few pixels would still
    // pass.
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    for (int row = 0; row < list.count(); ++row) {
        const QString name = list.item(row)->text();
        SCOPED_TRACE(name.toStdString());
        // The viewport is measured, not the list, because the frame and a vertical scroll bar take
        // room away from the names.
        EXPECT_LE(metrics.horizontalAdvance(name) + margins, list.viewport()->width());
    }
    EXPECT_GE(view.licenseText()->width(), 400) << "the licence text keeps its room";
}

TEST(OpenSourceLicensesView, ReadsComponentsPackagesAndTextsOfTheResourceForm) {
    // The sample holds the edge cases of the form: lines before the first component are dropped, a
    // package marker counts only ahead of the text marker, and a name outside ASCII must come
    // through as UTF-8.
    const QByteArray resource =
        "ignored preamble\n"
        "%%KAVRI-COMPONENT%% FFmpeg\n"
        "%%KAVRI-PACKAGE%% libavformat59 7:5.1.6\n"
        "%%KAVRI-PACKAGE%% libavcodec59 7:5.1.6\n"
        "%%KAVRI-TEXT%%\n"
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "%%KAVRI-PACKAGE%% looks like a marker but is text\n"
        "\n"
        "%%KAVRI-COMPONENT%% 한글 이름\n"
        "%%KAVRI-PACKAGE%% fonts-noto-cjk 1:20220127\n"
        "%%KAVRI-TEXT%%\n"
        "SIL OPEN FONT LICENSE\n";
    const std::vector<ThirdPartyComponent> components = OpenSourceLicensesView::parseComponents(resource);
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0].name, QStringLiteral("FFmpeg"));
    EXPECT_EQ(components[0].packages, (QStringList{"libavformat59 7:5.1.6", "libavcodec59 7:5.1.6"}));
    // Line breaks inside a text stay, but the blank line and the line break at its end are not
    // part of it.
    EXPECT_EQ(components[0].text, QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                                                 "%%KAVRI-PACKAGE%% looks like a marker but is text"));
    EXPECT_EQ(components[1].name, QStringLiteral("한글 이름"));
    EXPECT_EQ(components[1].text, QStringLiteral("SIL OPEN FONT LICENSE"));
    // An empty resource gives no components at all, not one with empty fields.
    EXPECT_TRUE(OpenSourceLicensesView::parseComponents(QByteArray()).empty());
}

TEST(OpenSourceLicensesView, ListsTheComponentsAndShowsTheChosenOnesText) {
    OpenSourceLicensesView view;
    ASSERT_FALSE(view.components().empty());
    EXPECT_EQ(view.windowTitle(), QStringLiteral("오픈소스 라이선스"));
    EXPECT_EQ(view.componentList()->count(), static_cast<int>(view.components().size()));
    // The window chooses row 0 by itself, so the text pane is filled before the user clicks
    // anything.
    EXPECT_EQ(view.componentList()->currentRow(), 0);
    EXPECT_EQ(view.licenseText()->toPlainText(), view.components().front().text);
    EXPECT_TRUE(view.licenseText()->isReadOnly());

    // If FFmpeg were absent, find_if would return end() and the distance would equal the number of
    // components. ASSERT_LT catches that before the value is used as a row and an index.
    const int ffmpeg = static_cast<int>(std::distance(
        view.components().begin(), std::find_if(view.components().begin(), view.components().end(),
                                                [](const ThirdPartyComponent& c) { return c.name == QStringLiteral("FFmpeg"); })));
    ASSERT_LT(ffmpeg, view.componentList()->count());
    view.componentList()->setCurrentRow(ffmpeg);
    EXPECT_EQ(view.licenseText()->toPlainText(), view.components()[static_cast<std::size_t>(ffmpeg)].text);
    EXPECT_TRUE(view.packagesLabel()->text().startsWith(QStringLiteral("Debian 패키지 · libavformat")));
}

}  // namespace
}  // namespace kavri::test
