#pragma once

#include <QFileDialog>
#include <QStringList>

#include <functional>

namespace kavri {

// The application's open and save panel: Qt's widget file dialog with the Korean file list (see
// useKoreanFileList). Rows picked in its list are the choice, whatever their names hold, and so
// are names typed into its name field. Qt keeps the list's selection in step with typed names only
// over its own model, not through the Korean list, and hands over the selection before the names:
// left alone it would open the row the list had highlighted in place of the typed names. When
// files are opened by name, every named file must be there and readable; otherwise a message
// names each that is not and why, and the panel stays open.
class StudioFilePanel : public QFileDialog {
public:
    StudioFilePanel(QWidget* parent, const QString& title);

    // The chosen files after the panel was accepted, as absolute paths.
    QStringList chosenFiles() const;

    // The names of a name field, in their order: the whole text when it names a file that
    // `exists`, otherwise each "quoted" name and each run of text between them. A name may hold
    // quotes itself: a quoted name ends at a quote followed by a space or the end of the text,
    // the first such quote that closes a name that exists when there is one.
    static QStringList typedNames(const QString& text, const std::function<bool(const QString&)>& exists);

    void accept() override;

private:
    // The text the list writes into the name field for its picked rows (Qt's form: a name alone,
    // several names each in quotes); empty when no file row is picked.
    QString pickedRowsText() const;
    // The list's selection as the typed names give it, so that its highlight and the open button
    // answer the names.
    void selectTypedNames(const QString& text);

    QStringList typedChoice_;
};

}  // namespace kavri
