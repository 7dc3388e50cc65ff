// Renders the views that change archives, in a light and a dark palette and in English and
// Arabic, to PNG files for a person to look at: the whole window with a comment in the
// inspector, a question standing and an archive opened from inside another; the name dialog
// refusing a taken name; the comment editor; the comparison window.
// kelvane_editing_screenshots <output folder>; run under an X server
// (scripts/editing-screenshots.sh).
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPalette>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ScreenshotSupport.hpp"
#include "fakes/FakeDesktopServices.hpp"
#include "localization/AppLanguage.hpp"
#include "state/ArchiveViewModel.hpp"
#include "window/CommentDialog.hpp"
#include "window/ComparisonWindow.hpp"
#include "window/EntryNameDialog.hpp"
#include "window/MainWindow.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kelvane;
using namespace kelvane::app;

// A wait the pictures depend on: without it they would show the wrong moment.
void mustWait(bool arrived) {
    // Ends the whole process with status 1 instead of returning, so after a missed wait no later
    // picture is written, in any language or palette.
    if (!arrived) {
        std::fputs("timed out waiting for the window\n", stderr);
        std::exit(1);
    }
}

using screenshots::run;

// Every picture here gets the same 150 ms for polish and painting before it is grabbed and its
// name printed on standard output.
void save(QWidget& widget, const QString& folder, const QString& name) {
    screenshots::save(widget, folder, name, std::chrono::milliseconds(150));
}

// Polls isBusy through the event loop for at most 60 s and returns whether the view model went
// idle in time.
bool waitIdle(ArchiveViewModel& viewModel) {
    return QTest::qWaitFor([&] { return !viewModel.isBusy(); }, 60000);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Fusion is set once for the whole run, so every picture uses the same Qt style whatever the
    // desktop's default is.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // A wrong argument count exits with 2 before any folder or archive is made.
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvane_editing_screenshots <output folder>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    // The process id in the folder name keeps two runs apart, and remove_all clears whatever an
    // earlier process with the same id left there.
    const fs::path work =
        fs::temp_directory_path() /
        ("kelvane-editing-screenshots-" + std::to_string(QCoreApplication::applicationPid()));
    fs::remove_all(work);
    // Builds Holiday with notes.txt at its top and album holding two text files.
    fs::create_directories(work / "Holiday/album");
    std::ofstream(work / "Holiday/notes.txt") << "Pack sunscreen.\n";
    std::ofstream(work / "Holiday/album/beach.txt") << "beach\n";
    std::ofstream(work / "Holiday/album/hills.txt") << "hills\n";
    const QString holiday = QString::fromStdString((work / "Holiday").string());
    // These run inside Holiday. They make inner.tar from album, photos.zip from Holiday's contents
    // plus inner.tar (so album sits at its top level next to notes.txt), and photos-2025.zip from
    // notes.txt alone. All of them land in the work folder, and the first failing run ends the
    // program with 1.
    if (!run(QStringLiteral("7zz"), {"a", "-ttar", "../inner.tar", "album"}, holiday) ||
        !run(QStringLiteral("7zz"), {"a", "-tzip", "../photos.zip", ".", "../inner.tar"},
             holiday) ||
        !run(QStringLiteral("7zz"), {"a", "-tzip", "../photos-2025.zip", "notes.txt"}, holiday)) {
        return 1;
    }
    {
        // zip -z reads the archive comment for photos.zip from standard input, so closing the
        // write channel is what lets it finish.
        QProcess comment;
        comment.setWorkingDirectory(QString::fromStdString(work.string()));
        comment.start(QStringLiteral("zip"), {"-z", "photos.zip"});
        comment.waitForStarted();
        comment.write("Summer 2026 at the coast.\nPictures by the whole family.\n");
        comment.closeWriteChannel();
        comment.waitForFinished();
    }

    // Each language and palette gets a fresh fake desktop, view model and window, so nothing from
    // one pass reaches the next. They are destroyed at the end of the loop body in reverse order,
    // the window first.
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::ar}) {
        for (const auto& [scheme, palette] : screenshots::appearances()) {
            QApplication::setPalette(palette);
            // The file-name suffix is the language's raw value and then the scheme name, each
            // after a dash.
            const QString suffix = QStringLiteral("-") +
                                   QString::fromUtf8(language.rawValue().data()) +
                                   QStringLiteral("-") + scheme;
            testing::FakeDesktopServices desktop;
            ArchiveViewModel viewModel(desktop);
            viewModel.chooseLanguage(language);
            MainWindow window(viewModel, nullptr);
            window.resize(1240, 780);
            window.show();
            // photos-2025.zip is opened and waited for first, so photos.zip is the second tab the
            // wait below counts.
            viewModel.openArchive(QString::fromStdString((work / "photos-2025.zip").string()));
            waitIdle(viewModel);
            viewModel.openArchive(QString::fromStdString((work / "photos.zip").string()));
            if (!QTest::qWaitFor(
                    [&] { return viewModel.tabs().size() == 2 && !viewModel.isBusy(); }, 60000)) {
                return 1;
            }
            // An empty selection leaves no entry to inspect when the window-comment picture is
            // taken.
            viewModel.setSelectionIDs({});
            save(window, output, QStringLiteral("window-comment") + suffix);

            // A copy changed in another application, and the question it raises.
            viewModel.setSelectionIDs({"notes.txt"});
            // The fake desktop collects the URLs it is asked to open, and the wait holds until
            // opening notes.txt has produced one.
            viewModel.openEntryDirectly(*viewModel.primarySelectedEntry());
            mustWait(QTest::qWaitFor([&] { return !desktop.openedUrls.isEmpty(); }, 60000));
            {
                // The inner scope closes the stream, so the new text is on disk before
                // checkEditedCopy looks at the file.
                std::ofstream copy(desktop.openedUrls.back().toLocalFile().toStdString(),
                                   std::ios::trunc);
                copy << "Pack sunscreen and hats.\n";
            }
            viewModel.checkEditedCopy(desktop.openedUrls.back().toLocalFile());
            // Waits up to 10 s for the edited copy to raise a question in the view model.
            mustWait(QTest::qWaitFor([&] { return !viewModel.questions().empty(); }, 10000));
            save(window, output, QStringLiteral("window-question") + suffix);

            {
                // The dialog is looked up among the window's children after promptRename returns.
                // album is already a folder at photos.zip's top level, so the first text is a
                // taken name and the second is free.
                EntryNameDialog::promptRename(viewModel, *viewModel.primarySelectedEntry(),
                                              &window);
                auto* dialog = window.findChild<EntryNameDialog*>();
                dialog->nameField()->setText(QStringLiteral("album"));
                save(*dialog, output, QStringLiteral("rename-taken") + suffix);
                dialog->nameField()->setText(QStringLiteral("packing list.txt"));
                save(*dialog, output, QStringLiteral("rename") + suffix);
                // reject closes the dialog as cancelling would, before the next block.
                dialog->reject();
            }
            {
                // Parented to the window, the dialog is owned and later destroyed by it; reject
                // only closes it.
                auto* dialog = new CommentDialog(viewModel, &window);
                dialog->open();
                save(*dialog, output, QStringLiteral("comment") + suffix);
                dialog->reject();
            }
            // Asks for a comparison with the first tab in the list. The comparison window is found
            // as a child of the main window, and the wait gives it 10 s to show.
            viewModel.compareWithTab(viewModel.tabs()[0].id);
            auto* comparison = window.findChild<ComparisonWindow*>();
            mustWait(QTest::qWaitFor([&] { return comparison->isVisible(); }, 10000));
            save(*comparison, output, QStringLiteral("compare") + suffix);
            comparison->reject();

            // The tar inside, opened in a tab of its own.
            viewModel.setSelectionIDs({"inner.tar"});
            viewModel.openEntryDirectly(*viewModel.primarySelectedEntry());
            mustWait(QTest::qWaitFor(
                [&] { return viewModel.tabs().size() == 3 && !viewModel.isBusy(); }, 60000));
            save(window, output, QStringLiteral("window-nested") + suffix);
            // Each pass ends by discarding changes and clearing the preview cache while the view
            // model still exists.
            viewModel.discardChanges();
            viewModel.cleanupPreviewCache();
        }
    }
    // The work folder and its archives are removed once every language and palette is done.
    fs::remove_all(work);
    return 0;
}
