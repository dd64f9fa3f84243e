#pragma once
// The other forms of a .x file, made from its text form as a modelling
// program would save them: binary (32- or 64-bit floats) and compressed
// (MSZIP blocks). For tests; an independent reader (assimp) checks them.
#include <string>

namespace halvorine::test {

// The binary form of a text .x file: names, strings and braces as their
// tokens, runs of whole numbers as integer lists and other numbers as
// float lists.
std::string BinaryX(const std::string& text_file, int float_bits);

// The compressed form ("tzip" or "bzip") of a text or binary .x file, in
// blocks of at most `block` bytes, each deflated with the 32 KB before it
// as its dictionary.
std::string CompressedX(const std::string& x_file, std::size_t block = 32768);

}  // namespace halvorine::test
