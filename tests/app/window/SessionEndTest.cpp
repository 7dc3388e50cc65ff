// The real program and its temporary files: a root left by a run that crashed is removed when
// the next one starts, and a logout, `kill` or Ctrl+C (SIGHUP, SIGTERM, SIGINT) quits cleanly,
// taking the decrypted previews of the session's cache root along.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <filesystem>
#include <string>

#include "WindowTestSupport.hpp"
#include "state/CacheFolders.hpp"
#include "support/TemporaryFolder.hpp"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

QString qPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The id of a process that has ended and been reaped: what a crashed run leaves behind.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

fs::path rootOf(const fs::path& temporary, qint64 pid) {
    return temporary / (std::string(app::CacheFolders::kRootPrefix) + std::to_string(pid));
}

bool holdsAFile(const fs::path& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file()) return true;
    }
    return false;
}

TEST(SessionEndTest, AnAbandonedRootGoesAtStartAndEachQuitSignalTakesTheCacheRootAlong) {
    windowTestApplication();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        TemporaryFolder folder;
        const fs::path temporary = folder.path() / "tmp";
        const fs::path runtime = folder.path() / "runtime";
        fs::create_directories(temporary);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        const fs::path abandoned = rootOf(temporary, endedProcess());
        folder.write(fs::relative(abandoned / "TAB" / "entry" / "secret.txt", folder.path()),
                     "decrypted");
        const fs::path archive = makeZip(folder.path(), "notes.zip", {{"notes.txt", "notes"}});
        ASSERT_FALSE(archive.empty());

        QProcess kelvane;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), qPath(temporary));
        // Its own settings, its own instance socket and no desktop portal.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qPath(runtime));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), qPath(folder.path() / "config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), qPath(folder.path() / "data"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        // The exit code is the program's answer, not the leak checker's view of Qt's caches.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        kelvane.setProcessEnvironment(environment);
        kelvane.start(QStringLiteral(KELVANE_APP_PATH), {qPath(archive)});
        ASSERT_TRUE(kelvane.waitForStarted(20000));
        const fs::path root = rootOf(temporary, kelvane.processId());

        // The archive opens and its first file is previewed: extracted into the cache root.
        QByteArray output;
        const bool previewed = waitUntil(
            [&] {
                output += kelvane.readAllStandardError();
                return holdsAFile(root) || kelvane.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(previewed && kelvane.state() == QProcess::Running) << output.toStdString();
        ASSERT_TRUE(waitUntil([&] { return !fs::exists(abandoned); }, std::chrono::seconds(30)));

        ::kill(static_cast<pid_t>(kelvane.processId()), signal);
        ASSERT_TRUE(kelvane.waitForFinished(30000));
        output += kelvane.readAllStandardError();
        EXPECT_EQ(kelvane.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(kelvane.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(fs::exists(root));
    }
}

}  // namespace
}  // namespace kelvane::testing
