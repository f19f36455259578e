#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QByteArray;
class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace kavri {

// One third-party component the application is built with: its name, the Debian packages it
// comes from ("libavformat59 7:5.1.6-0+deb12u1") and their copyright and licence text.
struct ThirdPartyComponent {
    QString name;
    QStringList packages;
    QString text;
};

// The "오픈소스 라이선스" window: the components on the left, the chosen one's packages and licence
// text on the right. The texts come from the resource the build gathers from the packages'
// copyright files (cmake/ThirdPartyLicenses.cmake); nothing is read from the system at run time.
class OpenSourceLicensesView : public QDialog {
public:
    explicit OpenSourceLicensesView(QWidget* parent = nullptr);

    QListWidget* componentList() const { return list_; }
    QLabel* packagesLabel() const { return packages_; }
    QPlainTextEdit* licenseText() const { return text_; }
    const std::vector<ThirdPartyComponent>& components() const { return components_; }

    // The components of the embedded resource, in the build's order.
    static std::vector<ThirdPartyComponent> bundledComponents();
    // Reads the resource's form; lines before the first component are ignored.
    static std::vector<ThirdPartyComponent> parseComponents(const QByteArray& resource);

    static constexpr const char* kResourcePath = ":/kavri/licenses/third-party-licenses.txt";
    static constexpr const char* kTitle = "오픈소스 라이선스";
    static constexpr const char* kUnreadableMessage = "라이선스 정보를 읽을 수 없습니다.";

private:
    void showComponent(int row);

    std::vector<ThirdPartyComponent> components_;
    QListWidget* list_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* packages_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
};

}  // namespace kavri
