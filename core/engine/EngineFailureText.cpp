/*
 * Turns a captured exception into one line of text for a person. It rethrows the exception and
 * catches by type, from most specific to most general: engine errors give their own description,
 * and cancellation reads as the engine's cancelled error. File system errors map common codes to
 * short reasons followed by the path, and anything unrecognised gets a generic sentence. A null
 * pointer gives an empty string.
 */
#include "engine/EngineFailureText.hpp"

#include <filesystem>
#include <new>
#include <system_error>

#include "engine/ArchiveEngineError.hpp"
#include "localization/S.hpp"
#include "process/ProcessCancelled.hpp"

namespace kelvane {
namespace {

// The path is added in parentheses only when one is known: "Permission denied." with /tmp/x
// becomes "Permission denied. (/tmp/x)".
std::string withPath(std::string text, const std::filesystem::path& path) {
    if (!path.empty()) {
        text += " (";
        text += path.string();
        text += ")";
    }
    return text;
}

}  // namespace

std::string EngineFailureText::describe(const std::exception_ptr& failure) {
    if (!failure) return {};
    try {
        // Rethrowing is the only way to reach the object inside an exception_ptr. The catch order
        // matters because filesystem_error derives from system_error, which derives from
        // std::exception, so the more derived type must come first.
        std::rethrow_exception(failure);
    } catch (const ArchiveEngineError& error) {
        return error.errorDescription();
    } catch (const ProcessCancelled&) {
        return ArchiveEngineError::cancelled().errorDescription();
    } catch (const std::filesystem::filesystem_error& error) {
        const std::error_code code = error.code();
        std::string reason;
        if (code == std::errc::no_space_on_device) {
            reason = S::t("The disk is full.", "Disk dolu.");
        } else if (code == std::errc::permission_denied ||
                   code == std::errc::operation_not_permitted) {
            reason = S::t("Permission denied.", "Erişim reddedildi.");
        } else if (code == std::errc::no_such_file_or_directory) {
            reason = S::t("The file or folder does not exist.", "Dosya veya klasör yok.");
        } else if (code == std::errc::not_a_directory || code == std::errc::file_exists) {
            reason = S::t("A file is in the way of a folder.", "Bir klasörün yerinde dosya var.");
        } else {
            // Any other code falls back to the system's own message for it.
            reason = code.message();
        }
        return withPath(reason, error.path1());
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_space_on_device) {
            return S::t("The disk is full.", "Disk dolu.");
        }
        // A system_error other than a full disk keeps its what() text unchanged.
        return error.what();
    } catch (const std::bad_alloc&) {
        return S::t("Not enough memory for this operation.", "Bu işlem için bellek yetersiz.");
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return S::t("The operation failed.", "İşlem başarısız oldu.");
    }
}

}  // namespace kelvane
