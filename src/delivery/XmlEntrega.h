#pragma once
#include "delivery/bibliotecaEMail.h"

#include <QString>

class FbConnection;

// The values of one delivery ledger row that the export, the archive and the
// e-mail need: connection name, month and store code.
struct XmlMesLoja {
    QString conexaoNome;
    int ano = 0;
    int mes = 0;
    QString loja;
};

// <pRaiz>/Arquivos/Pelstrom/<connection name, ":", "/" and "\" as "-">/<YYYY-MM>/Loja<code>
QString XmlPastaNome(const QString& pRaiz, const XmlMesLoja& pMes);
// Sets pPath to the export folder and creates it (parents included, a
// failure shown with Erro). True when the folder exists afterwards.
bool XmlPastaCriar(const QString& pRaiz, const XmlMesLoja& pMes, QString& pPath);

// Writes every invoice XML of the store and month, read from the store
// database one row at a time, to <folder>/<Chave>.Xml (UTF-8, ended by CRLF).
// False with a Portuguese pMsgErro when there is no invoice, the folder cannot
// be created, a key is not a plain file name or a file cannot be written
// (files written before stay). A database error is logged, shown and ends in
// the silent abort, as for any query.
bool XmlExportar(FbConnection& pConexao, const QString& pRaiz, const XmlMesLoja& pMes, QString& pMsgErro);

// Packs the export folder's XML files into the archive beside it (see
// ArquivoPastaCompactar); pZipFile receives its path.
bool XmlCompactar(const QString& pRaiz, const XmlMesLoja& pMes, QString& pZipFile, QString& pMsgErro);

// Empty when pNome can be used as one file name as it is; otherwise the reason.
QString XmlNomeArquivoRecusa(const QString& pNome);

// The store list's values that the e-mail of a month uses.
struct XmlLojaContador {
    QString razaoSocial;
    QString cnpj;
    QString contadorNome;
    QString contadorEMail;
};

// "XML ref.MM/YYYY", then " da empresa <name> - <CNPJ formatted>" when the name is known.
QString XmlEMailAssunto(const XmlMesLoja& pMes, const XmlLojaContador& pLoja);
// "Sr(a). <name>,\r\n\r\n" when the accountant's name is known, then "Segue em anexo arquivo: <archive>".
QString XmlEMailCorpo(const XmlLojaContador& pLoja, const QString& pZipFile);

// Sends the month's archive to the store's accountant. pLoja nullptr: the
// store is not (or no longer) in the store list. False with a Portuguese
// pMsgErro when there is nobody to send to or the send failed.
bool XmlEMailEnviar(const TCadEmail& pCadEmail, const XmlMesLoja& pMes, const XmlLojaContador* pLoja,
    const QString& pZipFile, QString& pMsgErro);

// How far a month got: the archive is rebuilt before every send.
enum class XmlEnvio { NaoCompactado, Compactado, Enviado };

// Rebuilds the month's archive, then sends it (XmlEMailEnviar). A failed
// compression sends nothing and answers NaoCompactado with its message.
XmlEnvio XmlCompactarEEnviar(const QString& pRaiz, const XmlMesLoja& pMes, const TCadEmail& pCadEmail,
    const XmlLojaContador* pLoja, QString& pZipFile, QString& pMsgErro);
