#pragma once
// The viewer window's state record: one for the run, created zeroed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Direct3D8.h"

namespace halvorine {

inline constexpr int kPanoramaCount = 10;
inline constexpr int kPicturesPerPanorama = 4;

struct MousePosition {
  float X = 0, Y = 0;
};

struct ViewerState {
  std::int32_t TextureWidth = 0, TextureHeight = 0;
  std::shared_ptr<d3d::DirectX8> DirectX;
  std::shared_ptr<d3d::IDirect3D8> Direct3D;
  std::shared_ptr<d3d::D3DX8> D3DX;
  d3d::Device Device;
  bool Running = false;
  d3d::D3DXMATRIX ProjectionMatrix, ViewMatrix, WorldMatrix;
  std::int32_t MaterialCount = 0;
  std::vector<d3d::D3DMATERIAL8> Materials;
  std::vector<d3d::Texture> Textures;
  d3d::Mesh Mesh;
  bool Paused = false;
  float RotationAngle = 0;  // degrees
  float RotationSpeed = 0;  // degrees per frame
  // Panorama p, picture t: the setting ImageFile(4p + t).
  std::array<std::array<std::string, kPicturesPerPanorama>, kPanoramaCount> PanoramaImageTable;
  std::int32_t PanoramaIndex = 0;
  MousePosition MouseOrigin;
};

}  // namespace halvorine
