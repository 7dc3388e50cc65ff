// Saving what can be read of a damaged archive from the window's state: where it is offered,
// and that what it saves is what an independent reader recovers, whole.
#include "StateTestSupport.hpp"
#include "core/engine/ExtractionTestSupport.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveViewModel;
using app::NoticeBoard;
namespace fs = std::filesystem;

constexpr const char* kSalvageLabel = "Extract What Can Be Read";

// The files below `folder`, relative, with their bytes; folders left out.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files = contentsBelow(folder);
    std::erase_if(files, [](const auto& item) { return item.second == "/"; });
    return files;
}

class SalvageTest : public StateTest {
protected:
    // Source files of distinct, incompressible contents under `folder_/source/data`.
    std::map<std::string, std::string> makeSources(int count) {
        std::map<std::string, std::string> files;
        for (int i = 0; i < count; ++i) {
            const std::string bytes = incompressibleBytes(4000, static_cast<std::uint64_t>(i));
            const std::string name = "data/file" + std::to_string(1000 + i) + ".bin";
            writeFile(folder_.path() / "source" / name, bytes);
            files[name] = bytes;
        }
        return files;
    }

    // The newest notice that offers to save what can be read, if one shows.
    [[nodiscard]] std::optional<NoticeBoard::Shown> salvageOffer() const {
        for (const NoticeBoard::Shown& shown : model_->notices()) {
            for (const app::NoticeAction& action : shown.notice.actions) {
                if (action.label == QLatin1String(kSalvageLabel)) return shown;
            }
        }
        return std::nullopt;
    }

    // Waits for the report of a salvage: the notice that says how many files were saved.
    [[nodiscard]] std::optional<NoticeBoard::Shown> savedReport() const {
        std::optional<NoticeBoard::Shown> found;
        const bool arrived = waitFor([&] {
            for (const NoticeBoard::Shown& shown : model_->notices()) {
                if (shown.notice.text.contains(QStringLiteral("Files saved: "))) {
                    found = shown;
                    return !model_->isBusy();
                }
            }
            return false;
        });
        return arrived ? found : std::nullopt;
    }
};

TEST_F(SalvageTest, ATruncatedTarballThatCannotBeListedIsOfferedAndGivesWhatBsdtarRecovers) {
    const auto sources = makeSources(120);
    const fs::path whole = folder_.path() / "download.tar.xz";
    ASSERT_EQ(
        ProcessRunner::run("/usr/bin/tar", {"-cJf", whole.string(), "data"}, folder_.path() / "source")
            .exitCode,
        0);
    const std::string bytes = readWholeFile(whole);
    const fs::path cut = folder_.path() / "cut" / "download.tar.xz";
    writeFile(cut, bytes.substr(0, bytes.size() / 2));

    model_->openArchive(QString::fromStdString(cut.string()));
    ASSERT_TRUE(waitFor([&] { return !model_->isBusy() && salvageOffer().has_value(); }));
    const NoticeBoard::Shown offer = *salvageOffer();
    EXPECT_TRUE(offer.notice.isError);
    EXPECT_FALSE(offer.timesOut);
    EXPECT_EQ(offer.notice.subject, QStringLiteral("download.tar.xz"));
    EXPECT_TRUE(offer.notice.text.contains(QStringLiteral("damaged or truncated")))
        << offer.notice.text.toStdString();
    EXPECT_TRUE(model_->tabs().empty());

    model_->chooseNoticeAction(offer.id, 0);
    const auto report = savedReport();
    ASSERT_TRUE(report.has_value());

    // bsdtar alone, on the same cut file, is the measure of what can be read.
    const fs::path byBsdtar = folder_.path() / "by-bsdtar";
    fs::create_directories(byBsdtar);
    (void)ProcessRunner::run("/usr/bin/bsdtar", {"-xf", cut.string()}, byBsdtar);
    std::size_t recoverable = 0;
    for (const auto& [name, contents] : filesUnder(byBsdtar)) {
        if (sources.at(name) == contents) ++recoverable;
    }
    ASSERT_GT(recoverable, 10U);
    ASSERT_LT(recoverable, sources.size());

    const auto saved = filesUnder(folder_.path() / "cut" / "download");
    EXPECT_EQ(saved.size(), recoverable);
    for (const auto& [name, contents] : saved) {
        EXPECT_EQ(contents, sources.at(name)) << name << " was saved but is not whole";
    }
    EXPECT_TRUE(report->notice.text.contains(
        QStringLiteral("Files saved: %1 (").arg(static_cast<qsizetype>(recoverable))))
        << report->notice.text.toStdString();
    EXPECT_TRUE(report->notice.isError) << "the archive was damaged: the report says so";

    // The report's button shows the folder that received the files.
    ASSERT_EQ(report->notice.actions.size(), 1U);
    model_->chooseNoticeAction(report->id, 0);
    EXPECT_EQ(desktop_.openedFolders,
              QStringList{QString::fromStdString((folder_.path() / "cut" / "download").string())});
}

TEST_F(SalvageTest, AnArchiveReadInPartOffersItAndTheMenuActionSavesTheWholeFilesOnly) {
    std::map<std::string, std::string> files;
    for (int i = 1; i <= 4; ++i) {
        files["f" + std::to_string(i) + ".bin"] = std::string(3000, static_cast<char>('a' + i));
    }
    const fs::path whole = makeArchive(folder_.path() / "whole.zip", files, {"-mx=0"});
    openAndWait(whole);
    EXPECT_FALSE(model_->canSalvageShownArchive());
    EXPECT_FALSE(salvageOffer().has_value());

    // Cut in the middle of the third file's data.
    const std::string bytes = readWholeFile(whole);
    const std::string header("PK\x03\x04", 4);
    const std::size_t third = bytes.find(header, bytes.find(header, bytes.find(header) + 4) + 4);
    writeFile(folder_.path() / "part.zip", bytes.substr(0, third + 1500));
    openAndWait(folder_.path() / "part.zip");
    ASSERT_TRUE(model_->isShownArchiveDamaged());
    EXPECT_TRUE(model_->canSalvageShownArchive());
    ASSERT_TRUE(salvageOffer().has_value());
    EXPECT_EQ(salvageOffer()->notice.subject, QStringLiteral("part.zip"));

    // A folder of that name already there (the user's, or an earlier salvage's) is left
    // alone: the files go into a fresh one beside it.
    writeFile(folder_.path() / "part" / "f1.bin", "mine");
    model_->salvageShownArchive();
    const auto report = savedReport();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(filesUnder(folder_.path() / "part"),
              (std::map<std::string, std::string>{{"f1.bin", "mine"}}));
    // f1 and f2 are whole; f3 is cut and f4 is gone.
    EXPECT_EQ(filesUnder(folder_.path() / "part_1"),
              (std::map<std::string, std::string>{{"f1.bin", files.at("f1.bin")},
                                                  {"f2.bin", files.at("f2.bin")}}));
    EXPECT_TRUE(report->notice.text.contains(QStringLiteral("Files saved: 2 (")))
        << report->notice.text.toStdString();

    // Again: a third folder, and the same files.
    const std::uint64_t first = report->id;
    model_->dismissNotice(first);
    model_->salvageShownArchive();
    ASSERT_TRUE(savedReport().has_value());
    EXPECT_EQ(filesUnder(folder_.path() / "part_2").size(), 2U);
}

TEST_F(SalvageTest, NoOfferForWhatIsNoArchiveAtAll) {
    writeFile(folder_.path() / "notes.zip", "these are plain notes, not an archive");
    model_->openArchive(QString::fromStdString((folder_.path() / "notes.zip").string()));
    ASSERT_TRUE(waitFor([&] { return !model_->isBusy() && !model_->notices().empty(); }));
    EXPECT_TRUE(model_->notices().front().notice.isError);
    EXPECT_FALSE(salvageOffer().has_value()) << model_->notices().front().notice.text.toStdString();
    EXPECT_FALSE(model_->canSalvageShownArchive());
}

}  // namespace
}  // namespace kelvane::testing
