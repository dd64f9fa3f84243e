#pragma once
// The picture formats beside JPEG and BMP, each recognised by its content:
// PNG, WebP, HEIC, Netpbm (PGM and PPM) and Truevision TGA. Each checks every
// size and offset before it allocates, and refuses a damaged file.
#include <string>
#include <vector>

#include "pictures/PictureRows.h"

namespace halvorine::pictures {

bool LooksLikePnm(const std::string& bytes);
bool DecodePnm(const std::string& bytes, RowSink& sink, std::string* error);

// TGA has no signature: a header whose fields all make sense.
bool LooksLikeTga(const std::string& bytes);
bool DecodeTga(const std::string& bytes, RowSink& sink, std::string* error);

bool LooksLikePng(const std::string& bytes);
bool DecodePng(const std::string& bytes, RowSink& sink, std::string* error);

bool LooksLikeWebp(const std::string& bytes);
bool DecodeWebp(const std::string& bytes, RowSink& sink, std::string* error);

// HEIC/HEIF: an ISO base media file of a HEIF brand.
bool LooksLikeHeif(const std::string& bytes);
bool DecodeHeif(const std::string& bytes, RowSink& sink, std::string* error);
// The XMP packets of the primary image.
std::vector<std::string> HeifXmpPackets(const std::string& bytes, std::string* problem);

// What lies behind a pixel that is not fully opaque: white, the colour the
// frame is cleared to.
inline void OverWhite(std::uint8_t* rgba) {
  const unsigned alpha = rgba[3];
  for (int c = 0; c < 3; ++c) rgba[c] = static_cast<std::uint8_t>((rgba[c] * alpha + 255 * (255 - alpha) + 127) / 255);
  rgba[3] = 255;
}

}  // namespace halvorine::pictures
