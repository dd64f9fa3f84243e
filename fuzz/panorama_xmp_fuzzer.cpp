// A photo's panorama properties (any bytes): the XMP packets found in it as
// a picture file, and the bytes read as a packet themselves. Properties that
// come back keep their promises: sizes above zero, the crop inside the full
// panorama, headings from 0 to 360, and a quarter side the cut can make.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pictures/PanoramaQuarters.h"
#include "pictures/PanoramaXmp.h"
#include "pictures/XmpPackets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halvorine::pictures;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string problem;
  std::vector<std::string> packets = XmpPackets(bytes, &problem);
  std::uint64_t total = 0;
  for (const std::string& packet : packets) total += packet.size();
  if (total > kMaxXmpBytes) std::abort();
  packets.push_back(bytes);
  std::string why;
  const std::optional<PanoramaXmp> p = ReadPanoramaXmp(packets, &why);
  if (!p) return 0;
  if (p->full_width <= 0 || p->full_height <= 0 || p->cropped_width <= 0 || p->cropped_height <= 0) std::abort();
  if (p->cropped_left < 0 || p->cropped_top < 0 || p->cropped_left + p->cropped_width > p->full_width ||
      p->cropped_top + p->cropped_height > p->full_height)
    std::abort();
  for (const auto& heading : {p->initial_view_heading, p->pose_heading})
    if (heading && !(*heading >= 0 && *heading < 360)) std::abort();
  const int side = PlacedQuarterSide(64, *p);
  if (side < 1 || side > kLargestQuarter) std::abort();
  return 0;
}
