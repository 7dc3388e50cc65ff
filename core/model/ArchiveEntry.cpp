/*
 * Builds the single shared record behind each ArchiveEntry. The constructor gathers the raw path,
 * id, lower-cased path and name, extension, CRC, method and link target into one text buffer,
 * reusing a span wherever one text is a slice or suffix of another. It then places a Record header
 * and that text in one allocation. Copies share the record through an atomic reference count, and
 * release frees it when the last handle drops. resized rebuilds an entry through the same
 * constructor, so every derived field is computed again.
 */
#include "model/ArchiveEntry.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "model/MethodNamePool.hpp"
#include "platform/UnicodeText.hpp"

namespace kelvane {
namespace {

// Half-open range [start, end) into a path.
struct Bounds {
    std::size_t start;
    std::size_t end;
};

// Where the normalized path sits inside a path that holds no backslash.
Bounds normalizedBounds(std::string_view path) {
    // Example: "./a/b/" skips "./" to start 2, then trims the trailing slash to end 5, leaving
    // "a/b".
    std::size_t start = 0;
    while (path.substr(start).starts_with("./")) start += 2;
    while (start < path.size() && path[start] == '/') ++start;
    // end never drops below start, so a path of only slashes yields an empty range.
    std::size_t end = path.size();
    while (end > start && path[end - 1] == '/') --end;
    return {start, end};
}

// Spans are stored as 32-bit offsets and lengths, so any text offset past that range throws
// instead of wrapping.
std::uint32_t narrow(std::size_t value) {
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("archive entry path is too long");
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string ArchiveEntry::normalizePath(std::string_view path) {
    // Without backslashes the result is a substring of the input, so no replacement copy is made.
    if (path.find('\\') == std::string_view::npos) {
        const Bounds bounds = normalizedBounds(path);
        return std::string(path.substr(bounds.start, bounds.end - bounds.start));
    }
    std::string slashed(path);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const Bounds bounds = normalizedBounds(slashed);
    return slashed.substr(bounds.start, bounds.end - bounds.start);
}

ArchiveFileCategory ArchiveEntry::classify(bool isDirectory, std::string_view extension) {
    if (isDirectory) return ArchiveFileCategory::folder;
    using Category = ArchiveFileCategory;
    // Built once on first call and never freed, so it stays usable during static destruction; keys
    // view string literals, which live for the whole program.
    static const auto* const table = [] {
        auto* map = new std::unordered_map<std::string_view, Category>;
        const auto add = [map](Category category, std::initializer_list<std::string_view> list) {
            for (std::string_view listed : list) map->emplace(listed, category);
        };
        add(Category::image, {"jpg", "jpeg", "png", "gif", "webp", "heic", "heif", "avif", "bmp",
                              "tiff", "tif", "svg", "ico", "psd", "raw", "dng"});
        add(Category::media, {"mp4", "mov", "mkv", "avi", "webm", "m4v", "mp3", "wav", "flac",
                              "aac", "m4a", "ogg"});
        add(Category::codeText,
            {"swift", "php", "js",   "ts",   "tsx",  "jsx",  "py",   "rb",         "go",
             "rs",    "c",   "cpp",  "h",    "hpp",  "java", "kt",   "json",       "xml",
             "yml",   "yaml", "toml", "ini", "env",  "sh",   "zsh",  "bash",       "sql",
             "html",  "htm", "css",  "scss", "md",   "txt",  "log",  "csv",        "conf",
             "plist", "gradle", "dockerfile", "gitignore"});
        add(Category::document, {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "pages",
                                 "numbers", "key", "rtf", "epub"});
        add(Category::archive, {"rar", "zip", "7z", "tar", "gz", "tgz", "bz2", "xz", "zst",
                                "iso", "dmg", "cab", "jar", "apk", "ipa"});
        return map;
    }();
    // Lookup is exact and case-sensitive, so callers pass an already lower-cased extension, as the
    // constructor does.
    if (extension.empty()) return Category::other;
    const auto found = table->find(extension);
    if (found == table->end()) return Category::other;
    return found->second;
}

ArchiveEntry::ArchiveEntry(std::string_view rawPath, bool isDirectory,
                           std::int64_t uncompressedSize, std::int64_t compressedSize,
                           std::optional<ArchiveTimestamp> modifiedDate, bool isEncrypted,
                           std::optional<std::string_view> crc32,
                           std::optional<std::string_view> method,
                           std::optional<std::int64_t> xadIndex, const ArchiveEntryLink& link,
                           std::optional<std::string_view> decodedPath) {
    // The raw bytes sit at offset 0 of the text; rawLength later marks where they end.
    std::string text(rawPath);
    const auto append = [&text](std::string_view value) {
        // The span is taken before appending, so its offset is the text's current end.
        const TextSpan span{narrow(text.size()), narrow(value.size())};
        text.append(value);
        return span;
    };
    // Reuses the end of an already placed text when `value` is its suffix.
    const auto suffixOrAppend = [&text, &append](TextSpan within, std::string_view value) {
        // Example: lower path "docs/readme.md" already ends with "readme.md", so the lower name
        // reuses those bytes instead of storing them again.
        const std::string_view existing = std::string_view(text).substr(within.offset,
                                                                        within.length);
        if (existing.ends_with(value)) {
            return TextSpan{narrow(within.offset + within.length - value.size()),
                            narrow(value.size())};
        }
        return append(value);
    };

    TextSpan idSpan;
    // A decoded path that differs becomes the id, appended after the raw bytes; raw stays
    // untouched for tool calls.
    if (decodedPath && *decodedPath != rawPath) {
        idSpan = append(normalizePath(*decodedPath));
    } else if (rawPath.find('\\') == std::string_view::npos) {
        const Bounds bounds = normalizedBounds(rawPath);
        idSpan = {narrow(bounds.start), narrow(bounds.end - bounds.start)};
    } else {
        idSpan = append(normalizePath(rawPath));
    }
    // Copies: `text` grows below and may move.
    const std::string id = text.substr(idSpan.offset, idSpan.length);
    const std::size_t slash = id.rfind('/');
    // nameStart is relative to the id; it is 0 for top-level entries, which is what makes
    // parentPath empty for them.
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view name = std::string_view(id).substr(nameStart);

    const std::string lowerPath = UnicodeText::lowercased(id);
    // An id with no upper-case letters reuses its own span as the lower-cased path.
    const TextSpan lowerPathSpan = lowerPath == id ? idSpan : append(lowerPath);
    const TextSpan lowerNameSpan = suffixOrAppend(lowerPathSpan, UnicodeText::lowercased(name));

    // A zero-length span placed right after the lower name; its offset still counts in
    // storedBytes.
    TextSpan extensionSpan{lowerNameSpan.offset + lowerNameSpan.length, 0};
    if (!isDirectory) {
        const std::size_t dot = name.rfind('.');
        // A leading dot (".profile") or a trailing dot ("a.") gives no extension; "archive.tar.gz"
        // gives "gz", again a suffix of the lower name.
        if (dot != std::string_view::npos && dot != 0 && dot + 1 < name.size()) {
            extensionSpan =
                suffixOrAppend(lowerNameSpan, UnicodeText::lowercased(name.substr(dot + 1)));
        }
    }

    std::uint8_t flags = 0;
    if (isDirectory) flags |= kDirectory;
    if (isEncrypted) flags |= kEncrypted;
    if (modifiedDate) flags |= kHasDate;
    TextSpan crcSpan;
    if (crc32) {
        flags |= kHasCrc;
        crcSpan = append(*crc32);
    }
    const std::string* pooledMethod = nullptr;
    TextSpan methodSpan;
    if (method) {
        flags |= kHasMethod;
        pooledMethod = MethodNamePool::intern(*method);
        // When intern returns null the method text is stored inline, and method() reads it from
        // the span instead.
        if (pooledMethod == nullptr) methodSpan = append(*method);
    }
    if (xadIndex) flags |= kHasXadIndex;
    TextSpan linkSpan;
    // Folders never carry link flags, whatever `link` says; kind() tests kDirectory first in any
    // case.
    if (!isDirectory && link.kind.isLink()) {
        flags |= link.kind == ArchiveEntryKind::symbolicLink ? kSymbolicLink : kHardLink;
        linkSpan = append(link.target);
    }

    const std::string extension(std::string_view(text).substr(extensionSpan.offset,
                                                              extensionSpan.length));
    // Header followed directly by the text bytes; no terminating NUL is written, because every
    // read goes through a span with a length.
    void* memory = ::operator new(sizeof(Record) + text.size());
    // Placement new on raw memory; release undoes it with an explicit destructor call and operator
    // delete, matching operator new.
    auto* record = new (memory) Record;
    std::copy(text.begin(), text.end(), reinterpret_cast<char*>(record + 1));
    record->rawLength = narrow(rawPath.size());
    record->id = idSpan;
    record->lowercasedPath = lowerPathSpan;
    record->lowercasedName = lowerNameSpan;
    record->fileExtension = extensionSpan;
    record->crc32 = crcSpan;
    record->inlineMethod = methodSpan;
    record->linkTarget = linkSpan;
    // Same condition as the id choice above, so hasDecodedName is true exactly when the id came
    // from the decoded path.
    if (decodedPath && *decodedPath != rawPath) record->extraFlags |= kDecoded;
    record->nameStart = narrow(nameStart);
    record->flags = flags;
    record->category = static_cast<std::uint8_t>(classify(isDirectory, extension).value());
    // Negative sizes are clamped to 0.
    record->uncompressedSize = std::max<std::int64_t>(uncompressedSize, 0);
    record->compressedSize = std::max<std::int64_t>(compressedSize, 0);
    // Without a date 0 is stored, but kHasDate stays clear, so modifiedDate returns nullopt rather
    // than the epoch.
    record->modifiedMicroseconds = modifiedDate ? modifiedDate->time_since_epoch().count() : 0;
    record->xadIndex = xadIndex.value_or(0);
    record->pooledMethod = pooledMethod;
    record_ = record;
}

ArchiveEntry::ArchiveEntry(const ArchiveEntry& other) noexcept : record_(other.record_) {
    // A relaxed increment is enough: `other` already holds a reference, so the record cannot be
    // freed meanwhile.
    if (record_ != nullptr) record_->references.fetch_add(1, std::memory_order_relaxed);
}

ArchiveEntry& ArchiveEntry::operator=(const ArchiveEntry& other) noexcept {
    // Incrementing before releasing the old record keeps self-assignment from freeing the shared
    // record.
    if (other.record_ != nullptr) {
        other.record_->references.fetch_add(1, std::memory_order_relaxed);
    }
    release(record_);
    record_ = other.record_;
    return *this;
}

ArchiveEntry& ArchiveEntry::operator=(ArchiveEntry&& other) noexcept {
    // Without this guard a self-move would release the record and then keep a dangling pointer.
    if (this != &other) {
        release(record_);
        record_ = other.record_;
        other.record_ = nullptr;
    }
    return *this;
}

ArchiveEntry::~ArchiveEntry() { release(record_); }

void ArchiveEntry::release(Record* record) noexcept {
    if (record == nullptr) return;
    // acq_rel makes every other handle's earlier use visible to the thread that drops the last
    // reference and destroys the record.
    if (record->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        record->~Record();
        ::operator delete(record);
    }
}

double ArchiveEntry::savedPercent() const {
    const std::int64_t size = uncompressedSize();
    const std::int64_t packed = compressedSize();
    // Example: size 1000, packed 250 gives 75.0; empty entries and entries that grew give 0.
    if (isDirectory() || size <= 0 || size < packed) return 0.0;
    return (1.0 - static_cast<double>(packed) / static_cast<double>(size)) * 100.0;
}

ArchiveEntry ArchiveEntry::resized(std::int64_t uncompressedSize) const {
    // Passing the decoded id back as decodedPath keeps the rebuilt entry's id and kDecoded flag.
    const std::optional<std::string_view> decoded =
        hasDecodedName() ? std::optional<std::string_view>(id()) : std::nullopt;
    // Makes a new, separate record, so its reference count starts at 1 and its index position hint
    // is unset.
    return ArchiveEntry(rawPath(), isDirectory(), uncompressedSize, compressedSize(),
                        modifiedDate(), isEncrypted(), crc32(), method(), xadIndex(),
                        {kind(), linkTarget().value_or(std::string_view())}, decoded);
}

std::string_view ArchiveEntry::sfSymbolName() const {
    if (isDirectory()) return "folder.fill";
    // Links are checked before the category, so a link named "x.png" shows "link".
    if (kind().isLink()) return "link";
    switch (category().value()) {
        case ArchiveFileCategory::folder: return "folder.fill";
        case ArchiveFileCategory::image: return "photo.fill";
        case ArchiveFileCategory::codeText: return "doc.text.fill";
        case ArchiveFileCategory::document:
            return fileExtension() == "pdf" ? "doc.richtext.fill" : "doc.fill";
        case ArchiveFileCategory::media: return "film.fill";
        case ArchiveFileCategory::archive: return "archivebox.fill";
        case ArchiveFileCategory::other: return "doc";
    }
    return "doc";
}

std::size_t ArchiveEntry::storedBytes() const {
    // The record stores no total text length, so it is recovered as the farthest end of any span.
    std::uint32_t end = record_->rawLength;
    for (const TextSpan span :
         {record_->id, record_->lowercasedPath, record_->lowercasedName, record_->fileExtension,
          record_->crc32, record_->inlineMethod, record_->linkTarget}) {
        end = std::max(end, span.offset + span.length);
    }
    return sizeof(Record) + end;
}

}  // namespace kelvane
