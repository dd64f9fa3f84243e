#pragma once
// The XMP metadata packets a picture carries, whatever its format: JPEG
// (APP1, with extended XMP put together), PNG (the "XML:com.adobe.xmp" text
// chunk), WebP (the "XMP " chunk) and HEIC (an "application/rdf+xml" item).
// Each packet is bytes to parse, never trusted: at most kMaxXmpBytes in all.
#include <cstdint>
#include <string>
#include <vector>

namespace halvorine::pictures {

// The most XMP metadata read from one picture, all packets together.
inline constexpr std::uint64_t kMaxXmpBytes = 16ull << 20;

// `problem` says why a packet the file has was left out (empty otherwise).
std::vector<std::string> XmpPackets(const std::string& bytes, std::string* problem);

}  // namespace halvorine::pictures
