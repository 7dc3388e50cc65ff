// Lists RAR archives, self-extracting ones and volume sets included. bsdtar lists them
// where it reads them (RAR 4 and RAR5 headers, volumes read one after the other as one
// stream): it streams its listing and skips file data, so a million entries or a few
// files of many gigabytes list in seconds with little memory. The unarchiver lists what
// bsdtar cannot read (encrypted headers, solid RAR 4, older methods), from a private
// folder that holds only the archive's own volumes. A set is what the archive's headers
// say it is (RarVolumes), never what digits in neighbouring names suggest.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/ListingOptions.hpp"
#include "model/ArchiveListing.hpp"
#include "process/ProcessCancellationToken.hpp"

namespace kelvane {

class RarLister final {
public:
    RarLister() = delete;

    // None when the file holds no RAR archive (at its start, or after a self-extracting
    // program). Entries bsdtar lists are extracted by bsdtar unless the unarchiver finds
    // encrypted data among the first of them, which only it decrypts. Password problems:
    // passwordRequired when the headers are encrypted and no password was given,
    // wrongPassword when a password was given and the unarchiver could not read them with
    // it. Other failures: processFailed, binaryNotFound, cancelled.
    [[nodiscard]] static std::optional<ArchiveListing> list(
        const std::filesystem::path& at, const std::optional<std::string>& password,
        std::chrono::steady_clock::time_point startTime,
        const std::shared_ptr<ProcessCancellationToken>& cancellation,
        const std::function<void(std::int64_t)>& onCountUpdate, const ListingOptions& options);
};

}  // namespace kelvane
