/*
 * Reads and writes the XML configuration file that holds the connection list and each connection's
 * ledger of delivered months. Reading loads the whole file into BancoLido and ArqEnvLido values
 * first, so a malformed file changes no table. Writing builds the document by walking the
 * connection table and, for each current connection, the ledger rows then in view, grouping runs
 * of equal months. The bytes are then written through QSaveFile, with owner-only permissions, the
 * old owner kept under root, and flush and fsync before the rename.
 */
#include "data/uDmLojaXmlConfig.h"

#include "platform/RegularFile.h"
#include "platform/SilentAbort.h"
#include "platform/memtable/MemTable.h"
#include "platform/xml/XmlElementReader.h"
#include "platform/xml/XmlElementWriter.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Order matters: positions match the ElementoBanco enum and the slots of BancoLido::textos, so
// ePorta picks the Porta entry.
const std::array<QLatin1String, 7> kElementosBanco = {QLatin1String("Nome"), QLatin1String("Servidor"),
    QLatin1String("Path"), QLatin1String("Porta"), QLatin1String("Usuario"), QLatin1String("Senha"),
    QLatin1String("XmlGerarAutomatico")};
// Positions match the four texts of each listLojas entry and the m_listLoja field pointers.
const std::array<QLatin1String, 4> kElementosListLoja = {QLatin1String("Loja"), QLatin1String("Gerado"),
    QLatin1String("Compactado"), QLatin1String("Enviado")};

namespace {

// "12" gives 12; "", "abc" or a number too large for int gives seInvalido, which is 0 for Ano and
// Mes.
int inteiro(const QString& texto, int seInvalido)
{
    bool ok = false;
    const int valor = texto.toInt(&ok);
    return ok ? valor : seInvalido;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// Texts of the first child element of each name given, in that order; a
// missing element reads as empty text. A child that outro() does not take
// (answering false) is passed over.
template <size_t N, class Outro>
std::array<QString, N> textosFilhos(XmlElementReader& xml, const std::array<QLatin1String, N>& nomes, Outro outro)
{
    std::array<QString, N> textos;
    std::array<bool, N> lidos{};
    while (xml.nextChild()) {
        // A name not in the list gives i == N. A second element with a listed name fails the lidos
        // test and falls to outro: a repeated Ano in an ArqEnv is not ListLojas, so outro answers
        // false and it is skipped.
        const size_t i = size_t(std::find(nomes.begin(), nomes.end(), xml.name()) - nomes.begin());
        if (i < N && !lidos[i]) {
            lidos[i] = true;
            textos[i] = xml.text();
        } else if (!outro(xml.name())) {
            xml.skip();
        }
    }
    return textos;
}

ArqEnvLido lerArqEnvXml(XmlElementReader& xml)
{
    ArqEnvLido arqEnv;
    // Only the first ListLojas is read; a later one gets false from the lambda and is skipped.
    bool listLojasLida = false;
    const auto listLojas = [&](QStringView nome) {
        if (listLojasLida || nome != QLatin1String("ListLojas"))
            return false;
        listLojasLida = true;
        // Every child of ListLojas is one store, whatever its name.
        while (xml.nextChild())
            arqEnv.listLojas.push_back(textosFilhos(xml, kElementosListLoja, [](QStringView) { return false; }));
        return true;
    };
    // The array deduces as two names, so textos[0] is Ano and textos[1] is Mes.
    const auto textos = textosFilhos(xml, std::array{QLatin1String("Ano"), QLatin1String("Mes")}, listLojas);
    arqEnv.ano = inteiro(textos[0], 0);
    arqEnv.mes = inteiro(textos[1], 0);
    return arqEnv;
}

BancoLido lerBancoXml(XmlElementReader& xml)
{
    BancoLido banco;
    // As with ListLojas, only the first ArqEnvs element is expanded; any further one is skipped.
    bool arqEnvsLido = false;
    banco.textos = textosFilhos(xml, kElementosBanco, [&](QStringView nome) {
        if (arqEnvsLido || nome != QLatin1String("ArqEnvs"))
            return false;
        arqEnvsLido = true;
        // Every child of ArqEnvs is one month, whatever its name.
        while (xml.nextChild())
            banco.arqEnvs.push_back(lerArqEnvXml(xml));
        return true;
    });
    return banco;
}

// A FIFO or a device under the file's name would hold the start forever.
QByteArray lerConteudo(const QString& arquivo)
{
    RegularFileRead lido = readRegularFile(arquivo);
    switch (lido.outcome) {
    case RegularFileRead::Read:
        return std::move(lido.bytes);
    case RegularFileRead::NotRegular:
        throw PelstromError(QStringLiteral("O arquivo de configuração \"%1\" não é um arquivo comum e não foi lido.")
                                .arg(arquivo));
    case RegularFileRead::Missing:
        // A missing file gets the system's text for "no such file" as its detail; an unreadable
        // one keeps the reason the reader gave.
        lido.reason = QString::fromLocal8Bit(std::strerror(ENOENT));
        break;
    case RegularFileRead::Unreadable:
        break;
    }
    throw PelstromError(
        QStringLiteral("Não foi possível ler o arquivo de configuração \"%1\".\r\nDetalhe: %2").arg(arquivo, lido.reason));
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

QString erroGravacao(const QString& arquivo, const QString& detalhe)
{
    return QStringLiteral("Não foi possível gravar o arquivo de configuração \"%1\"; "
                          "o arquivo anterior não foi alterado.\r\nDetalhe: %2")
        .arg(arquivo, detalhe);
}

// The scheduled run works as root: the file it saves stays its owner's.
void manterDono(const QString& arquivo, QSaveFile& saida)
{
    struct stat anterior {};
    // Nothing is changed unless the process runs as root and the old file exists; a file saved for
    // the first time keeps the owner it was created with.
    if (::geteuid() != 0 || ::stat(QFile::encodeName(arquivo).constData(), &anterior) != 0)
        return;
    // The ownership is set on the temporary file's handle, so the file renamed into place already
    // belongs to the old owner and group.
    if (::fchown(saida.handle(), anterior.st_uid, anterior.st_gid) != 0)
        throw PelstromError(erroGravacao(arquivo, QString::fromLocal8Bit(std::strerror(errno))));
}

class DocumentoConfig {
public:
    // The ledger fields are looked up once here and reused for every row written.
    DocumentoConfig(MemTable& conexoes, MemTable& enviado)
        : m_conexoes(conexoes), m_enviado(enviado), m_ano(enviado.fieldByName(QStringLiteral("Ano"))),
          m_mes(enviado.fieldByName(QStringLiteral("Mes")))
    {
        for (size_t i = 0; i < kElementosListLoja.size(); ++i)
            m_listLoja[i] = &enviado.fieldByName(kElementosListLoja[i]);
    }

    QByteArray montar()
    {
        m_xml.begin(QLatin1String("Config"));
        // Moving the connection cursor changes which ledger rows are in view, so elementoBanco
        // must run while that row is current; the cursor is left at eof.
        for (m_conexoes.first(); !m_conexoes.eof(); m_conexoes.next())
            elementoBanco();
        return m_xml.finish();
    }

private:
    void elementoBanco()
    {
        m_xml.begin(QLatin1String("Banco"));
        for (const QLatin1String nome : kElementosBanco) {
            const MemField& campo = m_conexoes.fieldByName(nome);
            // Porta is written as a number; every other element as the field's text.
            if (nome == kElementosBanco[ePorta])
                m_xml.element(nome, campo.asInteger());
            else
                m_xml.element(nome, campo.asString());
        }
        // A connection with no ledger rows in view gets no ArqEnvs element at all.
        if (!m_enviado.isEmpty())
            elementoArqEnvs();
        m_xml.end();
    }

    void elementoArqEnvs()
    {
        const auto fecharMes = [this] {
            m_xml.end(); // ListLojas
            m_xml.end(); // ArqEnv
        };
        m_xml.begin(QLatin1String("ArqEnvs"));
        bool primeira = true;
        int anoAnterior = 0;
        int mesAnterior = 0;
        // Months are grouped only when consecutive: rows with months 3, 3, 4 give two ArqEnv, the
        // first holding two ListLoja; rows 3, 4, 3 give three.
        for (m_enviado.first(); !m_enviado.eof(); m_enviado.next()) {
            const int anoLinha = m_ano.asInteger();
            const int mesLinha = m_mes.asInteger();
            if (primeira || anoLinha != anoAnterior || mesLinha != mesAnterior) {
                if (!primeira)
                    fecharMes();
                m_xml.begin(QLatin1String("ArqEnv"));
                m_xml.element(QLatin1String("Ano"), anoLinha);
                m_xml.element(QLatin1String("Mes"), mesLinha);
                m_xml.begin(QLatin1String("ListLojas"));
                primeira = false;
                anoAnterior = anoLinha;
                mesAnterior = mesLinha;
            }
            elementoListLoja();
        }
        // Closes the last open month; with no rows nothing was opened.
        if (!primeira)
            fecharMes();
        m_xml.end();
    }

    void elementoListLoja()
    {
        m_xml.begin(QLatin1String("ListLoja"));
        for (size_t i = 0; i < kElementosListLoja.size(); ++i)
            m_xml.element(kElementosListLoja[i], m_listLoja[i]->asString());
        m_xml.end();
    }

    XmlElementWriter m_xml;
    MemTable& m_conexoes;
    MemTable& m_enviado;
    const MemField& m_ano;
    const MemField& m_mes;
    std::array<const MemField*, 4> m_listLoja{};
};

} // namespace

std::vector<BancoLido> XmlConfigLerArquivo(const QString& arquivo)
{
    // Not const: QBuffer reads through a pointer to this array, which must outlive the reader.
    QByteArray conteudo = lerConteudo(arquivo);
    QBuffer entrada(&conteudo);
    entrada.open(QIODevice::ReadOnly);
    XmlElementReader xml(&entrada);
    std::vector<BancoLido> bancos;
    // Without a root element no entries are read, and finish() decides whether that counts as
    // invalid XML.
    if (xml.enterRoot()) {
        // Every child element of the root is one connection, whatever its name.
        while (xml.nextChild())
            bancos.push_back(lerBancoXml(xml));
    }
    // Parse errors met inside entries are only reported here, so a bad file returns no entries at
    // all.
    if (!xml.finish())
        throw PelstromError(QStringLiteral("O arquivo de configuração \"%1\" não é um XML válido "
                                           "(linha %2, coluna %3).\r\nDetalhe: %4")
                                .arg(arquivo, QString::number(xml.lineNumber()), QString::number(xml.columnNumber()),
                                    xml.errorString()));
    return bancos;
}

QByteArray XmlConfigMontarDocumento(MemTable& conexoes, MemTable& enviado)
{
    return DocumentoConfig(conexoes, enviado).montar();
}

void XmlConfigGravar(const QString& arquivo, MemTable& conexoes, MemTable& enviado)
{
    QByteArray conteudo;
    // A failure while building is reported as a write failure; the file has not been opened yet,
    // so the old one really is unchanged.
    try {
        conteudo = XmlConfigMontarDocumento(conexoes, enviado);
    } catch (const PelstromError& e) {
        throw PelstromError(erroGravacao(arquivo, e.text()));
    }
    XmlConfigGravarArquivo(arquivo, conteudo);
}

void XmlConfigGravarArquivo(const QString& arquivo, const QByteArray& conteudo)
{
    // The new content goes to a temporary file beside the old one and is
    // renamed over it only when complete: a failed write never costs the file.
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly))
        throw PelstromError(erroGravacao(arquivo, saida.errorString()));
    // Plain-text passwords live here.
    saida.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    manterDono(arquivo, saida);
    // commit() of this Qt ignores a failed final flush and would rename an
    // empty file over the old one on a full disk: flush and sync first.
    if (saida.write(conteudo) != conteudo.size() || !saida.flush())
        throw PelstromError(erroGravacao(arquivo, saida.errorString()));
    if (::fsync(saida.handle()) != 0)
        throw PelstromError(erroGravacao(arquivo, QString::fromLocal8Bit(std::strerror(errno))));
    // commit() renames the temporary file over the old one; if it fails the old file remains.
    if (!saida.commit())
        throw PelstromError(erroGravacao(arquivo, saida.errorString()));
}
