/*
 * Exercises the main window's startup, page switching and connection-configuration grid under
 * Google Test with a live QApplication. Each test builds a TDadosPrograma, wraps it in a
 * TFrmPrincipal and calls FormCreate through runGuarded. Some tests first copy a sample XML file
 * into the program folder as PelstromCfg.xml. Messages the window shows are caught by a
 * RecordingUiScope, and confirmations are answered from its scripted list. Command-line parameters
 * and the termination request are reset around every test.
 */
#include "app/bibliotecaParamDoExe.h"
#include "app/uFrmPrincipalUpdate.h"
#include "data/uDmLoja.h"
#include "lib/biblioteca.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

namespace {
class StartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary directory becomes the program folder, so the configuration file is looked
        // for there; tests that copy PelstromCfg.xml into it get a loaded list, the others start
        // without a file.
        setAppFolder(programFolder.path());
        // Called after setAppFolder, so the settings are read again for this test's new folder.
        reloadSettings();
        // Only the program name is left as a parameter, so no option such as "?" stays active from
        // an earlier test.
        ParamDoExe_LeParamStr(QStringList{QStringLiteral("pelstrom")});
    }
    void TearDown() override
    {
        // Undoes any parameters the test itself set, as the help test does with "?".
        ParamDoExe_LeParamStr(QStringList{QStringLiteral("pelstrom")});
        // A test may ask the program to end; clearing it lets the next test start with
        // terminationRequested() false.
        clearTerminationRequest();
    }

    QTemporaryDir programFolder;
    // Collects every message the window shows with its kind, and supplies scripted answers to
    // confirmations.
    RecordingUiScope screen;
};
}

TEST_F(StartUp, WithoutConfigurationFileHelpFirstThenMissingFileAndConfigPage)
{
    ParamDoExe_LeParamStr({QStringLiteral("pelstrom"), QStringLiteral("?")});
    // Preset to a past date, so the check below proves FormCreate overwrites it with today's date.
    DataConfirmada = QDate(2000, 1, 1);
    TDadosPrograma dados;
    TFrmPrincipal window(dados);
    // FormCreate must run to the end even though both messages appear and no file exists.
    EXPECT_TRUE(runGuarded([&window] { window.FormCreate(); }));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Atualizador de bancos"));
    EXPECT_EQ(DataConfirmada, QDate::currentDate());
    ASSERT_EQ(screen.host.shown.size(), 2);
    EXPECT_EQ(screen.host.shown[0].text, QString::fromUtf8(TEXTO_AJUDA_PARAMETROS));
    // Checked literally as well, so a change to the help constant itself is caught.
    EXPECT_TRUE(screen.host.shown[0].text.startsWith(QStringLiteral("Parametros válidos:\r\n\r\n   A   = ")));
    EXPECT_EQ(screen.host.shown[1].text, QStringLiteral("Arquivo de configuração não foi encontrado!"));
    EXPECT_EQ(window.Notebook1->currentIndex(), int(TFrmPrincipalTela::tConfig));
    EXPECT_FALSE(window.btnAtualizacaoAtualizar->isEnabled());
    EXPECT_TRUE(dados.loja.cdsCfgConexao.isEmpty());
    // Neither the help request nor the missing file asks the program to end.
    EXPECT_FALSE(terminationRequested());
}

TEST_F(StartUp, ConfigurationFileLoadsAndTheUpdatePageOpens)
{
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("config/exemplo.xml")),
        programFolder.filePath(QStringLiteral("PelstromCfg.xml"))));
    TDadosPrograma dados;
    TFrmPrincipal window(dados);
    EXPECT_TRUE(runGuarded([&window] { window.FormCreate(); }));
    EXPECT_TRUE(screen.host.shown.isEmpty());
    EXPECT_EQ(window.Notebook1->currentIndex(), int(TFrmPrincipalTela::tDbAtualizacao));
    // The sample file holds two connection records.
    EXPECT_EQ(dados.loja.cdsCfgConexao.recordCount(), 2);
    EXPECT_FALSE(window.btnAtualizacaoAtualizar->isEnabled());
}

TEST_F(StartUp, PageSwitchRefusedWithUnsavedEdits)
{
    TDadosPrograma dados;
    TFrmPrincipal window(dados);
    ASSERT_TRUE(runGuarded([&window] { window.FormCreate(); }));
    // The startup messages are dropped, so only the refusal's message is compared.
    screen.host.shown.clear();
    // The unsaved-edits flag is set directly instead of editing a grid cell.
    dados.loja.vCdsCfgConexao_Alteracao = true;
    window.SelecionaTela(TFrmPrincipalTela::tDbAtualizacao);
    EXPECT_EQ(window.Notebook1->currentIndex(), int(TFrmPrincipalTela::tConfig));
    EXPECT_EQ(screen.host.texts(QStringLiteral("information")),
        QStringList{QStringLiteral("Antes de alterar a guia deverá salvar as alterações!")});
}

TEST_F(StartUp, PasswordColumnIsMasked)
{
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("config/exemplo.xml")),
        programFolder.filePath(QStringLiteral("PelstromCfg.xml"))));
    TDadosPrograma dados;
    TFrmPrincipal window(dados);
    ASSERT_TRUE(runGuarded([&window] { window.FormCreate(); }));
    QAbstractItemModel* model = window.DBGrid1->model();
    // Column 6 is assumed; the header check below makes a reordered grid fail here instead of
    // testing the wrong column.
    const int senha = 6;
    ASSERT_EQ(model->headerData(senha, Qt::Horizontal).toString(), QStringLiteral("Senha"));
    const QString stored = model->index(0, senha).data().toString();
    ASSERT_FALSE(stored.isEmpty());
    auto* delegate = qobject_cast<QStyledItemDelegate*>(window.DBGrid1->itemDelegateForColumn(senha));
    ASSERT_NE(delegate, nullptr);
    // The model keeps the real text and only the delegate masks it, one U+25CF per character: a
    // five-character password shows as five dots.
    EXPECT_EQ(delegate->displayText(stored, QLocale()), QString(stored.size(), QChar(0x25CF)));
}

TEST_F(StartUp, CancelWithEveryConnectionRemovedReloadsTheFile)
{
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("config/exemplo.xml")),
        programFolder.filePath(QStringLiteral("PelstromCfg.xml"))));
    TDadosPrograma dados;
    TFrmPrincipal window(dados);
    ASSERT_TRUE(runGuarded([&window] { window.FormCreate(); }));
    MemTable& conexoes = dados.loja.cdsCfgConexao;
    while (!conexoes.isEmpty())
        conexoes.deleteRecord();
    // With every row deleted, saving is refused with the message below, and cancelling reloads the
    // two records from the file and clears the flag.
    dados.loja.vCdsCfgConexao_Alteracao = true;

    window.btnConfigSalvarClick();
    EXPECT_EQ(screen.host.texts(QStringLiteral("information")),
        QStringList{QStringLiteral("É necessário cadastra pelo menos uma conexão!")});
    window.btnConfigCancelarClick();
    EXPECT_EQ(conexoes.recordCount(), 2);
    EXPECT_FALSE(dados.loja.vCdsCfgConexao_Alteracao);
}

TEST_F(StartUp, CancelWithoutFileEmptiesTheListAndSaveWritesIt)
{
    TDadosPrograma dados;
    TFrmPrincipal window(dados);
    ASSERT_TRUE(runGuarded([&window] { window.FormCreate(); }));
    MemTable& conexoes = dados.loja.cdsCfgConexao;
    conexoes.append();
    conexoes.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Matriz"));
    // With no file to reload, cancelling leaves the list empty instead of keeping the appended
    // row.
    window.btnConfigCancelarClick();
    EXPECT_TRUE(conexoes.isEmpty());

    conexoes.append();
    conexoes.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Matriz"));
    window.btnConfigSalvarClick();
    EXPECT_FALSE(dados.loja.vCdsCfgConexao_Alteracao);
    EXPECT_TRUE(QFile::exists(programFolder.filePath(QStringLiteral("PelstromCfg.xml"))));
}

TEST_F(StartUp, UpdateOfAnEmptyViewTouchesNothingAndSucceeds)
{
    TDadosPrograma dados;
    TFrmPrincipal window(dados);
    ASSERT_TRUE(runGuarded([&window] { window.FormCreate(); }));
    // With no connections, DbAtualizar(1) returns true, leaves the filter empty and never connects
    // IBServerLoja.
    EXPECT_TRUE(window.DbAtualizar(1));
    EXPECT_TRUE(dados.loja.cdsCfgConexao.filter().isEmpty());
    EXPECT_FALSE(dados.loja.IBServerLoja.connected());
}

TEST_F(StartUp, ConfigurationGridAddsWithInsertAndRemovesWithCtrlDeleteAfterConfirmation)
{
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("config/exemplo.xml")),
        programFolder.filePath(QStringLiteral("PelstromCfg.xml"))));
    TDadosPrograma dados;
    TFrmPrincipal window(dados);
    ASSERT_TRUE(runGuarded([&window] { window.FormCreate(); }));
    MemTable& conexoes = dados.loja.cdsCfgConexao;
    // Insert opens a new record on row 2, after the two loaded rows (rows count from zero), with
    // Servidor already set to 127.0.0.1.
    QTest::keyClick(window.DBGrid1, Qt::Key_Insert);
    EXPECT_EQ(conexoes.state(), TableState::Insert);
    EXPECT_EQ(window.DBGrid1->currentIndex().row(), 2);
    EXPECT_EQ(conexoes.fieldByName(QStringLiteral("Servidor")).asString(), QStringLiteral("127.0.0.1"));
    conexoes.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Nova"));
    conexoes.post();
    EXPECT_EQ(conexoes.recordCount(), 3);

    // Answers are used in order: No for the first Ctrl+Delete, Yes for the second.
    screen.host.confirmAnswers = {false, true};
    QTest::keyClick(window.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(conexoes.recordCount(), 3) << "answered No";
    QTest::keyClick(window.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(conexoes.recordCount(), 2);
    ASSERT_EQ(screen.host.texts(QStringLiteral("confirm")).size(), 2);
    // The delete confirmation is shown with No as its default button.
    EXPECT_TRUE(screen.host.shown.last().defaultNo);
}

TEST_F(StartUp, RefusedPostPutsTheFocusOnTheFieldsColumn)
{
    TDadosPrograma dados;
    TFrmPrincipal window(dados);
    ASSERT_TRUE(runGuarded([&window] { window.FormCreate(); }));
    QTest::keyClick(window.DBGrid1, Qt::Key_Insert);
    // Posting the untouched new row is refused, the table stays in Insert, and the grid moves the
    // cursor to column 1 for the user to fill in.
    EXPECT_FALSE(runGuarded([&dados] { dados.loja.cdsCfgConexao.post(); }));
    EXPECT_EQ(dados.loja.cdsCfgConexao.state(), TableState::Insert);
    EXPECT_EQ(window.DBGrid1->currentIndex().column(), 1) << "the Nome column";
}

int main(int argc, char** argv)
{
    // The QApplication is created before any test runs, since the tests build widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
