/*
 * Sends one message from start to finish with the EMail_* steps while the hourglass cursor shows.
 */
#include "delivery/bibliotecaEMailAuto.h"

#include "platform/ui/Ui.h"

namespace {
// Default cursor back when leaving, also through an exception.
struct AmpulhetaEnquantoEnvia {
    AmpulhetaEnquantoEnvia() { ui().setCursor(UiCursor::Hourglass); }
    ~AmpulhetaEnquantoEnvia() { ui().setCursor(UiCursor::Default); }
    AmpulhetaEnquantoEnvia(const AmpulhetaEnquantoEnvia&) = delete;
    AmpulhetaEnquantoEnvia& operator=(const AmpulhetaEnquantoEnvia&) = delete;
};
}

bool EMailAuto_IdSmtpEnviar(const TCadEmail& pCadEmal, const QString& pEmailTo, const QString& pAssunto,
    const QString& pMensagem, TMensagemFormato MensagemFormato, const QStringList& pListAnexos)
{
    {
        const AmpulhetaEnquantoEnvia ampulheta;
        std::unique_ptr<TEMail> email;
        EMail_Ini(email);
        EMail_Config(*email, pCadEmal);
        EMail_To(*email, TEmailTo::etTo, pEmailTo);
        EMail_Msg(*email, pAssunto, pMensagem, MensagemFormato);
        EMail_AnexarArq(*email, pListAnexos);
        if (!EMail_Enviar(*email, true))
            return false;
    }
    ui().processEvents();
    return true;
}
