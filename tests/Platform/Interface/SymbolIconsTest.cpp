#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "Platform/Interface/SymbolIcons.hpp"
#include "Workspace/TimelineTool.hpp"
#include "Workspace/WorkspaceLabel.hpp"

namespace kavri {
namespace {

// Every symbol the sources name where an icon is drawn: the first argument of the kit's icon
// calls and buttons, and the workspaces' symbols.
std::set<std::string> symbolsInUse() {
    std::set<std::string> found;
    const std::regex call(R"re((symbolIcon|StudioToolbarButton|StudioHomeRowButton)\(\s*"([^"]+)")re");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(KAVRI_SOURCE_DIR) / "KavriStudio")) {
        auto extension = entry.path().extension();
        if (extension != ".cpp" && extension != ".hpp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) found.insert((*it)[2]);
    }
    for (const WorkspaceLabel& label : kWorkspaceLabels) found.insert(std::string(label.symbol));
    for (TimelineTool tool : kTimelineTools) found.insert(std::string(timelineToolSymbol(tool)));
    return found;
}

TEST(SymbolIcons, EverySymbolInUseResolvesToABreezeIcon) {
    std::set<std::string> used = symbolsInUse();
    EXPECT_GE(used.size(), 10u);  // the scan found the call sites
    for (const std::string& symbol : used) {
        SCOPED_TRACE(symbol);
        auto name = themeIconName(symbol);
        ASSERT_TRUE(name.has_value()) << "no icon for this symbol in the table";
        EXPECT_TRUE(QIcon::hasThemeIcon(QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size()))));
        QIcon icon = symbolIcon(symbol);
        EXPECT_FALSE(icon.isNull());
        EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    }
}

// The interface is dark: an icon drawn dark on it is not seen. (A few icons of the dark theme are
// drawn in the light theme's text colour.)
TEST(SymbolIcons, EveryTableEntryShowsLightOnTheDarkInterface) {
    for (const SymbolIconName& entry : symbolIconTable()) {
        SCOPED_TRACE(std::string(entry.symbol));
        const QImage image = symbolIcon(entry.symbol).pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
        double lightness = 0, coverage = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                lightness += c.alphaF() * c.lightnessF();
                coverage += c.alphaF();
            }
        ASSERT_GT(coverage, 0);
        EXPECT_GT(lightness / coverage, 0.35) << "drawn dark on dark";
    }
}

// A symbol listed twice would never show its second icon. The monitors' frame steps have a glyph
// of one step, not the one of the jumps to an end or to the next key.
TEST(SymbolIcons, EachSymbolHasOneEntryAndAFrameStepIsNoJump) {
    std::set<std::string_view> seen;
    for (const SymbolIconName& entry : symbolIconTable()) EXPECT_TRUE(seen.insert(entry.symbol).second) << entry.symbol;
    for (const auto& [step, jump] : {std::pair{"backward.frame", "backward.end"}, std::pair{"forward.frame", "forward.end"},
                                     std::pair{"backward.frame", "backward.end.fill"}, std::pair{"forward.frame", "forward.end.fill"}}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(themeIconName(step).has_value());
        EXPECT_NE(themeIconName(step), themeIconName(jump));
    }
}

TEST(SymbolIcons, EveryTableEntryResolvesAndAnUnknownSymbolHasNoIcon) {
    for (const SymbolIconName& entry : symbolIconTable()) {
        SCOPED_TRACE(std::string(entry.symbol));
        EXPECT_FALSE(symbolIcon(entry.symbol).pixmap(22, 22).isNull());
    }
    EXPECT_EQ(themeIconName("no.such.symbol"), std::nullopt);
    EXPECT_TRUE(symbolIcon("no.such.symbol").isNull());
    EXPECT_EQ(QIcon::themeName(), QStringLiteral("breeze-dark"));
}

}  // namespace
}  // namespace kavri
