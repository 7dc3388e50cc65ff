// Calls go downwards only. The linker catches a call into a higher core library (the layer
// check programs of the core build); this catches what the linker cannot see: a header of a
// higher layer, a widget header in the state library, Qt in the core or the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = KELVANE_SOURCE_DIR;

// Each core subsystem may include its own headers and those of the subsystems before it.
constexpr std::array<const char*, 6> kCoreOrder{"platform", "model", "localization",
                                                "process",  "index", "engine"};

struct Include {
    fs::path file;
    int line;
    std::string target;
};

std::vector<Include> includesUnder(const fs::path& folder) {
    static const std::regex quoted(R"re(^\s*#\s*include\s*[<"]([^>"]+)[>"])re");
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file()) continue;
        if (path.extension() != ".cpp" && path.extension() != ".hpp") continue;
        std::ifstream in(path);
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            std::smatch match;
            if (std::regex_search(text, match, quoted)) {
                found.push_back({path.lexically_relative(kSourceRoot), number, match[1]});
            }
        }
    }
    return found;
}

std::string where(const Include& include) {
    return include.file.string() + ":" + std::to_string(include.line) + " includes " +
           include.target;
}

bool isQt(const std::string& target) {
    return target.rfind("Q", 0) == 0 || target.rfind("qt", 0) == 0 || target.find("Qt") == 0;
}

TEST(IncludeLayeringTest, CoreSubsystemsIncludeOnlyThemselvesAndTheLayersBelow) {
    std::map<std::string, std::size_t> rank;
    for (std::size_t i = 0; i < kCoreOrder.size(); ++i) rank[kCoreOrder[i]] = i;

    std::size_t checked = 0;
    for (std::size_t i = 0; i < kCoreOrder.size(); ++i) {
        for (const Include& include : includesUnder(kSourceRoot / "core" / kCoreOrder[i])) {
            ++checked;
            EXPECT_FALSE(isQt(include.target)) << where(include);
            const auto slash = include.target.find('/');
            if (slash == std::string::npos) continue;
            const auto target = rank.find(include.target.substr(0, slash));
            if (target == rank.end()) continue;
            EXPECT_LE(target->second, i)
                << where(include) << ": " << kCoreOrder[i] << " may not use " << target->first;
        }
    }
    EXPECT_GT(checked, 100U) << "the core's sources were not found under " << kSourceRoot;
}

TEST(IncludeLayeringTest, TheStateLibraryHasNoWidgetAndTheCommandLineNoQt) {
    const std::set<std::string> widgetModules{"QtWidgets", "QtPdfWidgets"};
    std::size_t checked = 0;
    for (const Include& include : includesUnder(kSourceRoot / "app" / "state")) {
        ++checked;
        EXPECT_NE(include.target.rfind("window/", 0), 0U) << where(include);
        const auto slash = include.target.find('/');
        if (slash != std::string::npos) {
            EXPECT_EQ(widgetModules.count(include.target.substr(0, slash)), 0U) << where(include);
        }
        // Widget classes by name: the state object holds no widget.
        static const std::set<std::string> widgets{
            "QWidget", "QApplication", "QDialog", "QFileDialog", "QMessageBox", "QAction", "QMenu"};
        EXPECT_EQ(widgets.count(include.target), 0U) << where(include);
    }
    EXPECT_GT(checked, 10U);

    checked = 0;
    for (const Include& include : includesUnder(kSourceRoot / "cli")) {
        ++checked;
        EXPECT_FALSE(isQt(include.target)) << where(include);
        EXPECT_NE(include.target.rfind("state/", 0), 0U) << where(include);
        EXPECT_NE(include.target.rfind("window/", 0), 0U) << where(include);
    }
    EXPECT_GT(checked, 10U);
}

}  // namespace
