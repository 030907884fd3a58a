// What GBK is, as the system's converter maps it: the one definition that
// the console edge, the typed values and the loaded files share. On POSIX
// it is iconv's GBK, on Windows code page 936 without the user-defined
// areas that it maps to private use; the two then map the same bytes to
// the same characters, and both take the byte 0x80 as the euro sign.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gbk_text {

// Whether every byte of `gbk` belongs to a character that the converter
// maps: a byte below 0x80, a single byte the code page assigns, or a lead
// and a trail byte that make one assigned character.
bool maps_whole(std::string_view gbk);

// The GBK form of UTF-8 text, or nothing when the text is not well-formed
// UTF-8 or holds a character that GBK cannot hold.
std::optional<std::string> from_utf8(std::string_view utf8);

}  // namespace gbk_text
