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

std::function<void(const QString& pNomArq)> vAbrirArquivoExterno;

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Answers the system's reason when the file could not be written, else empty.
QString writeBytes(const QString& nome, const QByteArray& bytes, QIODevice::OpenMode modo)
{
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::WriteOnly | modo))
        return arquivo.errorString();
    if (arquivo.write(bytes) != bytes.size() || !arquivo.flush())
        return arquivo.errorString();
    arquivo.close();
    if (arquivo.error() != QFileDevice::NoError)
        return arquivo.errorString();
    return {};
}

QString falhaAoGravar(const QString& nome, const QString& motivo)
{
    return QStringLiteral("Falha ao gravar \"") + nome + QStringLiteral("\".") + kCrLf + kCrLf + MessageTraduz(motivo);
}

QString quotedName(const QString& nome)
{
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
    return -1;
}

std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> readRsaKey(const QByteArray& pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr) : nullptr, EVP_PKEY_free);
    if (!chave)
        throw PelstromError(QStringLiteral("Chave privada ilegível: ") + openSslError());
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

bool GravaArquivo(const QString& pNomArq, const QString& pTexto, bool pApacecerMessage, bool pAbrirNoBlocoDeNotas,
    bool AssinarEAD, bool /*AssinarEADIndicadorFinalDeLinha: kept for the callers, no effect*/)
{
    QString conteudo = pTexto;
    if (!conteudo.endsWith(kCrLf))
        conteudo += kCrLf;
    const QString motivo = writeBytes(pNomArq, conteudo.toUtf8(), QIODevice::Truncate);
    if (!motivo.isEmpty()) {
        if (pApacecerMessage)
            reportWrite(pNomArq, false, false);
        throw PelstromError(falhaAoGravar(pNomArq, motivo));
    }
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
    if (!QFileInfo::exists(chave)) {
        Erro(QStringLiteral("O regitro \"") + chave + QStringLiteral("\" não foi localizado,") + kCrLf
            + QStringLiteral("entre em contato com a equipe desenvolvedora!"));
        return false;
    }
    try {
        const QByteArray assinatura = signMd5Rsa(readAll(chave), readAll(pNomArq));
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
    const QString motivo = writeBytes(pNomArq, linha.toUtf8(), QIODevice::Append);
    if (!motivo.isEmpty())
        throw PelstromError(falhaAoGravar(pNomArq, motivo));
    return true;
}
