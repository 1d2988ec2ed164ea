/*
 * Tests how TDmLoja finds, loads and saves its XML configuration file. The file fills two tables:
 * connections (cdsCfgConexao) and, per connection, month and store, the sent ledger
 * (cdsCfgConexaoEnviado). Each test uses ConfigTeste, which points the app folder at a fresh
 * temporary directory and sets the start month before anything is read. A test writes raw bytes to
 * the file, calls XmlConfigLe, and compares the table rows, joined with "|", against expected
 * strings; it then calls XmlConfigGrava and compares the bytes on disk. RecordingUiScope records
 * what the user is shown and the window freezes, and failures arrive as PelstromError or as
 * SilentAbort after an information message.
 */
#include "data/uDmLoja.h"
#include "platform/AppFolder.h"
#include "platform/SilentAbort.h"
#include "TabelaTexto.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Field order for flattening connection rows: every expected connection string lists its values in
// this order, so changing the list changes every expectation.
const QStringList kCamposConexao = {QStringLiteral("Nr"), QStringLiteral("Nome"), QStringLiteral("Servidor"),
    QStringLiteral("Path"), QStringLiteral("Porta"), QStringLiteral("Usuario"), QStringLiteral("Senha"),
    QStringLiteral("XmlGerarAutomatico")};
// Field order for ledger rows; the last column, Checar, reads "true" on every row loaded from a
// file in these tests.
const QStringList kCamposEnviado = {QStringLiteral("Nr"), QStringLiteral("Ano"), QStringLiteral("Mes"),
    QStringLiteral("Loja"), QStringLiteral("Gerado"), QStringLiteral("Compactado"), QStringLiteral("Enviado"),
    QStringLiteral("Checar")};

// Gives an empty array when the file cannot be opened, so a missing file and an empty file compare
// equal; callers that must tell them apart check isEmpty first.
QByteArray lerBytes(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// True only when the open succeeds and every byte is written; Truncate keeps a shorter content
// from leaving the tail of an earlier, longer one.
bool gravarBytes(const QString& arquivo, const QByteArray& conteudo)
{
    QFile f(arquivo);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(conteudo) == conteudo.size();
}

// Reads from the config subfolder of the test data; an absent fixture yields empty bytes rather
// than a failure.
QByteArray fixture(const char* nome)
{
    return lerBytes(fixturePath(QStringLiteral("config/") + QString::fromLatin1(nome)));
}

// One Banco entry with the given inner elements.
QByteArray banco(const QByteArray& interior)
{
    return "<Banco>" + interior + "</Banco>";
}

// Builds an entry with every connection field filled, so it passes the load rules and loads as
// "n|nome|srv|/d|3050|SYSDBA|x|N"; extra is placed inside the Banco after these fields, which is
// how tests add ArqEnvs.
QByteArray bancoCompleto(const QByteArray& nome, const QByteArray& extra = {})
{
    return banco("<Nome>" + nome + "</Nome><Servidor>srv</Servidor><Path>/d</Path><Porta>3050</Porta>"
                 "<Usuario>SYSDBA</Usuario><Senha>x</Senha><XmlGerarAutomatico>N</XmlGerarAutomatico>"
                 + extra);
}

// No XML declaration is added; the loader accepts files without one.
QByteArray config(const QByteArray& bancos)
{
    return "<Config>" + bancos + "</Config>";
}

// Members are built in declaration order and destroyed in reverse, so the temporary directory
// outlives dm, and janela is the window passed to save for freezing and repainting.
class ConfigTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before any step runs against an invalid folder.
        ASSERT_TRUE(pasta.isValid());
        usarPasta(pasta.path());
    }

    // The config file path follows the app folder, so it must be set before arquivo() is used.
    void usarPasta(const QString& caminho)
    {
        setAppFolder(caminho);
        dm.vXmlEnvIni(QDate(2025, 5, 20)); // start month 2025/4
    }

    QString arquivo() const { return dm.XmlConfigArquivo(); }
    // An ASSERT inside a helper only returns from the helper; the calling test keeps running after
    // a failed write.
    void escrever(const QByteArray& conteudo) { ASSERT_TRUE(gravarBytes(arquivo(), conteudo)); }
    // conexoes gives only the rows the current filter shows, while enviados gives every ledger row
    // whatever its filter: after loading meses.xml the ledger shows two stores, yet enviados
    // returns four rows.
    QStringList conexoes() { return linhasVisiveis(dm.cdsCfgConexao, kCamposConexao); }
    QStringList enviados() { return todasAsLinhas(dm.cdsCfgConexaoEnviado, kCamposEnviado); }

    QTemporaryDir pasta;
    RecordingUiScope tela;
    TDmLoja dm;
    QObject janela;
};

} // namespace

// ---------------------------------------------------------------------------
// Location and presence
// ---------------------------------------------------------------------------

TEST_F(ConfigTeste, FileBesideTheProgramAndItsPresence)
{
    // The name is fixed and the file sits directly in the app folder.
    EXPECT_EQ(arquivo(), pasta.path() + QStringLiteral("/PelstromCfg.xml"));

    // The second argument decides whether a missing file is announced: with false nothing is
    // shown, with true exactly one information message is shown.
    EXPECT_FALSE(dm.XmlConfigArquivoExiste(&janela, false));
    EXPECT_TRUE(tela.host.shown.isEmpty());
    EXPECT_FALSE(dm.XmlConfigArquivoExiste(&janela, true));
    EXPECT_EQ(tela.host.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Arquivo de configuração não foi encontrado!")});

    // Writes "<Config></Config>"; once the file exists, the check passes and adds no message, so
    // the count stays at one.
    escrever(config({}));
    EXPECT_TRUE(dm.XmlConfigArquivoExiste(&janela, true));
    EXPECT_EQ(tela.host.shown.size(), 1);
}

// ---------------------------------------------------------------------------
// Reading and writing good files
// ---------------------------------------------------------------------------

TEST_F(ConfigTeste, WorkedExampleRoundTripsByteForByte)
{
    // The fixture must not be empty; otherwise a failed read later would still compare equal to
    // it.
    const QByteArray exemplo = fixture("exemplo.xml");
    ASSERT_FALSE(exemplo.isEmpty());
    escrever(exemplo);

    dm.XmlConfigLe(nullptr);
    // Entity-escaped characters, backslash paths and a server text with a "/3051" suffix all
    // arrive unchanged.
    EXPECT_EQ(conexoes(), (QStringList{
                              QStringLiteral("1|Matriz|192.168.0.10|C:\\Dorlen|3050|SYSDBA|m<1&\"x'|S"),
                              QStringLiteral("2|Filial|10.0.0.5/3051|D:\\Dados|3051|SYSDBA|filial|N"),
                          }));
    EXPECT_EQ(enviados(), (QStringList{QStringLiteral("1|2025|4|01|S|S|S|true"),
                              QStringLiteral("1|2025|4|02|S|N|N|true")}));
    // After a load the cursor is on the first row (recNo counts from 1), the change flag is clear,
    // and only the last month is shown.
    EXPECT_EQ(dm.cdsCfgConexao.recNo(), 1);
    EXPECT_FALSE(dm.vCdsCfgConexao_Alteracao);
    EXPECT_TRUE(dm.vXmlShowSoUltimoMes);

    // The writer's declaration, layout and element order must match the fixture exactly for the
    // bytes to be equal, and the saved file gets mode 0600 whatever mode escrever created it with.
    dm.XmlConfigGrava(&janela);
    EXPECT_EQ(lerBytes(arquivo()), exemplo);
    struct stat estado {};
    ASSERT_EQ(::stat(arquivo().toLocal8Bit().constData(), &estado), 0);
    EXPECT_EQ(estado.st_mode & 0777, 0600u);

    // A second load and save must give the same bytes, so reading and writing are stable over
    // repeated round trips.
    dm.XmlConfigLe(nullptr);
    dm.XmlConfigGrava(&janela);
    EXPECT_EQ(lerBytes(arquivo()), exemplo);
}

TEST_F(ConfigTeste, WindowsEncodedFileLoadsWithItsAccents)
{
    // The fixture declares a Windows code page; characters such as € that this code page has and
    // Latin-1 lacks prove the declared encoding is honored.
    escrever(fixture("windows1252.xml"));
    dm.XmlConfigLe(nullptr);
    EXPECT_EQ(conexoes(), QStringList{QStringLiteral(
                              "1|João & Filhos € Coração|são-paulo|C:\\Dorlen\\Lojas Água|3050|JOSÉ|señha|N")});

    // Written back as UTF-8 with the same characters.
    dm.XmlConfigGrava(&janela);
    const QByteArray gravado = lerBytes(arquivo());
    // The output always declares UTF-8, and & is escaped as &amp; while the accents and € are
    // written as UTF-8 bytes.
    EXPECT_TRUE(gravado.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_TRUE(gravado.contains(QStringLiteral("<Nome>João &amp; Filhos € Coração</Nome>").toUtf8()));
}

TEST_F(ConfigTeste, FileWithoutDeclarationOrWhitespaceLoads)
{
    escrever(fixture("sem_declaracao.xml"));
    dm.XmlConfigLe(nullptr);
    EXPECT_EQ(conexoes(), QStringList{QStringLiteral("1|Sem espaços|srv|/dados|3050|SYSDBA|x|S")});
    EXPECT_EQ(enviados(), QStringList{QStringLiteral("1|2025|12|07|N|N|N|true")});
}

TEST_F(ConfigTeste, EntriesAreNumberedInFileOrder)
{
    escrever(config(bancoCompleto("A") + bancoCompleto("B") + bancoCompleto("C")));
    dm.XmlConfigLe(nullptr);
    EXPECT_EQ(linhasVisiveis(dm.cdsCfgConexao, {QStringLiteral("Nr"), QStringLiteral("Nome")}),
              (QStringList{QStringLiteral("1|A"), QStringLiteral("2|B"), QStringLiteral("3|C")}));
    // Nr is shown zero-padded to three digits.
    EXPECT_EQ(dm.cdsCfgConexao.fieldByName(QStringLiteral("Nr")).displayText(), QStringLiteral("001"));

    dm.XmlConfigGrava(&janela);
    const QByteArray gravado = lerBytes(arquivo());
    EXPECT_EQ(gravado.count("<Banco>"), 3);
    // Nr is never written, so it is numbered again from file order on each load.
    EXPECT_FALSE(gravado.contains("<Nr>"));
    EXPECT_LT(gravado.indexOf("<Nome>A<"), gravado.indexOf("<Nome>B<"));
    EXPECT_LT(gravado.indexOf("<Nome>B<"), gravado.indexOf("<Nome>C<"));
}

TEST_F(ConfigTeste, ASaveWritesEachMonthOnceNewestFirstWhateverTheRowsOrder)
{
    // In meses.xml, April has a group for connection 1 and another for connection 2, March has
    // one, and the months with no stores produce no rows.
    escrever(fixture("meses.xml"));
    dm.XmlConfigLe(nullptr);
    // Both groups of April load, shown newest month first; the empty months give no rows.
    EXPECT_EQ(enviados(), (QStringList{QStringLiteral("1|2025|4|01|N|N|N|true"),
                              QStringLiteral("1|2025|4|02|S|N|N|true"), QStringLiteral("2|2025|4|05|N|N|N|true"),
                              QStringLiteral("1|2025|3|01|S|S|S|true")}));
    // The ledger shows the start month of the first connection.
    EXPECT_EQ(linhasVisiveis(dm.cdsCfgConexaoEnviado, {QStringLiteral("Loja")}),
              (QStringList{QStringLiteral("01"), QStringLiteral("02")}));

    dm.XmlConfigGrava(&janela);
    const QByteArray gravado = lerBytes(arquivo());
    // Three ArqEnv elements are written: two for April, one per connection, and one for March;
    // months without stores are dropped.
    EXPECT_EQ(gravado.count("<ArqEnv>"), 3);
    const qsizetype abril = gravado.indexOf("<Mes>4</Mes>");
    EXPECT_LT(abril, gravado.indexOf("<Loja>01</Loja>"));
    EXPECT_LT(gravado.indexOf("<Loja>01</Loja>"), gravado.indexOf("<Loja>02</Loja>"));
    EXPECT_LT(gravado.indexOf("<Loja>02</Loja>"), gravado.indexOf("<Mes>3</Mes>"));
    EXPECT_FALSE(gravado.contains("<Mes>2</Mes>"));
    EXPECT_FALSE(gravado.contains("<Mes>1</Mes>"));

    // A walk that keeps the rows in insertion order does not split a month
    // in the file either, and keeps its own order.
    dm.cdsCfgConexaoEnviado.setIndexFieldNames(QString());
    dm.XmlConfigGrava(&janela);
    EXPECT_EQ(lerBytes(arquivo()), gravado);
    EXPECT_EQ(dm.cdsCfgConexaoEnviado.indexFieldNames(), QString());
}

TEST_F(ConfigTeste, SavingANarrowedViewWritesEverythingAndRestoresTheView)
{
    escrever(fixture("meses.xml"));
    dm.XmlConfigLe(nullptr);
    // The filter and the last-row cursor narrow what is visible; the reload below shows the save
    // still wrote both connections and all four ledger rows.
    dm.cdsCfgConexao.setFilter(QStringLiteral("(Nr=2)"));
    dm.cdsCfgConexao.setFiltered(true);
    dm.cdsCfgConexao.first();
    dm.cdsCfgConexaoEnviado.last();

    dm.XmlConfigGrava(&janela);

    dm.XmlConfigLe(nullptr);
    EXPECT_EQ(dm.cdsCfgConexao.recordCount(), 2);
    EXPECT_EQ(enviados().size(), 4);

    // And the view after a save: list filter, row, start month, data sources, painting.
    dm.cdsCfgConexao.setFilter(QStringLiteral("(Nr=2)"));
    dm.cdsCfgConexao.setFiltered(true);
    // Cleared so that only this save's freeze calls are compared.
    tela.host.freezeChanges.clear();
    dm.XmlConfigGrava(&janela);
    EXPECT_TRUE(dm.cdsCfgConexao.filtered());
    EXPECT_EQ(dm.cdsCfgConexao.filter(), QStringLiteral("(Nr=2)"));
    EXPECT_EQ(dm.cdsCfgConexao.recordCount(), 1);
    EXPECT_EQ(dm.cdsCfgConexao.fieldByName(QStringLiteral("Nome")).asString(), QStringLiteral("Filial"));
    EXPECT_TRUE(dm.vXmlShowSoUltimoMes);
    // The ledger filter is rebuilt from the current connection and the start month, 2025/4, giving
    // exactly this text.
    EXPECT_EQ(dm.cdsCfgConexaoEnviado.filter(), QStringLiteral("Nr=2 and ano=2025 and mes=4"));
    EXPECT_TRUE(dm.dsCfgConexao.enabled());
    EXPECT_TRUE(dm.dsCfgConexaoEnviado.enabled());
    // The window is frozen once at the start of the save and unfrozen once at the end.
    EXPECT_EQ(tela.host.freezeChanges, (QList<QPair<QObject*, bool>>{{&janela, true}, {&janela, false}}));
}

TEST_F(ConfigTeste, SavingReturnsToTheRowItWasOn)
{
    escrever(config(bancoCompleto("A") + bancoCompleto("B") + bancoCompleto("C")));
    dm.XmlConfigLe(nullptr);
    // The cursor is moved off the first row so the test can prove the save returns to the same
    // position rather than to the first row.
    dm.cdsCfgConexao.setRecNo(2);
    dm.vCdsCfgConexao_Alteracao = true;
    dm.XmlConfigGrava(&janela);
    EXPECT_EQ(dm.cdsCfgConexao.recNo(), 2);
    // Clearing the flag is the save button's business.
    EXPECT_TRUE(dm.vCdsCfgConexao_Alteracao);
}

TEST_F(ConfigTeste, EmptyListWritesAnEmptyConfig)
{
    // With nothing loaded, both tables are empty and the writer emits a self-closing root; loading
    // that back gives an empty list without an error.
    dm.XmlConfigGrava(&janela);
    EXPECT_EQ(lerBytes(arquivo()), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config/>\n"));
    dm.XmlConfigLe(nullptr);
    EXPECT_TRUE(dm.cdsCfgConexao.isEmpty());
}

// ---------------------------------------------------------------------------
// Bad files
// ---------------------------------------------------------------------------

TEST_F(ConfigTeste, UnparsableFilesRaiseAClearMessageAndLeaveTheListEmpty)
{
    struct Caso {
        const char* nome;
        QByteArray conteudo;
        QString posicao;
    };
    const Caso casos[] = {
        {"not well-formed", fixture("nao_bem_formado.xml"), QStringLiteral("(linha 3, coluna")},
        {"truncated", fixture("truncado.xml"), QStringLiteral("(linha ")},
        {"empty", QByteArray(), QStringLiteral("(linha ")},
        {"text only", QByteArray("PelstromCfg"), QStringLiteral("(linha 1, coluna")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A valid file is loaded first so the test can see that a failing load empties the earlier
        // rows instead of keeping them.
        escrever(config(bancoCompleto("Antiga")));
        dm.XmlConfigLe(nullptr);
        escrever(c.conteudo);
        try {
            // Only PelstromError is caught; any other exception escapes and fails the test.
            dm.XmlConfigLe(nullptr);
            ADD_FAILURE() << "no error";
        } catch (const PelstromError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("O arquivo de configuração \"") + arquivo()
                                            + QStringLiteral("\" não é um XML válido")))
                << e.what();
            EXPECT_TRUE(e.text().contains(c.posicao)) << e.what();
        }
        // Neither the earlier "Antiga" entry nor any ledger row survives the failed load.
        EXPECT_TRUE(dm.cdsCfgConexao.isEmpty());
        EXPECT_TRUE(enviados().isEmpty());
    }
}

TEST_F(ConfigTeste, OddEntriesLoadWithDefaultsOrStopTheLoad)
{
    struct Caso {
        const char* nome;
        QByteArray conteudo;
        QStringList conexoes; // posted rows
        QString mensagem; // information shown; empty: none
        bool pelstromError; // the field refused a value
        QStringList enviados;
    };
    const QString semNome = QStringLiteral(
        "É necessário preencher o \"Nome\" para apelidar e assim facilitar a identificação do banco!");
    // Missing port gives 3050, missing user gives SYSDBA and a missing automatic switch gives N. A
    // non-numeric port also falls back to 3050. The user is upper-cased and a lower "s" becomes
    // "S". A Comentario child is read as an entry without a name, so the rules stop the load there
    // and C never loads. Port 0 is refused by the rules, while 99999 is refused by the field
    // itself. A year that is not a number becomes 0, as does the missing month.
    const Caso casos[] = {
        {"no port, no user, no automatic switch",
         config(banco("<Nome>A</Nome><Servidor>s</Servidor><Path>p</Path>")),
         {QStringLiteral("1|A|s|p|3050|SYSDBA||N")}, {}, false, {}},
        {"port abc", config(banco("<Nome>A</Nome><Servidor>s</Servidor><Path>p</Path><Porta>abc</Porta>")),
         {QStringLiteral("1|A|s|p|3050|SYSDBA||N")}, {}, false, {}},
        {"user in lower case, automatic lower s",
         config(banco("<Nome>A</Nome><Servidor>s</Servidor><Path>p</Path><Usuario>dono</Usuario>"
                      "<XmlGerarAutomatico>s</XmlGerarAutomatico>")),
         {QStringLiteral("1|A|s|p|3050|DONO||S")}, {}, false, {}},
        {"wrong root child counts as an entry",
         config(bancoCompleto("A") + "<Comentario>texto</Comentario>" + bancoCompleto("C")),
         {QStringLiteral("1|A|srv|/d|3050|SYSDBA|x|N")}, semNome, false, {}},
        {"missing server", config(bancoCompleto("A") + banco("<Nome>B</Nome><Path>p</Path>")),
         {QStringLiteral("1|A|srv|/d|3050|SYSDBA|x|N")},
         QStringLiteral("É necessário preencher o \"Servidor\" do banco!"), false, {}},
        {"port 0", config(banco("<Nome>A</Nome><Servidor>s</Servidor><Path>p</Path><Porta>0</Porta>")), {},
         QStringLiteral("É necessário preencher o \"Porta\" do banco com valor válido!"), false, {}},
        {"port 99999",
         config(bancoCompleto("A") + banco("<Nome>B</Nome><Servidor>s</Servidor><Path>p</Path><Porta>99999</Porta>")
                + bancoCompleto("C")),
         {QStringLiteral("1|A|srv|/d|3050|SYSDBA|x|N")}, {}, true, {}},
        {"empty ListLojas and ArqEnv without ListLojas",
         config(bancoCompleto("A", "<ArqEnvs><ArqEnv><Ano>2025</Ano><Mes>4</Mes><ListLojas/></ArqEnv>"
                                   "<ArqEnv><Ano>2025</Ano><Mes>3</Mes></ArqEnv></ArqEnvs>")),
         {QStringLiteral("1|A|srv|/d|3050|SYSDBA|x|N")}, {}, false, {}},
        {"year and month not numbers",
         config(bancoCompleto("A", "<ArqEnvs><ArqEnv><Ano>dois mil</Ano><ListLojas><ListLoja><Loja>01</Loja>"
                                   "</ListLoja></ListLojas></ArqEnv></ArqEnvs>")),
         {QStringLiteral("1|A|srv|/d|3050|SYSDBA|x|N")}, {}, false, {QStringLiteral("1|0|0|01||||true")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Cleared so each case sees only its own messages.
        tela.host.shown.clear();
        escrever(c.conteudo);
        // These flags tell a rule refusal (SilentAbort, after a message) apart from a field
        // refusal (PelstromError); each case expects at most one of them.
        bool abortou = false;
        bool erroCampo = false;
        try {
            dm.XmlConfigLe(nullptr);
        } catch (const SilentAbort&) {
            abortou = true;
        } catch (const PelstromError&) {
            erroCampo = true;
        }
        // Either kind of refusal stops the load and leaves the failing entry pending.
        const bool parou = !c.mensagem.isEmpty() || c.pelstromError;
        EXPECT_EQ(abortou, !c.mensagem.isEmpty());
        EXPECT_EQ(erroCampo, c.pelstromError);
        EXPECT_EQ(tela.host.texts(QStringLiteral("information")),
                  c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
        // A stopped load leaves the failing entry as an unposted new row,
        // which the next load (the next case) simply discards.
        EXPECT_EQ(dm.cdsCfgConexao.state(), parou ? TableState::Insert : TableState::Browse);
        EXPECT_EQ(conexoes(), c.conexoes);
        EXPECT_EQ(enviados(), c.enviados);
    }
}

TEST_F(ConfigTeste, EmptyMonthsAreNotWrittenBack)
{
    // An April with an empty store list loads no ledger rows, so nothing is left to write for it.
    escrever(config(bancoCompleto("A", "<ArqEnvs><ArqEnv><Ano>2025</Ano><Mes>4</Mes><ListLojas/></ArqEnv></ArqEnvs>")));
    dm.XmlConfigLe(nullptr);
    dm.XmlConfigGrava(&janela);
    // No ArqEnvs element at all is written for a connection without ledger rows.
    EXPECT_FALSE(lerBytes(arquivo()).contains("ArqEnvs"));
}

// The whole document is parsed before any entry is checked: the trailing "<Fim>" makes the file
// ill-formed, so the nameless entry never reaches the rules, no message is shown and no insert is
// left pending.
TEST_F(ConfigTeste, AFaultAnywhereLoadsNothingEvenAfterAnEntryTheRulesRefuse)
{
    // The refused entry comes first; the fault is found only at the end.
    escrever(config(bancoCompleto("A") + banco("<Servidor>s</Servidor>") + bancoCompleto("C")) + "<Fim>");
    try {
        dm.XmlConfigLe(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const PelstromError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("não é um XML válido (linha 1, coluna"))) << e.what();
    }
    EXPECT_TRUE(tela.host.shown.isEmpty()) << "no entry went through the rules";
    EXPECT_TRUE(dm.cdsCfgConexao.isEmpty());
    EXPECT_EQ(dm.cdsCfgConexao.state(), TableState::Browse);
}

TEST_F(ConfigTeste, ElementsAreFoundByNameInAnyOrderAndTheFirstOfANameCounts)
{
    // ListLojas comes before Mes and Ano, a Mes sits among the stores, the ListLoja holds a second
    // Loja, and a second ListLojas follows; all of this tests lookup by name.
    const QByteArray meses = "<ArqEnvs><ArqEnv><ListLojas><Mes>9</Mes><ListLoja><Enviado>S</Enviado><Loja>01</Loja>"
                             "<Loja>99</Loja></ListLoja></ListLojas><Mes>3</Mes><Ano>2024</Ano>"
                             "<ListLojas><ListLoja><Loja>77</Loja></ListLoja></ListLojas></ArqEnv></ArqEnvs>";
    // The fields come in a shuffled order with two Nome elements, an element named x:Path that is
    // not taken as Path, and a second ArqEnvs whose year 2000 must not appear.
    escrever(config(banco(meses + "<Porta>3051</Porta><Nome>Primeiro</Nome><Nome>Segundo</Nome><x:Path>/x</x:Path>"
                          "<Path>/p</Path><Servidor>srv</Servidor><ArqEnvs><ArqEnv><Ano>2000</Ano><ListLojas>"
                          "<ListLoja><Loja>88</Loja></ListLoja></ListLojas></ArqEnv></ArqEnvs>")));
    dm.XmlConfigLe(nullptr);
    EXPECT_EQ(conexoes(), QStringList{QStringLiteral("1|Primeiro|srv|/p|3051|SYSDBA||N")});
    // Only the first ArqEnvs and, in it, the first ListLojas count; a Mes
    // inside ListLojas is a store like any other child.
    EXPECT_EQ(enviados(), (QStringList{QStringLiteral("1|2024|3|||||true"),
                              QStringLiteral("1|2024|3|01|||S|true")}));
}

TEST_F(ConfigTeste, TextsOfBlanksAreKept)
{
    // Whitespace-only values are not trimmed on load and are written back unchanged.
    escrever(config(banco("<Nome>A</Nome><Servidor>s</Servidor><Path>p</Path><Senha>  \t </Senha>"
                          "<ArqEnvs><ArqEnv><Ano>2025</Ano><Mes>4</Mes><ListLojas><ListLoja><Loja> </Loja>"
                          "</ListLoja></ListLojas></ArqEnv></ArqEnvs>")));
    dm.XmlConfigLe(nullptr);
    EXPECT_EQ(conexoes(), QStringList{QStringLiteral("1|A|s|p|3050|SYSDBA|  \t |N")});
    EXPECT_EQ(enviados(), QStringList{QStringLiteral("1|2025|4| ||||true")});
    dm.XmlConfigGrava(&janela);
    const QByteArray gravado = lerBytes(arquivo());
    EXPECT_TRUE(gravado.contains("<Senha>  \t </Senha>")) << gravado.constData();
    EXPECT_TRUE(gravado.contains("<Loja> </Loja>")) << gravado.constData();

    // A user of blanks only is refused like one typed on the configuration page.
    escrever(config(bancoCompleto("A") + banco("<Nome>B</Nome><Servidor>s</Servidor><Path>p</Path><Usuario> </Usuario>")));
    EXPECT_THROW(dm.XmlConfigLe(nullptr), SilentAbort);
    EXPECT_EQ(tela.host.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("É necessário preencher o \"Usuario\" do banco!")});
    EXPECT_EQ(conexoes(), QStringList{QStringLiteral("1|A|srv|/d|3050|SYSDBA|x|N")});
}

TEST_F(ConfigTeste, AwkwardTextsComeBackAsTheyWere)
{
    // Each text covers a case the writer must handle: a CDATA-closing sequence with markup
    // characters, a CR-LF, characters outside the Basic Multilingual Plane, and a leading tab.
    const QStringList textos = {QStringLiteral("a]]>b <&> \"'"), QStringLiteral("linha\r\noutra"),
        QStringLiteral("Ação € ☺ \U0001F600"), QStringLiteral("\ttab")};
    dm.cdsCfgConexao.append();
    dm.cdsCfgConexao.fieldByName(QStringLiteral("Nome")).setAsString(textos[0]);
    dm.cdsCfgConexao.fieldByName(QStringLiteral("Path")).setAsString(textos[1]);
    dm.cdsCfgConexao.fieldByName(QStringLiteral("Senha")).setAsString(textos[2]);
    dm.cdsCfgConexao.fieldByName(QStringLiteral("Servidor")).setAsString(textos[3]);
    dm.cdsCfgConexao.post();
    dm.XmlConfigGrava(&janela);
    const QByteArray primeira = lerBytes(arquivo());
    // Only the > that follows ]] is escaped, while < and & always are; quotes are not escaped in
    // element text.
    EXPECT_TRUE(primeira.contains("<Nome>a]]&gt;b &lt;&amp;> \"'</Nome>")) << primeira.constData();
    // The CR is written as a character reference because a literal CR would be turned into a line
    // feed when the file is read back.
    EXPECT_TRUE(primeira.contains("<Path>linha&#xd;\noutra</Path>")) << primeira.constData();

    dm.XmlConfigLe(nullptr);
    const MemTable& t = dm.cdsCfgConexao;
    EXPECT_EQ(t.fieldByName(QStringLiteral("Nome")).asString(), textos[0]);
    EXPECT_EQ(t.fieldByName(QStringLiteral("Path")).asString(), textos[1]);
    EXPECT_EQ(t.fieldByName(QStringLiteral("Senha")).asString(), textos[2]);
    EXPECT_EQ(t.fieldByName(QStringLiteral("Servidor")).asString(), textos[3]);
    dm.XmlConfigGrava(&janela);
    // Save, load and save again give identical bytes, so every one of these texts survives the
    // round trip.
    EXPECT_EQ(lerBytes(arquivo()), primeira);
}

TEST_F(ConfigTeste, TargetThatIsAFolderCannotBeReplaced)
{
    // A folder with a file inside now stands where the config file should be.
    ASSERT_TRUE(QDir().mkpath(arquivo()));
    ASSERT_TRUE(gravarBytes(arquivo() + QStringLiteral("/dentro"), "x"));
    // The save refuses with PelstromError and leaves the folder and its contents untouched.
    EXPECT_THROW(dm.XmlConfigGrava(&janela), PelstromError);
    EXPECT_TRUE(QFileInfo(arquivo()).isDir());
    EXPECT_EQ(lerBytes(arquivo() + QStringLiteral("/dentro")), QByteArray("x"));
}

// A text that the file could not hold (here a store code from a store
// database) stops the save; the old file stays and loads as before.
TEST_F(ConfigTeste, ATextTheFileCannotHoldKeepsTheOldFile)
{
    const QByteArray anterior = config(bancoCompleto("Matriz"));
    escrever(anterior);
    dm.XmlConfigLe(nullptr);
    MemTable& enviado = dm.cdsCfgConexaoEnviado;
    enviado.append();
    enviado.fieldByName(QStringLiteral("Nr")).setAsInteger(1);
    enviado.fieldByName(QStringLiteral("Ano")).setAsInteger(2025);
    enviado.fieldByName(QStringLiteral("Mes")).setAsInteger(4);
    // U+0002 is a character that XML 1.0 cannot hold; it sits at position 2 of the store code,
    // which the message reports counting from 1.
    enviado.fieldByName(QStringLiteral("Loja")).setAsString(QStringLiteral("0\x02"));
    enviado.post();

    try {
        dm.XmlConfigGrava(&janela);
        ADD_FAILURE() << "saved";
    } catch (const PelstromError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Não foi possível gravar o arquivo de configuração \"") + arquivo()
                + QStringLiteral("\"; o arquivo anterior não foi alterado.\r\nDetalhe: O texto de \"Loja\" tem um "
                                 "caractere que o XML não aceita (U+0002, posição 2)."));
    }
    EXPECT_EQ(lerBytes(arquivo()), anterior);
    // No other file, such as a temporary one, is left in the folder after the failed save.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("PelstromCfg.xml")});
}

// Opening a FIFO waits for a writer, a device may never end: anything but a
// regular file is refused at once.
TEST_F(ConfigTeste, AFileThatIsNotARegularOneIsRefusedWithoutWaiting)
{
    // The existence check accepts the FIFO, but the load must refuse it by its type without
    // opening it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(arquivo()).constData(), 0600), 0);
    const QString fifo = arquivo();
    const QString naoComum = QStringLiteral("O arquivo de configuração \"") + fifo
        + QStringLiteral("\" não é um arquivo comum e não foi lido.");
    for (const char* caso : {"FIFO", "device"}) {
        SCOPED_TRACE(caso);
        if (QByteArray(caso) == "device") {
            ASSERT_TRUE(QFile::remove(fifo));
            // The second case is a symbolic link to a device, so the type check follows the link
            // and still refuses the target.
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), fifo));
        }
        EXPECT_TRUE(dm.XmlConfigArquivoExiste(nullptr, false));
        try {
            dm.XmlConfigLe(nullptr);
            ADD_FAILURE() << "loaded";
        } catch (const PelstromError& e) {
            EXPECT_EQ(e.text(), naoComum);
        }
        EXPECT_TRUE(dm.cdsCfgConexao.isEmpty());
    }
}

// The scheduled run saves as root; the file must stay its owner's.
TEST_F(ConfigTeste, ASaveByRootKeepsTheOwnerAndGroup)
{
    // Changing a file's owner needs root, so the test is skipped for other users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file away";
    escrever(config(bancoCompleto("Matriz")));
    // The owner and group are set to ids other than root's, so the test can see whether the save
    // run as root keeps them.
    const uid_t dono = 65534;
    const gid_t grupo = 65533;
    ASSERT_EQ(::chown(QFile::encodeName(arquivo()).constData(), dono, grupo), 0);
    dm.XmlConfigLe(nullptr);

    dm.XmlConfigGrava(&janela);

    struct stat depois {};
    ASSERT_EQ(::stat(QFile::encodeName(arquivo()).constData(), &depois), 0);
    // The save rewrote the content yet kept the owner, the group and mode 0600.
    EXPECT_EQ(depois.st_uid, dono);
    EXPECT_EQ(depois.st_gid, grupo);
    EXPECT_EQ(depois.st_mode & 0777, 0600u);
    EXPECT_EQ(lerBytes(arquivo()).count("<Banco>"), 1);
}

// The grids post the pending row again at every move after a load: the row
// that the rules refused is told once while it stays as it was.
TEST_F(ConfigTeste, ARefusedEntryIsToldOnceUntilItChanges)
{
    const QString nomeObrigatorio = QStringLiteral(
        "É necessário preencher o \"Nome\" para apelidar e assim facilitar a identificação do banco!");
    // The second entry has a name of one blank, which the name rule refuses.
    escrever(config(bancoCompleto("A") + bancoCompleto(" ")));
    EXPECT_THROW(dm.XmlConfigLe(nullptr), SilentAbort);
    // Moving or posting again re-posts the pending row, which is refused again but without a
    // second message.
    EXPECT_THROW(dm.cdsCfgConexao.first(), SilentAbort);
    EXPECT_THROW(dm.cdsCfgConexao.post(), SilentAbort);
    EXPECT_EQ(tela.host.texts(QStringLiteral("information")), QStringList{nomeObrigatorio});
    // The refused row stays pending as an insert until it is corrected.
    EXPECT_EQ(dm.cdsCfgConexao.state(), TableState::Insert);

    // Typed again and still blank: told again.
    dm.cdsCfgConexao.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("  "));
    EXPECT_THROW(dm.cdsCfgConexao.post(), SilentAbort);
    EXPECT_EQ(tela.host.texts(QStringLiteral("information")).size(), 2);

    dm.cdsCfgConexao.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("B"));
    dm.cdsCfgConexao.post();
    EXPECT_EQ(conexoes().size(), 2);

    // The same fault in another row later is told again.
    dm.cdsCfgConexao.append();
    dm.cdsCfgConexao.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral(" "));
    EXPECT_THROW(dm.cdsCfgConexao.post(), SilentAbort);
    EXPECT_EQ(tela.host.texts(QStringLiteral("information")).size(), 3);
}
