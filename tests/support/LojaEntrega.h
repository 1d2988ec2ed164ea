#pragma once
#include <QDate>
#include <QString>

class FbTestDatabase;

// The accountant's address of prepararLojaEntrega's store 01.
QString contadorEntrega();

// A store database as the delivery reads it: a sender account on the given
// SMTP port, an accountant, stores 01 (with the accountant), 02 (without
// one) and 03 (inactive), and invoices of the month that starts on
// primeiroDia: two of store 01; store 02's only invoice is a month earlier.
void prepararLojaEntrega(const FbTestDatabase& banco, int portaSmtp, const QDate& primeiroDia);
