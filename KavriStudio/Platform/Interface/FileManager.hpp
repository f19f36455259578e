#pragma once

#include <QUrl>

#include <filesystem>
#include <functional>

namespace kavri {

// Shows the file selected in the desktop's file manager, asking it over the session bus
// (org.freedesktop.FileManager1.ShowItems); when no file manager answers, opens the folder that
// holds the file. Never opens the file itself. `openFolder` opens a folder URL (the desktop's
// default handler unless a caller substitutes one).
void revealInFileManager(const std::filesystem::path& file,
                         std::function<void(const QUrl& folder)> openFolder = nullptr);

}  // namespace kavri
