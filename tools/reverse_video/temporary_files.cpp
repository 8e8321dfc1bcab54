// SPDX-License-Identifier: BSD-2-Clause
// temporary_files.cpp - creating, renaming and removing temporary files
// under one lock.
#include "temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>

namespace reverse_video {

namespace {

// The list and its lock are never destroyed: the signal watch may still
// use them while the process runs its exit handlers.
struct TemporaryList {
    std::mutex lock;
    std::set<std::string> names;
    unsigned long created = 0;  // numbers the names
    std::shared_mutex scratchInUse;  // shared by each ScratchFileUse
    std::atomic<bool> exiting{false};
};

TemporaryList &List() {
    static TemporaryList *const list = new TemporaryList;
    return *list;
}

}  // namespace

int CreateTemporaryBeside(const std::string &path, std::string &temporary) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    TemporaryList &list = List();
    // Creation and listing happen under the lock, so that a file is never
    // on disk without being on the list.
    const std::lock_guard<std::mutex> hold(list.lock);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "." + name + ".tmp" +
                                      std::to_string(static_cast<long>(getpid())) + "-" +
                                      std::to_string(list.created++);
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            try {
                list.names.insert(candidate);
            } catch (...) {
                close(fd);
                unlink(candidate.c_str());
                errno = ENOMEM;
                return -1;
            }
            temporary = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

bool CommitTemporary(const std::string &temporary, const std::string &path) {
    TemporaryList &list = List();
    const std::lock_guard<std::mutex> hold(list.lock);
    const bool renamed = std::rename(temporary.c_str(), path.c_str()) == 0;
    const int error = errno;
    if (!renamed) {
        unlink(temporary.c_str());
    }
    list.names.erase(temporary);
    errno = error;
    return renamed;
}

void DiscardTemporary(const std::string &temporary) {
    TemporaryList &list = List();
    const std::lock_guard<std::mutex> hold(list.lock);
    unlink(temporary.c_str());
    list.names.erase(temporary);
}

ScratchFileUse::ScratchFileUse() {
    TemporaryList &list = List();
    // Once the process is ending no new call may start: wait for the end.
    while (list.exiting.load()) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    list.scratchInUse.lock_shared();
}

ScratchFileUse::~ScratchFileUse() { List().scratchInUse.unlock_shared(); }

void RemoveTemporaryFilesForExit() {
    TemporaryList &list = List();
    list.exiting.store(true);
    list.scratchInUse.lock();  // the calls in progress end; never unlocked
    list.lock.lock();          // never unlocked: the process ends next
    for (const std::string &name : list.names) {
        unlink(name.c_str());
    }
}

}  // namespace reverse_video
