// Create and extract options: defaults, format facts, levels and volume presets.
#include <gtest/gtest.h>

#include "model/CreateArchiveOptions.hpp"
#include "model/ExtractArchiveOptions.hpp"

namespace kelvane {
namespace {

// The equality test below compares against CreateArchiveOptions{}, and its change list relies on
// these defaults.
TEST(OperationOptionsTest, CreateOptionsDefaults) {
    const CreateArchiveOptions options;
    EXPECT_EQ(options.format, ArchiveCreateFormat::zip);
    EXPECT_EQ(options.compressionLevel, CompressionLevel::normal);
    EXPECT_TRUE(options.password.empty());
    EXPECT_FALSE(options.encryptFileNames);
    EXPECT_EQ(options.volumeSplit, VolumeSplitPreset::none);
    // The excludeMacJunk change below sets false, which only differs because this default is true.
    EXPECT_TRUE(options.excludeMacJunk);
}

// ExtractArchiveOptions is built from a destination folder; every other field takes the default
// checked here.
TEST(OperationOptionsTest, ExtractOptionsDefaultsAfterDestination) {
    const ExtractArchiveOptions options("/tmp/out");
    EXPECT_EQ(options.destinationFolder, "/tmp/out");
    EXPECT_TRUE(options.smartSubfolder);
    EXPECT_EQ(options.overwriteMode, ExtractOverwriteMode::overwrite);
    // No password is an empty optional; the equality test below sets "" and expects a difference,
    // so an empty password is not the same as none.
    EXPECT_FALSE(options.password.has_value());
    // Raw values are the camelCase case names.
    EXPECT_EQ(ExtractOverwriteMode::fromRawValue("skipExisting"),
              ExtractOverwriteMode::skipExisting);
}

// Each case changes one field; every field must make the options differ.
TEST(OperationOptionsTest, EqualityComparesEveryField) {
    const CreateArchiveOptions create;
    const std::vector<std::pair<const char*, std::function<void(CreateArchiveOptions&)>>>
        createChanges{
            {"format", [](CreateArchiveOptions& o) { o.format = ArchiveCreateFormat::tar; }},
            {"compressionLevel",
             [](CreateArchiveOptions& o) { o.compressionLevel = CompressionLevel::ultra; }},
            {"password", [](CreateArchiveOptions& o) { o.password = "p"; }},
            {"encryptFileNames", [](CreateArchiveOptions& o) { o.encryptFileNames = true; }},
            {"volumeSplit",
             [](CreateArchiveOptions& o) { o.volumeSplit = VolumeSplitPreset::gb1; }},
            {"excludeMacJunk", [](CreateArchiveOptions& o) { o.excludeMacJunk = false; }},
        };
    // If two default-built values were unequal, the inequality checks below would prove nothing,
    // so the test stops here.
    ASSERT_EQ(create, CreateArchiveOptions{});
    for (const auto& [field, change] : createChanges) {
        // Each change starts from a fresh copy, so exactly one field differs in every comparison.
        CreateArchiveOptions other = create;
        change(other);
        EXPECT_NE(create, other) << field;
    }

    const ExtractArchiveOptions extract("/tmp/out");
    const std::vector<std::pair<const char*, std::function<void(ExtractArchiveOptions&)>>>
        extractChanges{
            {"destinationFolder", [](ExtractArchiveOptions& o) { o.destinationFolder = "/tmp/x"; }},
            {"smartSubfolder", [](ExtractArchiveOptions& o) { o.smartSubfolder = false; }},
            {"overwriteMode",
             [](ExtractArchiveOptions& o) { o.overwriteMode = ExtractOverwriteMode::autoRename; }},
            {"password", [](ExtractArchiveOptions& o) { o.password = ""; }},
        };
    // Same guard for the extract options, built from an identical destination.
    ASSERT_EQ(extract, ExtractArchiveOptions("/tmp/out"));
    for (const auto& [field, change] : extractChanges) {
        ExtractArchiveOptions other = extract;
        change(other);
        EXPECT_NE(extract, other) << field;
    }
}

// The raw value of a level is its number: 0, 1, 5, 7 and 9, in that order.
TEST(OperationOptionsTest, CompressionLevelRawValuesAreLevelNumbers) {
    EXPECT_EQ(CompressionLevel::fromRawValue(5), CompressionLevel::normal);
    // id() returns the same number as the raw value, 5 for normal.
    EXPECT_EQ(CompressionLevel(CompressionLevel::normal).id(), 5);
    // The gaps between levels and the values outside 0 to 9 must all fail lookup with an empty
    // optional.
    for (const int missing : {-1, 2, 3, 4, 6, 8, 10}) {
        EXPECT_FALSE(CompressionLevel::fromRawValue(missing).has_value()) << missing;
    }
    std::vector<int> raw;
    for (const CompressionLevel level : CompressionLevel::allCases())
        raw.push_back(level.rawValue());
    EXPECT_EQ(raw, (std::vector<int>{0, 1, 5, 7, 9}));
}

// Each row lists, in allCases order, the raw value, display name, extension and three support
// flags of one create format.
TEST(OperationOptionsTest, CreateFormatFacts) {
    struct Row {
        ArchiveCreateFormat format;
        std::string_view raw, display, extension;
        bool encryption, headers, volumes;
    };
    // The order of rows must match allCases, since row i is compared with all[i].
    const Row rows[] = {
        {ArchiveCreateFormat::zip, "zip", "ZIP (.zip)", "zip", true, false, true},
        {ArchiveCreateFormat::sevenZ, "sevenZ", "7-Zip (.7z)", "7z", true, true, true},
        {ArchiveCreateFormat::tarGz, "tarGz", "TAR.GZ (.tar.gz)", "tar.gz", false, false, false},
        {ArchiveCreateFormat::tarXz, "tarXz", "TAR.XZ (.tar.xz)", "tar.xz", false, false, false},
        {ArchiveCreateFormat::tar, "tar", "TAR (.tar)", "tar", false, false, true},
    };
    const auto all = ArchiveCreateFormat::allCases();
    // Checked first so the loop cannot index past the end of rows.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(all[i], row.format);
        EXPECT_EQ(row.format.rawValue(), row.raw);
        EXPECT_EQ(row.format.displayName(), row.display);
        EXPECT_EQ(row.format.fileExtension(), row.extension);
        EXPECT_EQ(row.format.supportsEncryption(), row.encryption);
        EXPECT_EQ(row.format.supportsHeaderEncryption(), row.headers);
        // Only tar-family formats without compression lose volume splitting here: tar splits,
        // tarGz and tarXz do not, and only 7z encrypts headers.
        EXPECT_EQ(row.format.supportsSplitVolumes(), row.volumes);
    }
    // "7z" is the file extension; lookup works on raw values such as "sevenZ" only.
    EXPECT_FALSE(ArchiveCreateFormat::fromRawValue("7z").has_value());
}

// Each preset maps to a 7-Zip -v switch, with the size followed by an m or g unit; none has no
// switch at all.
TEST(OperationOptionsTest, VolumePresetsAndTheirSwitches) {
    EXPECT_FALSE(VolumeSplitPreset(VolumeSplitPreset::none).sevenZipFlag().has_value());
    EXPECT_EQ(VolumeSplitPreset(VolumeSplitPreset::mb700).sevenZipFlag(), "-v700m");
    EXPECT_EQ(VolumeSplitPreset(VolumeSplitPreset::gb4).sevenZipFlag(), "-v4g");
}

}  // namespace
}  // namespace kelvane
