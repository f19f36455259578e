/*
 * Parses the embedded licence text into components and shows them in a dialog. The constructor
 * loads the components before it builds any widget, fills the list with their names and then
 * selects the first row. That selection, like later ones, reaches showComponent through the list's
 * row signal, which fills the name, package and text fields on the right. When no component could
 * be read, the dialog shows a message in the text field instead.
 */
#include "App/OpenSourceLicensesView.hpp"

#include <algorithm>

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri {

namespace {

// The component and package marks end in a space and are matched as prefixes, the rest of the line
// being the value. The text mark carries no value and must be the whole line.
constexpr QLatin1StringView kComponentMark("%%KAVRI-COMPONENT%% ");
constexpr QLatin1StringView kPackageMark("%%KAVRI-PACKAGE%% ");
constexpr QLatin1StringView kTextMark("%%KAVRI-TEXT%%");

}  // namespace

// Walks the resource line by line with one flag, inText, that tells a component's head from its
// licence text. A component mark named "zlib", a package mark "zlib1g 1.2", the text mark and two
// lines of text give one component with one package and a two-line text.
std::vector<ThirdPartyComponent> OpenSourceLicensesView::parseComponents(const QByteArray& resource) {
    std::vector<ThirdPartyComponent> components;
    bool inText = false;
    QStringList text;
    // Closes the component in progress by joining its collected lines. It runs before a new
    // component is pushed, because back() must still be the one the lines belong to. At the first
    // mark there is no component yet, so it just clears the buffer.
    auto finish = [&] {
        if (!components.empty()) components.back().text = text.join(QLatin1Char('\n')).trimmed();
        text.clear();
    };
    for (const QString& line : QString::fromUtf8(resource).split(QLatin1Char('\n'))) {
        // Tested first, even inside a text, since the next component mark is what ends a licence
        // text.
        if (line.startsWith(kComponentMark)) {
            finish();
            components.push_back({line.mid(kComponentMark.size()).trimmed(), {}, {}});
            inText = false;
        } else if (components.empty()) {
            continue;
        } else if (!inText && line.startsWith(kPackageMark)) {
            // Packages count only between the component mark and the text mark. Once the text has
            // begun, a line that looks like a package mark is kept as part of the text.
            components.back().packages << line.mid(kPackageMark.size()).trimmed();
        } else if (!inText && line == kTextMark) {
            inText = true;
        } else if (inText) {
            text << line;
        }
    }
    // The last component has no following mark to close it, so without this call its text would be
    // lost.
    finish();
    return components;
}

std::vector<ThirdPartyComponent> OpenSourceLicensesView::bundledComponents() {
    QFile file(QString::fromLatin1(kResourcePath));
    // A resource that cannot be opened gives an empty list, which the constructor turns into the
    // unreadable message.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parseComponents(file.readAll());
}

OpenSourceLicensesView::OpenSourceLicensesView(QWidget* parent) : QDialog(parent), components_(bundledComponents()) {
    setWindowTitle(QString::fromUtf8(kTitle));
    resize(900, 640);
    setMinimumSize(640, 420);
    fillBackground(*this, StudioPalette::background());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(studioLabel(QString::fromUtf8(kTitle), 16, QFont::DemiBold, StudioPalette::primaryText(), this));
    QLabel* intro = studioLabel(QStringLiteral("KAVRI Studio가 함께 쓰는 오픈소스 구성 요소와 그 저작권 · 라이선스 전문입니다."), 12.5,
                                QFont::Normal, StudioPalette::secondaryText(), this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* body = new QHBoxLayout();
    body->setSpacing(16);
    list_ = new QListWidget(this);
    list_->setFont(studioFont(13));
    list_->setAccessibleName(QStringLiteral("구성 요소"));
    list_->setTextElideMode(Qt::ElideNone);
    int widest = 0;
    for (const ThirdPartyComponent& component : components_) {
        list_->addItem(component.name);
        widest = std::max(widest, list_->fontMetrics().horizontalAdvance(component.name));
    }
    // Every name whole (the models' names are long): the text, the item's margins on both sides,
    // the frame and the scroll bar.
    const int itemMargins = 2 * (list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1) + 8;
    const int chrome = 2 * list_->frameWidth() + list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    // Short names still get a list 240 pixels wide; a longer name widens it, as elision is turned
    // off above.
    list_->setFixedWidth(std::max(240, widest + itemMargins + chrome));
    body->addWidget(list_);

    auto* detail = new QVBoxLayout();
    detail->setSpacing(6);
    name_ = studioLabel(QString(), 14.5, QFont::DemiBold, StudioPalette::primaryText(), this);
    // A QLabel guesses by default whether its text is rich text. Plain text is forced so that
    // characters such as "<" in a name appear as written.
    name_->setTextFormat(Qt::PlainText);
    detail->addWidget(name_);
    packages_ = studioLabel(QString(), 11.5, QFont::Normal, StudioPalette::mutedText(), this);
    packages_->setWordWrap(true);
    packages_->setTextFormat(Qt::PlainText);
    packages_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail->addWidget(packages_);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont mono(QStringLiteral("Noto Sans Mono CJK KR"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(10);
    text_->setFont(mono);
    text_->setAccessibleName(QStringLiteral("라이선스 전문"));
    detail->addWidget(text_, 1);
    body->addLayout(detail, 1);
    column->addLayout(body, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* close = new StudioActionButton(QStringLiteral("닫기"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    column->addLayout(buttons);

    // Connected before the first row is selected below, because that selection is what fills the
    // right side when the dialog opens.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { showComponent(row); });
    if (components_.empty()) {
        text_->setPlainText(QString::fromUtf8(kUnreadableMessage));
        return;
    }
    list_->setCurrentRow(0);
}

void OpenSourceLicensesView::showComponent(int row) {
    // The list reports row -1 when nothing is current, so the index is checked before the cast to
    // an unsigned type.
    if (row < 0 || row >= static_cast<int>(components_.size())) return;
    const ThirdPartyComponent& component = components_[static_cast<std::size_t>(row)];
    name_->setText(component.name);
    // The models come from npm ("npm:" + package), everything else from Debian packages.
    QStringList packages = component.packages;
    // all_of is true for an empty list, hence the separate check for emptiness. One entry without
    // the prefix is enough to put the whole list under the Debian label with its entries
    // unchanged.
    const bool fromNpm = !packages.isEmpty() &&
                         std::all_of(packages.begin(), packages.end(), [](const QString& p) { return p.startsWith(QStringLiteral("npm:")); });
    // Cuts the four characters of the prefix, so "npm:abc" is shown as "abc". This changes the
    // local copy; the stored component keeps its prefix for the next time it is chosen.
    if (fromNpm)
        for (QString& package : packages) package.remove(0, 4);
    packages_->setText((fromNpm ? QStringLiteral("npm 패키지 · ") : QStringLiteral("Debian 패키지 · ")) + packages.join(QStringLiteral(" · ")));
    text_->setPlainText(component.text);  // plain text: the files are shown as written
    text_->moveCursor(QTextCursor::Start);
}

}  // namespace kavri
