#pragma once
#include <QImage>
#include <string>

// Renders the named default panorama as one seamless 360-degree picture of
// width x height pixels; x = 0 and x = width meet.
QImage RenderPanorama(const std::string& set_name, int width, int height);
