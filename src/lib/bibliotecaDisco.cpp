#include "lib/bibliotecaDisco.h"

#include "lib/bibliotecaErroTraduz.h"
#include "lib/bibliotecaFormsDialogs.h"
#include "platform/SilentAbort.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <filesystem>
#include <system_error>

namespace {
bool isSeparator(QChar c)
{
    return c == QDir::separator() || c == u'/';
}

qsizetype firstSeparator(const QString& texto)
{
    for (qsizetype i = 0; i < texto.size(); ++i)
        if (isSeparator(texto[i]))
            return i;
    return -1;
}

QString withoutTrailingSeparator(const QString& pasta)
{
    if (pasta.size() > 1 && isSeparator(pasta.back()))
        return pasta.chopped(1);
    return pasta;
}

QString nextPiece(const QString& resto, bool subPastas)
{
    if (!subPastas)
        return resto;
    if (resto.size() >= 2 && isSeparator(resto[0]) && isSeparator(resto[1]))
        return resto.left(2);
    const qsizetype separador = firstSeparator(resto);
    return separador < 0 ? resto : resto.left(separador + 1);
}

// A drive, the root or the start of a network path: nothing there to create.
bool isRootPiece(const QString& piece)
{
#ifdef Q_OS_WIN
    if ((piece.size() == 2 || piece.size() == 3) && piece[1] == u':')
        return true;
#endif
    for (const QChar c : piece)
        if (!isSeparator(c))
            return false;
    return true;
}

// Creates one level; answers the system's error when it could not.
std::error_code ensureLevel(const QString& pasta)
{
    std::error_code erro;
    if (QFileInfo(pasta).isDir())
        return erro;
    std::filesystem::create_directory(std::filesystem::path(QFile::encodeName(pasta).toStdString()), erro);
    return erro;
}

// A level below one that could not be made fails as missing: that says
// nothing, the earlier reason (read-only, no permission) is the one to tell.
void keepReason(std::error_code& razao, const std::error_code& erro)
{
    if (erro && (!razao || erro != std::errc::no_such_file_or_directory))
        razao = erro;
}

// Levels that cannot be created (such as the server level of a network path)
// do not stop the walk; only the folder asked for must exist at the end.
void walk(const QString& nomeSubDir, bool subPastas)
{
    QString resto = nomeSubDir;
    QString acumulado;
    std::error_code razao;
    while (!resto.isEmpty()) {
        const QString piece = nextPiece(resto, subPastas);
        acumulado += piece;
        if (!isRootPiece(piece))
            keepReason(razao, ensureLevel(withoutTrailingSeparator(acumulado)));
        resto.remove(0, piece.size());
    }
    ui().processEvents();
    if (!nomeSubDir.isEmpty() && !QFileInfo(withoutTrailingSeparator(nomeSubDir)).isDir()) {
        QString texto = QStringLiteral("Não foi possível criar a pasta \"") + nomeSubDir + QStringLiteral("\".");
        if (razao)
            texto += QStringLiteral("\r\n") + QString::fromLocal8Bit(razao.message().c_str());
        throw PelstromError(texto);
    }
}
}

bool DiretorioCriar(const QString& NomeSubDir, bool pPastasSubPastas, bool pSeErroFinalizarAplicativo,
    int pQtTentativas)
{
    for (int restantes = pQtTentativas;; --restantes) {
        try {
            walk(NomeSubDir, pPastasSubPastas);
            return true;
        } catch (const std::exception& e) {
            if (restantes >= 1) {
                QThread::msleep(100);
                continue;
            }
            Erro(MessageTraduz(QString::fromUtf8(e.what())));
            if (pSeErroFinalizarAplicativo)
                requestTermination(true);
            return false;
        }
    }
}
