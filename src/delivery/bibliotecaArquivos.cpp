/*
 * Packs and deletes files for the delivery code. ArquivoPastaCompactar lists a folder's "*.xml"
 * files with ArquivoDir, removes the earlier archive with ArquivoApagar, then has Zip build the
 * new one through ZipArchive, a wrapper over libzip. libzip and file failures are raised as
 * PelstromError through zipFailure, and ArquivoPastaCompactar turns them into its pMsgErro. While
 * ArquivoApagar keeps retrying, the busy window shows how hard the delete is going, graded by
 * dificuldade.
 */
#include "delivery/bibliotecaArquivos.h"

#include "lib/bibliotecaErroTraduz.h"
#include "lib/ufrmAguarde.h"
#include "platform/SilentAbort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <zip.h>

#include <array>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

QString zipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// Every archive failure ends here, so each message names the archive path and adds the translated
// reason on the next line.
[[noreturn]] void zipFailure(const QString& zipFile, const QString& motivo)
{
    throw PelstromError(QStringLiteral("Não foi possível gerar o arquivo compactado \"") + zipFile
        + QStringLiteral("\".") + kCrLf + MessageTraduz(motivo));
}

// Frees the archive without writing anything, unless close() succeeded.
class ZipArchive {
public:
    // Opens with ZIP_CREATE: a missing archive is created, and an existing one is opened so
    // entries can be added to it. If the open fails, the libzip code is turned into text and
    // raised, and the destructor does not run.
    explicit ZipArchive(const QString& path) : path_(path)
    {
        int code = 0;
        archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE, &code);
        if (!archive_) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const QString motivo = zipErrorText(&error);
            zip_error_fini(&error);
            zipFailure(path_, motivo);
        }
    }
    ~ZipArchive()
    {
        if (archive_)
            zip_discard(archive_);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The source covers the whole file (start 0, length -1). The entry name is the bare file name
    // in UTF-8, and ZIP_FL_OVERWRITE makes a second file with the same bare name replace the first
    // one. libzip owns the source only once zip_file_add succeeds, which is why the source is
    // freed by hand on that failure.
    void addDeflated(const QString& file)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_file_create(QFile::encodeName(file).constData(), 0, -1,
            &error);
        if (!source) {
            const QString motivo = zipErrorText(&error);
            zip_error_fini(&error);
            zipFailure(path_, file + QStringLiteral(": ") + motivo);
        }
        zip_error_fini(&error);
        const QByteArray entry = ArquivoFileNameSemPath(file).toUtf8();
        const zip_int64_t index = zip_file_add(archive_, entry.constData(), source,
            ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zipFailure(path_, file + QStringLiteral(": ") + QString::fromLocal8Bit(zip_strerror(archive_)));
        }
        // Deflate at level 6, a middle level between speed and size.
        if (zip_set_file_compression(archive_, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) < 0)
            zipFailure(path_, QString::fromLocal8Bit(zip_strerror(archive_)));
    }

    // The files are read here: this is where an unreadable file or a full disk shows.
    void close()
    {
        if (zip_close(archive_) < 0)
            zipFailure(path_, QString::fromLocal8Bit(zip_strerror(archive_)));
        // Cleared only after a successful close. After a failed close archive_ is still set, so
        // the destructor discards the archive.
        archive_ = nullptr;
    }

private:
    QString path_;
    zip_t* archive_ = nullptr;
};

// libzip writes no file for an archive without entries; an export folder
// emptied by hand must still give a valid (empty) archive.
void writeEmptyZip(const QString& zipFile)
{
    // The 4-byte signature, then 18 zero bytes from value-initialisation of the array: an end
    // record that counts no entries.
    const std::array<char, 22> endOfCentralDirectory {'P', 'K', 5, 6};
    const QString temporario = zipFile + QStringLiteral(".tmp");
    QFile arquivo(temporario);
    const bool gravado = arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && arquivo.write(endOfCentralDirectory.data(), qint64(endOfCentralDirectory.size()))
            == qint64(endOfCentralDirectory.size())
        && arquivo.flush();
    const QString motivo = arquivo.errorString();
    arquivo.close();
    // The data goes to the .tmp file first and is then renamed, so a failed write leaves no
    // half-written archive under the real name.
    if (!gravado || !QFile::rename(temporario, zipFile)) {
        QFile::remove(temporario);
        zipFailure(zipFile, motivo);
    }
}

bool existe(const QString& arquivo)
{
    const QFileInfo info(arquivo);
    // exists() follows links, so a dangling link reads as missing; isSymLink() still counts it, so
    // ArquivoApagar deletes the link too.
    return info.exists() || info.isSymLink();
}

QString dificuldade(int tentativas)
{
    struct Faixa {
        int desde;
        const char* texto;
    };
    static const Faixa faixas[] = {
        {640, "Talvez não consiga apagar o arquivo \r\n"},
        {320, "Dificuldade \"extrema\" em apagar o arquivo \r\n"},
        {160, "Dificuldade \"muito grande\" em apagar o arquivo \r\n"},
        {80, "Dificuldade \"grande\" em apagar o arquivo \r\n"},
        {40, "Dificuldade \"média\" em apagar o arquivo \r\n"},
        {20, "Dificuldade \"moderada\" em apagar o arquivo \r\n"},
        {10, "Dificuldade \"pequena\" em apagar o arquivo \r\n"},
    };
    // The bands are ordered from highest to lowest, so the first match is the tightest one: 45
    // attempts pass 40 before reaching 20, giving "média". Below 10 the text is empty.
    for (const Faixa& faixa : faixas)
        if (tentativas >= faixa.desde)
            return QString::fromUtf8(faixa.texto);
    return {};
}

bool apagar(const QString& arquivo)
{
    const QFileInfo info(arquivo);
    // A real folder is removed with rmdir, which works only when it is empty. A link, even one to
    // a folder, is removed as a link.
    if (info.isDir() && !info.isSymLink())
        return QDir().rmdir(arquivo);
    return QFile::remove(arquivo);
}
}

QString ArquivoFileNameSemPath(const QString& pPathComFileName)
{
    qsizetype ultimo = -1;
    // The last of the three separators wins: "C:\x/a.xml" gives "a.xml". When none is found,
    // ultimo stays -1 and mid(0) returns the whole text.
    for (const QChar separador : {u'\\', u'/', u':'})
        ultimo = std::max(ultimo, pPathComFileName.lastIndexOf(separador));
    return pPathComFileName.mid(ultimo + 1);
}

bool Zip(const QString& pZipFile, const QStringList& pFile)
{
    // An existing archive with no new files just goes through open and close unchanged. Only a
    // missing archive gets the hand-written empty one.
    if (pFile.isEmpty() && !QFileInfo::exists(pZipFile)) {
        writeEmptyZip(pZipFile);
        return true;
    }
    ZipArchive archive(pZipFile);
    for (const QString& arquivo : pFile)
        archive.addDeflated(arquivo);
    archive.close();
    return true;
}

bool ArquivoDir(QStringList& pResultListFile, const QString& pPath, const QString& pArquivos, bool Sub)
{
    // Cleared first so that each recursive call starts from an empty list of its own.
    pResultListFile.clear();
    const QDir pasta(pPath);
    // The mask is applied to folder names as well, so with Sub a subfolder is visited only when
    // its name matches pArquivos.
    const QFileInfoList entradas = pasta.entryInfoList({pArquivos},
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entrada : entradas) {
        const QString caminho = pPath + QDir::separator() + entrada.fileName();
        if (!entrada.isDir()) {
            pResultListFile.append(caminho);
        } else if (Sub) {
            QStringList daSubpasta;
            ArquivoDir(daSubpasta, caminho, pArquivos, true);
            pResultListFile.append(daSubpasta);
        }
    }
    return true;
}

bool ArquivoApagar(const QString& pFileName, bool pInsistirAteConcluir, int pTentativasMax)
{
    int tentativas = 0;
    // Each pass tries one delete. Without insisting, the loop stops after that first try.
    // Otherwise it sleeps 100 ms only while the file remains, and from the 10th attempt on it
    // updates the busy window.
    while (existe(pFileName)) {
        apagar(pFileName);
        if (!pInsistirAteConcluir || tentativas >= pTentativasMax)
            break;
        if (existe(pFileName))
            QThread::msleep(100);
        ++tentativas;
        if (tentativas >= 10)
            AtivaOcupado(true, dificuldade(tentativas) + u'\'' + pFileName + u'\'', -1, 0);
    }
    // The busy window is closed only when it was opened, which happens at 10 attempts or more.
    if (tentativas >= 10)
        AtivaOcupado(false, QString(), -1, 0);
    return !existe(pFileName);
}

bool ArquivoPastaCompactar(const QString& pPasta, QString& pZipFile, QString& pMsgErro)
{
    pZipFile.clear();
    const QString zipFile = pPasta + QStringLiteral(".Zip");
    QStringList arquivos;
    // The folder is listed before the old archive is deleted. The archive sits beside the folder,
    // with ".Zip" added to its name, so it never shows up in this listing.
    ArquivoDir(arquivos, pPasta, QStringLiteral("*.xml"), false);
    // Insisting with the default limit keeps a briefly locked old archive from failing the export.
    if (!ArquivoApagar(zipFile, true)) {
        pMsgErro = QStringLiteral("Não foi possível apagar o arquivo compactado anterior \"") + zipFile
            + QStringLiteral("\".");
        return false;
    }
    try {
        Zip(zipFile, arquivos);
    } catch (const PelstromError& e) {
        pMsgErro = e.text();
        return false;
    }
    pZipFile = zipFile;
    return true;
}
