#pragma once
#include <functional>
#include <memory>

// Runs one device call on a thread of its own and waits for its answer. On the
// program's main thread the wait keeps windows painted and timers running but
// takes no input, as the drawer's pulse does. A call that does not answer within
// timeoutMs is left to finish on its own and the wait answers timedOut; while it
// hangs, further calls through the same gate answer timedOut at once.
namespace zq {

class OffThreadGate {
public:
    OffThreadGate();
    ~OffThreadGate();
    OffThreadGate(const OffThreadGate &) = delete;
    OffThreadGate &operator=(const OffThreadGate &) = delete;

    int call(std::function<int()> work, int timeoutMs, int timedOut);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace zq
