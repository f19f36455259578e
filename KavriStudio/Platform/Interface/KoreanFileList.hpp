#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

namespace kavri {

// The list of Qt's own file dialog in Korean: its file model names folders "Folder" and writes
// dates in the English form of the process's C locale. Folders read "폴더", files "PNG 파일" (by
// their extension), and dates "2025. 3. 4. 오후 2:05"; everything else passes unchanged.
class KoreanFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static constexpr int kSizeColumn = 1;
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;
};

// Gives the dialog's list that model and its size, type and date columns the width of their
// widest text; once shown, the side list takes the width of its widest place and the dialog grows
// until every column shows (Qt's widget dialog; a native one draws its own).
void useKoreanFileList(QFileDialog& dialog);

}  // namespace kavri
