#include "process/ProcessRunner.hpp"

#include <fcntl.h>

#include <memory>

#include "platform/UnicodeText.hpp"
#include "process/BoundedPipeCollector.hpp"
#include "process/ChildProcess.hpp"
#include "process/FileDescriptor.hpp"
#include "process/LineSplitter.hpp"
#include "process/PipeDrain.hpp"
#include "process/ProcessCancelled.hpp"

namespace kelvane {
namespace {

// A bigger pipe lets a fast tool run ahead of the reader without a context switch per 64 KiB.
constexpr int kStreamingPipeSize = 1024 * 1024;

void throwIfCancelled(const std::shared_ptr<ProcessCancellationToken>& cancellation) {
    if (cancellation && cancellation->isCancelled()) throw ProcessCancelled();
}

struct ToolPipes {
    FileDescriptor outRead;
    FileDescriptor outWrite;
    FileDescriptor errRead;
    FileDescriptor errWrite;

    static ToolPipes create() {
        auto [outRead, outWrite] = FileDescriptor::createPipe();
        auto [errRead, errWrite] = FileDescriptor::createPipe();
        return {std::move(outRead), std::move(outWrite), std::move(errRead), std::move(errWrite)};
    }

    // After the launch the child holds its own copies; ours must go so end of file can come.
    void closeWriteEnds() {
        outWrite.reset();
        errWrite.reset();
    }
};

}  // namespace

ProcessResult ProcessRunner::run(
    const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::optional<std::filesystem::path>& workingDirectory,
    const std::optional<std::map<std::string, std::string>>& environment, bool captureFullStdout,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::string_view)>& onOutputChunk, const StreamObservers& observers) {
    throwIfCancelled(cancellation);

    ToolPipes pipes = ToolPipes::create();
    BoundedPipeCollector collector(captureFullStdout);
    ChildProcess child = ChildProcess::launch({executable, arguments, workingDirectory, environment,
                                               pipes.outWrite.get(), pipes.errWrite.get()},
                                              cancellation);
    pipes.closeWriteEnds();

    const auto report = [&onOutputChunk](std::string_view chunk) {
        if (onOutputChunk && UnicodeText::isValidUtf8(chunk)) onOutputChunk(chunk);
    };
    auto onStdout = [&](std::string_view chunk) {
        collector.appendStdout(chunk);
        if (observers.onStdout) observers.onStdout(chunk);
        report(chunk);
    };
    auto onStderr = [&](std::string_view chunk) {
        collector.appendStderr(chunk);
        if (observers.onStderr) observers.onStderr(chunk);
        report(chunk);
    };
    PipeDrain drain;
    drain.watchOutput(pipes.outRead, onStdout);
    drain.watchOutput(pipes.errRead, onStderr);
    drain.watchExit(child);
    drain.run();
    const int exitCode = child.waitForExit();

    throwIfCancelled(cancellation);
    return ProcessResult{exitCode, collector.takeStdout(), collector.takeStderr(),
                         child.terminatingSignal()};
}

StreamResult ProcessRunner::streamStdoutLines(
    const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::string_view)>& onLine) {
    return streamStdoutLines(executable, arguments, cancellation, onLine, LineStreamOptions{});
}

StreamResult ProcessRunner::streamStdoutLines(
    const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::string_view)>& onLine, const LineStreamOptions& options) {
    throwIfCancelled(cancellation);

    ToolPipes pipes = ToolPipes::create();
    // Best effort: a refused size only costs speed.
    const bool largePipe =
        ::fcntl(pipes.outWrite.get(), F_SETPIPE_SZ, kStreamingPipeSize) >= kStreamingPipeSize;
    BoundedPipeCollector collector(false);
    ChildProcess child =
        ChildProcess::launch({executable, arguments, std::nullopt, options.environment,
                              pipes.outWrite.get(), pipes.errWrite.get()},
                             cancellation);
    pipes.closeWriteEnds();

    LineSplitter splitter(!options.rawBytes);
    bool cancelled = false;
    // Asked before every line, so no line reaches the caller once it has cancelled, even
    // from within the line callback. Once cancelled, output is still read, and thrown
    // away, so a tool slow to die never blocks on a full pipe.
    const auto stillWanted = [&] {
        if (!cancelled && cancellation && cancellation->isCancelled()) cancelled = true;
        return !cancelled;
    };
    const auto handler = [&](std::string_view line) {
        if (stillWanted() && onLine) onLine(line);
    };
    auto onStdout = [&](std::string_view chunk) {
        if (stillWanted()) splitter.feed(chunk, handler);
    };
    auto onStderr = [&](std::string_view chunk) { collector.appendStderr(chunk); };
    PipeDrain drain;
    // bsdtar writes its listing a line at a time: a million lines would otherwise be a
    // million wake-ups, which cost it more time in the kernel than the listing itself.
    if (largePipe) drain.gatherSmallWrites(PipeDrain::kLineGatheringPause);
    drain.watchOutput(pipes.outRead, onStdout);
    drain.watchOutput(pipes.errRead, onStderr);
    drain.watchExit(child);
    drain.run();
    if (stillWanted()) splitter.finish(handler);
    const int exitCode = child.waitForExit();

    throwIfCancelled(cancellation);
    return StreamResult{exitCode, UnicodeText::repairedUtf8(collector.takeStderr()),
                        child.terminatingSignal()};
}

}  // namespace kelvane
