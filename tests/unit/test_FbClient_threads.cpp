// The client library is loaded once per path, also when the first connections
// of a parallel run all start at the same moment.
#include "platform/firebird/FbClient.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <atomic>
#include <thread>
#include <vector>

TEST(FbClient, LoadsFromManyThreadsAtOnce)
{
    const QString library = QStringLiteral("/usr/lib/x86_64-linux-gnu/libfbclient.so.2");
    if (!QFileInfo::exists(library))
        GTEST_SKIP() << "no client library at " << library.toStdString();
    // Each spelling of the same file is a path of its own, so every thread
    // adds entries while the others look them up.
    constexpr int threads = 8;
    constexpr int spellings = 64;
    const auto spelling = [](int n) {
        return QStringLiteral("/usr/lib/x86_64-linux-gnu/") + QStringLiteral("./").repeated(n)
            + QStringLiteral("libfbclient.so.2");
    };
    std::atomic<int> ready{0};
    std::vector<std::vector<FbClient*>> loaded(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            ++ready;
            while (ready.load() < threads) {
            }
            for (int n = 0; n < spellings; ++n)
                loaded[t].push_back(&FbClient::load(spelling(n)));
        });
    for (std::thread& worker : workers)
        worker.join();
    for (int n = 0; n < spellings; ++n) {
        EXPECT_EQ(loaded[0][n]->libraryPath(), spelling(n));
        for (int t = 1; t < threads; ++t)
            EXPECT_EQ(loaded[t][n], loaded[0][n]) << "thread " << t << ", path " << n;
    }
}
