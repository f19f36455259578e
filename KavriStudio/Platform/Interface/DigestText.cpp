/*
 * Rebuilds the text in one pass, copying what lies between matches and cutting each match short.
 */
#include "Platform/Interface/DigestText.hpp"

#include <QRegularExpression>

namespace kavri {

QString withShortDigests(const QString& text) {
    // Word boundaries leave a run alone when another letter, digit or underscore touches it.
    static const QRegularExpression digest(QStringLiteral("\\b[0-9A-Fa-f]{32,}\\b"));
    QString shortened;
    qsizetype last = 0;
    for (auto it = digest.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        shortened += text.mid(last, match.capturedStart() - last);
        shortened += match.captured().left(12) + QStringLiteral("…");
        last = match.capturedEnd();
    }
    return shortened + text.mid(last);
}

}  // namespace kavri
