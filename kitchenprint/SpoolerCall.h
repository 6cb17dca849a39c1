#pragma once
#include <QElapsedTimer>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zq::kitchenprint {

// Calls into the print spooler that may never answer (a hung CUPS daemon, a
// remote queue that does not reply) run on threads of their own (kept, not
// started afresh for every call) while the caller waits a bounded time,
// running pump meanwhile so the window keeps answering. A call that does not
// end in time is left to end on its own; its result is dropped.
class SpoolerCall {
public:
    // Calls that have not ended yet, across the program; beyond kMaxOpen no new
    // call is started (it fails at once), so a dead spooler cannot pile up threads.
    static std::atomic<int> &openCalls();
    static constexpr int kMaxOpen = 32;
    // Runs task on a thread of the spooler calls' own.
    static void run(std::function<void()> task);

    // Runs every task at once and waits until all have ended or timeoutMs has
    // passed. Element i holds task i's result, or nothing when it did not end
    // in time (or could not be started).
    template <typename T>
    static QList<std::optional<T>> all(const QList<std::function<T()>> &tasks, int timeoutMs,
                                       const std::function<void()> &pump)
    {
        struct Shared {
            std::mutex m;
            std::condition_variable cv;
            QList<std::optional<T>> results;
            int pending = 0;
        };
        auto shared = std::make_shared<Shared>();
        shared->results.resize(tasks.size());
        for (int i = 0; i < tasks.size(); ++i) {
            if (openCalls().fetch_add(1) >= kMaxOpen) {
                openCalls().fetch_sub(1);
                continue;
            }
            {
                std::lock_guard lock(shared->m);
                ++shared->pending;
            }
            run([shared, task = tasks.at(i), i] {
                T value = task();
                {
                    std::lock_guard lock(shared->m);
                    shared->results[i] = std::move(value);
                    --shared->pending;
                }
                shared->cv.notify_all();
                openCalls().fetch_sub(1);
            });
        }
        QElapsedTimer clock;
        clock.start();
        std::unique_lock lock(shared->m);
        while (shared->pending > 0) {
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0)
                break;
            if (!pump) {
                shared->cv.wait_for(lock, std::chrono::milliseconds(left));
                continue;
            }
            shared->cv.wait_for(lock, std::chrono::milliseconds(std::min<qint64>(left, 10)));
            if (shared->pending == 0)
                break;
            lock.unlock();
            pump();
            lock.lock();
        }
        return shared->results;
    }

    template <typename T>
    static std::optional<T> one(std::function<T()> task, int timeoutMs, const std::function<void()> &pump)
    {
        return all<T>({std::move(task)}, timeoutMs, pump).first();
    }
};

} // namespace zq::kitchenprint
