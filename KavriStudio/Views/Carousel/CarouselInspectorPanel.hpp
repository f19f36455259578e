#pragma once

#include <QScrollArea>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Carousel/CarouselDocument.hpp"

class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace kavri {

class CarouselEditorView;

// The column of the card-news sheet that edits the selected card: its template, texts, accent
// colour and photos, showing only the fields its template draws. Typing and colour dragging are
// interactive changes (one undo step per visit of a field or per drag), template and photo
// choices discrete ones; every change goes through the sheet.
class CarouselInspectorPanel : public QScrollArea {
public:
    CarouselInspectorPanel(CarouselEditorView& editor, QWidget* parent = nullptr);

    // Shows the selected card as the store holds it now.
    void refresh();

    // Parts, for tests and the screenshot scenes.
    QToolButton* templateTile(CarouselTemplate t) const { return tiles_[std::size_t(t)]; }
    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* bodyEditor() const { return body_; }
    QLineEdit* leftLabelField() const { return left_; }
    QLineEdit* rightLabelField() const { return right_; }
    QLineEdit* stepField(std::size_t i) const { return steps_[i]; }
    QPushButton* colorWell() const { return color_; }
    QComboBox* photoPicker(std::size_t slot) const { return photos_[slot]; }
    QCheckBox* picksOnlyToggle() const { return picksOnly_; }

    // The accent written from a picked colour: "#RRGGBB" with upper-case digits.
    static std::string accentHexOf(double red, double green, double blue);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchFocus(QWidget* field, std::string key);
    void chooseColor();
    void choosePhoto(std::size_t slot, int index);
    void refreshPhotoPicker(std::size_t slot, const CarouselPage& page);

    CarouselEditorView& editor_;
    std::array<QToolButton*, 5> tiles_{};
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QWidget* comparisonRows_ = nullptr;
    QLineEdit* left_ = nullptr;
    QLineEdit* right_ = nullptr;
    QWidget* stepRows_ = nullptr;
    std::array<QLineEdit*, 3> steps_{};
    QPushButton* color_ = nullptr;
    QColorDialog* colorDialog_ = nullptr;
    QWidget* photoRows_ = nullptr;
    QCheckBox* picksOnly_ = nullptr;
    std::array<QLabel*, 2> photoLabels_{};
    std::array<QComboBox*, 2> photos_{};
    std::vector<std::pair<QObject*, std::string>> focusKeys_;
    bool refreshing_ = false;
};

}  // namespace kavri
