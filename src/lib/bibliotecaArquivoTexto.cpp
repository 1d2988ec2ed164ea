/*
 * Writes text files as UTF-8. GravaArquivoTexto overwrites a file. GravaArquivoTextoNovo always
 * makes a new file, numbering the name when it is taken. GravaArquivo ends the text with CRLF and
 * can append an "EAD" line: an RSA-MD5 signature of the file's bytes, made with the key at <app
 * folder>/OpenSSL/chave.pem. Some failures are shown with Erro and can end the program; others are
 * raised as PelstromError.
 */
#include "lib/bibliotecaArquivoTexto.h"

#include "lib/bibliotecaErroTraduz.h"
#include "lib/bibliotecaFormsDialogs.h"
#include "platform/AppFolder.h"
#include "platform/SilentAbort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Opens a written file outside the program. When it is not set, confirming the offer to open the
// file does nothing.
std::function<void(const QString& pNomArq)> vAbrirArquivoExterno;

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Answers the system's reason when the file could not be written, else empty.
QString writeBytes(const QString& nome, const QByteArray& bytes, QIODevice::OpenMode modo)
{
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::WriteOnly | modo))
        return arquivo.errorString();
    // Data can still be buffered after the write, so close() is checked too; an error reported
    // only at close would otherwise go unnoticed.
    if (arquivo.write(bytes) != bytes.size() || !arquivo.flush())
        return arquivo.errorString();
    arquivo.close();
    if (arquivo.error() != QFileDevice::NoError)
        return arquivo.errorString();
    return {};
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// "dir/a_SQL.LOG" -> "dir/a_SQL_2.LOG"; a name without extension gets the suffix at its end.
QString numberedName(const QString& nome, int numero)
{
    const QFileInfo info(nome);
    const QString sufixo = info.suffix();
    // The suffix is what follows the last dot of the file name: "dir/log", 3 gives "dir/log_3",
    // and "a.tar.gz", 2 gives "a.tar_2.gz".
    const QString base = sufixo.isEmpty() ? nome : nome.chopped(sufixo.size() + 1);
    const QString numerado = base + u'_' + QString::number(numero);
    return sufixo.isEmpty() ? numerado : numerado + u'.' + sufixo;
}

// Writes all of bytes to fd; answers errno of the failure, 0 when all went.
int writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        // A write cut short by a signal is retried. A write that returns 0 makes no progress, so
        // it is reported as ENOSPC to keep the loop from spinning.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        written += n;
    }
    return 0;
}

// The file is new (never an existing one, never through a link); a partial
// one is removed. Answers errno, 0 on success; EEXIST when the name is taken.
int writeNewFile(const QString& nome, const QByteArray& bytes)
{
    const QByteArray caminho = QFile::encodeName(nome);
    // O_EXCL makes an existing name fail with EEXIST, which is the signal for the caller to try
    // the next number. O_NOFOLLOW refuses a link at the final name.
    const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int erro = writeAll(fd, bytes);
    // A failed close can also mean lost data, but it is recorded only when the write itself went
    // well.
    if (::close(fd) != 0 && erro == 0)
        erro = errno;
    if (erro != 0)
        ::unlink(caminho.constData());
    return erro;
}

QString falhaAoGravar(const QString& nome, const QString& motivo)
{
    return QStringLiteral("Falha ao gravar \"") + nome + QStringLiteral("\".") + kCrLf + kCrLf + MessageTraduz(motivo);
}

QString quotedName(const QString& nome)
{
    // Single quotes are doubled inside the quotes: a'b becomes 'a''b'.
    return u'\'' + QString(nome).replace(u'\'', QStringLiteral("''")) + u'\'';
}

void reportWrite(const QString& nome, bool gravado, bool oferecerAbrir)
{
    if (!gravado) {
        Erro(QStringLiteral("Aquivo \r\n") + quotedName(nome) + kCrLf + QStringLiteral(" não foi gravado!"));
    } else if (oferecerAbrir) {
        const QString pergunta = QStringLiteral("O arquivo \r\n\"") + nome + u'"' + kCrLf
            + QStringLiteral(" foi criado com sucesso!") + kCrLf + QStringLiteral("Deseja Abri-lo no bloco de notas?");
        if (Confirma(nullptr, pergunta, false) && vAbrirArquivoExterno)
            vAbrirArquivoExterno(nome);
    } else {
        Informacao(QStringLiteral("Aquivo \r\n") + quotedName(nome) + kCrLf + QStringLiteral(" foi gravado!"));
    }
}

QString openSslError()
{
    // Takes the oldest queued OpenSSL error and clears the rest, so a later failure does not
    // report a stale reason.
    const unsigned long codigo = ERR_get_error();
    ERR_clear_error();
    if (codigo == 0)
        return QStringLiteral("erro desconhecido da biblioteca OpenSSL");
    char texto[256];
    ERR_error_string_n(codigo, texto, sizeof texto);
    return QString::fromLatin1(texto);
}

// A protected key must not make OpenSSL ask for a pass phrase on the terminal.
int noPassphrase(char*, int, int, void*)
{
    // Returning -1 makes reading an encrypted key fail, which then shows up as an unreadable
    // private key.
    return -1;
}

std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> readRsaKey(const QByteArray& pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr) : nullptr, EVP_PKEY_free);
    if (!chave)
        throw PelstromError(QStringLiteral("Chave privada ilegível: ") + openSslError());
    // Only RSA keys are accepted, even though the PEM reader would load other key types.
    if (EVP_PKEY_get_base_id(chave.get()) != EVP_PKEY_RSA)
        throw PelstromError(QStringLiteral("A chave privada não é uma chave RSA."));
    return chave;
}

// The signature that "openssl dgst -md5 -sign" writes, as lower-case hexadecimal.
QByteArray signMd5Rsa(const QByteArray& chavePem, const QByteArray& dados)
{
    const auto chave = readRsaKey(chavePem);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexto(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t tamanho = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(dados.constData());
    // The first EVP_DigestSign call has no output buffer and only reports the largest signature
    // size. The second call signs and sets the real length, and the array is trimmed to that
    // length.
    if (!contexto || EVP_DigestSignInit(contexto.get(), nullptr, EVP_md5(), nullptr, chave.get()) != 1
        || EVP_DigestSign(contexto.get(), nullptr, &tamanho, bytes, size_t(dados.size())) != 1)
        throw PelstromError(openSslError());
    QByteArray assinatura(qsizetype(tamanho), '\0');
    if (EVP_DigestSign(contexto.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho, bytes,
            size_t(dados.size())) != 1)
        throw PelstromError(openSslError());
    assinatura.truncate(qsizetype(tamanho));
    return assinatura.toHex();
}

QByteArray readAll(const QString& nome)
{
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw PelstromError(QStringLiteral("Não foi possível ler \"") + nome + QStringLiteral("\": ")
            + arquivo.errorString());
    return arquivo.readAll();
}

QString keyFilePath()
{
    return appFolder() + QDir::separator() + QStringLiteral("OpenSSL") + QDir::separator()
        + QStringLiteral("chave.pem");
}
}

bool GravaArquivoTexto(const QString& pNomeAq, const QString& pTexto, bool pSeErroFinalizarAplicativo)
{
    const QString motivo = writeBytes(pNomeAq, pTexto.toUtf8(), QIODevice::Truncate);
    if (motivo.isEmpty())
        return true;
    Erro(falhaAoGravar(pNomeAq, motivo));
    if (pSeErroFinalizarAplicativo)
        requestTermination(true);
    return false;
}

QString GravaArquivoTextoNovo(const QString& pNomeAq, const QString& pTexto, bool pSeErroFinalizarAplicativo)
{
    // Far more than failures can come in one second; a bound all the same.
    constexpr int maxNumero = 10000;
    const QByteArray bytes = pTexto.toUtf8();
    int erro = EEXIST;
    // Only EEXIST moves on to the next name. Any other error stops at once. For example, if
    // "a.log" and "a_2.log" both exist, the text goes to "a_3.log" and that name is returned.
    for (int numero = 1; numero <= maxNumero && erro == EEXIST; ++numero) {
        const QString nome = numero == 1 ? pNomeAq : numberedName(pNomeAq, numero);
        erro = writeNewFile(nome, bytes);
        if (erro == 0)
            return nome;
    }
    // Reached when a write fails or all 10000 names are taken; the empty return tells the caller
    // nothing was written.
    Erro(falhaAoGravar(pNomeAq, systemReason(erro)));
    if (pSeErroFinalizarAplicativo)
        requestTermination(true);
    return {};
}

bool GravaArquivo(const QString& pNomArq, const QString& pTexto, bool pApacecerMessage, bool pAbrirNoBlocoDeNotas,
    bool AssinarEAD, bool /*AssinarEADIndicadorFinalDeLinha: kept for the callers, no effect*/)
{
    QString conteudo = pTexto;
    // The guaranteed CRLF makes the appended EAD line start on a line of its own.
    if (!conteudo.endsWith(kCrLf))
        conteudo += kCrLf;
    const QString motivo = writeBytes(pNomArq, conteudo.toUtf8(), QIODevice::Truncate);
    if (!motivo.isEmpty()) {
        if (pApacecerMessage)
            reportWrite(pNomArq, false, false);
        // The failure is shown first, when asked for, and then raised as well, so the caller
        // cannot take the write as done.
        throw PelstromError(falhaAoGravar(pNomArq, motivo));
    }
    // The signature is computed over the bytes just written, final CRLF included.
    const bool gravado = !AssinarEAD || GravaArquivo_AssinaEAD(pNomArq);
    if (pApacecerMessage)
        reportWrite(pNomArq, gravado, pAbrirNoBlocoDeNotas);
    return gravado;
}

bool GravaArquivo(const QString& pNomArq, const QString& pTexto, bool pApacecerMessage)
{
    return GravaArquivo(pNomArq, pTexto, pApacecerMessage, false, false, false);
}

bool GravaArquivo_AssinaEAD(const QString& pNomArq)
{
    const QString chave = keyFilePath();
    // A missing key is shown as an error and answers false, without raising, so GravaArquivo
    // reports the file as not signed.
    if (!QFileInfo::exists(chave)) {
        Erro(QStringLiteral("O regitro \"") + chave + QStringLiteral("\" não foi localizado,") + kCrLf
            + QStringLiteral("entre em contato com a equipe desenvolvedora!"));
        return false;
    }
    try {
        const QByteArray assinatura = signMd5Rsa(readAll(chave), readAll(pNomArq));
        // The signature line is appended without a line break, so it becomes the file's last line.
        return GravaArquivo_Addlinha(pNomArq, QStringLiteral("EAD") + QString::fromLatin1(assinatura), false);
    } catch (const std::exception& e) {
        Erro(QStringLiteral("Não foi possível assinar \"") + pNomArq + QStringLiteral("\".") + kCrLf + kCrLf
            + MessageTraduz(QString::fromUtf8(e.what())));
        return false;
    }
}

bool GravaArquivo_Addlinha(const QString& pNomArq, const QString& pAddTexto, bool pPularLinhaAposEscreverLinha)
{
    const QString linha = pPularLinhaAposEscreverLinha ? pAddTexto + kCrLf : pAddTexto;
    // Append mode adds to the end of an existing file and creates the file when it is missing.
    // Failures are raised, not shown.
    const QString motivo = writeBytes(pNomArq, linha.toUtf8(), QIODevice::Append);
    if (!motivo.isEmpty())
        throw PelstromError(falhaAoGravar(pNomArq, motivo));
    return true;
}
