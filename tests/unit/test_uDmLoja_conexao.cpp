/*
 * Tests the connection data module TDmLoja and the admin module TDmAdm built on it. TDmLoja holds
 * a connection list (cdsCfgConexao) and two child tables, the ledger (cdsCfgConexaoEnviado) and
 * the store list (cdsCfgConexaoLoja01). Both are filtered by the Nr of the current connection; the
 * ledger is also filtered by the start month from vXmlEnvIni while vXmlShowSoUltimoMes is on. The
 * tests cover field layout, new-row defaults, rules applied on post, numbering after deletions,
 * child rows following the current connection, and ConexaoMover. ConexaoMover exchanges a
 * connection's number with its neighbour's and re-keys the child rows and admin scripts to match.
 * Refusals show a message, emit focoNoCampo and throw SilentAbort.
 */
#include "data/uDmAdm.h"
#include "data/uDmLoja.h"
#include "platform/SilentAbort.h"
#include "TabelaTexto.h"
#include "TestSupport.h"

#include <QVariant>

#include <functional>
#include <map>

namespace {

// Field lists for linhasVisiveis and todasAsLinhas. Rows are compared as these fields' values
// joined by |, in this order.
const QStringList kCamposConexao = {QStringLiteral("Nr"), QStringLiteral("Nome"), QStringLiteral("Servidor"),
    QStringLiteral("Path"), QStringLiteral("Porta"), QStringLiteral("Usuario"), QStringLiteral("Senha"),
    QStringLiteral("XmlGerarAutomatico")};
const QStringList kCamposEnviado = {QStringLiteral("Nr"), QStringLiteral("Ano"), QStringLiteral("Mes"),
    QStringLiteral("Loja"), QStringLiteral("Gerado"), QStringLiteral("Checar")};
const QStringList kCamposLoja = {QStringLiteral("Nr"), QStringLiteral("CodLoja")};

// Sets only the name, so Nr and every other field come from the new-row defaults and the post
// rules.
void incluirConexao(TDmLoja& dm, const QString& nome)
{
    dm.cdsCfgConexao.append();
    dm.cdsCfgConexao.fieldByName(QStringLiteral("Nome")).setAsString(nome);
    dm.cdsCfgConexao.post();
}

// Leaves Checar at its default, which later reads true, so each new ledger row is ticked.
void incluirEnviado(TDmLoja& dm, int nr, int ano, int mes, const QString& loja)
{
    MemTable& t = dm.cdsCfgConexaoEnviado;
    t.append();
    t.fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
    t.fieldByName(QStringLiteral("Ano")).setAsInteger(ano);
    t.fieldByName(QStringLiteral("Mes")).setAsInteger(mes);
    t.fieldByName(QStringLiteral("Loja")).setAsString(loja);
    t.fieldByName(QStringLiteral("Gerado")).setAsString(QStringLiteral("N"));
    t.post();
}

void incluirLoja(TDmLoja& dm, int nr, const QString& codLoja)
{
    MemTable& t = dm.cdsCfgConexaoLoja01;
    t.append();
    t.fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
    t.fieldByName(QStringLiteral("CodLoja")).setAsString(codLoja);
    t.post();
}

// Name of the connection record that is current right now.
QString nomeAtual(TDmLoja& dm)
{
    return dm.cdsCfgConexao.fieldByName(QStringLiteral("Nome")).asString();
}

} // namespace

TEST(DmLojaCriacao, TablesFieldsLabelsAndFormats)
{
    TDmLoja dm;
    EXPECT_TRUE(dm.cdsCfgConexao.isActive());
    EXPECT_TRUE(dm.cdsCfgConexaoEnviado.isActive());
    EXPECT_TRUE(dm.cdsCfgConexaoLoja01.isActive());
    // The flag is clear after construction. Append, edit and a successful move set it, as the
    // tests below check.
    EXPECT_FALSE(dm.vCdsCfgConexao_Alteracao);

    QStringList conexao;
    // Lists name:label in field order. A field without its own label shows its name as the label.
    for (int i = 0; i < dm.cdsCfgConexao.fieldCount(); ++i) {
        const MemField& f = dm.cdsCfgConexao.field(i);
        conexao.append(f.name() + QLatin1Char(':') + f.displayLabel());
    }
    EXPECT_EQ(conexao.join(QLatin1Char(',')),
              QStringLiteral("Nr:Nr.,QtPelstrom:QtPelstrom,MsgErro:MsgErro,Nome:Nome,Servidor:Servidor,"
                             "Path:Endereço,Porta:Porta,Usuario:Usuario,Senha:Senha,"
                             "XmlGerarAutomatico:XML Automático,lkEmailEmi_id:lkEmailEmi_id,"
                             "lkEmailEmi_Porta:lkEmailEmi_Porta,lkEmailEmi_Smtp:lkEmailEmi_Smtp,"
                             "lkEmailEmi_Usuario:lkEmailEmi_Usuario,lkEmailEmi_Senha:lkEmailEmi_Senha,"
                             "lkEmailEmi_Ssl:lkEmailEmi_Ssl,lkEmailEmi_Replay:lkEmailEmi_Replay"));
    EXPECT_EQ(dm.cdsCfgConexao.fieldByName(QStringLiteral("Porta")).type(), FieldType::SmallInt);
    EXPECT_EQ(dm.cdsCfgConexao.fieldByName(QStringLiteral("Nome")).size(), 30);

    QStringList enviado;
    for (int i = 0; i < dm.cdsCfgConexaoEnviado.fieldCount(); ++i)
        enviado.append(dm.cdsCfgConexaoEnviado.field(i).name());
    EXPECT_EQ(enviado.join(QLatin1Char(',')),
              QStringLiteral("lk_Checar,Checar,Nr,Ano,Mes,Loja,Gerado,Compactado,Enviado"));
    // lk_Checar is calculated, so it is derived from Checar and never stored.
    EXPECT_TRUE(dm.cdsCfgConexaoEnviado.fieldByName(QStringLiteral("lk_Checar")).isCalculated());

    QStringList lojas;
    for (int i = 0; i < dm.cdsCfgConexaoLoja01.fieldCount(); ++i)
        lojas.append(dm.cdsCfgConexaoLoja01.field(i).name());
    EXPECT_EQ(lojas.join(QLatin1Char(',')),
              QStringLiteral("Nr,CodLoja,DescLoja,Razao_Social,Cnpj,Email,lkContador_Nome,lkContador_EMail"));

    // Nr is shown with three digits in all three tables.
    for (MemTable* t : {&dm.cdsCfgConexao, &dm.cdsCfgConexaoEnviado, &dm.cdsCfgConexaoLoja01}) {
        EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).displayFormat(), QStringLiteral("000")) << t->name().toStdString();
    }
}

// vXmlEnvIni keeps the month before the given day. A day in January gives December of the year
// before. The last day of March gives February in both a leap and a common year.
TEST(DmLojaCriacao, StartMonthIsTheCalendarMonthBefore)
{
    struct Caso {
        QDate hoje;
        int ano;
        int mes;
    };
    const Caso casos[] = {
        {QDate(2026, 1, 15), 2025, 12},
        {QDate(2025, 3, 31), 2025, 2},
        {QDate(2024, 3, 31), 2024, 2},
        {QDate(2025, 7, 1), 2025, 6},
    };
    TDmLoja dm;
    for (const Caso& c : casos) {
        dm.vXmlEnvIni(c.hoje);
        EXPECT_EQ(dm.vXmlEnvAno, c.ano) << c.hoje.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(dm.vXmlEnvMes, c.mes) << c.hoje.toString(Qt::ISODate).toStdString();
    }
}

// ---------------------------------------------------------------------------
// Posting rules
// ---------------------------------------------------------------------------

TEST(DmLojaConexao, NewRowDefaults)
{
    // Append already fills the defaults and sets the flag. Nome, Senha and XmlGerarAutomatico stay
    // empty until the post.
    TDmLoja dm;
    dm.cdsCfgConexao.append();
    EXPECT_TRUE(dm.vCdsCfgConexao_Alteracao);
    const auto valor = [&](const char* campo) {
        return dm.cdsCfgConexao.fieldByName(QString::fromLatin1(campo)).asString();
    };
    EXPECT_EQ(valor("Servidor"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(valor("Path"), QStringLiteral("C:\\Dorlen"));
    EXPECT_EQ(valor("Porta"), QStringLiteral("3050"));
    EXPECT_EQ(valor("Usuario"), QStringLiteral("SYSDBA"));
    EXPECT_EQ(valor("MsgErro"), QStringLiteral("Banco não foi conectado"));
    EXPECT_EQ(valor("QtPelstrom"), QStringLiteral("0"));
    EXPECT_EQ(valor("Nome"), QString());
    EXPECT_EQ(valor("Senha"), QString());
    EXPECT_EQ(valor("XmlGerarAutomatico"), QString());
}

TEST(DmLojaConexao, PostingNormalisesOrRefuses)
{
    using Valores = std::map<QString, QVariant>;
    struct Caso {
        const char* nome;
        Valores definir;
        Valores esperado; // after a successful post
        QString recusa; // message of a refused post; empty: the post succeeds
        QString campoFoco;
    };
    // Placeholders: the field's display label, the code point as U+XXXX, and its 1-based position.
    // For example, Loja followed by U+0001 reports position 5.
    const QString caractereRecusado = QStringLiteral(
        "O \"%1\" tem um caractere que não pode ser gravado (%2, posição %3). Apague-o e digite o texto de novo.");
    const QString nomeObrigatorio = QStringLiteral(
        "É necessário preencher o \"Nome\" para apelidar e assim facilitar a identificação do banco!");
    // On a successful post, Nr counts from 1 and empty Porta and Usuario take defaults. Usuario is
    // upper-cased. XmlGerarAutomatico is trimmed and becomes S only for s or S, and N otherwise.
    // Tab, CR and LF pass. A post is refused for other control characters, U+FFFF or a lone
    // surrogate; for a blank Nome, Servidor, Path or Usuario; and for a Porta of 0 or less.
    const Caso casos[] = {
        {"only the name", {{"Nome", "Loja"}},
         {{"Nr", 1}, {"Servidor", "127.0.0.1"}, {"Path", "C:\\Dorlen"}, {"Porta", 3050}, {"Usuario", "SYSDBA"},
          {"XmlGerarAutomatico", "N"}, {"QtPelstrom", 0}, {"MsgErro", "Banco não foi conectado"}},
         {}, {}},
        {"lower-case s", {{"Nome", "Loja"}, {"XmlGerarAutomatico", "s"}}, {{"XmlGerarAutomatico", "S"}}, {}, {}},
        {"a blank", {{"Nome", "Loja"}, {"XmlGerarAutomatico", " "}}, {{"XmlGerarAutomatico", "N"}}, {}, {}},
        {"upper-case S", {{"Nome", "Loja"}, {"XmlGerarAutomatico", "S"}}, {{"XmlGerarAutomatico", "S"}}, {}, {}},
        {"another letter", {{"Nome", "Loja"}, {"XmlGerarAutomatico", "x"}}, {{"XmlGerarAutomatico", "N"}}, {}, {}},
        {"s between blanks, as typed in the grid", {{"Nome", "Loja"}, {"XmlGerarAutomatico", " s "}},
         {{"XmlGerarAutomatico", "S"}}, {}, {}},
        {"tab, line feed and carriage return", {{"Nome", "Loja\t1"}, {"Senha", "a\r\nb"}},
         {{"Nome", "Loja\t1"}, {"Senha", "a\r\nb"}}, {}, {}},
        {"control character in the name", {{"Nome", "Loja\x01"}}, {},
         caractereRecusado.arg(QStringLiteral("Nome"), QStringLiteral("U+0001"), QStringLiteral("5")),
         QStringLiteral("Nome")},
        {"escape in the path", {{"Nome", "Loja"}, {"Path", "C:\\\x1b"}}, {},
         caractereRecusado.arg(QStringLiteral("Endereço"), QStringLiteral("U+001B"), QStringLiteral("4")),
         QStringLiteral("Path")},
        {"U+FFFF in the server", {{"Nome", "Loja"}, {"Servidor", QString(QChar(0xFFFF))}}, {},
         caractereRecusado.arg(QStringLiteral("Servidor"), QStringLiteral("U+FFFF"), QStringLiteral("1")),
         QStringLiteral("Servidor")},
        {"lone surrogate in the user", {{"Nome", "Loja"}, {"Usuario", QStringLiteral("a") + QChar(0xDC00)}}, {},
         caractereRecusado.arg(QStringLiteral("Usuario"), QStringLiteral("U+DC00"), QStringLiteral("2")),
         QStringLiteral("Usuario")},
        {"NUL in the password", {{"Nome", "Loja"}, {"Senha", QString(QChar(0))}}, {},
         caractereRecusado.arg(QStringLiteral("Senha"), QStringLiteral("U+0000"), QStringLiteral("1")),
         QStringLiteral("Senha")},
        {"empty port", {{"Nome", "Loja"}, {"Porta", ""}}, {{"Porta", 3050}}, {}, {}},
        {"empty user", {{"Nome", "Loja"}, {"Usuario", ""}}, {{"Usuario", "SYSDBA"}}, {}, {}},
        {"lower-case user", {{"Nome", "Loja"}, {"Usuario", "joão"}}, {{"Usuario", "JOÃO"}}, {}, {}},
        {"highest port", {{"Nome", "Loja"}, {"Porta", 32767}}, {{"Porta", 32767}}, {}, {}},
        {"empty name", {}, {}, nomeObrigatorio, QStringLiteral("Nome")},
        {"blank name", {{"Nome", "   "}}, {}, nomeObrigatorio, QStringLiteral("Nome")},
        {"blank server", {{"Nome", "Loja"}, {"Servidor", " "}}, {},
         QStringLiteral("É necessário preencher o \"Servidor\" do banco!"), QStringLiteral("Servidor")},
        {"empty path", {{"Nome", "Loja"}, {"Path", ""}}, {},
         QStringLiteral("É necessário preencher o \"Endereço\" do banco!"), QStringLiteral("Path")},
        {"port 0", {{"Nome", "Loja"}, {"Porta", 0}}, {},
         QStringLiteral("É necessário preencher o \"Porta\" do banco com valor válido!"), QStringLiteral("Porta")},
        {"negative port", {{"Nome", "Loja"}, {"Porta", -1}}, {},
         QStringLiteral("É necessário preencher o \"Porta\" do banco com valor válido!"), QStringLiteral("Porta")},
        {"user of blanks", {{"Nome", "Loja"}, {"Usuario", "   "}}, {},
         QStringLiteral("É necessário preencher o \"Usuario\" do banco!"), QStringLiteral("Usuario")},
    };

    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh UI recorder and module per case, so one case's messages and focus signals can't
        // reach the next.
        RecordingUiScope tela;
        TDmLoja dm;
        QStringList focos;
        QObject::connect(&dm, &TDmLoja::focoNoCampo, [&](const QString& campo) { focos.append(campo); });

        dm.cdsCfgConexao.append();
        // Values are set as QVariant, so the field converts each one, e.g. an empty string for
        // Porta.
        for (const auto& [campo, valor] : c.definir)
            dm.cdsCfgConexao.fieldByName(campo).setValue(valor);

        if (c.recusa.isEmpty()) {
            dm.cdsCfgConexao.post();
            EXPECT_TRUE(tela.host.shown.isEmpty());
            for (const auto& [campo, valor] : c.esperado)
                EXPECT_EQ(dm.cdsCfgConexao.fieldByName(campo).asString(), valor.toString()) << campo.toStdString();
        } else {
            // A refusal shows exactly one information message and emits focoNoCampo once with the
            // field name, e.g. Path rather than its label Endereço. The table stays in Insert;
            // cancel then drops the row, leaving the table empty.
            EXPECT_THROW(dm.cdsCfgConexao.post(), SilentAbort);
            EXPECT_EQ(tela.host.texts(QStringLiteral("information")), QStringList{c.recusa});
            EXPECT_EQ(focos, QStringList{c.campoFoco});
            EXPECT_EQ(dm.cdsCfgConexao.state(), TableState::Insert);
            dm.cdsCfgConexao.cancel();
            EXPECT_TRUE(dm.cdsCfgConexao.isEmpty());
        }
    }
}

TEST(DmLojaConexao, PortAboveSixteenBitsIsRefusedByTheField)
{
    TDmLoja dm;
    dm.cdsCfgConexao.append();
    // The SmallInt field refuses 99999 at once, before any post rule, and the row stays in Insert.
    EXPECT_THROW(dm.cdsCfgConexao.fieldByName(QStringLiteral("Porta")).setAsInteger(99999), PelstromError);
    EXPECT_EQ(dm.cdsCfgConexao.state(), TableState::Insert);
}

TEST(DmLojaConexao, RefusedEditStaysInEditModeAndKeepsItsNumber)
{
    RecordingUiScope tela;
    TDmLoja dm;
    incluirConexao(dm, QStringLiteral("A"));
    // Cleared so the test can see edit() set the flag again.
    dm.vCdsCfgConexao_Alteracao = false;

    dm.cdsCfgConexao.edit();
    EXPECT_TRUE(dm.vCdsCfgConexao_Alteracao);
    dm.cdsCfgConexao.fieldByName(QStringLiteral("Servidor")).setAsString(QString());
    // A refused post of an edited row keeps Edit and keeps the record's Nr of 1.
    EXPECT_THROW(dm.cdsCfgConexao.post(), SilentAbort);
    EXPECT_EQ(dm.cdsCfgConexao.state(), TableState::Edit);

    dm.cdsCfgConexao.fieldByName(QStringLiteral("Servidor")).setAsString(QStringLiteral("srv"));
    dm.cdsCfgConexao.fieldByName(QStringLiteral("Usuario")).setAsString(QStringLiteral("sysdba"));
    // The fixed post succeeds and upper-cases the user.
    dm.cdsCfgConexao.post();
    EXPECT_EQ(linhasVisiveis(dm.cdsCfgConexao, kCamposConexao),
              QStringList{QStringLiteral("1|A|srv|C:\\Dorlen|3050|SYSDBA||N")});
}

TEST(DmLojaConexao, NumberAfterDeletionIsNeverInUse)
{
    TDmLoja dm;
    // Switches off the month filter so the ledger shows every row of the current connection.
    dm.vXmlShowSoUltimoMes = false;
    for (const char* nome : {"A", "B", "C"})
        incluirConexao(dm, QString::fromLatin1(nome));
    incluirEnviado(dm, 3, 2025, 4, QStringLiteral("01"));
    incluirLoja(dm, 3, QStringLiteral("01"));

    // The last connection goes, its ledger and store rows stay behind.
    dm.cdsCfgConexao.last();
    dm.cdsCfgConexao.deleteRecord();
    incluirConexao(dm, QStringLiteral("D"));
    // Number 3 is not given again after deletion, but the next one is 4.
    EXPECT_EQ(dm.cdsCfgConexao.fieldByName(QStringLiteral("Nr")).asInteger(), 4);
    // The deleted connection's ledger row still has Nr 3. It must not show under the new
    // connection, which is why the new connection must not reuse 3.
    EXPECT_TRUE(dm.cdsCfgConexaoEnviado.isEmpty());

    // A gap in the middle is not refilled either.
    dm.cdsCfgConexao.first();
    dm.cdsCfgConexao.next();
    dm.cdsCfgConexao.deleteRecord();
    incluirConexao(dm, QStringLiteral("E"));
    EXPECT_EQ(linhasVisiveis(dm.cdsCfgConexao, {QStringLiteral("Nr"), QStringLiteral("Nome")}),
              (QStringList{QStringLiteral("1|A"), QStringLiteral("4|D"), QStringLiteral("5|E")}));
}

// ---------------------------------------------------------------------------
// Ledger and store list
// ---------------------------------------------------------------------------

TEST(DmLojaEnviado, FollowsTheCurrentConnection)
{
    TDmLoja dm;
    // The start month becomes April, one month before the day passed in.
    dm.vXmlEnvIni(QDate(2025, 5, 20));
    incluirConexao(dm, QStringLiteral("A"));
    incluirConexao(dm, QStringLiteral("B"));
    incluirEnviado(dm, 1, 2025, 4, QStringLiteral("01"));
    incluirEnviado(dm, 1, 2025, 3, QStringLiteral("01"));
    incluirEnviado(dm, 2, 2025, 4, QStringLiteral("02"));
    incluirLoja(dm, 1, QStringLiteral("01"));
    incluirLoja(dm, 2, QStringLiteral("02"));

    dm.cdsCfgConexao.first();
    // Both filters are text built from the current Nr; the ledger's also carries year and month
    // while vXmlShowSoUltimoMes is on.
    EXPECT_EQ(dm.cdsCfgConexaoEnviado.filter(), QStringLiteral("Nr=1 and ano=2025 and mes=4"));
    EXPECT_EQ(dm.cdsCfgConexaoLoja01.filter(), QStringLiteral("Nr=1"));
    EXPECT_EQ(linhasVisiveis(dm.cdsCfgConexaoEnviado, kCamposEnviado),
              QStringList{QStringLiteral("1|2025|4|01|N|true")});

    dm.vXmlShowSoUltimoMes = false;
    // After the flag changes, the ledger filter is rebuilt by calling cdsCfgConexaoEnviadoFilter.
    dm.cdsCfgConexaoEnviadoFilter();
    EXPECT_EQ(dm.cdsCfgConexaoEnviado.filter(), QStringLiteral("Nr=1"));
    EXPECT_EQ(dm.cdsCfgConexaoEnviado.recordCount(), 2);

    // Moving to the next connection filters both child tables again for Nr 2.
    dm.cdsCfgConexao.next();
    EXPECT_EQ(linhasVisiveis(dm.cdsCfgConexaoEnviado, kCamposEnviado),
              QStringList{QStringLiteral("2|2025|4|02|N|true")});
    EXPECT_EQ(linhasVisiveis(dm.cdsCfgConexaoLoja01, kCamposLoja), QStringList{QStringLiteral("2|02")});
}

TEST(DmLojaEnviado, SelectionMarkAndItsTick)
{
    TDmLoja dm;
    dm.vXmlShowSoUltimoMes = false;
    incluirConexao(dm, QStringLiteral("A"));
    incluirEnviado(dm, 1, 2025, 4, QStringLiteral("01"));
    MemTable& t = dm.cdsCfgConexaoEnviado;
    EXPECT_TRUE(t.fieldByName(QStringLiteral("Checar")).asBoolean());
    // The calculated mark reads X while Checar is true and empty once Checar is posted as false.
    EXPECT_EQ(t.fieldByName(QStringLiteral("lk_Checar")).asString(), QStringLiteral("X"));
    t.edit();
    t.fieldByName(QStringLiteral("Checar")).setAsBoolean(false);
    t.post();
    EXPECT_EQ(t.fieldByName(QStringLiteral("lk_Checar")).asString(), QString());
}

// ---------------------------------------------------------------------------
// Moving a connection
// ---------------------------------------------------------------------------

class DmLojaMover : public ::testing::Test {
protected:
    // Three connections A, B and C are numbered 1 to 3, and A gets a password so its row can be
    // traced after a move. Each connection gets ledger rows across months, and B gets two store
    // rows. B's February ledger row, last in its view, is unticked. Finally the month filter is
    // back on and the flag cleared, so a test sees only what the move changes.
    void SetUp() override
    {
        dm.vXmlEnvIni(QDate(2025, 5, 20));
        for (const char* nome : {"A", "B", "C"})
            incluirConexao(dm, QString::fromLatin1(nome));
        dm.cdsCfgConexao.first();
        dm.cdsCfgConexao.edit();
        dm.cdsCfgConexao.fieldByName(QStringLiteral("Senha")).setAsString(QStringLiteral("sa"));
        dm.cdsCfgConexao.post();
        incluirEnviado(dm, 1, 2025, 4, QStringLiteral("01"));
        incluirEnviado(dm, 1, 2025, 3, QStringLiteral("01"));
        incluirEnviado(dm, 2, 2025, 4, QStringLiteral("02"));
        incluirEnviado(dm, 2, 2025, 2, QStringLiteral("02"));
        incluirEnviado(dm, 3, 2025, 4, QStringLiteral("03"));
        incluirLoja(dm, 1, QStringLiteral("01"));
        incluirLoja(dm, 2, QStringLiteral("02"));
        incluirLoja(dm, 2, QStringLiteral("12"));
        incluirLoja(dm, 3, QStringLiteral("03"));
        // One ledger row of B not ticked: the mark travels with the row.
        dm.vXmlShowSoUltimoMes = false;
        dm.cdsCfgConexao.setRecNo(2);
        dm.cdsCfgConexaoEnviado.last();
        dm.cdsCfgConexaoEnviado.edit();
        dm.cdsCfgConexaoEnviado.fieldByName(QStringLiteral("Checar")).setAsBoolean(false);
        dm.cdsCfgConexaoEnviado.post();
        dm.vXmlShowSoUltimoMes = true;
        dm.cdsCfgConexaoEnviadoFilter();
        dm.vCdsCfgConexao_Alteracao = false;
    }

    QStringList conexoes() { return linhasVisiveis(dm.cdsCfgConexao, {QStringLiteral("Nr"), QStringLiteral("Nome"), QStringLiteral("Senha")}); }
    // All rows regardless of filter, so the rows of every connection are compared.
    QStringList enviados() { return todasAsLinhas(dm.cdsCfgConexaoEnviado, kCamposEnviado); }
    QStringList lojas() { return todasAsLinhas(dm.cdsCfgConexaoLoja01, kCamposLoja); }

    RecordingUiScope tela;
    TDmLoja dm;
    // The window passed to ConexaoMover; freezeChanges records it frozen and released.
    QObject janela;
};

TEST_F(DmLojaMover, SecondOfThreeUpTakesItsRowsAlongReKeyed)
{
    dm.cdsCfgConexao.setRecNo(2);
    // Moving B up exchanges numbers with A. B becomes 1 and A becomes 2, the current record
    // follows B to recNo 1, and every ledger and store row changes Nr with its connection,
    // including the unticked mark.
    dm.ConexaoMover(&janela, TMoverPara::pParaCima, 1);

    EXPECT_EQ(conexoes(), (QStringList{QStringLiteral("1|B|"), QStringLiteral("2|A|sa"), QStringLiteral("3|C|")}));
    EXPECT_EQ(dm.cdsCfgConexao.recNo(), 1);
    EXPECT_EQ(nomeAtual(dm), QStringLiteral("B"));
    EXPECT_TRUE(dm.vCdsCfgConexao_Alteracao);

    QStringList esperadoEnviados = {QStringLiteral("1|2025|4|02|N|true"), QStringLiteral("1|2025|2|02|N|false"),
        QStringLiteral("2|2025|4|01|N|true"), QStringLiteral("2|2025|3|01|N|true"), QStringLiteral("3|2025|4|03|N|true")};
    // The test fixes no order for re-keyed rows, so both lists are sorted.
    QStringList obtidos = enviados();
    obtidos.sort();
    esperadoEnviados.sort();
    EXPECT_EQ(obtidos, esperadoEnviados);
    QStringList obtidasLojas = lojas();
    obtidasLojas.sort();
    EXPECT_EQ(obtidasLojas, (QStringList{QStringLiteral("1|02"), QStringLiteral("1|12"), QStringLiteral("2|01"),
                                QStringLiteral("3|03")}));

    // The view is back to normal: start month of the current connection.
    EXPECT_TRUE(dm.vXmlShowSoUltimoMes);
    EXPECT_EQ(dm.cdsCfgConexaoEnviado.filter(), QStringLiteral("Nr=1 and ano=2025 and mes=4"));
    EXPECT_EQ(dm.cdsCfgConexaoLoja01.filter(), QStringLiteral("Nr=1"));
    EXPECT_TRUE(dm.dsCfgConexao.enabled());
    EXPECT_TRUE(dm.dsCfgConexaoEnviado.enabled());
    // The window is frozen once and released once, in that order.
    EXPECT_EQ(tela.host.freezeChanges, (QList<QPair<QObject*, bool>>{{&janela, true}, {&janela, false}}));
}

TEST_F(DmLojaMover, FirstDownIsTheMirrorOfSecondUp)
{
    dm.cdsCfgConexao.first();
    // Moving A down exchanges it with B. The current record stays on A, now recNo 2, and the
    // ledger shows A's April row under Nr 2.
    dm.ConexaoMover(&janela, TMoverPara::pParaBaixo, 1);
    EXPECT_EQ(conexoes(), (QStringList{QStringLiteral("1|B|"), QStringLiteral("2|A|sa"), QStringLiteral("3|C|")}));
    EXPECT_EQ(dm.cdsCfgConexao.recNo(), 2);
    EXPECT_EQ(nomeAtual(dm), QStringLiteral("A"));
    EXPECT_EQ(linhasVisiveis(dm.cdsCfgConexaoEnviado, kCamposEnviado),
              QStringList{QStringLiteral("2|2025|4|01|N|true")});
}

// These moves change nothing: row 1 up, row 3 down, row 2 two places down, and a move of 0 places.
// The rows, the current record and the flag stay as they were, and the window is never frozen, so
// the bounds are checked before any freezing.
TEST_F(DmLojaMover, MovesPastTheEndsChangeNothing)
{
    struct Caso {
        int linha;
        TMoverPara para;
        int qtReg;
    };
    const Caso casos[] = {
        {1, TMoverPara::pParaCima, 1},
        {3, TMoverPara::pParaBaixo, 1},
        {2, TMoverPara::pParaBaixo, 2},
        {2, TMoverPara::pParaCima, 0},
    };
    const QStringList antesConexoes = conexoes();
    const QStringList antesEnviados = enviados();
    const QStringList antesLojas = lojas();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha);
        dm.cdsCfgConexao.setRecNo(c.linha);
        dm.ConexaoMover(&janela, c.para, c.qtReg);
        EXPECT_EQ(conexoes(), antesConexoes);
        EXPECT_EQ(enviados(), antesEnviados);
        EXPECT_EQ(lojas(), antesLojas);
        EXPECT_EQ(dm.cdsCfgConexao.recNo(), c.linha);
        EXPECT_FALSE(dm.vCdsCfgConexao_Alteracao);
    }
    EXPECT_TRUE(tela.host.freezeChanges.isEmpty());
}

TEST_F(DmLojaMover, EmptyListIsLeftAlone)
{
    // Creating the module's contents again leaves the connection list empty; a move on it must not
    // throw.
    dm.DataModuleCreate();
    EXPECT_NO_THROW(dm.ConexaoMover(&janela, TMoverPara::pParaBaixo, 1));
    EXPECT_TRUE(dm.cdsCfgConexao.isEmpty());
}

TEST_F(DmLojaMover, PendingRefusedEditStopsTheMoveBeforeAnythingChanges)
{
    dm.cdsCfgConexao.setRecNo(2);
    dm.cdsCfgConexao.edit();
    dm.cdsCfgConexao.fieldByName(QStringLiteral("Nome")).setAsString(QString());
    // A pending edit with an empty Nome is posted first. Its refusal escapes as SilentAbort before
    // the window is frozen or any row changes.
    EXPECT_THROW(dm.ConexaoMover(&janela, TMoverPara::pParaCima, 1), SilentAbort);
    EXPECT_EQ(dm.cdsCfgConexao.state(), TableState::Edit);
    dm.cdsCfgConexao.cancel();
    // After cancel, the original order and password are intact.
    EXPECT_EQ(conexoes(), (QStringList{QStringLiteral("1|A|sa"), QStringLiteral("2|B|"), QStringLiteral("3|C|")}));
    EXPECT_TRUE(tela.host.freezeChanges.isEmpty());
}

// ---------------------------------------------------------------------------
// Admin module: pending scripts per connection number
// ---------------------------------------------------------------------------

TEST(DmAdm, PendingScriptsFollowTheConnectionNumberWhateverItsName)
{
    TDmLoja loja;
    // The admin module is built on the connection module, and its scripts follow the current
    // connection.
    TDmAdm adm(loja);
    EXPECT_EQ(adm.cdsDbVersao.fieldByName(QStringLiteral("Versao")).displayLabel(), QStringLiteral("Versão"));
    EXPECT_EQ(adm.cdsDbVersao.fieldByName(QStringLiteral("DataHora")).displayLabel(), QStringLiteral("Data/Hora"));
    EXPECT_EQ(adm.cdsDbVersao.fieldByName(QStringLiteral("Script")).type(), FieldType::Memo);

    // Two connections of one name and one whose name ends in a blank.
    incluirConexao(loja, QStringLiteral("A"));
    incluirConexao(loja, QStringLiteral("A"));
    incluirConexao(loja, QStringLiteral("Loja1 "));
    // Scripts are stored with the trimmed connection name in DbNome but are shown by DbNr. The
    // second A therefore sees none of the first A's scripts, and the name ending in a blank still
    // finds its own.
    const auto incluirScript = [&](int recNo, const QString& versao) {
        loja.cdsCfgConexao.setRecNo(recNo);
        adm.cdsDbVersao.append();
        adm.cdsDbVersao.fieldByName(QStringLiteral("DbNome")).setAsString(nomeAtual(loja).trimmed());
        adm.cdsDbVersao.fieldByName(QStringLiteral("Versao")).setAsString(versao);
        adm.cdsDbVersao.post();
    };
    incluirScript(1, QStringLiteral("1.0"));
    incluirScript(1, QStringLiteral("1.1"));
    incluirScript(3, QStringLiteral("3.0"));

    const QStringList campos = {QStringLiteral("DbNr"), QStringLiteral("Versao")};
    // Moving the current connection filters the scripts again to its number.
    const auto scriptsDe = [&](int recNo) {
        loja.cdsCfgConexao.setRecNo(recNo);
        return linhasVisiveis(adm.cdsDbVersao, campos);
    };
    EXPECT_EQ(scriptsDe(1), (QStringList{QStringLiteral("1|1.0"), QStringLiteral("1|1.1")}));
    EXPECT_EQ(scriptsDe(2), QStringList());
    EXPECT_EQ(scriptsDe(3), QStringList{QStringLiteral("3|3.0")});

    // A move exchanges the numbers of two connections: the scripts go along.
    loja.cdsCfgConexao.setRecNo(1);
    // A null window is accepted: the move runs without a window to freeze.
    loja.ConexaoMover(nullptr, TMoverPara::pParaBaixo, 1);
    EXPECT_EQ(scriptsDe(1), QStringList());
    EXPECT_EQ(scriptsDe(2), (QStringList{QStringLiteral("2|1.0"), QStringLiteral("2|1.1")}));
    EXPECT_EQ(scriptsDe(3), QStringList{QStringLiteral("3|3.0")});
}
