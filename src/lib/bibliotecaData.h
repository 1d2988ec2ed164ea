#pragma once
#include <QDate>
#include <QDateTime>

// Day 1 of the month; a month outside 1..12 or a year outside 1..9999 raises PelstromError.
QDate DataRetornaPrimeiroDiaDoMes(int pMes, int pAno);
// Months above 12 roll into the following years; month 0 is December of the year before.
QDate DataRetornaUltimoDiaDoMes(int pMes, int pAno);
// A null or invalid date raises PelstromError.
QDate DataRetornaUltimoDiaDoMes(const QDate& pData);
QDate DataRetornaUltimoDiaDoMes(const QDateTime& pData);
// pQtMeses whole months back, the day clamped to the target month; no time of day.
// An invalid date raises PelstromError.
QDate DataDecrementaMes(const QDate& pData, int pQtMeses);
QDate DataDecrementaMes(const QDateTime& pData, int pQtMeses);
