/*
 * Integration tests for the monthly invoice-XML delivery ledger that TDmLoja keeps, run against a
 * Firebird store database and, where mail is sent, a local SMTP server. The Livro fixture builds a
 * fresh database, settings whose root folder is a temporary directory, and a data module given 15
 * May 2025, and the rows its searches add are for April 2025. Each test adds a connection row and
 * runs the search: the account lookup first, then the store feed that adds ledger rows. It then
 * drives export, packing and mailing in one of three ways: automatically inside the search,
 * through TEntregaMensal passes, or row by row. Ledger rows are compared as pipe-joined strings,
 * and the saved configuration file is checked after its indentation is stripped. A last fixture
 * runs the whole program unattended and checks what it delivered and saved.
 */
#include "FbTestDatabase.h"
#include "LojaEntrega.h"
#include "LoopbackNet.h"
#include "SmtpTestServer.h"
#include "TabelaTexto.h"
#include "TestSupport.h"
#include "UpdateRunFixture.h"
#include "ZipInspect.h"
#include "app/uEntregaMensal.h"
#include "data/uDmLoja.h"
#include "delivery/XmlEntrega.h"
#include "lib/bibliotecaDB.h"
#include "lib/bibliotecaData.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

namespace {
// Ledger columns in the order the expected strings list them, so "1|2025|4|01|N|N|N|true" reads as
// Nr 1, April 2025, store 01, not exported, not packed, not sent, ticked.
const QStringList kCamposEnviado{QStringLiteral("Nr"), QStringLiteral("Ano"), QStringLiteral("Mes"),
    QStringLiteral("Loja"), QStringLiteral("Gerado"), QStringLiteral("Compactado"), QStringLiteral("Enviado"),
    QStringLiteral("Checar")};
// Accountant address the store data gives store 01; it is both the lookup value shown beside that
// store and the one recipient of its mail.
const QString kContador = contadorEntrega();

// Gives an empty array when the file cannot be opened, so a missing configuration file or archive
// makes the comparisons fail rather than the helper.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The configuration file without the writer's indentation.
QByteArray configCompacta(const QString& path)
{
    // Dropping whitespace between tags lets one contains() check span several elements:
    // "<Loja>01</Loja>\n  <Gerado>S</Gerado>" becomes "<Loja>01</Loja><Gerado>S</Gerado>".
    return QString::fromUtf8(readFile(path)).replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><")).toUtf8();
}

// Each test gets its own database, program folder and root folder; the optional members let SetUp
// build them only after the Firebird requirement, and let a test rebuild everything by calling
// TearDown and SetUp.
class Livro : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELSTROM_REQUIRE_FIREBIRD();
        banco.emplace(QStringLiteral("loja.sql"));
        // The root folder, under which the export creates its Arquivos tree and archives, is
        // pointed at a temporary directory.
        useProgramSettings(programa.path(), "[Pastas]\nRaiz=" + raiz.path().toUtf8() + "\n");
        dm.emplace();
        // 15 May 2025 makes April 2025 the month the searches add, as the expected rows show.
        dm->vXmlEnvIni(QDate(2025, 5, 15));
    }
    void TearDown() override
    {
        // The data module is destroyed before the settings are reloaded, so it goes while the
        // test's settings still apply.
        dm.reset();
        reloadSettings();
    }

    // Adds one connection row aimed at the test database; its name matches abrilLoja01, from which
    // the tests find the export folder, and "S" in XmlGerarAutomatico makes the search deliver by
    // itself.
    void conexao(const QString& automatico)
    {
        MemTable& t = dm->cdsCfgConexao;
        t.append();
        t.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Matriz: Centro"));
        t.fieldByName(QStringLiteral("Servidor")).setAsString(banco->server().host);
        t.fieldByName(QStringLiteral("Porta")).setAsInteger(banco->server().port.toInt());
        t.fieldByName(QStringLiteral("Path")).setAsString(banco->folder());
        t.fieldByName(QStringLiteral("Usuario")).setAsString(banco->server().user);
        t.fieldByName(QStringLiteral("Senha")).setAsString(banco->server().password);
        t.fieldByName(QStringLiteral("XmlGerarAutomatico")).setAsString(automatico);
        t.post();
    }

    // What the search does for a database it reached.
    void pesquisar()
    {
        QString msg;
        bool conectado = false;
        // Results and messages are ignored: callers only need the ledger state the two steps
        // leave.
        dm->cdsCfgConexao_EmailEmiPesquisa(nullptr, msg, conectado, false);
        dm->cdsCfgConexaoLoja01_Alimenta(nullptr, msg, conectado, false);
    }

    // Every ledger row, first to last, as a pipe-joined string of kCamposEnviado.
    QStringList enviados() { return todasAsLinhas(dm->cdsCfgConexaoEnviado, kCamposEnviado); }
    QString arquivoConfig() const { return dm->XmlConfigArquivo(); }
    void irParaLoja(const QString& loja)
    {
        // Moves the ledger cursor onto that store's row; the tests then check that each pass puts
        // the cursor back there.
        ASSERT_TRUE(dm->cdsCfgConexaoEnviado.locate({QStringLiteral("Loja")}, {loja})) << loja.toStdString();
    }
    void marcarSoLoja(const QString& loja)
    {
        // Only the given store stays ticked; every other row gets Checar false.
        MemTable& t = dm->cdsCfgConexaoEnviado;
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.fieldByName(QStringLiteral("Checar")).setAsBoolean(t.fieldByName(QStringLiteral("Loja")).asString() == loja);
            t.post();
        }
    }

    RecordingUiScope tela;
    QTemporaryDir programa;
    QTemporaryDir raiz;
    std::optional<FbTestDatabase> banco;
    std::optional<TDmLoja> dm;
    const QDate abril{2025, 4, 1};
    // Connection name, year, month and store code that XmlPastaNome turns into store 01's April
    // export folder; the archive is that path plus ".Zip".
    const XmlMesLoja abrilLoja01{QStringLiteral("Matriz: Centro"), 2025, 4, QStringLiteral("01")};
};
}

TEST_F(Livro, SearchReadsAccountAndActiveStoresAndAddsTheStartMonthOnce)
{
    // Port 2525 only goes into the account: with automatic delivery off, nothing in this test
    // mails.
    prepararLojaEntrega(*banco, 2525, abril);
    conexao(QStringLiteral("N"));

    QString msg;
    bool conectado = false;
    ASSERT_TRUE(dm->cdsCfgConexao_EmailEmiPesquisa(nullptr, msg, conectado, false)) << msg.toStdString();
    EXPECT_TRUE(conectado);
    EXPECT_TRUE(dm->IBServerLoja.connected()) << "left open for the next step";
    const MemTable& c = dm->cdsCfgConexao;
    EXPECT_EQ(c.fieldByName(QStringLiteral("lkEmailEmi_Usuario")).asString(), QStringLiteral("envio@loja.test"));
    EXPECT_EQ(c.fieldByName(QStringLiteral("lkEmailEmi_Porta")).asInteger(), 2525);
    EXPECT_EQ(c.fieldByName(QStringLiteral("lkEmailEmi_Ssl")).asString(), QStringLiteral("N"));

    ASSERT_TRUE(dm->cdsCfgConexaoLoja01_Alimenta(nullptr, msg, conectado, false)) << msg.toStdString();
    // Only store 01 has an accountant, so store 02's address column is empty.
    EXPECT_EQ(linhasVisiveis(dm->cdsCfgConexaoLoja01,
                  {QStringLiteral("CodLoja"), QStringLiteral("Razao_Social"), QStringLiteral("lkContador_EMail")}),
        (QStringList{QStringLiteral("01|AÇÃO COMÉRCIO LTDA|") + kContador, QStringLiteral("02|FILIAL LTDA|")}));
    const QStringList novas{QStringLiteral("1|2025|4|01|N|N|N|true"), QStringLiteral("1|2025|4|02|N|N|N|true")};
    EXPECT_EQ(enviados(), novas);
    // The feed must leave the ledger in its usual sort order even after adding rows.
    EXPECT_EQ(dm->cdsCfgConexaoEnviado.indexFieldNames(), TDmLoja::cdsCfgConexaoEnviadoOrdem());
    EXPECT_FALSE(QFileInfo::exists(arquivoConfig())) << "without automatic delivery nothing is saved";
    EXPECT_FALSE(QDir(raiz.path() + QStringLiteral("/Arquivos")).exists());

    // A second search finds every active store with its row: nothing is added.
    banco->execute(QStringLiteral("update loja01 set Ativa='N' where CodLoja='02'"));
    // With 02 inactive and 01 already holding its April row, the feed adds nothing and returns
    // false with no message: false here means no new rows, not an error.
    EXPECT_FALSE(dm->cdsCfgConexaoLoja01_Alimenta(nullptr, msg, conectado, false));
    EXPECT_TRUE(msg.isEmpty()) << msg.toStdString();
    EXPECT_EQ(enviados(), novas) << "an inactive store keeps its rows";
    EXPECT_EQ(linhasVisiveis(dm->cdsCfgConexaoLoja01, {QStringLiteral("CodLoja")}), QStringList{QStringLiteral("01")});
}

TEST_F(Livro, ADatabaseWithoutAccountOrActiveStoresKeepsWhatWasRead)
{
    prepararLojaEntrega(*banco, 2525, abril);
    conexao(QStringLiteral("S"));
    pesquisar();
    const QStringList antes = enviados();
    const QStringList lojasAntes = linhasVisiveis(dm->cdsCfgConexaoLoja01, {QStringLiteral("CodLoja")});
    banco->execute(QStringLiteral("update Param01 set Nfe_Email=99"));
    banco->execute(QStringLiteral("update loja01 set Ativa='N'"));

    // Starting with old text checks that a step that finds nothing clears the message.
    QString msg = QStringLiteral("anterior");
    bool conectado = false;
    // With Param01 pointed at account 99 and every store inactive, both steps find nothing to read
    // and return false.
    EXPECT_FALSE(dm->cdsCfgConexao_EmailEmiPesquisa(nullptr, msg, conectado, false));
    EXPECT_TRUE(msg.isEmpty());
    // The lookup fields keep what the first search read.
    EXPECT_EQ(dm->cdsCfgConexao.fieldByName(QStringLiteral("lkEmailEmi_Usuario")).asString(),
        QStringLiteral("envio@loja.test"));
    EXPECT_FALSE(dm->cdsCfgConexaoLoja01_Alimenta(nullptr, msg, conectado, false));
    EXPECT_TRUE(msg.isEmpty());
    EXPECT_EQ(linhasVisiveis(dm->cdsCfgConexaoLoja01, {QStringLiteral("CodLoja")}), lojasAntes);
    EXPECT_EQ(enviados(), antes);
}

TEST_F(Livro, AutomaticDeliveryExportsZipsAndMailsTheStartMonthAndSavesOnce)
{
    // The listening server's port goes into the account, so the delivery inside the search can
    // mail.
    SmtpTestServer smtp(SmtpTestServer::Options{});
    prepararLojaEntrega(*banco, smtp.port(), abril);
    conexao(QStringLiteral("S"));
    // With XmlGerarAutomatico "S", this one search adds the April rows, then exports, packs and
    // mails each row it can.
    pesquisar();

    // Store 02 has no invoice in April: its row stays as it was.
    EXPECT_EQ(enviados(),
        (QStringList{QStringLiteral("1|2025|4|01|S|S|S|true"), QStringLiteral("1|2025|4|02|N|N|N|true")}));
    EXPECT_EQ(dm->cdsCfgConexaoEnviado.indexFieldNames(), TDmLoja::cdsCfgConexaoEnviadoOrdem());
    // Only store 01 is mailed.
    const QStringList recebidas = smtp.messageFiles();
    ASSERT_EQ(recebidas.size(), 1);
    const ReceivedMail mail = ReceivedMail::read(recebidas[0]);
    EXPECT_EQ(mail.to, QStringList{kContador});
    EXPECT_EQ(mail.subject, QStringLiteral("XML ref.04/2025 da empresa AÇÃO COMÉRCIO LTDA - 12.345.678/0001-95"));
    ASSERT_EQ(mail.attachments.size(), 1);
    const QString zip = XmlPastaNome(raiz.path(), abrilLoja01) + QStringLiteral(".Zip");
    // The attachment is, byte for byte, the archive left beside store 01's export folder.
    EXPECT_EQ(mail.attachments[0].bytes, readFile(zip));
    QStringList entradas;
    for (const ZipEntryShown& e : zipEntries(zip))
        entradas.append(e.name);
    EXPECT_EQ(entradas, (QStringList{QStringLiteral("NFe1.Xml"), QStringLiteral("NFe2.Xml")}));

    const QByteArray gravado = configCompacta(arquivoConfig());
    EXPECT_TRUE(gravado.contains("<ListLoja><Loja>01</Loja><Gerado>S</Gerado><Compactado>S</Compactado>"
                                 "<Enviado>S</Enviado></ListLoja>"))
        << gravado.constData();
    EXPECT_EQ(gravado.count("<ArqEnv>"), 1);

    // The next search adds nothing, so it delivers nothing again.
    QFile::remove(arquivoConfig());
    // Removing the file first means any save by this search would recreate it; its absence and the
    // unchanged mail count show that a search adding no rows starts no delivery.
    pesquisar();
    EXPECT_EQ(smtp.messageFiles().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(arquivoConfig()));
}

TEST_F(Livro, APassStopsAtTheFirstFailureAndSavesOnlyAfterAFullPass)
{
    SmtpTestServer smtp(SmtpTestServer::Options{});
    prepararLojaEntrega(*banco, smtp.port(), abril);
    conexao(QStringLiteral("N"));
    pesquisar();
    // The pass object works on the ledger of this data module, so its results show in enviados().
    TEntregaMensal entrega(*dm);
    irParaLoja(QStringLiteral("02"));
    // The cursor's row number before the passes; every pass, failed or not, must leave the cursor
    // here.
    const int linha = dm->cdsCfgConexaoEnviado.recNo();

    // 01 is exported, then 02 (no invoice in April) stops the pass.
    QString msg;
    // The pass exports 01 before reaching 02, so 01 keeps its S even though the pass fails and
    // nothing is saved.
    EXPECT_FALSE(entrega.Gerar(nullptr, msg));
    EXPECT_EQ(dm->cdsCfgConexaoEnviado.recNo(), linha);
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_EQ(enviados(),
        (QStringList{QStringLiteral("1|2025|4|01|S|N|N|true"), QStringLiteral("1|2025|4|02|N|N|N|true")}));
    EXPECT_FALSE(QFileInfo::exists(arquivoConfig()));
    // A failed pass also leaves the store connection closed.
    EXPECT_FALSE(dm->IBServerLoja.connected());

    // Only exported rows are packed and sent: 02 is passed over.
    struct Passo {
        const char* nome;
        bool (TEntregaMensal::*passe)(QObject*, QString&);
        const char* situacao01;
    };
    // Each entry names a later pass, points at its TEntregaMensal step and gives the
    // Gerado|Compactado|Enviado flags store 01 must have afterwards.
    for (const Passo& p : {Passo{"Compactar", &TEntregaMensal::Compactar, "S|S|N"},
             Passo{"Enviar", &TEntregaMensal::Enviar, "S|S|S"}}) {
        // Deleting the file before each pass shows that this pass itself saved it.
        QFile::remove(arquivoConfig());
        irParaLoja(QStringLiteral("02"));
        EXPECT_TRUE((entrega.*p.passe)(nullptr, msg)) << p.nome << ": " << msg.toStdString();
        EXPECT_EQ(dm->cdsCfgConexaoEnviado.recNo(), linha) << p.nome;
        EXPECT_EQ(enviados().first(), QStringLiteral("1|2025|4|01|") + QLatin1String(p.situacao01) + QStringLiteral("|true"))
            << p.nome;
        // The save writes store 02's row as well, although the pass passed over it.
        EXPECT_TRUE(readFile(arquivoConfig()).contains("<Loja>02</Loja>")) << p.nome;
    }
    // Only the Enviar pass mailed, and only for store 01.
    EXPECT_EQ(smtp.messageFiles().size(), 1);

    // Unticked, 02 no longer stops the export pass.
    marcarSoLoja(QStringLiteral("01"));
    QFile::remove(arquivoConfig());
    // Only 01 is left ticked and it is already exported, so the export pass completes and, being a
    // full pass, saves.
    EXPECT_TRUE(entrega.Gerar(nullptr, msg)) << msg.toStdString();
    EXPECT_TRUE(QFileInfo::exists(arquivoConfig()));
}

TEST_F(Livro, AFailedSendKeepsTheRowUnsentWithTheReason)
{
    // Supplies the self-signed certificate and key for the untrusted-certificate case.
    TestCertificates certificados;
    const struct {
        const char* caso;
        std::function<void(SmtpTestServer::Options&)> servidor;
        const char* ajusteBanco; // %1: a port where nobody listens
    } casos[] = {
        {"wrong password", {}, "update Cad_Email set Senha='errada'"},
        {"rejected recipient", [](SmtpTestServer::Options& o) { o.rejectedRecipients = {kContador}; }, ""},
        {"nobody listening", {}, "update Cad_Email set Porta=%1"},
        {"certificate not trusted",
            [&certificados](SmtpTestServer::Options& o) {
                o.certFile = certificados.selfSignedCert();
                o.keyFile = certificados.selfSignedKey();
            },
            "update Cad_Email set Ssl='S'"},
        {"store without accountant", {}, "update loja01 set Contador_Id=null"},
    };
    // TearDown and SetUp give every case a new database and data module, so one case's changes
    // cannot reach the next.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TearDown();
        SetUp();
        SmtpTestServer::Options opcoes;
        if (c.servidor)
            c.servidor(opcoes);
        // The server starts before the data is prepared because its port goes into the account.
        SmtpTestServer smtp(opcoes);
        prepararLojaEntrega(*banco, smtp.port(), abril);
        const QString ajuste = QString::fromUtf8(c.ajusteBanco);
        // Only adjustments holding a placeholder get the closed port; the others run as written,
        // and an empty one is skipped.
        if (!ajuste.isEmpty())
            banco->execute(ajuste.contains(u'%') ? ajuste.arg(closedPort()) : ajuste);
        conexao(QStringLiteral("N"));
        pesquisar();
        irParaLoja(QStringLiteral("01"));
        QString msg;
        bool conectado = false;
        // Export must succeed so that any failure belongs to the send alone.
        ASSERT_TRUE(dm->cdsCfgConexaoEnviado_Nota01Export(msg, conectado, true)) << msg.toStdString();

        EXPECT_FALSE(dm->cdsCfgConexaoEnviado_Nota01EnviarEmail(msg, conectado, true));
        EXPECT_FALSE(msg.isEmpty());
        // The send packs before it mails, so the row ends packed but not sent.
        EXPECT_EQ(enviados().first(), QStringLiteral("1|2025|4|01|S|S|N|true"));
        EXPECT_EQ(smtp.messageFiles().size(), 0);
        EXPECT_EQ(dm->cdsCfgConexaoEnviado.indexFieldNames(), TDmLoja::cdsCfgConexaoEnviadoOrdem());
    }
}

TEST_F(Livro, RowsThatCannotGoOnAreRefusedWithoutTouchingThem)
{
    prepararLojaEntrega(*banco, 2525, abril);
    conexao(QStringLiteral("N"));
    pesquisar();
    irParaLoja(QStringLiteral("01"));
    QString msg, zip;
    bool conectado = false;
    // Not exported yet: nothing to pack or send.
    EXPECT_FALSE(dm->cdsCfgConexaoEnviado_Nota01Compactar(msg, conectado, zip, true));
    EXPECT_EQ(msg, QStringLiteral("Não existem arquivos para serem compactados."));
    // Sending goes through packing first, so it refuses with the packing message.
    EXPECT_FALSE(dm->cdsCfgConexaoEnviado_Nota01EnviarEmail(msg, conectado, true));
    EXPECT_EQ(msg, QStringLiteral("Não existem arquivos para serem compactados."));

    // A root folder that cannot hold the export.
    QFile bloqueio(raiz.path() + QStringLiteral("/Arquivos"));
    // A plain file named Arquivos takes the place of the folder the export must create under the
    // root.
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    EXPECT_FALSE(dm->cdsCfgConexaoEnviado_Nota01Export(msg, conectado, true));
    EXPECT_EQ(msg, QStringLiteral("Não foi possível criar a estrutura de pasta para a colocação dos xml das notas!"));

    // The database gone: the connection's error, the row as it was.
    FbTestDatabase outro;
    dm->cdsCfgConexao.edit();
    dm->cdsCfgConexao.fieldByName(QStringLiteral("Path")).setAsString(raiz.path() + QStringLiteral("/nada"));
    dm->cdsCfgConexao.post();
    irParaLoja(QStringLiteral("01"));
    // Path now names a file that does not exist, so connecting fails; conectado stays false and
    // the row keeps N|N|N.
    EXPECT_FALSE(dm->cdsCfgConexaoEnviado_Nota01Export(msg, conectado, true));
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_FALSE(conectado);
    EXPECT_EQ(enviados().first(), QStringLiteral("1|2025|4|01|N|N|N|true"));
    EXPECT_EQ(dm->cdsCfgConexaoEnviado.indexFieldNames(), TDmLoja::cdsCfgConexaoEnviadoOrdem());
}

// The unattended run on a store with automatic delivery: the previous
// month is exported, zipped, mailed and recorded in the configuration file.
class EntregaNaExecucao : public UpdateRunFixture {};

TEST_F(EntregaNaExecucao, TheUnattendedRunDeliversThePreviousMonth)
{
    SmtpTestServer smtp(SmtpTestServer::Options{});
    // The unattended run delivers the month before the current one, so the store data is dated
    // from that month's first day.
    const QDate mes = DataDecrementaMes(QDate::currentDate(), 1);
    const QDate primeiroDia(mes.year(), mes.month(), 1);
    auto automatica = newStore(QStringLiteral("000001"));
    auto manual = newStore(QStringLiteral("000001"));
    for (const FbTestDatabase* loja : {automatica.get(), manual.get()})
        prepararLojaEntrega(*loja, smtp.port(), primeiroDia);
    StoreConnection comEntrega = connectionTo(QStringLiteral("Automática"), *automatica);
    // Only this connection delivers by itself; the Manual one is searched but not delivered.
    comEntrega.xmlGerarAutomatico = QStringLiteral("S");
    writeIni(echo_->url());
    writeConfig({comEntrega, connectionTo(QStringLiteral("Manual"), *manual)});

    // The run must finish by itself with exit code 0; standard error is printed when it does not.
    const ProgramRun run = runProgram({QStringLiteral("A")});
    ASSERT_TRUE(run.endedByItself);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();

    ASSERT_EQ(smtp.messageFiles().size(), 1) << run.standardError.toStdString();
    const XmlMesLoja loja01{QStringLiteral("Automática"), mes.year(), mes.month(), QStringLiteral("01")};
    const QString zip = XmlPastaNome(rootFolder(), loja01) + QStringLiteral(".Zip");
    EXPECT_EQ(ReceivedMail::read(smtp.messageFiles()[0]).attachments.value(0).bytes, readFile(zip));
    // Nothing was exported for the manual connection.
    EXPECT_FALSE(QDir(rootFolder() + QStringLiteral("/Arquivos/Pelstrom/Manual")).exists());

    // The automatic delivery saved the file with its connection's month; the
    // other connection's new rows wait in memory for the next save.
    const QByteArray config = configCompacta(folder_.filePath(QStringLiteral("PelstromCfg.xml")));
    const QByteArray mesXml = "<Ano>" + QByteArray::number(mes.year()) + "</Ano><Mes>" + QByteArray::number(mes.month())
        + "</Mes>";
    EXPECT_EQ(config.count(mesXml), 1) << config.constData();
    EXPECT_TRUE(config.contains("<Loja>01</Loja><Gerado>S</Gerado><Compactado>S</Compactado><Enviado>S</Enviado>"))
        << config.constData();
    EXPECT_TRUE(config.contains("<Loja>02</Loja><Gerado>N</Gerado><Compactado>N</Compactado><Enviado>N</Enviado>"));
}
