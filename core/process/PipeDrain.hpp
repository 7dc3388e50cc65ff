// The one poll loop of the process runner: reads the output pipes of running tools as data
// arrives, so no tool ever stalls on a full pipe, until the tools have exited.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "process/ChildProcess.hpp"
#include "process/FileDescriptor.hpp"

namespace kelvane {

// Used by one thread for one run; the pipes and children must outlive `run`.
class PipeDrain final {
public:
    using OnChunk = std::function<void(std::string_view chunk)>;

    explicit PipeDrain(std::size_t bufferSize = kDefaultBufferSize);

    // Reads `pipe` (made non-blocking here) and hands each chunk to `onChunk`; the pipe is
    // closed at its end of file.
    void watchOutput(FileDescriptor& pipe, OnChunk onChunk);
    // Waits for `child` to exit.
    void watchExit(const ChildProcess& child);
    // After a round that read only a little, waits `pause` before asking the pipes again,
    // so a tool that writes a line at a time fills the pipe between our reads instead of
    // waking this thread for every line. Only for pipes large enough to hold what comes
    // in the pause; the tools' exit is still seen, at most `pause` later.
    void gatherSmallWrites(std::chrono::microseconds pause);
    // A pause in which a fast tool writes a small part of a 1 MiB pipe.
    static constexpr std::chrono::microseconds kLineGatheringPause{1000};

    // Returns when every watched child has exited and what they wrote is read to the end,
    // or when every pipe has reached its end of file. A pipe still held open by processes
    // a tool left behind is not waited for once the tools themselves are gone. Throws
    // std::system_error when waiting fails, and whatever a chunk callback throws.
    void run();

private:
    // Large reads keep the per-read cost far below the cost of producing the bytes.
    static constexpr std::size_t kDefaultBufferSize = 256 * 1024;
    // Used only when the kernel gives no exit descriptor: how often to ask whether a tool is
    // gone while something it left behind still holds its pipes open.
    static constexpr int kExitCheckIntervalMs = 100;
    static constexpr std::size_t kMaxWatched = 8;
    // A round that brought less than this is taken as a trickle worth gathering.
    static constexpr std::size_t kSmallRound = 64 * 1024;

    struct Stream {
        FileDescriptor* pipe;
        OnChunk onChunk;
    };
    struct Child {
        const ChildProcess* process;
        bool exited = false;
    };

    [[nodiscard]] bool allExited() const;
    [[nodiscard]] bool anyPipeOpen() const;
    // The number of bytes that came: none when the pipe is empty for now or has been closed.
    std::size_t readOnce(Stream& stream);

    std::vector<char> buffer_;
    std::vector<Stream> streams_;
    std::vector<Child> children_;
    std::chrono::microseconds gatheringPause_{0};
};

}  // namespace kelvane
