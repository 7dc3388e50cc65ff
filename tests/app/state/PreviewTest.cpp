// Previews, opening entries, quick look and checksums; the text cut; busy speed; notices.
#include <QBuffer>
#include <QImage>

#include "StateTestSupport.hpp"
#include "state/BusySpeedText.hpp"
#include "state/TextPreviewDecoder.hpp"

namespace kelvane::testing {
namespace {

using app::ArchiveViewModel;
using app::PendingPasswordAction;

// Draws a filled RGB32 image of the given size and encodes it as PNG in memory through a QBuffer.
// The image preview can then be checked against a known size (32 by 16 below).
std::string pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Adds nothing to StateTest; it only gives these tests their own name.
class PreviewTest : public StateTest {};

TEST_F(PreviewTest, ImagesTextsAndPdfsLoadWhileLargeAndOtherEntriesWait) {
    // 16 * 1024 * 1024 bytes of 'b', far above the text preview limit, so the preview must be cut.
    std::string bigText(16 * 1024 * 1024, 'b');
    const auto archive = makeArchive(folder_.path() / "mixed.zip",
                                     {{"a-image.png", pngBytes(32, 16)},
                                      {"b-doc.pdf", "%PDF-1.4 not really"},
                                      {"c-report.docx", "docx"},
                                      {"d-huge.txt", bigText}},
                                     {"-mx1"});
    openAndWait(archive);
    // No selection call comes first: the image preview appears by itself after opening.
    ASSERT_TRUE(waitFor([&] { return model_->previewImage().has_value(); }));
    EXPECT_EQ(model_->previewImage()->size(), QSize(32, 16));
    EXPECT_FALSE(model_->previewText());
    // The image preview also gets the local URL of the extracted copy.
    ASSERT_TRUE(model_->previewLocalFileURL());

    model_->setSelectionIDs({"b-doc.pdf"});
    // A PDF gets only the local file URL, with neither image nor text.
    ASSERT_TRUE(waitFor([&] { return model_->previewLocalFileURL().has_value(); }));
    EXPECT_FALSE(model_->previewImage());
    EXPECT_FALSE(model_->previewText());

    model_->setSelectionIDs({"c-report.docx"});
    // The docx becomes the previewed entry, but nothing is loaded and no Load is offered.
    EXPECT_EQ(model_->previewedEntryID(), std::optional<QString>(QStringLiteral("c-report.docx")));
    EXPECT_FALSE(model_->isLoadingPreview());
    EXPECT_FALSE(model_->previewRequiresManualLoad());

    model_->setSelectionIDs({"d-huge.txt"});
    // The huge text is held back until preparePreview is called with true.
    EXPECT_TRUE(model_->previewRequiresManualLoad());
    EXPECT_FALSE(model_->isLoadingPreview());
    model_->preparePreview(*model_->primarySelectedEntry(), true);
    ASSERT_TRUE(waitFor([&] { return model_->previewText().has_value(); }));
    const QString note = QString::fromUtf8(app::TextPreviewDecoder::kTruncationNote);
    EXPECT_TRUE(model_->previewText()->endsWith(note));
    // All the bytes are ASCII, so the cut text has exactly kTextPreviewByteLimit characters, and
    // the note follows.
    EXPECT_EQ(model_->previewText()->size(), ArchiveViewModel::kTextPreviewByteLimit + note.size());

    // Two entries selected: no preview.
    model_->setSelectionIDs({"a-image.png", "b-doc.pdf"});
    // With two entries selected, the previewed entry is cleared.
    EXPECT_FALSE(model_->previewedEntryID());
}

TEST_F(PreviewTest, AStaleResultNeverLandsAfterTheSelectionMoves) {
    const auto archive =
        makeArchive(folder_.path() / "two.zip",
                    {{"first.txt", std::string(3 * 1024 * 1024, '1')}, {"second.txt", "second"}});
    openAndWait(archive);

    // The extraction ends while the entry is still selected; its result waits to be
    // delivered while the selection moves to two entries, which have no preview.
    model_->setSelectionIDs({"first.txt"});
    ASSERT_TRUE(model_->isLoadingPreview());
    // The extraction finishes but its result stays queued. The selection then changes at 687,
    // before the drain at 688 delivers it.
    app::BackgroundTask::pool().waitForDone();
    model_->setSelectionIDs({"first.txt", "second.txt"});
    drainBackgroundWork();
    EXPECT_FALSE(model_->previewText().has_value());
    EXPECT_FALSE(model_->previewedEntryID().has_value());
    EXPECT_FALSE(model_->previewLocalFileURL().has_value());
    EXPECT_FALSE(model_->isLoadingPreview());

    // Moving on while an extraction runs: only the entry selected last is shown.
    model_->setSelectionIDs({"first.txt"});
    // second.txt is chosen before the first entry's result arrives, and only second.txt's text is
    // shown.
    model_->setSelectionIDs({"second.txt"});
    drainBackgroundWork();
    ASSERT_TRUE(model_->previewText().has_value());
    EXPECT_EQ(*model_->previewText(), QStringLiteral("second"));
    EXPECT_EQ(model_->previewedEntryID(), std::optional<QString>(QStringLiteral("second.txt")));
    EXPECT_FALSE(model_->isLoadingPreview());
}

TEST_F(PreviewTest, OpeningQuickLookAndChecksumsReuseTheExtractedCopy) {
    const auto archive = makeArchive(folder_.path() / "one.zip", {{"hello.txt", "hello"}});
    openAndWait(archive);
    ASSERT_TRUE(waitFor([&] { return model_->previewLocalFileURL().has_value(); }));
    const QString copy = *model_->previewLocalFileURL();

    // Counting busy changes shows whether opening needed a new extraction. Zero means the
    // preview's copy was reused.
    QSignalSpy busy(model_.get(), &ArchiveViewModel::isBusyChanged);
    model_->openEntryDirectly(*model_->primarySelectedEntry());
    EXPECT_EQ(busy.count(), 0);
    ASSERT_EQ(desktop_.openedUrls.size(), 1);
    EXPECT_EQ(desktop_.openedUrls[0].toLocalFile(), copy);

    // The first toggle shows the preview's copy as one quick look item, and the second toggle
    // closes it.
    model_->toggleQuickLookForSelection();
    EXPECT_EQ(desktop_.quickLookPath, std::optional<QString>(copy));
    EXPECT_EQ(model_->quickLookCoordinator().numberOfPreviewItems(), 1);
    model_->toggleQuickLookForSelection();
    EXPECT_FALSE(desktop_.quickLookPath);

    model_->computeChecksums(*model_->primarySelectedEntry());
    // isComputingChecksums is already true when computeChecksums returns, and false once the
    // result is set.
    EXPECT_TRUE(model_->isComputingChecksums());
    ASSERT_TRUE(waitFor([&] { return model_->activeChecksums().has_value(); }));
    EXPECT_EQ(model_->activeChecksums()->sha256,
              "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
    EXPECT_EQ(model_->activeChecksums()->md5, "5d41402abc4b2a76b9719d911017c592");
    // byteCount 5 is the length of "hello", the entry's content.
    EXPECT_EQ(model_->activeChecksums()->byteCount, 5);
    EXPECT_FALSE(model_->isComputingChecksums());
}

TEST_F(PreviewTest, OpeningAnEntryNotYetExtractedShowsTheBusyStateThenOpensIt) {
    const auto archive =
        makeArchive(folder_.path() / "open.zip", {{"a.bin", "binary"}, {"b.txt", "text"}});
    openAndWait(archive);
    const ArchiveEntry* binary = model_->listing()->tree()->entry("a.bin");
    ASSERT_NE(binary, nullptr);
    model_->openEntryDirectly(*binary);
    // Opening an entry with no extracted copy shows the busy state, titled "Opening entry…" and
    // without a progress value, until the file is handed to desktop_.
    EXPECT_TRUE(model_->isBusy());
    EXPECT_EQ(model_->busyTitle(), QStringLiteral("Opening entry…"));
    EXPECT_FALSE(model_->busyProgress().has_value());
    ASSERT_TRUE(waitFor([&] { return !desktop_.openedUrls.isEmpty(); }));
    EXPECT_EQ(readWholeFile(desktop_.openedUrls[0].toLocalFile().toStdString()), "binary");
}

TEST_F(PreviewTest, PasswordsForPreviewsAskOnlyWhenTheUserAsked) {
    const auto archive = makeArchive(folder_.path() / "enc.zip",
                                     {{"secret.txt", "psst"}, {"z.txt", "z"}}, {"-pkey"});
    openAndWait(archive);
    // Merely browsing: the automatic preview waits for Load instead of popping a sheet.
    ASSERT_TRUE(waitFor([&] { return model_->previewRequiresManualLoad(); }));
    EXPECT_FALSE(model_->showPasswordSheet());
    // Asking for the preview with true is what raises the sheet, with previewEntry pending.
    model_->preparePreview(*model_->primarySelectedEntry(), true);
    ASSERT_TRUE(waitFor([&] { return model_->showPasswordSheet(); }));
    EXPECT_EQ(model_->pendingPasswordAction()->kind, PendingPasswordAction::Kind::previewEntry);
    EXPECT_FALSE(model_->passwordSheetError());
    model_->setPasswordSheetInput(QStringLiteral("nope"));
    model_->submitPasswordSheet();
    ASSERT_TRUE(waitFor([&] { return model_->showPasswordSheet(); }));
    EXPECT_EQ(model_->passwordSheetError(),
              std::optional<QString>(QStringLiteral("Incorrect password. Please try again.")));
    model_->setPasswordSheetInput(QStringLiteral("key"));
    model_->submitPasswordSheet();
    ASSERT_TRUE(waitFor([&] { return model_->previewText().has_value(); }));
    EXPECT_EQ(*model_->previewText(), QStringLiteral("psst"));

    // Checksums of another entry ask in the same sheet when the tab has no password.
    model_->closeTab(*model_->activeTabID());
    openAndWait(archive);
    model_->setSelectionIDs({"z.txt"});
    model_->computeChecksums(*model_->primarySelectedEntry());
    ASSERT_TRUE(waitFor([&] { return model_->showPasswordSheet(); }));
    EXPECT_EQ(model_->pendingPasswordAction()->kind, PendingPasswordAction::Kind::computeChecksums);
    // Nothing is computed while the sheet waits.
    EXPECT_FALSE(model_->isComputingChecksums());
}

TEST(TextPreviewDecoderTest, CutsAtTheLimitAndFallsBackToLatin1) {
    // With a limit of 10 bytes, the case "0123456789" fits exactly, and "0123456789X", at 11
    // bytes, keeps the first 10 and gets the note.
    constexpr std::int64_t limit = 10;
    struct Case {
        const char* label;
        QByteArray bytes;
        QString expected;
    };
    const QString note = QString::fromUtf8(app::TextPreviewDecoder::kTruncationNote);
    const std::vector<Case> cases{
        {"exactly the limit: no note", "0123456789", "0123456789"},
        {"one byte more: cut and noted", "0123456789X", QStringLiteral("0123456789") + note},
        {"Latin-1 when not UTF-8", "caf\xE9", QStringLiteral("caf\u00E9")},
        {"UTF-8 kept", "caf\xC3\xA9", QStringLiteral("caf\u00E9")},
        // A cut through a two-byte character must not turn the whole text into Latin-1.
        {"a character cut in two", "123456789\xC3\xA9", QStringLiteral("123456789") + note},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case's label to any failure inside the loop.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(app::TextPreviewDecoder::decode(c.bytes, limit), c.expected);
    }
}

TEST(TextPreviewDecoderTest, ReadsNoMoreThanItShows) {
    TemporaryFolder folder;
    const auto path = folder.write("big.log", std::string(1'000'000, 'L'));
    const QString text = app::TextPreviewDecoder::readPreview(
        QString::fromStdString(path.string()), ArchiveViewModel::kTextPreviewByteLimit);
    // Only the start of the result is checked: the first 200000 characters are all L.
    EXPECT_TRUE(text.startsWith(QString(200000, QLatin1Char('L'))));
    // A missing file throws filesystem_error; the cast to void discards the returned text.
    EXPECT_THROW((void)app::TextPreviewDecoder::readPreview(
                     QString::fromStdString((folder.path() / "missing").string()), 10),
                 std::filesystem::filesystem_error);
}

TEST(BusySpeedTextTest, ShowsASpeedOnlyOnceItMeansSomething) {
    struct Case {
        double fraction;
        std::int64_t total;
        double elapsed;
        std::optional<QString> expected;
    };
    // The expected values divide by 1,048,576. For the third case, 0.5 of 100,000,000 bytes is
    // 50,000,000 in 5 s, or 10,000,000 B/s, which shows as 9.5 MB/s. For the fourth, 0.5 of
    // 104,857,600 in 5 s is exactly 10 * 1,048,576 B/s, which shows as 10.0 MB/s.
    const std::vector<Case> cases{
        {1.0, 600'000, 10.0, std::nullopt},       // never for small totals
        {0.005, 100'000'000, 2.0, std::nullopt},  // not before 1 %
        {0.5, 100'000'000, 5.0, QStringLiteral("9.5 MB/s")},
        {0.5, 104'857'600, 5.0, QStringLiteral("10.0 MB/s")},
        {0.5, 104'857'600, 0.25, std::nullopt},  // not in the first quarter second
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::BusySpeedText::format(c.fraction, c.total, c.elapsed), c.expected)
            << c.fraction << " " << c.total << " " << c.elapsed;
    }
}

TEST_F(PreviewTest, APlainNoticeKeepsItsOwnTimeAndAnErrorShownBeforeItStays) {
    using std::chrono::milliseconds;
    // The error is shown at time 0. The plain notice follows 1000 ms later and sits on top, so
    // toastIsError reads false.
    model_->showToast(QStringLiteral("first"), true);
    desktop_.advance(milliseconds(1000));
    model_->showToast(QStringLiteral("second"), false);
    EXPECT_EQ(model_->toastMessage(), std::optional<QString>(QStringLiteral("second")));
    EXPECT_FALSE(model_->toastIsError());
    EXPECT_EQ(model_->notices().size(), 2U);
    // The plain notice goes when its own time is up; the error stays under it.
    desktop_.advance(milliseconds(ArchiveViewModel::kNoticeDurationMs - 1));
    EXPECT_EQ(model_->toastMessage(), std::optional<QString>(QStringLiteral("second")));
    desktop_.advance(milliseconds(1));
    EXPECT_EQ(model_->toastMessage(), std::optional<QString>(QStringLiteral("first")));
    // Ten more durations pass and the error is still there, so errors do not expire on a timer.
    desktop_.advance(milliseconds(ArchiveViewModel::kNoticeDurationMs * 10));
    ASSERT_EQ(model_->notices().size(), 1U);
    // Dismissing the error by its ID leaves no notice.
    model_->dismissNotice(model_->notices().front().id);
    EXPECT_FALSE(model_->toastMessage().has_value());
    // The flag of the last notice shown stays after it has gone.
    EXPECT_FALSE(model_->toastIsError());
    model_->showToast(QStringLiteral("error"), true);
    // Dismissing all clears the message, but the error flag of the last notice stays true.
    model_->dismissAllNotices();
    EXPECT_FALSE(model_->toastMessage().has_value());
    EXPECT_TRUE(model_->toastIsError());
}

}  // namespace
}  // namespace kelvane::testing
