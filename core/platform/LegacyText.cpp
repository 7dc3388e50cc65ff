/*
 * Wraps ICU's converters and charset detector. Both decoding calls go through convert. convert
 * opens the named source converter and a UTF-8 one and converts in a single pass. decodesCleanly
 * differs only in making the source converter stop at the first sequence it cannot decode. ICU
 * handles are held in unique_ptrs with closers, so every return path releases them.
 */
#include "platform/LegacyText.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <memory>

namespace kelvane::LegacyText {
namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

struct DetectorCloser {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

Converter open(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string terminated(name);
    Converter converter(ucnv_open(terminated.c_str(), &status));
    // A name ICU does not know sets a failure status; the converter is then reported as empty and
    // convert gives none.
    if (U_FAILURE(status)) return nullptr;
    return converter;
}

std::optional<std::string> convert(std::string_view bytes, std::string_view converterName,
                                   bool stopAtError) {
    Converter from = open(converterName);
    Converter to = open("UTF-8");
    if (!from || !to) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (stopAtError) {
        // With ICU's default callback, bad input becomes U+FFFD and the conversion succeeds, which
        // decoded relies on; the stop callback turns the same input into a failure.
        ucnv_setToUCallBack(from.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
        if (U_FAILURE(status)) return std::nullopt;
    }
    // Sized at four bytes per input byte plus 16 and trimmed afterwards to what was written;
    // should the text need more, ICU reports a buffer overflow and the result is none.
    std::string out(bytes.size() * 4 + 16, '\0');
    char* target = out.data();
    const char* source = bytes.data();
    ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source,
                   bytes.data() + bytes.size(), nullptr, nullptr, nullptr, nullptr, true, true,
                   &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
}

}  // namespace

std::optional<std::string> decoded(std::string_view bytes, std::string_view converterName) {
    return convert(bytes, converterName, false);
}

bool decodesCleanly(std::string_view bytes, std::string_view converterName) {
    return convert(bytes, converterName, true).has_value();
}

std::vector<Guess> detect(std::string_view bytes) {
    std::vector<Guess> guesses;
    if (bytes.empty()) return guesses;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status)) return guesses;
    ucsdet_setText(detector.get(), bytes.data(), static_cast<std::int32_t>(bytes.size()), &status);
    std::int32_t count = 0;
    // The matches come best first; the array belongs to the detector and is read before the
    // detector closes.
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status) || matches == nullptr) return guesses;
    for (std::int32_t i = 0; i < count; ++i) {
        UErrorCode matchStatus = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &matchStatus);
        const std::int32_t confidence = ucsdet_getConfidence(matches[i], &matchStatus);
        // A match whose name or confidence cannot be read is skipped, and detection carries on
        // with the rest.
        if (U_FAILURE(matchStatus) || name == nullptr) continue;
        guesses.push_back({name, confidence});
    }
    return guesses;
}

}  // namespace kelvane::LegacyText
