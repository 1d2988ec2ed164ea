/*
 * Turns the settings file into a Settings value and keeps one process-wide copy: settings() loads
 * it on first use from the app folder, and reloadSettings() drops it so the next call reads the
 * file again. load reads the bytes, and parse fills every field from the text or a default.
 * Problems from reading or from values are gathered into one Portuguese text, which
 * settingsProblem combines with a missing login.
 */
#include "platform/Settings.h"

#include "platform/AppFolder.h"
#include "platform/IniFile.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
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

QString rootFolder(const QString& configured)
{
    if (configured.isEmpty())
        return QDir::toNativeSeparators(QDir::cleanPath(defaultRootFolder()));
    // A relative root lies below the app folder: "data" with app folder /srv/app gives
    // /srv/app/data, and cleanPath removes ".." and doubled separators before native separators
    // are applied.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(appFolder()).absoluteFilePath(configured)));
}

std::optional<Settings>& cached()
{
    static std::optional<Settings> value;
    return value;
}

// A whole number for section/key, kept within [minimum, maximum]; a text that
// is no number leaves the default and is told in problem.
int boundedNumber(const IniFile& ini, const char* section, const char* key, int fallback, int minimum, int maximum,
    QString& problem)
{
    const QString text = ini.value(QLatin1String(section), QLatin1String(key));
    // A missing or empty value silently keeps the default; only a non-numeric text is reported.
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (!ok) {
        problem += QStringLiteral("[%1] %2=%3 não é um número inteiro.\r\n")
                       .arg(QLatin1String(section), QLatin1String(key), text);
        return fallback;
    }
    // Out-of-range numbers are clamped, not reported: Paralelo=40 gives 16 and TempoLimite=0 gives
    // 1, and parsing as a long long lets values beyond int be clamped too.
    return int(std::clamp<qlonglong>(number, minimum, maximum));
}

// The file's bytes, or why they cannot be had.
std::optional<QByteArray> readSettingsFile(const QString& iniPath, QString& problem)
{
    RegularFileRead file = readRegularFile(iniPath);
    switch (file.outcome) {
    case RegularFileRead::Read:
        return std::move(file.bytes);
    case RegularFileRead::Missing:
        problem = QStringLiteral("O arquivo de configurações \"%1\" não foi encontrado.").arg(iniPath);
        break;
    case RegularFileRead::NotRegular:
        problem = QStringLiteral("\"%1\" não é um arquivo comum de configurações.").arg(iniPath);
        break;
    case RegularFileRead::Unreadable:
        problem = QStringLiteral("O arquivo de configurações \"%1\" não pôde ser lido: %2.").arg(iniPath, file.reason);
        break;
    }
    return std::nullopt;
}
}

Settings Settings::parse(const QByteArray& iniBytes)
{
    const IniFile ini = IniFile::parse(iniBytes);
    auto text = [&ini](const char* section, const char* key, const QString& fallback = {}) {
        return ini.value(QLatin1String(section), QLatin1String(key), fallback);
    };
    Settings s;
    s.admServidor = text("Adm", "Servidor", QStringLiteral("adm.dorlen.com.br/11029"));
    s.admBanco = text("Adm", "Banco", QStringLiteral("/opt/firebird/data/quensdaleNovo/ADM.FDB"));
    s.admUsuario = text("Adm", "Usuario", QStringLiteral("SYSDBA"));
    s.admSenha = text("Adm", "Senha");
    s.lojaSufixoSenha = text("Loja", "SufixoSenha");
    s.firebirdCharset = text("Firebird", "Charset", QStringLiteral("UTF8"));
    s.pastaRaiz = rootFolder(text("Pastas", "Raiz"));
    s.ipEcho = text("Internet", "IpEcho", QStringLiteral("http://checkip.dyndns.org/"));
    s.emailCaArquivo = text("Email", "CaArquivo");
    s.firebirdTempoLimite = boundedNumber(ini, "Firebird", "TempoLimite", tempoLimitePadrao, tempoLimiteMinimo,
        tempoLimiteMaximo, s.problem);
    s.execucaoParalelo = boundedNumber(ini, "Execucao", "Paralelo", paraleloPadrao, 1, paraleloMaximo, s.problem);
    // Drops the CRLF left after the last message.
    s.problem = s.problem.trimmed();
    return s;
}

Settings Settings::load(const QString& iniPath)
{
    QString problem;
    const std::optional<QByteArray> bytes = readSettingsFile(iniPath, problem);
    // A file that could not be read still yields a full set of defaults, parsed from no bytes.
    Settings s = parse(bytes.value_or(QByteArray()));
    s.fileRead = bytes.has_value();
    // A read failure replaces the value problems, which are empty anyway when there were no bytes.
    if (!problem.isEmpty())
        s.problem = problem;
    else if (!s.problem.isEmpty())
        s.problem = QStringLiteral("O arquivo de configurações \"%1\" tem valores inválidos:\r\n").arg(iniPath) + s.problem;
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

QString Settings::loginProblem() const
{
    // A user made only of blanks counts as missing, a password made of blanks does not.
    if (!admUsuario.trimmed().isEmpty() && !admSenha.isEmpty())
        return {};
    return QStringLiteral("O login do banco de administração ([Adm] Usuario e Senha) não foi informado em \"%1\".")
        .arg(settingsFilePath());
}

QString settingsProblem()
{
    const Settings& s = settings();
    // A file that could not be read has no login in it to speak of.
    QStringList problems{s.problem, s.fileRead ? s.loginProblem() : QString()};
    // Drops the empty entries so that join adds no blank lines.
    problems.removeAll(QString());
    return problems.join(QStringLiteral("\r\n"));
}
