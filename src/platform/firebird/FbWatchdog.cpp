#include "platform/firebird/FbWatchdog.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace FbWatchdog {
namespace {
using Clock = std::chrono::steady_clock;

// After a stop signal the run gets this long to end by itself.
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr int kRoundMs = 200;

// A socket is named by its descriptor and its inode: a descriptor number can
// be closed and reused by something else between two looks.
struct Socket {
    int fd;
    ino_t inode;
    bool operator==(const Socket& other) const { return fd == other.fd && inode == other.inode; }
};

struct Attachment {
    std::vector<Socket> sockets;
    int depth = 0;
    std::optional<Clock::time_point> deadline;
    CutReason reason = CutReason::None;
};

std::atomic<int> stopSignal{0};
std::atomic<int> wakeWriteFd{-1};

// The attachment this thread is opening: the sockets it connects meanwhile
// are that attachment's, whatever other threads open at the same time.
thread_local const void* attachingOwner = nullptr;

void shutDown(const Socket& socket)
{
    struct stat info {};
    if (::fstat(socket.fd, &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == socket.inode)
        ::shutdown(socket.fd, SHUT_RDWR);
}

class Watchdog {
public:
    Watchdog()
    {
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0)
            wakeWriteFd = wake_[1];
        std::thread([this] { run(); }).detach();
    }

    std::mutex mutex;
    std::map<const void*, Attachment> attachments;

    void cut(Attachment& attachment, CutReason reason)
    {
        for (const Socket& socket : attachment.sockets)
            shutDown(socket);
        attachment.reason = reason;
    }

private:
    int wake_[2] = {-1, -1};
    std::optional<Clock::time_point> stoppedAt_;

    void run()
    {
        for (;;) {
            pollfd wake{wake_[0], POLLIN, 0};
            if (::poll(&wake, 1, kRoundMs) > 0) {
                char drained[16];
                while (::read(wake_[0], drained, sizeof drained) > 0) {
                }
            }
            std::lock_guard lock(mutex);
            watchRound(Clock::now());
        }
    }

    void watchRound(Clock::time_point now)
    {
        const bool stopping = stopSignal != 0;
        if (stopping && !stoppedAt_)
            stoppedAt_ = now;
        for (auto& [owner, attachment] : attachments) {
            if (attachment.reason != CutReason::None)
                continue;
            if (stopping)
                cut(attachment, CutReason::Stopped);
            else if (attachment.depth > 0 && attachment.deadline && now >= *attachment.deadline)
                cut(attachment, CutReason::Silent);
        }
        if (stoppedAt_ && now - *stoppedAt_ >= kStopGrace)
            endAfterStop();
    }

    // The run did not end by itself after the stop: the server already saw
    // its connections go, so nothing is left to undo.
    [[noreturn]] static void endAfterStop()
    {
        std::fprintf(stderr, "%s\n", stopLine().toLocal8Bit().constData());
        std::fflush(stderr);
        ::_exit(1);
    }
};

Watchdog& watchdog()
{
    static Watchdog* instance = new Watchdog; // lives as long as its thread
    return *instance;
}

Clock::time_point deadlineAfter(int limitSeconds)
{
    return Clock::now() + std::chrono::seconds(limitSeconds);
}
}

void start()
{
    watchdog();
}

void attachStarting(const void* owner, int limitSeconds)
{
    Watchdog& w = watchdog();
    std::lock_guard lock(w.mutex);
    Attachment& attachment = w.attachments[owner];
    attachment = Attachment();
    attachment.depth = 1;
    if (limitSeconds > 0)
        attachment.deadline = deadlineAfter(limitSeconds);
    attachingOwner = owner;
}

void attachFinished(const void* owner, bool attached)
{
    attachingOwner = nullptr;
    Watchdog& w = watchdog();
    std::lock_guard lock(w.mutex);
    Attachment& attachment = w.attachments[owner];
    attachment.depth = 0;
    attachment.deadline.reset();
    if (!attached)
        w.attachments.erase(owner);
}

// A socket that the attaching thread connects, before it connects: a cut
// during the handshake then reaches it too.
void socketConnecting(int fd)
{
    const void* owner = attachingOwner;
    struct stat info {};
    if (!owner || ::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
        return;
    Watchdog& w = watchdog();
    std::lock_guard lock(w.mutex);
    const auto found = w.attachments.find(owner);
    if (found == w.attachments.end())
        return;
    found->second.sockets.push_back({fd, info.st_ino});
    // Cut while this socket was being made: it goes the same way.
    if (found->second.reason != CutReason::None)
        shutDown(found->second.sockets.back());
}

void detached(const void* owner)
{
    Watchdog& w = watchdog();
    std::lock_guard lock(w.mutex);
    w.attachments.erase(owner);
}

void callStarting(const void* owner, int limitSeconds)
{
    Watchdog& w = watchdog();
    std::lock_guard lock(w.mutex);
    const auto found = w.attachments.find(owner);
    if (found == w.attachments.end())
        return;
    if (found->second.depth++ == 0 && limitSeconds > 0)
        found->second.deadline = deadlineAfter(limitSeconds);
}

void callFinished(const void* owner)
{
    Watchdog& w = watchdog();
    std::lock_guard lock(w.mutex);
    const auto found = w.attachments.find(owner);
    if (found == w.attachments.end() || found->second.depth == 0)
        return;
    if (--found->second.depth == 0)
        found->second.deadline.reset();
}

CutReason cutReason(const void* owner)
{
    Watchdog& w = watchdog();
    std::lock_guard lock(w.mutex);
    const auto found = w.attachments.find(owner);
    return found == w.attachments.end() ? CutReason::None : found->second.reason;
}

QString cutText(CutReason reason, int limitSeconds)
{
    switch (reason) {
    case CutReason::Silent:
        return QStringLiteral("O servidor não respondeu em %1 s ([Firebird] TempoLimite); a conexão foi encerrada.")
            .arg(limitSeconds);
    case CutReason::Stopped:
        return QStringLiteral("A execução foi interrompida por um sinal de término; a conexão foi encerrada.");
    case CutReason::None: break;
    }
    return {};
}

void stop(int signalNumber) noexcept
{
    stopSignal = signalNumber;
    const int fd = wakeWriteFd;
    const char byte = 1;
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

bool stopped()
{
    return stopSignal != 0;
}

QString stopLine()
{
    const int signalNumber = stopSignal;
    const char* name = signalNumber == SIGINT ? "SIGINT" : signalNumber == SIGTERM ? "SIGTERM" : nullptr;
    const QString signalName = name ? QString::fromLatin1(name) : QString::number(signalNumber);
    return QStringLiteral("Pelstrom: execução interrompida (%1); o trabalho em andamento no banco não foi "
                          "confirmado (o servidor o desfaz) e os bancos restantes não foram atualizados.")
        .arg(signalName);
}

}

// The client library connects its sockets through this: the program's
// definition comes before the C library's, so the watchdog learns which
// attachment each socket serves.
extern "C" int connect(int fd, const struct sockaddr* address, socklen_t length)
{
    using Connect = int (*)(int, const struct sockaddr*, socklen_t);
    static const auto next = reinterpret_cast<Connect>(::dlsym(RTLD_NEXT, "connect"));
    FbWatchdog::socketConnecting(fd);
    return next(fd, address, length);
}
