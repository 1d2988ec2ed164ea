/*
 * Checks the picture library: the TNomeImagem names and their order, the pixmaps ImageDinamico
 * draws, glyph counts, bank logos, named colours and the AlinhaProx layout helpers. ImageDinamico
 * hands out cached pixmaps, compared through cacheKey, and records the glyph count of its last
 * call in BibliotecaImagens.vBotaoNumGlyphs, so each count check follows the call it refers to.
 * Pictures come as one glyph or as a pair of glyphs side by side, and the button helpers split a
 * pair into normal and disabled icons. The AlinhaProx tests lay widgets out in a fixed
 * 400-pixel-wide parent and report rejected widget types through a RecordingUiScope.
 */
#include "lib/widgets/uBibliotecaImagens.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

// The order in which the pictures are numbered, written out once more on purpose.
const char* const nomesEmOrdem =
    "NOVO, ALTERAR, AlterarInativo, EXCLUIR, ExcluirInativo, SALVAR, SalvarInativo, CANCELAR, PESQUISAR, "
    "PesquisarLupa, Pesquisar3Pont, Pesquisar3PontPAtivo, Pesquisar3PontPInativo, IMPRIMIR, ImprimirInativo, "
    "ImprimirVerificar, ImprimirConfig, SAIR, ITENS, Lote, LoteInativo, MarcarAulaAtivo, MarcarAulaInativo, REL_OK, "
    "REL_CANCELAR, FiltroConsAdd, FiltroConsLimpar, PARCELA, FECHAR_VENDA, FECHAR_DEVOLUCAO, FECHAR_VENDA_CANC_ITEM, "
    "DescontoPercParaValor, DescontoPercParaValorInativo, DescontoPercParaValor2, GERAPEDIDO, REPLICARPEDIDO, "
    "Transporte, NF, NFe, NFeInativo, NFe_CartaCorrecao, NFe_InutilizarNumero, NFe_Descartar, NFe_DescartarInativo, "
    "NFe_Resolver, Atualizar, Sat_Atualizar, MDFeEncerramento, XmlImport, XmlImportInativo, XmlDownload, "
    "XmlDownloadInativo, CONSULTARCONTAS, CUSTO, PAGA01_PAGAR, Paga01_PagarInativo, Rece01_Receber, "
    "Rece01_ReceberInativo, ITEM_ADICIONAR, Item_AdicionarInativo, ITEM_EXCLUIR, ITEM_GRAVAR, ITEM_CANCELAR, "
    "ITEM_DEVOLVER, ITEM_ETIQUETA, ITEM_CARREGAPEDIDO, PNL_BARRAMENU, LOGOTIPO, LOGOTIPO_MARCADAGUA, MARCADOR_V, "
    "btErro, btErroInativo, btAdvertencia, btAvertenciaInativo, btAlteraData, btAlteraDataInativo, MENU_CLIENTES, "
    "MENU_PRODUTOS, MENU_FRENTECAIXA, MENU_PEDIDOVENDA, MENU_CONSULTAPRODUTO, MENU_ConsultaProdutoInativo, "
    "MENU_CALENDARIO, MENU_SOBRE, BtnParametroSistema, PNL_BARRA, CHAVE_SENHA, LoginSenhaInt, EXCEL, ArqCSV, QrCode, "
    "PinPad, Upload, UploadInativo, Download, DownloadInativo, WhatsApp, WhatsAppInativo, EMail, EMailInativo, "
    "EMail_P, Pdf, FarmaciaImg, TelefoneImg, ABRIR_ARQUIVO, ArquivoGravar, LogGravar, CodBarra, CodBarraInativo, "
    "C_PESSOA, C_PessoaInativo, C_FIDELIDADE, GiverConsultarSaldo, CEP, CartaoConcilia, CartaoConciliaInativo, "
    "TefLogoStone, TefLogoSiCredi, TefLogoSiPag, TefLogoCielo, TefLogoRede, GerarBoleto, BaixarBoletoAutomatico, "
    "Boleto, Banco001, Banco004, Banco033, Banco070, Banco077, Banco104, Banco237, Banco341, Banco399, Banco422, "
    "Banco748, BancoCL";

// The ten names whose picture is a pair of glyphs side by side, normal then disabled, so it is
// twice as wide as it is high.
const QStringList doisGlifos{QStringLiteral("SAIR"), QStringLiteral("REL_CANCELAR"), QStringLiteral("FiltroConsAdd"),
    QStringLiteral("FiltroConsLimpar"), QStringLiteral("DescontoPercParaValor2"), QStringLiteral("ITEM_DEVOLVER"),
    QStringLiteral("ITEM_ETIQUETA"), QStringLiteral("ITEM_CARREGAPEDIDO"), QStringLiteral("BtnParametroSistema"),
    QStringLiteral("TelefoneImg")};

// Every value from 0 to QtNomeImagem - 1, in numbered order.
QList<TNomeImagem> todas()
{
    QList<TNomeImagem> nomes;
    for (int i = 0; i < QtNomeImagem; ++i)
        nomes.append(TNomeImagem(i));
    return nomes;
}

// Stops at the first pixel with any alpha; a picture that is wholly transparent counts as not
// drawn.
bool temTinta(const QImage& imagem)
{
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            if (qAlpha(imagem.pixel(x, y)) > 0)
                return true;
    return false;
}

// Pixels with alpha of 40 or less are skipped, so faint anti-aliased edges don't count. A pixel is
// grey when red, green and blue differ by at most 2: (100,101,103) passes, (100,104,100) fails. An
// empty image counts as grey.
bool cinzento(const QImage& imagem)
{
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x) {
            const QColor c = imagem.pixelColor(x, y);
            if (c.alpha() > 40 && (qAbs(c.red() - c.green()) > 2 || qAbs(c.green() - c.blue()) > 2))
                return false;
        }
    return true;
}

} // namespace

TEST(NomeImagem, TheNamesInTheirNumberedOrder)
{
    // Each literal line ends in ", ", so the joined text splits into exactly one entry per name.
    const QStringList esperados = QString::fromLatin1(nomesEmOrdem).split(QStringLiteral(", "));
    ASSERT_EQ(esperados.size(), 136);
    ASSERT_EQ(QtNomeImagem, 136);
    for (int i = 0; i < QtNomeImagem; ++i)
        EXPECT_EQ(NomeImagemTexto(TNomeImagem(i)), esperados[i]) << "value " << i;
    // Two fixed positions are checked by number, so a name inserted earlier in the enum fails here
    // as well as in the text comparison.
    EXPECT_EQ(int(TNomeImagem::PNL_BARRA), 85);
    EXPECT_EQ(int(TNomeImagem::BancoCL), 135);
}

TEST(NomeImagem, EveryPictureIsDrawnAndTenHoldTwoGlyphs)
{
    for (TNomeImagem nome : todas()) {
        const QString texto = NomeImagemTexto(nome);
        SCOPED_TRACE(texto.toStdString());
        const QPixmap imagem = ImageDinamico(nome);
        ASSERT_FALSE(imagem.isNull());
        EXPECT_TRUE(temTinta(imagem.toImage()));
        const int glifos = doisGlifos.contains(texto) ? 2 : 1;
        // Read straight after ImageDinamico, which sets this count for the picture it has just
        // drawn.
        EXPECT_EQ(BibliotecaImagens.vBotaoNumGlyphs, glifos);
        EXPECT_EQ(NomeImagemNumGlyphs(nome), glifos);
        if (glifos == 2) {
            EXPECT_EQ(imagem.width(), 2 * imagem.height());
        }
        // Every name ending in Inativo, including those with a prefix such as MENU_, must come out
        // grey.
        if (texto.endsWith(QLatin1String("Inativo"))) {
            EXPECT_TRUE(cinzento(imagem.toImage())) << "a disabled picture is grey";
        }
    }
}

TEST(NomeImagem, AValueOutsideTheListGivesNoPictureAndKeepsTheCount)
{
    // SAIR is a two-glyph picture, so the count starts at 2; the loop then shows that invalid
    // values leave it unchanged.
    ImageDinamico(TNomeImagem::SAIR);
    // One value below the range, the first value past BancoCL, and one far outside it.
    for (int fora : {-1, 136, 1000}) {
        EXPECT_TRUE(ImageDinamico(TNomeImagem(fora)).isNull()) << fora;
        EXPECT_EQ(BibliotecaImagens.vBotaoNumGlyphs, 2);
        EXPECT_TRUE(NomeImagemTexto(TNomeImagem(fora)).isEmpty());
    }
    QLabel imagem;
    imagem.setPixmap(ImageDinamico(TNomeImagem::NOVO));
    // The label starts with a picture so the check shows that an invalid name clears it instead of
    // leaving the old one.
    ImageDinamicoTImage(&imagem, TNomeImagem(-1));
    EXPECT_TRUE(imagem.pixmap().isNull()) << "the control keeps no picture";
}

TEST(NomeImagem, TheSamePictureIsSharedNotCopied)
{
    // Equal cache keys mean both calls return the same cached pixmap data, not two separate
    // drawings.
    EXPECT_EQ(ImageDinamico(TNomeImagem::PNL_BARRA).cacheKey(), ImageDinamico(TNomeImagem::PNL_BARRA).cacheKey());
    EXPECT_NE(ImageDinamico(TNomeImagem::SALVAR).cacheKey(), ImageDinamico(TNomeImagem::SalvarInativo).cacheKey());
}

TEST(NomeImagem, ButtonsTakeTheNormalAndTheDisabledGlyph)
{
    QToolButton rapido;
    ImageDinamicoIconeTSpeedButton(&rapido, TNomeImagem::BtnParametroSistema);
    const QPixmap par = ImageDinamico(TNomeImagem::BtnParametroSistema);
    // The scale is taken from the pixmap so that expected sizes are in device pixels on high-DPI
    // screens too.
    const qreal escala = par.devicePixelRatio();
    const QImage normal = rapido.icon().pixmap(QSize(32, 32), escala, QIcon::Normal).toImage();
    const QImage inativo = rapido.icon().pixmap(QSize(32, 32), escala, QIcon::Disabled).toImage();
    EXPECT_EQ(normal.size(), QSize(32, 32) * escala) << "one glyph, not the pair";
    EXPECT_FALSE(cinzento(normal));
    EXPECT_TRUE(cinzento(inativo));
    // The disabled icon must be exactly the right half of the pair; both sides are converted to
    // ARGB32 so only pixels are compared, not storage formats.
    EXPECT_EQ(inativo.convertToFormat(QImage::Format_ARGB32),
        par.copy(par.width() / 2, 0, par.width() / 2, par.height()).toImage().convertToFormat(QImage::Format_ARGB32));

    QPushButton botao;
    ImageDinamicoIconeTBitBtn(&botao, TNomeImagem::SALVAR);
    // SALVAR has one glyph, so the count drops back from the 2 set above.
    EXPECT_EQ(BibliotecaImagens.vBotaoNumGlyphs, 1);
    EXPECT_FALSE(botao.icon().isNull());
}

TEST(ImageBancoLogo, BankCodesNameTheirPicturesOthersTheWatermark)
{
    struct Caso {
        const char* codigo;
        TNomeImagem nome;
    };
    const Caso casos[] = {
        {"001", TNomeImagem::Banco001}, {"004", TNomeImagem::Banco004}, {"033", TNomeImagem::Banco033},
        {"070", TNomeImagem::Banco070}, {"077", TNomeImagem::Banco077}, {"104", TNomeImagem::Banco104},
        {"237", TNomeImagem::Banco237}, {"341", TNomeImagem::Banco341}, {"399", TNomeImagem::Banco399},
        {"422", TNomeImagem::Banco422}, {"748", TNomeImagem::Banco748}, {"CL", TNomeImagem::BancoCL},
        {"1", TNomeImagem::LOGOTIPO_MARCADAGUA}, {"cl", TNomeImagem::LOGOTIPO_MARCADAGUA},
        {"", TNomeImagem::LOGOTIPO_MARCADAGUA}, {"0010", TNomeImagem::LOGOTIPO_MARCADAGUA},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(NomeImagemBanco(QString::fromLatin1(c.codigo)), c.nome) << c.codigo;
        // The logo is the same cached pixmap ImageDinamico gives for that name.
        EXPECT_EQ(ImageBancoLogo(QString::fromLatin1(c.codigo)).cacheKey(), ImageDinamico(c.nome).cacheKey());
    }
}

TEST(CorDinamico, NamedColoursWithoutRegardToCase)
{
    struct Caso {
        const char* nome;
        TColor cor;
        TColor fonte;
    };
    const Caso casos[] = {
        {"PedidoDeCompraPendente", 0x0000FF, clWindowText}, {"PedidoDeCompraParcial", 0x008000, clWindowText},
        {"PedidoDeCompraAtendido", 0xFF0000, clWindowText}, {"CampoObrigatorio", 0x5BFFFF, clWindowText},
        {"CampoNormal", clWindow, clWindowText}, {"CampoConsulta", 0xFFF1CC, clBlack},
        {"Titulo", 0xAB713D, clWhite}, {"titulo", 0xAB713D, clWhite}, {"TITULOSEL", 0x916033, clWhite},
        {"Desconhecido", clBlack, clBlack}, {"", clBlack, clBlack},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(BibliotecaImagens_CorDinamico(QString::fromLatin1(c.nome)), c.cor) << c.nome;
        EXPECT_EQ(BibliotecaImagens_CorDinamicoFont(QString::fromLatin1(c.nome)), c.fonte) << c.nome;
    }
}

TEST(CorDinamico, TitlePanelsAndGridHeadersTakeTheTitleColours)
{
    QFrame painel;
    auto* rotulo = new QLabel(QStringLiteral("Legenda:"), &painel);
    BibliotecaImagens_CorDinamicoPanelTitle({&painel});
    EXPECT_TRUE(painel.autoFillBackground());
    // This is the Titulo value 0xAB713D: its low byte 0x3D becomes red 61, 0x71 green 113 and 0xAB
    // blue 171, the #3d71ab checked below.
    EXPECT_EQ(painel.palette().color(QPalette::Window), QColor(61, 113, 171));
    // The colour reaches the child label too, white like Titulo's font.
    EXPECT_EQ(rotulo->palette().color(QPalette::WindowText), Qt::white);

    QTableView grade;
    BibliotecaImagens_CorDinamicoDbGridTitle({&grade});
    const QString estilo = grade.horizontalHeader()->styleSheet();
    EXPECT_TRUE(estilo.contains(QStringLiteral("background-color: #3d71ab"))) << estilo.toStdString();
    EXPECT_TRUE(estilo.contains(QStringLiteral("font-weight: bold")));
}

class AlinhaProx : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every control starts at (5,5) with size 60x20; only a is moved, to (10,30), so the
        // expected positions trace back to a.
        pai.resize(400, 100);
        for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c)})
            w->setGeometry(5, 5, 60, 20);
        a->setGeometry(10, 30, 60, 20);
    }

    RecordingUiScope tela;
    QFrame pai;
    // Owned by pai, which deletes them with itself.
    QPushButton* a = new QPushButton(&pai);
    QLabel* b = new QLabel(&pai);
    QFrame* c = new QFrame(&pai);
};

TEST_F(AlinhaProx, ChainsSkipHiddenControls)
{
    AlinhaProxObjLeftA({a, b, c});
    // Each control goes one pixel past the right edge of the one before: 10 + 60 + 1 = 71, then 71
    // + 60 + 1 = 132.
    EXPECT_EQ(b->x(), 71);
    EXPECT_EQ(c->x(), 132);
    EXPECT_EQ(b->y(), 5) << "left only";

    b->hide();
    AlinhaProxObjLeft(b, c);
    // Hidden b at x = 71 adds neither its width nor the one-pixel gap, so c lands at b's own x.
    EXPECT_EQ(c->x(), 71) << "a hidden control gives up its width";

    AlinhaProxObjTop(a, c);
    // Top placement adds no gap: 30 + 20 = 50.
    EXPECT_EQ(c->y(), 50);
    EXPECT_TRUE(tela.host.shown.isEmpty());
}

TEST_F(AlinhaProx, RightChainFromTheParentsRightEdge)
{
    AlinhaProxObjRight({a, c});
    // a is placed 3 pixels in from the parent's right edge: 400 - 60 - 3 = 337, keeping its y of
    // 30.
    EXPECT_EQ(a->pos(), QPoint(400 - 60 - 3, 30));
    // c goes to the left of a with a 2-pixel gap: 337 - 60 - 2 = 275.
    EXPECT_EQ(c->pos(), QPoint(337 - 60 - 2, 5));
}

TEST_F(AlinhaProx, UnacceptedControlsAreReported)
{
    auto* grade = new QTableView(&pai);
    grade->setGeometry(200, 60, 50, 20);
    AlinhaProxObjLeft(grade, c);
    // A table view is not an accepted control; as the previous control it gives no edge, and the
    // position becomes 1.
    EXPECT_EQ(c->x(), 1) << "the position falls back to 1";
    AlinhaProxObjLeft(a, grade);
    // As the next control it is not moved at all, for both left and top placement.
    EXPECT_EQ(grade->x(), 200);
    AlinhaProxObjTop(a, grade);
    EXPECT_EQ(grade->y(), 60);
    // Each rejection names the function and whether the table view was the previous or the next
    // control, in the order of the calls.
    EXPECT_EQ(tela.host.texts(QStringLiteral("error")),
        (QStringList{QStringLiteral("Erro na função \"AlinhaProxObjLeft(ObjAnterior,X)\",\r\nObjeto não programado!"),
            QStringLiteral("Erro na função \"AlinhaProxObjLeft(X,ObjProximo)\",\r\nObjeto não programado!"),
            QStringLiteral("Erro na função \"AlinhaProxObjTop(X,ObjProximo)\",\r\nObjeto não programado!")}));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
