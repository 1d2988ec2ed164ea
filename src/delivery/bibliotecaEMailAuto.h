#pragma once
#include "delivery/bibliotecaEMail.h"

#include <QString>
#include <QStringList>

// Builds and sends one message; true when it was sent. A failure raises
// PelstromError with the Portuguese reason.
bool EMailAuto_IdSmtpEnviar(const TCadEmail& pCadEmal, const QString& pEmailTo, const QString& pAssunto,
    const QString& pMensagem, TMensagemFormato MensagemFormato, const QStringList& pListAnexos);
