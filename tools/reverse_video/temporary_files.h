// SPDX-License-Identifier: BSD-2-Clause
// temporary_files.h - the hidden temporary files that outputs are written
// to before they are renamed into place, kept in one list so that an
// immediate exit can remove every one of them.
#ifndef REVERSE_VIDEO_TEMPORARY_FILES_H
#define REVERSE_VIDEO_TEMPORARY_FILES_H

#include <string>

namespace reverse_video {

// CreateTemporaryBeside
//   Input:  path, where the output will go.
//   Result: a descriptor open for writing on a new, empty file beside path
//           (".NAME.tmpPID-N", created exclusively, mode 0666 less the
//           umask), with its name in temporary; or -1 with errno set.
//   Notes:  the file is listed until CommitTemporary or DiscardTemporary.
int CreateTemporaryBeside(const std::string &path, std::string &temporary);

// CommitTemporary
//   Input:  temporary, a complete file from CreateTemporaryBeside (its
//           descriptor closed); path, its destination.
//   Result: true when temporary has been renamed over path; false with
//           errno set, and then temporary is removed.
bool CommitTemporary(const std::string &temporary, const std::string &path);

// DiscardTemporary
//   Input:  temporary, from CreateTemporaryBeside.
//   Notes:  removes the file and takes it off the list.
void DiscardTemporary(const std::string &temporary);

// ScratchFileUse
//   Notes:  held around a Leptonica call that makes and removes a scratch
//           file of its own in /tmp (its G4 encoder for PDF pages), so that
//           an immediate exit waits for the calls in progress, which clean
//           up after themselves, and lets no new one start.
class ScratchFileUse {
public:
    ScratchFileUse();
    ~ScratchFileUse();
    ScratchFileUse(const ScratchFileUse &) = delete;
    ScratchFileUse &operator=(const ScratchFileUse &) = delete;
};

// RemoveTemporaryFilesForExit
//   Notes:  waits for the ScratchFileUse in progress, then removes every
//           listed file, for a process about to end at once. It keeps the
//           list locked on return, so that no thread can create or rename
//           a temporary file after it; the caller must end the process
//           (_exit) right away.
void RemoveTemporaryFilesForExit();

}  // namespace reverse_video

#endif
