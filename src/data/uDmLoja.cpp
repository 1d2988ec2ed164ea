#include "data/uDmLoja.h"

#include "data/bibliotecaDb_Gdb.h"
#include "lib/bibliotecaDB.h"
#include "lib/bibliotecaData.h"
#include "lib/bibliotecaFormsDialogs.h"
#include "lib/bibliotecaWindows.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/firebird/FbQuery.h"
#include "platform/ui/Ui.h"
#include "platform/xml/XmlElementReader.h"
#include "platform/xml/XmlElementWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

TDmLoja* DmLoja = nullptr;

namespace {

const QString kSim = QStringLiteral("S");
const QString kNao = QStringLiteral("N");

// Runs work, then restore, also when work throws (restore's own error wins).
template <class Work, class Restore>
void executarERestaurar(Work work, Restore restore)
{
    try {
        work();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Suspends the tables' notices while many rows change at once.
class ControlesDesligados {
public:
    explicit ControlesDesligados(std::initializer_list<MemTable*> tabelas) : m_tabelas(tabelas)
    {
        for (MemTable* t : m_tabelas)
            t->disableControls();
    }
    ~ControlesDesligados()
    {
        for (MemTable* t : m_tabelas)
            t->enableControls();
    }

private:
    std::vector<MemTable*> m_tabelas;
};

void postarPendente(MemTable& tabela)
{
    if (tabela.state() == TableState::Edit || tabela.state() == TableState::Insert)
        tabela.post();
}

// The elements of a Banco entry and of a ListLoja, in the order they are written.
const std::array<QLatin1String, 7> kElementosBanco = {QLatin1String("Nome"), QLatin1String("Servidor"),
    QLatin1String("Path"), QLatin1String("Porta"), QLatin1String("Usuario"), QLatin1String("Senha"),
    QLatin1String("XmlGerarAutomatico")};
enum ElementoBanco { eNome, eServidor, ePath, ePorta, eUsuario, eSenha, eXmlGerarAutomatico };
const std::array<QLatin1String, 4> kElementosListLoja = {QLatin1String("Loja"), QLatin1String("Gerado"),
    QLatin1String("Compactado"), QLatin1String("Enviado")};

int inteiro(const QString& texto, int seInvalido)
{
    bool ok = false;
    const int valor = texto.toInt(&ok);
    return ok ? valor : seInvalido;
}

QString erroGravacao(const QString& arquivo, const QString& detalhe)
{
    return QStringLiteral("Não foi possível gravar o arquivo de configuração \"%1\"; "
                          "o arquivo anterior não foi alterado.\r\nDetalhe: %2")
        .arg(arquivo, detalhe);
}

void gravarArquivoInteiro(const QString& arquivo, const QByteArray& conteudo)
{
    // The new content goes to a temporary file beside the old one and is
    // renamed over it only when complete: a failed write never costs the file.
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly))
        throw PelstromError(erroGravacao(arquivo, saida.errorString()));
    // Plain-text passwords live here.
    saida.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // commit() of this Qt ignores a failed final flush and would rename an
    // empty file over the old one on a full disk: flush and sync first.
    if (saida.write(conteudo) != conteudo.size() || !saida.flush())
        throw PelstromError(erroGravacao(arquivo, saida.errorString()));
    if (::fsync(saida.handle()) != 0)
        throw PelstromError(erroGravacao(arquivo, QString::fromLocal8Bit(std::strerror(errno))));
    if (!saida.commit())
        throw PelstromError(erroGravacao(arquivo, saida.errorString()));
}

// Texts of the first child element of each name given, in that order; a
// missing element reads as empty text. A child that outro() does not take
// (answering false) is passed over.
template <size_t N, class Outro>
std::array<QString, N> textosFilhos(XmlElementReader& xml, const std::array<QLatin1String, N>& nomes, Outro outro)
{
    std::array<QString, N> textos;
    std::array<bool, N> lidos{};
    while (xml.nextChild()) {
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

// A month of the ledger as the file has it.
struct ArqEnvLido {
    int ano = 0;
    int mes = 0;
    std::vector<std::array<QString, 4>> listLojas;
};

// An entry of the file as it stands, before the list's rules see it.
struct BancoLido {
    std::array<QString, 7> textos;
    std::vector<ArqEnvLido> arqEnvs;
};

ArqEnvLido lerArqEnvXml(XmlElementReader& xml)
{
    ArqEnvLido arqEnv;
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
    const auto textos = textosFilhos(xml, std::array{QLatin1String("Ano"), QLatin1String("Mes")}, listLojas);
    arqEnv.ano = inteiro(textos[0], 0);
    arqEnv.mes = inteiro(textos[1], 0);
    return arqEnv;
}

BancoLido lerBancoXml(XmlElementReader& xml)
{
    BancoLido banco;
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

// The whole file is read before any table changes, so that a file that is
// not well-formed loads nothing, as before any entry's rules ran.
std::vector<BancoLido> lerArquivo(const QString& arquivo)
{
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly))
        throw PelstromError(QStringLiteral("Não foi possível ler o arquivo de configuração \"%1\".\r\nDetalhe: %2")
                                .arg(arquivo, entrada.errorString()));
    XmlElementReader xml(&entrada);
    std::vector<BancoLido> bancos;
    if (xml.enterRoot()) {
        // Every child element of the root is one connection, whatever its name.
        while (xml.nextChild())
            bancos.push_back(lerBancoXml(xml));
    }
    if (!xml.finish())
        throw PelstromError(QStringLiteral("O arquivo de configuração \"%1\" não é um XML válido "
                                           "(linha %2, coluna %3).\r\nDetalhe: %4")
                                .arg(arquivo, QString::number(xml.lineNumber()), QString::number(xml.columnNumber()),
                                     xml.errorString()));
    return bancos;
}

} // namespace

struct TDmLoja::CopiaConexao {
    int nr = 0;
    std::unique_ptr<MemTable> conexao;
    std::unique_ptr<MemTable> enviado;
    std::unique_ptr<MemTable> lojas;
};

TDmLoja::TDmLoja(QObject* parent) : QObject(parent)
{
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
    MemField& nr = t.addField(QStringLiteral("Nr"), FieldType::Integer);
    nr.setDisplayLabel(QStringLiteral("Nr."));
    nr.setDisplayFormat(QStringLiteral("000"));
    t.addField(QStringLiteral("QtPelstrom"), FieldType::Integer);
    t.addField(QStringLiteral("MsgErro"), FieldType::String, 200);
    t.addField(QStringLiteral("Nome"), FieldType::String, 30);
    t.addField(QStringLiteral("Servidor"), FieldType::String, 60);
    t.addField(QStringLiteral("Path"), FieldType::String, 60).setDisplayLabel(QStringLiteral("Endereço"));
    t.addField(QStringLiteral("Porta"), FieldType::SmallInt);
    t.addField(QStringLiteral("Usuario"), FieldType::String, 20);
    t.addField(QStringLiteral("Senha"), FieldType::String, 30);
    t.addField(QStringLiteral("XmlGerarAutomatico"), FieldType::String, 1)
        .setDisplayLabel(QStringLiteral("XML Automático"));
    t.addField(QStringLiteral("lkEmailEmi_id"), FieldType::Integer);
    t.addField(QStringLiteral("lkEmailEmi_Porta"), FieldType::Integer);
    t.addField(QStringLiteral("lkEmailEmi_Smtp"), FieldType::String, 80);
    t.addField(QStringLiteral("lkEmailEmi_Usuario"), FieldType::String, 80);
    t.addField(QStringLiteral("lkEmailEmi_Senha"), FieldType::String, 60);
    t.addField(QStringLiteral("lkEmailEmi_Ssl"), FieldType::String, 1);
    t.addField(QStringLiteral("lkEmailEmi_Replay"), FieldType::String, 80);

    t.afterInsert = [this](MemTable& ds) { cdsCfgConexaoAfterInsert(ds); };
    t.afterEdit = [this](MemTable& ds) { cdsCfgConexaoAfterEdit(ds); };
    t.beforePost = [this](MemTable& ds) { cdsCfgConexaoBeforePost(ds); };
    t.afterPost = [this](MemTable& ds) { cdsCfgConexaoAfterPost(ds); };
    t.afterScroll = [this](MemTable& ds) { cdsCfgConexaoAfterScroll(ds); };
}

void TDmLoja::declararCfgConexaoEnviado()
{
    MemTable& t = cdsCfgConexaoEnviado;
    m_enviado.lkChecar = &t.addField(QStringLiteral("lk_Checar"), FieldType::String, 1, true);
    m_enviado.checar = &t.addField(QStringLiteral("Checar"), FieldType::Boolean);
    m_enviado.nr = &t.addField(QStringLiteral("Nr"), FieldType::Integer);
    m_enviado.nr->setDisplayFormat(QStringLiteral("000"));
    m_enviado.ano = &t.addField(QStringLiteral("Ano"), FieldType::SmallInt);
    m_enviado.mes = &t.addField(QStringLiteral("Mes"), FieldType::SmallInt);
    m_enviado.listLoja = {&t.addField(QStringLiteral("Loja"), FieldType::String, 20),
                          &t.addField(QStringLiteral("Gerado"), FieldType::String, 20),
                          &t.addField(QStringLiteral("Compactado"), FieldType::String, 20),
                          &t.addField(QStringLiteral("Enviado"), FieldType::String, 20)};

    t.afterInsert = [this](MemTable& ds) { cdsCfgConexaoEnviadoAfterInsert(ds); };
    t.onCalcFields = [this](MemTable& ds) { cdsCfgConexaoEnviadoCalcFields(ds); };
}

void TDmLoja::declararCfgConexaoLoja01()
{
    MemTable& t = cdsCfgConexaoLoja01;
    t.addField(QStringLiteral("Nr"), FieldType::Integer).setDisplayFormat(QStringLiteral("000"));
    t.addField(QStringLiteral("CodLoja"), FieldType::String, 2);
    t.addField(QStringLiteral("DescLoja"), FieldType::String, 60);
    t.addField(QStringLiteral("Razao_Social"), FieldType::String, 80);
    t.addField(QStringLiteral("Cnpj"), FieldType::String, 18);
    t.addField(QStringLiteral("Email"), FieldType::String, 160);
    t.addField(QStringLiteral("lkContador_Nome"), FieldType::String, 80);
    t.addField(QStringLiteral("lkContador_EMail"), FieldType::String, 160);
}

void TDmLoja::DataModuleCreate()
{
    DbAbrirCds(cdsCfgConexao, true);
    DbAbrirCds(cdsCfgConexaoEnviado, true);
    DbAbrirCds(cdsCfgConexaoLoja01, true);
    vXmlEnvIni();
}

void TDmLoja::vXmlEnvIni(QDate hoje)
{
    const QDate inicio = DataDecrementaMes(hoje, 1);
    vXmlEnvAno = inicio.year();
    vXmlEnvMes = inicio.month();
}

// ---------------------------------------------------------------------------
// Connection list rules
// ---------------------------------------------------------------------------

void TDmLoja::cdsCfgConexaoAfterInsert(MemTable& DataSet)
{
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
    for (const MemTable* t : {&cdsCfgConexao, &cdsCfgConexaoEnviado, &cdsCfgConexaoLoja01})
        maior = std::max(maior, t->maxValue(QStringLiteral("Nr")).toInt());
    return maior + 1;
}

void TDmLoja::recusarPost(const MemField& campo, const QString& mensagem)
{
    Informacao(mensagem);
    emit focoNoCampo(campo.name());
    Abort();
}

void TDmLoja::cdsCfgConexaoBeforePost(MemTable& DataSet)
{
    if (DataSet.state() == TableState::Insert)
        DataSet.fieldByName(QStringLiteral("Nr")).setAsInteger(proximoNr());

    MemField& xmlAuto = DataSet.fieldByName(QStringLiteral("XmlGerarAutomatico"));
    xmlAuto.setAsString(ifthen(xmlAuto.asString().trimmed().toUpper() == kSim, kSim, kNao));

    MemField& porta = DataSet.fieldByName(QStringLiteral("Porta"));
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

    usuario.setAsString(usuario.asString().toUpper());
}

void TDmLoja::cdsCfgConexaoAfterPost(MemTable&)
{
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
    m_enviado.checar->setAsBoolean(true);
}

void TDmLoja::cdsCfgConexaoEnviadoCalcFields(MemTable&)
{
    static const QString marca = QStringLiteral("X");
    m_enviado.lkChecar->setAsString(ifthen(m_enviado.checar->asBoolean(), marca, QString()));
}

void TDmLoja::CdsHabilitar(QObject* pChamadoPeloForm, bool pHab)
{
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
    const int posNova = pMoverPara == TMoverPara::pParaCima ? posAntiga - pQtReg : posAntiga + pQtReg;
    // The buttons do not check the ends of the list.
    if (posNova == posAntiga || posNova < 1 || posNova > cdsCfgConexao.recordCount())
        return;

    CdsHabilitar(pChamadoPeloForm, false);
    executarERestaurar(
        [&] {
            const CopiaConexao antiga = copiarPosicao(posAntiga);
            const CopiaConexao nova = copiarPosicao(posNova);
            gravarPosicao(posAntiga, nova, antiga.nr);
            gravarPosicao(posNova, antiga, nova.nr);
        },
        [&] { CdsHabilitar(pChamadoPeloForm, true); });
}

TDmLoja::CopiaConexao TDmLoja::copiarPosicao(int recNo)
{
    CopiaConexao copia;
    CriaCds(&cdsCfgConexao, copia.conexao, false);
    CriaCds(&cdsCfgConexaoEnviado, copia.enviado, false);
    CriaCds(&cdsCfgConexaoLoja01, copia.lojas, false);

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
    const int linha = cdsCfgConexao.recNo();
    // A narrowed list (one connection, or those with pending scripts) must
    // still write every connection, or the others would vanish from the file.
    const bool listaFiltrada = cdsCfgConexao.filtered();

    CdsHabilitar(pChamadoPeloForm, false);
    executarERestaurar(
        [&] {
            if (listaFiltrada)
                cdsCfgConexao.setFiltered(false);
            gravarArquivoInteiro(arquivo, montarDocumento());
        },
        [&] {
            if (listaFiltrada)
                cdsCfgConexao.setFiltered(true);
            if (linha >= 1)
                cdsCfgConexao.setRecNo(linha);
            CdsHabilitar(pChamadoPeloForm, true);
        });
}

QByteArray TDmLoja::montarDocumento()
{
    XmlElementWriter xml;
    xml.begin(QLatin1String("Config"));
    for (cdsCfgConexao.first(); !cdsCfgConexao.eof(); cdsCfgConexao.next())
        elementoBanco(xml);
    return xml.finish();
}

void TDmLoja::elementoBanco(XmlElementWriter& xml)
{
    xml.begin(QLatin1String("Banco"));
    for (const QLatin1String nome : kElementosBanco) {
        const MemField& campo = cdsCfgConexao.fieldByName(nome);
        if (nome == kElementosBanco[ePorta])
            xml.element(nome, campo.asInteger());
        else
            xml.element(nome, campo.asString());
    }
    if (!cdsCfgConexaoEnviado.isEmpty())
        elementoArqEnvs(xml);
    xml.end();
}

void TDmLoja::elementoArqEnvs(XmlElementWriter& xml)
{
    const MemField& ano = *m_enviado.ano;
    const MemField& mes = *m_enviado.mes;
    const auto fecharMes = [&xml] {
        xml.end(); // ListLojas
        xml.end(); // ArqEnv
    };
    xml.begin(QLatin1String("ArqEnvs"));
    bool primeira = true;
    int anoAnterior = 0;
    int mesAnterior = 0;
    // One ArqEnv per run of equal months in the ledger's current order.
    for (cdsCfgConexaoEnviado.first(); !cdsCfgConexaoEnviado.eof(); cdsCfgConexaoEnviado.next()) {
        const int anoLinha = ano.asInteger();
        const int mesLinha = mes.asInteger();
        if (primeira || anoLinha != anoAnterior || mesLinha != mesAnterior) {
            if (!primeira)
                fecharMes();
            xml.begin(QLatin1String("ArqEnv"));
            xml.element(QLatin1String("Ano"), anoLinha);
            xml.element(QLatin1String("Mes"), mesLinha);
            xml.begin(QLatin1String("ListLojas"));
            primeira = false;
            anoAnterior = anoLinha;
            mesAnterior = mesLinha;
        }
        elementoListLoja(xml);
    }
    if (!primeira)
        fecharMes();
    xml.end();
}

void TDmLoja::elementoListLoja(XmlElementWriter& xml)
{
    xml.begin(QLatin1String("ListLoja"));
    for (size_t i = 0; i < kElementosListLoja.size(); ++i)
        xml.element(kElementosListLoja[i], m_enviado.listLoja[i]->asString());
    xml.end();
}

void TDmLoja::XmlConfigLe(QObject*)
{
    DbAbrirCds(cdsCfgConexao, true);
    DbAbrirCds(cdsCfgConexaoEnviado, true);
    DbAbrirCds(cdsCfgConexaoLoja01, true);
    vXmlShowSoUltimoMes = true;

    const std::vector<BancoLido> bancos = lerArquivo(XmlConfigArquivo());
    {
        ControlesDesligados semAvisos{&cdsCfgConexao, &cdsCfgConexaoEnviado, &cdsCfgConexaoLoja01};
        for (const BancoLido& banco : bancos) {
            const int nr = lerBanco(banco.textos);
            for (const ArqEnvLido& arqEnv : banco.arqEnvs)
                lerArqEnv(nr, arqEnv.ano, arqEnv.mes, arqEnv.listLojas);
        }
    }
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
    cdsCfgConexao.fieldByName(kElementosBanco[ePorta]).setAsInteger(inteiro(banco[ePorta], 3050));
    cdsCfgConexao.post();
    return cdsCfgConexao.fieldByName(QStringLiteral("Nr")).asInteger();
}

void TDmLoja::lerArqEnv(int nr, int ano, int mes, const std::vector<TextosListLoja>& listLojas)
{
    MemTable& t = cdsCfgConexaoEnviado;
    for (const TextosListLoja& listLoja : listLojas) {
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
    return pPath + (pPath.contains(QLatin1Char('/')) ? QStringLiteral("/DORLEN.GDB") : QStringLiteral("\\DORLEN.GDB"));
}

void TDmLoja::IBServerLojaBeforeConnect(FbConnection& Sender)
{
    const auto texto = [this](const char* nome) { return cdsCfgConexao.fieldByName(QLatin1String(nome)).asString(); };
    Sender.setClientLibrary(DbFbPathClientDLL());
    Sender.setUser(texto("Usuario"));
    Sender.setPassword(texto("Senha") + settings().lojaSufixoSenha);
    Sender.setServer(DbLojaServidor(texto("Servidor"), cdsCfgConexao.fieldByName(QStringLiteral("Porta")).asInteger()));
    Sender.setDatabase(DbLojaArquivo(texto("Path")));
}

QString TDmLoja::Param01_DbVersao(QString& pMsgErro, bool& pDbConnected)
{
    QString versao;
    pMsgErro.clear();
    try {
        IBServerLoja.disconnect();
        IBServerLoja.connect();
        std::unique_ptr<FbQuery> query;
        CriaQuery(IBServerLoja, query, nullptr);
        if (DbFbExisteField(*query, QStringLiteral("Param01"), QStringLiteral("DbVersao"))
            && DbQryAbrir(*query, QStringLiteral("select DbVersao from Param01"), false, false, false, true))
            versao = query->value(QStringLiteral("DbVersao")).toString();
    } catch (const std::exception& e) {
        pMsgErro = QString::fromUtf8(e.what());
    }
    pDbConnected = IBServerLoja.connected();
    IBServerLoja.disconnect();
    return versao;
}
