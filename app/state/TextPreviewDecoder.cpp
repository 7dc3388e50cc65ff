/*
 * Produces preview text from a file's first bytes. readPreview reads one byte past the limit so
 * decode can tell the file holds more. decode cuts to the limit and drops any half-cut UTF-8
 * character, then tries strict UTF-8 and falls back to Latin-1. It appends the truncation note
 * when the file was cut.
 */
#include "state/TextPreviewDecoder.hpp"

#include <QFile>
#include <QStringDecoder>
#include <filesystem>
#include <system_error>

namespace kelvane::app {
namespace {

// How many bytes at the end of `bytes` start a UTF-8 sequence that the cut left unfinished.
qsizetype unfinishedSequenceLength(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    // A UTF-8 character is at most four bytes, so an unfinished one leaves at most three bytes at
    // the end.
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0U) == 0x80U) continue;  // a continuation byte: look further back
        qsizetype needed = 1;
        if ((byte & 0xE0U) == 0xC0U)
            needed = 2;
        else if ((byte & 0xF0U) == 0xE0U)
            needed = 3;
        else if ((byte & 0xF8U) == 0xF0U)
            needed = 4;
        // Example: the bytes end in E2 82, part of a three-byte character. 82 is a continuation
        // byte, and E2 needs three bytes with only two present, so two bytes are chopped. With E2
        // 82 AC complete, three is not more than three, so nothing is chopped.
        return needed > back ? back : 0;
    }
    // Three continuation bytes with no lead byte among them, or an empty array, chop nothing.
    return 0;
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    // hasError reports any invalid sequence in this one call, and that rejects UTF-8 as a whole.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

QString TextPreviewDecoder::decode(QByteArray bytes, std::int64_t limit) {
    // A size over the limit means the extra byte was read, so the file holds more than the
    // preview.
    const bool truncated = bytes.size() > limit;
    if (truncated) bytes.truncate(static_cast<qsizetype>(limit));
    QString text;
    // A cut through a multi-byte character must not send a UTF-8 file to Latin-1.
    QByteArray whole = bytes;
    if (truncated) whole.chop(unfinishedSequenceLength(whole));
    if (std::optional<QString> utf8 = strictUtf8(whole)) {
        text = std::move(*utf8);
    } else {
        // The Latin-1 fallback uses the cut bytes without the chop, since every byte maps to a
        // character in Latin-1.
        text = QString::fromLatin1(bytes);
    }
    if (truncated) {
        text += QString::fromUtf8(kTruncationNote);
    }
    return text;
}

QString TextPreviewDecoder::readPreview(const QString& path, std::int64_t limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::filesystem::filesystem_error(file.errorString().toStdString(),
                                                path.toStdString(),
                                                std::make_error_code(std::errc::io_error));
    }
    // The one byte over the limit only shows that more follows; decode cuts it off again.
    QByteArray bytes = file.read(limit + 1);
    // An empty read without an error is an empty file, and it decodes to empty text.
    if (bytes.isNull() && file.error() != QFileDevice::NoError) {
        throw std::filesystem::filesystem_error(file.errorString().toStdString(),
                                                path.toStdString(),
                                                std::make_error_code(std::errc::io_error));
    }
    return decode(std::move(bytes), limit);
}

}  // namespace kelvane::app
