// Makes the data files that come with the program: the default panoramas,
// the preview picture, the dialog's artwork, the icons and the music (as WAV;
// make_data.sh encodes it). Usage: make_data OUTPUT_FOLDER
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <fstream>
#include <string>

#include "Artwork.h"
#include "Cylinder.h"
#include "Music.h"
#include "Panorama.h"

namespace {
bool Save(const QImage& image, const std::string& path, int quality = 90) {
  if (!image.save(QString::fromStdString(path), nullptr, quality)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("wrote %s\n", path.c_str());
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);  // fonts for the banner
  const std::string out = argv[1];
  const int quarter = 1024;
  bool ok = true;
  QImage first;
  for (const char* set : {"Ardune", "Belwick", "Corrath", "Delmory"}) {
    QImage panorama = RenderPanorama(set, 4 * quarter, quarter);
    if (first.isNull()) first = panorama;
    for (int k = 0; k < 4; ++k)
      ok &= Save(panorama.copy(k * quarter, 0, quarter, quarter),
                 out + "/Tavrin " + set + std::to_string(k + 1) + ".jpg");
  }
  QImage small = first.scaled(1024, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  ok &= Save(RenderPreview(small, 152, 110), out + "/Preview.jpg");
  ok &= Save(RenderBanner(small, 474, 126), out + "/Banner.jpg");
  ok &= Save(RenderPicture(small, 217, 150), out + "/Picture.jpg");
  ok &= Save(RenderIcon(small, 16), out + "/icon16.png");
  ok &= Save(RenderIcon(small, 48), out + "/icon48.png");
  ok &= WriteMusicWav(out + "/Drennow.wav", 36.0);
  std::ofstream(out + "/Cylinder.x") << CylinderX(32);
  std::printf("wrote %s/Cylinder.x\n", out.c_str());
  return ok ? 0 : 1;
}
