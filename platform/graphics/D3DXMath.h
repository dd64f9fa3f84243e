#pragma once
// The matrix helpers of the graphics layer, with Direct3D's conventions:
// single precision, row vectors (a point p becomes p x M), left-handed
// coordinates, clip-space depth from 0 to 1.
namespace halvorine::d3d {

struct D3DXVECTOR3 {
  float x = 0, y = 0, z = 0;
};

struct D3DXMATRIX {
  float m[4][4] = {};
  bool operator==(const D3DXMATRIX&) const = default;
};
using D3DMATRIX = D3DXMATRIX;

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
// out = a x b; out may be a or b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);

// p x M for a point (w = 1), with the perspective divide.
D3DXVECTOR3 TransformCoord(const D3DXVECTOR3& p, const D3DXMATRIX& m);

}  // namespace halvorine::d3d
