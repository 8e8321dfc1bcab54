// SPDX-License-Identifier: BSD-2-Clause
// interruption.cpp - the signal watch thread and the stop request.
#include "interruption.h"

#include "temporary_files.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace reverse_video {

namespace {

// Turns termination signals and a closed output pipe into one stop flag that other code polls
// through StopRequested. StartSignalWatch blocks the watched signals and leaves them to a detached
// thread; it must run before other threads start, since they inherit the mask. The first signal
// asks for an orderly stop, the second ends the process.
std::atomic<bool> stopRequested{false};
std::atomic<int> firstSignal{0};
std::atomic<bool> outputClosed{false};
bool pipeSignalIgnoredAtStart = false;

sigset_t WatchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Uses bare write, since a thread still running at exit might hold the lock of stderr.
void WriteToStandardError(const char *text) {
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    while (length > 0) {
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

[[noreturn]] void WatchSignals(sigset_t set) {
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        int none = 0;
        // Succeeds only while firstSignal is 0, so the first signal's number is kept for the exit
        // status: SIGINT, then SIGTERM, exits with 130.
        if (firstSignal.compare_exchange_strong(none, signal)) {
            stopRequested.store(true);
            continue;
        }
        // A second signal: no waiting for the files in progress. Once the
        // temporary files are gone no thread can make another, and the
        // finished outputs are already in place.
        RemoveTemporaryFilesForExit();
        WriteToStandardError("reverse-video: interrupted again: stopped at once\n");
        // _exit skips static destructors, which could pull objects from under running threads.
        _exit(128 + firstSignal.load());
    }
}

}  // namespace

bool StartSignalWatch() {
    struct sigaction pipeAction {};
    sigaction(SIGPIPE, nullptr, &pipeAction);
    // Read before the next line overwrites it; NoteOutputFailure needs the inherited setting.
    pipeSignalIgnoredAtStart = pipeAction.sa_handler == SIG_IGN;
    std::signal(SIGPIPE, SIG_IGN);

    const sigset_t set = WatchedSignals();
    sigset_t previous;
    if (pthread_sigmask(SIG_BLOCK, &set, &previous) != 0) {
        return false;
    }
    try {
        std::thread(WatchSignals, set).detach();
    } catch (const std::system_error &) {
        // Without a watch thread, signals left blocked would stay pending and Ctrl-C would do
        // nothing.
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return false;
    }
    return true;
}

// Relaxed order suffices: the flag publishes no other data.
bool StopRequested() { return stopRequested.load(std::memory_order_relaxed); }

void RequestStop() { stopRequested.store(true); }

int InterruptingSignal() { return firstSignal.load(); }

bool NoteOutputFailure(int error) {
    if (error != EPIPE || pipeSignalIgnoredAtStart) {
        return false;
    }
    outputClosed.store(true);
    stopRequested.store(true);
    return true;
}

bool OutputClosed() { return outputClosed.load(); }

void EndForClosedOutput() {
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // A blocked SIGPIPE would stay pending and raise would return.
    pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    raise(SIGPIPE);
    _exit(128 + SIGPIPE);  // not reached: SIGPIPE's default action ends the process
}

const char *SignalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace reverse_video
