#include "process/ProcessPipeline.hpp"

#include <fcntl.h>

#include "platform/UnicodeText.hpp"
#include "process/BoundedPipeCollector.hpp"
#include "process/ChildProcess.hpp"
#include "process/FileDescriptor.hpp"
#include "process/LineSplitter.hpp"
#include "process/PipeDrain.hpp"
#include "process/ProcessCancelled.hpp"

namespace kelvane {
namespace {

// Room for the producer to run ahead of the consumer, and for the consumer's listing to run
// ahead of the parser, without a context switch per 64 KiB.
constexpr int kPipeSize = 1024 * 1024;

void throwIfCancelled(const std::shared_ptr<ProcessCancellationToken>& cancellation) {
    if (cancellation && cancellation->isCancelled()) throw ProcessCancelled();
}

}  // namespace

PipelineResult ProcessPipeline::streamStdoutLines(
    const Tool& producer, const Tool& consumer,
    const std::shared_ptr<ProcessCancellationToken>& cancellation,
    const std::function<void(std::string_view)>& onLine,
    const std::function<void(std::string_view)>& onProducerStderr,
    const std::function<void(std::string_view)>& onConsumerStderr, bool rawLines) {
    throwIfCancelled(cancellation);

    auto [linkRead, linkWrite] = FileDescriptor::createPipe();
    auto [producerErrRead, producerErrWrite] = FileDescriptor::createPipe();
    auto [outRead, outWrite] = FileDescriptor::createPipe();
    auto [errRead, errWrite] = FileDescriptor::createPipe();
    // Best effort: a refused size only costs speed.
    ::fcntl(linkWrite.get(), F_SETPIPE_SZ, kPipeSize);
    const bool largePipe = ::fcntl(outWrite.get(), F_SETPIPE_SZ, kPipeSize) >= kPipeSize;

    // The consumer starts first, so a producer never writes into a pipe nobody reads.
    // Should the producer fail to start, the consumer's destructor kills and reaps it.
    ChildProcess consumerChild =
        ChildProcess::launch({consumer.executable, consumer.arguments, std::nullopt,
                              consumer.environment,
                              outWrite.get(), errWrite.get(), linkRead.get()},
                             cancellation);
    ChildProcess producerChild =
        ChildProcess::launch({producer.executable, producer.arguments, std::nullopt,
                              producer.environment,
                              linkWrite.get(), producerErrWrite.get(), -1},
                             cancellation);
    // Each child holds its own copies now. Ours must go: the consumer sees end of file only
    // when no writing end is left open, and the producer dies of SIGPIPE when the consumer
    // stops reading early.
    linkRead.reset();
    linkWrite.reset();
    producerErrWrite.reset();
    outWrite.reset();
    errWrite.reset();

    BoundedPipeCollector consumerErr(false);
    BoundedPipeCollector producerErr(false);
    LineSplitter splitter(!rawLines);
    bool cancelled = false;
    const auto stillWanted = [&] {
        if (!cancelled && cancellation && cancellation->isCancelled()) cancelled = true;
        return !cancelled;
    };
    const auto handler = [&](std::string_view line) {
        if (stillWanted() && onLine) onLine(line);
    };
    const auto onStdout = [&](std::string_view chunk) {
        if (stillWanted()) splitter.feed(chunk, handler);
    };
    const auto onConsumerErr = [&](std::string_view chunk) {
        consumerErr.appendStderr(chunk);
        if (onConsumerStderr && !cancelled && UnicodeText::isValidUtf8(chunk)) {
            onConsumerStderr(chunk);
        }
    };
    const auto onProducerErr = [&](std::string_view chunk) {
        producerErr.appendStderr(chunk);
        if (onProducerStderr && !cancelled && UnicodeText::isValidUtf8(chunk)) {
            onProducerStderr(chunk);
        }
    };

    // What the tools wrote before exiting is read to the end; pipes held open by something
    // they left behind are not waited for.
    PipeDrain drain;
    // The consumer (bsdtar) writes a line at a time; see ProcessRunner::streamStdoutLines.
    if (largePipe) drain.gatherSmallWrites(PipeDrain::kLineGatheringPause);
    drain.watchOutput(outRead, onStdout);
    drain.watchOutput(errRead, onConsumerErr);
    drain.watchOutput(producerErrRead, onProducerErr);
    drain.watchExit(consumerChild);
    drain.watchExit(producerChild);
    drain.run();
    if (stillWanted()) splitter.finish(handler);
    const int consumerExit = consumerChild.waitForExit();
    const int producerExit = producerChild.waitForExit();

    throwIfCancelled(cancellation);
    return PipelineResult{
        StreamResult{producerExit, UnicodeText::repairedUtf8(producerErr.takeStderr()),
                     producerChild.terminatingSignal()},
        StreamResult{consumerExit, UnicodeText::repairedUtf8(consumerErr.takeStderr()),
                     consumerChild.terminatingSignal()}};
}

}  // namespace kelvane
