#include "support/FakeViewerPlatform.h"

#include <new>

namespace halvorine::test {
namespace {

using namespace d3d;

class FakeDevice : public IDirect3DDevice8 {
 public:
  explicit FakeDevice(FakeGraphics& g) : g_(g) {}
  HRESULT SetVertexShader(std::uint32_t fvf) override { return Log("SetVertexShader " + std::to_string(fvf)); }
  HRESULT SetRenderState(std::uint32_t s, std::uint32_t v) override {
    return Log("SetRenderState " + std::to_string(s) + " " + std::to_string(v));
  }
  HRESULT SetTextureStageState(std::uint32_t st, std::uint32_t t, std::uint32_t v) override {
    return Log("SetTextureStageState " + std::to_string(st) + " " + std::to_string(t) + " " + std::to_string(v));
  }
  HRESULT SetTransform(std::uint32_t type, const D3DMATRIX*) override {
    return Log("SetTransform " + std::to_string(type));
  }
  HRESULT Clear(std::uint32_t, const void*, std::uint32_t, std::uint32_t, float, std::uint32_t) override {
    g_.drawn_textures.clear();
    return D3D_OK;
  }
  HRESULT BeginScene() override { return D3D_OK; }
  HRESULT EndScene() override { return D3D_OK; }
  HRESULT SetTexture(std::uint32_t, IDirect3DTexture8* texture) override {
    bound = texture;
    return D3D_OK;
  }
  HRESULT SetMaterial(const D3DMATERIAL8*) override { return D3D_OK; }
  HRESULT Present() override {
    if (g_.fail_present) return D3DERR_DEVICELOST;
    ++g_.frames_presented;
    return D3D_OK;
  }
  IDirect3DTexture8* bound = nullptr;

 private:
  HRESULT Log(const std::string& call) {
    g_.calls.push_back(call);
    return D3D_OK;
  }
  FakeGraphics& g_;
};

class FakeMesh : public ID3DXMesh {
 public:
  FakeMesh(FakeGraphics& g, FakeDevice* device) : g_(g), device_(device) {}
  HRESULT DrawSubset(std::uint32_t) override {
    g_.drawn_textures.push_back(device_->bound);
    return D3D_OK;
  }

 private:
  FakeGraphics& g_;
  FakeDevice* device_;
};

class FakeDirect3D : public IDirect3D8 {
 public:
  explicit FakeDirect3D(FakeGraphics& g) : g_(g) {}
  std::uint32_t GetAdapterModeCount(std::uint32_t) override { return static_cast<std::uint32_t>(g_.modes.size()); }
  HRESULT EnumAdapterModes(std::uint32_t, std::uint32_t i, D3DDISPLAYMODE* mode) override {
    if (i >= g_.modes.size()) return D3DERR_INVALIDCALL;
    *mode = g_.modes[i];
    return D3D_OK;
  }
  HRESULT GetDeviceCaps(std::uint32_t, std::uint32_t type, D3DCAPS8* caps) override {
    g_.calls.push_back("GetDeviceCaps " + std::to_string(type));
    if (d3d::Failed(g_.caps_result) && (type == D3DDEVTYPE_HAL || g_.caps_result != D3DERR_INVALIDDEVICE))
      return g_.caps_result;
    *caps = g_.caps;
    return D3D_OK;
  }
  HRESULT CreateDevice(std::uint32_t, std::uint32_t, DeviceWindow*, std::uint32_t behaviour, D3DPRESENT_PARAMETERS* p,
                       Device* device) override {
    g_.created_behaviour = behaviour;
    g_.calls.push_back("CreateDevice " + std::to_string(p->BackBufferWidth) + "x" +
                       std::to_string(p->BackBufferHeight) + " format " + std::to_string(p->BackBufferFormat));
    *device = std::make_shared<FakeDevice>(g_);
    return D3D_OK;
  }

 private:
  FakeGraphics& g_;
};

class FakeD3DX : public D3DX8 {
 public:
  explicit FakeD3DX(FakeGraphics& g) : g_(g) {}
  HRESULT LoadMeshFromX(const std::string& path, std::uint32_t, IDirect3DDevice8* device, Mesh* mesh,
                        std::uint32_t* count) override {
    g_.calls.push_back("LoadMeshFromX " + path);
    if (!g_.mesh_loads) return D3DXERR_INVALIDDATA;
    *mesh = std::make_shared<FakeMesh>(g_, static_cast<FakeDevice*>(device));
    *count = g_.mesh_materials;
    return D3D_OK;
  }
  HRESULT CreateTextureFromFileEx(IDirect3DDevice8*, const std::string& path, std::uint32_t w, std::uint32_t h,
                                  std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                  std::uint32_t, std::uint32_t, Texture* texture) override {
    g_.loaded_pictures.push_back(path);
    if (g_.undecodable.count(path)) return D3DXERR_INVALIDDATA;
    if (g_.out_of_memory.count(path)) return E_OUTOFMEMORY;
    if (g_.throwing.count(path)) throw std::bad_alloc();
    *texture = std::make_shared<FakeTexture>(path, w, h);
    return D3D_OK;
  }
  HRESULT CreateTexture(IDirect3DDevice8*, std::uint32_t w, std::uint32_t h, std::uint32_t, std::uint32_t,
                        std::uint32_t, std::uint32_t, Texture* texture) override {
    *texture = std::make_shared<FakeTexture>("", w, h);
    return D3D_OK;
  }

 private:
  FakeGraphics& g_;
};

class FakeDirectX : public DirectX8 {
 public:
  explicit FakeDirectX(FakeGraphics& g) : g_(g) {}
  std::shared_ptr<IDirect3D8> Direct3DCreate8() override { return std::make_shared<FakeDirect3D>(g_); }
  std::shared_ptr<D3DX8> CreateD3DX() override { return std::make_shared<FakeD3DX>(g_); }

 private:
  FakeGraphics& g_;
};

}  // namespace

std::shared_ptr<d3d::DirectX8> FakeViewerPlatform::CreateDirectX() { return std::make_shared<FakeDirectX>(g_); }

}  // namespace halvorine::test
