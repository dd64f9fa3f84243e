#pragma once
// The settings hold bytes; the dialog's boxes hold Unicode text. Paths on
// Linux are bytes in whatever encoding they were made with, so the boxes
// must give back exactly the bytes they were given.
#include <QString>
#include <string>

namespace halvorine {

// Valid UTF-8 becomes its characters; every other byte becomes a lone low
// surrogate (U+DC80 + the byte), as Python's "surrogateescape" does.
QString TextFromBytes(const std::string& bytes);
// The inverse: such surrogates become their bytes again, the rest UTF-8.
std::string BytesFromText(const QString& text);

}  // namespace halvorine
