/*
 * Supplies every interface text in the language from AppLanguage::current(), which is read again
 * on each call, so a returned string reflects the language at that moment and must be fetched
 * again after a switch. Each accessor hands an English and a Turkish text to t, which asks the
 * shared AppStringCatalog to resolve them. The English text is also the key under which other
 * languages' packs store their translation. Count texts go through formCount instead, which groups
 * the number for the locale and chooses among the Turkish pattern, pack plural forms and the
 * English texts.
 */
#include "localization/S.hpp"

#include "localization/AppLanguage.hpp"
#include "localization/AppStringCatalog.hpp"
#include "localization/PluralCategory.hpp"
#include "localization/PluralForms.hpp"
#include "platform/LocaleNumberFormat.hpp"

namespace kelvane {
namespace {

// English and Turkish count texts are built in; Turkish nouns do not change after
// a number ("1 dosya", "5 dosya"). Another language's pack gives the forms its
// grammar needs, keyed by the English pattern, and the language's plural rules
// pick one; without them the English text is shown. The number is always grouped
// the way the interface language writes numbers.
std::string formCount(std::string_view englishPattern, std::string_view turkishPattern,
                      std::string_view englishSingular, std::int64_t count) {
    const AppLanguage language = AppLanguage::current();
    // The number is grouped once and reused by every branch below, so pack forms, the Turkish
    // pattern and the English pattern all show the same digits.
    const std::string number = LocaleNumberFormat::groupedDecimal(count, language.locale());
    const auto placed = [&number](std::string_view pattern) {
        std::string text(pattern);
        // Every pattern given to countText must contain PluralForms::kPlaceholder. Only its first
        // occurrence is replaced, so a second placeholder stays literal.
        text.replace(text.find(PluralForms::kPlaceholder), PluralForms::kPlaceholder.size(),
                     number);
        return text;
    };
    // Turkish is handled before the catalog is asked. The catalog returns no plural forms for
    // Turkish or English in any case, so Turkish never depends on a pack.
    if (language == AppLanguage::tr) return placed(turkishPattern);
    // Looks in the language's own pack first and then in its fallback parent's pack, keyed by the
    // English pattern such as "%d files".
    if (const std::optional<PluralForms> forms =
            AppStringCatalog::shared().pluralForms(englishPattern, language)) {
        // PluralCategory::of picks the category from the raw count under the locale's rules. The
        // already grouped text is what goes into the chosen form.
        return forms->withNumber(PluralCategory::of(count, language.locale()), number);
    }
    // Only exactly 1 takes the singular text. For example, count 0 or -1 falls through to the
    // pattern, giving the grouped number followed by " files".
    if (count == 1) return std::string(englishSingular);
    return placed(englishPattern);
}

}  // namespace

// resolve returns en for English and tr for Turkish, or en when tr is empty. For other languages
// it tries the language's pack, then the fallback parent's pack, then en; empty pack entries are
// skipped.
std::string S::t(std::string_view en, std::string_view tr) {
    return AppStringCatalog::shared().resolve(en, tr, AppLanguage::current());
}

std::string S::countText(std::string_view englishPattern, std::string_view turkishPattern,
                         std::string_view englishSingular, std::int64_t count) {
    // Keeping all count texts on one path means the number grouping and plural choice stay
    // identical for every caller.
    return formCount(englishPattern, turkishPattern, englishSingular, count);
}

std::string S::filesCountText(std::int64_t count) {
    // The Turkish pattern has no singular variant because the noun stays the same after any
    // number: 1 gives "1 dosya" and 5 gives "5 dosya".
    return countText("%d files", "%d dosya", "1 file", count);
}

std::string S::foldersCountText(std::int64_t count) {
    return countText("%d folders", "%d klasör", "1 folder", count);
}

// Every enumerator has its own case. The return after the switch only catches values outside the
// enum, which get the "All" label.
std::string S::filterLabel(ArchiveFilterKind kind) {
    switch (kind) {
        case ArchiveFilterKind::all:
            return t("All", "Tümü");
        case ArchiveFilterKind::folders:
            // This shares the English key "Folders" with statFolders, so any pack gives both the
            // same translation.
            return t("Folders", "Klasör");
        case ArchiveFilterKind::images:
            return t("Images", "Görsel");
        case ArchiveFilterKind::codeText:
            return t("Code/Text", "Kod/Metin");
        case ArchiveFilterKind::documents:
            return t("Docs", "Belge");
        case ArchiveFilterKind::media:
            return t("Media", "Medya");
        case ArchiveFilterKind::encrypted:
            return t("Locked", "Şifreli");
    }
    return t("All", "Tümü");
}

std::string S::volumeSplitLabel(VolumeSplitPreset preset) {
    // The size labels are returned as they are, without t, so they read the same in every language
    // and no pack can change them.
    switch (preset.value()) {
        case VolumeSplitPreset::none:
            return t("Single File", "Tek Parça");
        case VolumeSplitPreset::mb100:
            return "100 MB";
        case VolumeSplitPreset::mb700:
            return "700 MB";
        case VolumeSplitPreset::gb1:
            return "1 GB";
        case VolumeSplitPreset::gb4:
            return "4 GB";
    }
    // A preset value outside the listed cases yields an empty label rather than a fallback text.
    return {};
}

std::string S::compressionLabel(CompressionLevel level) {
    switch (level) {
        case CompressionLevel::store:
            return t("Store (Instant · 0%)", "Depola (Hızlı · %0)");
        case CompressionLevel::fast:
            return t("Fast", "Hızlı");
        case CompressionLevel::normal:
            return t("Normal (Recommended)", "Normal (Önerilen)");
        case CompressionLevel::maximum:
            return t("Maximum", "Yüksek");
        case CompressionLevel::ultra:
            return t("Ultra (Smallest)", "Ultra (En Küçük)");
    }
    // Out-of-range levels show the recommended level's label, matching the normal case exactly.
    return t("Normal (Recommended)", "Normal (Önerilen)");
}

std::string S::overwriteLabel(ExtractOverwriteMode mode) {
    switch (mode) {
        case ExtractOverwriteMode::overwrite:
            return t("Overwrite existing files", "Mevcut dosyaların üzerine yaz");
        case ExtractOverwriteMode::skipExisting:
            return t("Skip existing files", "Mevcut dosyaları atla");
        case ExtractOverwriteMode::autoRename:
            return t("Auto-rename duplicates", "Çakışanları otomatik yeniden adlandır");
    }
    // Any mode outside the three cases is labeled as overwrite, like the first case.
    return t("Overwrite existing files", "Mevcut dosyaların üzerine yaz");
}

// Welcome screen and drop zone

std::string S::appSubtitle() {
    // Changing an English text here changes its pack key. Existing translations then stop matching
    // and that language shows English until its packs use the new text.
    return t("Fast archive explorer and compression studio for Linux",
             "Linux için hızlı arşiv gezgini ve sıkıştırma stüdyosu");
}
std::string S::dropHeadline() {
    return t("Drop RAR, ZIP, 7Z, TAR, or ISO archives here",
             "RAR, ZIP, 7Z, TAR, ISO arşivlerini buraya sürükleyin");
}
std::string S::dropSubhead() {
    return t(
        "Browse inside massive 10+ GB archives in milliseconds without extracting · Drop regular "
        "files to create a new archive",
        "Büyük 10+ GB arşivlerin bile içini çıkarmadan milisaniyede gezin · Normal dosya "
        "bırakırsanız yeni arşiv oluşturur");
}

// Actions and buttons

std::string S::openArchive() {
    // The Turkish text is longer than the English one, yet packs still key on "Open" alone.
    return t("Open", "Arşiv Aç");
}
std::string S::createArchive() {
    return t("New Archive", "Yeni Arşiv");
}
std::string S::extractAll() {
    return t("Extract All", "Tümünü Çıkar");
}
std::string S::extractSelected() {
    return t("Extract Selected", "Seçileni Çıkar");
}
std::string S::extractHere() {
    return t("Extract Here", "Buraya Çıkar");
}
std::string S::addFiles() {
    return t("Add", "Ekle");
}
std::string S::deleteSelected() {
    return t("Delete", "Sil");
}
std::string S::testArchive() {
    return t("Test", "Test Et");
}
std::string S::convertArchive() {
    return t("Convert", "Dönüştür");
}
std::string S::convertSheetTitle() {
    return t("Convert Archive (7Z / ZIP / TAR)", "Arşivi Dönüştür (7Z / ZIP / TAR)");
}
std::string S::convertSaveAction() {
    return t("Convert & Save…", "Dönüştür & Kaydet…");
}
std::string S::computeHashes() {
    return t("Compute SHA-256 & MD5", "SHA-256 & MD5 Hesapla");
}
std::string S::dragOutHint() {
    // Both texts name Finder even though the subtitle says Linux. Packs translate whatever English
    // wording stands here.
    return t("Drag files directly out to Finder or Desktop",
             "Dosyaları Finder / Masaüstü'ne sürükleyip bırakabilirsiniz");
}
std::string S::previewFile() {
    return t("Preview", "Önizle");
}
std::string S::openFileDirect() {
    return t("Open File", "Aç");
}
std::string S::quickLook() {
    return t("Quick Look (Space)", "Göz At (Space)");
}
std::string S::upFolder() {
    return t("Up", "Üst Klasör");
}
std::string S::selectAll() {
    return t("Select All", "Tümünü Seç");
}
std::string S::copyPath() {
    return t("Copy Path", "Yolu Kopyala");
}
std::string S::cancel() {
    return t("Cancel", "Vazgeç");
}
std::string S::ok() {
    return t("OK", "Tamam");
}

// Browser, sidebar and table

std::string S::rootFolderName() {
    return t("Archive Root", "Arşiv Kökü");
}
std::string S::folderTreeTitle() {
    return t("Folder Tree", "Klasör Ağacı");
}
std::string S::archiveStatsTitle() {
    return t("Archive Summary", "Arşiv Özeti");
}
std::string S::recentArchivesTitle() {
    return t("Recent Archives", "Son Arşivler");
}
std::string S::previewPanelTitle() {
    return t("Quick Preview & Info", "Hızlı Önizleme & Bilgi");
}
std::string S::searchPlaceholder() {
    return t("Search inside archive (⌘F)…", "Arşiv içinde ara (⌘F)…");
}
std::string S::globalSearchHint() {
    return t("Results across all folders", "Tüm klasörlerde sonuçlar");
}
std::string S::colName() {
    return t("Name", "Ad");
}
std::string S::colSize() {
    return t("Size", "Boyut");
}
std::string S::colPacked() {
    return t("Packed", "Sıkıştırılmış");
}
std::string S::colRatio() {
    // colRatio and statSaved share the English key "Saved" but have different Turkish texts. A
    // pack can hold only one translation for "Saved", so both show it.
    return t("Saved", "Tasarruf");
}
std::string S::colKind() {
    return t("Type", "Tür");
}
std::string S::colModified() {
    return t("Modified", "Değiştirilme");
}

// Archive summary

std::string S::statFormat() {
    // The English and Turkish texts are the same. Going through t still lets another language's
    // pack translate it.
    return t("Format", "Format");
}
std::string S::statFiles() {
    return t("Files", "Dosya");
}
std::string S::statFolders() {
    return t("Folders", "Klasör");
}
std::string S::statOriginal() {
    return t("Original", "Orijinal");
}
std::string S::statArchiveSize() {
    return t("Archive Size", "Arşiv Boyutu");
}
std::string S::statSaved() {
    return t("Saved", "Kazanç");
}
std::string S::statSolid() {
    return t("Solid", "Katı (Solid)");
}
std::string S::statEncrypted() {
    return t("Encrypted", "Şifreli");
}
std::string S::statMultiVolume() {
    return t("Multi-Volume", "Çok Parçalı");
}

// Extract sheet

std::string S::extractSheetTitle() {
    // The Turkish title adds a parenthesized gloss. Changing it affects Turkish only, because
    // packs are looked up by the English text.
    return t("Extract Archive", "Dışa Aktar (Çıkar)");
}
std::string S::extractTargetFolder() {
    return t("Destination Folder", "Hedef Klasör");
}
std::string S::chooseFolder() {
    return t("Choose…", "Seç…");
}
std::string S::smartSubfolderToggle() {
    return t("Create smart subfolder (prevents loose file clutter)",
             "Akıllı alt klasör oluştur (dağılmayı önler)");
}
std::string S::openFinderToggle() {
    return t("Reveal in Finder when done", "Bitince Finder'da aç");
}
std::string S::passwordOptionalLabel() {
    return t("Archive Password (if encrypted)", "Arşiv Parolası (şifreliyse)");
}
std::string S::startExtract() {
    return t("Extract Now", "Çıkarmaya Başla");
}

// Create sheet

std::string S::createSheetTitle() {
    return t("Create New Archive", "Yeni Arşiv Oluştur");
}
std::string S::sourceItemsLabel() {
    return t("Files & Folders to Archive", "Eklenecek Dosya / Klasörler");
}
std::string S::addMoreItems() {
    return t("Add Files / Folders…", "Dosya / Klasör Ekle…");
}
std::string S::archiveFormatLabel() {
    return t("Archive Format", "Arşiv Formatı");
}
std::string S::compressionLevelLabel() {
    return t("Compression Level", "Sıkıştırma Seviyesi");
}
std::string S::splitVolumesLabel() {
    return t("Split into Volumes", "Parçalara Böl");
}
std::string S::encryptPasswordLabel() {
    // Falls back to English, not Turkish, when a third language's pack lacks this key, since
    // resolve never uses tr for other languages.
    return t("AES-256 Password (optional)", "AES-256 Parola (isteğe bağlı)");
}
std::string S::encryptNamesToggle() {
    return t("Encrypt file names too (7z Header)", "Dosya isimlerini de şifrele (7z Header)");
}
std::string S::excludeMacJunkToggle() {
    return t("Exclude .DS_Store and __MACOSX junk", ".DS_Store ve __MACOSX dosyalarını hariç tut");
}
std::string S::createSaveAction() {
    return t("Save Archive…", "Arşivi Kaydet…");
}

// Password prompt and preview

std::string S::passwordPromptTitle() {
    return t("Encrypted Archive", "Şifreli Arşiv");
}
std::string S::passwordPromptHint() {
    return t("This archive is password-protected. Enter the password to browse or extract.",
             "Bu arşiv parola ile korunuyor. İçeriği görmek veya çıkarmak için parolayı girin.");
}
std::string S::unlockArchive() {
    return t("Unlock", "Kilidi Aç");
}
std::string S::loadLargePreview() {
    return t("Load Preview", "Önizlemeyi Yükle");
}
std::string S::solidPreviewNote() {
    // The two texts differ in meaning. A pack translates from the English one because that is its
    // lookup key.
    return t("Solid or large entry — click below to extract only this file for instant preview.",
             "Katı (solid) veya büyük dosya — otomatik indirme kapalı, butona basarak anında "
             "önizleyebilirsiniz.");
}
std::string S::noSelectionHint() {
    return t("Select a file to inspect images, code, JSON, PDF, and CRC32 details right here.",
             "Bir dosya seçin; görsel, kod, JSON, PDF ve CRC32 detayları burada anında görünür.");
}
std::string S::extractThisItem() {
    return t("Extract This Item", "Bu Öğeyi Çıkar");
}
std::string S::copyTextContent() {
    return t("Copy Text", "Metni Kopyala");
}

}  // namespace kelvane
