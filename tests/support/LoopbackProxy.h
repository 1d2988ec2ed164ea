#pragma once
#include <QString>

#include <atomic>
#include <thread>
#include <vector>

// A TCP relay on a free loopback port to a target port, so a test can cut a
// live connection, or make it go silent, and see what the client makes of it.
class LoopbackProxy {
public:
    // Reset: as a broken network (RST); Close: an orderly end, as when the
    // server process goes away.
    enum class Cut { Reset, Close };
    // Relay: forwards both ways; NeverAnswer: accepts connections and holds
    // them open without ever reaching the target (a server that hangs).
    enum class Mode { Relay, NeverAnswer };

    explicit LoopbackProxy(int targetPort, Cut how = Cut::Reset, Mode mode = Mode::Relay);
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    int port() const { return port_; }
    // Connections accepted so far.
    int accepted() const { return accepted_; }
    // Ends every relayed connection and stops listening.
    void cut();
    // Ends the connections relayed so far (a blip); new ones are relayed.
    void cutLinks();
    // Keeps every connection open on both sides but moves no byte any more
    // (a peer gone silent); new connections are accepted and held the same
    // way. thaw() forwards again, what waited included.
    void freeze();
    void thaw();

private:
    void run();
    void wake();
    void accept(std::vector<std::pair<int, int>>& links, std::vector<int>& held);

    int targetPort_;
    Cut how_;
    Mode mode_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> frozen_{false};
    std::atomic<bool> cutLinks_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};
