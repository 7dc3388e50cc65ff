// Helpers of the tests that check archives come out exactly as other programs made them:
// the real-world fixtures, stored RAR5 archives from the benchmark's generator, what a
// folder holds (files with their bytes, links with their targets, special files by kind),
// and digests computed by an independent program.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ExtractionTestSupport.hpp"
#include "engine/ArchiveEngineService.hpp"
#include "model/ExtractArchiveOptions.hpp"
#include "process/ProcessRunner.hpp"

namespace kelvane::testing {

inline const std::filesystem::path kRealWorld = std::filesystem::path(KELVANE_FIXTURES_DIR) / "realworld";
inline const std::filesystem::path kCorpusFixtures = std::filesystem::path(KELVANE_FIXTURES_DIR) / "corpus";

// Writes a stored RAR5 archive with the generator the RAR benchmark uses; `arguments` as
// that script takes them ("--entry", "a.txt=text", …). Returns the files it wrote.
inline std::vector<std::filesystem::path> makeStoredRar(const std::filesystem::path& out,
                                                        const std::vector<std::string>& arguments) {
    const std::filesystem::path script =
        std::filesystem::path(KELVANE_TEST_DATA_DIR) / "../../bench/common/make-stored-rar5.py";
    std::vector<std::string> all{script.string(), out.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ProcessResult result = ProcessRunner::run("/usr/bin/python3", all);
    EXPECT_EQ(result.exitCode, 0) << result.stderrString();
    std::vector<std::filesystem::path> written;
    std::string_view text = result.stdoutBytes;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (end > 0) written.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return written;
}

// What a folder holds, by relative path: "file:<bytes>", "link:<target>", "folder",
// "char", "block", "fifo", "socket". Nothing is followed.
inline std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        const std::string relative = it->path().lexically_relative(root).generic_string();
        struct stat status {};
        ::lstat(it->path().c_str(), &status);
        if (S_ISLNK(status.st_mode)) {
            tree[relative] = "link:" + fs::read_symlink(it->path()).string();
        } else if (S_ISDIR(status.st_mode)) {
            tree[relative] = "folder";
        } else if (S_ISREG(status.st_mode)) {
            tree[relative] = "file:" + readFile(it->path());
        } else if (S_ISCHR(status.st_mode)) {
            tree[relative] = "char";
        } else if (S_ISBLK(status.st_mode)) {
            tree[relative] = "block";
        } else if (S_ISFIFO(status.st_mode)) {
            tree[relative] = "fifo";
        } else {
            tree[relative] = "socket";
        }
    }
    return tree;
}

// The SHA-256 of a file as sha256sum computes it.
inline std::string sha256Of(const std::filesystem::path& file) {
    const ProcessResult result = ProcessRunner::run("/usr/bin/sha256sum", {file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.stderrString();
    return result.stdoutString().substr(0, 64);
}

// Extracts the whole archive, or `selection`, with the engine into `destination`, straight
// (no folder named after the archive).
inline void extractWithEngine(const ArchiveListing& listing,
                              const std::filesystem::path& destination,
                              const std::vector<ArchiveEntry>& selection = {},
                              const std::optional<std::string>& password = std::nullopt,
                              ExtractOverwriteMode mode = ExtractOverwriteMode::overwrite) {
    const ExtractArchiveOptions options(destination, false, mode, password);
    (void)ArchiveEngineService().extract(listing, selection, options, nullptr, {});
}

// The ids of a listing's files (folders left out), sorted.
inline std::vector<std::string> fileIdsOf(const ArchiveListing& listing) {
    std::vector<std::string> ids;
    for (const ArchiveEntry& entry : listing.entries()) {
        if (!entry.isDirectory()) ids.emplace_back(entry.id());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Runs `/usr/bin/<tool>` in `folder` and returns its standard output; fails the test when
// it does not succeed.
inline std::string outputOf(const std::string& tool, const std::vector<std::string>& arguments,
                            const std::optional<std::filesystem::path>& folder = std::nullopt) {
    const ProcessResult result =
        ProcessRunner::run(std::filesystem::path("/usr/bin") / tool, arguments, folder, {}, true);
    EXPECT_EQ(result.exitCode, 0) << tool << ": " << result.stderrString();
    return result.stdoutString();
}

}  // namespace kelvane::testing
