#pragma once
// The graphics layer the viewer draws through: the operations of Direct3D 8
// and D3DX 8 that it uses, with their records, constants and status codes.
// Objects are shared references; setting one to null releases it.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/graphics/D3DXMath.h"

namespace halvorine::d3d {

using HRESULT = std::int32_t;
inline constexpr HRESULT D3D_OK = 0;
// (Where the Windows headers came first, theirs are the same values.)
#ifndef E_FAIL
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
#endif
#ifndef E_OUTOFMEMORY
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
#endif
inline constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
inline constexpr HRESULT D3DERR_INVALIDDEVICE = static_cast<HRESULT>(0x8876086Bu);
inline constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
inline constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);
inline bool Failed(HRESULT hr) { return hr < 0; }
// Runs a loader; running out of memory in it is E_OUTOFMEMORY, as D3DX's
// loaders answer, not an exception.
template <typename Load>
HRESULT OutOfMemoryAsResult(Load load) {
  try {
    return load();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Formats.
inline constexpr std::uint32_t D3DFMT_UNKNOWN = 0;
inline constexpr std::uint32_t D3DFMT_R8G8B8 = 20;
inline constexpr std::uint32_t D3DFMT_X8R8G8B8 = 22;
inline constexpr std::uint32_t D3DFMT_R5G6B5 = 23;
inline constexpr std::uint32_t D3DFMT_X1R5G5B5 = 24;
inline constexpr std::uint32_t D3DFMT_X4R4G4B4 = 30;
inline constexpr std::uint32_t D3DFMT_D16 = 80;

inline constexpr std::uint32_t D3DDEVTYPE_HAL = 1;
inline constexpr std::uint32_t D3DDEVTYPE_REF = 2;
inline constexpr std::uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
inline constexpr std::uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr std::uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr std::uint32_t D3DMULTISAMPLE_NONE = 0;
inline constexpr std::uint32_t D3DSWAPEFFECT_COPY_VSYNC = 4;

inline constexpr std::uint32_t D3DFVF_XYZ = 0x002;
inline constexpr std::uint32_t D3DFVF_NORMAL = 0x010;
inline constexpr std::uint32_t D3DFVF_TEX1 = 0x100;

// Render states, texture-stage states and their values.
inline constexpr std::uint32_t D3DRS_ZENABLE = 7;
inline constexpr std::uint32_t D3DRS_FILLMODE = 8;
inline constexpr std::uint32_t D3DRS_CULLMODE = 22;
inline constexpr std::uint32_t D3DRS_LIGHTING = 137;
inline constexpr std::uint32_t D3DRS_AMBIENT = 139;
inline constexpr std::uint32_t D3DZB_TRUE = 1;
inline constexpr std::uint32_t D3DCULL_NONE = 1;
inline constexpr std::uint32_t D3DFILL_SOLID = 3;
inline constexpr std::uint32_t D3DTSS_MAGFILTER = 16;
inline constexpr std::uint32_t D3DTSS_MINFILTER = 17;
inline constexpr std::uint32_t D3DTSS_MIPFILTER = 18;
inline constexpr std::uint32_t D3DTEXF_NONE = 0;
inline constexpr std::uint32_t D3DTEXF_POINT = 1;
inline constexpr std::uint32_t D3DTEXF_LINEAR = 2;

inline constexpr std::uint32_t D3DTS_VIEW = 2;
inline constexpr std::uint32_t D3DTS_PROJECTION = 3;
inline constexpr std::uint32_t D3DTS_WORLD = 256;

inline constexpr std::uint32_t D3DCLEAR_TARGET = 1;
inline constexpr std::uint32_t D3DCLEAR_ZBUFFER = 2;

inline constexpr std::uint32_t D3DPOOL_MANAGED = 1;
inline constexpr std::uint32_t D3DXMESH_MANAGED = 0x220;
inline constexpr std::uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
inline constexpr std::uint32_t D3DX_FILTER_LINEAR = 3;

inline std::uint32_t D3DCOLOR_XRGB(int r, int g, int b) {
  return 0xFF000000u | (static_cast<std::uint32_t>(r & 255) << 16) | (static_cast<std::uint32_t>(g & 255) << 8) |
         static_cast<std::uint32_t>(b & 255);
}

struct D3DDISPLAYMODE {
  std::uint32_t Width = 0, Height = 0, RefreshRate = 0, Format = 0;
};

struct D3DCAPS8 {
  std::uint32_t DevCaps = 0;
  std::uint32_t MaxTextureWidth = 0, MaxTextureHeight = 0;
};

// The largest texture side our graphics layers report: the device's limit,
// but never more than this, so that "Maximum" cannot ask for gigabytes of
// textures.
inline constexpr std::uint32_t kMaxReportedTextureSize = 4096;

// The window a device presents into, as the window system gives it.
class DeviceWindow {
 public:
  virtual ~DeviceWindow() = default;
};

struct D3DPRESENT_PARAMETERS {
  std::uint32_t BackBufferWidth = 0, BackBufferHeight = 0, BackBufferFormat = 0, BackBufferCount = 0;
  std::uint32_t MultiSampleType = 0, SwapEffect = 0;
  DeviceWindow* hDeviceWindow = nullptr;
  bool Windowed = false;
  bool EnableAutoDepthStencil = false;
  std::uint32_t AutoDepthStencilFormat = 0, Flags = 0;
  std::uint32_t FullScreen_RefreshRateInHz = 0, FullScreen_PresentationInterval = 0;
};

struct D3DCOLORVALUE {
  float r = 0, g = 0, b = 0, a = 0;
};
struct D3DMATERIAL8 {
  D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
  float Power = 0;
};

class IDirect3DTexture8 {
 public:
  virtual ~IDirect3DTexture8() = default;
  virtual std::uint32_t Width() const = 0;
  virtual std::uint32_t Height() const = 0;
  virtual std::uint32_t LevelCount() const = 0;
};
using Texture = std::shared_ptr<IDirect3DTexture8>;

class IDirect3DDevice8 {
 public:
  virtual ~IDirect3DDevice8() = default;
  virtual HRESULT SetVertexShader(std::uint32_t fvf) = 0;
  virtual HRESULT SetRenderState(std::uint32_t state, std::uint32_t value) = 0;
  virtual HRESULT SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) = 0;
  virtual HRESULT SetTransform(std::uint32_t type, const D3DMATRIX* matrix) = 0;
  virtual HRESULT Clear(std::uint32_t count, const void* rects, std::uint32_t flags, std::uint32_t color,
                        float z, std::uint32_t stencil) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT SetTexture(std::uint32_t stage, IDirect3DTexture8* texture) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
  virtual HRESULT Present() = 0;
};
using Device = std::shared_ptr<IDirect3DDevice8>;

class IDirect3D8 {
 public:
  virtual ~IDirect3D8() = default;
  virtual std::uint32_t GetAdapterModeCount(std::uint32_t adapter) = 0;
  virtual HRESULT EnumAdapterModes(std::uint32_t adapter, std::uint32_t mode, D3DDISPLAYMODE* out) = 0;
  virtual HRESULT GetDeviceCaps(std::uint32_t adapter, std::uint32_t device_type, D3DCAPS8* caps) = 0;
  virtual HRESULT CreateDevice(std::uint32_t adapter, std::uint32_t device_type, DeviceWindow* focus_window,
                               std::uint32_t behavior_flags, D3DPRESENT_PARAMETERS* parameters,
                               Device* device) = 0;
};

class ID3DXMesh {
 public:
  virtual ~ID3DXMesh() = default;
  virtual HRESULT DrawSubset(std::uint32_t attribute_id) = 0;
};
using Mesh = std::shared_ptr<ID3DXMesh>;

// The D3DX utility library: mesh and texture loaders.
class D3DX8 {
 public:
  virtual ~D3DX8() = default;
  virtual HRESULT LoadMeshFromX(const std::string& path, std::uint32_t options, IDirect3DDevice8* device,
                                Mesh* mesh, std::uint32_t* material_count) = 0;
  virtual HRESULT CreateTextureFromFileEx(IDirect3DDevice8* device, const std::string& path, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t mip_levels, std::uint32_t usage,
                                          std::uint32_t format, std::uint32_t pool, std::uint32_t filter,
                                          std::uint32_t mip_filter, std::uint32_t color_key, Texture* texture) = 0;
  virtual HRESULT CreateTexture(IDirect3DDevice8* device, std::uint32_t width, std::uint32_t height,
                                std::uint32_t mip_levels, std::uint32_t usage, std::uint32_t format,
                                std::uint32_t pool, Texture* texture) = 0;
};

// The DirectX 8 root object: where the Direct3D and D3DX objects come from.
class DirectX8 {
 public:
  virtual ~DirectX8() = default;
  virtual std::shared_ptr<IDirect3D8> Direct3DCreate8() = 0;
  virtual std::shared_ptr<D3DX8> CreateD3DX() = 0;
};

}  // namespace halvorine::d3d
