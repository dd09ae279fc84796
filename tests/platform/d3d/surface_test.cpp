// Surfaces of the device and D3DX's picture files: the back buffer surface, system-
// memory surfaces and their locks, GetRenderTargetData, and D3DXSaveSurfaceToFileW
// writing PNG and BMP files that decode (by the tests' own readers) to the surface's
// pixels, top row first. Public API only; runs under Wine too.
#include <cstdio>
#include <cstring>
#include <memory>

#include "../../host/test_host.h"
#include "bmp.h"
#include "device_fixture.h"
#include "png.h"

namespace {

// Opaque black in D3DCOLOR form.
constexpr D3DCOLOR kBlack = 0xFF000000;

// Deleter for COM objects. unique_ptr never calls it for null, so a failed creation gives an empty
// Held.
struct Releaser {
  void operator()(IUnknown *object) const { object->Release(); }
};
template <class T>
using Held = std::unique_ptr<T, Releaser>;

class SurfaceTest : public DeviceTest {
 protected:
  // A picture whose every quarter differs in each channel and in alpha, with a
  // triangle of interpolated colours and alphas across them: any swap of channels,
  // rows or columns changes some pixel.
  void drawPicture() {
    // Clearing everything to black first leaves the bottom-right quarter, which the list omits,
    // black apart from the triangle.
    const LONG w = kWidth, h = kHeight;
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    const D3DRECT quarters[] = {{0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {0, h / 2, w / 2, h}};
    // The three colours differ in alpha (FF, C0, 40) and in each colour channel.
    const D3DCOLOR colours[] = {0xFFE01008, 0xC020C040, 0x401030E0};
    for (int i = 0; i < 3; ++i) device_->Clear(1, &quarters[i], D3DCLEAR_TARGET, colours[i], 1.0f, 0);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    drawColored(
        {{-0.6f, 0.7f, 0.5f, 0xFFFF0000}, {0.8f, 0.2f, 0.5f, 0x8000FF00}, {-0.1f, -0.8f, 0.5f, 0x200000FF}},
        {0, 1, 2});
  }
  // GetBackBuffer adds a reference, which the Held releases. On failure the EXPECT records the
  // error and the Held is empty.
  Held<IDirect3DSurface9> backBuffer() {
    IDirect3DSurface9 *surface = nullptr;
    EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    return Held<IDirect3DSurface9>(surface);
  }
  // The default pool is system memory, the pool that GetRenderTargetData requires for its
  // destination.
  Held<IDirect3DSurface9> plainSurface(UINT width, UINT height, D3DFORMAT format,
                                       D3DPOOL pool = D3DPOOL_SYSTEMMEM) {
    IDirect3DSurface9 *surface = nullptr;
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(width, height, format, pool, &surface, nullptr), D3D_OK);
    return Held<IDirect3DSurface9>(surface);
  }
};

TEST_F(SurfaceTest, TheBackBufferIsOneSurfaceDescribingItThatCannotBeLocked) {
  Held<IDirect3DSurface9> first = backBuffer(), second = backBuffer();
  ASSERT_TRUE(first && second);
  // Both calls return the same object, each holding its own reference.
  EXPECT_EQ(first.get(), second.get());
  D3DSURFACE_DESC desc;
  ASSERT_EQ(first->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
  EXPECT_TRUE(desc.Usage & D3DUSAGE_RENDERTARGET);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(desc.Width, kWidth);
  EXPECT_EQ(desc.Height, kHeight);
  EXPECT_EQ(first->GetType(), D3DRTYPE_SURFACE);
  IDirect3DDevice9 *owner = nullptr;
  ASSERT_EQ(first->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, device_);
  owner->Release();
  // Created without D3DPRESENTFLAG_LOCKABLE_BACKBUFFER.
  D3DLOCKED_RECT locked;
  EXPECT_EQ(first->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);

  IDirect3DSurface9 *none = nullptr;
  // Only swap chain 0 and back buffer 0 exist. The output pointer stays null when a call is
  // refused.
  EXPECT_EQ(device_->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &none), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &none), D3DERR_INVALIDCALL);
  EXPECT_EQ(none, nullptr);
}

TEST_F(SurfaceTest, SystemMemorySurfacesLockRowsPitchApartOneLockAtATime) {
  // The odd width of 7 shows that Pitch may exceed width * 4.
  Held<IDirect3DSurface9> surface = plainSurface(7, 5, D3DFMT_X8R8G8B8);
  ASSERT_TRUE(surface);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
  EXPECT_EQ(desc.Width, 7u);
  EXPECT_EQ(desc.Height, 5u);
  D3DLOCKED_RECT whole;
  ASSERT_EQ(surface->LockRect(&whole, nullptr, 0), D3D_OK);
  ASSERT_GE(whole.Pitch, 7 * 4);
  D3DLOCKED_RECT again;
  // A second lock of a surface that is already locked is refused.
  EXPECT_EQ(surface->LockRect(&again, nullptr, 0), D3DERR_INVALIDCALL);
  // Each pixel holds y * 16 + x, so its hex digits read row, then column: pixel (5, 3) holds 0x35.
  for (UINT y = 0; y < 5; ++y)
    for (UINT x = 0; x < 7; ++x)
      reinterpret_cast<uint32_t *>(static_cast<unsigned char *>(whole.pBits) + y * whole.Pitch)[x] =
          y * 16 + x;
  ASSERT_EQ(surface->UnlockRect(), D3D_OK);
  // Unlocking a surface that is not locked is refused.
  EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL);

  // A rectangle's lock starts at its top-left pixel, rows still Pitch apart.
  const RECT part = {2, 1, 6, 4};
  D3DLOCKED_RECT partial;
  ASSERT_EQ(surface->LockRect(&partial, &part, D3DLOCK_READONLY), D3D_OK);
  // x and y count from the rectangle's top-left corner.
  const auto at = [&](UINT x, UINT y) {
    return reinterpret_cast<const uint32_t *>(static_cast<const unsigned char *>(partial.pBits) +
                                              y * partial.Pitch)[x];
  };
  // (0, 0) of the lock is surface pixel (2, 1), which holds 1 * 16 + 2 = 0x12. (3, 2) is pixel (5,
  // 3), which holds 0x35.
  EXPECT_EQ(at(0, 0), 0x12u);
  EXPECT_EQ(at(3, 2), 0x35u);
  EXPECT_EQ(surface->UnlockRect(), D3D_OK);

  IDirect3DSurface9 *refused = nullptr;
  // Offscreen plain surfaces are refused in the managed pool.
  EXPECT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &refused, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(refused, nullptr);
}

TEST_F(SurfaceTest, GetRenderTargetDataCopiesTheBackBufferTopRowFirst) {
  drawPicture();
  Held<IDirect3DSurface9> target = backBuffer();
  // Same size and format as the back buffer, which the first test shows is A8R8G8B8.
  Held<IDirect3DSurface9> copy = plainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8);
  ASSERT_TRUE(target && copy);
  ASSERT_EQ(device_->GetRenderTargetData(target.get(), copy.get()), D3D_OK);
  // readBack fills pixels_, which is then compared with the copy pixel by pixel.
  readBack();
  D3DLOCKED_RECT locked;
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto at = [&](UINT x, UINT y) {
    return reinterpret_cast<const uint32_t *>(static_cast<const unsigned char *>(locked.pBits) +
                                              y * locked.Pitch)[x];
  };
  // The sample points sit 2 pixels inside each corner, clear of the borders between quarters.
  EXPECT_EQ(at(2, 2), 0xFFE01008u);                // top left, as cleared
  EXPECT_EQ(at(kWidth - 3, 2), 0xC020C040u);       // top right
  EXPECT_EQ(at(2, kHeight - 3), 0x401030E0u);      // bottom left
  EXPECT_EQ(at(kWidth - 3, kHeight - 3), kBlack);  // bottom right
  // Counting the differences keeps a wholly mismatched picture to one failure.
  int differing = 0;
  for (UINT y = 0; y < kHeight; ++y)
    for (UINT x = 0; x < kWidth; ++x) differing += at(x, y) != pixels_[size_t(y) * kWidth + x] ? 1 : 0;
  EXPECT_EQ(differing, 0);
  ASSERT_EQ(copy->UnlockRect(), D3D_OK);
}

// "This function will fail if ... the source render target is a different size than
// the destination surface"; the destination must be "created with D3DPOOL_SYSTEMMEM".
TEST_F(SurfaceTest, GetRenderTargetDataRefusesWhatTheDocumentationRulesOut) {
  if (test_host::underWine())
    GTEST_SKIP()
        << "Wine 8's d3d9 copies into a surface of another size or outside system memory, and from a "
           "surface that is no render target";
  Held<IDirect3DSurface9> target = backBuffer();
  Held<IDirect3DSurface9> copy = plainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8);
  Held<IDirect3DSurface9> small = plainSurface(kWidth / 2, kHeight, D3DFMT_A8R8G8B8);
  Held<IDirect3DSurface9> inVideoMemory = plainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  Held<IDirect3DSurface9> otherFormat = plainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8);
  // Each refusal carries its case into the failure message.
  struct Row {
    const char *context;
    IDirect3DSurface9 *from, *to;
  } refusals[] = {
      {"into a surface of another size", target.get(), small.get()},
      {"into a surface of another format", target.get(), otherFormat.get()},
      {"into a surface outside system memory", target.get(), inVideoMemory.get()},
      {"from a surface that is no render target", copy.get(), inVideoMemory.get()},
  };
  for (const Row &row : refusals)
    EXPECT_EQ(device_->GetRenderTargetData(row.from, row.to), D3DERR_INVALIDCALL) << row.context;
}

// Keeps the low byte of each wide character, which gives the same name for the ASCII file names
// used here.
std::string narrowPath(const wchar_t *path) {
  std::string out;
  for (; *path; ++path) out += char(*path);
  return out;
}

// The back buffer and system-memory surfaces, whole and in part, saved and decoded:
// every pixel as the surface holds it. A PNG of an A8R8G8B8 surface keeps its alpha.
TEST_F(SurfaceTest, SavedPngAndBmpFilesHoldTheSurfacesPixelsTopRowFirst) {
  drawPicture();
  readBack();
  // The copy is taken before later calls can change pixels_.
  const std::vector<uint32_t> picture = pixels_;
  Held<IDirect3DSurface9> target = backBuffer();
  // A system-memory surface of each format holding the same picture.
  Held<IDirect3DSurface9> argb = plainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8);
  Held<IDirect3DSurface9> xrgb = plainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8);
  for (IDirect3DSurface9 *surface : {argb.get(), xrgb.get()}) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // The copy goes row by row because Pitch may be larger than kWidth * 4.
    for (UINT y = 0; y < kHeight; ++y)
      std::memcpy(static_cast<unsigned char *>(locked.pBits) + y * locked.Pitch, &picture[size_t(y) * kWidth],
                  kWidth * 4);
    surface->UnlockRect();
  }
  // 88 by 83 pixels, starting at (13, 7).
  const RECT part = {13, 7, 101, 90};
  struct Row {
    const char *context;
    const wchar_t *file;
    D3DXIMAGE_FILEFORMAT format;
    IDirect3DSurface9 *surface;
    const RECT *rect;
    bool alpha;  // the PNG has an alpha channel
  } rows[] = {
      {"the back buffer as PNG", L"saved-backbuffer.png", D3DXIFF_PNG, target.get(), nullptr, true},
      {"the back buffer as BMP", L"saved-backbuffer.bmp", D3DXIFF_BMP, target.get(), nullptr, false},
      {"a rectangle of the back buffer as PNG", L"saved-part.png", D3DXIFF_PNG, target.get(), &part, true},
      {"an A8R8G8B8 system-memory surface as PNG", L"saved-argb.png", D3DXIFF_PNG, argb.get(), nullptr, true},
      {"an X8R8G8B8 system-memory surface as PNG", L"saved-xrgb.png", D3DXIFF_PNG, xrgb.get(), nullptr,
       false},
      {"a rectangle of an X8R8G8B8 surface as BMP", L"saved-part.bmp", D3DXIFF_BMP, xrgb.get(), &part, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.context);
    const std::string path = narrowPath(row.file);
    // Removing any file left by an earlier run keeps a stale file from passing.
    std::remove(path.c_str());
    ASSERT_EQ(D3DXSaveSurfaceToFileW(row.file, row.format, row.surface, nullptr, row.rect), D3D_OK);
    const RECT r = row.rect ? *row.rect : RECT{0, 0, LONG(kWidth), LONG(kHeight)};
    // The mask compares colour only, unless the PNG has an alpha channel.
    uint32_t width = 0, height = 0, mask = 0xFFFFFF;
    std::vector<uint32_t> decoded;
    if (row.format == D3DXIFF_PNG) {
      testpng::Decoded png = testpng::read(path);
      ASSERT_EQ(png.error, "");
      EXPECT_EQ(png.alpha, row.alpha);
      if (png.alpha) mask = 0xFFFFFFFF;
      width = png.width, height = png.height, decoded = std::move(png.pixels);
    } else {
      testbmp::Decoded bmp = testbmp::read(path);
      ASSERT_EQ(bmp.error, "");
      width = bmp.width, height = bmp.height, decoded = std::move(bmp.pixels);
    }
    ASSERT_EQ(width, UINT(r.right - r.left));
    ASSERT_EQ(height, UINT(r.bottom - r.top));
    int differing = 0;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        // Decoded pixel (x, y) is picture pixel (x + left, y + top). For the rectangle, decoded
        // (0, 0) is picture (13, 7).
        const uint32_t want = picture[size_t(y + r.top) * kWidth + x + r.left] & mask;
        const uint32_t got = decoded[size_t(y) * width + x] & mask;
        // Only the first difference is reported in detail; the count covers the rest.
        if (got != want && differing++ == 0)
          ADD_FAILURE() << "first difference at (" << x << ", " << y << "): " << std::hex << got << " for "
                        << want;
      }
    EXPECT_EQ(differing, 0);
  }
}

// Present scales the back buffer to a window twice its size; the saved picture is
// still the back buffer's own pixels at its own size.
TEST_F(SurfaceTest, APictureOfAWindowLargerThanItsBackBufferHasTheBackBuffersPixels) {
  HWND big = createTestWindow(2 * kWidth, 2 * kHeight);
  ASSERT_NE(big, nullptr);
  // The back buffer stays kWidth by kHeight inside the larger window.
  D3DPRESENT_PARAMETERS pp = programPresentation(big, kWidth, kHeight);
  IDirect3DDevice9 *device = nullptr;
  ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, big, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                               &pp, &device),
            D3D_OK);
  // The new device is swapped into device_ so the fixture's helpers draw with it and read from it.
  // The fixture's own device waits in device.
  std::swap(device, device_);
  drawPicture();
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Drawing again after Present gives the back buffer a known picture, whatever Present left in
  // it.
  drawPicture();
  readBack();
  {
    // The block releases this reference to the back buffer before the device is released.
    Held<IDirect3DSurface9> target = backBuffer();
    ASSERT_EQ(D3DXSaveSurfaceToFileW(L"saved-scaled.png", D3DXIFF_PNG, target.get(), nullptr, nullptr),
              D3D_OK);
  }
  const testpng::Decoded png = testpng::read("saved-scaled.png");
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, kWidth);
  EXPECT_EQ(png.height, kHeight);
  // The comparison is exact, alpha included.
  EXPECT_TRUE(png.pixels == pixels_);
  // The objects in owned_ were made with the swapped-in device. They are released newest first so
  // that the device's last reference can go. Then the fixture's device is put back.
  for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) (*it)->Release();
  owned_.clear();
  std::swap(device, device_);
  // A count of 0 shows that nothing still holds the device.
  EXPECT_EQ(device->Release(), 0u);
  DestroyWindow(big);
}

TEST_F(SurfaceTest, SaveSurfaceToFileRefusesWhatItCannotSave) {
  Held<IDirect3DSurface9> surface = plainSurface(8, 8, D3DFMT_A8R8G8B8);
  ASSERT_TRUE(surface);
  // right = 9 runs past the surface's 8-pixel width.
  const RECT outside = {4, 4, 9, 8};
  std::remove("refused.png");
  EXPECT_EQ(D3DXSaveSurfaceToFileW(L"refused.png", D3DXIFF_PNG, nullptr, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXSaveSurfaceToFileW(nullptr, D3DXIFF_PNG, surface.get(), nullptr, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXSaveSurfaceToFileW(L"refused.png", D3DXIMAGE_FILEFORMAT(99), surface.get(), nullptr, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXSaveSurfaceToFileW(L"refused.png", D3DXIFF_PNG, surface.get(), nullptr, &outside),
            D3DERR_INVALIDCALL);
  // None of the refused calls left refused.png behind.
  EXPECT_TRUE(testpng::fileBytes("refused.png").empty());
  // For a folder that does not exist, only failure is required, not a particular error code.
  EXPECT_TRUE(FAILED(
      D3DXSaveSurfaceToFileW(L"no-such-folder\\saved.png", D3DXIFF_PNG, surface.get(), nullptr, nullptr)));
}

}  // namespace
