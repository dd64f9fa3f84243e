#pragma once
#include <QImage>

// The preview picture: a panorama wrapped around a ring seen from slightly above, on white.
QImage RenderPreview(const QImage& panorama, int width, int height);
// The settings dialog's banner, with the product's name.
QImage RenderBanner(const QImage& panorama, int width, int height);
// The settings dialog's picture: a window onto a panorama.
QImage RenderPicture(const QImage& panorama, int width, int height);
// The window icon: a small ring of sky and land.
QImage RenderIcon(const QImage& panorama, int size);
