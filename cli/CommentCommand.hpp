// `kelvane-cli comment`: shows or sets an archive's comment.
#pragma once

#include "CliCommand.hpp"

namespace kelvane::cli {

[[nodiscard]] const CliCommand& commentCommand();

}  // namespace kelvane::cli
