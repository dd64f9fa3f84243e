#pragma once
// The item structure of a HEIF file, read on its own before the file is
// handed to the HEIF library: libheif 1.15 aborts the whole process (an
// assertion, or a null pointer where assertions are off) when a derived
// image ("iden", "grid", "iovl") names as its source an item that is no
// image, and allocates whatever canvas a damaged file names, things a file
// can say in a few bytes.
#include <cstdint>
#include <string>

namespace halvorine::pictures {

// False, with the reason, when the library must not be given the file:
// - an image derived from others ("dimg" reference) names an item that is
//   not declared as an image;
// - a picture the library would allocate has more than `max_pixels`: a
//   grid's or an overlay's canvas by its item data, a coded picture by its
//   own parameters (the sequence parameter set in an "hvcC" property). The
//   library allocates what they say, whatever size the file declares for the
//   image, before anything else can be checked;
// - the item information or references cannot be read.
// Every box length is checked against what encloses it.
bool HeifItemsAreSafeToDecode(const std::string& bytes, std::uint64_t max_pixels, std::string* why);

}  // namespace halvorine::pictures
