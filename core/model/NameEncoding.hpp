// A legacy character set in which an archive stores the names of its entries. ZIP and
// CAB archives made on older Windows systems, and tar archives made in other locales,
// store names in the code page of the machine that made them, without saying which.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/RawValueEnum.hpp"

namespace kelvane {

enum class NameEncodingCase : std::uint8_t {
    cp437, cp850, cp852, cp866, windows1250, windows1251, windows1252, koi8R,
    shiftJIS, gbk, big5, eucKR
};

class NameEncoding final
    : public RawValueEnum<NameEncoding, NameEncodingCase, std::string_view, 12> {
public:
    using enum NameEncodingCase;
    using RawValueEnum::RawValueEnum;

    // The names the command line takes ("--name-encoding cp866"), in this order.
    static constexpr std::array<std::pair<NameEncodingCase, std::string_view>, 12> kRawValues{{
        {cp437, "cp437"},
        {cp850, "cp850"},
        {cp852, "cp852"},
        {cp866, "cp866"},
        {windows1250, "windows-1250"},
        {windows1251, "windows-1251"},
        {windows1252, "windows-1252"},
        {koi8R, "koi8-r"},
        {shiftJIS, "shift_jis"},
        {gbk, "gbk"},
        {big5, "big5"},
        {eucKR, "euc-kr"},
    }};

    // The character set's own name, the same in every language ("CP866", "Shift-JIS").
    [[nodiscard]] constexpr std::string_view displayName() const {
        switch (value()) {
            case cp437: return "CP437";
            case cp850: return "CP850";
            case cp852: return "CP852";
            case cp866: return "CP866";
            case windows1250: return "Windows-1250";
            case windows1251: return "Windows-1251";
            case windows1252: return "Windows-1252";
            case koi8R: return "KOI8-R";
            case shiftJIS: return "Shift-JIS";
            case gbk: return "GBK";
            case big5: return "Big5";
            case eucKR: return "EUC-KR";
        }
        return "CP437";
    }

    // The converter name ICU knows it by; the Windows variants of the East Asian sets,
    // which is what Windows wrote.
    [[nodiscard]] constexpr std::string_view converterName() const {
        switch (value()) {
            case cp437: return "ibm-437";
            case cp850: return "ibm-850";
            case cp852: return "ibm-852";
            case cp866: return "ibm-866";
            case windows1250: return "windows-1250";
            case windows1251: return "windows-1251";
            case windows1252: return "windows-1252";
            case koi8R: return "KOI8-R";
            case shiftJIS: return "windows-932";
            case gbk: return "windows-936";
            case big5: return "windows-950";
            case eucKR: return "windows-949";
        }
        return "ibm-437";
    }

    // The name the unarchiver takes for it ("-e").
    [[nodiscard]] constexpr std::string_view ianaName() const {
        switch (value()) {
            case cp437: return "IBM437";
            case cp850: return "IBM850";
            case cp852: return "IBM852";
            case cp866: return "IBM866";
            case windows1250: return "windows-1250";
            case windows1251: return "windows-1251";
            case windows1252: return "windows-1252";
            case koi8R: return "KOI8-R";
            case shiftJIS: return "Shift_JIS";
            case gbk: return "GBK";
            case big5: return "Big5";
            case eucKR: return "EUC-KR";
        }
        return "IBM437";
    }
};

}  // namespace kelvane
