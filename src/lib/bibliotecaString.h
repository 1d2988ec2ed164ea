#pragma once
#include <QString>

// Every occurrence of pCharAntigo (any length) replaced by pCharNovo (may be empty).
QString SubstituirCaractere(const QString& pTexto, const QString& pCharAntigo, const QString& pCharNovo);

// Removes ".", "/", "-" and " ".
QString FormataCnpjRetirar(const QString& pTexto);
// Removes ".", "-" and " "; a "/" stays.
QString FormataCpfRetirar(const QString& pTexto);
QString FormataCnpjCpfRetirar(const QString& pTexto);

// 00.000.000/0000-00 over the stripped text; its length is not checked.
QString FormataCnpj(const QString& pTexto);
// 000.000.000-00 over the stripped text; its length is not checked.
QString FormataCpf(const QString& pTexto);
// CNPJ mask for 14 characters, CPF mask for 11, otherwise the stripped text.
QString FormataCnpjCpf(const QString& pTexto);
