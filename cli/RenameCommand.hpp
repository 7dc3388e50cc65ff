// `kelvane-cli rename`: renames an entry, or a folder with everything below it, inside an archive.
#pragma once

#include "CliCommand.hpp"

namespace kelvane::cli {

[[nodiscard]] const CliCommand& renameCommand();

}  // namespace kelvane::cli
