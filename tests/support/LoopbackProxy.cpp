/*
 * Relays TCP between loopback clients and a target port on one background thread. That thread
 * polls a self-pipe, the listening socket and both ends of every link. The public methods run on
 * the caller's thread: they set atomic flags and write a byte to the pipe, so the blocked poll
 * returns and the loop reads the flags. Only the thread touches the link lists. cut() stops and
 * joins it, and the destructor closes the pipe after that.
 */
#include "LoopbackProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>
#include <vector>

// Every descriptor is close-on-exec: a program the test starts must not keep
// the relay's port listening after a cut.
namespace {
sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Moves what is waiting on from to to; false when either side is gone.
bool relay(int from, int to)
{
    // One recv of at most 16 KiB per ready event; poll reports a socket again while data remains,
    // so the rest is read in later rounds.
    char buffer[16384];
    const ssize_t received = ::recv(from, buffer, sizeof buffer, 0);
    if (received <= 0)
        return false;
    // The sockets are blocking: send repeats until the whole chunk is out, and MSG_NOSIGNAL makes
    // a closed peer an error return instead of SIGPIPE.
    for (ssize_t sent = 0; sent < received;) {
        const ssize_t n = ::send(to, buffer + sent, static_cast<size_t>(received - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

void closeBoth(std::pair<int, int>& link, LoopbackProxy::Cut how)
{
    // A zero linger timeout makes close() send RST and drop unsent data; otherwise shutdown() ends
    // the connection in order first.
    const linger abortive{1, 0};
    for (const int fd : {link.first, link.second}) {
        if (how == LoopbackProxy::Cut::Reset)
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        else
            ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}
}

LoopbackProxy::LoopbackProxy(int targetPort, Cut how, Mode mode) : targetPort_(targetPort), how_(how), mode_(mode)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listenFd_, 8) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(wakeFds_, O_CLOEXEC) != 0)
        throw std::runtime_error("loopback proxy: cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

LoopbackProxy::~LoopbackProxy()
{
    cut();
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void LoopbackProxy::cut()
{
    // exchange() lets only the first call wake and join, so the destructor after an explicit cut()
    // does nothing more.
    if (stop_.exchange(true))
        return;
    wake();
    thread_.join();
}

void LoopbackProxy::cutLinks()
{
    cutLinks_ = true;
    wake();
}

void LoopbackProxy::freeze()
{
    frozen_ = true;
    wake();
}

void LoopbackProxy::thaw()
{
    frozen_ = false;
    wake();
}

void LoopbackProxy::wake()
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFds_[1], &byte, 1);
}

void LoopbackProxy::accept(std::vector<std::pair<int, int>>& links, std::vector<int>& held)
{
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    // Counted before the mode check, so held NeverAnswer connections count too; when the target
    // refuses, the client is closed right away.
    ++accepted_;
    if (mode_ == Mode::NeverAnswer) {
        held.push_back(client);
        return;
    }
    const int server = connectTo(targetPort_);
    if (server >= 0)
        links.emplace_back(client, server);
    else
        ::close(client);
}

void LoopbackProxy::run()
{
    std::vector<std::pair<int, int>> links; // client, server
    std::vector<int> held; // accepted, never answered
    while (!stop_) {
        // Frozen links are not polled: their bytes wait in the kernel, unread.
        const bool relaying = !frozen_;
        std::vector<pollfd> fds{{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        // Links accepted below wait for the next round: fds holds only these.
        size_t polled = relaying ? links.size() : 0;
        for (size_t i = 0; i < polled; ++i) {
            fds.push_back({links[i].first, POLLIN, 0});
            fds.push_back({links[i].second, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            break;
        if (fds[0].revents & POLLIN) {
            char drained[64];
            [[maybe_unused]] const ssize_t n = ::read(wakeFds_[0], drained, sizeof drained);
            if (cutLinks_.exchange(false)) {
                for (auto& link : links)
                    closeBoth(link, how_);
                links.clear();
            }
            // Skipping the rest rebuilds fds, so a freeze or thaw takes effect at once; pending
            // connections and data stay readable for the next round.
            continue;
        }
        if (fds[1].revents & POLLIN)
            accept(links, held);
        for (size_t i = 0; i < polled;) {
            const pollfd& c = fds[2 + 2 * i];
            const pollfd& s = fds[2 + 2 * i + 1];
            // POLLHUP or POLLERR also go through relay(), whose recv then returns 0 or -1 and
            // marks the link dead; the server side is relayed only while the client side is alive.
            const bool alive = (!(c.revents & (POLLIN | POLLHUP | POLLERR)) || relay(c.fd, s.fd))
                && (!(s.revents & (POLLIN | POLLHUP | POLLERR)) || relay(s.fd, c.fd));
            if (alive) {
                ++i;
                continue;
            }
            closeBoth(links[i], how_);
            links.erase(links.begin() + static_cast<long>(i));
            // Removing the pair's two entries shifts later links and their pollfds down together,
            // so i already names the next link: with three links, dropping link 1 puts link 2 at i
            // = 1 and fds[4..5].
            fds.erase(fds.begin() + static_cast<long>(2 + 2 * i), fds.begin() + static_cast<long>(4 + 2 * i));
            --polled;
        }
    }
    for (auto& link : links)
        closeBoth(link, how_);
    for (const int fd : held)
        ::close(fd);
    ::close(listenFd_);
}
