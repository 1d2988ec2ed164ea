#pragma once
#include "lib/widgets/Biblioteca.Cor.h"

#include <QList>

class QLabel;
class QObject;
class QWidget;

constexpr TColor vForm_Color = 0x955913;
constexpr TColor vForm_ColorCaption = 0xD9CDCC;
constexpr TColor vForm_TelaColorMsg = 0xFFFFFF;
constexpr TColor CorSelInative_Fundo = 0xA76D3A;
constexpr int vForm_BordaLargura = 2;

enum class TFormAlinhaHorizontal { aLEsquerda, aLDireita, aLCentro, aLNenhum };
enum class TFormAlinhaVertical { aTSuperior, aTInferior, aTCentro, aTNenhum };

// The kinds of control that placement knows how to move.
enum class TTipoControle { Outro, Janela, Painel, Grupo, Notebook, CheckBox, Rotulo, Edicao, Botao };
TTipoControle TipoControle(const QObject* pObj);

// Frameless window in the frame colour; pPnlForm (optional) fills it less the
// frame, and both get rounded corners.
void ConfigForm_Borda(QWidget* pForm, QWidget* pPnlForm);
// Title strip: caption colour, buttons from the right, the window's caption in
// pLblCaption over a white-to-caption-colour gradient.
void ConfigForm_Caption(QWidget* pForm, QWidget* pPnl, QLabel* pLblCaption, const QList<QWidget*>& pButtons);
// The gradient picture behind pPnl's other controls; made once per panel and repainted after.
QLabel* ConfigForm_CriaDegrade(QWidget* pPnl, TColor CorIni, TColor CorFim, bool Retangular);
void ConfigForm_TelaMsg(QWidget* pPnl);
void ConfigForm_TelaMsgCompl(const QList<QWidget*>& pPnls);
void FormArredondarCantos(const QList<QWidget*>& Control);

// Windows give their screen position, other controls their place in the parent.
// An unknown kind of control shows an error and answers false.
bool FormComponentTop(QObject* pObj, int& pTop);
bool FormComponentLeft(QObject* pObj, int& pLeft);
bool FormComponentHeight(QObject* pObj, int& pHeight);
bool FormComponentWidth(QObject* pObj, int& pWidth);
bool FormComponentVisible(QObject* pObj, bool& pVisible);
bool FormComponentParent(QObject* pObj, QWidget*& pParent);
bool FormComponentTopConf(QObject* pObj, int pTop);
bool FormComponentLeftConf(QObject* pObj, int pLeft);

// Moves pObjAlinhar inside pObjFixo (its parent) or beside it (a neighbour);
// a hidden neighbour gives its place to the aligned control.
void FormAlinhaComponent(QObject* pObjFixo, QObject* pObjAlinhar, TFormAlinhaHorizontal pHorizontal,
    TFormAlinhaVertical pVertical);
void FormAlinhaComponent(QObject* pObj, TFormAlinhaHorizontal pHorizontal, TFormAlinhaVertical pVertical);
