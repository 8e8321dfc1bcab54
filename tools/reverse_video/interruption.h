// SPDX-License-Identifier: BSD-2-Clause
// interruption.h - SIGINT, SIGTERM and SIGHUP, and a closed standard
// output: the tool stops starting files, lets those in progress finish or
// be abandoned, and leaves no temporary file behind.
#ifndef REVERSE_VIDEO_INTERRUPTION_H
#define REVERSE_VIDEO_INTERRUPTION_H

namespace reverse_video {

// StartSignalWatch
//   Result: true once the watch runs; false when its thread cannot start
//           (the signals then keep their default actions).
//   Notes:  call it before any other thread starts. It blocks SIGINT,
//           SIGTERM and SIGHUP in the calling thread, and so in every
//           thread started later, and waits for them in a thread of its
//           own with sigwait, so no code runs in signal context. The first
//           of them requests a stop; a second one removes every temporary
//           file and ends the process at once with the first one's status.
//           SIGPIPE is ignored, so that a write to a closed pipe fails
//           with EPIPE instead of killing the process; see
//           EndForClosedOutput.
bool StartSignalWatch();

// StopRequested
//   Result: true once a signal has arrived or standard output was found
//           closed: start no new file.
bool StopRequested();

// RequestStop
//   Notes:  asks the run to stop as a signal would, for a failure that
//           makes going on pointless (the report cannot be written).
void RequestStop();

// InterruptingSignal
//   Result: the first signal that arrived, or 0.
int InterruptingSignal();

// NoteOutputFailure
//   Input:  error, the errno of a failed write to standard output.
//   Result: true when the failure is a closed pipe to be ended like other
//           filters (SIGPIPE was not ignored when the tool started): the
//           stop is requested and the tool should say nothing more. False
//           for any other failure, to be reported as such.
bool NoteOutputFailure(int error);

// OutputClosed
//   Result: true once NoteOutputFailure has returned true.
bool OutputClosed();

// EndForClosedOutput
//   Notes:  ends the process as SIGPIPE's default action would (the shell
//           sees status 141), once the caller has finished its files.
[[noreturn]] void EndForClosedOutput();

// SignalName
//   Result: "SIGINT", "SIGTERM", "SIGHUP", else "a signal".
const char *SignalName(int signal);

}  // namespace reverse_video

#endif
