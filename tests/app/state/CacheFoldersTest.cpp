// The cache folders' rules: the names under the root, the end of a tab's folder, and the
// roots that crashed or killed runs left behind, removed at the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <string>

#include "process/ProcessCancellationToken.hpp"
#include "state/CacheFolders.hpp"
#include "state/TabWork.hpp"
#include "support/TemporaryFolder.hpp"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;
using app::CacheFolders;

// The id of a process that has ended and been reaped.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

fs::path rootOf(const fs::path& temporary, pid_t pid) {
    return temporary / (std::string(CacheFolders::kRootPrefix) + std::to_string(pid));
}

TEST(CacheFoldersTest, RootsOfProcessesThatNoLongerRunGoAndNothingElse) {
    TemporaryFolder temporary;
    const pid_t ended = endedProcess();
    const pid_t alsoEnded = endedProcess();
    // A left root with a decrypted preview in a tab folder.
    const fs::path abandoned = rootOf(temporary.path(), ended);
    temporary.write(abandoned.filename() / "TAB" / "entry" / "secret.txt", "decrypted");
    // Roots of processes that run: this one and its parent.
    const fs::path ours = rootOf(temporary.path(), ::getpid());
    const fs::path parents = rootOf(temporary.path(), ::getppid());
    fs::create_directories(ours);
    fs::create_directories(parents);
    // Names that are not roots, or not folders.
    const std::vector<fs::path> strangers{
        temporary.path() / "KelvanePreview-",    temporary.path() / "KelvanePreview-abc",
        temporary.path() / "KelvanePreview-012", temporary.path() / "KelvanePreview-1x",
        temporary.path() / "OtherPreview-1",
    };
    for (const fs::path& stranger : strangers) fs::create_directories(stranger);
    const fs::path plainFile = temporary.write(rootOf({}, alsoEnded).filename(), "not a folder");
    // A link under a root's name: removed neither itself nor what it points to.
    const fs::path target = temporary.path() / "linked";
    temporary.write("linked/keep.txt", "keep");
    const pid_t third = endedProcess();
    const fs::path link = rootOf(temporary.path(), third);
    fs::create_directory_symlink(target, link);

    const std::vector<fs::path> removed = CacheFolders::removeAbandonedRoots(temporary.path());

    EXPECT_EQ(removed, std::vector<fs::path>{abandoned});
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(parents));
    for (const fs::path& stranger : strangers) EXPECT_TRUE(fs::exists(stranger)) << stranger;
    EXPECT_TRUE(fs::exists(plainFile));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(target / "keep.txt"));
}

TEST(CacheFoldersTest, FoldersLieUnderTheRootAndTheRootIsNotMadeAgainOnceRemoved) {
    TemporaryFolder temporary;
    CacheFolders cache(temporary.path(), 4242);
    EXPECT_EQ(cache.root().toStdString(), (temporary.path() / "KelvanePreview-4242").string());
    const QString tab = cache.newTabFolder();
    const QString drag = cache.newDragStagingFolder();
    EXPECT_TRUE(tab.startsWith(cache.root() + QLatin1Char('/')));
    EXPECT_NE(tab, cache.newTabFolder());
    EXPECT_TRUE(drag.startsWith(cache.root() + QStringLiteral("/KelvaneDrag-")));

    cache.ensureRoot();
    struct stat facts {};
    ASSERT_EQ(::stat(cache.root().toStdString().c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700U);
    cache.removeRoot();
    EXPECT_FALSE(fs::exists(cache.root().toStdString()));
    EXPECT_THROW(cache.ensureRoot(), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(cache.root().toStdString()));
}

TEST(TabWorkTest, ClosingStopsTheWorkAndTakesTheFolderBackReplacingKeepsIt) {
    TemporaryFolder temporary;
    const fs::path folder = temporary.path() / "tab";
    const auto running = std::make_shared<ProcessCancellationToken>();
    const auto finished = std::make_shared<ProcessCancellationToken>();

    app::TabWork replaced(QString::fromStdString(folder.string()));
    replaced.adopt(running);
    fs::create_directories(folder);
    replaced.end();
    EXPECT_TRUE(running->isCancelled());
    EXPECT_TRUE(replaced.hasEnded());
    replaced.workFinished();
    EXPECT_TRUE(fs::exists(folder));
    // Work adopted after the end is stopped at once.
    replaced.adopt(finished);
    EXPECT_TRUE(finished->isCancelled());

    const auto token = std::make_shared<ProcessCancellationToken>();
    app::TabWork closed(QString::fromStdString(folder.string()));
    closed.adopt(token);
    closed.endAndRemoveFolder();
    EXPECT_TRUE(token->isCancelled());
    EXPECT_FALSE(fs::exists(folder));
    // A stopped tool wrote on; the work's end takes it back.
    fs::create_directories(folder / "entry");
    closed.workFinished();
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace kelvane::testing
