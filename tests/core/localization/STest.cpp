/*
 * Checks that each named text, label and count text from S matches the language current at the
 * moment of the call, whether set with AppLanguage::setCurrent or taken from the environment when
 * following the system. The fixture clears any stored language choice and the locale variables, so
 * every test starts from an English system with no saved choice. The pack tests put JSON packs
 * into the localizations folder under XDG_DATA_HOME, switch to that language, read the texts and
 * delete the packs afterwards. German has no pack in this binary's folders, so it shows English
 * words with German digit grouping.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "localization/AppLanguage.hpp"
#include "localization/S.hpp"
#include "platform/UserDefaults.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/TemporaryFolder.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;

// The language is chosen through the standard store, which lives in this test
// binary's private configuration folder, and the system language through the
// environment.
class STest : public ::testing::Test {
protected:
    void SetUp() override {
        // These assertions stop the test unless the standard store file sits two folders below
        // XDG_CONFIG_HOME, so the removals that follow can only touch this binary's own
        // configuration.
        const char* configHome = std::getenv("XDG_CONFIG_HOME");
        ASSERT_NE(configHome, nullptr);
        ASSERT_EQ(UserDefaults::standard().file().parent_path().parent_path(),
                  fs::path(configHome));
        // Removing the key and reloading clears any language chosen by an earlier test from the
        // store and from the in-memory current language.
        UserDefaults::standard().remove(AppLanguage::defaultsKey);
        AppLanguage::reloadCurrent();
        // LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG when the system language is
        // resolved, so all three are cleared and LANG alone makes the system English.
        environment_.unset("LANGUAGE");
        environment_.unset("LC_ALL");
        environment_.unset("LC_MESSAGES");
        environment_.set("LANG", "en_US.UTF-8");
    }
    void TearDown() override {
        // Without this, the last setCurrent of one test would carry over into the next test of the
        // binary.
        UserDefaults::standard().remove(AppLanguage::defaultsKey);
        AppLanguage::reloadCurrent();
    }

    ScopedEnvironment environment_;
};

// Texts are not cached: each call to S reads the language again, so switching the language between
// two calls changes the result.
TEST_F(STest, NamedTextsFollowTheLanguageAtEachRead) {
    AppLanguage::setCurrent(AppLanguage::en);
    EXPECT_EQ(S::openArchive(), "Open");
    EXPECT_EQ(S::searchPlaceholder(), "Search inside archive (⌘F)…");
    EXPECT_EQ(S::solidPreviewNote(),
              "Solid or large entry — click below to extract only this file for instant preview.");
    // S::t takes the English text first and the Turkish text second, and returns the first while
    // the language is English.
    EXPECT_EQ(S::t("Ad hoc", "Geçici"), "Ad hoc");

    AppLanguage::setCurrent(AppLanguage::tr);
    EXPECT_EQ(S::openArchive(), "Arşiv Aç");
    EXPECT_EQ(S::searchPlaceholder(), "Arşiv içinde ara (⌘F)…");
    EXPECT_EQ(S::dragOutHint(), "Dosyaları Finder / Masaüstü'ne sürükleyip bırakabilirsiniz");
    EXPECT_EQ(S::dropSubhead(),
              "Büyük 10+ GB arşivlerin bile içini çıkarmadan milisaniyede gezin · Normal dosya "
              "bırakırsanız yeni arşiv oluşturur");
    EXPECT_EQ(S::t("Ad hoc", "Geçici"), "Geçici");
    // An empty Turkish argument falls back to the English one rather than showing an empty label.
    EXPECT_EQ(S::t("Ad hoc", ""), "Ad hoc");
    // Only checked for inequality, so these tests hold however the Turkish wording of the two
    // texts changes.
    EXPECT_NE(S::splitVolumesLabel(), "Split into Volumes");
    EXPECT_NE(S::appSubtitle(), "");

    // Following the system: the environment decides, read afresh every time.
    AppLanguage::setFollowSystem();
    // Set after setFollowSystem, with no call to reload: the next read takes the new value.
    environment_.set("LANGUAGE", "tr_TR");
    EXPECT_EQ(S::cancel(), "Vazgeç");
    environment_.unset("LANGUAGE");
    // With LANGUAGE gone, LANG=en_US.UTF-8 from SetUp decides again, so the same call now gives
    // English.
    EXPECT_EQ(S::cancel(), "Cancel");
}

TEST_F(STest, GermanWithoutAPackShowsEnglishEverywhere) {
    using Reader = std::string (*)();
    // These named texts are all plain function pointers of the same signature, so one loop can
    // read every one of them.
    const Reader named[] = {&S::appSubtitle,       &S::openArchive,       &S::cancel,
                            &S::statSolid,         &S::extractSheetTitle, &S::passwordPromptHint,
                            &S::splitVolumesLabel, &S::noSelectionHint};
    // Every case of the three enums is listed through allCases, so a case added later is covered
    // by both comparisons below without changing this test.
    const auto readAll = [&named] {
        std::vector<std::string> texts;
        for (const Reader reader : named) texts.push_back(reader());
        for (const ArchiveFilterKind kind : ArchiveFilterKind::allCases()) {
            texts.push_back(S::filterLabel(kind));
        }
        for (const CompressionLevel level : CompressionLevel::allCases()) {
            texts.push_back(S::compressionLabel(level));
        }
        for (const ExtractOverwriteMode mode : ExtractOverwriteMode::allCases()) {
            texts.push_back(S::overwriteLabel(mode));
        }
        return texts;
    };
    AppLanguage::setCurrent(AppLanguage::en);
    const std::vector<std::string> inEnglish = readAll();
    AppLanguage::setCurrent(AppLanguage::tr);
    const std::vector<std::string> inTurkish = readAll();
    AppLanguage::setCurrent(AppLanguage::de);
    const std::vector<std::string> inGerman = readAll();

    // German must match English text for text, and Turkish must differ from English at every
    // index, so any Turkish label still in English fails and names the English text.
    EXPECT_EQ(inGerman, inEnglish);
    ASSERT_EQ(inTurkish.size(), inEnglish.size());
    for (std::size_t i = 0; i < inEnglish.size(); ++i) {
        EXPECT_NE(inTurkish[i], inEnglish[i]) << "Turkish text missing for " << inEnglish[i];
    }
}

TEST_F(STest, LabelFunctionsNameEveryCase) {
    struct Row {
        std::string (*read)();
        const char* english;
        const char* turkish;
    };
    // The volume sizes read the same in both languages, so these rows check only that each preset
    // has a label.
    const Row rows[] = {
        {[] { return S::filterLabel(ArchiveFilterKind::all); }, "All", "Tümü"},
        {[] { return S::filterLabel(ArchiveFilterKind::folders); }, "Folders", "Klasör"},
        {[] { return S::filterLabel(ArchiveFilterKind::images); }, "Images", "Görsel"},
        {[] { return S::filterLabel(ArchiveFilterKind::codeText); }, "Code/Text", "Kod/Metin"},
        {[] { return S::filterLabel(ArchiveFilterKind::documents); }, "Docs", "Belge"},
        {[] { return S::filterLabel(ArchiveFilterKind::media); }, "Media", "Medya"},
        {[] { return S::filterLabel(ArchiveFilterKind::encrypted); }, "Locked", "Şifreli"},
        {[] { return S::compressionLabel(CompressionLevel::store); }, "Store (Instant · 0%)",
         "Depola (Hızlı · %0)"},
        {[] { return S::compressionLabel(CompressionLevel::fast); }, "Fast", "Hızlı"},
        {[] { return S::compressionLabel(CompressionLevel::normal); }, "Normal (Recommended)",
         "Normal (Önerilen)"},
        {[] { return S::compressionLabel(CompressionLevel::maximum); }, "Maximum", "Yüksek"},
        {[] { return S::compressionLabel(CompressionLevel::ultra); }, "Ultra (Smallest)",
         "Ultra (En Küçük)"},
        {[] { return S::overwriteLabel(ExtractOverwriteMode::overwrite); },
         "Overwrite existing files", "Mevcut dosyaların üzerine yaz"},
        {[] { return S::overwriteLabel(ExtractOverwriteMode::skipExisting); },
         "Skip existing files", "Mevcut dosyaları atla"},
        {[] { return S::overwriteLabel(ExtractOverwriteMode::autoRename); },
         "Auto-rename duplicates", "Çakışanları otomatik yeniden adlandır"},
        {[] { return S::volumeSplitLabel(VolumeSplitPreset::none); }, "Single File", "Tek Parça"},
        {[] { return S::volumeSplitLabel(VolumeSplitPreset::mb100); }, "100 MB", "100 MB"},
        {[] { return S::volumeSplitLabel(VolumeSplitPreset::gb4); }, "4 GB", "4 GB"},
    };
    // Switching the language for each row checks each label in both languages, one call right
    // after the other.
    for (const Row& row : rows) {
        AppLanguage::setCurrent(AppLanguage::en);
        EXPECT_EQ(row.read(), row.english);
        AppLanguage::setCurrent(AppLanguage::tr);
        EXPECT_EQ(row.read(), row.turkish);
    }
}

// Zero takes the plural in English. Digit grouping follows the language: 12000 is written 12,000
// in English and 12.000 in Turkish and German, and the Turkish noun does not change with the
// count.
TEST_F(STest, CountTextsGroupDigitsForTheInterfaceLanguage) {
    struct Case {
        AppLanguage language;
        std::int64_t count;
        const char* files;
        const char* folders;
    };
    const Case cases[] = {
        {AppLanguage::en, 0, "0 files", "0 folders"},
        {AppLanguage::en, 1, "1 file", "1 folder"},
        {AppLanguage::en, 2, "2 files", "2 folders"},
        {AppLanguage::en, 12000, "12,000 files", "12,000 folders"},
        {AppLanguage::tr, 0, "0 dosya", "0 klasör"},
        {AppLanguage::tr, 1, "1 dosya", "1 klasör"},
        {AppLanguage::tr, 12000, "12.000 dosya", "12.000 klasör"},
        // No German pack in this test's folders: English words, German digit grouping.
        {AppLanguage::de, 1, "1 file", "1 folder"},
        {AppLanguage::de, 12000, "12.000 files", "12.000 folders"},
        {AppLanguage::de, 1234567, "1.234.567 files", "1.234.567 folders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language.rawValue()) + " " + std::to_string(c.count));
        AppLanguage::setCurrent(c.language);
        EXPECT_EQ(S::filesCountText(c.count), c.files);
        EXPECT_EQ(S::foldersCountText(c.count), c.folders);
    }
}

// The only test of this binary that shows these languages, so the shared catalogue
// reads the shipped packs copied here.
TEST_F(STest, CountTextsOfPackLanguagesTakeTheFormTheirGrammarNeeds) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(dataHome, nullptr);
    // Packs are looked up in this folder under XDG_DATA_HOME; it is created first, because
    // copy_file fails when the target folder is missing.
    const fs::path packs = fs::path(dataHome) / "Tessaloom" / "Localizations";
    fs::create_directories(packs);
    const AppLanguage languages[] = {AppLanguage::ru, AppLanguage::ar, AppLanguage::ja,
                                     AppLanguage::pl, AppLanguage::fr};
    for (const AppLanguage language : languages) {
        const std::string name = std::string(language.rawValue()) + ".json";
        // overwrite_existing keeps the copy from failing when a pack is still there from an
        // earlier run that stopped before the clean-up below.
        fs::copy_file(fs::path(KELVANE_SOURCE_PACKS_DIR) / name, packs / name,
                      fs::copy_options::overwrite_existing);
    }

    struct Case {
        AppLanguage language;
        std::int64_t count;
        const char* files;
        const char* folders;
    };
    // For example, 21 ends in 1 and takes the singular form, 111 ends in 11 and takes the many
    // form, and 1234 ends in 4 and takes the few form, grouped with a no-break space.
    const Case cases[] = {
        // Russian: the last digit, except for 11 to 14.
        {AppLanguage::ru, 1, "1 файл", "1 папка"},
        {AppLanguage::ru, 2, "2 файла", "2 папки"},
        {AppLanguage::ru, 5, "5 файлов", "5 папок"},
        {AppLanguage::ru, 21, "21 файл", "21 папка"},
        {AppLanguage::ru, 111, "111 файлов", "111 папок"},
        {AppLanguage::ru, 1234, "1\u00a0234 файла", "1\u00a0234 папки"},
        // Arabic: six forms, with Arabic-Indic digits.
        {AppLanguage::ar, 0, "٠ ملف", "٠ مجلد"},
        {AppLanguage::ar, 1, "١ ملف", "١ مجلد"},
        {AppLanguage::ar, 2, "٢ ملف", "٢ مجلد"},
        {AppLanguage::ar, 3, "٣ ملفات", "٣ مجلدات"},
        {AppLanguage::ar, 11, "١١ ملفًا", "١١ مجلدًا"},
        {AppLanguage::ar, 100, "١٠٠ ملف", "١٠٠ مجلد"},
        // Japanese: one form with a counter word.
        {AppLanguage::ja, 1, "1 個のファイル", "1 個のフォルダ"},
        {AppLanguage::ja, 1000, "1,000 個のファイル", "1,000 個のフォルダ"},
        // Polish: 2-4 and 22-24 differ from 5-21 and 25.
        {AppLanguage::pl, 1, "1 plik", "1 folder"},
        {AppLanguage::pl, 2, "2 pliki", "2 foldery"},
        {AppLanguage::pl, 5, "5 plików", "5 folderów"},
        {AppLanguage::pl, 12, "12 plików", "12 folderów"},
        {AppLanguage::pl, 22, "22 pliki", "22 foldery"},
        // French: zero is singular, and round millions have a form of their own.
        {AppLanguage::fr, 0, "0 fichier", "0 dossier"},
        {AppLanguage::fr, 1, "1 fichier", "1 dossier"},
        {AppLanguage::fr, 2, "2 fichiers", "2 dossiers"},
        {AppLanguage::fr, 1000000, "1\u202f000\u202f000 fichiers", "1\u202f000\u202f000 dossiers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language.rawValue()) + " " + std::to_string(c.count));
        AppLanguage::setCurrent(c.language);
        EXPECT_EQ(S::filesCountText(c.count), c.files);
        EXPECT_EQ(S::foldersCountText(c.count), c.folders);
    }

    // The copied packs are removed from the shared folder so that the other tests still find no
    // pack for these languages.
    for (const AppLanguage language : languages) {
        fs::remove(packs / (std::string(language.rawValue()) + ".json"));
    }
}

// The only test of this binary that shows Italian, so the shared catalogue
// reads the Italian packs written here.
TEST_F(STest, PackTranslationsReachNamedTextsAndCountTexts) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(dataHome, nullptr);
    const fs::path packs = fs::path(dataHome) / "Tessaloom" / "Localizations";
    fs::create_directories(packs / "Custom");
    testing::TemporaryFolder scratch;
    // Each pack is written into a scratch folder first and then copied over the target, so writing
    // a pack twice replaces the older one.
    const auto place = [&scratch](const fs::path& target, std::string_view json) {
        fs::copy_file(scratch.write("pack.json", json), target,
                      fs::copy_options::overwrite_existing);
    };
    // A sentence with the count written in is no count text, nor is a plain text
    // under a count text's pattern.
    place(packs / "it.json", R"json({"strings": {
        "Open": "Apri", "Cancel": "Annulla", "All": "Tutti", "Only here": "Solo qui",
        "2 files": "2 file", "%d folders": "%d cartelle",
        "%d files": {"one": "%d file (pacchetto)", "other": "%d file (pacchetto)"}}})json");
    // The Custom pack is read over the shipped one key by key: Cancel and the files count come
    // from Custom, while Open, All and Only here still come from the shipped pack.
    place(packs / "Custom" / "it.json", R"json({"Cancel": "Annulla (mio)",
        "%d files": {"one": "%d file (mio)", "many": "%d file (miei)", "other": "%d file (miei)"}})json");

    AppLanguage::setCurrent(AppLanguage::it);
    EXPECT_EQ(S::openArchive(), "Apri");
    EXPECT_EQ(S::cancel(), "Annulla (mio)");
    EXPECT_EQ(S::filterLabel(ArchiveFilterKind::all), "Tutti");
    // The pack is looked up by the English text, so the Turkish argument plays no part while the
    // language is Italian.
    EXPECT_EQ(S::t("Only here", "Sadece burada"), "Solo qui");
    // A key found in neither pack falls back to English.
    EXPECT_EQ(S::extractAll(), "Extract All");
    // The count texts take the Custom forms, never the shipped "(pacchetto)" ones: 1 takes the one
    // form, while 2 and 12000 take the "(miei)" form, with 12000 grouped as 12.000.
    EXPECT_EQ(S::filesCountText(1), "1 file (mio)");
    EXPECT_EQ(S::filesCountText(2), "2 file (miei)");
    EXPECT_EQ(S::filesCountText(12000), "12.000 file (miei)");
    // The shipped "%d folders" entry is a plain string, not a set of forms, so it is not used as a
    // count text and the folders count stays English.
    EXPECT_EQ(S::foldersCountText(1), "1 folder");
    EXPECT_EQ(S::foldersCountText(2), "2 folders");

    // Deleting both packs here keeps Italian free of these test texts for the rest of the binary.
    fs::remove(packs / "it.json");
    fs::remove(packs / "Custom" / "it.json");
}

}  // namespace
}  // namespace kelvane
