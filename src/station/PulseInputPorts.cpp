/*
 * Lists the input ports of a sound source and switches between them through PulseAudio's
 * asynchronous client library, made to look synchronous. Each public call builds a PulseSession,
 * sends one request, runs the private loop until the answer's callback has filled a local
 * variable, and tears the session down. Connecting and the request each have their own limit of
 * about two seconds, so a call can block for roughly twice that.
 */
#include "station/PulseInputPorts.h"

#include <QElapsedTimer>

#include <pulse/pulseaudio.h>

#include <functional>

namespace kx::station {

namespace {

// A blocking exchange with the server on a main loop of our own, so that
// the program's event loop never waits on the sound server.
class PulseSession {
public:
    PulseSession()
    {
        loop_ = pa_mainloop_new();
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "Kestrelog");
        // NOAUTOSPAWN keeps this from starting a sound server where none is running; the session
        // is then simply not ready.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        // The wait also ends when the connection has failed, so the state is compared with READY
        // once more afterwards.
        ready_ = runUntil([this] {
            const pa_context_state_t s = pa_context_get_state(context_);
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        }) && pa_context_get_state(context_) == PA_CONTEXT_READY;
    }
    ~PulseSession()
    {
        // The context works through the loop's API, so the loop is freed last.
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_mainloop_free(loop_);
    }
    bool ready() const { return ready_; }
    pa_context* context() const { return context_; }

    // Runs the loop until the operation is done; a server that stops
    // answering for two seconds ends the wait.
    bool wait(pa_operation* op)
    {
        if (!op)
            return false;
        const bool done = runUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
        // Cancelling keeps the callback from running later, when the caller's local variable it
        // writes to may be gone.
        if (!done)
            pa_operation_cancel(op);
        pa_operation_unref(op);
        // True means only that the operation is no longer running, not that the server agreed to
        // it.
        return done;
    }

private:
    bool runUntil(const std::function<bool()>& done)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 2000)
                return false;
            // Each pass waits at most 100000 microseconds, a tenth of a second, so the time limit
            // is checked even when the server sends nothing.
            if (pa_mainloop_prepare(loop_, 100000) < 0 || pa_mainloop_poll(loop_) < 0
                || pa_mainloop_dispatch(loop_) < 0)
                return false;
        }
        return true;
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;
};

}  // namespace

PulseInputPorts::Ports PulseInputPorts::of(const QByteArray& source)
{
    Ports ports;
    if (source.isEmpty())
        return ports;
    PulseSession session;
    if (!session.ready())
        return ports;
    auto take = [](pa_context*, const pa_source_info* info, int eol, void* into) {
        // The callback is called a last time with eol set and no source, for the end of the list
        // or an error.
        if (eol || !info)
            return;
        auto* p = static_cast<Ports*>(into);
        for (uint32_t i = 0; i < info->n_ports; ++i) {
            const pa_source_port_info* port = info->ports[i];
            // The strings are copied because the server's data lasts only as long as the callback.
            p->names << QString::fromUtf8(port->name);
            p->descriptions << QString::fromUtf8(port->description ? port->description : port->name);
            if (port == info->active_port)
                p->active = int(i);
        }
    };
    session.wait(pa_context_get_source_info_by_name(session.context(), source.constData(), take, &ports));
    return ports;
}

bool PulseInputPorts::activate(const QByteArray& source, const QString& name)
{
    PulseSession session;
    if (!session.ready())
        return false;
    // Stays false unless the server reports success, so an operation that ended without an answer
    // is not taken for a change of port.
    bool ok = false;
    auto answer = [](pa_context*, int success, void* into) { *static_cast<bool*>(into) = success != 0; };
    const QByteArray port = name.toUtf8();
    return session.wait(pa_context_set_source_port_by_name(session.context(), source.constData(), port.constData(),
                                                           answer, &ok))
           && ok;
}

}  // namespace kx::station
