// "Gerar", "Compactar" and "Enviar" on the update page, over a real store
// database and the test SMTP server: what each pass does to the ticked
// months, where it stops and when the configuration file is written.
#include "LojaEntrega.h"
#include "RecordingUi.h"
#include "SmtpTestServer.h"
#include "TabelaTexto.h"
#include "TestSupport.h"
#include "UpdateRunFixture.h"
#include "app/uFrmPrincipalUpdate.h"
#include "data/uDmLoja.h"
#include "lib/bibliotecaDB.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"

#include <QApplication>
#include <QFile>
#include <QTest>

namespace {

// The ledger columns joined into each expected row, e.g. "01|S|N|N": store 01 exported, not
// zipped, not sent.
const QStringList kCamposLivro{QStringLiteral("Loja"), QStringLiteral("Gerado"), QStringLiteral("Compactado"),
    QStringLiteral("Enviado")};

// An absent or unreadable file reads as empty bytes, so before/after comparisons also hold when no
// file exists.
QByteArray conteudo(const QString& arquivo)
{
    QFile file(arquivo);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The store of LojaEntrega plus store 04: active, an invoice in the month,
// no accountant (so it can be exported and zipped, never mailed).
class DeliveryButtons : public UpdateRunFixture {
protected:
    // If the base setup skipped or failed, nothing else may run. Store 04 is added with an order
    // and one model 55 invoice dated the ledger's first month. The program folder and settings
    // move to the fixture's folder before the window is created, and FormCreate must complete
    // through runGuarded for the test to proceed.
    void SetUp() override
    {
        UpdateRunFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        writeIni(echo_->url());
        smtp_ = std::make_unique<SmtpTestServer>(SmtpTestServer::Options{});
        store_ = newStore(QStringLiteral("2026.01"));
        prepararLojaEntrega(*store_, smtp_->port(), primeiroDiaDoMes_);
        store_->execute(QStringLiteral("insert into loja01 (CodLoja, DescLoja, Razao_Social, Cnpj, Ativa) "
                                       "values ('04', 'Praia', 'PRAIA LTDA', '12345678000438', 'S')"));
        store_->execute(QStringLiteral("insert into pedi01 (Pedido, Loja) values (4, '04')"));
        store_->execute(QStringLiteral("insert into nota01 (Pedido, Data, Modelo, Numero, Chave, XmlDest) "
                                       "values (4, %1, '55', 4, 'NFe4', '<NFe>nota 4</NFe>')")
                .arg(DbDataParaSqlAsp(primeiroDiaDoMes_)));

        writeConfig({connectionTo(QStringLiteral("Loja Centro"), *store_)});
        setAppFolder(folder_.path());
        reloadSettings();
        dados_ = std::make_unique<TDadosPrograma>();
        window_ = std::make_unique<TFrmPrincipal>(*dados_);
        ASSERT_TRUE(runGuarded([this] { window_->FormCreate(); }));
    }

    void TearDown() override
    {
        // The window was built over *dados_, so it is released first. Settings are reloaded and
        // any pending termination request is cleared before the next test.
        window_.reset();
        dados_.reset();
        reloadSettings();
        clearTerminationRequest();
    }

    MemTable& livro() { return dados_->loja.cdsCfgConexaoEnviado; }
    QStringList linhasDoLivro() { return linhasVisiveis(livro(), kCamposLivro); }
    QByteArray configuracao() { return conteudo(dados_->loja.XmlConfigArquivo()); }
    QStringList mensagens() const { return screen_.host.texts(QStringLiteral("information")); }
    QString mesDoLivro() const { return primeiroDiaDoMes_.toString(QStringLiteral("MM/yyyy")); }

    // Moves the ledger to the store's row, and Space on DBGrid4 then toggles its tick. The row
    // must end unticked, so the store must have started ticked.
    void desmarcar(const QString& loja)
    {
        ASSERT_TRUE(livro().locate({QStringLiteral("Loja")}, {loja}));
        QTest::keyClick(window_->DBGrid4, Qt::Key_Space);
        ASSERT_FALSE(livro().fieldByName(QStringLiteral("Checar")).asBoolean());
    }

    // The ledger's start month is the month before today's.
    const QDate primeiroDiaDoMes_ =
        QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1);
    RecordingUiScope screen_;
    std::unique_ptr<SmtpTestServer> smtp_;
    std::unique_ptr<FbTestDatabase> store_;
    std::unique_ptr<TDadosPrograma> dados_;
    std::unique_ptr<TFrmPrincipal> window_;
};

} // namespace

TEST_F(DeliveryButtons, WithAnEmptyLedgerTheButtonsDoNothing)
{
    const QByteArray antes = configuracao();
    // Each button is clicked on an empty ledger; none may change the ledger, rewrite the
    // configuration or show a message.
    for (QAbstractButton* botao : {window_->SpeedButton1, window_->SpeedButton2, window_->SpeedButton3}) {
        SCOPED_TRACE(botao->objectName().toStdString());
        ASSERT_TRUE(botao->isEnabled());
        botao->click();
        EXPECT_TRUE(livro().isEmpty());
        EXPECT_EQ(configuracao(), antes);
        EXPECT_TRUE(screen_.host.shown.isEmpty());
    }
}

TEST_F(DeliveryButtons, GerarStopsAtTheFirstMonthWithoutInvoicesAndSavesOnlyAfterAFullPass)
{
    // The search fills the ledger with stores 01, 02 and 04, all ticked with no step done. The
    // cursor is left on 04 to check that the pass puts it back.
    window_->btnAtualizacaoPesquisar->click();
    ASSERT_EQ(linhasDoLivro(), (QStringList{QStringLiteral("01|N|N|N"), QStringLiteral("02|N|N|N"),
                                   QStringLiteral("04|N|N|N")}));
    ASSERT_TRUE(livro().locate({QStringLiteral("Loja")}, {QStringLiteral("04")}));
    const QByteArray antes = configuracao();

    // The pass exports 01 and stops at 02, which has no invoice with XML in the month, so it never
    // reaches 04. Because it stopped, the configuration file is not written.
    window_->SpeedButton1->click();

    EXPECT_EQ(linhasDoLivro(), (QStringList{QStringLiteral("01|S|N|N"), QStringLiteral("02|N|N|N"),
                                   QStringLiteral("04|N|N|N")}))
        << "04 comes after the stop";
    EXPECT_EQ(configuracao(), antes);
    EXPECT_EQ(livro().fieldByName(QStringLiteral("Loja")).asString(), QStringLiteral("04")) << "back on its row";
    EXPECT_EQ(mensagens(),
        QStringList{QStringLiteral("\"Gerar\" parou na loja 02 de ") + mesDoLivro()
            + QStringLiteral(".\r\n\r\nNão há notas com XML da loja 02 em ") + mesDoLivro() + QStringLiteral(".")});

    // With 02 unticked, the pass skips it, leaves 01 as it was and exports 04. Only a finished
    // pass writes the file, which now records store 04. No new message is shown.
    desmarcar(QStringLiteral("02"));
    window_->SpeedButton1->click();

    EXPECT_EQ(linhasDoLivro(), (QStringList{QStringLiteral("01|S|N|N"), QStringLiteral("02|N|N|N"),
                                   QStringLiteral("04|S|N|N")}));
    EXPECT_TRUE(configuracao().contains("<Loja>04</Loja>")) << configuracao().constData();
    EXPECT_EQ(mensagens().size(), 1);
}

TEST_F(DeliveryButtons, CompactarZipsTheExportedMonthsAndEnviarStopsAtAStoreWithoutAccountant)
{
    window_->btnAtualizacaoPesquisar->click();
    desmarcar(QStringLiteral("02"));
    window_->SpeedButton1->click();
    // With the file deleted, the next write shows up as the file reappearing with the zipped flag.
    QFile::remove(dados_->loja.XmlConfigArquivo());

    // Only ticked months that are already exported are zipped; 02 stays untouched.
    window_->SpeedButton2->click();

    EXPECT_EQ(linhasDoLivro(), (QStringList{QStringLiteral("01|S|S|N"), QStringLiteral("02|N|N|N"),
                                   QStringLiteral("04|S|S|N")}));
    const QByteArray compactado = configuracao();
    EXPECT_TRUE(compactado.contains("<Compactado>S</Compactado>")) << compactado.constData();
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(u'\n').toStdString();

    // 01 is mailed to the delivery accountant as the one message on the test server. 04 has no
    // accountant, so the pass stops there, reports the stop and leaves the file as Compactar wrote
    // it.
    window_->SpeedButton3->click();

    EXPECT_EQ(linhasDoLivro(), (QStringList{QStringLiteral("01|S|S|S"), QStringLiteral("02|N|N|N"),
                                   QStringLiteral("04|S|S|N")}));
    ASSERT_EQ(smtp_->messageFiles().size(), 1);
    EXPECT_EQ(ReceivedMail::read(smtp_->messageFiles()[0]).to, QStringList{contadorEntrega()});
    EXPECT_EQ(configuracao(), compactado) << "the pass stopped at 04: nothing written";
    ASSERT_EQ(mensagens().size(), 1);
    EXPECT_TRUE(mensagens()[0].startsWith(QStringLiteral("\"Enviar\" parou na loja 04 de ") + mesDoLivro()
        + QStringLiteral(".\r\n\r\n")))
        << mensagens()[0].toStdString();
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
