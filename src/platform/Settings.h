#pragma once
#include <QByteArray>
#include <QString>

// Values of Pelstrom.ini in the program folder. A missing key gives the
// default; secrets have no default and come only from the file.
struct Settings {
    QString admServidor;
    QString admBanco;
    QString admUsuario;
    QString admSenha;
    QString lojaSufixoSenha;
    QString firebirdCharset;
    // Absolute: empty means the default, a relative one is below the program folder.
    QString pastaRaiz;
    QString ipEcho;
    QString emailCaArquivo;
    // [Firebird] TempoLimite: seconds a server may stay silent before it is given up.
    int firebirdTempoLimite = 600;
    // [Execucao] Paralelo: store databases worked on at once.
    int execucaoParalelo = 1;
    // Why the file cannot be used as it is (missing, unreadable, a value that
    // is not a number), in Portuguese; empty when it is fine.
    QString problem;
    // load() found and read the file.
    bool fileRead = false;

    static constexpr int tempoLimitePadrao = 600;
    static constexpr int tempoLimiteMinimo = 1;
    static constexpr int tempoLimiteMaximo = 86400;
    static constexpr int paraleloPadrao = 1;
    static constexpr int paraleloMaximo = 16;

    // Without an admin user and password no run can reach the scripts.
    QString loginProblem() const;

    static Settings load(const QString& iniPath);
    // The values of a file's bytes; problem only tells about the values.
    static Settings parse(const QByteArray& iniBytes);
};

QString settingsFilePath();
// Read once from the program folder; reload() after the folder or file changed.
const Settings& settings();
void reloadSettings();
// What start-up reports before it uses the settings: the file's problem and
// a missing admin login, one per line; empty when the settings can work.
QString settingsProblem();
