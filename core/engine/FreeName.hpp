// A name beside a taken one, the way 7-Zip renames on conflict: "report.txt" becomes
// "report_1.txt", then "report_2.txt"…; a name without an extension gets the number at
// its end.
#pragma once

#include <filesystem>

namespace kelvane::FreeName {

// The first such name in the same folder that nothing (not even a dangling link) holds.
[[nodiscard]] std::filesystem::path beside(const std::filesystem::path& taken);

}  // namespace kelvane::FreeName
