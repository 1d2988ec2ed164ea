#pragma once
#include <QString>

// The environment variable that names the folder of the settings, the
// configuration file, the lock and the logs (an installed service sets it).
inline constexpr const char* variavelPastaDoPrograma = "PELSTROM_PASTA";

// The folder of the settings, configuration and logs, resolved once: the one
// the environment names, else the running executable's folder, else (when
// that folder is read-only, as an installed one is) ~/.local/share/pelstrom.
// Tests point it elsewhere.
QString appFolder();
void setAppFolder(const QString& folder);
