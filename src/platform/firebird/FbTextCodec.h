#pragma once
#include <QByteArray>
#include <QString>

// Converts between QString and the bytes of a Firebird character set (the
// connection's lc_ctype). NONE and unknown sets are taken as UTF-8, this
// platform's 8-bit text.
class FbTextCodec {
public:
    explicit FbTextCodec(const QString& firebirdCharset = QStringLiteral("UTF8"));

    QString charset() const { return charset_; }
    QString decode(const QByteArray& bytes) const;
    QByteArray encode(const QString& text) const;

    // Bytes one character takes at most in the character set with this id.
    static int maxBytesPerChar(unsigned charsetId);
    static constexpr unsigned octetsCharsetId = 1;

private:
    QString charset_;
    QByteArray qtName_; // empty: UTF-8
};
