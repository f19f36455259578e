#pragma once

class QCoreApplication;

namespace kavri {

// Installs Qt's own Korean texts (file dialogs, standard buttons, text field menus) from the
// system's Qt translations, once per application. False when the catalogue is missing; the
// failure is logged and those texts stay in English.
bool installQtKoreanTranslation(QCoreApplication& app);

}  // namespace kavri
