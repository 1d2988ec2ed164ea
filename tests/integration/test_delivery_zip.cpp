/*
 * Tests for the file helpers of the delivery step. They cover taking a file name from a path,
 * packing a store folder's XML files into a Deflate zip beside it, listing files by pattern, and
 * deleting a file with retries. The Compactacao fixture makes a Loja01 folder under a temporary
 * root and expects the archive as Loja01.Zip next to it. Archives are read back through zipEntries
 * to check names, method and bytes. The failure cases check that a failed pack leaves no new or
 * partial archive and keeps an earlier one.
 */
#include "TestSupport.h"
#include "PastaMontada.h"
#include "ZipInspect.h"
#include "delivery/bibliotecaArquivos.h"
#include "platform/SilentAbort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// A failed ASSERT inside this helper ends only the helper, so the failure is reported but the
// calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesIn(const QString& folder)
{
    // Lists files, folders and hidden entries by name, so a test sees every leftover, including a
    // partial archive.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QStringList entryNames(const QList<ZipEntryShown>& entries)
{
    QStringList names;
    for (const ZipEntryShown& entry : entries)
        names.append(entry.name);
    return names;
}

// Bytes that Deflate cannot shrink: a full small disk stays full.
QByteArray incompressible(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    for (char& b : bytes) {
        // A linear congruential step; only the high byte is kept because the low bits of such a
        // generator repeat with short periods, and different seeds give the two files unrelated
        // content.
        seed = seed * 1664525u + 1013904223u;
        b = char(seed >> 24);
    }
    return bytes;
}
}

TEST(ArquivoFileNameSemPath, TakesThePartAfterTheLastSeparator)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\a\\b\\Loja01.Zip", "Loja01.Zip"},
        {"/home/u/Dorlen/Loja01.Zip", "Loja01.Zip"},
        {"C:Loja01.Zip", "Loja01.Zip"},
        {"Loja01.Zip", "Loja01.Zip"},
        {"pasta/", ""},
        {"", ""},
    };
    // Both separators count, a drive prefix ending in a colon counts as one, and a path ending in
    // a separator has no name.
    for (const auto& c : cases)
        EXPECT_EQ(ArquivoFileNameSemPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

class Compactacao : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The archive name comes from the folder, so Loja01 packs into Loja01.Zip in the root.
        pasta = QDir(raiz.path()).filePath(QStringLiteral("Loja01"));
        ASSERT_TRUE(QDir().mkpath(pasta));
    }
    QString arquivo(const QString& nome) const { return pasta + QDir::separator() + nome; }
    QString zipEsperado() const { return pasta + QStringLiteral(".Zip"); }

    RecordingUiScope tela;
    QTemporaryDir raiz;
    QString pasta;
};

TEST_F(Compactacao, PacksTheXmlFilesOfTheFolderOnlyUnderBareNamesInNameOrder)
{
    // 0002 is written before 0001 and the extensions differ in case: the archive must still hold
    // both, in name order.
    writeFile(arquivo(QStringLiteral("0002.XML")), "<b/>\r\n");
    writeFile(arquivo(QStringLiteral("0001.Xml")), "<a>ação</a>\r\n");
    writeFile(arquivo(QStringLiteral("notas.txt")), "não entra");
    // A folder named like an XML file, holding one, must not be packed, either as an entry or by
    // descending into it.
    ASSERT_TRUE(QDir(pasta).mkdir(QStringLiteral("sub.xml")));
    writeFile(arquivo(QStringLiteral("sub.xml/0003.xml")), "<c/>");

    QString zip, mensagem;
    ASSERT_TRUE(ArquivoPastaCompactar(pasta, zip, mensagem)) << mensagem.toStdString();
    EXPECT_EQ(zip, zipEsperado());
    EXPECT_TRUE(mensagem.isEmpty());
    const QList<ZipEntryShown> entries = zipEntries(zip);
    ASSERT_EQ(entryNames(entries), (QStringList {QStringLiteral("0001.Xml"), QStringLiteral("0002.XML")}));
    for (const ZipEntryShown& entry : entries) {
        EXPECT_EQ(entry.method, 8) << entry.name.toStdString(); // Deflate
        EXPECT_EQ(entry.bytes, readFile(arquivo(entry.name)));
    }
    // The exported files stay where they were.
    EXPECT_EQ(namesIn(pasta).size(), 4);
}

TEST_F(Compactacao, ASecondRunReplacesTheArchiveWithoutDoublingEntries)
{
    writeFile(arquivo(QStringLiteral("0001.Xml")), "<a/>");
    QString zip, mensagem;
    ASSERT_TRUE(ArquivoPastaCompactar(pasta, zip, mensagem));
    writeFile(arquivo(QStringLiteral("0001.Xml")), "<a>nova</a>");
    writeFile(arquivo(QStringLiteral("0002.Xml")), "<b/>");
    // The second run must hold the updated 0001 once, plus the new 0002.
    ASSERT_TRUE(ArquivoPastaCompactar(pasta, zip, mensagem));

    const QList<ZipEntryShown> entries = zipEntries(zip);
    ASSERT_EQ(entryNames(entries), (QStringList {QStringLiteral("0001.Xml"), QStringLiteral("0002.Xml")}));
    EXPECT_EQ(entries[0].bytes, QByteArray("<a>nova</a>"));
}

TEST_F(Compactacao, AFolderWithoutXmlGivesAValidEmptyArchive)
{
    writeFile(arquivo(QStringLiteral("leia.txt")), "x");
    QString zip, mensagem;
    ASSERT_TRUE(ArquivoPastaCompactar(pasta, zip, mensagem));
    // An archive is still made, and it opens with no entries.
    EXPECT_TRUE(zipEntries(zip).isEmpty());
}

TEST_F(Compactacao, AFileThatCannotBeReadLeavesNoArchiveAndKeepsAnEarlierOne)
{
    writeFile(arquivo(QStringLiteral("0001.Xml")), "<a/>");
    const QString zip = zipEsperado();
    // An earlier archive built directly with Zip, whose contents must survive the failed rewrite.
    ASSERT_TRUE(Zip(zip, {arquivo(QStringLiteral("0001.Xml"))}));
    const QByteArray anterior = readFile(zip);

    const QString ausente = arquivo(QStringLiteral("sumiu.Xml"));
    // One vanished file fails the whole archive with an exception.
    EXPECT_THROW(Zip(zip, {arquivo(QStringLiteral("0001.Xml")), ausente}), PelstromError);
    EXPECT_EQ(readFile(zip), anterior);

    const QString novo = QDir(raiz.path()).filePath(QStringLiteral("Loja02.Zip"));
    try {
        Zip(novo, {ausente});
        ADD_FAILURE() << "a missing file was packed";
    } catch (const PelstromError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Não foi possível gerar o arquivo compactado"))) << e.what();
    }
    // No Loja02.Zip appears: a failed first pack leaves nothing behind.
    EXPECT_EQ(namesIn(raiz.path()), (QStringList {QStringLiteral("Loja01"), QStringLiteral("Loja01.Zip")}));
}

TEST_F(Compactacao, AFullDiskFailsWithAMessageAndLeavesNoPartialArchive)
{
    const QString montagem = QDir(raiz.path()).filePath(QStringLiteral("disco"));
    ASSERT_TRUE(QDir().mkpath(montagem));
    // A 256 KB tmpfs: two 100 KB files fit, but their archive, about as large as both since random
    // bytes do not shrink, does not.
    PastaMontada disco(montagem, "256k");
    if (!disco.montada())
        PELSTROM_MISSING("tmpfs cannot be mounted here: " << disco.erro().toStdString());
    const QString loja = montagem + QStringLiteral("/Loja01");
    ASSERT_TRUE(QDir().mkpath(loja));
    // Two files fit; their archive beside them does not.
    writeFile(loja + QStringLiteral("/0001.Xml"), incompressible(100 * 1024, 1));
    writeFile(loja + QStringLiteral("/0002.Xml"), incompressible(100 * 1024, 2));

    QString zip, mensagem;
    EXPECT_FALSE(ArquivoPastaCompactar(loja, zip, mensagem));
    // On failure the archive name comes back empty.
    EXPECT_TRUE(zip.isEmpty());
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Não foi possível gerar o arquivo compactado"))) << mensagem.toStdString();
    // Only the store folder remains in the mount: no partial archive was left.
    EXPECT_EQ(namesIn(montagem), QStringList {QStringLiteral("Loja01")});
}

TEST(ArquivoDir, ListsMatchesIgnoringCaseWithSubfoldersOnlyWhenAsked)
{
    QTemporaryDir raiz;
    const QString base = raiz.path();
    // A hidden file, a file of another type and a folder whose name matches the pattern.
    for (const char* nome : {"b.xml", "A.XML", ".oculto.xml", "c.txt"})
        writeFile(base + u'/' + QString::fromUtf8(nome), "x");
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("d.xml")));
    writeFile(base + QStringLiteral("/d.xml/e.Xml"), "x");

    const struct {
        bool sub;
        QStringList esperado;
    } cases[] = {
        {false, {QStringLiteral(".oculto.xml"), QStringLiteral("A.XML"), QStringLiteral("b.xml")}},
        {true, {QStringLiteral(".oculto.xml"), QStringLiteral("A.XML"), QStringLiteral("b.xml"), QStringLiteral("d.xml/e.Xml")}},
    };
    // Matching ignores case and includes hidden files but never lists the folder d.xml itself;
    // with Sub, the files inside subfolders follow the top-level ones, as the sorted lists show.
    for (const auto& c : cases) {
        QStringList lista;
        EXPECT_TRUE(ArquivoDir(lista, base, QStringLiteral("*.xml"), c.sub));
        QStringList esperado;
        for (const QString& nome : c.esperado)
            esperado.append(base + u'/' + nome);
        EXPECT_EQ(lista, esperado) << "Sub=" << c.sub;
    }
    // A missing folder is not an error: the old list is cleared and the call succeeds.
    QStringList lista {QStringLiteral("velho")};
    EXPECT_TRUE(ArquivoDir(lista, base + QStringLiteral("/nao-existe"), QStringLiteral("*.xml"), false));
    EXPECT_TRUE(lista.isEmpty());
}

TEST(ArquivoApagar, DeletesAndInsistsWithinItsBound)
{
    RecordingUiScope tela;
    QTemporaryDir raiz;
    const QString arquivo = raiz.filePath(QStringLiteral("Loja01.Zip"));
    EXPECT_TRUE(ArquivoApagar(arquivo, true)) << "a missing file counts as deleted";
    writeFile(arquivo, "x");
    EXPECT_TRUE(ArquivoApagar(arquivo, false));
    EXPECT_FALSE(QFile::exists(arquivo));

    // A folder with content in the archive's place: no delete can remove it.
    const QString teimoso = raiz.filePath(QStringLiteral("Loja02.Zip"));
    // A non-empty folder at the archive's path cannot be deleted.
    ASSERT_TRUE(QDir().mkpath(teimoso + QStringLiteral("/dentro")));
    EXPECT_FALSE(ArquivoApagar(teimoso, false));
    EXPECT_EQ(tela.host.busyShowCount, 0) << "one attempt shows nothing";

    // Insisting retries within the bound of 25, showing the busy window with this message while it
    // tries.
    EXPECT_FALSE(ArquivoApagar(teimoso, true, 25));
    EXPECT_GT(tela.host.busyShowCount, 0);
    EXPECT_EQ(tela.host.busyMessage,
        QStringLiteral("Dificuldade \"moderada\" em apagar o arquivo \r\n'") + teimoso + u'\'');
    EXPECT_FALSE(tela.host.busyVisible) << "the busy window goes when it gives up";
}
