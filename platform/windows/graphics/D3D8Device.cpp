#include "platform/windows/graphics/D3D8Device.h"

#include <algorithm>
#include <cstring>

#include "platform/windows/graphics/D3D8Preparation.h"

namespace halvorine::platform::d3d8 {
namespace {

static_assert(sizeof(d3d::D3DMATRIX) == sizeof(::D3DMATRIX));
static_assert(sizeof(d3d::XVertex) == 32, "the vertex layout of D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1");

::D3DCOLORVALUE Native(const d3d::D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }

// Time left in a frame for copying prepared pictures into textures.
constexpr double kUploadMilliseconds = 6.0;

}  // namespace

bool D3D8Texture::CopyRows(const d3d::Image& picture, std::uint32_t first, std::uint32_t last) {
  if (last <= first) return true;
  RECT band{0, static_cast<LONG>(first), static_cast<LONG>(picture.width), static_cast<LONG>(last)};
  D3DLOCKED_RECT locked{};
  if (FAILED(native_->LockRect(0, &locked, &band, 0))) return false;
  const auto width = static_cast<std::size_t>(picture.width);
  for (std::uint32_t y = first; y < last; ++y) {
    const std::uint8_t* from = picture.rgba.data() + static_cast<std::size_t>(y) * width * 4;
    auto* to = static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(y - first) * locked.Pitch;
    for (std::size_t x = 0; x < width; ++x, from += 4, to += 4) {  // RGBA to X8R8G8B8 (B, G, R, X in memory)
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = 255;
    }
  }
  native_->UnlockRect(0);
  return true;
}

D3D8Device::D3D8Device(ComRef<::IDirect3DDevice8> native)
    : native_(std::move(native)), uploads_(std::make_unique<TextureUploads>(this)) {
  ::D3DDISPLAYMODE mode{};
  if (SUCCEEDED(native_->GetDisplayMode(&mode))) refresh_hz_ = mode.RefreshRate;
}

D3D8Device::~D3D8Device() = default;

d3d::HRESULT D3D8Device::SetVertexShader(std::uint32_t fvf) { return native_->SetVertexShader(fvf); }

d3d::HRESULT D3D8Device::SetRenderState(std::uint32_t state, std::uint32_t value) {
  return native_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
}

d3d::HRESULT D3D8Device::SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) {
  return native_->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), value);
}

d3d::HRESULT D3D8Device::SetTransform(std::uint32_t type, const d3d::D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  ::D3DMATRIX native;
  std::memcpy(&native, matrix->m, sizeof native);
  return native_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(type), &native);
}

d3d::HRESULT D3D8Device::Clear(std::uint32_t count, const void* rects, std::uint32_t flags, std::uint32_t color,
                               float z, std::uint32_t stencil) {
  return native_->Clear(count, static_cast<const D3DRECT*>(rects), flags, color, z, stencil);
}

d3d::HRESULT D3D8Device::BeginScene() { return native_->BeginScene(); }
d3d::HRESULT D3D8Device::EndScene() { return native_->EndScene(); }

d3d::HRESULT D3D8Device::SetTexture(std::uint32_t stage, d3d::IDirect3DTexture8* texture) {
  if (!texture) return native_->SetTexture(stage, nullptr);
  auto* ours = dynamic_cast<D3D8Texture*>(texture);
  if (!ours) return D3DERR_INVALIDCALL;
  return native_->SetTexture(stage, ours->native());
}

d3d::HRESULT D3D8Device::SetMaterial(const d3d::D3DMATERIAL8* material) {
  if (!material) return D3DERR_INVALIDCALL;
  ::D3DMATERIAL8 native{Native(material->Diffuse), Native(material->Ambient), Native(material->Specular),
                        Native(material->Emissive), material->Power};
  return native_->SetMaterial(&native);
}

d3d::HRESULT D3D8Device::Present() {
  HRESULT result = native_->Present(nullptr, nullptr, nullptr, nullptr);
  if (FAILED(result)) return result;
  // Time left before the next frame goes to copying prepared pictures in.
  uploads_->Step(kUploadMilliseconds);
  // Where presenting does not wait for the display (Wine on a virtual
  // display), at the display's pace all the same.
  pacer_.AfterPresent(refresh_hz_);
  return D3D_OK;
}

std::shared_ptr<D3D8Texture> D3D8Device::NewTexture(std::uint32_t width, std::uint32_t height) {
  ::IDirect3DTexture8* texture = nullptr;
  if (FAILED(native_->CreateTexture(width, height, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture)) || !texture)
    return nullptr;
  return std::make_shared<D3D8Texture>(ComRef<::IDirect3DTexture8>(texture), width, height);
}

std::shared_ptr<D3D8Texture> D3D8Device::Blank(std::uint32_t width, std::uint32_t height) {
  std::weak_ptr<D3D8Texture>& slot = blanks_[{width, height}];
  if (std::shared_ptr<D3D8Texture> blank = slot.lock()) return blank;
  ::IDirect3DTexture8* texel = nullptr;
  if (FAILED(native_->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texel)) || !texel) return nullptr;
  ComRef<::IDirect3DTexture8> native(texel);
  // A quarter without a picture shows dark.
  D3DLOCKED_RECT locked{};
  if (FAILED(native->LockRect(0, &locked, nullptr, 0))) return nullptr;
  *static_cast<std::uint32_t*>(locked.pBits) = 0xFF000000u;
  native->UnlockRect(0);
  auto blank = std::make_shared<D3D8Texture>(native, width, height);
  slot = blank;
  return blank;
}

D3D8Mesh::D3D8Mesh(std::shared_ptr<D3D8Device> device, const d3d::XMeshData& data) : device_(std::move(device)) {
  d3d::XMeshSubsets sorted = d3d::SortedBySubset(data);
  subsets_ = std::move(sorted.ranges);
  const auto bytes = static_cast<UINT>(sorted.corners.size() * sizeof(d3d::XVertex));
  if (bytes == 0) return;
  ::IDirect3DVertexBuffer8* buffer = nullptr;
  if (FAILED(device_->native()->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                                                   D3DPOOL_MANAGED, &buffer)) ||
      !buffer)
    return;
  ComRef<::IDirect3DVertexBuffer8> owned(buffer);
  BYTE* into = nullptr;
  if (FAILED(owned->Lock(0, bytes, &into, 0))) return;
  std::memcpy(into, sorted.corners.data(), bytes);
  owned->Unlock();
  buffer_ = owned;
}

d3d::HRESULT D3D8Mesh::DrawSubset(std::uint32_t attribute_id) {
  auto range = subsets_.find(attribute_id);
  if (range == subsets_.end()) return D3D_OK;  // no faces of that material
  ::IDirect3DDevice8* device = device_->native();
  HRESULT result = device->SetStreamSource(0, buffer_.get(), sizeof(d3d::XVertex));
  if (FAILED(result)) return result;
  return device->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(range->second.first),
                               static_cast<UINT>(range->second.second / 3));
}

}  // namespace halvorine::platform::d3d8
