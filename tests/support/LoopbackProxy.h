#pragma once
#include <QString>

#include <atomic>
#include <thread>

// A TCP relay on a free loopback port to a target port, so a test can cut a
// live connection and see what the client makes of it. cut() ends every
// relayed connection and stops listening.
class LoopbackProxy {
public:
    // Reset: as a broken network (RST); Close: an orderly end, as when the
    // server process goes away.
    enum class Cut { Reset, Close };

    explicit LoopbackProxy(int targetPort, Cut how = Cut::Reset);
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    int port() const { return port_; }
    void cut();

private:
    void run();

    int targetPort_;
    Cut how_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
