/*
 * Month arithmetic on QDate: the first and last day of a month, and going back whole months. A bad
 * month, year or date raises PelstromError.
 */
#include "lib/bibliotecaData.h"

#include "platform/SilentAbort.h"

namespace {
QDate encodeDate(int ano, int mes, int dia)
{
    const QDate data(ano, mes, dia);
    if (ano < 1 || ano > 9999 || !data.isValid())
        throw PelstromError(QStringLiteral("Data inválida: dia %1, mês %2, ano %3.").arg(dia).arg(mes).arg(ano));
    return data;
}

void requireValid(const QDate& pData)
{
    if (!pData.isValid())
        throw PelstromError(QStringLiteral("Data inválida."));
}
}

QDate DataRetornaPrimeiroDiaDoMes(int pMes, int pAno)
{
    return encodeDate(pAno, pMes, 1);
}

QDate DataRetornaUltimoDiaDoMes(int pMes, int pAno)
{
    int mes = pMes + 1;
    int ano = pAno;
    // Example: pMes 12 gives mes 13, which rolls to month 1 of the next year; the day before that
    // is the 31st of December.
    while (mes > 12) {
        mes -= 12;
        ++ano;
    }
    return DataRetornaPrimeiroDiaDoMes(mes, ano).addDays(-1);
}

QDate DataRetornaUltimoDiaDoMes(const QDate& pData)
{
    // A null date is a caller's fault: a made-up month would pass unnoticed.
    requireValid(pData);
    return DataRetornaUltimoDiaDoMes(pData.month(), pData.year());
}

QDate DataRetornaUltimoDiaDoMes(const QDateTime& pData)
{
    return DataRetornaUltimoDiaDoMes(pData.date());
}

QDate DataDecrementaMes(const QDate& pData, int pQtMeses)
{
    requireValid(pData);
    int ano = pData.year();
    int mes = pData.month();
    if (pQtMeses > 0) {
        // Same as stepping back one month at a time, without the loop.
        const int mesesDesdeAnoZero = ano * 12 + (mes - 1) - pQtMeses;
        ano = mesesDesdeAnoZero / 12;
        mes = mesesDesdeAnoZero % 12 + 1;
    }
    const int ultimoDia = DataRetornaUltimoDiaDoMes(mes, ano).day();
    // The day is clamped: the 31st going to a 30-day month becomes the 30th.
    return encodeDate(ano, mes, qMin(pData.day(), ultimoDia));
}

QDate DataDecrementaMes(const QDateTime& pData, int pQtMeses)
{
    return DataDecrementaMes(pData.date(), pQtMeses);
}
