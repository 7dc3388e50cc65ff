// `kelvane-cli mkdir`: adds an empty folder to an archive.
#pragma once

#include "CliCommand.hpp"

namespace kelvane::cli {

[[nodiscard]] const CliCommand& mkdirCommand();

}  // namespace kelvane::cli
