// The desktop as the window meets it: Qt's own file dialogs hand back what the user chose
// (files, folders, both at once, a place to save), the platform theme that gives a desktop
// its native dialogs, a file no application opens, and files handed over to a maximized
// window.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <fstream>
#include <optional>

#include "WindowTestSupport.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TemporaryFolder.hpp"
#include "window/FilesAndFoldersDialog.hpp"
#include "window/KelvaneApplication.hpp"
#include "window/MainWindow.hpp"
#include "window/PlatformThemeChoice.hpp"
#include "window/QtDesktopServices.hpp"

namespace kelvane::testing {
namespace {

using app::DesktopServices;
using app::QtDesktopServices;

// Paths as QString, for comparing with what QUrl::toLocalFile gives back from the dialogs.
QString qpath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The file dialog the services opened, once it is on screen.
QFileDialog* openDialog() {
    // The services show the dialog and answer through a callback, so the test cannot get the
    // dialog directly; it searches the top-level widgets for a visible QFileDialog, and returns
    // null if none appears before waitUntil gives up.
    QFileDialog* found = nullptr;
    waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                found = dialog;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Types `names` into the dialog's name field as a person would and presses its button.
void typeAndAccept(QFileDialog* dialog, const QString& names) {
    // "fileNameEdit" and "buttonBox" are object names inside Qt's own file dialog, which is why
    // SetUp turns native dialogs off.
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(names);
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    // A dialog in save mode shows a Save button, and one in open mode shows an Open button.
    QPushButton* accept =
        buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                        : QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    // A disabled button means the dialog would not accept the typed names; the names are printed
    // when it fails.
    ASSERT_TRUE(accept->isEnabled()) << names.toStdString();
    accept->click();
}

class DesktopServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        windowTestApplication();
        // Qt's own dialog, as on a desktop without a platform theme.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        // Two plain files for choosing several at once, and a folder holding a file for the cases
        // about folders.
        folder.write("one.txt", "1");
        folder.write("two.txt", "2");
        folder.write("photos/a.jpg", "jpg");
    }

    TemporaryFolder folder;
    QtDesktopServices desktop;
};

TEST_F(DesktopServicesTest, OpenPanelHandsBackTheChosenFiles) {
    std::optional<QList<QUrl>> chosen;
    desktop.chooseForOpening({.canChooseFiles = true,
                              .canChooseDirectories = false,
                              .allowsMultipleSelection = true,
                              .directory = qpath(folder.path())},
                             [&](QList<QUrl> urls) { chosen = urls; });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Qt's dialog takes several names in one field as quoted names separated by spaces.
    typeAndAccept(dialog, QStringLiteral("\"one.txt\" \"two.txt\""));
    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    // The URLs come back in the order the names were typed.
    ASSERT_EQ(chosen->size(), 2);
    EXPECT_EQ(chosen->at(0).toLocalFile(), qpath(folder.path() / "one.txt"));
    EXPECT_EQ(chosen->at(1).toLocalFile(), qpath(folder.path() / "two.txt"));
}

TEST_F(DesktopServicesTest, FilesAndFoldersAreChosenTogether) {
    std::optional<QList<QUrl>> chosen;
    desktop.chooseForOpening({.canChooseFiles = true,
                              .canChooseDirectories = true,
                              .allowsMultipleSelection = true,
                              .directory = qpath(folder.path())},
                             [&](QList<QUrl> urls) { chosen = urls; });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // When files and folders may both be chosen, the services open a FilesAndFoldersDialog rather
    // than a plain QFileDialog.
    ASSERT_NE(qobject_cast<app::FilesAndFoldersDialog*>(dialog), nullptr);
    // Selecting the folder keeps the button's word: it adds, it does not go in.
    dialog->selectFile(QStringLiteral("photos"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(waitUntil(
        [&] { return buttons->button(QDialogButtonBox::Open)->text() == QStringLiteral("Add"); }));

    // A folder and a file in one answer; both come back, the folder first, as typed.
    typeAndAccept(dialog, QStringLiteral("\"photos\" \"one.txt\""));
    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    ASSERT_EQ(chosen->size(), 2);
    EXPECT_EQ(chosen->at(0).toLocalFile(), qpath(folder.path() / "photos"));
    EXPECT_EQ(chosen->at(1).toLocalFile(), qpath(folder.path() / "one.txt"));
}

TEST_F(DesktopServicesTest, AFolderNameWithASlashGoesIntoTheFolder) {
    std::optional<QList<QUrl>> chosen;
    desktop.chooseForOpening({.canChooseFiles = true,
                              .canChooseDirectories = true,
                              .allowsMultipleSelection = true,
                              .directory = qpath(folder.path())},
                             [&](QList<QUrl> urls) { chosen = urls; });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // A trailing slash makes the dialog open the folder instead of choosing it, so the callback
    // must not run yet.
    typeAndAccept(dialog, QStringLiteral("photos/"));
    EXPECT_TRUE(
        waitUntil([&] { return dialog->directory().dirName() == QStringLiteral("photos"); }));
    EXPECT_FALSE(chosen.has_value());
    typeAndAccept(dialog, QStringLiteral("a.jpg"));
    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    ASSERT_EQ(chosen->size(), 1);
    EXPECT_EQ(chosen->front().toLocalFile(), qpath(folder.path() / "photos" / "a.jpg"));
}

TEST_F(DesktopServicesTest, FolderPanelHandsBackTheFolder) {
    std::optional<QList<QUrl>> chosen;
    desktop.chooseForOpening({.canChooseFiles = false,
                              .canChooseDirectories = true,
                              .allowsMultipleSelection = false,
                              .directory = qpath(folder.path())},
                             [&](QList<QUrl> urls) { chosen = urls; });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // A full path works as well as a name relative to the dialog's folder.
    typeAndAccept(dialog, qpath(folder.path() / "photos"));
    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    ASSERT_EQ(chosen->size(), 1);
    EXPECT_EQ(chosen->front().toLocalFile(), qpath(folder.path() / "photos"));
}

TEST_F(DesktopServicesTest, SavePanelHandsBackThePlaceAndCancelHandsBackNothing) {
    // The outer optional says whether the callback has run; the inner one says whether a place was
    // chosen.
    std::optional<std::optional<QUrl>> saved;
    desktop.chooseSaveLocation({.directory = qpath(folder.path()), .proposedName = "new.7z"},
                               [&](std::optional<QUrl> url) { saved = url; });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The proposed name is already filled in when the dialog opens.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
              QStringLiteral("new.7z"));
    typeAndAccept(dialog, QStringLiteral("renamed.7z"));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    ASSERT_TRUE(saved->has_value());
    EXPECT_EQ((*saved)->toLocalFile(), qpath(folder.path() / "renamed.7z"));

    // Cleared so that the second wait sees only the second callback.
    saved.reset();
    desktop.chooseSaveLocation({.directory = qpath(folder.path()), .proposedName = "x.zip"},
                               [&](std::optional<QUrl> url) { saved = url; });
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Rejecting is the same as Cancel: the callback still runs, but with no place.
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_FALSE(saved->has_value());
}

TEST_F(DesktopServicesTest, AFileNoApplicationOpensIsReported) {
    // A desktop whose associations know nothing.
    ScopedEnvironment environment;
    // Pointing the XDG config and data folders at empty folders leaves no file-type associations,
    // and unsetting the desktop variables removes any desktop-specific lookup.
    environment.set("XDG_CONFIG_HOME", (folder.path() / "config").string());
    environment.set("XDG_CONFIG_DIRS", (folder.path() / "config-dirs").string());
    environment.set("XDG_DATA_HOME", (folder.path() / "data").string());
    environment.set("XDG_DATA_DIRS", (folder.path() / "data-dirs").string());
    environment.unset("XDG_CURRENT_DESKTOP");
    environment.unset("DESKTOP_SESSION");
    environment.unset("KDE_FULL_SESSION");
    environment.unset("GNOME_DESKTOP_SESSION_ID");
    // An extension no type is registered for, so nothing can open the file.
    const auto orphan = folder.write("strange.kelvanetest", "no one reads this");
    std::optional<QString> problem;
    // The services report failure through this reporter rather than returning it; the report
    // arrives later, hence the wait below.
    desktop.setProblemReporter([&](const QString& text) { problem = text; });
    desktop.openUrl(QUrl::fromLocalFile(qpath(orphan)));
    ASSERT_TRUE(waitUntil([&] { return problem.has_value(); }));
    EXPECT_TRUE(problem->startsWith(QStringLiteral("No application is set up to open ")))
        << problem->toStdString();
    EXPECT_TRUE(problem->contains(QStringLiteral("strange.kelvanetest")));
}

TEST(PlatformThemeChoiceTest, PlasmaGetsThePortalThemeUnlessSomethingBetterOrChosen) {
    // File names as they would appear in Qt's platform theme plugin folder.
    const QStringList portalOnly{QStringLiteral("libqxdgdesktopportal.so")};
    const QStringList both{QStringLiteral("libqgtk3.so"),
                           QStringLiteral("libqxdgdesktopportal.so")};
    const QStringList plasmaSix{QStringLiteral("KDEPlasmaPlatformTheme6.so"),
                                QStringLiteral("libqxdgdesktopportal.so")};
    // Each case gives the user's own choice (absent, set but empty, or a name), the desktop as in
    // XDG_CURRENT_DESKTOP (possibly a colon-separated list), the plugins found, and the theme
    // expected. Only a KDE desktop, with no choice of the user's and no Plasma theme plugin, gets
    // "xdgdesktopportal", even when a GTK theme is also present.
    struct Case {
        std::optional<QByteArray> userChoice;
        QByteArray desktop;
        QStringList plugins;
        std::optional<QByteArray> expected;
    } cases[] = {
        {std::nullopt, "KDE", portalOnly, QByteArray("xdgdesktopportal")},
        {std::nullopt, "ubuntu:KDE", both, QByteArray("xdgdesktopportal")},
        {std::nullopt, "KDE", plasmaSix, std::nullopt},
        {std::nullopt, "KDE", {QStringLiteral("libqgtk3.so")}, std::nullopt},
        {std::nullopt, "GNOME", both, std::nullopt},
        {std::nullopt, "", both, std::nullopt},
        {QByteArray(), "KDE", portalOnly, std::nullopt},
        {QByteArray("gtk3"), "KDE", portalOnly, std::nullopt},
    };
    // A failure names the desktop, which tells the cases apart well enough to find the one that
    // failed.
    for (const Case& c : cases) {
        EXPECT_EQ(app::PlatformThemeChoice::themeFor(c.userChoice, c.desktop, c.plugins),
                  c.expected)
            << c.desktop.toStdString();
    }
}

TEST(HandOverTest, FilesHandedOverLeaveAMaximizedWindowMaximized) {
    windowTestApplication();
    TemporaryFolder folder;
    const auto zip = makeZip(folder.path(), "handed.zip", {{"one.txt", "1"}});
    ASSERT_FALSE(zip.empty());
    app::KelvaneApplication application;
    // Launched with only the program name and no files, so the window starts empty.
    application.launch({QStringLiteral("kelvane")}, nullptr);
    application.window().setWindowState(Qt::WindowMaximized);
    // Checked both right away and after the listing arrives, because the archive finishes opening
    // later and could change the window state at either point.
    application.openFiles({qpath(zip)});
    EXPECT_TRUE(application.window().windowState().testFlag(Qt::WindowMaximized));
    ASSERT_TRUE(waitUntil([&] { return application.viewModel().listing().has_value(); }));
    EXPECT_TRUE(application.window().windowState().testFlag(Qt::WindowMaximized));

    application.window().setWindowState(Qt::WindowMinimized);
    // Bringing the window forward must also undo the minimized state.
    app::KelvaneApplication::bringForward(application.window());
    EXPECT_FALSE(application.window().windowState().testFlag(Qt::WindowMinimized));
}

}  // namespace
}  // namespace kelvane::testing
