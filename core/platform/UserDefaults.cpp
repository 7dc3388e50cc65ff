/*
 * Keeps the user's settings as one JSON object, both on disk and in a map guarded by a mutex. The
 * constructor loads the file once. Strings and string arrays become typed values, and any other
 * value is kept as its exact JSON source, so it is written back unchanged. Each setter copies the
 * map and changes the copy; commit then writes the whole object to a temporary file renamed over
 * the settings file. A file that exists but cannot be read or parsed is not written over: the
 * first commit renames it to a .corrupt- name.
 */
#include "platform/UserDefaults.hpp"

#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/AppFolders.hpp"
#include "platform/JsonText.hpp"
#include "platform/RegularFile.hpp"
#include "platform/UnicodeText.hpp"

namespace kelvane {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwFileError(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// JSON cannot carry ill-formed UTF-8, and a file holding it would not parse
// on the next start.
std::string wellFormed(std::string_view text) {
    if (UnicodeText::isValidUtf8(text)) return std::string(text);
    return UnicodeText::repairedUtf8(text);
}

std::string_view trimmedJsonWhitespace(std::string_view text) {
    // Only the four JSON whitespace characters are trimmed.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Creates the missing folders of `folder` one by one, private to the user.
void createPrivateFolders(const fs::path& folder) {
    std::error_code error;
    // Stops at an existing folder or an empty path; the folders below are then made from the top
    // down as the recursion unwinds.
    if (folder.empty() || fs::is_directory(folder, error)) return;
    createPrivateFolders(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throwFileError("cannot create folder", folder, errno);
    }
}

void writeAll(int descriptor, const std::string& contents, const fs::path& path) {
    std::size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped, and EINTR
    // repeats the same write.
    while (written < contents.size()) {
        const ssize_t count =
            ::write(descriptor, contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            throwFileError("cannot write settings", path, errno);
        }
        written += static_cast<std::size_t>(count);
    }
}

std::string timestampForFileName() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return std::string(text, length);
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    // A function-local static, so the file is read once, on first use.
    static UserDefaults instance(AppFolders::configHome() / AppFolders::kMakerFolderName /
                                 "defaults.json");
    return instance;
}

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) {
    load();
}

void UserDefaults::load() {
    std::error_code error;
    // An error here leaves the file's presence unknown; absence, unlike that, starts with no
    // values and leaves the file free to be written.
    const bool present = fs::exists(file_, error);
    if (error) {
        // Whatever is there cannot even be looked at; never write over it blindly.
        mustPreserveExistingFile_ = true;
        return;
    }
    if (!present) return;

    // Only a regular file holds settings; reading a named pipe put there would block.
    const std::optional<std::string> bytes = RegularFile::readWhole(file_);
    if (!bytes) {
        mustPreserveExistingFile_ = true;
        return;
    }
    if (bytes->empty()) return;  // nothing in it worth keeping
    const simdjson::padded_string text(*bytes);

    // The document object model validates the whole file; the on-demand pass
    // over the same text then yields the exact source of values kept as they are.
    simdjson::dom::parser domParser;
    simdjson::dom::element root;
    simdjson::dom::object domObject;
    // The root must be an object; any other valid JSON, such as an array, counts as unreadable.
    if (domParser.parse(text).get(root) != simdjson::SUCCESS ||
        root.get_object().get(domObject) != simdjson::SUCCESS) {
        mustPreserveExistingFile_ = true;
        return;
    }
    simdjson::ondemand::parser sourceParser;
    simdjson::ondemand::document document;
    simdjson::ondemand::object sourceObject;
    if (sourceParser.iterate(text).get(document) != simdjson::SUCCESS ||
        document.get_object().get(sourceObject) != simdjson::SUCCESS) {
        mustPreserveExistingFile_ = true;
        return;
    }

    Values loaded;
    auto domField = domObject.begin();
    // The DOM iterator advances in step with this loop, since both walk the same object in source
    // order. Running out of DOM fields, or a field that fails to read, abandons the load and marks
    // the file to be kept.
    for (auto sourceFieldResult : sourceObject) {
        simdjson::ondemand::field sourceField;
        if (domField == domObject.end() ||
            std::move(sourceFieldResult).get(sourceField) != simdjson::SUCCESS) {
            mustPreserveExistingFile_ = true;
            return;
        }
        const simdjson::dom::key_value_pair pair = *domField;
        ++domField;
        // JSON may repeat a key; insert_or_assign lets the last one win.
        const std::string key(pair.key);

        if (pair.value.is_string()) {
            loaded.insert_or_assign(key, std::string(std::string_view(pair.value)));
            continue;
        }
        if (pair.value.is_array()) {
            std::vector<std::string> texts;
            bool allTexts = true;
            // An array loads as a string list only when every item is a string; an empty array
            // qualifies and loads as an empty list.
            for (const simdjson::dom::element item : simdjson::dom::array(pair.value)) {
                if (!item.is_string()) {
                    allTexts = false;
                    break;
                }
                texts.emplace_back(std::string_view(item));
            }
            // A mixed array falls through and is kept as raw JSON like any other value.
            if (allTexts) {
                loaded.insert_or_assign(key, std::move(texts));
                continue;
            }
        }

        simdjson::ondemand::value sourceValue = sourceField.value();
        std::string_view source;
        simdjson::ondemand::json_type type;
        if (sourceValue.type().get(type) != simdjson::SUCCESS) {
            mustPreserveExistingFile_ = true;
            return;
        }
        simdjson::error_code sourceError = simdjson::SUCCESS;
        // Objects and arrays need raw_json on the opened container to give their whole text; a
        // scalar is one token.
        if (type == simdjson::ondemand::json_type::object) {
            simdjson::ondemand::object nested;
            sourceError = sourceValue.get_object().get(nested);
            if (!sourceError) sourceError = nested.raw_json().get(source);
        } else if (type == simdjson::ondemand::json_type::array) {
            simdjson::ondemand::array nested;
            sourceError = sourceValue.get_array().get(nested);
            if (!sourceError) sourceError = nested.raw_json().get(source);
        } else {
            source = sourceValue.raw_json_token();
        }
        if (sourceError) {
            mustPreserveExistingFile_ = true;
            return;
        }
        // Trimming keeps whitespace around the token out of the stored text, so repeated rewrites
        // add no spaces.
        loaded.insert_or_assign(key, RawJson{std::string(trimmedJsonWhitespace(source))});
    }
    // Values are taken over only once every field has been read; a failure part way leaves the map
    // empty.
    values_ = std::move(loaded);
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    // The value is returned as a copy made under the lock, so callers keep it while other threads
    // change settings.
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    // A key holding an array or raw JSON reads as absent here rather than being converted.
    if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
    return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const {
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    if (const auto* texts = std::get_if<std::vector<std::string>>(&found->second)) return *texts;
    return std::nullopt;
}

void UserDefaults::setString(std::string_view key, std::string_view value) {
    const std::lock_guard lock(mutex_);
    // The change goes into a copy; should commit throw, values_ keeps the settings it had.
    Values updated = values_;
    updated.insert_or_assign(wellFormed(key), wellFormed(value));
    commit(std::move(updated));
}

void UserDefaults::setStringArray(std::string_view key, const std::vector<std::string>& values) {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const auto& value : values) texts.push_back(wellFormed(value));
    Values updated = values_;
    updated.insert_or_assign(wellFormed(key), std::move(texts));
    commit(std::move(updated));
}

void UserDefaults::remove(std::string_view key) {
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return;
    Values updated = values_;
    updated.erase(found->first);
    commit(std::move(updated));
}

void UserDefaults::commit(Values updated) {
    // Keys follow the map's iteration order with a two-space indent and arrays one item per line;
    // no keys give {} and an empty array gives [].
    std::string json = "{";
    bool first = true;
    for (const auto& [key, value] : updated) {
        json += first ? "\n  " : ",\n  ";
        first = false;
        JsonText::appendQuoted(json, key);
        json += ": ";
        if (const auto* text = std::get_if<std::string>(&value)) {
            JsonText::appendQuoted(json, *text);
        } else if (const auto* texts = std::get_if<std::vector<std::string>>(&value)) {
            if (texts->empty()) {
                json += "[]";
            } else {
                json += "[";
                for (std::size_t i = 0; i < texts->size(); ++i) {
                    json += i == 0 ? "\n    " : ",\n    ";
                    JsonText::appendQuoted(json, (*texts)[i]);
                }
                json += "\n  ]";
            }
        } else {
            // Raw values go back exactly as they were read.
            json += std::get<RawJson>(value).text;
        }
    }
    json += first ? "}\n" : "\n}\n";

    // The unreadable file is moved aside before the first write, so the user's old file survives
    // under another name.
    if (mustPreserveExistingFile_) moveUnreadableFileAside();
    writeAtomically(json);
    values_ = std::move(updated);
}

void UserDefaults::moveUnreadableFileAside() {
    std::error_code error;
    // symlink_status, so a link at the name is itself moved aside, not its target; a missing file
    // is not an error.
    const bool present = fs::exists(fs::symlink_status(file_, error));
    if (error && error != std::errc::no_such_file_or_directory) {
        throwFileError("cannot inspect unreadable settings file", file_, error.value());
    }
    if (present) {
        const std::string stem = file_.filename().string() + ".corrupt-" + timestampForFileName();
        fs::path aside = file_.parent_path() / stem;
        // Timestamps have one-second resolution, so a second copy in the same second gets -1, then
        // -2, and no earlier copy is overwritten.
        for (int suffix = 1; fs::exists(fs::symlink_status(aside, error)); ++suffix) {
            aside = file_.parent_path() / (stem + "-" + std::to_string(suffix));
        }
        if (::rename(file_.c_str(), aside.c_str()) != 0) {
            throwFileError("cannot move unreadable settings file aside", file_, errno);
        }
    }
    // Once the file is moved, or found gone, later commits write over the new file as usual.
    mustPreserveExistingFile_ = false;
}

void UserDefaults::writeAtomically(const std::string& contents) const {
    const fs::path folder = file_.parent_path();
    createPrivateFolders(folder);

    // mkostemp replaces the six X's with a unique suffix and creates the file exclusively in the
    // same folder, so the rename below stays within one file system.
    std::string temporaryName = (folder / (file_.filename().string() + ".tmp-XXXXXX")).string();
    const int descriptor = ::mkostemp(temporaryName.data(), O_CLOEXEC);
    if (descriptor < 0) throwFileError("cannot create settings file", folder, errno);
    const fs::path temporary(temporaryName);
    try {
        writeAll(descriptor, contents, temporary);
        // fsync before the rename puts the new contents on disk before the name points at them; a
        // crash leaves either the old file or the new one.
        if (::fsync(descriptor) != 0) throwFileError("cannot flush settings", temporary, errno);
    } catch (...) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        throw;
    }
    // close can report a delayed write error, so its failure counts as a failed write and the
    // temporary file is removed.
    if (::close(descriptor) != 0) {
        const int closeError = errno;
        ::unlink(temporary.c_str());
        throwFileError("cannot write settings", temporary, closeError);
    }
    // rename swaps the files in one step, so a reader sees either the whole old file or the whole
    // new one.
    if (::rename(temporary.c_str(), file_.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        throwFileError("cannot replace settings file", file_, renameError);
    }
    // Makes the rename itself durable; the data is already safe if this fails.
    const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
}

}  // namespace kelvane
