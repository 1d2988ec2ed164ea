#pragma once
#include <QByteArray>
#include <QString>

// GET of an http(s) URL; answers the body. Any failure (no connection, name
// not resolved, a status outside 2xx) raises PelstromError with libcurl's own
// text. timeoutSeconds bounds the whole request, body included (0: no bound);
// a body longer than maxBodyBytes ends the transfer. Both raise PelstromError
// in Portuguese, so a page that never ends can neither hang the caller nor
// fill its memory.
QByteArray httpGet(const QString& url, int timeoutSeconds, qsizetype maxBodyBytes = 4096);
