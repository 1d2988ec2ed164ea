/*
 * Sets up and sends one e-mail message. EMailEmissorConfig fills TCadEmail from a connection row's
 * account. The EMail_* steps then build a TEMail (SmtpMessage) in order: create it, copy in the
 * account, add recipients, subject and body, and attachments. EMail_Enviar hands the message to
 * smtpSend and raises a failure as PelstromError.
 */
#include "delivery/bibliotecaEMail.h"

#include "lib/bibliotecaArray.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"

bool EMailEmissorConfig(TCadEmail& pCadEmail, int pPorta, const QString& pSmtp, const QString& pUsuario,
    const QString& pSenha, const QString& pSsl, QString& pMsgErro)
{
    // A login made only of blanks counts as missing, and then pCadEmail is left untouched.
    if (pUsuario.trimmed().isEmpty()) {
        pMsgErro = QStringLiteral("A conta de e-mail de envio não está configurada no banco da loja.");
        return false;
    }
    pCadEmail.Porta = pPorta;
    pCadEmail.Smtp = pSmtp;
    pCadEmail.Email = pUsuario;
    pCadEmail.Senha = pSenha;
    // Only an exact upper-case "S" turns security on. TLS just copies Ssl, so the two fields never
    // differ here.
    pCadEmail.Ssl = pSsl == QStringLiteral("S");
    pCadEmail.TLS = pCadEmail.Ssl;
    pCadEmail.CaArquivo = settings().emailCaArquivo;
    return true;
}

void EMail_Ini(std::unique_ptr<TEMail>& pEMail)
{
    pEMail = std::make_unique<TEMail>();
}

void EMail_Config(TEMail& pEMail, const TCadEmail& pCadEmal)
{
    pEMail.from = pCadEmal.Email;
    const qsizetype arroba = pCadEmal.Email.indexOf(u'@');
    pEMail.fromName = arroba < 0 ? QString() : pCadEmal.Email.left(arroba);
    pEMail.host = pCadEmal.Smtp;
    pEMail.user = pCadEmal.Email;
    pEMail.password = pCadEmal.Senha;
    pEMail.port = pCadEmal.Porta;
    // One switch in the store database: TLS from the first byte.
    pEMail.implicitTls = pCadEmal.Ssl || pCadEmal.TLS;
    pEMail.caFile = pCadEmal.CaArquivo;
}

bool EMail_SmtpConectar(TEMail&, bool)
{
    return true;
}

void EMail_To(TEMail& pEMail, TEmailTo pEmailTo, const QString& pEmail)
{
    QStringList enderecos;
    StrToArrayDinamic(enderecos, QStringLiteral(";"), pEmail);
    QStringList& destino = pEmailTo == TEmailTo::etTo ? pEMail.to : pEmailTo == TEmailTo::etCc ? pEMail.cc : pEMail.bcc;
    destino.append(enderecos);
}

bool EMail_Msg(TEMail& pEMail, const QString& pAssunto, const QString& pMensagem, TMensagemFormato MensagemFormato)
{
    pEMail.subject = pAssunto;
    pEMail.body = pMensagem;
    pEMail.html = MensagemFormato == TMensagemFormato::mf_Html;
    return true;
}

void EMail_AnexoLimpar(TEMail& pEMail)
{
    pEMail.attachments.clear();
}

bool EMail_AnexarArq(TEMail& pEMail, const QString& pAnexo_PathAndFile)
{
    pEMail.attachments.append(pAnexo_PathAndFile);
    return true;
}

// Clears the attachments first, so the list replaces any earlier attachments instead of adding to
// them.
bool EMail_AnexarArq(TEMail& pEMail, const QStringList& pListAnexos)
{
    EMail_AnexoLimpar(pEMail);
    for (const QString& anexo : pListAnexos)
        if (!EMail_AnexarArq(pEMail, anexo))
            return false;
    return true;
}

bool EMail_Enviar(TEMail& pEMail, bool /*pLimparMsg: each message has its own component*/)
{
    if (!EMail_SmtpConectar(pEMail, false))
        return false;
    // Connecting happens inside smtpSend. A failed send does not return false: it throws with the
    // server or connection reason.
    const SmtpResult resultado = smtpSend(pEMail);
    if (!resultado.ok)
        throw PelstromError(resultado.error);
    return true;
}

void EMail_Fim(std::unique_ptr<TEMail>& pEMail)
{
    pEMail.reset();
}
