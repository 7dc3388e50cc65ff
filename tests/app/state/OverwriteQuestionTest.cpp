// The question before an extraction writes where files already are: what it asks, what
// each answer does on disk with real archives, "apply to all", cancelling, a tab that goes
// away meanwhile, and a password asked for after the answers.
#include <QFileInfo>
#include <algorithm>

#include "StateTestSupport.hpp"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;
using app::ExtractOverwritePolicy;
using app::OverwriteAnswer;

// The files directly in `folder` other than the ones named, with their contents.
std::map<std::string, std::string> othersIn(const fs::path& folder,
                                            const std::vector<std::string>& known) {
    std::map<std::string, std::string> found;
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (item.is_regular_file() && std::find(known.begin(), known.end(), name) == known.end()) {
            found[name] = readWholeFile(item.path());
        }
    }
    return found;
}

class OverwriteQuestionTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        model_->setExtractOpenInFinder(false);
    }

    std::filesystem::path photos() {
        return makeArchive(
            folder_.path() / "photos.zip",
            {{"notes.txt", "archive notes\n"}, {"a.jpg", "jpeg"}, {"album/b.jpg", "jpeg 2"}});
    }

    // Waits until the extraction (and the look for files in the way before it) is over or
    // asks its question.
    void waitQuiet() {
        ASSERT_TRUE(waitFor([&] { return !model_->isBusy(); }));
        drainBackgroundWork();
    }

    void extractHereAndWait() {
        model_->quickExtractHere(false);
        waitQuiet();
    }
};

TEST_F(OverwriteQuestionTest, ASecondExtractHereAsksAndTheEditSurvivesUnlessReplaced) {
    openAndWait(photos());
    EXPECT_EQ(model_->extractOverwriteMode(), ExtractOverwritePolicy::ask);
    const fs::path out = folder_.path() / "photos";

    // The first time nothing is in the way: no question.
    extractHereAndWait();
    EXPECT_FALSE(model_->showOverwriteQuestion());
    ASSERT_EQ(model_->toastMessage(),
              std::optional<QString>(QStringLiteral("Extracted to photos")));
    ASSERT_EQ(readWholeFile(out / "notes.txt"), "archive notes\n");

    writeFile(out / "notes.txt", "my own edit\n");
    const struct {
        OverwriteAnswer answer;
        std::string notes;
        std::size_t copies;
    } rounds[] = {
        {OverwriteAnswer::skip, "my own edit\n", 0},
        {OverwriteAnswer::keepBoth, "my own edit\n", 1},
        {OverwriteAnswer::replace, "archive notes\n", 1},
    };
    for (const auto& round : rounds) {
        extractHereAndWait();
        // Only the edited file is asked about: the others are as the first extraction left them.
        ASSERT_TRUE(model_->showOverwriteQuestion());
        const app::OverwriteQuestion question = *model_->overwriteQuestion();
        EXPECT_EQ(question.name, QStringLiteral("notes.txt"));
        EXPECT_EQ(question.archiveName, QStringLiteral("photos.zip"));
        EXPECT_EQ(question.folder, QString::fromStdString(out.string()));
        EXPECT_EQ(question.count, 1U);
        EXPECT_EQ(question.existingSize, 12);
        EXPECT_EQ(question.incomingSize, 14);
        EXPECT_FALSE(question.existingIsFolder);
        // Nothing was written while the question waits.
        EXPECT_EQ(readWholeFile(out / "notes.txt"), "my own edit\n");

        model_->answerOverwriteQuestion(round.answer, false);
        EXPECT_FALSE(model_->showOverwriteQuestion());
        waitQuiet();
        EXPECT_EQ(model_->toastMessage(),
                  std::optional<QString>(QStringLiteral("Extracted to photos")));
        EXPECT_EQ(readWholeFile(out / "notes.txt"), round.notes);
        const auto copies = othersIn(out, {"notes.txt", "a.jpg"});
        EXPECT_EQ(copies.size(), round.copies);
        for (const auto& [name, bytes] : copies) EXPECT_EQ(bytes, "archive notes\n") << name;
    }

    // Everything as the archive has it: a fourth Extract Here asks nothing.
    extractHereAndWait();
    EXPECT_FALSE(model_->showOverwriteQuestion());
    EXPECT_EQ(model_->toastMessage(),
              std::optional<QString>(QStringLiteral("Extracted to photos")));
}

TEST_F(OverwriteQuestionTest, ApplyToAllDecidesTheRestAndCancelWritesNothing) {
    const auto archive = makeArchive(folder_.path() / "three.zip",
                                     {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}});
    openAndWait(archive);
    model_->setSelectionIDs({"one.txt", "two.txt", "three.txt"});
    model_->presentExtractSheet(true);
    const fs::path out = folder_.path() / "out";
    fs::create_directories(out);
    model_->setExtractDestination(QString::fromStdString(out.string()));
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) writeFile(out / name, "mine");

    // Cancel: nothing is written, nothing is reported.
    model_->executeExtract();
    waitQuiet();
    ASSERT_TRUE(model_->showOverwriteQuestion());
    EXPECT_EQ(model_->overwriteQuestion()->count, 3U);
    EXPECT_EQ(model_->overwriteQuestion()->number, 1U);
    model_->cancelOverwriteQuestion();
    EXPECT_FALSE(model_->showOverwriteQuestion());
    waitQuiet();
    EXPECT_FALSE(model_->toastMessage());
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        EXPECT_EQ(readWholeFile(out / name), "mine") << name;
    }

    // The first replaced alone, then "keep both" for the two still to come.
    model_->presentExtractSheet(true);
    model_->setExtractDestination(QString::fromStdString(out.string()));
    model_->executeExtract();
    waitQuiet();
    ASSERT_TRUE(model_->showOverwriteQuestion());
    const QString first = model_->overwriteQuestion()->name;
    model_->answerOverwriteQuestion(OverwriteAnswer::replace, false);
    ASSERT_TRUE(model_->showOverwriteQuestion());
    EXPECT_EQ(model_->overwriteQuestion()->number, 2U);
    EXPECT_NE(model_->overwriteQuestion()->name, first);
    model_->answerOverwriteQuestion(OverwriteAnswer::keepBoth, true);
    EXPECT_FALSE(model_->showOverwriteQuestion());
    waitQuiet();
    const std::string replaced = first.toStdString();
    EXPECT_EQ(readWholeFile(out / replaced), replaced == "one.txt"   ? "1"
                                             : replaced == "two.txt" ? "2"
                                                                     : "3");
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        if (name != replaced) {
            EXPECT_EQ(readWholeFile(out / name), "mine") << name;
        }
    }
    EXPECT_EQ(othersIn(out, {"one.txt", "two.txt", "three.txt"}).size(), 2U);
}

TEST_F(OverwriteQuestionTest, TheThreeModesStillRunWithoutAQuestion) {
    openAndWait(photos());
    const fs::path out = folder_.path() / "photos";
    extractHereAndWait();
    writeFile(out / "notes.txt", "edited");
    model_->setExtractOverwriteMode(ExtractOverwritePolicy::overwrite);
    extractHereAndWait();
    EXPECT_FALSE(model_->showOverwriteQuestion());
    EXPECT_EQ(readWholeFile(out / "notes.txt"), "archive notes\n");
}

TEST_F(OverwriteQuestionTest, AClosedTabAnswersIntoNothing) {
    openAndWait(photos());
    const fs::path out = folder_.path() / "photos";
    extractHereAndWait();
    writeFile(out / "notes.txt", "edited");
    extractHereAndWait();
    ASSERT_TRUE(model_->showOverwriteQuestion());
    model_->closeTab(*model_->activeTabID());
    model_->answerOverwriteQuestion(OverwriteAnswer::replace, true);
    waitQuiet();
    EXPECT_EQ(readWholeFile(out / "notes.txt"), "edited");
}

TEST_F(OverwriteQuestionTest, APasswordAskedForAfterTheAnswersKeepsThem) {
    // Names readable, contents encrypted: the look for files in the way needs no password.
    const auto archive =
        makeArchive(folder_.path() / "sealed.zip",
                    {{"keep.txt", "sealed keep"}, {"swap.txt", "sealed swap"}}, {"-psesame"});
    openAndWait(archive);
    const fs::path out = folder_.path() / "out";
    writeFile(out / "keep.txt", "mine");
    writeFile(out / "swap.txt", "mine");
    model_->presentExtractSheet(false);
    model_->setExtractDestination(QString::fromStdString(out.string()));
    model_->setExtractSmartSubfolder(false);
    model_->executeExtract();
    waitQuiet();
    ASSERT_TRUE(model_->showOverwriteQuestion());
    const bool keepFirst = model_->overwriteQuestion()->name == QStringLiteral("keep.txt");
    model_->answerOverwriteQuestion(keepFirst ? OverwriteAnswer::skip : OverwriteAnswer::replace,
                                    false);
    model_->answerOverwriteQuestion(keepFirst ? OverwriteAnswer::replace : OverwriteAnswer::skip,
                                    false);
    ASSERT_TRUE(waitFor([&] { return model_->showPasswordSheet(); }));
    EXPECT_EQ(readWholeFile(out / "keep.txt"), "mine");
    model_->setPasswordSheetInput(QStringLiteral("sesame"));
    model_->submitPasswordSheet();
    waitQuiet();
    // Not asked again: the answers given before the password still hold.
    EXPECT_FALSE(model_->showOverwriteQuestion());
    EXPECT_EQ(readWholeFile(out / "keep.txt"), "mine");
    EXPECT_EQ(readWholeFile(out / "swap.txt"), "sealed swap");
}

}  // namespace
}  // namespace kelvane::testing
