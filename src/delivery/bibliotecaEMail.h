#pragma once
#include "platform/net/SmtpClient.h"

#include <QString>
#include <QStringList>

#include <memory>

// The sender account as the store database keeps it.
struct TCadEmail {
    int Porta = 0;
    QString Smtp;
    QString Email; // login and sender
    QString Senha;
    bool Ssl = false;
    bool TLS = false;
    QString CaArquivo; // extra trusted CAs; empty: the system's only
};

enum class TEmailTo { etTo, etCc, etBcc };
enum class TMensagemFormato { mf_Text, mf_Html };

// The mail component: one message, built step by step and sent once.
using TEMail = SmtpMessage;

// The account of a connection row; ssl "S" means TLS from the start; the
// extra CAs come from the [Email] CaArquivo setting. False
// with a Portuguese pMsgErro when no sender address is configured.
bool EMailEmissorConfig(TCadEmail& pCadEmail, int pPorta, const QString& pSmtp, const QString& pUsuario,
    const QString& pSenha, const QString& pSsl, QString& pMsgErro);

void EMail_Ini(std::unique_ptr<TEMail>& pEMail);
// Server, port, login, security and sender; the display name is the address
// before its first "@" (empty without one).
void EMail_Config(TEMail& pEMail, const TCadEmail& pCadEmal);
// The component connects when it sends.
bool EMail_SmtpConectar(TEMail& pEMail, bool pShowMessage);
// Each piece of the ";"-separated list, as given, as To, Cc or Bcc.
void EMail_To(TEMail& pEMail, TEmailTo pEmailTo, const QString& pEmail);
bool EMail_Msg(TEMail& pEMail, const QString& pAssunto, const QString& pMensagem, TMensagemFormato MensagemFormato);
void EMail_AnexoLimpar(TEMail& pEMail);
bool EMail_AnexarArq(TEMail& pEMail, const QString& pAnexo_PathAndFile);
bool EMail_AnexarArq(TEMail& pEMail, const QStringList& pListAnexos);
// Sends the message; a failure raises PelstromError with the Portuguese reason.
bool EMail_Enviar(TEMail& pEMail, bool pLimparMsg);
void EMail_Fim(std::unique_ptr<TEMail>& pEMail);
