#pragma once
#include <string>
#include <vector>

#include "pictures/PictureRows.h"

namespace halvorine::pictures {

// Decodes a JPEG into `sink`, at the smallest DCT scale whose size still
// covers want_width x want_height upright (0: the full size). A file whose
// data ends early gives the rows that arrived and mid-grey below them
// (refused when it is progressive: nothing can be shown before its end).
// `eighths` (1 to 8), when given, forces the DCT scale (for measurements).
bool DecodeJpeg(const std::string& bytes, int want_width, int want_height, RowSink& sink, std::string* error,
                int eighths = 0);
// Decodes a Windows bitmap into `sink`.
bool DecodeBmp(const std::string& bytes, RowSink& sink, std::string* error);

// The EXIF orientation (1 to 8) of a JPEG, 1 when it has none.
int JpegOrientation(const std::string& bytes);
// True when the JPEG carries Adobe's marker (its CMYK inks are stored inverted).
bool HasAdobeMarker(const std::string& bytes);

// The JPEG's XMP packets: the standard one (APP1), and each extended one
// put together from its pieces (pieces that overlap count as filled: the
// packet is parsed, not trusted). `problem` says why one was left out.
std::vector<std::string> JpegXmpPackets(const std::string& bytes, std::string* problem);

}  // namespace halvorine::pictures
