#pragma once
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>

// The quiet way out after an error has already been reported: the command
// guard swallows it without a message.
// It may carry the text of the error it stands for, so that a caller that
// records failures (the update results) keeps more than "Operation aborted".
class SilentAbort : public std::exception {
public:
    SilentAbort() = default;
    explicit SilentAbort(const QString& reportedError) : reportedError_(reportedError) {}
    const char* what() const noexcept override { return "Operation aborted"; }
    QString reportedError() const { return reportedError_; }

private:
    QString reportedError_;
};

// An error whose text is meant for the user (Portuguese, already worded).
class PelstromError : public std::runtime_error {
public:
    explicit PelstromError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

[[noreturn]] void Abort();
[[noreturn]] void Abort(const QString& reportedError);

// The error's own text: for a silent abort the error it reported, if known.
QString errorText(const std::exception& error);

// Runs a command handler: the silent abort ends it quietly, any other error is
// shown in an error box. Answers true when the handler ran to its end.
bool runGuarded(const std::function<void()>& handler);
// The program puts its translation of error texts here; the guard shows
// what it returns.
void setGuardMessageFilter(std::function<QString(const QString&)> filter);

// "Request the end of the application": a flag read by the loops and by main.
// afterError makes the program's exit code 1, so that a scheduler can tell an
// unattended run that an error ended from one that ran to its end.
void requestTermination(bool afterError = false);
bool terminationRequested();
bool terminationAfterError();
void clearTerminationRequest();
