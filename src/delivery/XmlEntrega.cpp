/*
 * Exports one store's invoice XMLs for a month into a folder tree, compacts that folder and mails
 * the archive to the store's accountant. XmlPastaNome fixes the folder as
 * root/Arquivos/Pelstrom/connection/year-month/Loja plus code. XmlExportar queries the store
 * database and writes one file per invoice, named by its access key after XmlNomeArquivoRecusa
 * accepts it. XmlCompactarEEnviar then zips the folder and sends it, reporting through XmlEnvio
 * how far it got.
 */
#include "delivery/XmlEntrega.h"

#include "delivery/bibliotecaArquivos.h"
#include "delivery/bibliotecaEMailAuto.h"
#include "lib/bibliotecaArquivoTexto.h"
#include "lib/bibliotecaDB.h"
#include "lib/bibliotecaData.h"
#include "lib/bibliotecaDisco.h"
#include "lib/bibliotecaString.h"
#include "platform/firebird/FbCursor.h"
#include "platform/ui/Ui.h"

#include <QDir>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kPastaNaoCriada
    = QStringLiteral("Não foi possível criar a estrutura de pasta para a colocação dos xml das notas!");

// "srv:/db" becomes "srv-/db" after the colon and "srv--db" after the slash, so a connection name
// stays one folder level.
QString conexaoPasta(const QString& nome)
{
    QString pasta = nome;
    pasta.replace(u':', u'-').replace(u'/', u'-').replace(u'\\', u'-');
    return pasta;
}

QString mesAno(const XmlMesLoja& mes)
{
    // Month 3 of year 999 gives "03/0999".
    return QStringLiteral("%1/%2").arg(mes.mes, 2, 10, QLatin1Char('0')).arg(mes.ano, 4, 10, QLatin1Char('0'));
}

// Covers the first to the last day of the month inclusive, only invoices that have a recipient XML
// and belong to orders of this store; the order fixes the order in which files are written.
QString exportSql(const XmlMesLoja& mes)
{
    const QDate primeiroDia = DataRetornaPrimeiroDiaDoMes(mes.mes, mes.ano);
    const QDate ultimoDia = DataRetornaUltimoDiaDoMes(primeiroDia);
    return QStringLiteral("Select p.Pedido, n.Data, n.Modelo, n.Numero, n.Chave, n.XmlDest\r\n"
                          "from pedi01 p\r\n"
                          "     inner join nota01 n on (n.Pedido=p.Pedido) and (n.XmlDest is not null)\r\n"
                          "where (n.Data between ")
        + DbDataParaSqlAsp(primeiroDia) + QStringLiteral(" and ") + DbDataParaSqlAsp(ultimoDia)
        + QStringLiteral(")\r\n  and (p.Loja=") + DbTextoParaSqlAsp(mes.loja)
        + QStringLiteral(")\r\norder by n.Data, n.Modelo, n.Numero");
}

// What a refused name looks like in a message: control characters made visible.
QString visivel(const QString& texto)
{
    // A tab in a key shows as "\x09", so the refused name can be read in the message.
    QString resultado;
    for (const QChar c : texto)
        resultado += c.unicode() < 0x20 || c.unicode() == 0x7f
            ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
            : QString(c);
    return resultado;
}

QString notaDescricao(const FbCursor& cursor)
{
    return QStringLiteral("modelo %1 número %2 (pedido %3)")
        .arg(cursor.value(QStringLiteral("Modelo")).toString().trimmed(),
            cursor.value(QStringLiteral("Numero")).toString(), cursor.value(QStringLiteral("Pedido")).toString());
}

// Writes one invoice; false with the reason in mensagem.
bool gravarNota(const FbCursor& cursor, const QString& pasta, QString& mensagem)
{
    const QString chave = cursor.value(QStringLiteral("Chave")).toString();
    // The access key becomes the file name, so it is checked before anything is written.
    const QString recusa = XmlNomeArquivoRecusa(chave);
    if (!recusa.isEmpty()) {
        mensagem = QStringLiteral("A nota ") + notaDescricao(cursor) + QStringLiteral(" tem a chave de acesso \"")
            + visivel(chave) + QStringLiteral("\", que não serve como nome de arquivo: ") + recusa + kCrLf
            + QStringLiteral("Corrija a chave da nota e gere o mês novamente.");
        return false;
    }
    try {
        GravaArquivo(pasta + QDir::separator() + chave + QStringLiteral(".Xml"),
            cursor.value(QStringLiteral("XmlDest")).toString(), false);
        return true;
    } catch (const PelstromError& e) {
        mensagem = e.text();
        return false;
    }
}

// Runs the select; a database error follows the policy of every query.
void abrir(FbCursor& cursor, const QString& sql)
{
    ui().setCursor(UiCursor::SqlWait);
    try {
        cursor.open(sql);
    } catch (const FbError& e) {
        DbQryRelatarErro(sql, e.text(), false, false, true);
    }
    ui().setCursor(UiCursor::Default);
}

bool proxima(FbCursor& cursor, const QString& sql)
{
    try {
        return cursor.fetch();
    } catch (const FbError& e) {
        DbQryRelatarErro(sql, e.text(), false, false, true);
    }
}
}

QString XmlNomeArquivoRecusa(const QString& pNome)
{
    // Blankness is tested first, so "  " is reported as empty rather than as having spaces.
    if (pNome.trimmed().isEmpty())
        return QStringLiteral("está vazia.");
    if (pNome != pNome.trimmed())
        return QStringLiteral("começa ou termina com espaço.");
    // "a.b" passes; "a..b" is refused, so no name can reach a parent folder.
    if (pNome.contains(QStringLiteral("..")))
        return QStringLiteral("contém \"..\".");
    for (const QChar c : pNome) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("contém um caractere de controle.");
        // Path separators and the characters reserved in Windows names are refused: "Loja0/" fails
        // on "/".
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            return QStringLiteral("contém o caractere \"%1\".").arg(c);
    }
    return {};
}

QString XmlPastaNome(const QString& pRaiz, const XmlMesLoja& pMes)
{
    const QChar sep = QDir::separator();
    // Root "/srv", connection "a:b", year 999, month 3 and store "01" give
    // "/srv/Arquivos/Pelstrom/a-b/0999-03/Loja01" where the separator is "/".
    return QDir::toNativeSeparators(pRaiz) + sep + QStringLiteral("Arquivos") + sep + QStringLiteral("Pelstrom") + sep
        + conexaoPasta(pMes.conexaoNome) + sep
        + QStringLiteral("%1-%2").arg(pMes.ano, 4, 10, QLatin1Char('0')).arg(pMes.mes, 2, 10, QLatin1Char('0')) + sep
        + QStringLiteral("Loja") + pMes.loja;
}

bool XmlPastaCriar(const QString& pRaiz, const XmlMesLoja& pMes, QString& pPath)
{
    pPath = XmlPastaNome(pRaiz, pMes);
    return DiretorioCriar(pPath, true, false, 5);
}

bool XmlExportar(FbConnection& pConexao, const QString& pRaiz, const XmlMesLoja& pMes, QString& pMsgErro)
{
    // The code is checked as the folder name it becomes, "Loja" plus the code.
    const QString recusaLoja = XmlNomeArquivoRecusa(QStringLiteral("Loja") + pMes.loja);
    if (!recusaLoja.isEmpty()) {
        pMsgErro = QStringLiteral("O código da loja \"") + visivel(pMes.loja)
            + QStringLiteral("\" não serve como nome de pasta: ") + recusaLoja;
        return false;
    }
    const QString sql = exportSql(pMes);
    FbCursor cursor(pConexao);
    abrir(cursor, sql);
    // A month with no invoices stops here, before any folder is created.
    if (!proxima(cursor, sql)) {
        pMsgErro = QStringLiteral("Não há notas com XML da loja ") + pMes.loja + QStringLiteral(" em ")
            + mesAno(pMes) + QStringLiteral(".");
        return false;
    }
    QString pasta;
    if (!XmlPastaCriar(pRaiz, pMes, pasta)) {
        pMsgErro = kPastaNaoCriada;
        return false;
    }
    // The first row is already fetched, so the loop writes it before fetching; it stops at the
    // first invoice that fails, leaving the files already written.
    do {
        if (!gravarNota(cursor, pasta, pMsgErro))
            return false;
    } while (proxima(cursor, sql));
    return true;
}

bool XmlCompactar(const QString& pRaiz, const XmlMesLoja& pMes, QString& pZipFile, QString& pMsgErro)
{
    // Cleared first so a failure never leaves a previous archive's name.
    pZipFile.clear();
    QString pasta;
    // Builds the same folder path as the export and creates it if it is missing, so compacting a
    // month that was never exported can still proceed.
    if (!XmlPastaCriar(pRaiz, pMes, pasta)) {
        pMsgErro = kPastaNaoCriada;
        return false;
    }
    return ArquivoPastaCompactar(pasta, pZipFile, pMsgErro);
}

QString XmlEMailAssunto(const XmlMesLoja& pMes, const XmlLojaContador& pLoja)
{
    QString assunto = QStringLiteral("XML ref.") + mesAno(pMes);
    // Company and formatted CNPJ are added only when the company name is known.
    if (!pLoja.razaoSocial.isEmpty())
        assunto += QStringLiteral(" da empresa ") + pLoja.razaoSocial + QStringLiteral(" - ") + FormataCnpjCpf(pLoja.cnpj);
    return assunto;
}

QString XmlEMailCorpo(const XmlLojaContador& pLoja, const QString& pZipFile)
{
    QString corpo;
    if (!pLoja.contadorNome.isEmpty())
        corpo = QStringLiteral("Sr(a). ") + pLoja.contadorNome + u',' + kCrLf + kCrLf;
    return corpo + QStringLiteral("Segue em anexo arquivo: ") + ArquivoFileNameSemPath(pZipFile);
}

bool XmlEMailEnviar(const TCadEmail& pCadEmail, const XmlMesLoja& pMes, const XmlLojaContador* pLoja,
    const QString& pZipFile, QString& pMsgErro)
{
    // A null pLoja means the store is not among the active ones; past this check pLoja is
    // non-null, since only then can the address be non-empty.
    const QString destinatarios = pLoja ? pLoja->contadorEMail.trimmed() : QString();
    if (destinatarios.isEmpty()) {
        pMsgErro = QStringLiteral("A loja ") + pMes.loja
            + (pLoja ? QStringLiteral(" não tem contador com e-mail cadastrado; o XML não foi enviado.")
                     : QStringLiteral(" não está entre as lojas ativas; o XML não foi enviado."));
        return false;
    }
    try {
        return EMailAuto_IdSmtpEnviar(pCadEmail, destinatarios, XmlEMailAssunto(pMes, *pLoja),
            XmlEMailCorpo(*pLoja, pZipFile), TMensagemFormato::mf_Text, {pZipFile});
    } catch (const PelstromError& e) {
        pMsgErro = e.text();
        return false;
    }
}

XmlEnvio XmlCompactarEEnviar(const QString& pRaiz, const XmlMesLoja& pMes, const TCadEmail& pCadEmail,
    const XmlLojaContador* pLoja, QString& pZipFile, QString& pMsgErro)
{
    if (!XmlCompactar(pRaiz, pMes, pZipFile, pMsgErro))
        return XmlEnvio::NaoCompactado;
    // Compactado means the archive exists but the mail was not sent; NaoCompactado means neither
    // step was done.
    return XmlEMailEnviar(pCadEmail, pMes, pLoja, pZipFile, pMsgErro) ? XmlEnvio::Enviado : XmlEnvio::Compactado;
}
