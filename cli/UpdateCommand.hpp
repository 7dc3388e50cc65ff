// `kelvane-cli update`: writes a changed file back over an entry of an archive.
#pragma once

#include "CliCommand.hpp"

namespace kelvane::cli {

[[nodiscard]] const CliCommand& updateCommand();

}  // namespace kelvane::cli
