/*
 * Tests the export of one store's monthly invoice XML from a Firebird database into a folder tree,
 * and the archive built from it. The folder name test checks how connection name, month and store
 * become path parts. The Exportacao fixture needs Firebird, creates a test database from loja.sql,
 * connects, points the settings root at a temporary folder and fixes DataConfirmada; inserir adds
 * order and invoice rows through a second connection. The tests cover which rows are written and
 * how, overwriting, refusal of keys that are not plain file names, folder and disk failures, and a
 * database error that is logged, shown and ends in SilentAbort.
 */
#include "FbTestDatabase.h"
#include "TestSupport.h"
#include "PastaMontada.h"
#include "ZipInspect.h"
#include "delivery/XmlEntrega.h"
#include "lib/biblioteca.h"
#include "lib/bibliotecaDB.h"
#include "platform/SilentAbort.h"
#include "platform/firebird/FbQuery.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace {
// The same text is expected from both the export and the compaction when the folder cannot be
// made.
const QString kPastaNaoCriada
    = QStringLiteral("Não foi possível criar a estrutura de pasta para a colocação dos xml das notas!");

// Returns an empty array when the file cannot be opened.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below folder, relative to it, sorted.
QStringList filesBelow(const QString& folder)
{
    // Hidden files count too, and subfolders are walked, so a stray file anywhere below shows up.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// One invoice with its order; chave and xml are optional so null columns can be stored, and data
// goes into the SQL as dd.mm.yyyy text.
struct Nota {
    int pedido;
    const char* loja;
    const char* data; // dd.mm.yyyy
    const char* modelo;
    int numero;
    std::optional<QString> chave;
    std::optional<QString> xml;
};

// A present value goes through DbTextoParaSqlAsp and is placed unquoted in the insert, so its
// result stands as the whole SQL value; an absent one becomes the keyword null.
QString literal(const std::optional<QString>& value)
{
    return value ? DbTextoParaSqlAsp(*value) : QStringLiteral("null");
}
}

// ':', '/' and '\\' each become '-', spaces stay, the year is padded to four digits (999 gives
// 0999), the month to two, and the store code follows "Loja".
TEST(XmlPastaNome, FollowsConnectionMonthAndStore)
{
    const struct {
        const char* conexao;
        int ano;
        int mes;
        const char* loja;
        const char* esperado;
    } cases[] = {
        {"Matriz", 2025, 4, "01", "Matriz/2025-04/Loja01"},
        {"Loja: Centro/Sul", 2024, 12, "02", "Loja- Centro-Sul/2024-12/Loja02"},
        {"srv\\dados:C:/x", 999, 1, "A", "srv-dados-C--x/0999-01/LojaA"},
    };
    for (const auto& c : cases) {
        const XmlMesLoja mes {QString::fromUtf8(c.conexao), c.ano, c.mes, QString::fromUtf8(c.loja)};
        EXPECT_EQ(XmlPastaNome(QStringLiteral("/raiz"), mes),
            QStringLiteral("/raiz/Arquivos/Pelstrom/") + QString::fromUtf8(c.esperado))
            << c.conexao;
    }
}

class Exportacao : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked first, so no database is created where Firebird is missing.
        PELSTROM_REQUIRE_FIREBIRD();
        // Held in an optional so it is built only after the Firebird check passes.
        banco.emplace(QStringLiteral("loja.sql"));
        banco->configure(conexao);
        useProgramSettings(programa.path(), "[Pastas]\nRaiz=" + raiz.path().toUtf8() + "\n");
        DataConfirmada = QDate(2025, 5, 26);
    }
    // Disconnects while the database object still exists.
    void TearDown() override { conexao.disconnect(); }

    // A separate connection writes the rows and closes at the end; "update or insert" lets several
    // invoices share one order number without failing.
    void inserir(const QList<Nota>& notas)
    {
        FbConnection escrita;
        banco->configure(escrita);
        FbQuery query(escrita);
        for (const Nota& n : notas) {
            query.setSql(QStringLiteral("update or insert into pedi01 (Pedido, Loja) values (%1, '%2')")
                    .arg(n.pedido)
                    .arg(QString::fromUtf8(n.loja)));
            query.execute();
            query.setSql(QStringLiteral("insert into nota01 (Pedido, Data, Modelo, Numero, Chave, XmlDest) "
                                        "values (%1, '%2', '%3', %4, %5, %6)")
                    .arg(n.pedido)
                    .arg(QString::fromUtf8(n.data), QString::fromUtf8(n.modelo))
                    .arg(n.numero)
                    .arg(literal(n.chave), literal(n.xml)));
            query.execute();
        }
    }
    QString pasta(const XmlMesLoja& mes) const { return XmlPastaNome(raiz.path(), mes); }

    RecordingUiScope tela;
    std::optional<FbTestDatabase> banco;
    FbConnection conexao;
    QTemporaryDir programa;
    QTemporaryDir raiz;
    const XmlMesLoja abril {QStringLiteral("Matriz"), 2025, 4, QStringLiteral("01")};
};

// Rows 1, 2 and 7 match store 01 in April 2025; row 3 has no XML, row 4 is another store, rows 5
// and 6 fall in May and March. Each file is named after its key plus ".Xml".
TEST_F(Exportacao, WritesEachInvoiceOfTheStoreAndMonthAsUtf8EndedByCrLf)
{
    const QString astral = QStringLiteral("<NFe>日本 \U0001F600 ação</NFe>");
    inserir({
        {1, "01", "01.04.2025", "55", 1, QStringLiteral("35250400000000000000550010000000011000000011"),
            QStringLiteral("<NFe>ação</NFe>")},
        {2, "01", "30.04.2025", "55", 2, QStringLiteral("35250400000000000000550010000000021000000022"),
            QStringLiteral("<NFe>2</NFe>\r\n")},
        {3, "01", "15.04.2025", "65", 3, QStringLiteral("sem-xml"), std::nullopt},
        {4, "02", "15.04.2025", "55", 4, QStringLiteral("outra-loja"), QStringLiteral("<x/>")},
        {5, "01", "01.05.2025", "55", 5, QStringLiteral("outro-mes"), QStringLiteral("<x/>")},
        {6, "01", "31.03.2025", "55", 6, QStringLiteral("mes-anterior"), QStringLiteral("<x/>")},
        {7, "01", "16.04.2025", "55", 7, QStringLiteral("astral"), astral},
    });

    QString mensagem = QStringLiteral("antes");
    ASSERT_TRUE(XmlExportar(conexao, raiz.path(), abril, mensagem)) << mensagem.toStdString();
    const QString destino = pasta(abril);
    EXPECT_EQ(filesBelow(raiz.path()),
        (QStringList {QStringLiteral("Arquivos/Pelstrom/Matriz/2025-04/Loja01/35250400000000000000550010000000011000000011.Xml"),
            QStringLiteral("Arquivos/Pelstrom/Matriz/2025-04/Loja01/35250400000000000000550010000000021000000022.Xml"),
            QStringLiteral("Arquivos/Pelstrom/Matriz/2025-04/Loja01/astral.Xml")}));
    // A CRLF is added when the XML lacks one, and row 2, which already ends in CRLF, does not get
    // a second.
    EXPECT_EQ(readFile(destino + QStringLiteral("/35250400000000000000550010000000011000000011.Xml")),
        QStringLiteral("<NFe>ação</NFe>\r\n").toUtf8());
    EXPECT_EQ(readFile(destino + QStringLiteral("/35250400000000000000550010000000021000000022.Xml")),
        QByteArray("<NFe>2</NFe>\r\n"));
    EXPECT_EQ(readFile(destino + QStringLiteral("/astral.Xml")), (astral + QStringLiteral("\r\n")).toUtf8());

    // A second run overwrites the same files and leaves others alone.
    QFile extra(destino + QStringLiteral("/apagada.Xml"));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    ASSERT_TRUE(XmlExportar(conexao, raiz.path(), abril, mensagem));
    // Three files written again plus the empty one made above give 4, so the export neither clears
    // the folder nor removes unknown files.
    EXPECT_EQ(filesBelow(destino).size(), 4);

    // The archive carries the same bytes.
    QString zip;
    // The archive sits beside the month folder with ".Zip" added, and each entry, the empty file
    // included, carries the same bytes as on disk.
    ASSERT_TRUE(XmlCompactar(raiz.path(), abril, zip, mensagem)) << mensagem.toStdString();
    EXPECT_EQ(zip, destino + QStringLiteral(".Zip"));
    for (const ZipEntryShown& entry : zipEntries(zip))
        EXPECT_EQ(entry.bytes, readFile(destino + u'/' + entry.name)) << entry.name.toStdString();
}

TEST_F(Exportacao, AMonthWithoutInvoicesFailsWithAMessageAndCreatesNoFolder)
{
    inserir({{1, "01", "15.04.2025", "65", 3, QStringLiteral("sem-xml"), std::nullopt},
        {2, "02", "15.04.2025", "55", 4, QStringLiteral("outra-loja"), QStringLiteral("<x/>")}});
    QString mensagem;
    EXPECT_FALSE(XmlExportar(conexao, raiz.path(), abril, mensagem));
    EXPECT_EQ(mensagem, QStringLiteral("Não há notas com XML da loja 01 em 04/2025."));
    // With nothing to write, not even the top folder is created.
    EXPECT_FALSE(QDir(raiz.path() + QStringLiteral("/Arquivos")).exists());
}

TEST_F(Exportacao, AKeyThatIsNoPlainFileNameIsRefusedAndWritesNothingOutside)
{
    const struct {
        std::optional<QString> chave;
        const char* motivo;
    } cases[] = {
        {QStringLiteral("../../../fora"), "\"..\""},
        {QStringLiteral("a/b"), "\"/\""},
        {QStringLiteral("a\\b"), "\"\\\""},
        {QStringLiteral(".."), "\"..\""},
        {QStringLiteral("nul\x01"), "controle"},
        {QStringLiteral(" 3525"), "espaço"},
        {QStringLiteral("C:x"), "\":\""},
        {std::nullopt, "vazia"},
    };
    int pedido = 1;
    // Each key is tried alone: the rows of the previous case are deleted and the order number
    // rises by one each time.
    for (const auto& c : cases) {
        banco->execute(QStringLiteral("delete from nota01"));
        inserir({{pedido, "01", "10.04.2025", "55", pedido, c.chave, QStringLiteral("<x/>")}});
        ++pedido;
        QString mensagem;
        EXPECT_FALSE(XmlExportar(conexao, raiz.path(), abril, mensagem)) << c.motivo;
        EXPECT_TRUE(mensagem.contains(QStringLiteral("chave de acesso"))) << mensagem.toStdString();
        EXPECT_TRUE(mensagem.contains(QString::fromUtf8(c.motivo))) << mensagem.toStdString();
        // Nothing at all may be written under the root, not even the folder, for any refused key.
        EXPECT_EQ(filesBelow(raiz.path()), QStringList {}) << c.motivo;
    }
}

TEST_F(Exportacao, RowsBeforeARefusedKeyStayAndTheResultIsFalse)
{
    inserir({{1, "01", "01.04.2025", "55", 1, QStringLiteral("boa"), QStringLiteral("<a/>")},
        {2, "01", "02.04.2025", "55", 2, QStringLiteral("../ruim"), QStringLiteral("<b/>")}});
    QString mensagem;
    EXPECT_FALSE(XmlExportar(conexao, raiz.path(), abril, mensagem));
    // The message names the invoice by model, number and order, and the good row written before it
    // stays.
    EXPECT_TRUE(mensagem.contains(QStringLiteral("modelo 55 número 2 (pedido 2)"))) << mensagem.toStdString();
    EXPECT_EQ(filesBelow(raiz.path()),
        QStringList {QStringLiteral("Arquivos/Pelstrom/Matriz/2025-04/Loja01/boa.Xml")});
}

TEST_F(Exportacao, AFolderThatCannotBeCreatedFailsWithTheFolderMessage)
{
    inserir({{1, "01", "01.04.2025", "55", 1, QStringLiteral("boa"), QStringLiteral("<a/>")}});
    // A plain file named Arquivos stands where the folder must be created.
    const QString arquivoNoCaminho = raiz.filePath(QStringLiteral("Arquivos"));
    QFile bloqueio(arquivoNoCaminho);
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();

    QString mensagem;
    EXPECT_FALSE(XmlExportar(conexao, raiz.path(), abril, mensagem));
    EXPECT_EQ(mensagem, kPastaNaoCriada);
    // The failure is also shown once as an error on the screen.
    EXPECT_EQ(tela.host.texts(QStringLiteral("error")).size(), 1);

    QString zip;
    EXPECT_FALSE(XmlCompactar(raiz.path(), abril, zip, mensagem));
    EXPECT_EQ(mensagem, kPastaNaoCriada);
    EXPECT_TRUE(zip.isEmpty());
}

TEST_F(Exportacao, AFullDiskFailsWithTheWriteMessage)
{
    PastaMontada disco(raiz.path(), "64k");
    if (!disco.montada())
        PELSTROM_MISSING("tmpfs cannot be mounted here: " << disco.erro().toStdString());
    QList<Nota> notas;
    // 30 documents of 6011 characters each, about 180 KB, are written to the mount made with
    // "64k"; keys run nota01 to nota30.
    const QString documento = QStringLiteral("<NFe>") + QString(6000, u'x') + QStringLiteral("</NFe>");
    for (int i = 1; i <= 30; ++i)
        notas.append({i, "01", "10.04.2025", "55", i, QStringLiteral("nota%1").arg(i, 2, 10, QLatin1Char('0')), documento});
    inserir(notas);

    QString mensagem;
    EXPECT_FALSE(XmlExportar(conexao, raiz.path(), abril, mensagem));
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Falha ao gravar \""))) << mensagem.toStdString();
}

TEST_F(Exportacao, ADatabaseErrorIsLoggedShownAndEndsInTheSilentAbort)
{
    // Dropping the invoice table makes the export query fail.
    banco->execute(QStringLiteral("drop table nota01"));
    QString mensagem;
    EXPECT_THROW(XmlExportar(conexao, raiz.path(), abril, mensagem), SilentAbort);
    const QStringList erros = tela.host.texts(QStringLiteral("error"));
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].startsWith(QStringLiteral("Não foi possível executar uma query"))) << erros[0].toStdString();
    const QStringList logs = filesBelow(raiz.path() + QStringLiteral("/Log"));
    ASSERT_EQ(logs.size(), 1);
    // The log file keeps the SQL text of the failed query.
    EXPECT_TRUE(QString::fromUtf8(readFile(raiz.path() + QStringLiteral("/Log/") + logs[0]))
                    .contains(QStringLiteral("inner join nota01 n")));
    // The failure comes before any folder is created.
    EXPECT_FALSE(QDir(raiz.path() + QStringLiteral("/Arquivos")).exists());
}
