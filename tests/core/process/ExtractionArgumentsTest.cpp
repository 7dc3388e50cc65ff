// The extraction argument lists of 7-Zip and the unarchiver.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "process/SevenZipToolContract.hpp"
#include "process/UnarchiverToolContract.hpp"

namespace kelvane {
namespace {

using Arguments = std::vector<std::string>;

TEST(ExtractionArgumentsTest, SevenZip) {
    namespace sz = SevenZipToolContract;
    // 7-Zip always gets the fixed progress and charset switches, the output folder joined to -o,
    // one -ao switch per overwrite mode (a, s, u), and -p even without a password.
    EXPECT_EQ(
        sz::extractArguments("/a/x.zip", "/out dir", ExtractOverwriteMode::overwrite, std::nullopt,
                             std::nullopt),
        (Arguments{"x", "-bsp1", "-bb1", "-sccUTF-8", "-o/out dir", "-aoa", "-p", "-spd", "/a/x.zip"}));
    // A given list file is added after the archive with an @ prefix.
    EXPECT_EQ(sz::extractArguments("/a/x.7z", "/o", ExtractOverwriteMode::skipExisting, "",
                                   std::filesystem::path("/tmp/list.txt")),
              (Arguments{"x", "-bsp1", "-bb1", "-sccUTF-8", "-o/o", "-aos", "-p", "-spd", "/a/x.7z",
                         "@/tmp/list.txt"}));
    // An archive name starting with "-" gets "./" in front so it is not read as a switch; the
    // password is joined to -p.
    EXPECT_EQ(
        sz::extractArguments("-x.7z", "/o", ExtractOverwriteMode::autoRename, "pw", std::nullopt),
        (Arguments{"x", "-bsp1", "-bb1", "-sccUTF-8", "-o/o", "-aou", "-ppw", "-spd", "./-x.7z"}));
    // An exclude list goes before the archive as -x@ plus its path.
    EXPECT_EQ(sz::extractArguments("/a/x.zip", "/o", ExtractOverwriteMode::overwrite, std::nullopt,
                                   std::nullopt, std::filesystem::path("/tmp/out.txt")),
              (Arguments{"x", "-bsp1", "-bb1", "-sccUTF-8", "-o/o", "-aoa", "-p", "-spd",
                         "-x@/tmp/out.txt", "/a/x.zip"}));
}

TEST(ExtractionArgumentsTest, Unarchiver) {
    namespace ua = UnarchiverToolContract;
    // The unarchiver takes the output folder as a separate argument after -o, and -f for
    // overwriting.
    EXPECT_EQ(ua::extractArguments("/a/x.rar", "/o", ExtractOverwriteMode::overwrite, std::nullopt,
                                   false, {}),
              (Arguments{"-D", "-o", "/o", "-f", "/a/x.rar"}));
    // skipExisting maps to -s, the password follows -p as its own argument, the true flag adds -i,
    // and the given entries come after the archive.
    EXPECT_EQ(ua::extractArguments("/a/x.rar", "/o", ExtractOverwriteMode::skipExisting, "p w",
                                   true, {"3", "17"}),
              (Arguments{"-D", "-o", "/o", "-s", "-p", "p w", "-i", "/a/x.rar", "3", "17"}));
    // autoRename maps to -r; an empty password adds no -p here, unlike 7-Zip, and entries are
    // passed unchanged with their backslashes.
    EXPECT_EQ(ua::extractArguments("/a/x.rar", "/o", ExtractOverwriteMode::autoRename, "", false,
                                   {"a\\*.txt"}),
              (Arguments{"-D", "-o", "/o", "-r", "/a/x.rar", "a\\*.txt"}));
}

}  // namespace
}  // namespace kelvane
