// `kelvane-cli diff`: what differs between two archives, or an archive and a folder.
#pragma once

#include "CliCommand.hpp"

namespace kelvane::cli {

[[nodiscard]] const CliCommand& diffCommand();

}  // namespace kelvane::cli
