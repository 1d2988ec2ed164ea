/*
 * Sends one e-mail through libcurl's SMTP support and returns a success flag with a message text.
 * smtpSend first checks the addresses and host so nothing in them can end an SMTP command line, a
 * header or the URL. It then sets the connection options, the recipient list, the header lines and
 * a MIME body with attachments before performing the transfer. Failures found before sending are
 * thrown as Refusal and caught at the end of smtpSend, and curl failures are mapped to a
 * Portuguese text followed by curl's detail. Timeouts are process-wide in currentTimeouts and are
 * read on each send. smtpHeaderText turns non-ASCII header text into base64 encoded words.
 */
#include "platform/net/SmtpClient.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

namespace {
// Read by configure on every send, so a change made by setSmtpTimeouts applies from the next send.
SmtpTimeouts currentTimeouts;

const QString kCrLf = QStringLiteral("\r\n");

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using MimeHandle = std::unique_ptr<curl_mime, MimeDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_slist_append returns the list's head, and that head is the pointer the Slist already owns
// once the list is not empty. The release comes first so that reset does not free the list it is
// being given. When the append fails, the old list stays owned.
void append(Slist& list, const QByteArray& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.constData());
    if (!grown)
        throw std::bad_alloc();
    list.release();
    list.reset(grown);
}

// The message's own failure, before anything is sent.
class Refusal : public std::exception {
public:
    explicit Refusal(QString text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return "refused"; }
    QString text() const { return text_; }

private:
    QString text_;
};

// Control characters become spaces, so a value echoed into a message or header cannot start a new
// line.
QString withoutControls(const QString& text)
{
    QString clean = text;
    for (QChar& c : clean)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    return clean;
}

bool isPrintableAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// An address goes into SMTP commands and headers: nothing there may end a
// line or close the angle brackets.
QString checkedAddress(const QString& raw, const QString& role)
{
    const QString address = raw.trimmed();
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == u'<' || c == u'>' || c == u',' || c == u';')
            throw Refusal(QStringLiteral("O endereço de e-mail do ") + role + QStringLiteral(" \"")
                + withoutControls(address) + QStringLiteral("\" não é válido."));
    }
    return address;
}

// Blank entries are skipped rather than refused, so ["", "a@x"] yields one address.
QStringList checkedAddresses(const QStringList& raw, const QString& role)
{
    QStringList addresses;
    for (const QString& address : raw)
        if (!address.trimmed().isEmpty())
            addresses.append(checkedAddress(address, role));
    return addresses;
}

// Host names and IP literals only: a host must not add a path, user or port to the URL.
QString checkedHost(const QString& host)
{
    const QString trimmed = host.trimmed();
    bool valid = !trimmed.isEmpty();
    for (const QChar c : trimmed)
        valid = valid && (c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_' || c == u':') && c.unicode() < 0x80;
    if (!valid)
        throw Refusal(QStringLiteral("O servidor de e-mail \"") + withoutControls(host)
            + QStringLiteral("\" não é um nome válido."));
    return trimmed.contains(u':') ? u'[' + trimmed + u']' : trimmed;
}

// Backslashes are escaped before quotes, so the backslashes added for quotes are not doubled.
QByteArray quotedDisplayName(const QString& name)
{
    QString escaped = withoutControls(name);
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + escaped.toUtf8() + '"';
}

QByteArray mailbox(const QString& name, const QString& address)
{
    if (name.isEmpty())
        return address.toUtf8();
    // Non-ASCII names are sent as encoded words instead of a quoted string.
    const QByteArray shown = isPrintableAscii(name) ? quotedDisplayName(name) : smtpHeaderText(name);
    return shown + " <" + address.toUtf8() + '>';
}

QByteArray domainOf(const QString& address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    // An address with no '@' or nothing after it gives "localhost". The result only names the
    // Message-ID's domain.
    return at < 0 || at + 1 >= address.size() ? QByteArray("localhost") : address.mid(at + 1).toUtf8();
}

// Bcc is left out of the headers on purpose; those recipients only reach the RCPT list in
// smtpSend.
Slist headerLines(const SmtpMessage& message, const QString& from, const QStringList& to, const QStringList& cc)
{
    Slist headers;
    append(headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toUtf8());
    append(headers, "From: " + mailbox(message.fromName, from));
    if (!to.isEmpty())
        append(headers, "To: " + to.join(QStringLiteral(", ")).toUtf8());
    if (!cc.isEmpty())
        append(headers, "Cc: " + cc.join(QStringLiteral(", ")).toUtf8());
    append(headers, "Subject: " + smtpHeaderText(message.subject));
    append(headers, "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + '@'
            + domainOf(from) + '>');
    return headers;
}

QString bodyWithCrLf(const QString& body)
{
    QString text = body;
    // CRLF is folded to LF first so it is not doubled, then a lone CR becomes LF, then every LF
    // becomes CRLF. For example, "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n".
    text.replace(kCrLf, QStringLiteral("\n")).replace(u'\r', u'\n').replace(u'\n', kCrLf);
    return text;
}

// Any failure while building the MIME parts refuses the message before a connection is made.
void check(CURLcode code)
{
    if (code != CURLE_OK)
        throw Refusal(QStringLiteral("Falha ao montar o e-mail.") + kCrLf + QString::fromUtf8(curl_easy_strerror(code)));
}

MimeHandle buildMime(CURL* curl, const SmtpMessage& message)
{
    MimeHandle mime(curl_mime_init(curl));
    curl_mimepart* body = curl_mime_addpart(mime.get());
    const QByteArray text = bodyWithCrLf(message.body).toUtf8();
    check(curl_mime_data(body, text.constData(), size_t(text.size())));
    check(curl_mime_type(body, message.html ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8"));
    check(curl_mime_encoder(body, "quoted-printable"));
    for (const QString& path : message.attachments) {
        const QFileInfo info(path);
        // Checked up front so a missing file refuses the message, because curl reads the file only
        // during the transfer, where a failure shows as CURLE_READ_ERROR.
        if (!info.isFile() || !info.isReadable())
            throw Refusal(QStringLiteral("O anexo \"") + path + QStringLiteral("\" não existe ou não pode ser lido."));
        curl_mimepart* part = curl_mime_addpart(mime.get());
        check(curl_mime_filedata(part, QFile::encodeName(path).constData()));
        check(curl_mime_filename(part, info.fileName().toUtf8().constData()));
        // Only a .zip suffix, in any case, gets its own type.
        const bool zip = info.suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0;
        check(curl_mime_type(part, zip ? "application/zip" : "application/octet-stream"));
        check(curl_mime_encoder(part, "base64"));
    }
    return mime;
}

// Adds the CAs of the file to those curl already loaded (the system's), so a
// private CA does not take the place of the public ones.
CURLcode addTrustedCas(CURL*, void* sslContext, void* caFile)
{
    const QByteArray& path = *static_cast<const QByteArray*>(caFile);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    BIO* bio = BIO_new_file(path.constData(), "r");
    if (!bio)
        return CURLE_SSL_CACERT_BADFILE;
    int added = 0;
    while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, certificate) == 1)
            ++added;
        X509_free(certificate);
    }
    BIO_free(bio);
    ERR_clear_error(); // the read past the last certificate leaves an error behind
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// Known curl codes pick a specific text. Otherwise curl's detail is searched for the SMTP command
// the server rejected, RCPT before MAIL. smtpCode is the last reply code, 0 when none arrived.
QString failureText(CURLcode code, long smtpCode, const QString& detail, const SmtpMessage& message)
{
    const QString server = message.host + u':' + QString::number(message.port);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar ao servidor de e-mail ") + server + u'.';
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("O servidor de e-mail ") + server + QStringLiteral(" não respondeu a tempo.");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("O servidor de e-mail recusou o usuário ou a senha da conta ") + message.user + u'.';
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("O certificado do servidor de e-mail ") + server
            + QStringLiteral(" não pôde ser verificado; a mensagem não foi enviada.");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Não foi possível estabelecer a conexão segura com o servidor de e-mail ") + server + u'.';
    case CURLE_READ_ERROR:
        return QStringLiteral("Não foi possível ler o anexo do e-mail.");
    default:
        break;
    }
    if (detail.contains(QStringLiteral("RCPT")))
        return QStringLiteral("O servidor de e-mail recusou o destinatário (código %1).").arg(smtpCode);
    if (detail.contains(QStringLiteral("MAIL")))
        return QStringLiteral("O servidor de e-mail recusou o remetente %1 (código %2).").arg(message.from).arg(smtpCode);
    return QStringLiteral("Não foi possível enviar o e-mail pelo servidor ") + server + u'.';
}

// VERIFYPEER 1 with VERIFYHOST 2 requires both a trusted chain and a certificate that matches the
// host name.
void configure(CURL* curl, const QByteArray& url, char* errorBuffer)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    if (curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps") != CURLE_OK)
        throw Refusal(QStringLiteral("O cliente de e-mail não consegue restringir seus protocolos."));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(currentTimeouts.connectSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(currentTimeouts.totalSeconds));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
}
}

SmtpTimeouts smtpTimeouts()
{
    return currentTimeouts;
}

void setSmtpTimeouts(const SmtpTimeouts& timeouts)
{
    currentTimeouts = timeouts;
}

// ASCII text without controls is returned as is. Anything else is split into encoded words of at
// most 45 UTF-8 bytes, joined by CRLF and a space so the header folds. For example, 30 two-byte
// characters give 22 characters (44 bytes) in the first word and 8 in the second.
QByteArray smtpHeaderText(const QString& text)
{
    const QString clean = withoutControls(text);
    if (isPrintableAscii(clean))
        return clean.toUtf8();
    // 45 bytes of UTF-8 make 60 of base64: with "=?UTF-8?B?" and "?=" 72 in all.
    constexpr qsizetype maxBytes = 45;
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        // A surrogate pair is taken together so one character's UTF-8 bytes are never split across
        // two words. A high surrogate at the very end is taken alone.
        const qsizetype length = clean[i].isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const QByteArray character = clean.mid(i, length).toUtf8();
        i += length - 1;
        if (chunk.size() + character.size() > maxBytes) {
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
            chunk.clear();
        }
        chunk += character;
    }
    if (!chunk.isEmpty())
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    return words.join("\r\n ");
}

SmtpResult smtpSend(const SmtpMessage& message)
{
    initCurlOnce();
    try {
        const QString from = checkedAddress(message.from, QStringLiteral("remetente"));
        const QStringList to = checkedAddresses(message.to, QStringLiteral("destinatário"));
        const QStringList cc = checkedAddresses(message.cc, QStringLiteral("destinatário"));
        const QStringList bcc = checkedAddresses(message.bcc, QStringLiteral("destinatário"));
        // At least one address in To, Cc or Bcc is required.
        if (to.isEmpty() && cc.isEmpty() && bcc.isEmpty())
            throw Refusal(QStringLiteral("O e-mail não tem destinatário."));
        // implicitTls selects smtps, where TLS starts with the connection; otherwise the URL is
        // plain smtp.
        const QByteArray url = (message.implicitTls ? "smtps://" : "smtp://") + checkedHost(message.host).toUtf8()
            + ':' + QByteArray::number(message.port);

        CurlHandle handle(curl_easy_init());
        if (!handle)
            throw Refusal(QStringLiteral("Não foi possível iniciar o cliente de e-mail."));
        CURL* curl = handle.get();
        // Passed to curl by pointer, so it must outlive curl_easy_perform, which it does in this
        // scope.
        char errorBuffer[CURL_ERROR_SIZE] = {};
        configure(curl, url, errorBuffer);

        // curl keeps a pointer to this QByteArray, so it must stay alive until the transfer ends.
        const QByteArray caFile = QFile::encodeName(message.caFile);
        if (!caFile.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addTrustedCas);
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &caFile);
        }
        const QByteArray user = message.user.toUtf8();
        const QByteArray password = message.password.toUtf8();
        // Without a user name no login is attempted.
        if (!user.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        }
        // The brackets are added here, which is why checkedAddress forbids them inside an address.
        const QByteArray mailFrom = '<' + from.toUtf8() + '>';
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
        Slist recipients;
        // To, Cc and Bcc all become RCPT commands, in that order.
        for (const QString& address : to + cc + bcc)
            append(recipients, '<' + address.toUtf8() + '>');
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());

        Slist headers = headerLines(message, from, to, cc);
        // For an SMTP upload of MIME data, libcurl sends this list as the message's top-level
        // headers.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
        MimeHandle mime = buildMime(curl, message);
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());

        const CURLcode code = curl_easy_perform(curl);
        if (code == CURLE_OK)
            return {true, {}};
        long smtpCode = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &smtpCode);
        const QString detail = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
        // The friendly text comes first, and curl's raw detail follows on the next line.
        return {false, failureText(code, smtpCode, detail, message) + kCrLf + detail};
    } catch (const Refusal& refusal) {
        return {false, refusal.text()};
    }
}
