#pragma once
#include <QString>

// Values of Pelstrom.ini in the program folder. A missing file or key gives
// the default; secrets have no default and come only from the file.
struct Settings {
    QString admServidor;
    QString admBanco;
    QString admUsuario;
    QString admSenha;
    QString lojaSufixoSenha;
    QString firebirdCharset;
    QString pastaRaiz;
    QString ipEcho;
    QString emailCaArquivo;

    static Settings load(const QString& iniPath);
};

QString settingsFilePath();
// Read once from the program folder; reload() after the folder or file changed.
const Settings& settings();
void reloadSettings();
