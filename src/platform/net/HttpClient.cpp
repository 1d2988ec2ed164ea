/*
 * Performs a single blocking HTTP or HTTPS GET through libcurl's easy interface and returns the
 * body. A handle owned by a unique_ptr is limited to the http and https protocols and to an
 * overall timeout. A write callback collects the body into Body and stops the transfer once the
 * byte limit would be passed. A failed transfer becomes a PelstromError, and the size-limit and
 * timeout messages take precedence over curl's own text. A completed transfer must still carry a
 * 2xx status.
 */
#include "platform/net/HttpClient.h"

#include "platform/SilentAbort.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {
// Runs curl_global_init on the first call only, even when several threads call at once.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// overLimit lets the caller tell a transfer stopped by the size limit from other write failures.
struct Body {
    QByteArray bytes;
    qsizetype limit = 0;
    bool overLimit = false;
};

// Answering less than was handed over makes libcurl end the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<Body*>(target);
    const size_t received = size * count;
    // The room left is the limit minus the bytes kept, and a chunk that does not fit is refused
    // whole. For example, with a limit of 4096 and 4000 bytes kept, a 200-byte chunk stops the
    // transfer. A limit of 0 refuses any non-empty body.
    if (received > size_t(body->limit - body->bytes.size())) {
        body->overLimit = true;
        return 0;
    }
    body->bytes.append(data, qsizetype(received));
    return received;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

QString curlErrorText(CURLcode code, const char* buffer)
{
    // The error buffer holds curl's specific message when it was filled; otherwise the generic
    // text for the code is used.
    return QString::fromUtf8(buffer[0] ? buffer : curl_easy_strerror(code));
}

[[noreturn]] void raiseTransferError(CURLcode code, const char* buffer, const QString& url, const Body& body,
    int timeoutSeconds)
{
    // Checked first, because a callback that answers 0 makes curl report its own write error code.
    if (body.overLimit)
        throw PelstromError(QStringLiteral("A resposta de %1 passou de %2 bytes; a transferência foi interrompida.")
                                .arg(url, QString::number(body.limit)));
    if (code == CURLE_OPERATION_TIMEDOUT)
        throw PelstromError(QStringLiteral("A resposta de %1 não chegou inteira em %2 s; a transferência foi "
                                           "interrompida.\r\n%3")
                                .arg(url, QString::number(timeoutSeconds), curlErrorText(code, buffer)));
    throw PelstromError(curlErrorText(code, buffer));
}

void checkStatus(CURL* handle)
{
    long status = 0;
    // Only the last response counts, and 3xx redirects are not followed because redirect following
    // is never enabled here, so they fail too.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // A redirect or an error page is not the document asked for.
    if (status < 200 || status > 299)
        throw PelstromError(QStringLiteral("The requested URL returned error: %1").arg(status));
}
}

QByteArray httpGet(const QString& url, int timeoutSeconds, qsizetype maxBodyBytes)
{
    initCurlOnce();
    CurlHandle handle(curl_easy_init());
    if (!handle)
        throw PelstromError(QStringLiteral("Failed to initialize the HTTP client"));

    const QByteArray urlBytes = url.toUtf8();
    Body body;
    // A negative limit becomes 0.
    body.limit = std::max<qsizetype>(0, maxBodyBytes);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    // The URL comes from a settings file: never let it reach file:// or other schemes.
    if (curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK)
        throw PelstromError(QStringLiteral("The HTTP client cannot restrict its protocols"));
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for timeouts, which matters when it runs outside the main
    // thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A negative timeout becomes 0, which libcurl reads as no limit.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(std::max(0, timeoutSeconds)));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK)
        raiseTransferError(code, errorBuffer, url, body, timeoutSeconds);
    // Reached only after the transfer succeeded, so the body is complete when the status is
    // checked.
    checkStatus(h);
    return body.bytes;
}
