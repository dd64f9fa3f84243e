#include "pictures/JpegEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace halvorine::pictures {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// What libjpeg keeps between setjmp and longjmp lives here, outside the
// function's own frame.
struct Encoding {
  jpeg_compress_struct info{};
  ErrorManager errors{};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  std::vector<unsigned char> row;
  ~Encoding() {
    jpeg_destroy_compress(&info);
    std::free(out);
  }
};

}  // namespace

bool EncodeJpeg(const Image& picture, int quality, std::string* bytes, std::string* error) {
  if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() < static_cast<std::size_t>(picture.width) *
                                                                           static_cast<std::size_t>(picture.height) * 4) {
    *error = "no picture to save";
    return false;
  }
  Encoding e;
  e.info.err = jpeg_std_error(&e.errors.pub);
  e.errors.pub.error_exit = OnError;
  if (setjmp(e.errors.jump)) {
    *error = e.errors.message;
    return false;
  }
  jpeg_create_compress(&e.info);
  jpeg_mem_dest(&e.info, &e.out, &e.size);
  e.info.image_width = static_cast<JDIMENSION>(picture.width);
  e.info.image_height = static_cast<JDIMENSION>(picture.height);
  e.info.input_components = 3;
  e.info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&e.info);
  jpeg_set_quality(&e.info, quality, TRUE);
  jpeg_start_compress(&e.info, TRUE);
  e.row.resize(static_cast<std::size_t>(picture.width) * 3);
  while (e.info.next_scanline < e.info.image_height) {
    const std::uint8_t* from = picture.rgba.data() + static_cast<std::size_t>(e.info.next_scanline) * picture.width * 4;
    for (int x = 0; x < picture.width; ++x) {
      e.row[static_cast<std::size_t>(x) * 3] = from[x * 4];
      e.row[static_cast<std::size_t>(x) * 3 + 1] = from[x * 4 + 1];
      e.row[static_cast<std::size_t>(x) * 3 + 2] = from[x * 4 + 2];
    }
    JSAMPROW rows[1] = {e.row.data()};
    jpeg_write_scanlines(&e.info, rows, 1);
  }
  jpeg_finish_compress(&e.info);
  bytes->assign(reinterpret_cast<const char*>(e.out), e.size);
  return true;
}

}  // namespace halvorine::pictures
