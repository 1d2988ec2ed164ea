#pragma once
#include <QByteArray>
#include <QString>

// GET of an http(s) URL; answers the body. Any failure (no connection, name
// not resolved, a status outside 2xx, time-out) raises PelstromError with
// libcurl's own text. timeoutSeconds bounds the whole request (0: no bound).
QByteArray httpGet(const QString& url, int timeoutSeconds);
