// What the extract, create and convert sheets edit, on its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QUrl>

#include "state/SheetOptions.hpp"
#include "support/TemporaryFolder.hpp"

namespace kelvane::testing {
namespace {

using app::SheetOptions;

// Before any sheet is shown the destination is the Downloads folder under the home folder.
// Presenting the sheet with true, "/archives" and "pw" sets the selected-only flag, the
// destination and the password field. The subfolder, overwrite and reveal choices made earlier are
// kept.
TEST(SheetOptionsTest, TheExtractSheetOpensOnTheArchivesFolderAndKeepsTheOtherChoices) {
    SheetOptions sheets;
    EXPECT_EQ(sheets.extractChoices().destination,
              QDir::home().filePath(QStringLiteral("Downloads")));
    sheets.setExtractSmartSubfolder(false);
    EXPECT_EQ(sheets.extractChoices().overwriteMode, app::ExtractOverwritePolicy::ask);
    sheets.setExtractOverwriteMode(app::ExtractOverwritePolicy::autoRename);
    sheets.setExtractOpenInFinder(false);
    // The spy starts after the choices are set, so its single count comes from the present call
    // alone.
    QSignalSpy shown(&sheets, &SheetOptions::showExtractSheetChanged);
    sheets.presentExtractSheet(true, QStringLiteral("/archives"), QStringLiteral("pw"));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(sheets.extractSelectedOnly());
    EXPECT_EQ(sheets.extractChoices().destination, QStringLiteral("/archives"));
    EXPECT_EQ(sheets.extractPasswordInput(), QStringLiteral("pw"));
    EXPECT_FALSE(sheets.extractChoices().smartSubfolder);
    EXPECT_EQ(sheets.extractChoices().overwriteMode, app::ExtractOverwritePolicy::autoRename);
    EXPECT_FALSE(sheets.extractChoices().revealWhenDone);
}

// Presenting the create sheet drops the chosen tarXz, ultra and "p" back to a default
// CreateArchiveOptions, but keeps the source list. Presenting the convert sheet sets 7z, normal
// level and an empty password.
TEST(SheetOptionsTest, CreateStartsFromZipConvertFrom7zAndSourcesStay) {
    SheetOptions sheets;
    CreateArchiveOptions chosen;
    chosen.format = ArchiveCreateFormat::tarXz;
    chosen.compressionLevel = CompressionLevel::ultra;
    chosen.password = "p";
    sheets.setCreateOptions(chosen);
    sheets.setCreateSourceURLs({QStringLiteral("/a")});
    sheets.presentCreateSheet();
    EXPECT_TRUE(sheets.showCreateSheet());
    EXPECT_EQ(sheets.createOptions(), CreateArchiveOptions{});
    EXPECT_EQ(sheets.createSourceURLs(), QStringList{QStringLiteral("/a")});

    // The chosen options are set again first, so the convert sheet's own reset is what the next
    // checks see, not what the create sheet left behind.
    sheets.setCreateOptions(chosen);
    sheets.presentConvertSheet();
    EXPECT_TRUE(sheets.showConvertSheet());
    EXPECT_EQ(sheets.createOptions().format, ArchiveCreateFormat::sevenZ);
    EXPECT_EQ(sheets.createOptions().compressionLevel, CompressionLevel::normal);
    EXPECT_TRUE(sheets.createOptions().password.empty());

    // Setting the same options again announces nothing.
    QSignalSpy changed(&sheets, &SheetOptions::createOptionsChanged);
    // Passing options equal to the current ones emits no createOptionsChanged, which the zero
    // count shows.
    sheets.setCreateOptions(sheets.createOptions());
    EXPECT_EQ(changed.count(), 0);
}

// Appending the photo a second time keeps one copy. The folder and the file inside it both stay as
// separate sources, giving three. Indexes 3 and -1 fall outside 0..2 and change nothing; index 2
// removes the inner file.
TEST(SheetOptionsTest, SourcesAreAddedOnceAndRemovedOnlyWhereTheyAre) {
    TemporaryFolder folder;
    const QString photo = QString::fromStdString(folder.write("photo.jpg", "j").string());
    const QString dir = QString::fromStdString((folder.path() / "dir").string());
    const QString inside = QString::fromStdString(folder.write("dir/inner.txt", "i").string());
    SheetOptions sheets;
    sheets.appendCreateSources({QUrl::fromLocalFile(photo)});
    sheets.appendCreateSources(
        {QUrl::fromLocalFile(photo), QUrl::fromLocalFile(dir), QUrl::fromLocalFile(inside)});
    EXPECT_EQ(sheets.createSourceURLs(), (QStringList{photo, dir, inside}));
    sheets.removeCreateSource(3);
    sheets.removeCreateSource(-1);
    EXPECT_EQ(sheets.createSourceURLs().size(), 3);
    sheets.removeCreateSource(2);
    EXPECT_EQ(sheets.createSourceURLs(), (QStringList{photo, dir}));
}

// A single source gives its name, without its last extension, plus the format's extension:
// photos.jpg becomes photos.7z. Several sources give "Archive", and a name starting with a dot
// keeps that dot. Converting backup.tar.gz drops both parts of the extension and adds
// "-converted".
TEST(SheetOptionsTest, TheSavePanelsProposeNamesFromSourcesOrTheArchive) {
    struct Case {
        QStringList sources;
        ArchiveCreateFormat format;
        QString expected;
    };
    const std::vector<Case> cases{
        {{QStringLiteral("/p/photos.jpg")},
         ArchiveCreateFormat::sevenZ,
         QStringLiteral("photos.7z")},
        {{QStringLiteral("/p/a.txt"), QStringLiteral("/p/b.txt")},
         ArchiveCreateFormat::tarGz,
         QStringLiteral("Archive.tar.gz")},
        {{QStringLiteral("/p/folder")}, ArchiveCreateFormat::zip, QStringLiteral("folder.zip")},
        {{QStringLiteral("/p/.hidden")}, ArchiveCreateFormat::tar, QStringLiteral(".hidden.tar")},
    };
    SheetOptions sheets;
    // One sheets object serves every case: each case replaces both the sources and the options, so
    // nothing carries over from the case before.
    for (const Case& c : cases) {
        sheets.setCreateSourceURLs(c.sources);
        CreateArchiveOptions options;
        options.format = c.format;
        sheets.setCreateOptions(options);
        EXPECT_EQ(sheets.proposedCreateArchiveName(), c.expected) << c.expected.toStdString();
    }
    // A default CreateArchiveOptions names a zip here, as the expected backup-converted.zip shows.
    CreateArchiveOptions zip;
    sheets.setCreateOptions(zip);
    EXPECT_EQ(sheets.proposedConvertArchiveName("/p/backup.tar.gz"),
              QStringLiteral("backup-converted.zip"));
}

}  // namespace
}  // namespace kelvane::testing
