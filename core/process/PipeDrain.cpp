/*
 * Drains child output without blocking: `watchOutput` and `watchExit` register pipes and children,
 * then `run` polls them. Each round polls the open pipes, plus every unexited child's exit
 * descriptor when all children have one. Each ready pipe gets one read, handed to its callback,
 * and a ready exit descriptor marks its child exited. Without exit descriptors, `run` polls with a
 * timeout and asks the children directly. Once every child has exited, whatever the pipes already
 * hold is read.
 */
#include "process/PipeDrain.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace kelvane {

PipeDrain::PipeDrain(std::size_t bufferSize) : buffer_(bufferSize) {}

void PipeDrain::watchOutput(FileDescriptor& pipe, OnChunk onChunk) {
    const int flags = ::fcntl(pipe.get(), F_GETFL);
    // Non-blocking lets `readOnce` stop at EAGAIN, so neither the poll loop nor the final drain
    // hangs on an empty pipe that stays open.
    if (flags < 0 || ::fcntl(pipe.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot configure a pipe");
    }
    streams_.push_back(Stream{&pipe, std::move(onChunk)});
}

void PipeDrain::watchExit(const ChildProcess& child) {
    children_.push_back(Child{&child});
}

void PipeDrain::gatherSmallWrites(std::chrono::microseconds pause) {
    gatheringPause_ = pause;
}

bool PipeDrain::allExited() const {
    return std::all_of(children_.begin(), children_.end(), [](const Child& c) { return c.exited; });
}

bool PipeDrain::anyPipeOpen() const {
    return std::any_of(streams_.begin(), streams_.end(),
                       [](const Stream& s) { return s.pipe->isOpen(); });
}

std::size_t PipeDrain::readOnce(Stream& stream) {
    for (;;) {
        // One read per ready pipe per round; a read that fills the buffer leaves the rest for the
        // next poll, which reports the pipe ready again.
        const ssize_t count = ::read(stream.pipe->get(), buffer_.data(), buffer_.size());
        if (count > 0) {
            const auto size = static_cast<std::size_t>(count);
            if (stream.onChunk) stream.onChunk(std::string_view(buffer_.data(), size));
            return size;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        // End of file, or a read error that no retry would mend.
        stream.pipe->reset();
        return 0;
    }
}

void PipeDrain::run() {
    if (streams_.size() + children_.size() > kMaxWatched) {
        throw std::logic_error("too many pipes and tools for one drain");
    }
    // All or nothing: if one child lacks an exit descriptor, every child is checked by timed
    // polling instead.
    const bool notifiers = std::all_of(children_.begin(), children_.end(), [](const Child& c) {
        return c.process->exitNotifier() >= 0;
    });
    std::array<pollfd, kMaxWatched> fds{};
    std::array<Stream*, kMaxWatched> streamAt{};
    std::array<Child*, kMaxWatched> childAt{};

    while (!allExited() && anyPipeOpen()) {
        nfds_t count = 0;
        for (Stream& stream : streams_) {
            if (!stream.pipe->isOpen()) continue;
            fds[count] = pollfd{stream.pipe->get(), POLLIN, 0};
            streamAt[count] = &stream;
            childAt[count++] = nullptr;
        }
        if (notifiers) {
            for (Child& child : children_) {
                if (child.exited) continue;
                fds[count] = pollfd{child.process->exitNotifier(), POLLIN, 0};
                streamAt[count] = nullptr;
                childAt[count++] = &child;
            }
        }

        // -1 sleeps until a pipe or exit descriptor is ready; otherwise the call wakes every 100
        // ms to check the exits.
        const int ready = ::poll(fds.data(), count, notifiers ? -1 : kExitCheckIntervalMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "cannot wait for a tool");
        }
        std::size_t roundBytes = 0;
        bool childExited = false;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (streamAt[i] != nullptr) roundBytes += readOnce(*streamAt[i]);
            if (childAt[i] != nullptr) childAt[i]->exited = childExited = true;
        }
        // Example: a round reads 4096 bytes, below 65536, so the thread sleeps the pause; a seen
        // exit skips the sleep so it is not delayed.
        if (gatheringPause_.count() > 0 && roundBytes > 0 && roundBytes < kSmallRound &&
            !childExited) {
            std::this_thread::sleep_for(gatheringPause_);
        }
        if (!notifiers && ready == 0) {
            for (Child& child : children_)
                child.exited = child.exited || child.process->hasExited();
        }
    }
    // The loop ended with every pipe closed, so there is nothing left to drain.
    if (!allExited()) return;
    for (Stream& stream : streams_) {
        // `readOnce` returns 0 on EAGAIN too, so this takes only what is already buffered.
        while (stream.pipe->isOpen() && readOnce(stream) > 0) {
        }
    }
}

}  // namespace kelvane
