/*
 * Gives the window tests their shared setup. It creates one QApplication for the whole process, on
 * the offscreen platform with the Fusion style, and a gtest global environment deletes it after
 * the last test. It also offers a wait that pumps the event loop until a condition holds or time
 * runs out. Other helpers write files to disk and pack them into a ZIP with the 7zz program, and
 * build ArchiveListing values from hand-made entries through ArchiveTreeBuilder. The rest produce
 * PNG and PDF bytes and copy translation packs. windowTestApplication must have run before any
 * widget is built.
 */
#include "WindowTestSupport.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStyleFactory>
#include <QTest>
#include <cstdlib>

#include "index/ArchiveTreeBuilder.hpp"
#include "platform/AppFolders.hpp"
#include "support/TemporaryFolder.hpp"

namespace kelvane::testing {

namespace {

// The application goes when the tests are done, taking its font and platform caches along.
class ApplicationTeardown final : public ::testing::Environment {
public:
    // Runs once, after every test in the process has finished. It deletes whatever instance
    // windowTestApplication created; if none was made, instance() is null and the delete does
    // nothing.
    void TearDown() override { delete QApplication::instance(); }
};

// Registering during static initialization gives gtest ownership of the environment before any
// test runs; the variable exists only to force that call.
[[maybe_unused]] const ::testing::Environment* const teardown =
    ::testing::AddGlobalTestEnvironment(new ApplicationTeardown);

}  // namespace

// argc and argv are static because QApplication keeps referring to them for as long as it lives,
// so locals here would dangle after the first call.
QApplication& windowTestApplication() {
    static int argc = 1;
    static char name[] = "kelvane-window-tests";
    static char* argv[] = {name, nullptr};
    // The platform has to be chosen before the QApplication is constructed. A value already
    // present in the environment is kept, so a run can pick another platform; after the first call
    // this line has no effect.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A function-local static is built once, on first call. Every later call, including the
    // fixture's member initializer, gets the same application.
    static QApplication* application = [] {
        auto* created = new QApplication(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        return created;
    }();
    return *application;
}

// The condition is checked before the clock, so a condition that already holds returns true even
// with a zero bound. Each round runs pending events for up to 20 ms and then sleeps 2 ms in qWait,
// so a failing wait can overrun `bound` by about one round.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // Once the bound has passed, this returns false without checking the condition again.
        if (clock.elapsed() > bound.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(2);
    }
    return true;
}

// The files are written under folder/<name>.contents and the archive goes to folder/<name>, so
// `name` must carry its own extension, e.g. "recent.zip". An empty path comes back if a file can't
// be opened, or if 7zz doesn't finish within 60 s or exits non-zero.
std::filesystem::path makeZip(const std::filesystem::path& folder, const std::string& name,
                              const std::map<std::string, std::string>& files) {
    const std::filesystem::path source = folder / (name + ".contents");
    std::filesystem::create_directories(source);
    QStringList arguments{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"),
                          QString::fromStdString((folder / name).string())};
    for (const auto& [relative, contents] : files) {
        const std::filesystem::path file = source / relative;
        std::filesystem::create_directories(file.parent_path());
        // `out` is scoped to one loop round, so each file is closed and flushed before the
        // archiver reads it.
        QFile out(QString::fromStdString(file.string()));
        if (!out.open(QIODevice::WriteOnly)) return {};
        out.write(contents.data(), static_cast<qint64>(contents.size()));
    }
    // The top-level items of the contents folder are passed one by one, not the folder itself.
    // That way paths in the archive start at the given relative paths, e.g. "a.txt" rather than
    // "recent.zip.contents/a.txt".
    for (const auto& item : std::filesystem::directory_iterator(source)) {
        arguments << QString::fromStdString(item.path().string());
    }
    QProcess archiver;
    archiver.start(QStringLiteral("7zz"), arguments);
    if (!archiver.waitForFinished(60000) || archiver.exitCode() != 0) return {};
    return folder / name;
}

ArchiveEntry fileEntry(const std::string& path, std::int64_t size, std::int64_t packed) {
    // Every optional field is left empty, so only path, kind and the two sizes vary between test
    // entries.
    return ArchiveEntry(path, false, size, packed, std::nullopt, false, std::nullopt, std::nullopt,
                        std::nullopt);
}

ArchiveEntry folderEntry(const std::string& path) {
    return ArchiveEntry(path, true, 0, 0, std::nullopt, false, std::nullopt, std::nullopt,
                        std::nullopt);
}

ArchiveListing syntheticListing(const std::string& path, std::vector<ArchiveEntry> entries,
                                bool modifiable) {
    // The tree is built from `entries` before they are moved into the listing at the end;
    // reordering these steps would build it from a moved-from vector.
    auto tree = ArchiveTreeBuilder::build(entries);
    ArchiveInfo info;
    info.url = path;
    info.formatName = "ZIP";
    info.isSolid = true;
    info.isModifiable = modifiable;
    // Only files are counted and summed. With showSolid's entries this gives fileCount 3, and the
    // folder entry adds nothing to the totals.
    for (const ArchiveEntry& entry : entries) {
        if (entry.isDirectory()) continue;
        ++info.fileCount;
        info.totalUncompressedSize += entry.uncompressedSize();
        info.totalCompressedSize += entry.compressedSize();
    }
    // The count is cast to signed before one is subtracted, so a zero count gives -1 instead of
    // wrapping around to a huge unsigned value.
    info.folderCount = static_cast<std::int64_t>(tree->folderNodeCount()) - 1;
    return ArchiveListing(std::move(info), std::move(entries), std::move(tree));
}

// All three checks are needed. The path match stops an earlier archive's listing from satisfying
// the wait, and isBusy stays true while loading is still running. The default 20 s bound applies.
bool openAndWait(app::ArchiveViewModel& viewModel, const std::filesystem::path& path) {
    const QString wanted = QString::fromStdString(path.string());
    viewModel.openArchive(wanted);
    return waitUntil([&] {
        return viewModel.listing() && viewModel.archivePath() == wanted && !viewModel.isBusy();
    });
}

std::string pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 220));
    QPainter painter(&image);
    // The top-left quarter gets a second colour, so the image is not one flat fill. For 200×100
    // that quarter is 100×50.
    painter.fillRect(0, 0, width / 2, height / 2, QColor(240, 180, 40));
    // The painter is ended before saving so the image is no longer being painted on when it is
    // encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string pdfBytes() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A6));
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Sans"), 24));
        painter.drawText(QRect(0, 0, 1000, 400), Qt::AlignCenter, QStringLiteral("Kelvane PDF"));
    }
    return bytes.toStdString();
}

// Copies every file from the pack folder named by KELVANE_SOURCE_PACKS_DIR into the Localizations
// folder under AppFolders::dataHome(), creating it if needed. Existing copies are overwritten so a
// run always sees the current packs.
void installTranslationPacks() {
    namespace fs = std::filesystem;
    const fs::path packs = AppFolders::dataHome() / AppFolders::kMakerFolderName / "Localizations";
    fs::create_directories(packs);
    for (const auto& pack : fs::directory_iterator(KELVANE_SOURCE_PACKS_DIR)) {
        fs::copy_file(pack.path(), packs / pack.path().filename(),
                      fs::copy_options::overwrite_existing);
    }
}

}  // namespace kelvane::testing
