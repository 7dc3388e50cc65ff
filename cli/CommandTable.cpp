/*
 * Holds the fixed list of subcommands and prints the overview and each command's help from their
 * records. find scans the list by name. printOverview and printHelp pad the first column to a
 * fixed width so the text after it lines up.
 */
#include "CommandTable.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "AddCommand.hpp"
#include "BrowseCommand.hpp"
#include "CommentCommand.hpp"
#include "ConvertCommand.hpp"
#include "CreateCommand.hpp"
#include "DeleteCommand.hpp"
#include "DiffCommand.hpp"
#include "ExtractCommand.hpp"
#include "HashCommand.hpp"
#include "ListCommand.hpp"
#include "MkdirCommand.hpp"
#include "RenameCommand.hpp"
#include "TestCommand.hpp"
#include "UpdateCommand.hpp"

namespace kelvane::cli {
namespace {

void print(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

}  // namespace

std::span<const CliCommand* const> CommandTable::commands() {
    // The order of the overview.
    static const std::array<const CliCommand*, 14> table{
        &listCommand(),   &browseCommand(), &extractCommand(), &testCommand(),
        &createCommand(), &convertCommand(), &addCommand(),    &deleteCommand(),
        &renameCommand(), &mkdirCommand(),  &updateCommand(),  &commentCommand(),
        &diffCommand(),   &hashCommand()};
    return table;
}

const CliCommand* CommandTable::find(std::string_view name) {
    const auto all = commands();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [name](const CliCommand* command) { return command->name == name; });
    // An unknown name gives null, and the caller decides how to report it.
    return found == all.end() ? nullptr : *found;
}

void CommandTable::printOverview(std::FILE* out) {
    print(out,
          "Kelvane command-line companion: archives read through the same engine as the app.\n"
          "\n"
          "Usage: kelvane-cli <command> [options] [arguments]\n"
          "       kelvane-cli help <command>\n"
          "\n"
          "Commands:\n");
    for (const CliCommand* command : commands()) {
        std::string line = "  " + std::string(command->name);
        // Names are padded to 14 columns with at least two spaces after them: "  list" (6
        // characters) grows to 14, while a 13-character line grows to 15.
        line.resize(std::max<std::size_t>(line.size() + 2, 14), ' ');
        line += std::string(command->summary) + "\n";
        print(out, line);
    }
    print(out,
          "  help        Show this text, or one command's help.\n"
          "  version     Print the program version.\n"
          "\n"
          "Exit status: 0 success, 1 the operation failed, 2 bad usage, 3 a password is\n"
          "needed or wrong, 4 a required archiver is missing, 130 interrupted.\n");
}

void CommandTable::printHelp(const CliCommand& command, std::FILE* out) {
    std::string text = "Usage: kelvane-cli " + std::string(command.name) + " " +
                       std::string(command.synopsis) + "\n\n" + std::string(command.description) +
                       "\n";
    // The heading appears only for commands that have options.
    if (!command.options.empty()) text += "\nOptions:\n";
    for (const CommandLineOption& option : command.options) {
        std::string left = "  --" + std::string(option.name);
        if (option.takesValue()) left += " " + std::string(option.valueName);
        // The same rule at 22 columns: "  --password P" is 14 characters, so it is padded to 22
        // before the help text.
        left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
        text += left + std::string(option.help) + "\n";
    }
    print(out, text);
}

}  // namespace kelvane::cli
