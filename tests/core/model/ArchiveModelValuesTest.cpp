// Archive facts, folder nodes, byte-size text and the small enumerations.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/ArchiveEngineKind.hpp"
#include "model/ArchiveFilterKind.hpp"
#include "model/ArchiveFolderNode.hpp"
#include "model/ArchiveInfo.hpp"
#include "model/ArchiveSortField.hpp"
#include "model/ByteSizeFormatter.hpp"
#include "model/TarStreamFacts.hpp"

namespace kelvane {
namespace {

// Expects the saved share to be 1 - packed/unpacked in percent, with physicalSize standing in
// while the compressed total is 0: 1 - 250/1000 gives 75.
TEST(ArchiveInfoTest, OverallSavedPercentFallsBackToPhysicalSize) {
    ArchiveInfo info;
    info.totalUncompressedSize = 1000;
    info.totalCompressedSize = 0;
    info.physicalSize = 250;
    EXPECT_DOUBLE_EQ(info.overallCompressionSavedPercent(), 75.0);

    // Once the compressed total is nonzero it is used instead of physicalSize: 1 - 900/1000 is
    // 0.1, checked with a tolerance because the division is not exact in binary.
    info.totalCompressedSize = 900;
    EXPECT_NEAR(info.overallCompressionSavedPercent(), 10.0, 1e-9);

    // The raw ratio would give -20 here; expecting 0 shows the result is clamped at zero when
    // packing made the data larger.
    info.totalCompressedSize = 1200;  // grew
    EXPECT_DOUBLE_EQ(info.overallCompressionSavedPercent(), 0.0);

    // With nothing unpacked there is no ratio, and the result must be 0 rather than NaN or an
    // infinity.
    info.totalUncompressedSize = 0;
    EXPECT_DOUBLE_EQ(info.overallCompressionSavedPercent(), 0.0);
}

// Each case changes one field; every field must make the facts differ.
TEST(ArchiveInfoTest, EqualityComparesEveryField) {
    ArchiveInfo a;
    a.url = "/tmp/a.zip";
    a.formatName = "zip";
    // Copies of a share this same pointer, so ArchiveInfo(a) and each b start out equal to a.
    a.tarStreamFacts = std::make_shared<const TarStreamFacts>();
    // Each entry pairs a field name, printed when a check fails, with a mutation that sets only
    // that field to a value different from what a holds.
    const std::vector<std::pair<const char*, std::function<void(ArchiveInfo&)>>> changes{
        {"url", [](ArchiveInfo& i) { i.url = "/tmp/b.zip"; }},
        {"formatName", [](ArchiveInfo& i) { i.formatName = "7z"; }},
        {"listEngine", [](ArchiveInfo& i) { i.listEngine = ArchiveEngineKind::unarchiver; }},
        {"extractEngine", [](ArchiveInfo& i) { i.extractEngine = ArchiveEngineKind::unarchiver; }},
        {"physicalSize", [](ArchiveInfo& i) { i.physicalSize = 7; }},
        {"totalUncompressedSize", [](ArchiveInfo& i) { i.totalUncompressedSize = 7; }},
        {"totalCompressedSize", [](ArchiveInfo& i) { i.totalCompressedSize = 7; }},
        {"fileCount", [](ArchiveInfo& i) { i.fileCount = 7; }},
        {"folderCount", [](ArchiveInfo& i) { i.folderCount = 7; }},
        {"isSolid", [](ArchiveInfo& i) { i.isSolid = true; }},
        {"hasEncryptedEntries", [](ArchiveInfo& i) { i.hasEncryptedEntries = true; }},
        {"isMultiVolume", [](ArchiveInfo& i) { i.isMultiVolume = true; }},
        {"volumeCount", [](ArchiveInfo& i) { i.volumeCount = 3; }},
        {"isModifiable", [](ArchiveInfo& i) { i.isModifiable = true; }},
        {"loadDurationMs", [](ArchiveInfo& i) { i.loadDurationMs = 2; }},
        // Another record, even with the same content: facts of another reading.
        {"tarStreamFacts",
         [](ArchiveInfo& i) { i.tarStreamFacts = std::make_shared<const TarStreamFacts>(); }},
    };
    // ASSERT rather than EXPECT: if a copy were unequal, every later inequality would prove
    // nothing, so the test stops here.
    ASSERT_EQ(a, ArchiveInfo(a));
    for (const auto& [field, change] : changes) {
        ArchiveInfo b = a;
        change(b);
        EXPECT_NE(a, b) << field;
    }
}

// A folder node with the same paths in another order, or with one path fewer, must compare
// unequal.
TEST(ArchiveFolderNodeTest, EqualityAndHashCoverSubfolderList) {
    const ArchiveFolderNode a{"a/b", "b", "a", 2, {"a/b/c", "a/b/d"}, 3, 30, 12};
    ArchiveFolderNode b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // The same two paths in swapped order are unequal, so the subfolder list is compared in order,
    // not as a set; the hash is left unchecked here because unequal values may share one.
    b.directSubfolderPaths = {"a/b/d", "a/b/c"};
    EXPECT_NE(a, b);
    b = a;
    b.directSubfolderPaths.pop_back();
    EXPECT_NE(a, b);
    // Dropping a path must also move the hash, or the set below would not separate a from b.
    EXPECT_NE(a.hash(), b.hash());
    // a is listed twice, so size 2 means the duplicate collapses through hash and operator== while
    // b stays distinct.
    std::unordered_set<ArchiveFolderNode> set{a, b, a};
    EXPECT_EQ(set.size(), 2U);
}

// Units step by 1000, not 1024, and values are rounded: 1499 gives 1 KB and 1500 gives 2 KB.
TEST(ByteSizeFormatterTest, FormatsDecimalUnitsWithAdaptivePrecision) {
    // The rows show the precision rules: zero and negatives print "Zero KB", a single byte is
    // singular, KB has no decimals, MB one (1,049,999 rounds to 1.0 and prints "1 MB"), GB and
    // above two (12.345… gives 12.35), trailing zeros are dropped, and 999,999 rounds up into the
    // next unit.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {-5, "Zero KB"},
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {532, "532 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"},
        {1'000'000, "1 MB"},
        {1'500'000, "1.5 MB"},
        {1'049'999, "1 MB"},
        {12'345'678'901, "12.35 GB"},
        {3'100'000'000, "3.1 GB"},
        {1'000'000'000'000, "1 TB"},
        {9'223'372'036'854'775'807, "9.22 EB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(ByteSizeFormatter::format(bytes), text) << bytes;
    }
}

// Checks the filter list's size and ends, that each raw value maps back to its case, and that
// lookups of unknown text fail.
TEST(ModelEnumerationTest, RawValuesRoundTripInDeclarationOrder) {
    const auto filters = ArchiveFilterKind::allCases();
    ASSERT_EQ(filters.size(), 7U);
    EXPECT_EQ(filters.front(), ArchiveFilterKind::all);
    EXPECT_EQ(filters.back().rawValue(), "encrypted");
    for (const ArchiveFilterKind kind : filters) {
        EXPECT_EQ(ArchiveFilterKind::fromRawValue(kind.rawValue()), kind);
        // id() must equal the raw value for every case, not just the ones named here.
        EXPECT_EQ(kind.id(), kind.rawValue());
    }
    EXPECT_EQ(ArchiveSortField::fromRawValue("packedSize"), ArchiveSortField::packedSize);
    // "Name" differs from a case's raw text only by capitalisation, so raw-value lookup is
    // case-sensitive and returns an empty optional on a miss.
    EXPECT_FALSE(ArchiveSortField::fromRawValue("Name").has_value());
    EXPECT_EQ(ArchiveEngineKind::fromRawValue("unarchiver"), ArchiveEngineKind::unarchiver);
    // "7zz" is the file name of a tool, not an engine raw value, so it is rejected.
    EXPECT_FALSE(ArchiveEngineKind::fromRawValue("7zz").has_value());
}

}  // namespace
}  // namespace kelvane
