// The Direct3D 9 device, checked by reading pixels back: clearing, culling by screen
// winding, depth, shaders fed through constant tables, the fixed-function stand-in,
// Present between draws; plus reference counts and refusals. (What only the layer
// does is in device_layer_test.cpp.)
#include <cmath>
#include <cstring>

#include "../../host/test_host.h"
#include "blinnphong_hlsl.h"
#include "device_fixture.h"
#include "png.h"

namespace {

// D3DCOLOR values are ARGB, all with opaque alpha.
constexpr D3DCOLOR kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

const std::vector<uint16_t> kOneTriangle = {0, 1, 2};

TEST_F(DeviceTest, ClearFillsTheTargetRectanglesFromTheTopAndTheDepthBuffer) {
  // The depth buffer is cleared to 0.5 as well, and the draws at the end of this test rely on
  // that.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 0.5f, 0), D3D_OK);
  readBack();
  EXPECT_EQ(rgb(0, 0), 0x336699u);
  EXPECT_EQ(rgb(kWidth - 1, kHeight - 1), 0x336699u);

  // The D3DRECT's right and bottom are exclusive: it covers columns 0..kWidth/2-1 and rows
  // 0..kHeight/2-1. The checks that follow sample the last pixel inside and the first one outside.
  const D3DRECT topLeft = {0, 0, LONG(kWidth / 2), LONG(kHeight / 2)};
  ASSERT_EQ(device_->Clear(1, &topLeft, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  readBack();
  EXPECT_EQ(rgb(5, 5), 0xFF0000u);
  EXPECT_EQ(rgb(kWidth - 5, kHeight - 5), 0x336699u);
  EXPECT_EQ(rgb(kWidth / 2 - 1, kHeight / 2 - 1), 0xFF0000u);
  EXPECT_EQ(rgb(kWidth / 2, kHeight / 2), 0x336699u);

  // Depth cleared to 0.5: a triangle behind it is hidden, one in front shows.
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Under the default LESSEQUAL test, 0.7 fails against the cleared 0.5 and 0.3 passes.
  drawColored(triangleAt(0.7f, kWhite), kOneTriangle);
  readBack();
  EXPECT_EQ(rgb(kWidth / 2, kHeight / 2), 0x336699u);
  drawColored(triangleAt(0.3f, kWhite), kOneTriangle);
  readBack();
  EXPECT_EQ(rgb(kWidth / 2, kHeight / 2), 0xFFFFFFu);
}

TEST_F(DeviceTest, CullModesFollowDirect3DsScreenWinding) {
  // (-0.9, 0.9) → (0.9, 0.9) → (0, -0.9) runs clockwise on screen (clip +y is the top).
  const std::vector<ColorVertex> clockwise = triangleAt(0.5f, kWhite);
  // Swapping the last two vertices reverses the winding and leaves the covered area the same.
  const std::vector<ColorVertex> counterClockwise = {clockwise[0], clockwise[2], clockwise[1]};
  struct Row {
    const char *context;
    DWORD cull;
    const std::vector<ColorVertex> *triangle;
    bool drawn;
  } rows[] = {
      {"CW culls the clockwise one", D3DCULL_CW, &clockwise, false},
      {"CW keeps the counter-clockwise one", D3DCULL_CW, &counterClockwise, true},
      {"CCW keeps the clockwise one", D3DCULL_CCW, &clockwise, true},
      {"CCW culls the counter-clockwise one", D3DCULL_CCW, &counterClockwise, false},
      {"none keeps the clockwise one", D3DCULL_NONE, &clockwise, true},
      {"none keeps the counter-clockwise one", D3DCULL_NONE, &counterClockwise, true},
  };
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.context);
    // Clearing before each row stops the previous row's white from passing for this one's.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, row.cull), D3D_OK);
    drawColored(*row.triangle, kOneTriangle);
    readBack();
    EXPECT_EQ(rgb(kWidth / 2, kHeight / 2), row.drawn ? 0xFFFFFFu : 0u);
  }
}

TEST_F(DeviceTest, DepthStatesDecideWhichOfTwoTrianglesShows) {
  struct Row {
    const char *context;
    D3DRENDERSTATETYPE state;
    DWORD value;
    uint32_t expected;
  } rows[] = {
      {"default LESSEQUAL keeps the nearer red", D3DRS_ZFUNC, D3DCMP_LESSEQUAL, 0xFF0000},
      {"z disabled lets the later blue win", D3DRS_ZENABLE, D3DZB_FALSE, 0x0000FF},
      {"ALWAYS lets the later blue win", D3DRS_ZFUNC, D3DCMP_ALWAYS, 0x0000FF},
      {"no z writes leave nothing for blue to fail", D3DRS_ZWRITEENABLE, FALSE, 0x0000FF},
  };
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.context);
    // All three depth states are reset each row, because every row changes one of them. Red is
    // drawn at 0.3 first and blue at 0.6 behind it.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    device_->SetRenderState(row.state, row.value);
    drawColored(triangleAt(0.3f, kRed), kOneTriangle);
    drawColored(triangleAt(0.6f, kBlue), kOneTriangle);
    readBack();
    EXPECT_EQ(rgb(kWidth / 2, kHeight / 2), row.expected);
  }
}

// Red writes depth 0.3 before Present. Blue at 0.6 drawn afterwards is expected to fail the depth
// test, so red stays at the centre.
TEST_F(DeviceTest, PresentInBetweenLeavesTheDrawingStateAlone) {
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
  drawColored(triangleAt(0.3f, kRed), kOneTriangle);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  drawColored(triangleAt(0.6f, kBlue), kOneTriangle);
  readBack();
  EXPECT_EQ(rgb(kWidth / 2, kHeight / 2), 0xFF0000u);
}

TEST_F(DeviceTest, WireframeFillLeavesTheInsideUndrawn) {
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
  ASSERT_EQ(device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME), D3D_OK);
  drawColored(triangleAt(0.5f, kWhite), kOneTriangle);
  readBack();
  // The triangle's centre lies inside its edges, so with wireframe fill it stays at the cleared
  // black.
  EXPECT_EQ(rgb(kWidth / 2, kHeight / 2), 0u);
  int lit = 0;
  // The top edge is at clip y 0.9, which is pixel row (1 - 0.9) / 2 x kHeight = 0.05 x kHeight;
  // the row scanned here.
  for (UINT x = 0; x < kWidth; ++x) lit += rgb(x, int(kHeight * 0.05f)) == 0xFFFFFF ? 1 : 0;
  EXPECT_GT(lit, 0);  // the top edge, 0.9 up in clip space
}

// World → pixel coordinates (continuous, origin at the top-left corner) of the CPU math.
D3DXVECTOR3 toPixels(const D3DXVECTOR3 &world, const D3DXMATRIX &wvp, UINT width, UINT height) {
  // D3DXVec3TransformCoord divides by w. x then maps -1..1 to 0..width, and y is flipped so that
  // clip y 1 is row 0. For example, clip (0, 0) gives (width/2, height/2).
  D3DXVECTOR3 clip;
  D3DXVec3TransformCoord(&clip, &world, &wvp);
  return D3DXVECTOR3((clip.x + 1.0f) * 0.5f * width, (1.0f - clip.y) * 0.5f * height, clip.z);
}

// A right-handed view then projection, with the eye and target the program uses. The product turns
// world points into clip space when multiplied on the right of a row vector.
D3DXMATRIX programCamera() {
  const D3DXVECTOR3 eye(-0.1f, 0.2f, 0.28f), at(0.0f, 0.1f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMATRIX view, projection, product;
  D3DXMatrixLookAtRH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovRH(&projection, 0.4f * D3DX_PI, 4.0f / 3.0f, 0.1f, -3000.0f);
  D3DXMatrixMultiply(&product, &view, &projection);
  return product;
}

// The position is a row vector times the matrix, the same order as D3DXVec3TransformCoord with
// wvp.
const char *const kTransformVertex = R"(float4x4 matWorldViewProj;
float4 Main(float4 pos : POSITION) : POSITION { return mul(pos, matWorldViewProj); })";

// The output is tint alone; base appears only multiplied by zero.
const char *const kTintPixel = R"(float4 base;
float4 tint;
float4 Main() : COLOR { return tint + base * 0.0; })";

TEST_F(DeviceTest, AVertexTransformedBySetMatrixLandsWhereTheCpuMathPutsIt) {
  IDirect3DVertexShader9 *vs = vertexShader(kTransformVertex);
  ID3DXConstantTable *psTable = nullptr;
  IDirect3DPixelShader9 *ps = pixelShader(kTintPixel, &psTable);
  ASSERT_TRUE(vs && ps);
  D3DXMATRIX world, wvp;
  D3DXMatrixRotationY(&world, 0.3f);
  const D3DXMATRIX camera = programCamera();
  // wvp = world x camera, so with row vectors the world rotation is applied first.
  D3DXMatrixMultiply(&wvp, &world, &camera);
  const D3DXHANDLE matrix = lastVertexTable()->GetConstantByName(nullptr, "matWorldViewProj");
  ASSERT_EQ(lastVertexTable()->SetMatrix(device_, matrix, &wvp), D3D_OK);
  // D3DX's layout for a column-major matrix: its k-th register holds column k. Which
  // registers the compiler chose is the constant table's to say.
  D3DXCONSTANT_DESC desc;
  UINT count = 1;
  ASSERT_EQ(lastVertexTable()->GetConstantDesc(matrix, &desc, &count), D3D_OK);
  ASSERT_EQ(desc.RegisterCount, 4u);
  float registers[16];
  ASSERT_EQ(device_->GetVertexShaderConstantF(desc.RegisterIndex, registers, 4), D3D_OK);
  // The register for column k holds wvp column k. For example, registers[1] must equal
  // wvp.m[1][0].
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(registers[k * 4 + i], wvp.m[i][k]) << "register " << k << " row " << i;
  const D3DXVECTOR4 green(0.0f, 1.0f, 0.0f, 1.0f);
  ASSERT_EQ(psTable->SetVector(device_, psTable->GetConstantByName(nullptr, "tint"), &green), D3D_OK);

  // A small right-angled triangle with its corner near the camera target: one edge runs along +x
  // and the other along -y.
  const D3DXVECTOR3 corner(0.01f, 0.12f, 0.02f);
  const D3DXVECTOR3 points[] = {corner, corner + D3DXVECTOR3(0.04f, 0, 0),
                                corner + D3DXVECTOR3(0, -0.04f, 0)};
  const D3DXVECTOR3 screen[] = {toPixels(points[0], wvp, kWidth, kHeight),
                                toPixels(points[1], wvp, kWidth, kHeight),
                                toPixels(points[2], wvp, kWidth, kHeight)};
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
  device_->SetVertexShader(vs);
  device_->SetPixelShader(ps);
  std::vector<ColorVertex> vertices;
  // Colour 0; the pixel shader ignores vertex colour.
  for (const D3DXVECTOR3 &p : points) vertices.push_back({p.x, p.y, p.z, 0});
  drawColored(vertices, kOneTriangle);
  readBack();

  // Three pixels into the corner along the bisector of its edges: drawn; three out: not.
  D3DXVECTOR3 a = screen[1] - screen[0], b = screen[2] - screen[0], bisector;
  // Unit vectors along the two edges from the corner. Their normalised sum bisects the corner's
  // angle, so 3 pixels along it fall inside and 3 pixels the other way fall outside.
  D3DXVec3Normalize(&a, &a);
  D3DXVec3Normalize(&b, &b);
  D3DXVECTOR3 sum = a + b;
  D3DXVec3Normalize(&bisector, &sum);
  const D3DXVECTOR3 inside = screen[0] + bisector * 3.0f, outside = screen[0] - bisector * 3.0f;
  ASSERT_GT(inside.x, 0);
  ASSERT_LT(inside.y, float(kHeight));
  EXPECT_EQ(rgb(int(inside.x), int(inside.y)), 0x00FF00u)
      << "corner at " << screen[0].x << "," << screen[0].y;
  EXPECT_EQ(rgb(int(outside.x), int(outside.y)), 0u);
}

TEST_F(DeviceTest, APixelShaderConstantSetBySetVectorIsThePixelsColour) {
  IDirect3DVertexShader9 *vs = vertexShader(kTransformVertex);
  ID3DXConstantTable *psTable = nullptr;
  IDirect3DPixelShader9 *ps = pixelShader(kTintPixel, &psTable);
  ASSERT_TRUE(vs && ps);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // The vertex shader gets identity, so triangleAt's clip coordinates reach the rasteriser
  // unchanged.
  lastVertexTable()->SetMatrix(device_, "matWorldViewProj", &identity);  // a name serves as a handle
  const D3DXVECTOR4 base(1.0f, 1.0f, 1.0f, 1.0f), tint(0.2f, 0.4f, 0.6f, 1.0f);
  // base * 0.0 may be optimised away, and base with it: its result is not checked.
  psTable->SetVector(device_, psTable->GetConstantByName(nullptr, "base"), &base);
  const D3DXHANDLE tintHandle = psTable->GetConstantByName(nullptr, "tint");
  ASSERT_EQ(psTable->SetVector(device_, tintHandle, &tint), D3D_OK);
  // The register is the one the constant table names for tint.
  D3DXCONSTANT_DESC desc;
  UINT count = 1;
  ASSERT_EQ(psTable->GetConstantDesc(tintHandle, &desc, &count), D3D_OK);
  float registers[4];
  ASSERT_EQ(device_->GetPixelShaderConstantF(desc.RegisterIndex, registers, 1), D3D_OK);
  // Elements 0 and 2 of tint's register must hold tint's x and z.
  EXPECT_EQ(registers[0], 0.2f);
  EXPECT_EQ(registers[2], 0.6f);
  device_->SetVertexShader(vs);
  device_->SetPixelShader(ps);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
  drawColored(triangleAt(0.5f, 0), kOneTriangle);
  readBack();
  const uint32_t p = rgb(kWidth / 2, kHeight / 2);
  // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153; ±1 allows for rounding.
  EXPECT_NEAR(int((p >> 16) & 0xFF), 51, 1);
  EXPECT_NEAR(int((p >> 8) & 0xFF), 102, 1);
  EXPECT_NEAR(int(p & 0xFF), 153, 1);
}

// Direct3D puts pixel centres on integer window coordinates (OpenGL on half-integers).
// A square whose edges lie a quarter pixel past the centres of columns 4 and 8 and
// rows 2 and 6 covers columns 5..8 and rows 3..6 of its viewport; with half-integer
// centres it would cover 4..7 and 2..5. Whether the fixed-function pipeline or
// shaders place it, in the whole back buffer or a smaller viewport, and whatever
// clip-space w carries the position.
TEST_F(DeviceTest, EdgesAQuarterPixelPastAPixelCentreCoverThatPixel) {
  struct Row {
    const char *context;
    bool shaders;
    D3DVIEWPORT9 viewport;
    float w;
  } rows[] = {
      {"fixed function, whole back buffer", false, {0, 0, kWidth, kHeight, 0, 1}, 1.0f},
      {"fixed function, whole back buffer, w = 2", false, {0, 0, kWidth, kHeight, 0, 1}, 2.0f},
      {"fixed function, a 64 x 48 viewport at (30, 20)", false, {30, 20, 64, 48, 0, 1}, 1.0f},
      {"shaders, whole back buffer", true, {0, 0, kWidth, kHeight, 0, 1}, 1.0f},
      {"shaders, whole back buffer, w = 2", true, {0, 0, kWidth, kHeight, 0, 1}, 2.0f},
      {"shaders, a 64 x 48 viewport at (30, 20), w = 2", true, {30, 20, 64, 48, 0, 1}, 2.0f},
  };
  // Both shaders are compiled once; rows with shaders off unbind them instead.
  IDirect3DVertexShader9 *vs = vertexShader(kTransformVertex);
  ID3DXConstantTable *vsTable = lastVertexTable();
  ID3DXConstantTable *psTable = nullptr;
  IDirect3DPixelShader9 *ps = pixelShader(kTintPixel, &psTable);
  ASSERT_TRUE(vs && ps);
  const D3DXVECTOR4 white(1.0f, 1.0f, 1.0f, 1.0f);
  psTable->SetVector(device_, psTable->GetConstantByName(nullptr, "tint"), &white);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.context);
    // The whole target is cleared under a full viewport first, because Clear only reaches inside
    // the current viewport, and a smaller viewport from the previous row would leave its square
    // behind.
    const D3DVIEWPORT9 whole = {0, 0, kWidth, kHeight, 0, 1};
    device_->SetViewport(&whole);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    ASSERT_EQ(device_->SetViewport(&row.viewport), D3D_OK);
    // Every clip coordinate times w: the same square after the division.
    D3DXMATRIX scaleW;
    // Maps (x, y, z, 1) to (wx, wy, wz, w). The same matrix goes to the fixed-function projection
    // and to the shader constant, so every row puts the square in the same place.
    D3DXMatrixScaling(&scaleW, row.w, row.w, row.w);
    scaleW._44 = row.w;
    device_->SetTransform(D3DTS_PROJECTION, &scaleW);
    vsTable->SetMatrix(device_, vsTable->GetConstantByName(nullptr, "matWorldViewProj"), &scaleW);
    device_->SetVertexShader(row.shaders ? vs : nullptr);
    device_->SetPixelShader(row.shaders ? ps : nullptr);
    // Maps viewport pixel x to clip space. With a 64-wide viewport, 4.25 becomes 4.25/32 - 1 =
    // -0.8671875.
    auto clipX = [&](float x) { return x / row.viewport.Width * 2.0f - 1.0f; };
    auto clipY = [&](float y) { return 1.0f - y / row.viewport.Height * 2.0f; };
    // The edges at 4.25 and 8.25 enclose the integer centres 5, 6, 7 and 8, which makes 4 columns.
    // Rows 3..6 make 4 more, so 16 pixels are covered.
    const float left = clipX(4.25f), right = clipX(8.25f), top = clipY(2.25f), bottom = clipY(6.25f);
    drawColored({{left, top, 0.5f, kWhite},
                 {right, top, 0.5f, kWhite},
                 {right, bottom, 0.5f, kWhite},
                 {left, bottom, 0.5f, kWhite}},
                {0, 1, 2, 0, 2, 3});
    readBack();
    int covered = 0;
    // The bounding box of the white pixels starts empty, with the minimum past the target and the
    // maximum at -1.
    LONG minX = LONG(kWidth), minY = LONG(kHeight), maxX = -1, maxY = -1;
    for (UINT y = 0; y < kHeight; ++y)
      for (UINT x = 0; x < kWidth; ++x) {
        if (rgb(int(x), int(y)) != 0xFFFFFFu) continue;
        ++covered;
        minX = std::min(minX, LONG(x));
        maxX = std::max(maxX, LONG(x));
        minY = std::min(minY, LONG(y));
        maxY = std::max(maxY, LONG(y));
      }
    // Subtracting the viewport origin makes the expected 5..8 and 3..6 hold for every viewport.
    const LONG x0 = LONG(row.viewport.X), y0 = LONG(row.viewport.Y);
    EXPECT_EQ(covered, 16);
    EXPECT_EQ(minX - x0, 5);
    EXPECT_EQ(maxX - x0, 8);
    EXPECT_EQ(minY - y0, 3);
    EXPECT_EQ(maxY - y0, 6);
  }
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
}

// Clear clears inside the viewport only, and a rectangle is cut to it.
TEST_F(DeviceTest, ClearStaysInsideTheViewport) {
  // X 10, Y 20, 30 by 40, so pixels 10..39 across and 20..59 down.
  D3DVIEWPORT9 viewport = {10, 20, 30, 40, 0.0f, 1.0f};
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
  D3DVIEWPORT9 back = {};
  ASSERT_EQ(device_->GetViewport(&back), D3D_OK);
  EXPECT_EQ(back.X, 10u);
  EXPECT_EQ(back.Height, 40u);
  // With no rectangles Clear fills only the viewport. The blue rectangle, rows 0..29 across the
  // whole target, is cut to columns 10..39 and rows 20..29.
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  const D3DRECT across = {0, 0, LONG(kWidth), 30};
  EXPECT_EQ(device_->Clear(1, &across, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
  readBack();
  EXPECT_EQ(rgb(10, 20), 0x0000FFu);  // the rectangle, inside the viewport
  EXPECT_EQ(rgb(39, 29), 0x0000FFu);
  EXPECT_EQ(rgb(10, 30), 0xFF0000u);  // the viewport below the rectangle
  EXPECT_EQ(rgb(39, 59), 0xFF0000u);
  EXPECT_EQ(rgb(9, 25), 0u);  // outside the viewport: neither
  EXPECT_EQ(rgb(40, 25), 0u);
  EXPECT_EQ(rgb(20, 19), 0u);
  EXPECT_EQ(rgb(20, 60), 0u);
}

TEST_F(DeviceTest, VertexInputsAndVaryingsMatchBySemanticNotByOrder) {
  // The declaration lists the normal before the position; the pixel shader declares
  // its inputs in the opposite order to the vertex shader's outputs.
  struct Vertex {
    // The normal comes first at offset 0 and the position second at offset 12, the reverse of the
    // usual order.
    float nx, ny, nz, x, y, z;
  };
  // Every vertex has normal (1, 0.5, 0). The vertex shader outputs b = n on TEXCOORD0 and a = 1 -
  // n = (0, 0.5, 1) on TEXCOORD1. Matching by semantic gives (1, 0.5, 0), about 255, 128, 0.
  // Matching by order would hand a to b, giving (0, 0.5, 1), which is blue.
  const Vertex v[] = {
      {1, 0.5f, 0, -0.9f, 0.9f, 0.5f}, {1, 0.5f, 0, 0.9f, 0.9f, 0.5f}, {1, 0.5f, 0, 0, -0.9f, 0.5f}};
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
      {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      D3DDECL_END()};
  IDirect3DVertexDeclaration9 *declaration = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration), D3D_OK);
  owned_.push_back(declaration);
  IDirect3DVertexShader9 *vs =
      vertexShader(R"(struct Out { float4 p : POSITION; float3 a : TEXCOORD1; float3 b : TEXCOORD0; };
Out Main(float3 n : NORMAL, float4 p : POSITION) { Out o; o.p = p; o.a = 1 - n; o.b = n; return o; })");
  IDirect3DPixelShader9 *ps =
      pixelShader("float4 Main(float3 b : TEXCOORD0, float3 a : TEXCOORD1) : COLOR { return float4(b, 1); }");
  ASSERT_TRUE(vs && ps);
  IDirect3DVertexBuffer9 *vb = vertexBuffer(v, sizeof v);
  IDirect3DIndexBuffer9 *ib = indexBuffer(kOneTriangle);
  // A declaration takes the place of an FVF, so the stream layout comes from elements.
  device_->SetVertexDeclaration(declaration);
  device_->SetVertexShader(vs);
  device_->SetPixelShader(ps);
  device_->SetStreamSource(0, vb, 0, sizeof(Vertex));
  device_->SetIndices(ib);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
  device_->BeginScene();
  ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
  device_->EndScene();
  readBack();
  const uint32_t p = rgb(kWidth / 2, kHeight / 2);
  EXPECT_EQ(p >> 16, 0xFFu);
  EXPECT_NEAR(int((p >> 8) & 0xFF), 128, 1);
  EXPECT_EQ(p & 0xFF, 0u);
}

TEST_F(DeviceTest, FixedFunctionMarkerIsBlackWithLightingOnAndWhiteWithItOff) {
  ID3DXMesh *sphere = nullptr;
  // The sphere's 0.02 radius, moved by world to (0, 0.1, 0), the camera's target, puts the sphere
  // at the centre pixel.
  ASSERT_EQ(D3DXCreateSphere(device_, 0.02f, 10, 10, &sphere, nullptr), D3D_OK);
  owned_.push_back(sphere);
  const D3DXVECTOR3 eye(-0.1f, 0.2f, 0.28f), at(0.0f, 0.1f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMATRIX view, projection, world;
  D3DXMatrixLookAtRH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovRH(&projection, 0.4f * D3DX_PI, 4.0f / 3.0f, 0.1f, -3000.0f);
  D3DXMatrixTranslation(&world, 0.0f, 0.1f, 0.0f);
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);  // as the program sets it
  struct Row {
    const char *context;
    BOOL lighting;
    D3DCOLOR clear;
    uint32_t marker;
  } rows[] = {{"lighting on, no lights", TRUE, kWhite, 0x000000}, {"lighting off", FALSE, kBlack, 0xFFFFFF}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.context);
    device_->SetRenderState(D3DRS_LIGHTING, row.lighting);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, row.clear, 1.0f, 0);
    device_->BeginScene();
    ASSERT_EQ(sphere->DrawSubset(0), D3D_OK);
    device_->EndScene();
    readBack();
    // The target is at the centre of the view.
    EXPECT_EQ(rgb(kWidth / 2, kHeight / 2), row.marker);
    // Masking drops the alpha byte, so the corner must keep the clear colour.
    EXPECT_EQ(rgb(2, 2), row.clear & 0xFFFFFF);
  }
}

TEST_F(DeviceTest, BlinnPhongPairShadesASphereLitFromTheUpperRight) {
  if (test_host::underWine())
    GTEST_SKIP()
        << "Wine 8's HLSL compiler cannot yet translate dot, rsq, saturate or pow for the Direct3D 9 "
           "shader models: it reports them as not implemented yet still returns D3D_OK and code without them";
  ID3DXMesh *sphere = nullptr;
  ASSERT_EQ(D3DXCreateSphere(device_, 0.05f, 32, 32, &sphere, nullptr), D3D_OK);
  owned_.push_back(sphere);
  IDirect3DVertexShader9 *vs = vertexShader(blinnphong_hlsl::kVertex);
  ID3DXConstantTable *vsTable = lastVertexTable();
  ID3DXConstantTable *psTable = nullptr;
  IDirect3DPixelShader9 *ps = pixelShader(blinnphong_hlsl::kPixel, &psTable);
  ASSERT_TRUE(vs && ps);
  D3DXMATRIX world, wvp;
  D3DXMatrixTranslation(&world, 0.0f, 0.1f, 0.0f);
  const D3DXMATRIX camera = programCamera();
  D3DXMatrixMultiply(&wvp, &world, &camera);
  vsTable->SetMatrix(device_, vsTable->GetConstantByName(nullptr, "matWorldViewProj"), &wvp);
  vsTable->SetMatrix(device_, vsTable->GetConstantByName(nullptr, "matWorld"), &world);
  // Both eye and light are set with w = 0.
  const D3DXVECTOR4 eye(-0.1f, 0.2f, 0.28f, 0.0f), light(0.3f, 0.4f, 0.3f, 0.0f);
  vsTable->SetVector(device_, vsTable->GetConstantByName(nullptr, "vecEyePosition"), &eye);
  vsTable->SetVector(device_, vsTable->GetConstantByName(nullptr, "vecLightDir"), &light);
  // Ambient has no green and diffuse only 0.1, so with these constants only specularIC carries
  // much green.
  const D3DXVECTOR4 ambient(0.1f, 0.0f, 0.0f, 1.0f), diffuse(0.7f, 0.1f, 0.1f, 1.0f), specular(1, 1, 1, 1);
  psTable->SetVector(device_, psTable->GetConstantByName(nullptr, "ambientIC"), &ambient);
  psTable->SetVector(device_, psTable->GetConstantByName(nullptr, "diffuseIC"), &diffuse);
  psTable->SetVector(device_, psTable->GetConstantByName(nullptr, "specularIC"), &specular);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202040, 1.0f, 0);
  device_->SetVertexShader(vs);
  device_->SetPixelShader(ps);
  device_->BeginScene();
  ASSERT_EQ(sphere->DrawSubset(0), D3D_OK);
  device_->EndScene();
  readBack();
  EXPECT_TRUE(savePng("blinnphong_sphere.png"));

  // Outside the sphere: the clear colour. On it: red shades, a near-white highlight
  // on the side facing the light (upper right), the far side close to the ambient.
  EXPECT_EQ(rgb(2, 2), 0x202040u);
  // Only pixels that differ from the clear colour are counted, and brightest tracks green, the
  // channel the specular term brings.
  int brightest = 0, darkest = 255, reddish = 0;
  for (UINT y = 0; y < kHeight; ++y)
    for (UINT x = 0; x < kWidth; ++x) {
      const uint32_t p = rgb(int(x), int(y));
      if (p == 0x202040u) continue;
      const int r = int(p >> 16), g = int((p >> 8) & 0xFF);
      brightest = std::max(brightest, g);
      darkest = std::min(darkest, r);
      reddish += r > g ? 1 : 0;
    }
  EXPECT_GT(reddish, 500);
  EXPECT_GT(brightest, 200);  // the specular highlight
  EXPECT_LT(darkest, 60);     // the unlit side keeps only the ambient red
  // Eight pixels up and right of the centre against eight down and left; smaller y is higher on
  // screen.
  const uint32_t upperRight = rgb(kWidth / 2 + 8, kHeight / 2 - 8),
                 lowerLeft = rgb(kWidth / 2 - 8, kHeight / 2 + 8);
  EXPECT_GT(upperRight >> 16, lowerLeft >> 16);
}

TEST_F(DeviceTest, SphereHasD3DXsTopologyWithOutwardFacesInOneSubset) {
  const UINT slices = 6, stacks = 4;
  const float radius = 2.0f;
  ID3DXMesh *sphere = nullptr;
  ASSERT_EQ(D3DXCreateSphere(device_, radius, slices, stacks, &sphere, nullptr), D3D_OK);
  owned_.push_back(sphere);
  // With 6 slices and 4 stacks: 6 x 3 + 2 = 20 vertices and 2 x 6 x 3 = 36 faces.
  EXPECT_EQ(sphere->GetNumVertices(), slices * (stacks - 1) + 2);
  EXPECT_EQ(sphere->GetNumFaces(), 2 * slices * (stacks - 1));
  EXPECT_EQ(sphere->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
  // Two float3 values, position then normal, make 24 bytes, matching V.
  EXPECT_EQ(sphere->GetNumBytesPerVertex(), 24u);
  struct V {
    D3DXVECTOR3 p, n;
  };
  void *data = nullptr;
  ASSERT_EQ(sphere->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  // The vertices are copied out before the unlock, so they stay readable afterwards.
  const std::vector<V> v(static_cast<V *>(data), static_cast<V *>(data) + sphere->GetNumVertices());
  sphere->UnlockVertexBuffer();
  ASSERT_EQ(sphere->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  const std::vector<uint16_t> idx(static_cast<uint16_t *>(data),
                                  static_cast<uint16_t *>(data) + 3 * sphere->GetNumFaces());
  sphere->UnlockIndexBuffer();

  // Poles on the z axis, first +z and last -z; rings in between from +z down, each
  // starting on +y and turning clockwise seen from +z (which sets the silhouette of a
  // coarse sphere such as the program's light marker).
  EXPECT_EQ(v.front().p, D3DXVECTOR3(0, 0, radius));
  EXPECT_EQ(v.back().p, D3DXVECTOR3(0, 0, -radius));
  for (UINT ring = 0; ring < stacks - 1; ++ring)
    for (UINT s = 0; s < slices; ++s) {
      SCOPED_TRACE(ring * 100 + s);
      // Ring r, slice s is vertex 1 + r x slices + s; ring 1, slice 2 is vertex 9. For ring 0,
      // across = 2 sin(π/4) ≈ 1.414 and z ≈ 1.414. Slice 0 has turn 0, so it lies on +y.
      const V &x = v[1 + ring * slices + s];
      const float across = radius * std::sin(D3DX_PI * (ring + 1) / stacks), turn = 2 * D3DX_PI * s / slices;
      EXPECT_NEAR(x.p.x, across * std::sin(turn), 1e-5f);
      EXPECT_NEAR(x.p.y, across * std::cos(turn), 1e-5f);
      EXPECT_NEAR(x.p.z, radius * std::cos(D3DX_PI * (ring + 1) / stacks), 1e-5f);
      EXPECT_NEAR(D3DXVec3Length(&x.p), radius, 1e-5f);
      // The normal is the position divided by the radius: outward and of unit length.
      EXPECT_NEAR(x.n.x * radius, x.p.x, 1e-5f);
      EXPECT_NEAR(x.n.y * radius, x.p.y, 1e-5f);
      EXPECT_NEAR(x.n.z * radius, x.p.z, 1e-5f);
    }
  // Every face turns counter-clockwise about its outward normal (right-handed), so
  // the program's CW culling keeps the outside; every vertex is used.
  std::vector<int> used(v.size(), 0);
  for (size_t f = 0; f < idx.size(); f += 3) {
    const D3DXVECTOR3 a = v[idx[f]].p, b = v[idx[f + 1]].p, c = v[idx[f + 2]].p;
    D3DXVECTOR3 ab = b - a, ac = c - a, normal, centre = (a + b + c) * (1.0f / 3);
    D3DXVec3Cross(&normal, &ab, &ac);
    // A positive dot of (b - a) x (c - a) with the face centre means the face turns
    // counter-clockwise seen from outside.
    EXPECT_GT(D3DXVec3Dot(&normal, &centre), 0.0f) << "face " << f / 3;
    for (int k = 0; k < 3; ++k) used[idx[f + k]]++;
  }
  for (size_t i = 0; i < used.size(); ++i) EXPECT_GT(used[i], 0) << "vertex " << i;
  DWORD *attributes = nullptr;
  ASSERT_EQ(sphere->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
  // Every attribute is 0, so all faces are in subset 0, the one DrawSubset(0) draws.
  for (DWORD f = 0; f < sphere->GetNumFaces(); ++f) EXPECT_EQ(attributes[f], 0u);
  sphere->UnlockAttributeBuffer();

  ID3DXMesh *bad = nullptr;
  // Refusals expected for one slice, one stack, a negative radius and a null device.
  EXPECT_EQ(D3DXCreateSphere(device_, 1.0f, 1, 4, &bad, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateSphere(device_, 1.0f, 4, 1, &bad, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateSphere(device_, -1.0f, 4, 4, &bad, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateSphere(nullptr, 1.0f, 4, 4, &bad, nullptr), D3DERR_INVALIDCALL);
}

// Meshes of more than 65,536 vertices: 32-bit indices reach past the 16-bit range,
// and BaseVertexIndex moves 16-bit ones there. The vertices at 65,536 + k form a red
// triangle on the right; those at k a blue one on the left, which an index cut to
// 16 bits would draw instead.
TEST_F(DeviceTest, IndicesReachVerticesPastTheSixteenBitRange) {
  D3DCAPS9 caps;
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  // The device must address indices above 0xFFFF, or the test cannot run.
  ASSERT_GT(caps.MaxVertexIndex, 0xFFFFu);
  // 65,539 vertices, so that indices 65,536..65,538 exist.
  const UINT count = 65536 + 3;
  // The unused vertices all sit at the clip origin, so none of them can draw by mistake.
  std::vector<ColorVertex> vertices(count, ColorVertex{0, 0, 0.5f, kBlack});
  const ColorVertex left[] = {
      {-0.9f, 0.5f, 0.5f, kBlue}, {-0.1f, 0.5f, 0.5f, kBlue}, {-0.5f, -0.5f, 0.5f, kBlue}};
  const ColorVertex right[] = {{0.1f, 0.5f, 0.5f, kRed}, {0.9f, 0.5f, 0.5f, kRed}, {0.5f, -0.5f, 0.5f, kRed}};
  std::copy(left, left + 3, vertices.begin());
  std::copy(right, right + 3, vertices.begin() + 65536);
  IDirect3DVertexBuffer9 *vb = vertexBuffer(vertices.data(), UINT(vertices.size() * sizeof(ColorVertex)));
  // Cut to 16 bits, 65,536..65,538 become 0..2: the blue triangle on the left.
  const uint32_t wide[] = {65536, 65537, 65538};
  IDirect3DIndexBuffer9 *ib32 = nullptr;
  ASSERT_EQ(device_->CreateIndexBuffer(sizeof wide, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_MANAGED,
                                       &ib32, nullptr),
            D3D_OK);
  owned_.push_back(ib32);
  void *data = nullptr;
  ASSERT_EQ(ib32->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, wide, sizeof wide);
  ASSERT_EQ(ib32->Unlock(), D3D_OK);
  D3DINDEXBUFFER_DESC desc;
  ASSERT_EQ(ib32->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
  IDirect3DIndexBuffer9 *ib16 = indexBuffer(kOneTriangle);
  struct Row {
    const char *context;
    IDirect3DIndexBuffer9 *indices;
    INT baseVertex;
    UINT minIndex;
  } rows[] = {
      {"32-bit indices 65,536 .. 65,538", ib32, 0, 65536},
      {"16-bit indices 0 .. 2 from BaseVertexIndex 65,536", ib16, 65536, 0},
  };
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetFVF(kColorFvf);
  device_->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
  for (const Row &row : rows) {
    SCOPED_TRACE(row.context);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    device_->SetIndices(row.indices);
    device_->BeginScene();
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, row.baseVertex, row.minIndex, 3, 0, 1),
              D3D_OK);
    device_->EndScene();
    readBack();
    // The right quarter must be red and the left quarter black, whichever route reached the
    // vertices.
    EXPECT_EQ(rgb(kWidth * 3 / 4, kHeight / 2), 0xFF0000u);
    EXPECT_EQ(rgb(kWidth / 4, kHeight / 2), 0u);
  }
}

// ---- Reference counts and refusals ----

ULONG referencesOf(IUnknown *object) {
  // The count returned by Release after the AddRef is the count the object had before the pair.
  object->AddRef();
  return object->Release();
}

TEST_F(DeviceTest, ReferenceCountsFollowCreationAndRelease) {
  // The fixture holds the only reference, so AddRef gives 2.
  EXPECT_EQ(device_->AddRef(), 2u);
  EXPECT_EQ(device_->Release(), 1u);
  // The device keeps the Direct3D object it came from.
  EXPECT_EQ(d3d_->AddRef(), 3u);
  EXPECT_EQ(d3d_->Release(), 2u);
  IDirect3D9 *parent = nullptr;
  ASSERT_EQ(device_->GetDirect3D(&parent), D3D_OK);
  EXPECT_EQ(parent, d3d_);
  EXPECT_EQ(parent->Release(), 2u);

  // GetDevice hands out a reference of its own.
  IDirect3DVertexBuffer9 *vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  EXPECT_EQ(vb->AddRef(), 2u);
  EXPECT_EQ(vb->Release(), 1u);
  // The count while vb exists. GetDevice adds one, and owner->Release takes it back to this value.
  const ULONG withBuffer = referencesOf(device_);
  IDirect3DDevice9 *owner = nullptr;
  ASSERT_EQ(vb->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, device_);
  EXPECT_EQ(owner->Release(), withBuffer);
  // vb is not in owned_, so the test releases it here, to zero.
  EXPECT_EQ(vb->Release(), 0u);

  // A D3DX mesh holds the device until it goes.
  const ULONG alone = referencesOf(device_);
  ID3DXMesh *sphere = nullptr;
  ASSERT_EQ(D3DXCreateSphere(device_, 1.0f, 4, 3, &sphere, nullptr), D3D_OK);
  EXPECT_GT(referencesOf(device_), alone);
  EXPECT_EQ(sphere->Release(), 0u);
  EXPECT_EQ(referencesOf(device_), alone);
}

// A resource the program holds holds its device; a binding keeps a resource alive
// without counting in its references, so a buffer released while bound still draws,
// and GetStreamSource hands it out again with a reference that holds the device.
TEST_F(DeviceTest, ResourcesHoldTheirDeviceAndBindingsKeepWhatTheyBindUncounted) {
  const ULONG alone = referencesOf(device_);
  const std::vector<ColorVertex> vertices = triangleAt(0.5f, kWhite);
  IDirect3DVertexBuffer9 *vb = nullptr;
  const UINT bytes = UINT(vertices.size() * sizeof(ColorVertex));
  ASSERT_EQ(device_->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  void *data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, vertices.data(), bytes);
  vb->Unlock();
  // A live buffer holds one reference on its device.
  EXPECT_EQ(referencesOf(device_), alone + 1);
  ASSERT_EQ(device_->SetStreamSource(0, vb, 0, sizeof(ColorVertex)), D3D_OK);
  // Binding adds no reference, so vb's own count stays at 1.
  EXPECT_EQ(referencesOf(vb), 1u);
  // vb reaches zero while still bound, and the device drops back to alone; the draw below must
  // still find the buffer.
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(referencesOf(device_), alone);

  IDirect3DIndexBuffer9 *ib = indexBuffer(kOneTriangle);
  device_->SetIndices(ib);
  device_->SetFVF(kColorFvf);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
  device_->BeginScene();
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
  device_->EndScene();
  readBack();
  EXPECT_EQ(rgb(kWidth / 2, kHeight / 2), 0xFFFFFFu);

  const ULONG unheld = referencesOf(device_);
  IDirect3DVertexBuffer9 *again = nullptr;
  // Non-zero and zero starting values, so the test can see GetStreamSource overwrite both.
  UINT offset = 1, stride = 0;
  ASSERT_EQ(device_->GetStreamSource(0, &again, &offset, &stride), D3D_OK);
  ASSERT_EQ(again, vb);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(stride, sizeof(ColorVertex));
  // The reference GetStreamSource hands out revives vb's hold on the device, so the device count
  // rises by one.
  EXPECT_EQ(referencesOf(device_), unheld + 1);
  EXPECT_EQ(again->Release(), 0u);
  EXPECT_EQ(referencesOf(device_), unheld);
  EXPECT_EQ(device_->SetStreamSource(0, nullptr, 0, 0), D3D_OK);  // the buffer goes now
}

TEST_F(DeviceTest, CreateDeviceRefusesFormatsInTheWrongRole) {
  struct Row {
    const char *context;
    D3DFORMAT backBuffer, depth;
  } rows[] = {
      {"depth format as back buffer", D3DFMT_D24S8, D3DFMT_D24S8},
      {"colour format as depth buffer", D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.context);
    D3DPRESENT_PARAMETERS pp = programPresentation(window_, 64, 48);
    pp.BackBufferFormat = row.backBuffer;
    pp.AutoDepthStencilFormat = row.depth;
    IDirect3DDevice9 *device = nullptr;
    EXPECT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              D3DERR_INVALIDCALL);
    // Any device made here holds d3d_, and TearDown expects d3d_ to reach zero.
    if (device) device->Release();
  }
}

// Calls that Direct3D's reference rules out in so many words ("must be NULL unless",
// "must be set to 0 if", "only one vertex processing flag", "must call BeginScene
// before performing any rendering", "a region that cannot exist within the render
// target surface").
TEST_F(DeviceTest, CallsTheDocumentationRulesOutAreRefused) {
  if (test_host::underWine())
    GTEST_SKIP()
        << "Wine 8's d3d9 accepts each of these calls: CreateDevice with no window at all, with a back "
           "buffer format that is no format or with two vertex processing flags; a draw outside "
           "BeginScene/EndScene; Clear with a count and no rectangles; Present with a rectangle on a "
           "discarding swap chain; an index buffer in a colour format; a viewport reaching past the "
           "render target";
  const std::vector<ColorVertex> vertices = triangleAt(0.5f, kWhite);
  IDirect3DVertexBuffer9 *vb = vertexBuffer(vertices.data(), UINT(vertices.size() * sizeof(ColorVertex)));
  IDirect3DIndexBuffer9 *ib = indexBuffer(kOneTriangle);
  device_->SetFVF(kColorFvf);
  device_->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
  device_->SetIndices(ib);
  // Starts from the program's parameters at 64x48 and applies one change. Any device made is
  // released, so the counts TearDown checks are unaffected; only the HRESULT comes back.
  auto createDevice = [this](void (*change)(D3DPRESENT_PARAMETERS *, HWND *, DWORD *)) {
    D3DPRESENT_PARAMETERS pp = programPresentation(window_, 64, 48);
    HWND focus = window_;
    DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    change(&pp, &focus, &flags);
    IDirect3DDevice9 *device = nullptr;
    const HRESULT hr = d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, focus, flags, &pp, &device);
    if (device) device->Release();
    return hr;
  };
  const RECT rect = {0, 0, 8, 8};
  // Each viewport is one pixel too long: X = kWidth - 10 with width 11 ends at kWidth + 1.
  const D3DVIEWPORT9 pastTheRight = {kWidth - 10, 0, 11, 10, 0, 1},
                     pastTheBottom = {0, kHeight - 10, 10, 11, 0, 1};
  // Filled only if the colour-format index buffer is created despite the refusal; released once
  // the rows exist.
  IDirect3DIndexBuffer9 *colourIndices = nullptr;
  // Each result is computed while rows is initialised, in the listed order, before any check runs.
  struct Row {
    const char *context;
    HRESULT result;
  } rows[] = {
      {"CreateDevice with neither a focus nor a device window",
       createDevice([](D3DPRESENT_PARAMETERS *pp, HWND *focus, DWORD *) {
         pp->hDeviceWindow = nullptr;
         *focus = nullptr;
       })},
      {"CreateDevice with a back buffer format that is no format",
       createDevice(
           [](D3DPRESENT_PARAMETERS *pp, HWND *, DWORD *) { pp->BackBufferFormat = D3DFORMAT(1234); })},
      {"CreateDevice with two vertex processing flags",
       createDevice([](D3DPRESENT_PARAMETERS *, HWND *, DWORD *flags) {
         *flags |= D3DCREATE_SOFTWARE_VERTEXPROCESSING;
       })},
      {"a draw outside BeginScene/EndScene",
       device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1)},
      {"Clear with a count and no rectangles", device_->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0)},
      {"Present with a source rectangle on a discarding swap chain",
       device_->Present(&rect, nullptr, nullptr, nullptr)},
      {"an index buffer in a colour format",
       device_->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &colourIndices, nullptr)},
      {"a viewport past the right edge of the render target", device_->SetViewport(&pastTheRight)},
      {"a viewport past the bottom of the render target", device_->SetViewport(&pastTheBottom)},
  };
  if (colourIndices) colourIndices->Release();
  for (const Row &row : rows) EXPECT_EQ(row.result, D3DERR_INVALIDCALL) << row.context;
}

TEST_F(DeviceTest, AdapterReportsHardwareTransformShaderModel3AndA32BitDesktopMode) {
  D3DCAPS9 caps;
  ASSERT_EQ(d3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_EQ(caps.VertexShaderVersion, DWORD(D3DVS_VERSION(3, 0)));
  EXPECT_EQ(caps.PixelShaderVersion, DWORD(D3DPS_VERSION(3, 0)));
  // The test assumes a single adapter, so adapter 1 does not exist.
  EXPECT_EQ(d3d_->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
  EXPECT_GT(mode.Width, 0u);
  EXPECT_GT(mode.Height, 0u);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d3d_->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, RenderStatesStartAtDirect3DsDefaults) {
  struct Row {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } rows[] = {{D3DRS_ZENABLE, D3DZB_TRUE},
              {D3DRS_ZWRITEENABLE, TRUE},
              {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
              {D3DRS_CULLMODE, D3DCULL_CCW},
              {D3DRS_FILLMODE, D3DFILL_SOLID},
              {D3DRS_LIGHTING, TRUE},
              {D3DRS_AMBIENT, 0},
              {D3DRS_ALPHABLENDENABLE, FALSE},
              {D3DRS_COLORWRITEENABLE, 0xF},
              {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.state);
    // 0xDEAD is not a default of any row, so a GetRenderState that writes nothing fails.
    DWORD value = 0xDEAD;
    ASSERT_EQ(device_->GetRenderState(row.state, &value), D3D_OK);
    EXPECT_EQ(value, row.value);
  }
  D3DMATRIX m;
  ASSERT_EQ(device_->GetTransform(D3DTS_WORLD, &m), D3D_OK);
  // Two entries of the world matrix stand for its identity default.
  EXPECT_EQ(m._11, 1.0f);
  EXPECT_EQ(m._12, 0.0f);
}

TEST_F(DeviceTest, ScenesNestNeitherWayAndConstantsAndShadersStayInRange) {
  const std::vector<ColorVertex> vertices = triangleAt(0.5f, kWhite);
  IDirect3DVertexBuffer9 *vb = vertexBuffer(vertices.data(), UINT(vertices.size() * sizeof(ColorVertex)));
  IDirect3DIndexBuffer9 *ib = indexBuffer(kOneTriangle);
  device_->SetFVF(kColorFvf);
  device_->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
  device_->SetIndices(ib);

  // EndScene without BeginScene, and then a nested BeginScene, are both expected to fail.
  EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
  EXPECT_EQ(device_->EndScene(), D3D_OK);

  void *data = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);  // 0, 0: the whole buffer
  // Vertex 2 of triangleAt has y -0.9, which shows the whole-buffer lock reads the data written by
  // vertexBuffer.
  EXPECT_EQ(static_cast<ColorVertex *>(data)[2].y, -0.9f);
  EXPECT_EQ(vb->Unlock(), D3D_OK);

  const DWORD junk[] = {0x12345678, 0, 0, 0};
  IDirect3DVertexShader9 *vs = nullptr;
  EXPECT_EQ(device_->CreateVertexShader(junk, &vs), D3DERR_INVALIDCALL);
  ID3DXBuffer *code = nullptr;
  ASSERT_EQ(D3DXCompileShader(kTransformVertex, UINT(std::strlen(kTransformVertex)), nullptr, nullptr, "Main",
                              "vs_1_1", 0, &code, nullptr, nullptr),
            D3D_OK);
  IDirect3DPixelShader9 *ps = nullptr;
  // Vertex shader code is refused where a pixel shader is wanted.
  EXPECT_EQ(device_->CreatePixelShader(static_cast<const DWORD *>(code->GetBufferPointer()), &ps),
            D3DERR_INVALIDCALL);
  code->Release();

  const float four[8] = {};
  // Registers 255 and 256 are requested; 256 is past the end, since the expected range is 0..255.
  EXPECT_EQ(device_->SetVertexShaderConstantF(255, four, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetPixelShaderConstantF(223, four, 1), D3D_OK);
  // The pixel constants end at 223: 223 is accepted and 224 refused.
  EXPECT_EQ(device_->SetPixelShaderConstantF(224, four, 1), D3DERR_INVALIDCALL);
}

}  // namespace
