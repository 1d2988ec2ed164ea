#pragma once
#include "lib/widgets/Biblioteca.Cor.h"

#include <QList>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QLabel;
class QTableView;
class QWidget;

// The named pictures, in their fixed order (the values are stored by number).
#define PELSTROM_NOMES_IMAGEM(X)                                                                                    \
    X(NOVO) X(ALTERAR) X(AlterarInativo) X(EXCLUIR) X(ExcluirInativo) X(SALVAR) X(SalvarInativo) X(CANCELAR)         \
    X(PESQUISAR) X(PesquisarLupa) X(Pesquisar3Pont) X(Pesquisar3PontPAtivo) X(Pesquisar3PontPInativo) X(IMPRIMIR)    \
    X(ImprimirInativo) X(ImprimirVerificar) X(ImprimirConfig) X(SAIR) X(ITENS) X(Lote) X(LoteInativo)                \
    X(MarcarAulaAtivo) X(MarcarAulaInativo) X(REL_OK) X(REL_CANCELAR) X(FiltroConsAdd) X(FiltroConsLimpar)           \
    X(PARCELA) X(FECHAR_VENDA) X(FECHAR_DEVOLUCAO) X(FECHAR_VENDA_CANC_ITEM) X(DescontoPercParaValor)                \
    X(DescontoPercParaValorInativo) X(DescontoPercParaValor2) X(GERAPEDIDO) X(REPLICARPEDIDO) X(Transporte) X(NF)    \
    X(NFe) X(NFeInativo) X(NFe_CartaCorrecao) X(NFe_InutilizarNumero) X(NFe_Descartar) X(NFe_DescartarInativo)       \
    X(NFe_Resolver) X(Atualizar) X(Sat_Atualizar) X(MDFeEncerramento) X(XmlImport) X(XmlImportInativo)              \
    X(XmlDownload) X(XmlDownloadInativo) X(CONSULTARCONTAS) X(CUSTO) X(PAGA01_PAGAR) X(Paga01_PagarInativo)          \
    X(Rece01_Receber) X(Rece01_ReceberInativo) X(ITEM_ADICIONAR) X(Item_AdicionarInativo) X(ITEM_EXCLUIR)            \
    X(ITEM_GRAVAR) X(ITEM_CANCELAR) X(ITEM_DEVOLVER) X(ITEM_ETIQUETA) X(ITEM_CARREGAPEDIDO) X(PNL_BARRAMENU)         \
    X(LOGOTIPO) X(LOGOTIPO_MARCADAGUA) X(MARCADOR_V) X(btErro) X(btErroInativo) X(btAdvertencia)                     \
    X(btAvertenciaInativo) X(btAlteraData) X(btAlteraDataInativo) X(MENU_CLIENTES) X(MENU_PRODUTOS)                 \
    X(MENU_FRENTECAIXA) X(MENU_PEDIDOVENDA) X(MENU_CONSULTAPRODUTO) X(MENU_ConsultaProdutoInativo)                  \
    X(MENU_CALENDARIO) X(MENU_SOBRE) X(BtnParametroSistema) X(PNL_BARRA) X(CHAVE_SENHA) X(LoginSenhaInt) X(EXCEL)    \
    X(ArqCSV) X(QrCode) X(PinPad) X(Upload) X(UploadInativo) X(Download) X(DownloadInativo) X(WhatsApp)              \
    X(WhatsAppInativo) X(EMail) X(EMailInativo) X(EMail_P) X(Pdf) X(FarmaciaImg) X(TelefoneImg) X(ABRIR_ARQUIVO)     \
    X(ArquivoGravar) X(LogGravar) X(CodBarra) X(CodBarraInativo) X(C_PESSOA) X(C_PessoaInativo) X(C_FIDELIDADE)      \
    X(GiverConsultarSaldo) X(CEP) X(CartaoConcilia) X(CartaoConciliaInativo) X(TefLogoStone) X(TefLogoSiCredi)       \
    X(TefLogoSiPag) X(TefLogoCielo) X(TefLogoRede) X(GerarBoleto) X(BaixarBoletoAutomatico) X(Boleto) X(Banco001)    \
    X(Banco004) X(Banco033) X(Banco070) X(Banco077) X(Banco104) X(Banco237) X(Banco341) X(Banco399) X(Banco422)      \
    X(Banco748) X(BancoCL)

#define PELSTROM_ENUM_IMAGEM(nome) nome,
enum class TNomeImagem { PELSTROM_NOMES_IMAGEM(PELSTROM_ENUM_IMAGEM) };
#undef PELSTROM_ENUM_IMAGEM

constexpr int QtNomeImagem = int(TNomeImagem::BancoCL) + 1;

// The value's name as the enumeration writes it; empty outside the list.
QString NomeImagemTexto(TNomeImagem pNomeImagem);
bool NomeImagemValido(TNomeImagem pNomeImagem);
// 2 for the pictures that hold a normal and a disabled glyph side by side.
int NomeImagemNumGlyphs(TNomeImagem pNomeImagem);

// The library's state: the glyph count of the last picture asked for.
class TBibliotecaImagens {
public:
    int vBotaoNumGlyphs = 1;
};
extern TBibliotecaImagens BibliotecaImagens;

// Named colours; names compare without regard to case, unknown ones give black.
TColor BibliotecaImagens_CorDinamico(const QString& pNomeTagCor);
TColor BibliotecaImagens_CorDinamicoFont(const QString& pNomeTagCor);
void BibliotecaImagens_CorDinamicoPanel(QWidget* pPanel, const QString& pNomeTagCor);
void BibliotecaImagens_CorDinamicoPanelTitle(const QList<QWidget*>& pPanels);
void BibliotecaImagens_CorDinamicoDbGridTitle(const QList<QTableView*>& pDbGrids);

// The picture (shared, not a copy); a value outside the list gives a null
// pixmap. Sets BibliotecaImagens.vBotaoNumGlyphs.
QPixmap ImageDinamico(TNomeImagem pNomeImagem);
void ImageDinamicoTImage(QLabel* pImage, TNomeImagem pNomeImagem);
void ImageDinamicoTImageA(const QList<QLabel*>& pImage, TNomeImagem pNomeImagem);
// The button's icon: the normal glyph, and the disabled one when the picture has two.
void ImageDinamicoIconeTBitBtn(QAbstractButton* pBotao, TNomeImagem pNomeImagem);
void ImageDinamicoIconeTSpeedButton(QAbstractButton* pBotao, TNomeImagem pNomeImagem);

// "001" ... "748" and "CL" name their bank's picture; anything else the watermark.
TNomeImagem NomeImagemBanco(const QString& pBanco);
QPixmap ImageBancoLogo(const QString& pBanco);

// The pictures of the main window's strips, beside the named ones.
enum class TImagemLateral { Conexoes, Scripts, EntregasXml };
QPixmap ImageLateral(TImagemLateral pImagem);

// Chained placement of neighbouring controls.
void AlinhaProxObjLeft(QWidget* pObjAnterior, QWidget* pObjProximo);
void AlinhaProxObjLeftA(const QList<QWidget*>& pObjList);
void AlinhaProxObjTop(QWidget* pObjAnterior, QWidget* pObjProximo);
void AlinhaProxObjRight(const QList<QWidget*>& pObjList);
