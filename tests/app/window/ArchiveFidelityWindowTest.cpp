// Archives shown as their makers wrote them: a link with its own icon and "→ target" under
// its name, its target in the inspector, and names in a legacy code page read again in the
// set the user picks from the Archive menu's "Name Encoding".
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <filesystem>

#include "RecordingDesktopServices.hpp"
#include "WindowTestSupport.hpp"
#include "support/TemporaryFolder.hpp"
#include "window/EntryTableModel.hpp"
#include "window/EntryTableView.hpp"
#include "window/MainWindow.hpp"
#include "window/PreviewInspector.hpp"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;
using app::ArchiveViewModel;
using app::EntryTableModel;

class ArchiveFidelityWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        windowTestApplication();
        window.resize(1240, 780);
        window.show();
        // Made by Info-ZIP: "-y" stores the link as a link; the "Café" name as the CP437
        // bytes an old Windows program would have written, without the UTF-8 flag.
        const fs::path source = folder.path() / "source";
        fs::create_directories(source / "lib");
        folder.write("source/lib/libx.so.1", "library");
        fs::create_symlink("libx.so.1", source / "lib/libx.so");
        folder.write("source/Caf\x82.txt", "western");
        zip = folder.path() / "mixed.zip";
        QProcess packer;
        packer.setWorkingDirectory(QString::fromStdString(source.string()));
        packer.start(QStringLiteral("zip"),
                     {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"),
                      QString::fromStdString(zip.string()), QStringLiteral(".")});
        ASSERT_TRUE(packer.waitForFinished(30000));
        ASSERT_EQ(packer.exitCode(), 0) << packer.readAllStandardError().toStdString();
        ASSERT_TRUE(openAndWait(viewModel, zip));
    }

    // The displayed row of the entry named `name`, or -1.
    int rowOf(std::string_view name) const {
        const auto& shown = viewModel.displayedEntries();
        for (std::size_t row = 0; row < shown.size(); ++row) {
            if (shown[row].name() == name) return static_cast<int>(row);
        }
        return -1;
    }

    QStringList shownNames() const {
        QStringList names;
        for (const auto& entry : viewModel.displayedEntries()) {
            names << QString::fromUtf8(entry.name().data(),
                                       static_cast<qsizetype>(entry.name().size()));
        }
        return names;
    }

    // First: every widget below needs the application.
    QApplication& application = windowTestApplication();
    TemporaryFolder folder;
    fs::path zip;
    RecordingDesktopServices desktop;
    ArchiveViewModel viewModel{desktop};
    app::MainWindow window{viewModel, nullptr};
};

TEST_F(ArchiveFidelityWindowTest, ALinkShowsWhereItLeadsInTheTableAndTheInspector) {
    viewModel.navigateToFolder(QStringLiteral("lib"));
    app::EntryTableView table{viewModel};
    const QAbstractItemModel* model = table.model();
    const int link = rowOf("libx.so");
    const int file = rowOf("libx.so.1");
    ASSERT_GE(link, 0);
    ASSERT_GE(file, 0);
    EXPECT_EQ(model->data(model->index(link, 0), EntryTableModel::kSubtitleRole).toString(),
              QStringLiteral("→ libx.so.1"));
    EXPECT_EQ(model->data(model->index(link, 0), EntryTableModel::kSymbolRole).toString(),
              QStringLiteral("link"));
    EXPECT_FALSE(model->data(model->index(file, 0), EntryTableModel::kSubtitleRole).isValid());

    app::PreviewInspector inspector{viewModel};
    inspector.resize(310, 700);
    inspector.show();
    viewModel.selectDisplayedRows(
        {{static_cast<std::size_t>(link), static_cast<std::size_t>(link)}});
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isLoadingPreview(); }));
    inspector.refresh();
    const auto* row = inspector.content()->findChild<QWidget*>(QStringLiteral("meta_Link to"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("metaValue"))->text(),
              QStringLiteral("libx.so.1"));
    // A link has no content of its own to preview, and says nothing went wrong.
    EXPECT_FALSE(viewModel.previewErrorText().has_value());
}

TEST_F(ArchiveFidelityWindowTest, TheArchiveMenuReadsNamesAgainInTheChosenEncoding) {
    EXPECT_TRUE(shownNames().contains(QStringLiteral("Café.txt")))
        << shownNames().join(u' ').toStdString();

    QMenu* encodings = nullptr;
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        if (menu->title() != QStringLiteral("&Archive")) continue;
        for (QAction* item : menu->actions()) {
            if (item->menu() != nullptr &&
                item->menu()->title() == QStringLiteral("Name Encoding")) {
                encodings = item->menu();
            }
        }
    }
    ASSERT_NE(encodings, nullptr);
    EXPECT_TRUE(encodings->isEnabled());
    QAction* automatic = window.action(QStringLiteral("nameEncodingAutomatic"));
    QAction* cyrillic = window.action(QStringLiteral("nameEncoding-cp866"));
    ASSERT_NE(automatic, nullptr);
    ASSERT_NE(cyrillic, nullptr);
    EXPECT_TRUE(encodings->actions().contains(cyrillic));
    EXPECT_TRUE(automatic->isChecked());

    cyrillic->trigger();
    ASSERT_TRUE(waitUntil([&] { return shownNames().contains(QStringLiteral("CafВ.txt")); }))
        << shownNames().join(u' ').toStdString();
    EXPECT_EQ(viewModel.chosenNameEncoding(), NameEncoding(NameEncoding::cp866));
    ASSERT_TRUE(waitUntil([&] { return cyrillic->isChecked(); }));
    EXPECT_FALSE(automatic->isChecked());

    automatic->trigger();
    ASSERT_TRUE(waitUntil([&] { return shownNames().contains(QStringLiteral("Café.txt")); }))
        << shownNames().join(u' ').toStdString();
    EXPECT_FALSE(viewModel.chosenNameEncoding().has_value());
}

}  // namespace
}  // namespace kelvane::testing
