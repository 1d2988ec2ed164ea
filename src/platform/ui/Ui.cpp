/*
 * Keeps one process-wide pointer to the screen host and falls back to a static headless host while
 * none is set, so ui() always answers with some host. The headless host prints each box to
 * standard error under its caption and answers each confirmation with its default button.
 */
#include "platform/ui/Ui.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
HeadlessUi& headless()
{
    static HeadlessUi host;
    return host;
}

UiHost*& current()
{
    static UiHost* host = nullptr;
    return host;
}

void writeToStderr(const char* caption, const QString& text)
{
    QString flat = text;
    // Line endings are folded to "\n" so that a bare "\r" cannot send the terminal cursor back
    // over the printed line; "a\r\nb" and "a\rb" both print as two lines.
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(stderr, "[%s] %s\n", caption, flat.toUtf8().constData());
    std::fflush(stderr);
}
}

UiHost& ui()
{
    return current() ? *current() : headless();
}

void setUi(UiHost* host)
{
    current() = host;
}

void HeadlessUi::information(const QString& text)
{
    writeToStderr("Dorlen", text);
}

void HeadlessUi::error(const QString& text)
{
    writeToStderr("Erro", text);
}

bool HeadlessUi::confirm(const QString& text, bool defaultNo)
{
    // The printed answer matches the returned one: defaultNo true prints " -> Não" and returns
    // false.
    writeToStderr("Confirmação", text + (defaultNo ? QStringLiteral(" -> Não") : QStringLiteral(" -> Sim")));
    return !defaultNo;
}

void HeadlessUi::processEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
