#pragma once
// D3DX's loaders, written once for every graphics layer: a mesh from a .x
// file, a texture from a picture file (at its own size, or at a size through
// the texture cache), and the blank texture of a size. Like D3DX, they
// answer with a status, never an exception: a picture or mesh too large for
// the memory left is E_OUTOFMEMORY.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Direct3D8.h"
#include "platform/graphics/TextureCache.h"
#include "xfile/XFile.h"

namespace halvorine::d3d {

// What the loaders need of the device they load for, besides making
// textures and copying rows into them (TextureBackend).
class LoaderDevice : public TextureBackend {
 public:
  // The mesh on this device (it keeps the device alive, as a Direct3D mesh
  // holds a reference to it); nullptr when there is no memory for it.
  virtual std::shared_ptr<ID3DXMesh> MakeMesh(const xfile::XMeshData& data) = 0;
  // The dark texture that stands for a missing picture of that size, shared
  // by every quarter of the size; nullptr when there is no memory for it.
  virtual std::shared_ptr<IDirect3DTexture8> MakeBlank(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t mip_levels) = 0;
  // The textures prepared ahead of need for this device.
  virtual TextureCache& Cache() = 0;
};

class D3DXLoaders final : public D3DX8 {
 public:
  HRESULT LoadMeshFromX(const std::string& path, std::uint32_t options, IDirect3DDevice8* device, Mesh* mesh,
                        std::uint32_t* material_count) override;
  HRESULT CreateTextureFromFileEx(IDirect3DDevice8* device, const std::string& path, std::uint32_t width,
                                  std::uint32_t height, std::uint32_t mip_levels, std::uint32_t usage,
                                  std::uint32_t format, std::uint32_t pool, std::uint32_t filter,
                                  std::uint32_t mip_filter, std::uint32_t color_key, Texture* texture) override;
  HRESULT CreateTexture(IDirect3DDevice8* device, std::uint32_t width, std::uint32_t height, std::uint32_t mip_levels,
                        std::uint32_t usage, std::uint32_t format, std::uint32_t pool, Texture* texture) override;
};

}  // namespace halvorine::d3d
