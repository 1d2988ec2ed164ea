// Saving the configuration on a full or read-only disk (a tmpfs of its own,
// so root is needed): the old file stays as it was.
#include "PastaMontada.h"
#include "TestSupport.h"
#include "data/uDmLoja.h"
#include "platform/AppFolder.h"
#include "platform/SilentAbort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray lerBytes(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// True only when the open succeeds and every byte is written, so a short write on a full disk
// gives false.
bool gravarBytes(const QString& arquivo, const QByteArray& conteudo)
{
    QFile f(arquivo);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(conteudo) == conteudo.size();
}

class ConfigGravacaoFalha : public ::testing::Test {
protected:
    // The mount folder lies inside the temporary folder and becomes the application folder before
    // the fixture config is copied, which is why the full-disk test finds PelstromCfg.xml in it.
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        montagem = QDir(pasta.path()).filePath(QStringLiteral("montagem"));
        ASSERT_TRUE(QDir().mkpath(montagem));
        disco = std::make_unique<PastaMontada>(montagem);
        // When tmpfs cannot be mounted, the test stops through PELSTROM_MISSING with the mount
        // error instead of running.
        if (!disco->montada())
            PELSTROM_MISSING("tmpfs cannot be mounted here: " << disco->erro().toStdString());
        setAppFolder(montagem);
        dm.vXmlEnvIni(QDate(2025, 5, 20)); // start month 2025/4
        ASSERT_TRUE(gravarBytes(arquivo(), lerBytes(fixturePath(QStringLiteral("config/exemplo.xml")))));
        // The old content is read back from the disk, so the final comparison uses exactly the
        // bytes that were stored.
        antigo = lerBytes(arquivo());
        dm.XmlConfigLe(nullptr);
        // A change that makes the new file differ from the old one.
        dm.cdsCfgConexao.last();
        dm.cdsCfgConexao.edit();
        // Thirty 'n' characters as Senha on the last record; after the post the data in memory
        // differs from the file, so a save must write new bytes.
        dm.cdsCfgConexao.fieldByName(QStringLiteral("Senha")).setAsString(QString(30, QLatin1Char('n')));
        dm.cdsCfgConexao.post();
    }

    // Shared check: the save must throw PelstromError naming the file in quotes (a normal return
    // is a failure), the file keeps its old bytes, and the view comes back to record 2 with the
    // month filter and both data sources enabled.
    void esperarFalhaSemPerda()
    {
        try {
            dm.XmlConfigGrava(&janela);
            ADD_FAILURE() << "the save reported success";
        } catch (const PelstromError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Não foi possível gravar o arquivo de configuração \"")
                                            + arquivo() + QStringLiteral("\"")))
                << e.what();
        }
        EXPECT_EQ(lerBytes(arquivo()), antigo);
        // The view is restored after the failure too.
        EXPECT_EQ(dm.cdsCfgConexao.recNo(), 2);
        EXPECT_TRUE(dm.vXmlShowSoUltimoMes);
        EXPECT_EQ(dm.cdsCfgConexaoEnviado.filter(), QStringLiteral("Nr=2 and ano=2025 and mes=4"));
        EXPECT_TRUE(dm.dsCfgConexao.enabled());
        EXPECT_TRUE(dm.dsCfgConexaoEnviado.enabled());
        // Exactly one freeze and then one unfreeze on the window, in that order.
        EXPECT_EQ(tela.host.freezeChanges, (QList<QPair<QObject*, bool>>{{&janela, true}, {&janela, false}}));
    }

    QString arquivo() const { return dm.XmlConfigArquivo(); }

    QTemporaryDir pasta;
    RecordingUiScope tela;
    TDmLoja dm;
    QObject janela;
    QString montagem;
    // Declared after pasta, so it is destroyed first and the mount goes away before the temporary
    // folder is removed.
    std::unique_ptr<PastaMontada> disco;
    QByteArray antigo;
};

} // namespace

TEST_F(ConfigGravacaoFalha, FullDiskKeepsTheOldFile)
{
    encherDisco(montagem);
    esperarFalhaSemPerda();
    // No temporary file is left behind.
    QStringList arquivos = QDir(montagem).entryList(QDir::Files | QDir::Hidden);
    arquivos.sort();
    // Hidden files are listed too, so a temporary file left by the save would show up beside the
    // config and the filler "enchimento".
    EXPECT_EQ(arquivos, (QStringList{QStringLiteral("PelstromCfg.xml"), QStringLiteral("enchimento")}));
}

TEST_F(ConfigGravacaoFalha, ReadOnlyFolderKeepsTheOldFile)
{
    // The switch to read-only must succeed, or the save below would prove nothing.
    ASSERT_TRUE(disco->somenteLeitura());
    esperarFalhaSemPerda();
}
