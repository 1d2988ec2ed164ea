/*
 * Tests how the program's settings are read from an INI file in the program folder. IniFile::parse
 * turns raw bytes into sections and keys. Settings::parse maps them onto typed fields with
 * defaults and bounds. Settings::load adds file checks and gathers every trouble into one problem
 * text instead of failing. The SettingsTest fixture points the program folder at a temporary
 * folder, so the global settings read through useProgramSettings and reloadSettings come from
 * there; afterwards it puts the previous folder back and reloads.
 */
#include "platform/AppFolder.h"
#include "platform/IniFile.h"
#include "platform/Settings.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {
// A program folder of its own, given back to the previous one afterwards.
class SettingsTest : public ::testing::Test {
protected:
    // Without a valid temporary folder every test here would be meaningless, so the test stops.
    // The previous folder is saved before it is replaced.
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        previousFolder = appFolder();
        setAppFolder(program.path());
    }
    // Reloading after the folder is restored drops the settings read from the temporary file, so
    // later tests do not see them through settings().
    void TearDown() override
    {
        setAppFolder(previousFolder);
        reloadSettings();
    }
    // Path of the settings file inside the temporary program folder. The tests also use it to
    // build the expected messages.
    QString iniPath() const { return program.filePath(QStringLiteral("Pelstrom.ini")); }

    QTemporaryDir program;
    QString previousFolder;
};
}

// A missing file still yields usable defaults. Both secret fields stay empty, and problem holds
// exactly the not-found message.
TEST_F(SettingsTest, MissingFileGivesDefaultsNoSecretsAndAProblem)
{
    const Settings s = Settings::load(iniPath());
    EXPECT_EQ(s.admUsuario, QStringLiteral("SYSDBA"));
    // Only the port at the end of the default server is fixed by this test.
    EXPECT_TRUE(s.admServidor.endsWith(QStringLiteral("/11029")));
    EXPECT_EQ(s.admBanco, QStringLiteral("/opt/firebird/data/quensdaleNovo/ADM.FDB"));
    EXPECT_EQ(s.firebirdCharset, QStringLiteral("UTF8"));
    EXPECT_EQ(s.firebirdTempoLimite, 600);
    EXPECT_EQ(s.execucaoParalelo, 1);
    EXPECT_TRUE(s.admSenha.isEmpty());
    EXPECT_TRUE(s.lojaSufixoSenha.isEmpty());
    EXPECT_EQ(s.problem, QStringLiteral("O arquivo de configurações \"") + iniPath() + QStringLiteral("\" não foi encontrado."));
}

// Values written into the program folder reach the global settings(). An empty settingsProblem()
// means the file was read without complaint.
TEST_F(SettingsTest, ReadFromTheProgramFolder)
{
    useProgramSettings(program.path(), "[Adm]\nServidor=127.0.0.1/3050\nSenha=QuR#5830Mx\n[Loja]\nSufixoSenha=abc\n[Pastas]\nRaiz=/tmp/x\n");
    EXPECT_EQ(settings().admServidor, QStringLiteral("127.0.0.1/3050"));
    EXPECT_EQ(settings().admSenha, QStringLiteral("QuR#5830Mx"));
    EXPECT_EQ(settings().lojaSufixoSenha, QStringLiteral("abc"));
    EXPECT_EQ(settings().pastaRaiz, QStringLiteral("/tmp/x"));
    EXPECT_EQ(settingsProblem(), QString());
}

// Each case is parsed twice. IniFile::value returns the given fallback when the key is absent,
// while Settings::parse turns an absent key into an empty string; both paths must agree on every
// value that is present.
TEST(IniFile, ValuesAreReadLiterallyToTheEndOfTheLine)
{
    struct Case {
        const char* name;
        QByteArray ini;
        QString expected; // [Adm] Senha; "<missing>" when absent
    };
    // Taken together, the cases set these rules. Values run to the end of the line, with no inline
    // comments. One pair of matching enclosing quotes is stripped. Blanks around keys, values and
    // section names are trimmed. Lines starting with ; or # after blanks are comments. Sections
    // and keys match in any case, and the first of a repeated key wins. Text is UTF-8, with or
    // without a byte order mark, or otherwise windows-1252.
    const Case cases[] = {
        {"semicolon and comma", "[Adm]\nSenha=ab;cd,ef\n", QStringLiteral("ab;cd,ef")},
        {"hash and equals", "[Adm]\nSenha=a#b=c\n", QStringLiteral("a#b=c")},
        {"enclosing double quotes dropped", "[Adm]\nSenha=\"x;y\"\n", QStringLiteral("x;y")},
        {"enclosing single quotes dropped", "[Adm]\nSenha='x y'\n", QStringLiteral("x y")},
        {"quotes inside kept", "[Adm]\nSenha=a\"b\"\n", QStringLiteral("a\"b\"")},
        {"unmatched quotes kept", "[Adm]\nSenha=\"x'\n", QStringLiteral("\"x'")},
        {"a lone quote kept", "[Adm]\nSenha=\"\n", QStringLiteral("\"")},
        {"blanks around key and value", "[Adm]\n  Senha \t=  x y \t\n", QStringLiteral("x y")},
        {"CRLF lines", "[Adm]\r\nSenha=abc\r\nUsuario=u\r\n", QStringLiteral("abc")},
        {"no final line break", "[Adm]\nSenha=abc", QStringLiteral("abc")},
        {"any letter case", "[adm]\nSENHA=abc\n", QStringLiteral("abc")},
        {"blanks in the section line", "[ Adm ]\nSenha=abc\n", QStringLiteral("abc")},
        {"first of a repeated key", "[Adm]\nSenha=um\nSenha=dois\n", QStringLiteral("um")},
        {"empty value is a value", "[Adm]\nSenha=\n", QString()},
        {"comment line", "[Adm]\n;Senha=abc\n", QStringLiteral("<missing>")},
        {"indented comment line", "[Adm]\n  # Senha=abc\n", QStringLiteral("<missing>")},
        {"other section", "[Loja]\nSenha=abc\n", QStringLiteral("<missing>")},
        {"before any section", "Senha=abc\n[Adm]\n", QStringLiteral("<missing>")},
        {"line without equals", "[Adm]\nSenha\n", QStringLiteral("<missing>")},
        {"UTF-8", "[Adm]\nSenha=a\xc3\xa7\xc3\xa3o\xe2\x82\xac\n", QStringLiteral("ação€")},
        {"UTF-8 with byte order mark", "\xef\xbb\xbf[Adm]\nSenha=abc\n", QStringLiteral("abc")},
        {"windows-1252", "[Adm]\nSenha=a\xe7\xe3o\x80\n", QStringLiteral("ação€")},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case name.
        SCOPED_TRACE(c.name);
        const IniFile ini = IniFile::parse(c.ini);
        EXPECT_EQ(ini.value(QStringLiteral("Adm"), QStringLiteral("Senha"), QStringLiteral("<missing>")), c.expected);
        // The sentinel for an absent key maps to the empty string that Settings keeps.
        EXPECT_EQ(Settings::parse(c.ini).admSenha, c.expected == QStringLiteral("<missing>") ? QString() : c.expected);
    }
}

// A Raiz that is empty or only blanks falls back to a folder under the home folder. A relative
// Raiz is resolved against the program folder and normalised: ./ and .. are removed and the
// trailing slash is dropped. An absolute Raiz is kept as written.
TEST_F(SettingsTest, RootFolderEmptyMeansDefaultAndRelativeIsBelowTheProgram)
{
    struct Case {
        QByteArray ini;
        QString expected;
    };
    const Case cases[] = {
        {"", QDir::homePath() + QStringLiteral("/Dorlen")},
        {"[Pastas]\nRaiz=\n", QDir::homePath() + QStringLiteral("/Dorlen")},
        {"[Pastas]\nRaiz=  \n", QDir::homePath() + QStringLiteral("/Dorlen")},
        {"[Pastas]\nRaiz=dados/Dorlen\n", program.path() + QStringLiteral("/dados/Dorlen")},
        {"[Pastas]\nRaiz=./x/../Dorlen/\n", program.path() + QStringLiteral("/Dorlen")},
        {"[Pastas]\nRaiz=/srv/Dorlen\n", QStringLiteral("/srv/Dorlen")},
    };
    const QString before = QDir::currentPath();
    // The current folder is moved away, so a relative root resolved against it instead of the
    // program folder would give a different path. It is restored after the cases.
    ASSERT_TRUE(QDir::setCurrent(QDir::tempPath())) << "the current folder must not matter";
    for (const Case& c : cases)
        EXPECT_EQ(Settings::parse(c.ini).pastaRaiz, c.expected) << c.ini.toStdString();
    QDir::setCurrent(before);
}

// Numbers out of range are clamped without a problem: the time limit to 1..86400 and Paralelo to
// 1..16. For example, 0 becomes 1 and 100 becomes 16, and a value too big even for int still
// clamps to 86400. Only text that is not a whole integer, such as dez, 10s or 2.5, is a problem,
// and then the default stays.
TEST(Settings, TimeLimitAndParallelStayWithinBounds)
{
    struct Case {
        QByteArray ini;
        int tempoLimite, paralelo;
        bool problem;
    };
    const Case cases[] = {
        {"", 600, 1, false},
        {"[Firebird]\nTempoLimite=120\n[Execucao]\nParalelo=4\n", 120, 4, false},
        {"[Firebird]\nTempoLimite= 45 \n[Execucao]\nParalelo=1\n", 45, 1, false},
        {"[Firebird]\nTempoLimite=0\n[Execucao]\nParalelo=0\n", 1, 1, false},
        {"[Firebird]\nTempoLimite=-5\n[Execucao]\nParalelo=-2\n", 1, 1, false},
        {"[Firebird]\nTempoLimite=99999999999999\n[Execucao]\nParalelo=100\n", 86400, 16, false},
        {"[Firebird]\nTempoLimite=dez\n", 600, 1, true},
        {"[Firebird]\nTempoLimite=10s\n", 600, 1, true},
        {"[Execucao]\nParalelo=2.5\n", 600, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini.toStdString());
        const Settings s = Settings::parse(c.ini);
        EXPECT_EQ(s.firebirdTempoLimite, c.tempoLimite);
        EXPECT_EQ(s.execucaoParalelo, c.paralelo);
        EXPECT_EQ(!s.problem.isEmpty(), c.problem) << s.problem.toStdString();
    }
    // The message names the section, then key=value as written, then the complaint.
    EXPECT_EQ(Settings::parse("[Firebird]\nTempoLimite=dez\n").problem,
        QStringLiteral("[Firebird] TempoLimite=dez não é um número inteiro."));
}

// Paths that exist but are not regular files, and a path whose parent is a plain file, are
// reported instead of read. Opening a FIFO for reading would wait for a writer, so it must be
// rejected before any read.
TEST_F(SettingsTest, AFileThatCannotBeUsedIsAProblemAndNothingBlocks)
{
    const QString fifo = program.filePath(QStringLiteral("fifo.ini"));
    // Creates a named pipe that only the test's user may use.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A folder whose name looks like an INI file.
    const QString folder = program.filePath(QStringLiteral("pasta.ini"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // An empty regular file, later used as if it were a folder.
    const QString plain = program.filePath(QStringLiteral("comum"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QString path;
        QString problem;
    };
    const Case cases[] = {
        {fifo, QStringLiteral("\"") + fifo + QStringLiteral("\" não é um arquivo comum de configurações.")},
        {folder, QStringLiteral("\"") + folder + QStringLiteral("\" não é um arquivo comum de configurações.")},
        {plain + QStringLiteral("/Pelstrom.ini"), QStringLiteral("O arquivo de configurações \"") + plain
                + QStringLiteral("/Pelstrom.ini\" não pôde ser lido: Not a directory.")},
    };
    for (const Case& c : cases) {
        const Settings s = Settings::load(c.path);
        EXPECT_EQ(s.problem, c.problem);
        // Every failure still leaves the defaults in place.
        EXPECT_EQ(s.admUsuario, QStringLiteral("SYSDBA")) << "defaults stay usable";
    }
    // Invalid values are gathered under one heading line, and each follows a CRLF on its own line.
    useProgramSettings(program.path(), "[Adm]\nSenha=x\n[Firebird]\nTempoLimite=x\n");
    EXPECT_EQ(settingsProblem(), QStringLiteral("O arquivo de configurações \"") + iniPath()
            + QStringLiteral("\" tem valores inválidos:\r\n[Firebird] TempoLimite=x não é um número inteiro."));
}

// After loading, the admin login is checked. A missing Senha, or a Usuario that is present but
// empty or blank, adds the missing-login message; an absent Usuario alone is fine because it
// defaults. When both kinds of problem occur, the invalid-values text comes first, followed by a
// CRLF and the login message.
TEST_F(SettingsTest, AMissingAdminLoginIsAProblemOfTheStart)
{
    const QString semLogin = QStringLiteral("O login do banco de administração ([Adm] Usuario e Senha) não foi "
                                            "informado em \"") + iniPath() + QStringLiteral("\".");
    struct Case {
        const char* ini;
        QString problem;
    };
    const Case cases[] = {
        {"[Adm]\nSenha=x\n", {}},
        {"[Adm]\nUsuario=ADM\nSenha=x\n", {}},
        {"[Adm]\nUsuario=ADM\n", semLogin},
        {"[Adm]\nUsuario=\nSenha=x\n", semLogin},
        {"[Adm]\nUsuario=  \nSenha=x\n", semLogin},
        {"[Adm]\n[Firebird]\nTempoLimite=x\n",
            QStringLiteral("O arquivo de configurações \"") + iniPath()
                + QStringLiteral("\" tem valores inválidos:\r\n[Firebird] TempoLimite=x não é um número inteiro.\r\n")
                + semLogin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        useProgramSettings(program.path(), c.ini);
        EXPECT_EQ(settingsProblem(), c.problem);
    }
    // A file that is not there is told once, not as a missing login too.
    QFile::remove(iniPath());
    // Re-reads the settings now that the file is gone.
    reloadSettings();
    EXPECT_EQ(settingsProblem(), QStringLiteral("O arquivo de configurações \"") + iniPath() + QStringLiteral("\" não foi encontrado."));
}
