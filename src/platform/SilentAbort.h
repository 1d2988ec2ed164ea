#pragma once
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>

// The quiet way out after an error has already been reported: the command
// guard swallows it without a message.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// An error whose text is meant for the user (Portuguese, already worded).
class PelstromError : public std::runtime_error {
public:
    explicit PelstromError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

[[noreturn]] void Abort();

// Runs a command handler: the silent abort ends it quietly, any other error is
// shown in an error box. Answers true when the handler ran to its end.
bool runGuarded(const std::function<void()>& handler);

// "Request the end of the application": a flag read by the loops and by main.
void requestTermination();
bool terminationRequested();
void clearTerminationRequest();
