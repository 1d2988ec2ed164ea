/*
 * Unit tests for the text-file writers, the folder creator and the optional file signature, each
 * run against a fresh temporary folder with a screen that records every message shown. The fixture
 * plants a regular file so that any path below it cannot be created, which gives a write failure
 * without special permissions. Tests check the exact bytes on disk, the messages recorded by kind,
 * and whether a termination request was raised, which depends on a flag passed to the function
 * under test. Tests needing a full or read-only disk mount a small tmpfs and skip when that is not
 * possible, and the signature tests run the openssl command to make keys and verify results.
 */
#include "lib/bibliotecaArquivoTexto.h"
#include "lib/bibliotecaDisco.h"
#include "platform/AppFolder.h"
#include "platform/SilentAbort.h"
#include "TestSupport.h"
#include "TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
// A temporary folder, a recording screen, and a path that can never be written
// (below a regular file), which fails even for root.
class Arquivos : public ::testing::Test {
protected:
    // The termination request is shared state, so it is cleared here so that
    // terminationRequested() only reflects this test; the plain file written here is the parent
    // that makes every unwritable() path fail.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeRaw(path(QStringLiteral("arquivo_comum")), "x"));
        clearTerminationRequest();
    }
    // Both the termination flag and the external-open hook are global, and a hook lambda capturing
    // one test's local list must not survive into the next test.
    void TearDown() override
    {
        clearTerminationRequest();
        vAbrirArquivoExterno = nullptr;
    }

    QString path(const QString& name) const { return dir.path() + QDir::separator() + name; }
    // For example, unwritable("x.txt") gives the temp folder, then arquivo_comum/x.txt, whose
    // parent is a file rather than a folder.
    QString unwritable(const QString& name) const { return path(QStringLiteral("arquivo_comum/") + name); }

    // Writes straight through QFile, bypassing the code under test; true only when the file opened
    // and every byte was written.
    static bool writeRaw(const QString& name, const QByteArray& bytes)
    {
        QFile f(name);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // A file that cannot be opened reads as the marker <missing>, so an absent file fails a
    // comparison visibly instead of matching an empty expectation.
    static QByteArray readRaw(const QString& name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    RecordingUiScope screen;
};

bool isDir(const QString& p)
{
    return QFileInfo(p).isDir();
}
}

TEST_F(Arquivos, GravaArquivoEndsTheTextWithOneLineBreak)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // Text already ending in CRLF gets nothing more, but a lone LF does not count, so "abc\n"
    // still gets CRLF after it; empty text becomes just CRLF, and non-ASCII text is stored as
    // UTF-8.
    const Case cases[] = {
        {QStringLiteral("abc"), "abc\r\n"},
        {QStringLiteral("abc\r\n"), "abc\r\n"},
        {QString(), "\r\n"},
        {QStringLiteral("abc\n"), "abc\n\r\n"},
        {QStringLiteral("ação"), "a\xc3\xa7\xc3\xa3o\r\n"},
    };
    const QString name = path(QStringLiteral("nota.Xml"));
    // The old content is longer than every case, so any leftover bytes would show that the file
    // was overwritten in place rather than truncated.
    ASSERT_TRUE(writeRaw(name, "previous content, longer than any case"));
    for (const Case& c : cases) {
        EXPECT_TRUE(GravaArquivo(name, c.text, false));
        EXPECT_EQ(readRaw(name), c.bytes) << c.text.toStdString();
    }
    // With the third argument false, a successful write shows no message at all.
    EXPECT_TRUE(screen.host.shown.isEmpty());
}

TEST_F(Arquivos, GravaArquivoTextoReplacesTheContentExactly)
{
    const QString name = path(QStringLiteral("2025-05-26_143005_SQL.LOG"));
    ASSERT_TRUE(writeRaw(name, "select * from a very long previous statement"));
    // Unlike GravaArquivo, the text is stored exactly as given, with no line break added.
    EXPECT_TRUE(GravaArquivoTexto(name, QStringLiteral("select 1"), true));
    EXPECT_EQ(readRaw(name), QByteArray("select 1"));
    EXPECT_TRUE(screen.host.shown.isEmpty());
    EXPECT_FALSE(terminationRequested());
}

TEST_F(Arquivos, GravaArquivoTextoNovoNeverReplacesAFile)
{
    const QString name = path(QStringLiteral("2025-05-26_143005_SQL.LOG"));
    const QString texts[] = {QStringLiteral("select 1"), QStringLiteral("select 2"), QStringLiteral("select 3")};
    // The function returns the name it actually wrote: the requested one if free, otherwise the
    // next free numeric suffix placed before the extension, here _2 and then _3.
    const QString expectedNames[] = {name, path(QStringLiteral("2025-05-26_143005_SQL_2.LOG")),
        path(QStringLiteral("2025-05-26_143005_SQL_3.LOG"))};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GravaArquivoTextoNovo(name, texts[i], true), expectedNames[i]);
        EXPECT_EQ(readRaw(expectedNames[i]), texts[i].toUtf8());
    }
    EXPECT_EQ(readRaw(name), QByteArray("select 1")) << "the first log is kept";
    // Without an extension the suffix is appended at the end of the name, giving sem_extensao_2 on
    // the second call.
    EXPECT_EQ(GravaArquivoTextoNovo(path(QStringLiteral("sem_extensao")), QStringLiteral("a"), true),
        path(QStringLiteral("sem_extensao")));
    EXPECT_EQ(GravaArquivoTextoNovo(path(QStringLiteral("sem_extensao")), QStringLiteral("b"), true),
        path(QStringLiteral("sem_extensao_2")));
    EXPECT_TRUE(screen.host.shown.isEmpty());
    EXPECT_FALSE(terminationRequested());
}

TEST_F(Arquivos, GravaArquivoTextoNovoNeverFollowsAPlantedLink)
{
    struct Case {
        const char* name;
        bool targetExists;
    };
    const Case cases[] = {{"link to an existing file", true}, {"dangling link", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(QStringLiteral("alvo_") + QString::number(c.targetExists));
        if (c.targetExists) {
            ASSERT_TRUE(writeRaw(target, "precious"));
        }
        const QString name = path(QStringLiteral("link_") + QString::number(c.targetExists) + QStringLiteral(".LOG"));
        ASSERT_TRUE(QFile::link(target, name));
        // A symbolic link at the requested name counts as taken whether or not its target exists,
        // so the write goes to the _2 name and nothing is written through the link: an existing
        // target keeps its content and a dangling one stays absent.
        const QString written = GravaArquivoTextoNovo(name, QStringLiteral("select 1"), true);
        EXPECT_EQ(written, path(QStringLiteral("link_") + QString::number(c.targetExists) + QStringLiteral("_2.LOG")));
        EXPECT_EQ(readRaw(written), QByteArray("select 1"));
        EXPECT_EQ(readRaw(target), c.targetExists ? QByteArray("precious") : QByteArray("<missing>"));
    }
    EXPECT_TRUE(screen.host.shown.isEmpty());
}

TEST_F(Arquivos, GravaArquivoTextoNovoRemovesAPartlyWrittenFile)
{
    TmpfsMount disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    ASSERT_TRUE(fillFileSystem(disk.path(), 4096));
    const QString name = disk.path() + QStringLiteral("/2025-05-26_143005_SQL.LOG");
    // The statement is 3 * 4096 x characters plus the surrounding words, larger than the 4096
    // passed to fillFileSystem, so the write runs out of space part way through.
    const QString longStatement = QStringLiteral("select ") + QString(3 * 4096, u'x') + QStringLiteral(" from Param01");

    // On failure an empty name comes back, the partial file is deleted, termination is requested
    // because the third argument is true, and exactly one error is shown, ending with the system's
    // reason.
    EXPECT_EQ(GravaArquivoTextoNovo(name, longStatement, true), QString());
    EXPECT_FALSE(QFileInfo::exists(name)) << "no partial log stays behind";
    EXPECT_TRUE(terminationRequested());
    const QStringList errors = screen.host.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("Falha ao gravar \"") + name + QStringLiteral("\".\r\n\r\nNo space left on device"));

    // What fits is still written.
    EXPECT_EQ(GravaArquivoTextoNovo(name, QStringLiteral("select 1"), true), name);
    // The failed attempt left no file behind, so the same name is free again and no _2 suffix is
    // used.
    EXPECT_EQ(readRaw(name), QByteArray("select 1"));
}

TEST_F(Arquivos, GravaArquivoAddlinhaAppendsOrCreates)
{
    const QString name = path(QStringLiteral("linhas.txt"));
    // A missing file is created by the first call; the third argument puts CRLF after the appended
    // text, so "um", then "dois" with true, then "três" with false gives umdois, CRLF, três.
    EXPECT_TRUE(GravaArquivo_Addlinha(name, QStringLiteral("um"), false));
    EXPECT_EQ(readRaw(name), QByteArray("um"));
    EXPECT_TRUE(GravaArquivo_Addlinha(name, QStringLiteral("dois"), true));
    EXPECT_TRUE(GravaArquivo_Addlinha(name, QStringLiteral("três"), false));
    EXPECT_EQ(readRaw(name), QByteArray("umdois\r\ntr\xc3\xaas"));
}

TEST_F(Arquivos, WriteFailuresAreReported)
{
    const QString name = unwritable(QStringLiteral("x.txt"));
    const QString failure = QStringLiteral("Falha ao gravar \"") + name + QStringLiteral("\".\r\n\r\n");

    // GravaArquivoTexto reports failure by returning false and shows an error either way; only the
    // call with the third argument true also requests termination.
    EXPECT_FALSE(GravaArquivoTexto(name, QStringLiteral("select 1"), false));
    EXPECT_FALSE(terminationRequested());
    EXPECT_FALSE(GravaArquivoTexto(name, QStringLiteral("select 1"), true));
    EXPECT_TRUE(terminationRequested());
    const QStringList errors = screen.host.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(failure)) << errors[0].toStdString();
    // The fixed message is followed by the operating system's reason, so the text must be longer
    // than the prefix.
    EXPECT_GT(errors[0].size(), failure.size()) << "the system's reason follows";

    screen.host.shown.clear();
    // GravaArquivo throws instead of returning false; with the third argument false it throws
    // without showing anything.
    EXPECT_THROW(GravaArquivo(name, QStringLiteral("abc"), false), PelstromError);
    EXPECT_TRUE(screen.host.shown.isEmpty());
    try {
        GravaArquivo(name, QStringLiteral("abc"), true);
        ADD_FAILURE() << "no error raised";
    } catch (const PelstromError& e) {
        EXPECT_TRUE(e.text().startsWith(failure));
    }
    // With the third argument true the exception carries the detailed failure text, and a separate
    // short error naming the file is shown on screen.
    EXPECT_EQ(screen.host.texts(QStringLiteral("error")),
        QStringList{QStringLiteral("Aquivo \r\n'") + name + QStringLiteral("'\r\n não foi gravado!")});
    // GravaArquivo_Addlinha also throws on the same unwritable path.
    EXPECT_THROW(GravaArquivo_Addlinha(name, QStringLiteral("abc"), true), PelstromError);
}

TEST_F(Arquivos, GravaArquivoMessages)
{
    const QString name = path(QStringLiteral("d'Ávila.txt"));
    QStringList opened;
    vAbrirArquivoExterno = [&opened](const QString& file) { opened.append(file); };

    EXPECT_TRUE(GravaArquivo(name, QStringLiteral("x"), true));
    // In the information message every single quote in the name is doubled, as the name with an
    // apostrophe shows.
    EXPECT_EQ(screen.host.texts(QStringLiteral("information")),
        QStringList{QStringLiteral("Aquivo \r\n'") + QString(name).replace(QStringLiteral("'"), QStringLiteral("''"))
            + QStringLiteral("'\r\n foi gravado!")});

    const QString question = QStringLiteral("O arquivo \r\n\"") + name
        + QStringLiteral("\"\r\n foi criado com sucesso!\r\nDeseja Abri-lo no bloco de notas?");
    // These extra arguments make the writer ask whether to open the file; the recorded answers are
    // no, then yes, so only the second call passes the name to the vAbrirArquivoExterno hook.
    screen.host.confirmAnswers = {false, true};
    EXPECT_TRUE(GravaArquivo(name, QStringLiteral("x"), true, true, false, false));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(GravaArquivo(name, QStringLiteral("x"), true, true, false, false));
    EXPECT_EQ(opened, QStringList{name});
    const QStringList questions = screen.host.texts(QStringLiteral("confirm"));
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0], question);
    EXPECT_FALSE(screen.host.shown.last().defaultNo) << "Sim is the default button";
}

TEST_F(Arquivos, DiretorioCriarCreatesEveryLevel)
{
    const QString sep = QDir::separator();
    const QString log = path(QStringLiteral("Dorlen")) + sep + QStringLiteral("Log") + sep + QStringLiteral("2025-05");
    // The second argument asks for every missing level to be created; as the failure tests show,
    // the third decides whether a failure also requests termination, and the fourth sets repeated
    // attempts, with 0 still making one.
    EXPECT_TRUE(DiretorioCriar(log, true, true, 5));
    EXPECT_TRUE(isDir(log));
    // Calling again on a folder that already exists still answers true.
    EXPECT_TRUE(DiretorioCriar(log, true, true, 5)) << "existing folders are fine";
    const QString withTrailing = path(QStringLiteral("Arquivos")) + sep + QStringLiteral("Pelstrom") + sep;
    // A trailing separator is accepted and the folder is created without it being treated as an
    // extra empty level.
    EXPECT_TRUE(DiretorioCriar(withTrailing, true, false, 5));
    EXPECT_TRUE(isDir(withTrailing));
    EXPECT_TRUE(screen.host.shown.isEmpty());
    EXPECT_FALSE(terminationRequested());
}

TEST_F(Arquivos, DiretorioCriarWithoutSubFoldersCreatesOnlyTheLastLevel)
{
    const QString sep = QDir::separator();
    EXPECT_TRUE(DiretorioCriar(path(QStringLiteral("xml")) + sep, false, false, 0));
    EXPECT_TRUE(isDir(path(QStringLiteral("xml"))));

    const QString parent = path(QStringLiteral("pai"));
    const QString child = parent + sep + QStringLiteral("filho");
    // Without creating sub-folders the parent is not made, so the single mkdir fails; the error
    // appears once after the last attempt and, with the third argument false, no termination is
    // requested.
    EXPECT_FALSE(DiretorioCriar(child, false, false, 2));
    EXPECT_FALSE(QFileInfo::exists(parent));
    const QStringList errors = screen.host.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1) << "shown once, after the last attempt";
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Não foi possível criar a pasta \"") + child + QStringLiteral("\".")));
    EXPECT_FALSE(terminationRequested());
}

TEST_F(Arquivos, DiretorioCriarOnAnImpossiblePathAnswersFalse)
{
    const QString target = unwritable(QStringLiteral("sub"));
    // With the third argument true, the failure below a regular file also requests termination,
    // and the error names the requested path.
    EXPECT_FALSE(DiretorioCriar(target, true, true, 1));
    EXPECT_TRUE(terminationRequested());
    ASSERT_EQ(screen.host.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(screen.host.texts(QStringLiteral("error"))[0].contains(target));
}

TEST_F(Arquivos, DiretorioCriarTellsTheFirstReasonNotTheMissingLevelsBelow)
{
    TmpfsMount readOnly(64 * 1024, TmpfsMount::Access::ReadOnly);
    if (!readOnly.mounted())
        GTEST_SKIP() << readOnly.why().toStdString();
    const QString target = readOnly.path() + QStringLiteral("/Log/2025-05/dia");
    EXPECT_FALSE(DiretorioCriar(target, true, false, 0));
    // Each missing level fails on the read-only mount, but the message names the full target with
    // the reason from the first level that failed, not a not-found reason from deeper levels.
    EXPECT_EQ(screen.host.texts(QStringLiteral("error")),
        QStringList{QStringLiteral("Não foi possível criar a pasta \"") + target + QStringLiteral("\".\r\nRead-only file system")});
}

TEST_F(Arquivos, DiretorioCriarFollowsRelativePaths)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const bool created = DiretorioCriar(QStringLiteral("rel/a/b"), true, false, 0);
    // The working directory is restored before any assertion, so a failing check cannot leave
    // later tests in the temp folder.
    QDir::setCurrent(before);
    EXPECT_TRUE(created);
    EXPECT_TRUE(isDir(path(QStringLiteral("rel/a/b"))));
}

namespace {
// Runs openssl in the given folder with stdout and stderr merged; returns its exit code, or -1
// when it cannot start, does not finish within 60 seconds, or does not exit normally.
int runOpenssl(const QStringList& args, const QString& folder)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), args);
    if (!openssl.waitForFinished(60000))
        return -1;
    return openssl.exitStatus() == QProcess::NormalExit ? openssl.exitCode() : -1;
}

// Splits the signed file into the content as written and the signature bytes.
bool splitSigned(const QByteArray& signedBytes, QByteArray& content, QByteArray& signature)
{
    // The signed file is the content, CRLF, the letters EAD, then the signature in hex;
    // lastIndexOf picks the final marker, so an EAD inside the content is not taken for it.
    const qsizetype start = signedBytes.lastIndexOf("\r\nEAD");
    if (start < 0)
        return false;
    // The content keeps its own closing CRLF, and the hex starts 5 bytes after the match, past
    // CRLF and EAD; for "abc\r\nEAD0a1b", start is 3, content is "abc\r\n" and the signature is
    // the two bytes 0a 1b.
    content = signedBytes.left(start + 2);
    signature = QByteArray::fromHex(signedBytes.mid(start + 5));
    return true;
}
}

TEST_F(Arquivos, SignatureIsAcceptedByOpenssl)
{
    struct KeyCase {
        const char* name;
        QStringList extra;
        int bits;
    };
    // A PKCS#8 key, a traditional-format key and a 2048-bit key must all produce a signature that
    // openssl accepts as MD5 over the content.
    const KeyCase keys[] = {
        {"pkcs8 1024", {}, 1024},
        {"traditional 1024", {QStringLiteral("-traditional")}, 1024},
        {"2048 bits is not cut", {}, 2048},
    };
    // The writer looks for its key in OpenSSL/chave.pem below the app folder, as the missing-key
    // message in the next test shows, so pointing the app folder at the temp directory lets each
    // case supply its own key.
    setAppFolder(dir.path());
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.name);
        const QString folder = dir.path() + QStringLiteral("/OpenSSL");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(runOpenssl(QStringList{QStringLiteral("genrsa"), QStringLiteral("-out"), QStringLiteral("chave.pem")}
                                 + k.extra + QStringList{QString::number(k.bits)},
                      folder),
            0);
        ASSERT_EQ(runOpenssl({QStringLiteral("rsa"), QStringLiteral("-in"), QStringLiteral("chave.pem"),
                                 QStringLiteral("-pubout"), QStringLiteral("-out"), QStringLiteral("pub.pem")},
                      folder),
            0);

        const QString name = path(QStringLiteral("relatorio.txt"));
        // The fifth argument requests the signature.
        EXPECT_TRUE(GravaArquivo(name, QStringLiteral("linha 1\r\nlinha ç"), false, false, true, true));
        const QByteArray signedBytes = readRaw(name);
        QByteArray content, signature;
        ASSERT_TRUE(splitSigned(signedBytes, content, signature)) << signedBytes.constData();
        EXPECT_EQ(content, QByteArray("linha 1\r\nlinha \xc3\xa7\r\n"));
        // An RSA signature is as long as the key modulus, so 2048 / 8 = 256 bytes shows that a
        // larger key's signature is not cut short.
        EXPECT_EQ(signature.size(), k.bits / 8);
        EXPECT_FALSE(signedBytes.endsWith("\n")) << "no line break after the signature";
        // Skipping the 3 marker letters leaves only the hex, which must be lowercase.
        EXPECT_EQ(signedBytes.mid(content.size() + 3), signedBytes.mid(content.size() + 3).toLower());

        ASSERT_TRUE(writeRaw(path(QStringLiteral("conteudo.bin")), content));
        ASSERT_TRUE(writeRaw(path(QStringLiteral("sig.bin")), signature));
        const QStringList verify{QStringLiteral("dgst"), QStringLiteral("-md5"), QStringLiteral("-verify"),
            QStringLiteral("pub.pem"), QStringLiteral("-signature"), path(QStringLiteral("sig.bin")),
            path(QStringLiteral("conteudo.bin"))};
        EXPECT_EQ(runOpenssl(verify, folder), 0);
        ASSERT_TRUE(writeRaw(path(QStringLiteral("conteudo.bin")), content + "x"));
        // Appending one byte to the content must make verification fail, showing the check can
        // actually reject.
        EXPECT_NE(runOpenssl(verify, folder), 0) << "the check itself must be able to fail";
    }
    EXPECT_TRUE(screen.host.shown.isEmpty());
}

TEST_F(Arquivos, SignatureWithoutUsableKeyLeavesTheFileUnsigned)
{
    setAppFolder(dir.path());
    const QString keyFolder = dir.path() + QDir::separator() + QStringLiteral("OpenSSL");
    const QString key = keyFolder + QDir::separator() + QStringLiteral("chave.pem");
    ASSERT_TRUE(QDir().mkpath(keyFolder));
    const QString name = path(QStringLiteral("relatorio.txt"));

    // Without a key the file is still written, unsigned, but the call answers false and shows two
    // errors: the missing key, then the file-not-written message, because the third argument is
    // true.
    EXPECT_FALSE(GravaArquivo(name, QStringLiteral("abc"), true, false, true, false));
    EXPECT_EQ(readRaw(name), QByteArray("abc\r\n"));
    EXPECT_EQ(screen.host.texts(QStringLiteral("error")),
        (QStringList{QStringLiteral("O regitro \"") + key
                + QStringLiteral("\" não foi localizado,\r\nentre em contato com a equipe desenvolvedora!"),
            QStringLiteral("Aquivo \r\n'") + name + QStringLiteral("'\r\n não foi gravado!")}));

    // A protected key must fail at once, not wait for a pass phrase.
    screen.host.shown.clear();
    ASSERT_EQ(runOpenssl({QStringLiteral("genrsa"), QStringLiteral("-aes128"), QStringLiteral("-passout"),
                             QStringLiteral("pass:segredo"), QStringLiteral("-out"), QStringLiteral("chave.pem"),
                             QStringLiteral("1024")},
                  keyFolder),
        0);
    // The third argument is false here, so only the signing error is shown, not the
    // file-not-written message; the content stays unsigned.
    EXPECT_FALSE(GravaArquivo(name, QStringLiteral("abc"), false, false, true, false));
    EXPECT_EQ(readRaw(name), QByteArray("abc\r\n"));
    ASSERT_EQ(screen.host.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(screen.host.texts(QStringLiteral("error"))[0].startsWith(
        QStringLiteral("Não foi possível assinar \"") + name + QStringLiteral("\".")));
}
