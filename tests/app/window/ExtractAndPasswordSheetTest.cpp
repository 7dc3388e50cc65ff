// The extract and password sheets: they open and close with their flags, every control
// writes its binding, Return starts and Escape cancels, and the password flow resumes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "SheetTestFixture.hpp"
#include "localization/S.hpp"
#include "model/ByteSizeFormatter.hpp"
#include "window/CapsuleBadge.hpp"
#include "window/ExtractSheet.hpp"
#include "window/MiddleElidedLabel.hpp"
#include "window/PasswordSheet.hpp"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;
using app::ExtractSheet;
using app::PasswordSheet;

// Converts a std::string, such as a localized text from S, to a QString for comparison with widget
// texts.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Sheets are tested against a view model and window set up by the shared fixture. openPlainArchive
// runs 7zz inside the source folder and writes ../plain.zip, which is the plain.zip in the
// fixture's folder that is then opened.
class ExtractSheetTest : public SheetTestFixture {
protected:
    void openPlainArchive() {
        runTool("7zz", {"a", "-tzip", "../plain.zip", "notes.txt", "docs", "photos"}, source());
        ASSERT_TRUE(openAndWait(*viewModel_, folder_.path() / "plain.zip"));
    }
};

TEST_F(ExtractSheetTest, ControlsWriteTheirBindingsAndReturnExtracts) {
    openPlainArchive();
    // The sheet is created hidden and shows only when the view model's flag is raised.
    ExtractSheet sheet(*viewModel_, window_.get());
    EXPECT_FALSE(sheet.isVisible());
    // false asks for the whole archive, hence the "extract all" title; the selection test passes
    // true.
    viewModel_->presentExtractSheet(false);
    ASSERT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.title()->text(), q(S::extractAll()));
    // The badge joins the file count, 3, and the archive's total uncompressed size with a middle
    // dot.
    EXPECT_EQ(
        sheet.badge()->text(),
        q(S::filesCountText(3)) + " · " +
            q(ByteSizeFormatter::format(viewModel_->listing()->info().totalUncompressedSize)));
    EXPECT_TRUE(sheet.smartSubfolderToggle()->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.passwordBlock()->isVisibleTo(&sheet)) << "no encrypted entries";
    // The destination starts as the folder holding the archive.
    EXPECT_EQ(sheet.destinationPath()->text(), QString::fromStdString(folder_.path().string()));

    // Each toggle is read before it is clicked, so the check holds whatever the saved starting
    // value is.
    const bool smart = viewModel_->extractSmartSubfolder();
    clickToggle(sheet.smartSubfolderToggle());
    EXPECT_EQ(viewModel_->extractSmartSubfolder(), !smart);
    const bool reveal = viewModel_->extractOpenInFinder();
    clickToggle(sheet.revealToggle());
    EXPECT_EQ(viewModel_->extractOpenInFinder(), !reveal);
    // Asking about each file in the way is the first choice and the one it starts with.
    EXPECT_EQ(viewModel_->extractOverwriteMode(), app::ExtractOverwritePolicy::ask);
    EXPECT_EQ(sheet.overwritePicker()->currentText(), QStringLiteral("Ask for each file"));
    EXPECT_EQ(sheet.overwritePicker()->count(), 4);
    // Two Down presses move from "ask", the first of four choices, to skipExisting.
    QTest::keyClick(sheet.overwritePicker(), Qt::Key_Down);
    QTest::keyClick(sheet.overwritePicker(), Qt::Key_Down);
    EXPECT_EQ(viewModel_->extractOverwriteMode(), app::ExtractOverwritePolicy::skipExisting);

    // The folder panel is non-blocking; its answer becomes the destination and is shown.
    QTest::mouseClick(sheet.chooseFolderButton(), Qt::LeftButton);
    ASSERT_EQ(desktop_.openPanels.size(), 1U);
    EXPECT_TRUE(desktop_.openPanels.back().request.canChooseDirectories);
    EXPECT_FALSE(desktop_.openPanels.back().request.canChooseFiles);
    const fs::path target = folder_.path() / "out";
    fs::create_directories(target);
    desktop_.openPanels.back().done({QUrl::fromLocalFile(QString::fromStdString(target.string()))});
    EXPECT_EQ(viewModel_->extractDestination(), QString::fromStdString(target.string()));
    EXPECT_EQ(sheet.destinationPath()->text(), QString::fromStdString(target.string()));

    // Return starts the extraction with what the controls set.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(viewModel_->showExtractSheet());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet.isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewModel_->isBusy(); }, 60000));
    EXPECT_FALSE(viewModel_->toastIsError())
        << viewModel_->toastMessage().value_or("").toStdString();
    // The smart-subfolder toggle was flipped: if it started on, it is now off and files land
    // directly in target; if it started off, they land in a subfolder named after the archive.
    const fs::path extracted = smart ? target : target / "plain";
    EXPECT_EQ(readFile(extracted / "docs/readme.txt"), "read me first\n");
}

TEST_F(ExtractSheetTest, EscapeCancelsAndASelectionShowsItsBadgeWithoutSmartSubfolder) {
    openPlainArchive();
    ExtractSheet sheet(*viewModel_, window_.get());
    // Three ids are selected, one of them a folder, so the badge counts items rather than files
    // and uses the selection's total size.
    viewModel_->setSelectionIDs({"notes.txt", "photos/a.bin", "docs"});
    viewModel_->presentExtractSheet(true);
    ASSERT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.title()->text(), q(S::extractSelected()));
    EXPECT_EQ(sheet.badge()->text(),
              "3 " + q(S::t("items", "öğe")) + " · " +
                  q(ByteSizeFormatter::format(viewModel_->selectedTotalBytes())));
    EXPECT_FALSE(sheet.smartSubfolderToggle()->isVisibleTo(&sheet));

    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(viewModel_->showExtractSheet());
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(viewModel_->isBusy()) << "Escape must not extract";
}

// -psecret encrypts the entries, so the sheet shows its password block; what is typed there goes
// straight into extractPasswordInput.
TEST_F(ExtractSheetTest, EncryptedArchiveShowsThePasswordFieldBoundToItsInput) {
    runTool("7zz", {"a", "-tzip", "-psecret", "../locked.zip", "notes.txt"}, source());
    ASSERT_TRUE(openAndWait(*viewModel_, folder_.path() / "locked.zip"));
    ExtractSheet sheet(*viewModel_, window_.get());
    viewModel_->presentExtractSheet(false);
    ASSERT_TRUE(sheet.passwordBlock()->isVisibleTo(&sheet));
    QTest::keyClicks(sheet.passwordField(), "secret");
    EXPECT_EQ(viewModel_->extractPasswordInput(), "secret");
    EXPECT_EQ(sheet.passwordField()->echoMode(), QLineEdit::Password);

    // A long destination keeps both ends on one line.
    const QString longPath = "/first-part/" + QString(300, 'x') + "/last-part";
    viewModel_->setExtractDestination(longPath);
    const QString shown = sheet.destinationPath()->displayedText();
    EXPECT_TRUE(shown.startsWith("/first")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("last-part")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

class PasswordSheetTest : public SheetTestFixture {};

TEST_F(PasswordSheetTest, UnlockFollowsTheFieldAndAWrongPasswordShowsTheErrorLine) {
    // -mhe=on also encrypts the headers, so the listing itself needs the password. The sheet is
    // made before the archive opens, so it sees the flag come on.
    runTool("7zz", {"a", "-t7z", "-mhe=on", "-psecret", "../hidden.7z", "notes.txt"}, source());
    PasswordSheet sheet(*viewModel_, window_.get());
    ASSERT_TRUE(openAndWait(*viewModel_, folder_.path() / "hidden.7z"));
    ASSERT_TRUE(viewModel_->showPasswordSheet());
    ASSERT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.errorBox()->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.unlockButton()->isEnabled());

    // Return with an empty field submits, which the state object ignores: still open.
    QTest::keyClick(sheet.passwordField(), Qt::Key_Return);
    EXPECT_TRUE(viewModel_->showPasswordSheet());
    EXPECT_TRUE(sheet.isVisible());

    // The unlock button is enabled as soon as the field is not empty.
    QTest::keyClicks(sheet.passwordField(), "wrong");
    EXPECT_EQ(viewModel_->passwordSheetInput(), "wrong");
    EXPECT_TRUE(sheet.unlockButton()->isEnabled());
    QTest::keyClick(sheet.passwordField(), Qt::Key_Return);
    // The wrong password is tried in the background; afterwards the sheet is shown again with the
    // error, an emptied field and a disabled unlock button.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewModel_->showPasswordSheet() && viewModel_->passwordSheetError(); },
        60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isVisible(); }, 5000));
    EXPECT_TRUE(sheet.errorBox()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.errorLine()->text(), *viewModel_->passwordSheetError());
    EXPECT_TRUE(sheet.passwordField()->text().isEmpty());
    EXPECT_FALSE(sheet.unlockButton()->isEnabled());

    // The right password opens the listing, hides the sheet and is kept as the session password.
    QTest::keyClicks(sheet.passwordField(), "secret");
    QTest::mouseClick(sheet.unlockButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewModel_->listing().has_value() && !viewModel_->isBusy(); }, 60000));
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(viewModel_->sessionPassword(), std::optional<std::string>("secret"));
}

TEST_F(PasswordSheetTest, EscapeCancelsThePendingAction) {
    PasswordSheet sheet(*viewModel_, window_.get());
    // Raises the sheet for a pending archive test with no error line.
    viewModel_->requestPassword(app::PendingPasswordAction::testArchive(), std::nullopt);
    ASSERT_TRUE(sheet.isVisible());
    QTest::keyClicks(sheet.passwordField(), "abc");
    // Escape clears both the flag and the pending action, and the typed text is not kept as the
    // session password.
    QTest::keyClick(sheet.passwordField(), Qt::Key_Escape);
    EXPECT_FALSE(viewModel_->showPasswordSheet());
    EXPECT_FALSE(viewModel_->pendingPasswordAction().has_value());
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(viewModel_->sessionPassword(), std::nullopt);
}

}  // namespace
}  // namespace kelvane::testing
