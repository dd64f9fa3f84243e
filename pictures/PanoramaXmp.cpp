#include "pictures/PanoramaXmp.h"

#include <expat.h>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>

namespace halvorine::pictures {
namespace {

// Expat joins a name's namespace and local part with this.
constexpr char kSeparator = '|';
// No property of these is longer; longer text is no value of ours.
constexpr std::size_t kLongestValue = 64;

struct Collector {
  XML_Parser parser = nullptr;
  std::map<std::string, std::string>* properties = nullptr;  // local name -> text, first one kept
  std::string element;  // a GPano element whose text is being read
  std::string text;
  bool too_long = false;
  bool doctype = false;
};

// "http://ns.google.com/photos/1.0/panorama/|FullPanoWidthPixels" -> "FullPanoWidthPixels"
std::optional<std::string> PanoramaName(const XML_Char* name) {
  const std::string n(name);
  const std::string prefix = std::string(kPanoramaXmpNamespace) + kSeparator;
  if (n.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return n.substr(prefix.size());
}

void Keep(Collector& c, const std::string& name, const std::string& value) {
  if (value.size() > kLongestValue) {
    c.too_long = true;
    return;
  }
  c.properties->emplace(name, value);
}

void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& c = *static_cast<Collector*>(data);
  for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)  // rdf:Description GPano:Name="value"
    if (auto property = PanoramaName(attributes[i])) Keep(c, *property, attributes[i + 1]);
  if (auto property = PanoramaName(name)) {  // <GPano:Name>value</GPano:Name>
    c.element = *property;
    c.text.clear();
  } else {
    c.element.clear();
  }
}

void XMLCALL End(void* data, const XML_Char* name) {
  auto& c = *static_cast<Collector*>(data);
  if (!c.element.empty() && PanoramaName(name) == c.element) Keep(c, c.element, c.text);
  c.element.clear();
}

void XMLCALL Text(void* data, const XML_Char* s, int length) {
  auto& c = *static_cast<Collector*>(data);
  if (c.element.empty() || length <= 0) return;
  if (c.text.size() + static_cast<std::size_t>(length) > kLongestValue + 1) {
    c.text.resize(kLongestValue + 1);  // marked too long when kept
    return;
  }
  c.text.append(s, static_cast<std::size_t>(length));
}

// XMP is RDF in plain XML: a document type (and the entities it could
// declare) is no part of it.
void XMLCALL Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto& c = *static_cast<Collector*>(data);
  c.doctype = true;
  XML_StopParser(c.parser, XML_FALSE);
}

bool Parse(const std::string& packet, std::map<std::string, std::string>* properties, std::string* problem) {
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreateNS(nullptr, kSeparator),
                                                                 XML_ParserFree);
  if (!parser) {
    *problem = "no XML parser";
    return false;
  }
  Collector c;
  c.parser = parser.get();
  c.properties = properties;
  XML_SetUserData(parser.get(), &c);
  XML_SetElementHandler(parser.get(), Start, End);
  XML_SetCharacterDataHandler(parser.get(), Text);
  XML_SetStartDoctypeDeclHandler(parser.get(), Doctype);
  // Packets are padded; some writers end them with zero bytes.
  std::string::size_type end = packet.find_last_not_of(std::string("\0 \t\r\n", 5));
  const std::string_view text(packet.data(), end == std::string::npos ? 0 : end + 1);
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
    *problem = "the XMP metadata is too large";
    return false;
  }
  const bool parsed = XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  if (c.doctype) {
    *problem = "the XMP metadata declares a document type";
    return false;
  }
  if (!parsed) {
    *problem = std::string("the XMP metadata is not well-formed XML (") + XML_ErrorString(XML_GetErrorCode(parser.get())) +
               ")";
    return false;
  }
  if (c.too_long) {
    *problem = "a panorama property of the XMP metadata is too long";
    return false;
  }
  return true;
}

// A whole number of pixels, at most a billion.
std::optional<std::int64_t> Pixels(const std::string& text) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > 1'000'000'000) return std::nullopt;
  return v;
}

// Degrees, brought into 0 to 360.
std::optional<double> Heading(const std::string& text) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || std::fabs(v) > 1e6)
    return std::nullopt;
  v = std::fmod(v, 360.0);
  return v < 0 ? v + 360.0 : v;
}

}  // namespace

std::optional<PanoramaXmp> ReadPanoramaXmp(const std::vector<std::string>& packets, std::string* problem) {
  problem->clear();
  std::map<std::string, std::string> properties;
  for (const std::string& packet : packets) {
    // A damaged packet counts for nothing (what was read of it before the
    // damage neither); beside it a good one's properties count.
    std::map<std::string, std::string> own;
    std::string why;
    if (!Parse(packet, &own, &why)) {
      if (problem->empty()) *problem = why;
      continue;
    }
    properties.merge(own);  // the first packet's value of a property stays
  }
  const char* sizes[] = {"FullPanoWidthPixels", "FullPanoHeightPixels", "CroppedAreaImageWidthPixels",
                         "CroppedAreaImageHeightPixels"};
  bool any = false;
  for (const char* name : sizes) any = any || properties.count(name) > 0;
  if (!any) return std::nullopt;  // (a damaged packet's reason stays)
  // Found in good packets: a damaged one beside them is no reason to leave them out.
  problem->clear();
  auto fail = [&](const std::string& why) -> std::optional<PanoramaXmp> {
    *problem = why;
    return std::nullopt;
  };

  PanoramaXmp p;
  if (auto type = properties.find("ProjectionType"); type != properties.end()) {
    if (type->second == "cylindrical") {
      p.projection = PanoramaXmp::Projection::kCylindrical;
    } else if (type->second != "equirectangular") {
      return fail("the panorama's projection \"" + type->second + "\" is not one that is read");
    }
  }
  std::int64_t* targets[] = {&p.full_width, &p.full_height, &p.cropped_width, &p.cropped_height};
  for (int i = 0; i < 4; ++i) {
    auto found = properties.find(sizes[i]);
    if (found == properties.end()) return fail(std::string("the panorama property ") + sizes[i] + " is missing");
    auto v = Pixels(found->second);
    if (!v || *v == 0) return fail(std::string("the panorama property ") + sizes[i] + " is no size: \"" + found->second + "\"");
    *targets[i] = *v;
  }
  for (auto [name, target] : {std::pair{"CroppedAreaLeftPixels", &p.cropped_left}, {"CroppedAreaTopPixels", &p.cropped_top}}) {
    auto found = properties.find(name);
    if (found == properties.end()) continue;  // 0
    auto v = Pixels(found->second);
    if (!v) return fail(std::string("the panorama property ") + name + " is no position: \"" + found->second + "\"");
    *target = *v;
  }
  if (p.cropped_width > p.full_width - p.cropped_left || p.cropped_height > p.full_height - p.cropped_top)
    return fail("the photo's crop (" + std::to_string(p.cropped_width) + " x " + std::to_string(p.cropped_height) + " at " +
                std::to_string(p.cropped_left) + ", " + std::to_string(p.cropped_top) + ") lies outside the full panorama (" +
                std::to_string(p.full_width) + " x " + std::to_string(p.full_height) + ")");
  for (auto [name, target] : {std::pair{"InitialViewHeadingDegrees", &p.initial_view_heading},
                              {"PoseHeadingDegrees", &p.pose_heading}}) {
    auto found = properties.find(name);
    if (found == properties.end()) continue;
    auto v = Heading(found->second);
    if (!v) return fail(std::string("the panorama property ") + name + " is no angle: \"" + found->second + "\"");
    *target = *v;
  }
  return p;
}

}  // namespace halvorine::pictures
