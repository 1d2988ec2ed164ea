/*
 * Turns raw error texts, mostly Firebird messages with CR between lines, into Portuguese messages
 * for the user. MessageTraduz first strips the header lines of a database user exception. It then
 * tries each rule in a fixed order and stops at the first that recognizes the text; a rule edits
 * the text in place and answers whether it did. Text that no rule knows comes back with only those
 * header lines removed. TabelaTraduz and ChaveTraduz map a few table and key names to labels and
 * return any other name as given.
 */
#include "lib/bibliotecaErroTraduz.h"

#include <QStringList>

#include <array>
#include <initializer_list>
#include <utility>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Names of the store database's user exceptions, in the order they are tried.
const QStringList vExceptionName = {
    QStringLiteral("CLIENTE_COM_TITULO"), QStringLiteral("CLIENTE_COM_VENDA"),
    QStringLiteral("EXCLUIR_CARGA"), QStringLiteral("EXCLUIR_CONDICAO"),
    QStringLiteral("EXCLUIR_CONTA"), QStringLiteral("EXCLUIR_GRUPO"),
    QStringLiteral("EXCLUIR_PRODUTO"), QStringLiteral("EXCLUIR_VENDEDOR"),
    QStringLiteral("EXC_CAMPO_BRANCO"), QStringLiteral("EXC_PAFECF_OPERACAOILEGAL"),
    QStringLiteral("EXC_VALORINVALIDO"), QStringLiteral("EXP_DESC_ACEITAVEL"),
    QStringLiteral("EXP_NAO_ALTERA"), QStringLiteral("FORNECEDOR_COM_TITULO"),
    QStringLiteral("FORNECEDOR_COM_VENDA"), QStringLiteral("MOTORISTA_COM_CARGA"),
    QStringLiteral("NOTA_COM_ITENS"), QStringLiteral("PEDIDO_JA_ESTA_NA_CARGA"),
    QStringLiteral("USUARIO_CADASTRADO"), QStringLiteral("VIOLACAO_PK"),
};

bool containsAll(const QString& texto, std::initializer_list<QString> frases)
{
    for (const QString& frase : frases)
        if (!texto.contains(frase))
            return false;
    return true;
}

qsizetype lineEnd(const QString& texto, qsizetype from)
{
    // Only CR ends a line here; with no CR after from, the line runs to the end of the text.
    const qsizetype cr = texto.indexOf(u'\r', from);
    return cr < 0 ? texto.size() : cr;
}

// The header lines of a user exception: only the first exception number found
// and the first exception name found are removed.
void DbExceptionTratar(QString& texto)
{
    for (int n = 1; n <= 99; ++n) {
        // The CRs on both sides keep "exception 1" from matching inside "exception 12"; numbers 1
        // to 99 are tried.
        const QString cabecalho = QStringLiteral("\rexception %1\r").arg(n);
        if (texto.contains(cabecalho)) {
            texto.remove(cabecalho);
            break;
        }
    }
    for (const QString& nome : vExceptionName) {
        // Only the name and the CR after it are removed; the CR before it stays and keeps the
        // lines apart.
        const QString linha = nome + u'\r';
        if (texto.contains(linha)) {
            texto.remove(linha);
            break;
        }
    }
}

// The quoted host after the phrase, up to the full stop that follows its closing
// quote on the same line; empty when no quote follows. Dots inside the host
// (addresses, domain names) stay part of it.
QString hostText(const QString& texto, qsizetype from)
{
    const qsizetype abre = texto.indexOf(u'"', from);
    if (abre < 0)
        return {};
    const qsizetype fimLinha = lineEnd(texto, abre);
    const qsizetype fecha = texto.indexOf(u'"', abre + 1);
    // With no closing quote on the same line, the rest of the line is taken, less a final full
    // stop.
    if (fecha < 0 || fecha >= fimLinha) {
        QString resto = texto.mid(abre, fimLinha - abre);
        if (resto.endsWith(u'.'))
            resto.chop(1);
        return resto;
    }
    const qsizetype ponto = texto.indexOf(u'.', fecha + 1);
    const qsizetype fim = (ponto >= 0 && ponto < fimLinha) ? ponto : fecha + 1;
    // Example: ...to host "x.y". gives "x.y" with its quotes; the full stop after the closing
    // quote is left out.
    return texto.mid(abre, fim - abre);
}

bool MsgTraduz_ConnectionError(QString& texto)
{
    const QString semRede = QStringLiteral("Unable to complete network request to host");
    const qsizetype posicao = texto.indexOf(semRede);
    if (posicao >= 0) {
        const QString host = hostText(texto, posicao + semRede.size());
        // The host is removed from where it stood, so it appears only once, in the new sentence.
        if (!host.isEmpty())
            texto.remove(u' ' + host);
        // The wording depends on whether Firebird also said it could not locate the host machine.
        const QString inicio = texto.contains(QStringLiteral("Failed to locate host machine"))
            ? QStringLiteral("Não foi possível localizar o servidor \"") + host + QStringLiteral("\",")
            : QStringLiteral("Não foi possível abrir o banco de dados no servidor \"") + host + QStringLiteral("\",");
        const QString novo = inicio + kCrLf
            + QStringLiteral("podem existir problemas com a sua rede/internet ou com o servidor, ") + kCrLf
            + QStringLiteral("verifique!");
        texto.replace(semRede, novo);
        texto.replace(QStringLiteral("Error writing data to the connection"),
            QStringLiteral("Erro ao gravar ou consultar dados para a conexão"));
        // That line is dropped because the new sentence already says the server was not found.
        texto.remove(QStringLiteral("\rFailed to locate host machine."));
        return true;
    }
    const QString rejeitada = QStringLiteral("connection rejected by remote interface");
    if (texto.contains(rejeitada)) {
        texto.replace(rejeitada, QStringLiteral("Conexão rejeitada pela interface remota."));
        return true;
    }
    return false;
}

// The text between the double quote at or after from and the next one on the
// same line; next receives the position after the closing quote.
QString quotedName(const QString& texto, qsizetype from, qsizetype& next)
{
    const qsizetype abre = texto.indexOf(u'"', from);
    // The line end is measured from from, not from the quote, so a quote on a later line is not
    // taken.
    const qsizetype fimLinha = lineEnd(texto, from);
    if (abre < 0 || abre >= fimLinha) {
        next = fimLinha;
        return {};
    }
    qsizetype fecha = texto.indexOf(u'"', abre + 1);
    // A missing closing quote lets the name run to the end of the line.
    if (fecha < 0 || fecha > fimLinha)
        fecha = fimLinha;
    next = fecha + 1;
    return texto.mid(abre + 1, fecha - abre - 1);
}

// The key and table are read by their quotes, not by fixed positions, so that
// a leading line or Firebird's "Problematic key value" line does not end up
// inside the names.
bool MsgTraduz_ViolationKey(QString& texto)
{
    const QString violacao = QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint");
    const qsizetype posicao = texto.indexOf(violacao);
    if (posicao < 0)
        return false;
    qsizetype depoisChave = 0;
    const QString chave = quotedName(texto, posicao + violacao.size(), depoisChave);
    QString tabela;
    const QString naTabela = QStringLiteral(" on table ");
    // The table is read only when " on table " directly follows the key's closing quote. Example:
    // constraint "PK_PROD01" on table "PROD01" gives Já existe "Produto" cadastrado com esse
    // "Código do Produto"!
    if (texto.mid(depoisChave, naTabela.size()) == naTabela) {
        qsizetype depoisTabela = 0;
        tabela = quotedName(texto, depoisChave + naTabela.size(), depoisTabela);
    }
    // The whole text is replaced, so any other lines of the message are dropped.
    texto = QStringLiteral("Já existe \"") + TabelaTraduz(tabela) + QStringLiteral("\" cadastrado com esse \"")
        + ChaveTraduz(chave) + QStringLiteral("\"!");
    return true;
}

bool MsgTraduz_InvalidValue(QString& texto)
{
    const QString real = QStringLiteral("is not a valid floating point value for field");
    const QString foraDaFaixa = QStringLiteral("is not a valid value for field");
    const QString faixa = QStringLiteral("The allowed range is");
    const QString inteiro = QStringLiteral("is not a valid integer value");
    const QString data = QStringLiteral("is not a valid date");
    if (texto.contains(real)) {
        // Every single quote in the text becomes a double quote, not only those around the value.
        texto.replace(u'\'', u'"');
        texto.replace(real, QStringLiteral("não é um valor de número real válido para o campo"));
        return true;
    }
    // Example: V is not a valid value for field F. The allowed range is 1 to 9 becomes "V" não é
    // válido para o campo F. and then, on new lines, Valores  válido é de "1" até "9". Every " to
    // " in the text is replaced.
    if (containsAll(texto, {foraDaFaixa, faixa, QStringLiteral("to")})) {
        texto.replace(u' ' + foraDaFaixa, QStringLiteral("\" não é válido para o campo"));
        texto.prepend(u'"');
        texto.replace(faixa + u' ', QStringLiteral("\r\n\r\nValores  válido é de \""));
        texto.replace(QStringLiteral(" to "), QStringLiteral("\" até \""));
        texto.append(QStringLiteral("\"."));
        return true;
    }
    if (texto.contains(inteiro)) {
        texto.replace(inteiro, QStringLiteral("não válido como valor inteiro "));
        return true;
    }
    if (texto.contains(data)) {
        texto.replace(data, QStringLiteral("não é uma data válida."));
        return true;
    }
    const QString semValor = QStringLiteral("must have a value");
    // Every "Field" in the text becomes "O campo".
    if (containsAll(texto, {QStringLiteral("Field"), semValor})) {
        texto.replace(QStringLiteral("Field"), QStringLiteral("O campo"));
        texto.replace(semValor, QStringLiteral("deverá ser preenchido."));
        return true;
    }
    return false;
}

bool MsgTraduz_SqlError(QString& texto)
{
    // All four phrases must be present; the column message is rebuilt around its CR-separated
    // lines, and the development phone number is added at the end.
    if (containsAll(texto, {QStringLiteral("SQL error code ="), QStringLiteral("Column unknown"),
                               QStringLiteral("At line"), QStringLiteral(", column ")})) {
        texto.replace(QStringLiteral("\rDynamic SQL Error\rSQL error code = "), QStringLiteral("Houve um erro("));
        texto.replace(QStringLiteral("\rColumn unknown\r"), QStringLiteral(") em uma consulta,\ro campo \""));
        texto.replace(QStringLiteral("\rAt line "), QStringLiteral("\" não foi encontrado,\rlinha "));
        texto.replace(QStringLiteral(", column "), QStringLiteral(", coluna "));
        texto.append(kCrLf + kCrLf + QStringLiteral("Informe equipe técnica") + kCrLf + QStringLiteral("Telefone: ")
            + ECF_DESENV_TELEFONE);
        return true;
    }
    if (texto.contains(QStringLiteral("At trigger "))) {
        // Repeated because a removal can join the pieces of a new occurrence.
        for (int vez = 0; vez < 30; ++vez)
            texto.remove(QStringLiteral("exception 13\r"));
        // The text is cut at the first "\rAt trigger ", dropping the trigger trace. The rule
        // answers true even when no such line, with its leading CR, exists.
        const qsizetype posicao = texto.indexOf(QStringLiteral("\rAt trigger "));
        if (posicao >= 0)
            texto.truncate(posicao);
        return true;
    }
    return false;
}

bool MsgTraduz_FocusError(QString& texto)
{
    const QString foco = QStringLiteral("Cannot focus a disabled or invisible window");
    if (!texto.contains(foco))
        return false;
    texto.replace(foco, QStringLiteral("Não é possível selecionar um objeto desabilitado\r\nou não visível para a janela."));
    return true;
}

bool MsgTraduz_AcbrError(QString& texto)
{
    // Both checks run, so one text can receive both changes; true when either matched.
    bool reconhecido = false;
    const QString cancelada = QStringLiteral("The requested operation has been cancelled by the user");
    if (texto.contains(cancelada)) {
        texto.replace(cancelada, QStringLiteral("A operação solicitada foi cancelada pelo usuário."));
        reconhecido = true;
    }
    if (texto.contains(QStringLiteral("PFXDataToCertContextWinApi: Senha informada está errada"))) {
        texto.remove(QStringLiteral("PFXDataToCertContextWinApi: "));
        texto.append(QStringLiteral(", ") + kCrLf + QStringLiteral("entre no parâmetro da loja para cadastrar a senha!"));
        reconhecido = true;
    }
    return reconhecido;
}

QString labelOf(const QString& nome, std::initializer_list<std::pair<const char*, QString>> rotulos)
{
    // The name is compared in upper case, so any case matches; an unknown name comes back
    // unchanged, in its own case.
    const QString chave = nome.toUpper();
    for (const auto& [nomeConhecido, rotulo] : rotulos)
        if (chave == QLatin1String(nomeConhecido))
            return rotulo;
    return nome;
}
}

QString TabelaTraduz(const QString& pNomeTabela)
{
    return labelOf(pNomeTabela, {{"PROD01", QStringLiteral("Produto")}, {"PROD01_NCM", QStringLiteral("NCM")}});
}

QString ChaveTraduz(const QString& pNomeChave)
{
    return labelOf(pNomeChave,
        {{"PK_PROD01", QStringLiteral("Código do Produto")}, {"PK_PROD01_NCM", QStringLiteral("Código do NCM")}});
}

QString MessageTraduz(const QString& pMessage)
{
    using Regra = bool (*)(QString&);
    // Order matters: the first rule that answers true ends the search, so a text with both a
    // connection phrase and a key violation gets only the connection rule.
    static const std::array<Regra, 6> regras = {MsgTraduz_ConnectionError, MsgTraduz_ViolationKey,
        MsgTraduz_InvalidValue, MsgTraduz_SqlError, MsgTraduz_FocusError, MsgTraduz_AcbrError};
    QString texto = pMessage;
    // The header lines are stripped before any rule runs, and also when no rule matches.
    DbExceptionTratar(texto);
    for (const Regra regra : regras)
        if (regra(texto))
            break;
    return texto;
}
