// HEIC/HEIF through libheif (HEVC-coded still pictures, the primary image):
// turned upright by the file's own rotation and mirroring, decoded whole
// within the memory budget, alpha laid over white.
#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pictures/HeifItems.h"
#include "pictures/XmpPackets.h"
#include "pictures/PictureDecoders.h"

namespace halvorine::pictures {
namespace {

struct Release {
  void operator()(heif_context* c) const { heif_context_free(c); }
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
  void operator()(heif_image* i) const { heif_image_release(i); }
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
template <typename T>
using Owned = std::unique_ptr<T, Release>;

bool Fail(std::string* error, const std::string& why) {
  *error = "bad HEIC file: " + why;
  return false;
}

// The file's primary image, through a context that reads `bytes` in place
// (they must outlive it). False, with the library's reason, otherwise.
struct PrimaryImage {
  Owned<heif_context> context;
  Owned<heif_image_handle> handle;
};
bool OpenPrimaryImage(const std::string& bytes, PrimaryImage* image, std::string* why) {
  image->context.reset(heif_context_alloc());
  if (!image->context) {
    *why = "no decoder";
    return false;
  }
  heif_error e = heif_context_read_from_memory_without_copy(image->context.get(), bytes.data(), bytes.size(), nullptr);
  if (e.code == heif_error_Ok) {
    heif_image_handle* raw_handle = nullptr;
    e = heif_context_get_primary_image_handle(image->context.get(), &raw_handle);
    image->handle.reset(raw_handle);
  }
  if (e.code != heif_error_Ok) *why = e.message;
  return e.code == heif_error_Ok;
}

}  // namespace

bool LooksLikeHeif(const std::string& b) {
  if (b.size() < 12 || b.compare(4, 4, "ftyp") != 0) return false;
  const std::string brand = b.substr(8, 4);
  for (const char* known : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
    if (brand == known) return true;
  return false;
}

bool DecodeHeif(const std::string& bytes, RowSink& sink, std::string* error) {
  if (!LooksLikeHeif(bytes)) return Fail(error, "no signature");
  PrimaryImage primary;
  std::string why;
  if (!OpenPrimaryImage(bytes, &primary, &why)) return Fail(error, why);
  heif_image_handle* handle = primary.handle.get();
  const std::uint64_t width = static_cast<std::uint64_t>(std::max(0, heif_image_handle_get_width(handle)));
  const std::uint64_t height = static_cast<std::uint64_t>(std::max(0, heif_image_handle_get_height(handle)));
  if (width == 0 || height == 0) return Fail(error, "no pixels");
  if (width * height > kMaxBitmapPixels || width * height * 4 > kPictureMemoryBudget) return Fail(error, "too many pixels");
  if (!HeifItemsAreSafeToDecode(bytes, kMaxBitmapPixels, &why)) return Fail(error, why);
  Owned<heif_decoding_options> options(heif_decoding_options_alloc());
  heif_image* raw_image = nullptr;
  heif_error e = heif_decode_image(handle, &raw_image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
  Owned<heif_image> image(raw_image);
  if (e.code != heif_error_Ok) return Fail(error, e.message);
  // The decoded size: after the file's rotation.
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!plane || w <= 0 || h <= 0 || stride < w * 4) return Fail(error, "no pixels decoded");
  // The decoded size comes from the coded stream, not from the size the file
  // declares and that was checked above: a damaged file can declare 32 x 24
  // and code a picture of 170 megapixels.
  const std::uint64_t decoded = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
  if (decoded > kMaxBitmapPixels || decoded * 4 > kPictureMemoryBudget)
    return Fail(error, "too many pixels: " + std::to_string(w) + " x " + std::to_string(h) + " decoded where " +
                           std::to_string(width) + " x " + std::to_string(height) + " were declared");
  std::string sink_error;
  if (!sink.Begin(w, h, 1, &sink_error)) {
    *error = sink_error;
    return false;
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 4);
  for (int y = 0; y < h; ++y) {
    std::copy_n(plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), row.size(), row.begin());
    for (std::size_t x = 0; x < row.size(); x += 4) OverWhite(&row[x]);
    sink.Row(row.data());
  }
  return true;
}

std::vector<std::string> HeifXmpPackets(const std::string& bytes, std::string* problem) {
  std::vector<std::string> packets;
  if (!LooksLikeHeif(bytes)) return packets;
  PrimaryImage primary;
  std::string why;
  if (!OpenPrimaryImage(bytes, &primary, &why)) return packets;
  heif_image_handle* handle = primary.handle.get();
  const int count = heif_image_handle_get_number_of_metadata_blocks(handle, "mime");
  if (count <= 0 || count > 64) return packets;
  std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
  const int listed = heif_image_handle_get_list_of_metadata_block_IDs(handle, "mime", ids.data(), count);
  std::uint64_t total = 0;
  for (int i = 0; i < listed && i < count; ++i) {
    const heif_item_id id = ids[static_cast<std::size_t>(i)];
    const char* type = heif_image_handle_get_metadata_content_type(handle, id);
    if (!type || std::string(type) != "application/rdf+xml") continue;
    const std::uint64_t size = heif_image_handle_get_metadata_size(handle, id);
    if (size > kMaxXmpBytes - total) {
      *problem = "the XMP metadata is too large";
      continue;
    }
    total += size;
    std::string packet(static_cast<std::size_t>(size), '\0');
    if (heif_image_handle_get_metadata(handle, id, packet.data()).code == heif_error_Ok)
      packets.push_back(std::move(packet));
  }
  return packets;
}

}  // namespace halvorine::pictures
