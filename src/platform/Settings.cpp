#include "platform/Settings.h"

#include "platform/AppFolder.h"

#include <QDir>
#include <QSettings>

#include <optional>

namespace {
QString defaultRootFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Dorlen");
#else
    return QDir::homePath() + QStringLiteral("/Dorlen");
#endif
}

std::optional<Settings>& cached()
{
    static std::optional<Settings> value;
    return value;
}
}

Settings Settings::load(const QString& iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    auto text = [&ini](const char* key, const QString& fallback = {}) {
        return ini.value(QLatin1String(key), fallback).toString();
    };
    Settings s;
    s.admServidor = text("Adm/Servidor", QStringLiteral("adm.dorlen.com.br/11029"));
    s.admBanco = text("Adm/Banco", QStringLiteral("/opt/firebird/data/quensdaleNovo/ADM.FDB"));
    s.admUsuario = text("Adm/Usuario", QStringLiteral("SYSDBA"));
    s.admSenha = text("Adm/Senha");
    s.lojaSufixoSenha = text("Loja/SufixoSenha");
    s.firebirdCharset = text("Firebird/Charset", QStringLiteral("UTF8"));
    s.pastaRaiz = QDir::toNativeSeparators(QDir::cleanPath(text("Pastas/Raiz", defaultRootFolder())));
    s.ipEcho = text("Internet/IpEcho", QStringLiteral("http://checkip.dyndns.org/"));
    s.emailCaArquivo = text("Email/CaArquivo");
    return s;
}

QString settingsFilePath()
{
    return appFolder() + QStringLiteral("/Pelstrom.ini");
}

const Settings& settings()
{
    if (!cached())
        cached() = Settings::load(settingsFilePath());
    return *cached();
}

void reloadSettings()
{
    cached().reset();
}
