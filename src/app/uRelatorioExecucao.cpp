/*
 * Builds the JSON report of an unattended run and writes it under the log folder, whole or not at
 * all. Each store's record is kept by connection number and holds its versions before and after,
 * its script attempts, its ledger changes, its errors and its time. iniciar sets the start time
 * and empties the state. lojaPesquisada, entregaPesquisada and lojaAplicada then add to the
 * records, and m_ordem keeps the order in which stores were first seen. documento turns the
 * records into JSON and gravar writes it. LinhasDeEntrega supplies the ledger rows that
 * entregaPesquisada compares before and after.
 */
#include "app/uRelatorioExecucao.h"

#include "app/uAtualizacaoBancos.h"
#include "data/uDmLoja.h"
#include "lib/bibliotecaDB.h"
#include "platform/Restaurar.h"
#include "platform/SilentAbort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

// Narrows the ledger to connection nr and copies each visible row into a TLinhaEntrega. The second
// lambda then reapplies the earlier filter and goes back to the row number it was on.
QList<TLinhaEntrega> LinhasDeEntrega(TDmLoja& dmLoja, int nr)
{
    MemTable& enviado = dmLoja.cdsCfgConexaoEnviado;
    // An unfiltered ledger saves an empty filter, and the restore step passes that back to
    // DbCdsFilter.
    const QString filtro = enviado.filtered() ? enviado.filter() : QString();
    const int registro = enviado.recNo();
    return executarERestaurar(
        [&] {
            DbCdsFilter(enviado, QStringLiteral("Nr=") + QString::number(nr));
            const auto texto = [&enviado](const char* nome) {
                return enviado.fieldByName(QLatin1String(nome)).asString();
            };
            QList<TLinhaEntrega> linhas;
            for (enviado.first(); !enviado.eof(); enviado.next())
                linhas.append({enviado.fieldByName(QStringLiteral("Ano")).asInteger(),
                    enviado.fieldByName(QStringLiteral("Mes")).asInteger(), texto("Loja"), texto("Gerado"),
                    texto("Compactado"), texto("Enviado")});
            return linhas;
        },
        [&] {
            DbCdsFilter(enviado, filtro);
            // After the restore the view may hold fewer rows than before. Row number 0, or one
            // past the new end, is not set, so the cursor stays where the filter left it.
            if (registro > 0 && registro <= enviado.recordCount())
                enviado.setRecNo(registro);
        });
}

// Clears both the order and the records, so a report started again never mixes in the stores of an
// earlier run; iniciado turns true once a valid start time is stored.
void TRelatorioExecucao::iniciar(const QDateTime& inicio)
{
    m_inicio = inicio;
    m_ordem.clear();
    m_lojas.clear();
}

// Finds or creates the record for identidade.nr. The number joins m_ordem only the first time, so
// each store is listed once, in first-seen order. The identity is overwritten at every call, so
// the last name, server and path given are the ones reported.
TRelatorioExecucao::Loja& TRelatorioExecucao::loja(const TLojaIdentidade& identidade)
{
    if (!m_ordem.contains(identidade.nr))
        m_ordem.append(identidade.nr);
    Loja& loja = m_lojas[identidade.nr];
    loja.identidade = identidade;
    return loja;
}

void TRelatorioExecucao::lojaPesquisada(const TLojaIdentidade& identidade, const TVersaoLida& lida,
    qint64 milissegundos)
{
    Loja& registro = loja(identidade);
    const QString versao = lida.conectado ? lida.versao : QString();
    // Only the first search sets versaoAntes, and every search overwrites versaoDepois. Searches
    // reading 1.0 and then 1.2 give before 1.0 and after 1.2. A search that did not connect
    // records an empty version.
    if (!registro.pesquisada)
        registro.versaoAntes = versao;
    registro.pesquisada = true;
    registro.versaoDepois = versao;
    // Replaced at every search, so a later search with no message clears an earlier connection
    // error.
    registro.erroConexao = lida.msgErro.trimmed();
    // Both the caller's elapsed time and the reader's own time are added, across every search of
    // the store.
    registro.milissegundos += milissegundos + lida.milissegundos;
}

namespace {
QString chaveDeEntrega(const TLinhaEntrega& linha)
{
    // The year is padded to 4 digits and the month to 2. Year 2024, month 3 and store "01" give
    // "2024-03 01", and the first seven characters, "2024-03", become the action's month. Because
    // QMap sorts by this key, the actions come out by month and then by store text.
    return QStringLiteral("%1-%2 %3").arg(linha.ano, 4, 10, QLatin1Char('0')).arg(linha.mes, 2, 10, QLatin1Char('0'))
        .arg(linha.loja);
}

bool mesmaSituacao(const TLinhaEntrega& a, const TLinhaEntrega& b)
{
    // Compares only the three status columns; the key fields are already equal when this is
    // called.
    return a.gerado == b.gerado && a.compactado == b.compactado && a.enviado == b.enviado;
}
}

void TRelatorioExecucao::entregaPesquisada(int nr, const QList<TLinhaEntrega>& antes,
    const QList<TLinhaEntrega>& depois, const QString& erro)
{
    // Reaches the record through m_lojas directly, not through loja(). A number never passed to
    // lojaPesquisada or lojaAplicada therefore never enters m_ordem and is not written to the
    // document.
    Loja& registro = m_lojas[nr];
    QMap<QString, TLinhaEntrega> anteriores;
    for (const TLinhaEntrega& linha : antes)
        anteriores.insert(chaveDeEntrega(linha), linha);
    for (const TLinhaEntrega& linha : depois) {
        const QString chave = chaveDeEntrega(linha);
        const bool nova = !anteriores.contains(chave);
        // A row whose three flags match its earlier state is skipped. Only rows that are new, or
        // whose flags changed, produce an action.
        if (!nova && mesmaSituacao(anteriores.value(chave), linha))
            continue;
        // linhaNova stays true once set. A row recorded as new by an earlier call keeps that mark
        // when a later call sees it change again. Each flag is true only for the exact value "S".
        QJsonObject acao{{QStringLiteral("mes"), chave.left(7)}, {QStringLiteral("loja"), linha.loja},
            {QStringLiteral("linhaNova"), nova || registro.entregas.value(chave).value(QStringLiteral("linhaNova")).toBool()},
            {QStringLiteral("exportado"), linha.gerado == QLatin1String("S")},
            {QStringLiteral("compactado"), linha.compactado == QLatin1String("S")},
            {QStringLiteral("enviado"), linha.enviado == QLatin1String("S")}};
        // Replaces any earlier action with the same key, so the report shows the latest state of
        // each month and store.
        registro.entregas.insert(chave, acao);
    }
    // An empty error leaves the previous ledger error in place.
    if (!erro.isEmpty())
        registro.erroEntrega = erro;
}

void TRelatorioExecucao::lojaAplicada(const TLojaIdentidade& identidade, const TAplicacaoResultado& resultado)
{
    Loja& registro = loja(identidade);
    // Each call is one attempt. Its number is stamped on every script of that attempt, so the
    // scripts of all attempts stay in the list side by side.
    ++registro.tentativas;
    registro.milissegundos += resultado.milissegundos;
    // These two take the last attempt's values; the connection error is replaced only when the
    // attempt reports one.
    registro.comOutrosUsuarios = resultado.comOutrosUsuarios;
    registro.resultadoNaoGravado = resultado.resultadoNaoGravado;
    if (!resultado.erroConexao.isEmpty())
        registro.erroConexao = resultado.erroConexao.trimmed();
    for (const TScriptResultado& script : resultado.scripts)
        registro.scripts.append(QJsonObject{{QStringLiteral("versao"), script.versao},
            {QStringLiteral("tentativa"), registro.tentativas},
            {QStringLiteral("situacao"), script.aplicado ? QStringLiteral("aplicado") : QStringLiteral("falhou")},
            {QStringLiteral("erro"), script.erro}});
}

QJsonObject TRelatorioExecucao::lojaJson(const Loja& loja)
{
    QJsonArray entregas;
    // Iterating the QMap yields the actions in key order, that is by month and then by store.
    for (const QJsonObject& entrega : loja.entregas)
        entregas.append(entrega);
    return {{QStringLiteral("nr"), loja.identidade.nr}, {QStringLiteral("nome"), loja.identidade.nome},
        {QStringLiteral("servidor"), loja.identidade.servidor}, {QStringLiteral("path"), loja.identidade.path},
        {QStringLiteral("versaoAntes"), loja.versaoAntes}, {QStringLiteral("versaoDepois"), loja.versaoDepois},
        {QStringLiteral("erroConexao"), loja.erroConexao}, {QStringLiteral("scripts"), loja.scripts},
        {QStringLiteral("ignoradaPorOutrosUsuarios"), loja.comOutrosUsuarios},
        {QStringLiteral("resultadoNaoGravado"), loja.resultadoNaoGravado},
        {QStringLiteral("entregas"), entregas}, {QStringLiteral("erroEntrega"), loja.erroEntrega},
        {QStringLiteral("milissegundos"), loja.milissegundos}};
}

QJsonDocument TRelatorioExecucao::documento(int codigoSaida, const QDateTime& fim) const
{
    QJsonArray lojas;
    // Every number in m_ordem was inserted into m_lojas by loja(), so each lookup finds its
    // record.
    for (int nr : m_ordem)
        lojas.append(lojaJson(m_lojas.value(nr)));
    return QJsonDocument(QJsonObject{{QStringLiteral("inicio"), m_inicio.toString(Qt::ISODateWithMs)},
        {QStringLiteral("fim"), fim.toString(Qt::ISODateWithMs)}, {QStringLiteral("codigoSaida"), codigoSaida},
        {QStringLiteral("lojas"), lojas}});
}

QString TRelatorioExecucao::arquivo() const
{
    // The folder comes from the start date and the name from the start time, to the second. Two
    // runs started in the same second would share a name, and nomeLivre resolves that.
    return DbPastaDoLog(m_inicio.date()) + QDir::separator()
        + m_inicio.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral("_Execucao.json");
}

namespace {
// A report never replaces another: a second run in the same second gets "_2", "_3", ...
QString nomeLivre(const QString& arquivo)
{
    const QFileInfo info(arquivo);
    QString nome = arquivo;
    // A dangling link counts as taken because exists follows links and fails on it. If
    // "x_Execucao.json" exists, the next try is "x_Execucao_2.json", then "_3", and so on.
    // completeBaseName keeps everything up to the last dot.
    for (int n = 2; QFileInfo::exists(nome) || QFileInfo(nome).isSymLink(); ++n)
        nome = info.path() + QDir::separator() + info.completeBaseName() + QStringLiteral("_%1.").arg(n)
            + info.suffix();
    return nome;
}

[[noreturn]] void falhaDeGravacao(const QString& arquivo, const QString& detalhe)
{
    // Every write failure raises this one error, with the file name and the reason.
    throw PelstromError(QStringLiteral("Não foi possível gravar o relatório da execução \"%1\".\r\nDetalhe: %2")
                            .arg(arquivo, detalhe));
}
}

QString TRelatorioExecucao::gravar(int codigoSaida, const QDateTime& fim) const
{
    const QString pasta = DbPastaDoLog(m_inicio.date());
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(pasta))
        falhaDeGravacao(arquivo(), QStringLiteral("a pasta \"%1\" não pôde ser criada.").arg(pasta));
    // The free name is chosen before writing, and it is this name, possibly suffixed, that gravar
    // returns.
    const QString nome = nomeLivre(arquivo());
    const QByteArray conteudo = documento(codigoSaida, fim).toJson(QJsonDocument::Indented);
    // Temporary file beside it, synced, then renamed: a crash leaves the old
    // state or the whole report, never half of it.
    QSaveFile saida(nome);
    if (!saida.open(QIODevice::WriteOnly))
        falhaDeGravacao(nome, saida.errorString());
    if (saida.write(conteudo) != conteudo.size() || !saida.flush())
        falhaDeGravacao(nome, saida.errorString());
    // Forces the data to disk before commit renames the temporary file into place.
    if (::fsync(saida.handle()) != 0)
        falhaDeGravacao(nome, QString::fromLocal8Bit(std::strerror(errno)));
    // If any earlier step throws, the uncommitted QSaveFile discards its temporary file when it is
    // destroyed, so no partial report remains.
    if (!saida.commit())
        falhaDeGravacao(nome, saida.errorString());
    return nome;
}
