// Renders every sheet, in a light and a dark palette, to PNG files for a person to look at:
// kelvane_sheet_screenshots <output folder>. Run under an X server (scripts/sheet-screenshots.sh).
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPalette>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ScreenshotSupport.hpp"
#include "fakes/FakeDesktopServices.hpp"
#include "localization/AppLanguage.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/ConvertArchiveSheet.hpp"
#include "window/CreateArchiveSheet.hpp"
#include "window/DeleteConfirmation.hpp"
#include "window/ExtractSheet.hpp"
#include "window/MainWindow.hpp"
#include "window/OverwriteQuestionSheet.hpp"
#include "window/PasswordSheet.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kelvane;
using namespace kelvane::app;

using screenshots::run;

// Sheets get 50 ms to settle before each grab.
void save(QWidget& sheet, const QString& folder, const QString& name) {
    screenshots::save(sheet, folder, name, std::chrono::milliseconds(50));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // As in the editing program, one Qt style serves all pictures, and a wrong argument count
    // exits with 2 before anything is made.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvane_sheet_screenshots <output folder>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    // The folder name is fixed, and remove_all first clears what an earlier run left there.
    const fs::path work = fs::temp_directory_path() / "kelvane-sheet-screenshots";
    fs::remove_all(work);
    // Project Files holds notes.txt, a folder Quarterly reports with q1.csv, and one file with a
    // very long name.
    fs::create_directories(work / "Project Files/Quarterly reports");
    std::ofstream(work / "Project Files/notes.txt") << "notes\n";
    std::ofstream(work / "Project Files/Quarterly reports/q1.csv") << "1,2,3\n";
    std::ofstream(work /
                  "Project Files/a-very-long-file-name-that-does-not-fit-in-its-row-at-all.txt")
        << "long\n";
    const QString project = QString::fromStdString((work / "Project Files").string());
    // -p gives the zip a password. Run from inside Project Files, "." puts those three items at
    // the archive's top level, and the archive's own name contains a space.
    if (!run(QStringLiteral("7zz"), {"a", "-tzip", "-psecret", "../Holiday photos.zip", "."},
             project)) {
        return 1;
    }

    // One view model serves every language and palette. Each block below therefore turns off what
    // it turned on, by hiding a sheet, cancelling a question or dismissing notices, before the
    // next block starts.
    testing::FakeDesktopServices desktop;
    ArchiveViewModel viewModel(desktop);
    // Zip encryption covers entry data, not names, so the listing arrives without a password; the
    // run stops with 1 if it has not arrived within 60 s.
    viewModel.openArchive(QString::fromStdString((work / "Holiday photos.zip").string()));
    if (!QTest::qWaitFor([&] { return viewModel.listing().has_value() && !viewModel.isBusy(); },
                         60000)) {
        return 1;
    }

    // Two files edited since the archive was made: the extraction asks about them.
    std::ofstream(work / "Project Files/notes.txt") << "my own notes, edited since\n";
    // Both source files now differ from what the archive holds, and the overwrite picture below
    // extracts into this same folder.
    std::ofstream(work /
                  "Project Files/a-very-long-file-name-that-does-not-fit-in-its-row-at-all.txt")
        << "edited\n";

    // English, a language of long words, and a right-to-left one; each light and dark.
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::de, AppLanguage::ar}) {
        // The layout direction is set by hand next to the language, from isRightToLeft.
        viewModel.chooseLanguage(language);
        QGuiApplication::setLayoutDirection(language.isRightToLeft() ? Qt::RightToLeft
                                                                     : Qt::LeftToRight);
        // English pictures carry no language suffix, so their names end in just the scheme, such
        // as extract-all-light. Other languages add a dash and the raw value, built from its data
        // and size.
        const QString suffix =
            language == AppLanguage::en
                ? QString()
                : QStringLiteral("-") +
                      QString::fromUtf8(language.rawValue().data(),
                                        static_cast<qsizetype>(language.rawValue().size()));
        for (const auto& [schemeName, palette] :
             screenshots::appearances()) {
            // scheme combines the palette and the language. The palette is applied before this
            // pass's window is built.
            const QString scheme = schemeName + suffix;
            QApplication::setPalette(palette);
            // A bare QMainWindow parents the sheets, and it and every sheet are rebuilt on each
            // pass.
            QMainWindow window;
            window.resize(1000, 700);
            window.show();
            {
                ExtractSheet sheet(viewModel, &window);
                // presentExtractSheet's argument picks between the whole archive and the
                // selection, as the extract-all and extract-selected names show. The sheet is
                // hidden between the two presentations.
                viewModel.presentExtractSheet(false);
                // A long destination path is set before the first picture is taken.
                viewModel.setExtractDestination(QStringLiteral(
                    "/home/someone/Documents/Work/Clients/Northwind Traders/Quarterly "
                    "reports/2026/Archives to look at later"));
                save(sheet, output, QStringLiteral("extract-all-") + scheme);
                viewModel.setShowExtractSheet(false);
                viewModel.setSelectionIDs({"notes.txt", "Quarterly reports"});
                viewModel.presentExtractSheet(true);
                save(sheet, output, QStringLiteral("extract-selected-") + scheme);
                viewModel.setShowExtractSheet(false);
            }
            {
                PasswordSheet sheet(viewModel, &window);
                // The first request carries no message; the second carries one plus some typed
                // input, and then the sheet is cancelled.
                viewModel.requestPassword(PendingPasswordAction::testArchive(), std::nullopt);
                save(sheet, output, QStringLiteral("password-") + scheme);
                viewModel.requestPassword(PendingPasswordAction::testArchive(),
                                          QStringLiteral("Incorrect password. Please try again."));
                viewModel.setPasswordSheetInput(QStringLiteral("abc"));
                save(sheet, output, QStringLiteral("password-error-") + scheme);
                viewModel.cancelPasswordSheet();
            }
            {
                CreateArchiveSheet sheet(viewModel, &window);
                // The empty picture comes first with no sources. Then three sources are set, one
                // of them a folder.
                viewModel.setCreateSourceURLs({});
                viewModel.presentCreateArchiveSheet();
                save(sheet, output, QStringLiteral("create-empty-") + scheme);
                viewModel.setCreateSourceURLs(
                    {project + QStringLiteral("/Quarterly reports"),
                     project + QStringLiteral("/notes.txt"),
                     project +
                         QStringLiteral(
                             "/a-very-long-file-name-that-does-not-fit-in-its-row-at-all.txt")});
                // The options are read back, edited on the copy and set as a whole. The password
                // is cleared before tar.gz is chosen for the last picture.
                CreateArchiveOptions options = viewModel.createOptions();
                options.format = ArchiveCreateFormat::sevenZ;
                options.password = "pw";
                viewModel.setCreateOptions(options);
                save(sheet, output, QStringLiteral("create-7z-") + scheme);
                options.format = ArchiveCreateFormat::tarGz;
                options.password.clear();
                viewModel.setCreateOptions(options);
                save(sheet, output, QStringLiteral("create-targz-") + scheme);
                viewModel.setShowCreateSheet(false);
            }
            {
                ConvertArchiveSheet sheet(viewModel, &window);
                viewModel.presentConvertSheet();
                save(sheet, output, QStringLiteral("convert-") + scheme);
                viewModel.setShowConvertSheet(false);
            }
            {
                // This block really extracts, into Project Files itself, with no subfolder and
                // overwrite set to ask, so the two files already there raise the question. If no
                // question comes within 60 s, the picture is skipped rather than failing the run.
                OverwriteQuestionSheet sheet(viewModel, &window);
                viewModel.presentExtractSheet(false);
                viewModel.setExtractDestination(project);
                viewModel.setExtractSmartSubfolder(false);
                viewModel.setExtractOverwriteMode(ExtractOverwritePolicy::ask);
                viewModel.setExtractPasswordInput(QStringLiteral("secret"));
                viewModel.executeExtract();
                if (QTest::qWaitFor([&] { return viewModel.showOverwriteQuestion(); }, 60000)) {
                    save(sheet, output, QStringLiteral("overwrite-question-") + scheme);
                    viewModel.cancelOverwriteQuestion();
                }
                // Restores the subfolder setting for the next pass.
                viewModel.setExtractSmartSubfolder(true);
            }
            {
                // The whole window: a search kept below a folder, widened, and notices.
                MainWindow main(viewModel, nullptr);
                main.resize(1100, 720);
                main.show();
                // notes.txt lies at the archive's top level, not in Quarterly reports, so the
                // search kept to that folder has no match and the widened search finds it.
                viewModel.navigateToFolder(QStringLiteral("Quarterly reports"));
                viewModel.updateSearchQuery(QStringLiteral("notes"));
                save(main, output, QStringLiteral("search-in-folder-") + scheme);
                viewModel.setSearchesWholeArchive(true);
                save(main, output, QStringLiteral("search-whole-archive-") + scheme);
                viewModel.updateSearchQuery(QString());
                viewModel.navigateToFolder(QString());
                // One long multi-line notice and four short ones stack with a toast in a single
                // picture, and dismissAllNotices clears them for the next pass.
                viewModel.showNotice(
                    {QStringLiteral("This archive is damaged or truncated: Headers Error\n"
                                    "Unexpected end of archive\nThere are some data after the "
                                    "end of the payload data\nERROR: Data Error : q1.csv\n"
                                    "ERROR: CRC Failed : notes.txt\nSub items Errors: 2\n"
                                    "Archives with Errors: 1"),
                     true, QStringLiteral("Holiday photos.zip"), {}});
                for (const char* name : {"first.zip", "second.zip", "third.zip", "fourth.zip"}) {
                    viewModel.showNotice({QStringLiteral("This file is not an archive, or its "
                                                         "format is not supported: ") +
                                              QString::fromUtf8(name),
                                          true, QString::fromUtf8(name), {}});
                }
                viewModel.showToast(QStringLiteral("Copied to clipboard"), false);
                save(main, output, QStringLiteral("notices-") + scheme);
                viewModel.dismissAllNotices();
            }
            {
                DeleteConfirmation confirmation(viewModel, &window);
                viewModel.setSelectionIDs({"notes.txt", "Quarterly reports"});
                // openQuestion gives back the message box that ask opened, or null, in which case
                // no picture is taken.
                confirmation.ask();
                if (QMessageBox* question = confirmation.openQuestion()) {
                    save(*question, output, QStringLiteral("delete-confirmation-") + scheme);
                    question->reject();
                }
            }
        }
    }
    // The preview cache and the work folder are cleared once all passes are done.
    viewModel.cleanupPreviewCache();
    fs::remove_all(work);
    return 0;
}
