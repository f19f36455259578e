#pragma once

#include <QFileDialog>
#include <QStringList>

namespace kavri {

// The application's open and save panel: Qt's widget file dialog with the Korean file list (see
// useKoreanFileList). Names typed into its name field are the choice. Qt keeps the list's
// selection in step with typed names only over its own model, not through the Korean list, and
// hands over the selection before the names: left alone it would open the row the list had
// highlighted in place of the typed names. When files are opened by name, every named
// file must be there and readable; otherwise a message names each that is not and why, and the
// panel stays open.
class StudioFilePanel : public QFileDialog {
public:
    StudioFilePanel(QWidget* parent, const QString& title);

    // The chosen files after the panel was accepted, as absolute paths.
    QStringList chosenFiles() const;

    // The names of a name field: each "quoted" name, or the whole text when it holds no quote.
    static QStringList typedNames(const QString& text);

    void accept() override;

private:
    // The list's selection as the typed names give it, so that its highlight and the open button
    // answer the names.
    void selectTypedNames(const QString& text);

    QStringList typedChoice_;
};

}  // namespace kavri
