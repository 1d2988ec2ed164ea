/*
 * Maps a Firebird character set name to a Qt encoding name once, at construction, and converts
 * with a new decoder or encoder on each call. An empty Qt name means UTF-8 in both directions.
 * maxBytesPerChar works from a numeric charset id alone and needs no instance.
 */
#include "platform/firebird/FbTextCodec.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
// Firebird names the sets differently from ICU/Qt: WIN1252, ISO8859_1, KOI8R.
QByteArray qtEncodingName(const QString& firebirdCharset)
{
    // Names are compared trimmed and upper-cased, so " win1252 " is treated like WIN1252.
    const QString name = firebirdCharset.trimmed().toUpper();
    if (name.isEmpty() || name == QLatin1String("UTF8") || name == QLatin1String("UNICODE_FSS")
        || name == QLatin1String("NONE") || name == QLatin1String("OCTETS"))
        return {};
    QString qtName = name;
    static const QRegularExpression windows(QStringLiteral("^WIN(\\d+)$"));
    static const QRegularExpression iso(QStringLiteral("^ISO8859_(\\d+)$"));
    static const QRegularExpression dos(QStringLiteral("^DOS(\\d+)$"));
    // Examples: WIN1251 gives windows-1251, ISO8859_2 gives ISO-8859-2, DOS866 gives IBM866 and
    // KOI8U gives KOI8-U. A name that matches no pattern is tried unchanged.
    if (auto m = windows.match(name); m.hasMatch())
        qtName = QStringLiteral("windows-") + m.captured(1);
    else if (auto m = iso.match(name); m.hasMatch())
        qtName = QStringLiteral("ISO-8859-") + m.captured(1);
    else if (auto m = dos.match(name); m.hasMatch())
        qtName = QStringLiteral("IBM") + m.captured(1);
    else if (name == QLatin1String("KOI8R") || name == QLatin1String("KOI8U"))
        qtName = QStringLiteral("KOI8-") + name.right(1);
    else if (name == QLatin1String("ASCII"))
        qtName = QStringLiteral("ISO-8859-1");
    const QByteArray bytes = qtName.toLatin1();
    // A name Qt cannot decode falls back to empty, so an unknown set is read as UTF-8 instead of
    // failing at each conversion.
    return QStringDecoder(bytes.constData()).isValid() ? bytes : QByteArray();
}
}

FbTextCodec::FbTextCodec(const QString& firebirdCharset)
    : charset_(firebirdCharset)
    , qtName_(qtEncodingName(firebirdCharset))
{
}

QString FbTextCodec::decode(const QByteArray& bytes) const
{
    if (qtName_.isEmpty())
        return QString::fromUtf8(bytes);
    // A new decoder per call keeps the method const and carries no partial byte sequence from one
    // call into the next.
    QStringDecoder decoder(qtName_.constData());
    return decoder.decode(bytes);
}

QByteArray FbTextCodec::encode(const QString& text) const
{
    if (qtName_.isEmpty())
        return text.toUtf8();
    QStringEncoder encoder(qtName_.constData());
    return encoder.encode(text);
}

int FbTextCodec::maxBytesPerChar(unsigned charsetId)
{
    switch (charsetId) {
    case 3: // UNICODE_FSS
        return 3;
    case 4: // UTF8
    case 69: // GB18030
        return 4;
    case 5: case 6: case 44: case 56: case 57: case 67: case 68:
        return 2; // SJIS_0208, EUCJ_0208, KSC_5601, BIG_5, GB_2312, GBK, CP943C
    default:
        // Every other id counts as one byte per character.
        return 1;
    }
}
