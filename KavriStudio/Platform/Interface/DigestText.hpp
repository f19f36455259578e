#pragma once

#include <QString>

namespace kavri {

// The text with every long hexadecimal digest in it (a 40-digit commit, a 64-digit SHA-256)
// shortened to its first 12 digits and "…", as a reader can take in at a glance; the full text
// belongs in a tooltip or a details pane beside it.
QString withShortDigests(const QString& text);

}  // namespace kavri
