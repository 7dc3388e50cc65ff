// What an extracting tool said about the entries while it ran, read from its output as it
// arrives (never from the bounded tails, which lose the start of a long run): the entries it
// flagged as failed, the entry it was writing when its output stopped, and its own messages.
// A failed run keeps or removes each file it wrote by these words (ExtractionRollback).
//
//   7-Zip ("-bb1"): "- name" on standard output as each entry starts, between progress
//       redraws; "ERROR: <what> : <name>" on standard error for an entry that failed.
//   unarchiver: "  name  (size)... OK." or "... Failed! (why)" on standard output, the name
//       printed as the entry starts and the verdict once it is written.
//   bsdtar ("-v"): "x name" on standard error as each entry starts, "x name: why" when it
//       failed, a line of its own when it succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "process/LineSplitter.hpp"
#include "process/ProcessRunner.hpp"

namespace kelvane {

class ExtractionTranscript final {
public:
    enum class Tool : std::uint8_t { sevenZip, unarchiver, bsdtar };

    // At most this many flagged names are kept; beyond it every file the run wrote is
    // treated as flagged (`tooManyFlagged`).
    static constexpr std::size_t kMaxFlagged = 100000;
    // The tool's own message lines kept for the failure text.
    static constexpr std::size_t kMaxMessages = 12;

    // `destination` turns the absolute paths 7-Zip names in some messages into entry names.
    ExtractionTranscript(Tool tool, std::filesystem::path destination);

    // Reads the following runs as output of `tool` (a route that runs another tool in turn).
    void readAs(Tool tool) { tool_ = tool; }

    // Hands the tool's two streams to this transcript; valid while it lives. One
    // transcript serves several runs in turn (the batches of one extraction).
    [[nodiscard]] ProcessRunner::StreamObservers observers();

    // The tool's standard output or standard error, as read. For routes that read a
    // stream some other way (a pipeline), the same as what `observers` hands on.
    void consumeStdout(std::string_view chunk);
    void consumeStderr(std::string_view chunk);

    // Ends a run: an unterminated last line is read as what it is, an entry started and
    // never finished.
    void finishRun();

    // Entry names the tool said it could not extract correctly, normalized as entry ids are
    // ("\" as "/", no leading "./" or "/").
    [[nodiscard]] const std::unordered_set<std::string>& flagged() const { return flagged_; }
    [[nodiscard]] bool tooManyFlagged() const { return tooManyFlagged_; }
    [[nodiscard]] bool isFlagged(std::string_view normalizedName) const;

    // The entry the tool was writing when its output stopped, normalized: the last one it
    // started, unless it then said that entry was done. None when it named none.
    [[nodiscard]] const std::optional<std::string>& unfinished() const { return unfinished_; }

    // True when the tool counted more failed entries than it named: names it could not
    // print on one line (holding a line feed) hide among its words. Then every file the run
    // wrote is to be judged by what it holds.
    [[nodiscard]] bool hasUnnamedFailures() const {
        return countedFailures_ > static_cast<std::int64_t>(flagged_.size());
    }

    // The tool's own words: lines that are neither entry names nor progress, as printed,
    // the first kMaxMessages of them; `messageCount` counts them all.
    [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }
    [[nodiscard]] std::int64_t messageCount() const { return messageCount_; }

private:
    void sevenZipOutputLine(std::string_view line);
    void sevenZipErrorLine(std::string_view line);
    void unarchiverOutputLine(std::string_view line, bool terminated);
    void bsdtarErrorLine(std::string_view line, bool terminated);
    void flag(std::string_view name);
    void started(std::string_view name);
    void message(std::string_view line);
    void countFailures(std::string_view line);

    Tool tool_;
    std::string destinationPrefix_;
    LineSplitter stdoutLines_;
    LineSplitter stderrLines_;
    std::unordered_set<std::string> flagged_;
    bool tooManyFlagged_ = false;
    std::optional<std::string> unfinished_;
    // What the tool's closing lines count as failed ("Sub items Errors: 2",
    // "(3 files failed.)"), summed over the runs.
    std::int64_t countedFailures_ = 0;
    std::vector<std::string> messages_;
    std::int64_t messageCount_ = 0;
};

}  // namespace kelvane
