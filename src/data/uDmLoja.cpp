/*
 * The store data module. It holds the connection list, its monthly ledger and its store list in
 * memory tables, loads and saves them through the configuration file, and connects to one store's
 * database. Scrolling or posting the connection list refilters the ledger and the store list to
 * the current Nr, and to one month when vXmlShowSoUltimoMes is set. Moving a connection exchanges
 * two rows together with their ledger and store rows, then emits conexoesTrocadas. The delivery
 * operations all run through DbLojaOperacao, which connects, runs the work and reports the error
 * and the connection state. m_ordemLivre lets nested operations share one unordered ledger.
 */
#include "data/uDmLoja.h"

#include "data/bibliotecaDb_Gdb.h"
#include "data/uDmLojaEntrega.h"
#include "data/uDmLojaTabelas.h"
#include "data/uDmLojaXmlConfig.h"
#include "lib/bibliotecaDB.h"
#include "lib/bibliotecaData.h"
#include "lib/bibliotecaFormsDialogs.h"
#include "lib/bibliotecaWindows.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/Restaurar.h"
#include "platform/SilentAbort.h"
#include "platform/firebird/FbQuery.h"
#include "platform/ui/Ui.h"
#include "platform/xml/XmlElementWriter.h"

#include <QFileInfo>

#include <algorithm>

TDmLoja* DmLoja = nullptr;

namespace {

const QString kSim = QStringLiteral("S");
const QString kNao = QStringLiteral("N");

void postarPendente(MemTable& tabela)
{
    // Posts only an open edit or insert; a table that is only being browsed is left alone.
    if (tabela.state() == TableState::Edit || tabela.state() == TableState::Insert)
        tabela.post();
}

} // namespace

// Temporary copies of one connection's list row, ledger rows and store rows, with the Nr they had,
// owned until the move ends.
struct TDmLoja::CopiaConexao {
    int nr = 0;
    std::unique_ptr<MemTable> conexao;
    std::unique_ptr<MemTable> enviado;
    std::unique_ptr<MemTable> lojas;
};

TDmLoja::TDmLoja(QObject* parent) : QObject(parent)
{
    // The hooks and fields are set up before DataModuleCreate opens the tables.
    IBServerLoja.setBeforeConnect([this](FbConnection& sender) { IBServerLojaBeforeConnect(sender); });
    declararCfgConexao();
    declararCfgConexaoEnviado();
    declararCfgConexaoLoja01();
    DataModuleCreate();
}

TDmLoja::~TDmLoja() = default;

void TDmLoja::declararCfgConexao()
{
    MemTable& t = cdsCfgConexao;
    DeclararCfgConexao(t);

    t.afterInsert = [this](MemTable& ds) { cdsCfgConexaoAfterInsert(ds); };
    t.afterEdit = [this](MemTable& ds) { cdsCfgConexaoAfterEdit(ds); };
    t.beforePost = [this](MemTable& ds) { cdsCfgConexaoBeforePost(ds); };
    t.afterPost = [this](MemTable& ds) { cdsCfgConexaoAfterPost(ds); };
    t.afterScroll = [this](MemTable& ds) { cdsCfgConexaoAfterScroll(ds); };
}

void TDmLoja::declararCfgConexaoEnviado()
{
    MemTable& t = cdsCfgConexaoEnviado;
    DeclararCfgConexaoEnviado(t);
    // Field pointers are looked up once here, so the insert and calculated-field hooks and the
    // loader do not search by name for every row.
    m_enviado.lkChecar = &t.fieldByName(QStringLiteral("lk_Checar"));
    m_enviado.checar = &t.fieldByName(QStringLiteral("Checar"));
    m_enviado.nr = &t.fieldByName(QStringLiteral("Nr"));
    m_enviado.ano = &t.fieldByName(QStringLiteral("Ano"));
    m_enviado.mes = &t.fieldByName(QStringLiteral("Mes"));
    for (size_t i = 0; i < kElementosListLoja.size(); ++i)
        m_enviado.listLoja[i] = &t.fieldByName(kElementosListLoja[i]);

    t.afterInsert = [this](MemTable& ds) { cdsCfgConexaoEnviadoAfterInsert(ds); };
    t.onCalcFields = [this](MemTable& ds) { cdsCfgConexaoEnviadoCalcFields(ds); };
}

void TDmLoja::declararCfgConexaoLoja01()
{
    DeclararCfgConexaoLoja01(cdsCfgConexaoLoja01);
}

void TDmLoja::DataModuleCreate()
{
    DbAbrirCds(cdsCfgConexao, true);
    DbAbrirCds(cdsCfgConexaoEnviado, true);
    DbAbrirCds(cdsCfgConexaoLoja01, true);
    // The ledger is kept in the order cdsCfgConexaoEnviadoOrdem gives, which the file writer and
    // readers rely on.
    cdsCfgConexaoEnviado.setIndexFieldNames(cdsCfgConexaoEnviadoOrdem());
    vXmlEnvIni();
}

void TDmLoja::vXmlEnvIni(QDate hoje)
{
    // Sets the month shown by default to the month before hoje, as DataDecrementaMes computes it.
    const QDate inicio = DataDecrementaMes(hoje, 1);
    vXmlEnvAno = inicio.year();
    vXmlEnvMes = inicio.month();
}

// ---------------------------------------------------------------------------
// Connection list rules
// ---------------------------------------------------------------------------

void TDmLoja::cdsCfgConexaoAfterInsert(MemTable& DataSet)
{
    // Defaults for a new connection: a local server, the default port 3050, the SYSDBA user, and a
    // "not connected" message until a search runs.
    DataSet.fieldByName(QStringLiteral("Servidor")).setAsString(QStringLiteral("127.0.0.1"));
    DataSet.fieldByName(QStringLiteral("Path")).setAsString(QStringLiteral("C:\\Dorlen"));
    DataSet.fieldByName(QStringLiteral("Porta")).setAsInteger(3050);
    DataSet.fieldByName(QStringLiteral("Usuario")).setAsString(QStringLiteral("SYSDBA"));
    vCdsCfgConexao_Alteracao = true;
    DataSet.fieldByName(QStringLiteral("MsgErro")).setAsString(QStringLiteral("Banco não foi conectado"));
    DataSet.fieldByName(QStringLiteral("QtPelstrom")).setAsInteger(0);
}

void TDmLoja::cdsCfgConexaoAfterEdit(MemTable&)
{
    vCdsCfgConexao_Alteracao = true;
}

int TDmLoja::proximoNr() const
{
    // The ledger and store rows of a deleted connection stay in memory under
    // its number, so that number must not be handed out again.
    int maior = 0;
    // Taking the maximum over all three tables skips numbers still held by rows of deleted
    // connections. With list numbers 1 and 2 and a leftover ledger row of Nr 4, the next number is
    // 5.
    for (const MemTable* t : {&cdsCfgConexao, &cdsCfgConexaoEnviado, &cdsCfgConexaoLoja01})
        maior = std::max(maior, t->maxValue(QStringLiteral("Nr")).toInt());
    return maior + 1;
}

QVariantList TDmLoja::valoresDaLinha(const MemTable& tabela)
{
    QVariantList valores;
    // Values in field order, used only to tell whether a refused row has changed since the last
    // message.
    for (int i = 0; i < tabela.fieldCount(); ++i)
        valores.append(tabela.field(i).value());
    return valores;
}

void TDmLoja::recusarPost(const MemField& campo, const QString& mensagem)
{
    // The grids post the pending row again at every move: the same row,
    // unchanged, refused for the same reason, is told only once.
    RecusaMostrada recusa{valoresDaLinha(campo.table()), mensagem};
    // The row's values and the message together decide whether the message is shown again. A
    // successful post and a file load both clear m_recusaMostrada, so the next refusal is shown.
    if (recusa != m_recusaMostrada) {
        m_recusaMostrada = std::move(recusa);
        Informacao(mensagem);
    }
    // Focus moves to the field every time, even when the message is not repeated. Abort then stops
    // the post.
    emit focoNoCampo(campo.name());
    Abort();
}

void TDmLoja::cdsCfgConexaoBeforePost(MemTable& DataSet)
{
    // Nr is assigned only on insert, so an edited row keeps its number.
    if (DataSet.state() == TableState::Insert)
        DataSet.fieldByName(QStringLiteral("Nr")).setAsInteger(proximoNr());

    MemField& xmlAuto = DataSet.fieldByName(QStringLiteral("XmlGerarAutomatico"));
    // Any spelling of yes, such as " s ", becomes "S"; every other value becomes "N".
    xmlAuto.setAsString(ifthen(xmlAuto.asString().trimmed().toUpper() == kSim, kSim, kNao));

    MemField& porta = DataSet.fieldByName(QStringLiteral("Porta"));
    // Port and user get their defaults before the checks. An empty port therefore passes, and only
    // a value of 0 or less is refused.
    if (porta.isNull())
        porta.setAsInteger(3050);
    MemField& usuario = DataSet.fieldByName(QStringLiteral("Usuario"));
    if (usuario.asString().isEmpty())
        usuario.setAsString(QStringLiteral("SYSDBA"));

    const auto preencher = [](const MemField& campo, const QString& resto) {
        return QStringLiteral("É necessário preencher o \"") + campo.displayLabel() + QStringLiteral("\"") + resto;
    };
    const auto vazio = [](const MemField& campo) { return campo.asString().trimmed().isEmpty(); };

    const MemField& nome = DataSet.fieldByName(QStringLiteral("Nome"));
    const MemField& servidor = DataSet.fieldByName(QStringLiteral("Servidor"));
    const MemField& path = DataSet.fieldByName(QStringLiteral("Path"));
    // The checks run in field order, and the first one that fails ends the post, so only one
    // message is shown per attempt.
    if (vazio(nome))
        recusarPost(nome, preencher(nome, QStringLiteral(" para apelidar e assim facilitar a identificação do banco!")));
    if (vazio(servidor))
        recusarPost(servidor, preencher(servidor, QStringLiteral(" do banco!")));
    if (vazio(path))
        recusarPost(path, preencher(path, QStringLiteral(" do banco!")));
    if (porta.asInteger() <= 0)
        recusarPost(porta, preencher(porta, QStringLiteral(" do banco com valor válido!")));
    if (vazio(usuario))
        recusarPost(usuario, preencher(usuario, QStringLiteral(" do banco!")));
    recusarCaractereQueOXmlNaoAceita(DataSet);

    // The user name is upper-cased only after every check has passed.
    usuario.setAsString(usuario.asString().toUpper());
}

// A paste can carry control characters in; the file could not hold them and
// would not load again.
void TDmLoja::recusarCaractereQueOXmlNaoAceita(MemTable& DataSet)
{
    for (const ElementoBanco e : {eNome, eServidor, ePath, eUsuario, eSenha}) {
        const MemField& campo = DataSet.fieldByName(kElementosBanco[e]);
        const QString texto = campo.asString();
        const qsizetype posicao = firstCharacterXmlCannotHold(texto);
        // The position is zero-based here and is shown one-based in the message.
        if (posicao >= 0)
            recusarPost(campo,
                QStringLiteral("O \"%1\" tem um caractere que não pode ser gravado (%2, posição %3). "
                               "Apague-o e digite o texto de novo.")
                    .arg(campo.displayLabel(), characterCode(texto, posicao), QString::number(posicao + 1)));
    }
}

void TDmLoja::cdsCfgConexaoAfterPost(MemTable&)
{
    // A successful post clears the refusal memory and refilters the ledger and store list, in case
    // Nr was just assigned.
    m_recusaMostrada = {};
    cdsCfgConexaoEnviadoFilter();
}

void TDmLoja::cdsCfgConexaoAfterScroll(MemTable&)
{
    cdsCfgConexaoEnviadoFilter();
}

// ---------------------------------------------------------------------------
// Ledger and store list
// ---------------------------------------------------------------------------

void TDmLoja::cdsCfgConexaoEnviadoFilter()
{
    // Gives, for example, "Nr=3", with " and ano=... and mes=..." appended for the ledger when
    // only the chosen month is shown.
    const QString filtroNr =
        QStringLiteral("Nr=") + DbRealParaSql(cdsCfgConexao.fieldByName(QStringLiteral("Nr")).asInteger());
    DbCdsFilter(cdsCfgConexaoLoja01, filtroNr);
    DbCdsFilter(cdsCfgConexaoEnviado,
                filtroNr
                    + ifthen(vXmlShowSoUltimoMes,
                             QStringLiteral(" and ano=") + DbRealParaSql(vXmlEnvAno) + QStringLiteral(" and mes=")
                                 + DbRealParaSql(vXmlEnvMes),
                             QString()));
}

void TDmLoja::cdsCfgConexaoEnviadoAfterInsert(MemTable&)
{
    // Every new ledger row starts checked.
    m_enviado.checar->setAsBoolean(true);
}

void TDmLoja::cdsCfgConexaoEnviadoCalcFields(MemTable&)
{
    static const QString marca = QStringLiteral("X");
    // The display column shows "X" for a checked row and stays blank otherwise.
    m_enviado.lkChecar->setAsString(ifthen(m_enviado.checar->asBoolean(), marca, QString()));
}

void TDmLoja::CdsHabilitar(QObject* pChamadoPeloForm, bool pHab)
{
    // On disable, painting is frozen before the sources are detached. On enable, it is resumed
    // only after the refilter, so the grids never draw a half-changed state. While disabled, the
    // month filter is off and the ledger shows every month of the connection.
    if (!pHab)
        ui().freezePainting(pChamadoPeloForm, true);
    dsCfgConexao.setEnabled(pHab);
    dsCfgConexaoEnviado.setEnabled(pHab);
    vXmlShowSoUltimoMes = pHab;
    cdsCfgConexaoEnviadoFilter();
    if (pHab)
        ui().freezePainting(pChamadoPeloForm, false);
}

// ---------------------------------------------------------------------------
// Moving a connection
// ---------------------------------------------------------------------------

void TDmLoja::ConexaoMover(QObject* pChamadoPeloForm, TMoverPara pMoverPara, int pQtReg)
{
    postarPendente(cdsCfgConexao);
    const int posAntiga = cdsCfgConexao.recNo();
    // Row 3 moved up by 1 goes to row 2. A move past either end, or a move of 0 rows, returns
    // without changes.
    const int posNova = pMoverPara == TMoverPara::pParaCima ? posAntiga - pQtReg : posAntiga + pQtReg;
    // The buttons do not check the ends of the list.
    if (posNova == posAntiga || posNova < 1 || posNova > cdsCfgConexao.recordCount())
        return;

    CdsHabilitar(pChamadoPeloForm, false);
    executarERestaurar(
        [&] {
            // Both copies are taken before anything is written, because writing one position
            // overwrites data the other still needs.
            const CopiaConexao antiga = copiarPosicao(posAntiga);
            const CopiaConexao nova = copiarPosicao(posNova);
            // The data changes places while each position keeps its own Nr. Moving row 2 ("B", Nr
            // 2) up over row 1 ("A", Nr 1) leaves B at row 1 under Nr 1 and A at row 2 under Nr 2.
            // The ledger rows follow, and conexoesTrocadas lets the admin scripts follow too.
            gravarPosicao(posAntiga, nova, antiga.nr);
            gravarPosicao(posNova, antiga, nova.nr);
            emit conexoesTrocadas(antiga.nr, nova.nr);
        },
        [&] { CdsHabilitar(pChamadoPeloForm, true); });
}

TDmLoja::CopiaConexao TDmLoja::copiarPosicao(int recNo)
{
    CopiaConexao copia;
    CriaCds(&cdsCfgConexao, copia.conexao, false);
    CriaCds(&cdsCfgConexaoEnviado, copia.enviado, false);
    CriaCds(&cdsCfgConexaoLoja01, copia.lojas, false);

    // Scrolling runs the after-scroll hook, which filters the ledger and store list to this
    // connection, so the two copies below take only its rows.
    cdsCfgConexao.setRecNo(recNo);
    copia.nr = cdsCfgConexao.fieldByName(QStringLiteral("Nr")).asInteger();
    DbCdsParaCds_Ln(cdsCfgConexao, *copia.conexao, true, true);
    DbCdsParaCds(cdsCfgConexaoEnviado, *copia.enviado, false);
    DbCdsParaCds(cdsCfgConexaoLoja01, *copia.lojas, false);
    return copia;
}

void TDmLoja::gravarPosicao(int recNo, const CopiaConexao& copia, int nr)
{
    cdsCfgConexao.setRecNo(recNo);
    // The row is overwritten with the copy, and then Nr is forced back to the number this position
    // keeps.
    DbCdsParaCds_Ln(*copia.conexao, cdsCfgConexao, false, true);
    cdsCfgConexao.edit();
    cdsCfgConexao.fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
    cdsCfgConexao.post();
    // The post filtered the ledger and store list to nr again.
    substituirLinhas(cdsCfgConexaoEnviado, *copia.enviado, nr);
    substituirLinhas(cdsCfgConexaoLoja01, *copia.lojas, nr);
}

void TDmLoja::substituirLinhas(MemTable& destino, MemTable& origem, int nr)
{
    // Deletes every row visible under the current filter, which is this connection's rows only,
    // then appends the copy's rows stamped with nr.
    destino.first();
    while (!destino.isEmpty())
        destino.deleteRecord();
    for (origem.first(); !origem.eof(); origem.next()) {
        DbCdsParaCds_Ln(origem, destino, true, false);
        destino.fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
        destino.post();
    }
}

// ---------------------------------------------------------------------------
// Configuration file
// ---------------------------------------------------------------------------

QString TDmLoja::XmlConfigArquivo() const
{
    // The configuration file sits in the program's folder.
    return appFolder() + QStringLiteral("/PelstromCfg.xml");
}

bool TDmLoja::XmlConfigArquivoExiste(QObject* pChamadoPeloForm, bool pMostrarMsg)
{
    if (QFileInfo::exists(XmlConfigArquivo()))
        return true;
    if (pMostrarMsg)
        Informacao(pChamadoPeloForm, QStringLiteral("Arquivo de configuração não foi encontrado!"));
    return false;
}

void TDmLoja::XmlConfigGrava(QObject* pChamadoPeloForm)
{
    const QString arquivo = XmlConfigArquivo();
    postarPendente(cdsCfgConexao);
    // The current row number is saved so the list can return to it after the write.
    const int linha = cdsCfgConexao.recNo();
    // A narrowed list (one connection, or those with pending scripts) must
    // still write every connection, or the others would vanish from the file.
    const bool listaFiltrada = cdsCfgConexao.filtered();
    // Months are written as runs of equal rows: in any other order one month
    // would be split into several entries.
    const QString ordemAnterior = cdsCfgConexaoEnviado.indexFieldNames();

    CdsHabilitar(pChamadoPeloForm, false);
    executarERestaurar(
        [&] {
            if (listaFiltrada)
                cdsCfgConexao.setFiltered(false);
            cdsCfgConexaoEnviado.setIndexFieldNames(cdsCfgConexaoEnviadoOrdem());
            XmlConfigGravar(arquivo, cdsCfgConexao, cdsCfgConexaoEnviado);
        },
        [&] {
            cdsCfgConexaoEnviado.setIndexFieldNames(ordemAnterior);
            if (listaFiltrada)
                cdsCfgConexao.setFiltered(true);
            // A list with no current row, such as an empty one, is not repositioned.
            if (linha >= 1)
                cdsCfgConexao.setRecNo(linha);
            CdsHabilitar(pChamadoPeloForm, true);
        });
}

void TDmLoja::XmlConfigLe(QObject*)
{
    // Loading starts from empty tables and a fresh refusal memory, and shows the chosen month
    // only.
    m_recusaMostrada = {};
    DbAbrirCds(cdsCfgConexao, true);
    DbAbrirCds(cdsCfgConexaoEnviado, true);
    DbAbrirCds(cdsCfgConexaoLoja01, true);
    vXmlShowSoUltimoMes = true;

    const std::vector<BancoLido> bancos = XmlConfigLerArquivo(XmlConfigArquivo());
    {
        // One notice for the grids after the load instead of one per row.
        const std::array<MemTable*, 3> tabelas{&cdsCfgConexao, &cdsCfgConexaoEnviado, &cdsCfgConexaoLoja01};
        for (MemTable* t : tabelas)
            t->disableControls();
        const auto religar = qScopeGuard([&tabelas] {
            for (MemTable* t : tabelas)
                t->enableControls();
        });
        for (const BancoLido& banco : bancos) {
            // Each connection is posted through the same before-post rules as a typed row, which
            // also assign its Nr. Its ledger months are then added under that number.
            const int nr = lerBanco(banco.textos);
            for (const ArqEnvLido& arqEnv : banco.arqEnvs)
                lerArqEnv(nr, arqEnv.ano, arqEnv.mes, arqEnv.listLojas);
        }
    }
    // Opening the tables dropped the ledger's order; the file keeps it.
    cdsCfgConexaoEnviado.setIndexFieldNames(cdsCfgConexaoEnviadoOrdem());
    // Appending rows set the changed flag through the insert hook. A freshly loaded list is reset
    // to unchanged.
    cdsCfgConexao.first();
    vCdsCfgConexao_Alteracao = false;
}

int TDmLoja::lerBanco(const TextosBanco& banco)
{
    cdsCfgConexao.append();
    for (const ElementoBanco e : {eNome, eServidor, ePath, eUsuario, eSenha})
        cdsCfgConexao.fieldByName(kElementosBanco[e]).setAsString(banco[e]);
    // Trimmed before the one-character field cuts " S " down to a blank.
    cdsCfgConexao.fieldByName(kElementosBanco[eXmlGerarAutomatico])
        .setAsString(banco[eXmlGerarAutomatico].trimmed());
    // Out of the 16-bit range the field itself refuses the value.
    bool portaValida = false;
    // A port that is not a number, such as "abc", or that does not fit an int, falls back to 3050.
    const int porta = banco[ePorta].toInt(&portaValida);
    cdsCfgConexao.fieldByName(kElementosBanco[ePorta]).setAsInteger(portaValida ? porta : 3050);
    cdsCfgConexao.post();
    return cdsCfgConexao.fieldByName(QStringLiteral("Nr")).asInteger();
}

void TDmLoja::lerArqEnv(int nr, int ano, int mes, const std::vector<TextosListLoja>& listLojas)
{
    MemTable& t = cdsCfgConexaoEnviado;
    for (const TextosListLoja& listLoja : listLojas) {
        // One ledger row for each store entry of the month, all with the same Nr, year and month.
        // The insert hook marks each one checked.
        t.append();
        m_enviado.nr->setAsInteger(nr);
        m_enviado.ano->setAsInteger(ano);
        m_enviado.mes->setAsInteger(mes);
        for (size_t i = 0; i < listLoja.size(); ++i)
            m_enviado.listLoja[i]->setAsString(listLoja[i]);
        t.post();
    }
}

// ---------------------------------------------------------------------------
// Store database connection
// ---------------------------------------------------------------------------

QString DbLojaServidor(const QString& pServidor, int pPorta)
{
    if (pServidor.contains(QLatin1Char('/')) || pPorta == 3050)
        return pServidor;
    return pServidor + QLatin1Char('/') + QString::number(pPorta);
}

QString DbLojaArquivo(const QString& pPath)
{
    // The separator follows the path's own style, so a path written with '/' gets '/' before the
    // file name.
    return pPath + (pPath.contains(QLatin1Char('/')) ? QStringLiteral("/DORLEN.GDB") : QStringLiteral("\\DORLEN.GDB"));
}

void TDmLoja::IBServerLojaBeforeConnect(FbConnection& Sender)
{
    // Reads the current row of the connection list, so the list must be on the connection to reach
    // before connecting.
    const auto texto = [this](const char* nome) { return cdsCfgConexao.fieldByName(QLatin1String(nome)).asString(); };
    Sender.setClientLibrary(DbFbPathClientDLL());
    Sender.setUser(texto("Usuario"));
    // The stored password is completed with the suffix from the settings.
    Sender.setPassword(texto("Senha") + settings().lojaSufixoSenha);
    Sender.setServer(DbLojaServidor(texto("Servidor"), cdsCfgConexao.fieldByName(QStringLiteral("Porta")).asInteger()));
    Sender.setDatabase(DbLojaArquivo(texto("Path")));
}

QString TDmLoja::Param01_DbVersao(QString& pMsgErro, bool& pDbConnected)
{
    return DbLojaVersaoLer(IBServerLoja, false, pMsgErro, pDbConnected);
}

QString DbLojaVersaoLer(FbConnection& pConexao, bool pThread, QString& pMsgErro, bool& pDbConnected)
{
    QString versao;
    pMsgErro.clear();
    try {
        // Disconnecting first makes the connect read the current parameters through the
        // before-connect hook.
        pConexao.disconnect();
        pConexao.connect();
        std::unique_ptr<FbQuery> query;
        CriaQuery(pConexao, query, nullptr);
        // A database without the column yields an empty version and no error; a failure yields an
        // empty version with the message.
        if (DbFbExisteField(*query, QStringLiteral("Param01"), QStringLiteral("DbVersao"))
            && DbQryAbrir(*query, QStringLiteral("select DbVersao from Param01"), false, pThread, false, true))
            versao = query->value(QStringLiteral("DbVersao")).toString();
    } catch (const std::exception& e) {
        pMsgErro = QString::fromUtf8(e.what());
    }
    // Read before the final disconnect, so it tells whether the connection was up at the end of
    // the attempt. The connection is left closed in every case.
    pDbConnected = pConexao.connected();
    pConexao.disconnect();
    return versao;
}

// ---------------------------------------------------------------------------
// Delivery operations
// ---------------------------------------------------------------------------

TDmLoja::OrdemLivre::OrdemLivre(TDmLoja& dm) : m_dm(dm)
{
    // Only the outermost holder clears the ledger's index, and only the outermost one restores it.
    // Outer and inner holders move the counter 0→1 (cleared), 1→2, 2→1, 1→0 (restored).
    if (m_dm.m_ordemLivre++ == 0)
        m_dm.cdsCfgConexaoEnviado.setIndexFieldNames(QString());
}

TDmLoja::OrdemLivre::~OrdemLivre()
{
    // An inner operation must not reorder the rows an outer one is walking.
    if (--m_dm.m_ordemLivre == 0)
        m_dm.cdsCfgConexaoEnviado.setIndexFieldNames(cdsCfgConexaoEnviadoOrdem());
}

bool TDmLoja::IBServerLojaEmOutroBanco() const
{
    const auto texto = [this](const char* nome) { return cdsCfgConexao.fieldByName(QLatin1String(nome)).asString(); };
    // Any difference in database file, server or user means the open connection is not the current
    // row's.
    return IBServerLoja.database() != DbLojaArquivo(texto("Path"))
        || IBServerLoja.server()
        != DbLojaServidor(texto("Servidor"), cdsCfgConexao.fieldByName(QStringLiteral("Porta")).asInteger())
        || IBServerLoja.user() != texto("Usuario");
}

bool TDmLoja::DbLojaOperacao(QString& pMsgErro, bool& pDbConnected, bool pDesconectarAutomaticamente,
    const std::function<bool()>& pTrabalho)
{
    pMsgErro.clear();
    try {
        // The guard runs before the catch, on return and on exception alike, so pDbConnected is
        // always set and any requested disconnect always happens.
        const auto fim = qScopeGuard([&] {
            pDbConnected = IBServerLoja.connected();
            if (pDesconectarAutomaticamente)
                IBServerLoja.disconnect();
        });
        // Left open by an earlier operation, it may still reach the database
        // of another connection.
        if (pDesconectarAutomaticamente || (IBServerLoja.connected() && IBServerLojaEmOutroBanco()))
            IBServerLoja.disconnect();
        IBServerLoja.connect();
        return pTrabalho();
    } catch (const std::exception& e) {
        // Any exception from connecting or from the work becomes the message, and the operation
        // returns false.
        pMsgErro = errorText(e);
        return false;
    }
}

bool TDmLoja::cdsCfgConexao_EmailEmiPesquisa(QObject*, QString& pMsgErro, bool& pDbConnected,
    bool pDesconectarAutomaticamente)
{
    return DbLojaOperacao(pMsgErro, pDbConnected, pDesconectarAutomaticamente,
        [this] { return TDmLojaEntrega(*this).EmailEmiPesquisa(); });
}

bool TDmLoja::cdsCfgConexaoLoja01_Alimenta(QObject* pChamadoPeloForm, QString& pMsgErro, bool& pDbConnected,
    bool pDesconectarAutomaticamente)
{
    return DbLojaOperacao(pMsgErro, pDbConnected, pDesconectarAutomaticamente, [&] {
        // The inner new-month step runs with pDesconectarAutomaticamente false and the same
        // current row, so it keeps the connection opened here. Only the outer guard decides
        // whether to disconnect.
        return TDmLojaEntrega(*this).Loja01Alimenta()
            && cdsCfgConexaoEnviado_NewMes(pChamadoPeloForm, pMsgErro, pDbConnected, false);
    });
}

void TDmLoja::cdsCfgConexao_EntregaRegistrar(QObject* pChamadoPeloForm, const TEntregaLida& pLida,
    QString& pMsgErroEmail, QString& pMsgErroLojas)
{
    // Records results read elsewhere, without DbLojaOperacao. The e-mail is saved only when its
    // read had no error. The stores and their new month are saved only when the store read had no
    // error and Loja01Gravar succeeds.
    pMsgErroEmail = pLida.msgErroEmail;
    pMsgErroLojas = pLida.msgErroLojas;
    try {
        if (pMsgErroEmail.isEmpty())
            TDmLojaEntrega(*this).EmailEmiGravar(pLida.email);
        bool conectado = false;
        if (pMsgErroLojas.isEmpty() && TDmLojaEntrega(*this).Loja01Gravar(pLida.lojas))
            TDmLojaEntrega(*this).NewMesDasLojas(pChamadoPeloForm, pLida.lojas, pMsgErroLojas, conectado);
    } catch (const std::exception& e) {
        // Any exception raised here is reported as a store error.
        pMsgErroLojas = errorText(e);
    }
}

bool TDmLoja::cdsCfgConexaoEnviado_NewMes(QObject* pChamadoPeloForm, QString& pMsgErro, bool& pDbConnected,
    bool pDesconectarAutomaticamente)
{
    return DbLojaOperacao(pMsgErro, pDbConnected, pDesconectarAutomaticamente, [&] {
        return TDmLojaEntrega(*this).NewMes(pChamadoPeloForm, pMsgErro, pDbConnected);
    });
}

bool TDmLoja::cdsCfgConexaoEnviado_Nota01PathXml(QString& pPath)
{
    return TDmLojaEntrega(*this).PathXml(pPath);
}

bool TDmLoja::cdsCfgConexaoEnviado_Nota01Export(QString& pMsgErro, bool& pDbConnected,
    bool pDesconectarAutomaticamente)
{
    // An empty ledger view means there is nothing to export, which counts as success.
    if (cdsCfgConexaoEnviado.isEmpty())
        return true;
    return DbLojaOperacao(pMsgErro, pDbConnected, pDesconectarAutomaticamente,
        [&] { return TDmLojaEntrega(*this).Exportar(pMsgErro); });
}

bool TDmLoja::cdsCfgConexaoEnviado_Nota01Compactar(QString& pMsgErro, bool& pDbConnected, QString& pZipFile,
    bool pDesconectarAutomaticamente)
{
    if (cdsCfgConexaoEnviado.isEmpty())
        return true;
    // The export is checked before any connection is opened. Compacting and sending both stop here
    // when it fails.
    if (!TDmLojaEntrega(*this).Exportado(pMsgErro))
        return false;
    // Cleared before the work, so a failure leaves no earlier file name behind.
    pZipFile.clear();
    return DbLojaOperacao(pMsgErro, pDbConnected, pDesconectarAutomaticamente,
        [&] { return TDmLojaEntrega(*this).Compactar(pZipFile, pMsgErro); });
}

bool TDmLoja::cdsCfgConexaoEnviado_Nota01EnviarEmail(QString& pMsgErro, bool& pDbConnected,
    bool pDesconectarAutomaticamente)
{
    if (cdsCfgConexaoEnviado.isEmpty())
        return true;
    if (!TDmLojaEntrega(*this).Exportado(pMsgErro))
        return false;
    return DbLojaOperacao(pMsgErro, pDbConnected, pDesconectarAutomaticamente,
        [&] { return TDmLojaEntrega(*this).EnviarEmail(pMsgErro); });
}
