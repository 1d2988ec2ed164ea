#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "TestSupport.h"

#include <QFile>

TEST(Settings, MissingFileGivesDefaultsAndNoSecrets)
{
    QTemporaryDir dir;
    const Settings s = Settings::load(dir.filePath(QStringLiteral("Pelstrom.ini")));
    EXPECT_EQ(s.admUsuario, QStringLiteral("SYSDBA"));
    EXPECT_TRUE(s.admServidor.endsWith(QStringLiteral("/11029")));
    EXPECT_EQ(s.admBanco, QStringLiteral("/opt/firebird/data/quensdaleNovo/ADM.FDB"));
    EXPECT_EQ(s.firebirdCharset, QStringLiteral("UTF8"));
    EXPECT_TRUE(s.admSenha.isEmpty());
    EXPECT_TRUE(s.lojaSufixoSenha.isEmpty());
}

TEST(Settings, ReadFromTheProgramFolder)
{
    QTemporaryDir dir;
    useProgramSettings(dir.path(), "[Adm]\nServidor=127.0.0.1/3050\nSenha=QuR#5830Mx\n[Loja]\nSufixoSenha=abc\n[Pastas]\nRaiz=/tmp/x\n");
    EXPECT_EQ(settings().admServidor, QStringLiteral("127.0.0.1/3050"));
    EXPECT_EQ(settings().admSenha, QStringLiteral("QuR#5830Mx"));
    EXPECT_EQ(settings().lojaSufixoSenha, QStringLiteral("abc"));
    EXPECT_EQ(settings().pastaRaiz, QStringLiteral("/tmp/x"));
    reloadSettings();
}
