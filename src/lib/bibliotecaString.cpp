/*
 * Strips and applies the CNPJ and CPF separator masks and replaces substrings. Every function
 * works on a copy of its argument; the masks are cut from the stripped text by 1-based character
 * ranges.
 */
#include "lib/bibliotecaString.h"

#include <initializer_list>

namespace {
// Takes the text by value, so the caller's string is untouched.
QString removeAll(QString texto, std::initializer_list<QChar> chars)
{
    for (const QChar c : chars)
        texto.remove(c);
    return texto;
}

// Characters first..last, 1-based; past the end gives what is there (possibly nothing).
QString part(const QString& s, int first, int last)
{
    return s.mid(first - 1, last - first + 1);
}
}

QString SubstituirCaractere(const QString& pTexto, const QString& pCharAntigo, const QString& pCharNovo)
{
    // An empty pattern would otherwise insert pCharNovo between every character.
    if (pCharAntigo.isEmpty())
        return pTexto;
    // The copy is needed because replace changes the string in place.
    return QString(pTexto).replace(pCharAntigo, pCharNovo);
}

QString FormataCnpjRetirar(const QString& pTexto)
{
    // Example: "12.345.678/0001-95" becomes "12345678000195".
    return removeAll(pTexto, {u'.', u'/', u'-', u' '});
}

QString FormataCpfRetirar(const QString& pTexto)
{
    return removeAll(pTexto, {u'.', u'-', u' '});
}

QString FormataCnpjCpfRetirar(const QString& pTexto)
{
    // The CNPJ pass already drops the "/" that the CPF pass would keep.
    return FormataCpfRetirar(FormataCnpjRetirar(pTexto));
}

QString FormataCnpj(const QString& pTexto)
{
    const QString s = FormataCnpjRetirar(pTexto);
    if (s.isEmpty())
        return s;
    // Example: "12345678000195" becomes "12.345.678/0001-95".
    return part(s, 1, 2) + u'.' + part(s, 3, 5) + u'.' + part(s, 6, 8) + u'/' + part(s, 9, 12) + u'-'
        + part(s, 13, 14);
}

QString FormataCpf(const QString& pTexto)
{
    const QString s = FormataCpfRetirar(pTexto);
    if (s.isEmpty())
        return s;
    // Example: "12345678909" becomes "123.456.789-09".
    return part(s, 1, 3) + u'.' + part(s, 4, 6) + u'.' + part(s, 7, 9) + u'-' + part(s, 10, 11);
}

QString FormataCnpjCpf(const QString& pTexto)
{
    const QString s = FormataCnpjCpfRetirar(pTexto);
    // The length is taken after stripping, so already-masked input is recognised too.
    if (s.size() == 14)
        return FormataCnpj(s);
    if (s.size() == 11)
        return FormataCpf(s);
    return s;
}
