/*
 * Runs a blocking function on a detached thread and waits for its int result up to a deadline.
 * State belongs to the gate and lets one piece of work run at a time; Job belongs to one call and
 * carries its result back. Both are held by shared_ptr, so a thread that outlives its caller, or
 * the gate, still has them to write to.
 */
#include "OffThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace zq {

struct OffThreadGate::State {
    std::mutex mutex;
    bool busy = false;   // a call still runs (perhaps abandoned)
};

namespace {
struct Job {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    int result = 0;
};
} // namespace

OffThreadGate::OffThreadGate() : m_state(std::make_shared<State>()) {}

OffThreadGate::~OffThreadGate() = default;

int OffThreadGate::call(std::function<int()> work, int timeoutMs, int timedOut)
{
    auto state = m_state;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->busy)
            return timedOut;
        state->busy = true;
    }
    auto job = std::make_shared<Job>();
    // If no thread can start, no worker will clear busy, so the handler frees the gate itself.
    try {
        std::thread([state, job, work = std::move(work)] {
            const int result = work();
            // Free before the answer: the caller may call again at once.
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->busy = false;
            }
            {
                std::lock_guard<std::mutex> lock(job->mutex);
                job->result = result;
                job->done = true;
            }
            job->doneChanged.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->busy = false;
        return timedOut;
    }

    QCoreApplication *app = QCoreApplication::instance();
    const bool pump = app && QThread::currentThread() == app->thread();
    QDeadlineTimer deadline(std::max(0, timeoutMs));
    std::unique_lock<std::mutex> lock(job->mutex);
    while (!job->done && !deadline.hasExpired()) {
        // Slices of at most 10 ms bring the main thread back to its events; other threads sleep
        // for the whole remainder.
        const qint64 slice = pump ? std::min<qint64>(10, deadline.remainingTime()) : deadline.remainingTime();
        job->doneChanged.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(1, slice)));
        if (pump && !job->done) {
            // Released so the worker can post its result meanwhile; an event handler that calls
            // this gate again gets timedOut while the work runs.
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            lock.lock();
        }
    }
    return job->done ? job->result : timedOut;
}

} // namespace zq
